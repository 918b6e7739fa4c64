/*
 * Finds the controllers behind the SCSI ports and turns a chosen id into a Controller.
 * getControllerIds hands over to explore, which tries the port numbers in turn, lets probePort
 * build an id from three exchanges with an open port, then orders the ids. getController takes
 * such an id, has WindowsCddp reduce it to its four PCI ids for detection, and passes on the
 * controller information that probePort stored in the id. The requests go through the
 * VkiDataProvider instance obtained with 0, and the explorer remembers its latest list in ids_.
 */
#include "access/windows_controller_mgmt.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "access/controller.h"
#include "access/controller_detect.h"
#include "access/controller_id.h"
#include "access/vki_data_provider.h"
#include "access/vki_requests.h"
#include "core/run_flags.h"
#include "platform/device.h"
#include "wire/vki/frame.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_ctrl_info.h"

ControllerExplorer::~ControllerExplorer() = default;
ControllerDetectorDataProvider::~ControllerDetectorDataProvider() = default;

// Ties the general accessor to the Windows provider, so callers that know only the base class
// reach WindowsCddp.
ControllerDetectorDataProvider *ControllerDetectorDataProvider::getInstance() {
  return WindowsCddp::getInstance();
}

namespace {

// Reads four bytes, lowest first, whatever the host's byte order or the pointer's alignment: 2B 01
// 00 00 gives 0x12B. The casts come before the shifts so that a top byte of 0x80 or more is not
// shifted into the sign bit of an int. The caller must have checked that four bytes are there.
uint32_t readU32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// SCSI_ADAPTER_BUS_INFO: u8 bus count, then 8-byte SCSI_BUS_DATA records from offset 4
// (u8 logical units, u32 offset of the first entry at +4); SCSI_INQUIRY_DATA entries with
// path, target and LUN in their first bytes and the next entry's offset at +8.
constexpr uint32_t kBusDataOffset = 4;
constexpr uint32_t kBusDataSize = 8;
// Twelve bytes reach just past the next-entry offset at +8, the last field the walk reads.
constexpr uint32_t kEntryHeaderSize = 12;

} // namespace

// --- WindowsControllerExplorer -----------------------------------------------------------

WindowsControllerExplorer *WindowsControllerExplorer::getInstance() {
  static WindowsControllerExplorer instance;
  return &instance;
}

uint8_t WindowsControllerExplorer::inquiryIdType(const uint8_t *data, uint32_t size) {
  uint8_t type = CTRL_ID_DRIVER;
  if (data == nullptr || size < 1) {
    return type;
  }
  const uint8_t buses = data[0];
  for (uint32_t bus = 0; bus < buses; ++bus) {
    uint32_t at = kBusDataOffset + bus * kBusDataSize;
    // The whole record must fit: bus 1 starts at 4 + 8 = 12 and so needs a size of at least 20.
    if (at + kBusDataSize > size) {
      break;
    }
    uint8_t units = data[at];
    uint32_t entry = readU32(data + at + 4);
    // The unit count limits the walk to 255 steps, so a next offset that points back at an earlier
    // entry cannot loop forever.
    for (uint32_t unit = 0; unit < units; ++unit) {
      // The first test keeps size - entry from wrapping below zero. A bad offset ends this bus
      // only; the next bus is still read.
      if (entry > size || size - entry < kEntryHeaderSize) {
        break;
      }
      uint8_t path = data[entry];
      uint8_t target = data[entry + 1];
      if (path == 3 && target == 3) {
        type = CTRL_ID_DRIVER_MARKED;
      } else if (path == 1 && (target == 64 || target == 254)) {
        type = CTRL_ID_DRIVER;
      }
      entry = readU32(data + entry + 8);
    }
  }
  return type;
}

// The arguments point to list slots that hold pointers, hence the double indirection. A lower bus
// wins before the device is looked at: bus 1 device 9 comes before bus 2 device 0.
int WindowsControllerExplorer::compareByPciLocation(const void *a, const void *b) {
  const WindowsCtrlId *x = *static_cast<WindowsCtrlId *const *>(a);
  const WindowsCtrlId *y = *static_cast<WindowsCtrlId *const *>(b);
  if (x->getBusNumber() != y->getBusNumber()) {
    return x->getBusNumber() < y->getBusNumber() ? -1 : 1;
  }
  if (x->getDeviceNumber() != y->getDeviceNumber()) {
    return x->getDeviceNumber() < y->getDeviceNumber() ? -1 : 1;
  }
  return x->getFunctionNumber() >= y->getFunctionNumber() ? 1 : -1;
}

int32_t WindowsControllerExplorer::probePort(const std::string &path, void *handle,
                                             WindowsCtrlId **found) {
  *found = nullptr;
  VkiDataProvider *vki = VkiDataProvider::getInstance(0);
  // The PCI ids are not known yet, so a temporary id with zeros carries the path and the open
  // handle for the two requests below.
  std::unique_ptr<WindowsCtrlId> temp(new (std::nothrow) WindowsCtrlId(0, 0, 0, 0, path, 0));
  if (!temp || vki == nullptr) {
    return -1;
  }
  temp->borrowPortHandle(handle);
  uint8_t location[4] = {};
  DriverVkiDPParams probe(VX_DRIVER_CTRL_PROBE, 0, 0, 0, DpBuffer(location), 0, 0, 0);
  probe.setCtrlId(temp.get());
  uint32_t status = vki->process(&probe);
  if (status != 0) {
    // explore ignores the returned status, so a busy controller is remembered in this flag.
    if (status == kFwBusy) {
      controllerBusy = true;
    }
    return static_cast<int32_t>(status);
  }

  // The trailing parentheses zero the buffer. inquiryIdType is given the full buffer size, so
  // bytes the driver did not fill read as zero rather than as leftovers.
  std::unique_ptr<uint8_t[]> inquiry(new (std::nothrow) uint8_t[kInquiryBufferSize]());
  if (!inquiry) {
    return -1;
  }
  uint32_t returned = 0;
  if (platform::deviceControl(handle, vki_wire::IOCTL_SCSI_GET_INQUIRY_DATA, nullptr, 0,
                              inquiry.get(), kInquiryBufferSize, &returned) != 0) {
    return -1;
  }
  uint8_t type = inquiryIdType(inquiry.get(), kInquiryBufferSize);

  VX_CTRL_INFO info;
  std::memset(&info, 0, sizeof info);
  DcmdVkiDpParams getInfo(VX_DCMD_CTRL_GET_INFO, 0, 0, 0, DpBuffer(info), 0, 0, 0);
  getInfo.setCtrlId(temp.get());
  status = vki->process(&getInfo);
  temp.reset();
  if (status != 0) {
    return static_cast<int32_t>(status);
  }
  WindowsCtrlId *id = new (std::nothrow) WindowsCtrlId(
      info.pci_vendor_id, info.pci_device_id, info.pci_sub_vendor_id, info.pci_sub_device_id,
      path, type);
  if (id == nullptr) {
    return -1;
  }
  // The probe's answer packs the device in bits 0 to 4, the function in bits 5 to 7 and the bus
  // above them: 0x12B is bus 1, device 11, function 1.
  uint32_t pci = readU32(location);
  id->setPciLocation(pci >> 8, static_cast<uint8_t>(pci & 0x1F), static_cast<uint8_t>((pci >> 5) & 0x07));
  // Kept so that getController can hand the same bytes to the Controller.
  id->keepDiscoveredInfo(&info, sizeof info);
  *found = id;
  return 0;
}

ArrayList<ControllerId *> *WindowsControllerExplorer::explore(
    ArrayList<CtVendorDeviceId *> *supportedIds) {
  if (supportedIds == nullptr) {
    return nullptr;
  }
  ArrayList<ControllerId *> *scanned = new (std::nothrow) ArrayList<ControllerId *>(4);
  if (scanned == nullptr) {
    return nullptr;
  }
  discoveryIncomplete = false;
  // The ports found stay open until the sweep ends: the sweep looks at the ports as they
  // stand together, and the ones after a port found are asked while it is held.
  std::vector<platform::DeviceHandle> opened;
  for (int port = 0; port < kPortCount; ++port) {
    char path[platform::kDevicePathRoom];
    platform::portPath(static_cast<uint32_t>(port), path);
    platform::DeviceHandle handle = platform::openDevice(path, platform::kShareNone);
    if (handle == platform::kInvalidDevice) {
      // A port number with no device behind it is normal; another open failure means a controller
      // may have been missed.
      if (!platform::isNoSuchDevice(platform::lastSystemError())) discoveryIncomplete = true;
      continue;
    }
    WindowsCtrlId *id = nullptr;
    probePort(path, handle, &id);
    // If the vector cannot grow, the handle is closed at once, since the loop after the sweep
    // would not know of it. An id already found still counts.
    try {
      opened.push_back(handle);
    } catch (const std::bad_alloc &) {
      platform::closeDevice(handle);
    }
    if (id != nullptr) {
      scanned->add(id);
    }
  }
  for (platform::DeviceHandle handle : opened) platform::closeDevice(handle);
  ids_ = scanned;
  // An empty sweep answers null, as a failed allocation does, so callers never get an empty list.
  if (scanned->getCount() == 0) {
    delete scanned;
    ids_ = nullptr;
    return nullptr;
  }
  scanned->sort(&compareByPciLocation);
  ArrayList<ControllerId *> *ordered = new (std::nothrow) ArrayList<ControllerId *>(scanned->getCount());
  if (ordered == nullptr) {
    // The ids have no other owner yet, so they are deleted one by one before the list.
    for (uint16_t i = 0; i < scanned->getCount(); ++i) {
      delete scanned->get(i);
    }
    delete scanned;
    ids_ = nullptr;
    return nullptr;
  }
  // One pass per type keeps the PCI order within each type: a marked id on bus 1 and a plain one
  // on bus 2 come out as bus 2, bus 1.
  for (uint8_t type : {uint8_t{CTRL_ID_DRIVER}, uint8_t{CTRL_ID_DRIVER_MARKED}}) {
    for (uint16_t i = 0; i < scanned->getCount(); ++i) {
      if (scanned->get(i)->getType() == type) {
        ordered->add(scanned->get(i));
      }
    }
  }
  // Only the list goes; its ids live on in ordered.
  delete scanned;
  ids_ = ordered;
  return ordered;
}

// --- WindowsCddp -------------------------------------------------------------------------

WindowsCddp *WindowsCddp::getInstance() {
  static WindowsCddp instance;
  return &instance;
}

// A null id or one of another class fails the cast and gives null. The caller deletes the result.
CddpData *WindowsCddp::makeCddpData(ControllerId *id) {
  const WindowsCtrlId *w = dynamic_cast<const WindowsCtrlId *>(id);
  if (w == nullptr) {
    return nullptr;
  }
  return new (std::nothrow)
      CddpData(w->getVendorId(), w->getDeviceId(), w->getSubVendorId(), w->getSubDeviceId());
}

uint8_t WindowsCddp::getDriverInfo(ControllerId *id, VX_DRV_PCI_INFO *out) {
  VkiDataProvider *vki = VkiDataProvider::getInstance(0);
  if (vki == nullptr || id == nullptr || out == nullptr) {
    return 255;
  }
  // The answer lands in a local record first, so out stays untouched when the request fails and
  // 255 is returned.
  VX_DRV_PCI_INFO record;
  std::memset(&record, 0, sizeof record);
  DriverVkiDPParams request(VX_DRIVER_CTRL_INFO_GET, 0, 0, 0, DpBuffer(record), 0, 0, 0);
  request.setCtrlId(id);
  if (vki->process(&request) != 0) {
    return 255;
  }
  std::memcpy(out, &record, sizeof record);
  return 0;
}

// --- WindowsControllerMgmt ---------------------------------------------------------------

WindowsControllerMgmt *WindowsControllerMgmt::getInstance() {
  static WindowsControllerMgmt instance;
  return &instance;
}

ArrayList<ControllerId *> *WindowsControllerMgmt::getControllerIds() {
  ArrayList<CtVendorDeviceId *> *supported = ControllerMgmt::getSupportedIds();
  if (supported == nullptr) {
    return nullptr;
  }
  return WindowsControllerExplorer::getInstance()->explore(supported);
}

Controller *WindowsControllerMgmt::getController(ControllerId *id) {
  CddpData *data = WindowsCddp::getInstance()->makeCddpData(id);
  if (data == nullptr) {
    return nullptr;
  }
  uint16_t typeId = Controller::detect(data);
  // The data serves detection only and is freed before the result is tested, so neither path leaks
  // it.
  delete data;
  if (typeId == kNotDetected) {
    return nullptr;
  }
  Controller *controller = ControllerFactory::getInstance()->create(typeId, id);
  if (controller == nullptr) {
    return nullptr;
  }
  controller->addDataProvider(VkiDataProvider::getInstance(0));
  // What discovery read of the controller moments ago serves the command's first question.
  const WindowsCtrlId *found = dynamic_cast<const WindowsCtrlId *>(id);
  // The exact size is required because the copy below reads a full VX_CTRL_INFO; an id without
  // stored information skips this step.
  if (found != nullptr && found->discoveredInfo().size() == sizeof(VX_CTRL_INFO)) {
    VX_CTRL_INFO info;
    std::memcpy(&info, found->discoveredInfo().data(), sizeof info);
    controller->keepDiscoveredInfo(info);
  }
  return controller;
}
