/*
 * Finds the adapters that the two library copies serve and turns them into controller objects. The
 * explorer asks a copy for its controller list and then for each adapter's information and PCI
 * record, and makes an id that carries the location, a status and, when the information was read,
 * the four PCI ids. getController later takes such an id, has makeCddpData turn it into detection
 * data, creates the detected controller type and attaches the copy's provider. The lists hold raw
 * pointers and do not own the ids, so a path that gives up has to free both.
 */
#include "access/tl_it_controller_mgmt.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "access/controller.h"
#include "access/controller_classes.h"
#include "access/controller_detect.h"
#include "access/tarnlib_it_dp.h"
#include "core/app_log.h"
#include "core/command_flags.h"
#include "core/ct_message.h"
#include "wire/vki/vx_ctrl_info.h"
#include "wire/vki/vx_driver_info.h"

namespace {

// The command's first word lets an adapter in the recoverable invalid state be used as a
// good one (a download, an erase, a set or get can bring it back).
bool recoveryCommand() { return DownloadCommand != 0 || EraseCommand != 0 || SetGetCommand != 0; }

// The copy's controller list; the count is cut to the list's room.
uint32_t readCtrlList(TarnlibItDp *dp, TL_CTRL_LIST_S *list, TL_STATUS *status) {
  // The explorers go by the count and not by the status, so the list is zeroed first: a command
  // that fails without writing to it then reads as no adapters.
  std::memset(list, 0, sizeof *list);
  TL_LIB_CMD_PARAM_S block =
      makeTlBlock(TL_SYSTEM_CMD_TYPE, TL_GET_CTRL_LIST, 0, list, sizeof *list);
  *status = dp->processLibCommand(&block);
  // Only the low 16 bits are taken, so 0x00010002 gives 2. The cut to TL_MAX_CONTROLLERS keeps the
  // callers' indexing of ctrlId, and of the status and id arrays in exploreIr3, within bounds.
  const uint32_t count = list->count & 0xFFFFu;
  return count < TL_MAX_CONTROLLERS ? count : TL_MAX_CONTROLLERS;
}

TL_STATUS readCtrlInfo(TarnlibItDp *dp, uint32_t ctrlId, VX_CTRL_INFO *info) {
  // The explorers reuse one record for adapter after adapter; zeroing it keeps the previous
  // adapter's ids from passing as this one's when the command fails.
  std::memset(info, 0, sizeof *info);
  TL_LIB_CMD_PARAM_S block = makeTlBlock(TL_CTRL_CMD_TYPE, TL_GET_CTRL_INFO, ctrlId, info,
                                         static_cast<uint32_t>(sizeof *info));
  return dp->processLibCommand(&block);
}

TlItCtrlId::PciIds pciIdsOf(const VX_CTRL_INFO &info) {
  return {info.pci_vendor_id, info.pci_device_id, info.pci_sub_vendor_id, info.pci_sub_device_id};
}

TL_STATUS readPciInfo(TarnlibItDp *dp, uint32_t ctrlId, VX_DRV_PCI_INFO *pci) {
  // exploreIr3 uses this record even after the invalid-state status when a recovery command runs;
  // zeroed, it then gives location 0 unless the library filled it in.
  std::memset(pci, 0, sizeof *pci);
  TL_LIB_CMD_PARAM_S block = makeTlBlock(TL_CTRL_CMD_TYPE, TL_GET_PCI_INFO, ctrlId, pci,
                                         static_cast<uint32_t>(sizeof *pci));
  return dp->processLibCommand(&block);
}

// Frees the ids and then the list. A null list is fine: the loop ends at once and deleting null
// does nothing.
void deleteIds(ArrayList<ControllerId *> *ids) {
  for (uint16_t i = 0; ids != nullptr && i < ids->getCount(); ++i) delete ids->get(i);
  delete ids;
}

// The IR3 copy's adapters: an adapter whose controller information failed, or whose PCI
// record failed other than in the recoverable invalid state, is listed down with that
// status. Null only when an id cannot be made.
ArrayList<ControllerId *> *exploreIr3(TarnlibItDp *dp, uint32_t *listed) {
  TL_CTRL_LIST_S list;
  TL_STATUS status = 0;
  const uint32_t count = readCtrlList(dp, &list, &status);
  *listed = count;
  // The smart pointer covers the list only, which is enough until the first id is added; after
  // that a failure has to go through deleteIds.
  std::unique_ptr<ArrayList<ControllerId *>> ids(
      new (std::nothrow) ArrayList<ControllerId *>(static_cast<uint16_t>(count)));
  if (!ids) return nullptr;
  TL_STATUS infoStatus[TL_MAX_CONTROLLERS] = {};
  TlItCtrlId::PciIds infoIds[TL_MAX_CONTROLLERS] = {};
  std::unique_ptr<VX_CTRL_INFO> info(new (std::nothrow) VX_CTRL_INFO);
  if (!info) return nullptr;
  // The information of all adapters is read before the first PCI record. The single record is
  // overwritten on each turn, so the status and the ids are kept by index for the second loop.
  for (uint32_t i = 0; i < count; ++i) {
    infoStatus[i] = readCtrlInfo(dp, list.ctrlId[i], info.get());
    infoIds[i] = pciIdsOf(*info);
  }
  for (uint32_t i = 0; i < count; ++i) {
    VX_DRV_PCI_INFO pci;
    status = readPciInfo(dp, list.ctrlId[i], &pci);
    TlItCtrlId *id = nullptr;
    if (status == 0) {
      // An adapter whose information fails keeps its place, down with the status it answered.
      const uint32_t adapterStatus = infoStatus[i] == 0 ? TlItCtrlId::kUsable : infoStatus[i];
      // For example, a PCI status of 0 with an information status of TL_ERR_CTRL_TAMPERED gives an
      // id with its real location and the tampered status.
      id = new (std::nothrow)
          TlItCtrlId(list.ctrlId[i], pci.bus, pci.device, pci.function, adapterStatus, 255);
    } else if (status == TL_ERR_CTRL_INVALID_STATE && !recoveryCommand()) {
      // Without a recovery command the adapter is still listed, but at location 0 and with the
      // invalid state instead of kUsable.
      id = new (std::nothrow) TlItCtrlId(list.ctrlId[i], 0, 0, 0, TL_ERR_CTRL_INVALID_STATE, 255);
    } else if (status == TL_ERR_CTRL_INVALID_STATE) {
      id = new (std::nothrow)
          TlItCtrlId(list.ctrlId[i], pci.bus, pci.device, pci.function, TlItCtrlId::kUsable, 255);
    } else {
      id = new (std::nothrow) TlItCtrlId(list.ctrlId[i], 0, 0, 0, status, 255);
    }
    if (id == nullptr) {
      // Released first, so that deleteIds frees the list together with the ids already added and
      // the smart pointer does not free it a second time.
      deleteIds(ids.release());
      return nullptr;
    }
    // Tied to the information's status and not to the PCI record's: an adapter whose PCI record
    // failed can still carry its ids.
    if (infoStatus[i] == 0) id->setDiscoveredIds(infoIds[i]);
    // The type tells which copy serves the adapter: makeCddpData and getController hand it to
    // TarnlibItDp::getInstance, so it must be set before the id leaves here.
    id->setType(CTRL_ID_TARNLIB_IR3);
    ids->add(id);
  }
  return ids.release();
}

// The IT copy's adapters: an adapter whose controller information fails other than in the
// two invalid states is listed down with that status; a failed PCI record leaves its
// location at 0.
ArrayList<ControllerId *> *exploreIt(TarnlibItDp *dp, uint32_t *listed) {
  TL_CTRL_LIST_S list;
  TL_STATUS status = 0;
  appLog(AppLogLevel::INFO, "TlItControllerExplorer::explore - Issuing TL_GET_CTRL_LIST to TLIT");
  const uint32_t count = readCtrlList(dp, &list, &status);
  appLog(AppLogLevel::INFO,
         "TlItControllerExplorer::explore - Issuing TL_GET_CTRL_LIST to TLIT - retCode:0x%x",
         status);
  appLog(AppLogLevel::INFO, "TlItControllerExplorer::explore - Controller count:%d",
         static_cast<int>(count));
  *listed = count;
  std::unique_ptr<ArrayList<ControllerId *>> ids(
      new (std::nothrow) ArrayList<ControllerId *>(static_cast<uint16_t>(count)));
  std::unique_ptr<VX_CTRL_INFO> info(new (std::nothrow) VX_CTRL_INFO);
  if (!ids || !info) return nullptr;
  for (uint32_t i = 0; i < count; ++i) {
    appLog(AppLogLevel::INFO, "TlItControllerExplorer::explore - Controller count index:%d",
           static_cast<int>(i));
    appLog(AppLogLevel::INFO, "TlItControllerExplorer::explore - Issuing TL_GET_PCI_INFO to TLIT");
    VX_DRV_PCI_INFO pci;
    status = readPciInfo(dp, list.ctrlId[i], &pci);
    appLog(AppLogLevel::INFO,
           "TlItControllerExplorer::explore - Issuing TL_GET_PCI_INFO to TLIT - retCode:0x%x",
           status);
    uint32_t bus = 0;
    uint8_t device = 0;
    uint8_t function = 0;
    if (status == 0) {
      bus = pci.bus;
      device = pci.device;
      function = pci.function;
      appLog(AppLogLevel::INFO, "TlItControllerExplorer::explore - Bus:%d device:%d Function:%d",
             static_cast<int>(bus), device, function);
    }
    appLog(AppLogLevel::INFO,
           "TlItControllerExplorer::explore - Issuing TL_GET_CTRL_INFO to TLIT");
    // From here on status is the information's answer and the PCI record's is gone; the choice of
    // adapterStatus and the test before setDiscoveredIds both rely on that.
    status = readCtrlInfo(dp, list.ctrlId[i], info.get());
    appLog(AppLogLevel::INFO,
           "TlItControllerExplorer::explore - Issuing TL_GET_CTRL_INFO to TLIT - retCode:0x%x",
           status);
    uint32_t adapterStatus = TlItCtrlId::kUsable;
    if (status == 0) {
      appLog(AppLogLevel::INFO, "TlItControllerExplorer::explore - Adapter is good");
    } else if (status == TL_ERR_CTRL_INVALID_STATE) {
      appLog(AppLogLevel::INFO, "TlItControllerExplorer::explore - Adapter is in invalid state "
                                "but can be recovered");
      // Under a recovery command adapterStatus keeps kUsable; with DownloadCommand, EraseCommand
      // and SetGetCommand all 0 it becomes TL_ERR_CTRL_INVALID_STATE.
      if (!recoveryCommand()) adapterStatus = TL_ERR_CTRL_INVALID_STATE;
    } else if (status == TL_ERR_CTRL_TAMPERED) {
      appLog(AppLogLevel::INFO, "TlItControllerExplorer::explore - Adapter is in "
                                "invalid/tampered state but cannot be recovered");
      // Unlike the invalid state, this one is kept under a recovery command as well.
      adapterStatus = TL_ERR_CTRL_TAMPERED;
    } else {
      appLog(AppLogLevel::INFO, "TlItControllerExplorer::explore - Adapter could not be brought up");
      adapterStatus = status;
    }
    TlItCtrlId *id =
        new (std::nothrow) TlItCtrlId(list.ctrlId[i], bus, device, function, adapterStatus, 255);
    if (id == nullptr) {
      deleteIds(ids.release());
      return nullptr;
    }
    // An adapter listed as usable only because of a recovery command has a nonzero status and gets
    // no ids here; makeCddpData reads its information again.
    if (status == 0) id->setDiscoveredIds(pciIdsOf(*info));
    id->setType(CTRL_ID_TARNLIB_IT);
    ids->add(id);
  }
  return ids.release();
}

}  // namespace

// --- TlItCtrlId ----------------------------------------------------------------------------

TlItCtrlId::TlItCtrlId(uint32_t ctrlId, uint32_t bus, uint8_t device, uint8_t function,
                       uint32_t adapterStatus, uint8_t index)
    : ControllerId(index), ctrlId_(ctrlId), bus_(bus), device_(device), function_(function),
      adapterStatus_(adapterStatus) {}

TlItCtrlId::~TlItCtrlId() = default;

// The status of an adapter that could not be brought up, else 0. The invalid and tampered states
// also give 0, so getController still tries to detect those adapters, while one listed with
// TL_ERR_INVALID_CTRL answers that code and skips detection.
uint32_t TlItCtrlId::downStatus() const {
  const bool down = adapterStatus_ != kUsable && adapterStatus_ != TL_ERR_CTRL_INVALID_STATE &&
                    adapterStatus_ != TL_ERR_CTRL_TAMPERED;
  return down ? adapterStatus_ : 0;
}

// --- TlItControllerExplorer ----------------------------------------------------------------

TlItControllerExplorer *TlItControllerExplorer::getInstance() {
  static TlItControllerExplorer instance;
  return &instance;
}

// Joins both copies' adapters in one list, the IT ones first although the IR3 copy is asked first.
// Null when no adapter is listed or an allocation fails; otherwise the list and its ids pass to
// the caller. The supported ids handed in are not used.
ArrayList<ControllerId *> *TlItControllerExplorer::explore(ArrayList<CtVendorDeviceId *> *) {
  appLog(AppLogLevel::INFO, "TlItControllerExplorer::explore - Entering");
  uint32_t ir3Count = 0;
  ArrayList<ControllerId *> *ir3 = nullptr;
  if (TarnlibItDp *dp = TarnlibItDp::getInstance(CTRL_ID_TARNLIB_IR3)) {
    ir3 = exploreIr3(dp, &ir3Count);
    // Null here means that memory ran out, not that the copy has no adapters: those give an empty
    // list.
    if (ir3 == nullptr) return nullptr;
  }

  appLog(AppLogLevel::INFO, "TlItControllerExplorer::explore - Getting the TarnLIB instance for "
                            "Dovrel IT controller");
  uint32_t itCount = 0;
  ArrayList<ControllerId *> *it = nullptr;
  if (TarnlibItDp *dp = TarnlibItDp::getInstance(CTRL_ID_TARNLIB_IT)) {
    it = exploreIt(dp, &itCount);
    if (it == nullptr) {
      deleteIds(ir3);
      return nullptr;
    }
  } else {
    // The IR3 adapters found stay: one copy missing does not hide the other's.
    appLog(AppLogLevel::CRITICAL, "TlItControllerExplorer::explore - Could not get TarnLIBIT "
                                  "instance.Returning NULL");
  }

  // A copy that came up but lists nothing leaves an empty list behind, so both are freed before
  // null is answered.
  if (itCount + ir3Count == 0) {
    deleteIds(it);
    deleteIds(ir3);
    return nullptr;
  }
  ArrayList<ControllerId *> *answer = it;
  // The IT list itself becomes the answer when it holds adapters. With 0 IT and 2 IR3 adapters,
  // the empty IT list, if there is one, is freed and a new list with room for 2 takes its place.
  if (itCount == 0 || answer == nullptr) {
    deleteIds(it);
    answer = new (std::nothrow) ArrayList<ControllerId *>(static_cast<uint16_t>(itCount + ir3Count));
    if (answer == nullptr) {
      deleteIds(ir3);
      return nullptr;
    }
  }
  for (uint16_t i = 0; ir3 != nullptr && i < ir3->getCount(); ++i) answer->add(ir3->get(i));
  // Only the list goes; its ids now belong to the answer.
  delete ir3;
  return answer;
}

// One copy's adapters, with null in place of an empty list as in explore. Anything but IR3 takes
// the IT walk, which is right because getInstance has already answered null for types other than
// the two copies'.
ArrayList<ControllerId *> *TlItControllerExplorer::exploreCopy(uint8_t type) {
  TarnlibItDp *dp = TarnlibItDp::getInstance(type);
  if (dp == nullptr) return nullptr;
  uint32_t listed = 0;
  ArrayList<ControllerId *> *ids =
      type == CTRL_ID_TARNLIB_IR3 ? exploreIr3(dp, &listed) : exploreIt(dp, &listed);
  if (ids != nullptr && listed == 0) {
    deleteIds(ids);
    return nullptr;
  }
  return ids;
}

// --- TlItCddp ------------------------------------------------------------------------------

TlItCddp *TlItCddp::getInstance() {
  static TlItCddp instance;
  return &instance;
}

CddpData *TlItCddp::makeCddpData(ControllerId *id) {
  TlItCtrlId *library = dynamic_cast<TlItCtrlId *>(id);
  if (library == nullptr) return nullptr;
  // Needed even when the ids are already known: an adapter whose copy cannot be reached gives no
  // detection data.
  TarnlibItDp *dp = TarnlibItDp::getInstance(library->getType());
  if (dp == nullptr) return nullptr;
  // Ids kept from the exploration spare the library another TL_GET_CTRL_INFO.
  if (const TlItCtrlId::PciIds *ids = library->discoveredIds()) {
    return new (std::nothrow) CddpData(ids->vendor, ids->device, ids->subVendor, ids->subDevice);
  }
  std::unique_ptr<VX_CTRL_INFO> info(new (std::nothrow) VX_CTRL_INFO);
  if (!info) return nullptr;
  const TL_STATUS status = readCtrlInfo(dp, library->getCtrlId(), info.get());
  // In the invalid state the ids are taken as the library left them in the zeroed record, and only
  // a recovery command accepts them.
  const bool described =
      status == 0 || (status == TL_ERR_CTRL_INVALID_STATE && recoveryCommand());
  if (described) {
    return new (std::nothrow) CddpData(info->pci_vendor_id, info->pci_device_id,
                                       info->pci_sub_vendor_id, info->pci_sub_device_id);
  }
  // The invalid state without a recovery command matches neither branch and gives null without a
  // message.
  if (status == TL_ERR_INVALID_CTRL) {
    printCtMessage(CT_MSG_TEXT, "Invalid controller\n");
  } else if (status != TL_ERR_CTRL_INVALID_STATE) {
    // The longest text, with eight hex digits, takes 62 bytes including its terminator.
    char text[80];
    std::snprintf(text, sizeof text, "GetCtrlInfo : ProcessLibCommand failed; retCode = 0x%X\n",
                  status);
    printCtMessage(CT_MSG_TEXT, text);
  }
  return nullptr;
}

// --- TlItControllerMgmt --------------------------------------------------------------------

TlItControllerMgmt *TlItControllerMgmt::getInstance(uint8_t disabled) {
  // Built on the first call, so only that call's disabled value counts; later ones are ignored.
  static TlItControllerMgmt instance(disabled);
  return &instance;
}

// Registers the creator that getController later reaches through the factory, and makes this
// object the library management of ControllerMgmt. Both happen for a disabled instance too; its
// methods then answer null.
TlItControllerMgmt::TlItControllerMgmt(uint8_t disabled) : disabled_(disabled) {
  ControllerFactory::getInstance()->registerCreator(
      TlItController::kTypeId,
      makeFunctor(static_cast<ControllerCreator *>(nullptr), &TlItController::create));
  ControllerMgmt::setLibraryMgmt(this);
}

ArrayList<ControllerId *> *TlItControllerMgmt::getControllerIds() {
  // Returns before the explorer runs, so a disabled instance does not make this call bring up a
  // library copy.
  if (disabled_ != 0) return nullptr;
  return TlItControllerExplorer::getInstance()->explore(ControllerMgmt::getSupportedIds());
}

ArrayList<ControllerId *> *TlItControllerMgmt::getCopyIds(uint8_t type) {
  if (disabled_ != 0) return nullptr;
  return TlItControllerExplorer::getInstance()->exploreCopy(type);
}

Controller *TlItControllerMgmt::getController(ControllerId *id) {
  if (disabled_ != 0 || id == nullptr) return nullptr;
  // An adapter the library could not bring up tells nothing to detect it by: it is the
  // library's adapter all the same, and keeps its place.
  const TlItCtrlId *library = dynamic_cast<const TlItCtrlId *>(id);
  // Stands for an adapter that is down, which skips detection; it is the type the constructor
  // registered.
  uint16_t typeId = TlItController::kTypeId;
  // An id of another class goes in here too; makeCddpData answers null for it, and so does this
  // method.
  if (library == nullptr || library->downStatus() == 0) {
    CddpData *data = TlItCddp::getInstance()->makeCddpData(id);
    if (data == nullptr) return nullptr;
    typeId = TlItController::detect(data);
    delete data;
  }
  if (typeId == kNotDetected) return nullptr;
  Controller *controller = ControllerFactory::getInstance()->create(typeId, id);
  if (controller == nullptr) return nullptr;
  // getInstance hands out the provider kept in the copy's slot, so the controllers of one copy
  // share it.
  controller->addDataProvider(TarnlibItDp::getInstance(id->getType()));
  return controller;
}
