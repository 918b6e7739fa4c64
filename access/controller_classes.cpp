/*
 * Builds the concrete controller classes from their vendor, protocol and RAID parts, and gives
 * each detectable class its own detect list. All parts share one Controller base, so each
 * constructor in the chain appends its id to the same type list, bases before derived classes.
 * That order lets getCommonTypeId find the most specific class two controllers share by searching
 * from the end. registerControllerClasses ties the classes to detection and has to run before
 * controllers are detected.
 */
#include "access/controller_classes.h"

#include <new>

#include "access/controller_registration.h"
#include "wire/product/pci_ids.h"

CtVendorDeviceId::~CtVendorDeviceId() = default;

// Controller is a virtual base, so the Controller(id) here takes effect only in an object whose
// most derived class is this one. In a larger object the most derived constructor initialises
// Controller, which is why every concrete class must name Controller(id) itself.
OemController::OemController(ControllerId *id) : Controller(id) { getTypeList()->add(kTypeId); }
OemController::~OemController() = default;

ProtocolController::ProtocolController(ControllerId *id) : Controller(id) {
  getTypeList()->add(kTypeId);
}
ProtocolController::~ProtocolController() = default;

RaidBaseController::RaidBaseController(ControllerId *id) : Controller(id) {
  getTypeList()->add(kTypeId);
}
RaidBaseController::~RaidBaseController() = default;

QenController::QenController(ControllerId *id) : Controller(id), OemController(id) {
  getTypeList()->add(kTypeId);
}
QenController::~QenController() = default;

std::string &QenController::getVendorName(std::string &name) const {
  name = "QEN";
  return name;
}

TlItController::TlItController(ControllerId *id) : Controller(id), OemController(id) {
  getTypeList()->add(kTypeId);
}
TlItController::~TlItController() = default;

const char *TlItController::getDisplayName() const {
  // Static, so the returned pointer stays valid after the call and callers need not free it.
  static const std::string name("TarnLib IT Controller");
  return name.c_str();
}

std::string &TlItController::getVendorName(std::string &name) const {
  name = "QEN";
  return name;
}

SasController::SasController(ControllerId *id) : Controller(id), ProtocolController(id) {
  getTypeList()->add(kTypeId);
}
SasController::~SasController() = default;

HwrController::HwrController(ControllerId *id) : Controller(id), RaidBaseController(id) {
  getTypeList()->add(kTypeId);
}
HwrController::~HwrController() = default;

namespace {

// The last entry of own that the other list also holds; 255 for none.
uint16_t lastCommonTypeId(ControllerTypeList *own, ControllerTypeList *other) {
  if (other == nullptr) {
    return kNotDetected;
  }
  // Searches from the most derived entry back. For a QenSasHwrController (0, 1, 4, 2, 5, 10, 11,
  // 7) against a TlItController (0, 1, 15), the ids 7, 11, 10, 5, 2 and 4 have no match, and 1 is
  // returned. The index is a signed int so that the loop can end below 0, also for an empty list.
  for (int i = own->getCount() - 1; i >= 0; --i) {
    uint16_t typeId = own->get(static_cast<uint16_t>(i));
    for (uint16_t j = 0; j < other->getCount(); ++j) {
      if (other->get(j) == typeId) {
        return typeId;
      }
    }
  }
  return kNotDetected;
}

// Gives null when the allocation fails, so callers must test the result before using it.
template <class T> Controller *createController(ControllerId *id) {
  return new (std::nothrow) T(id);
}

ClassDetectList &qenList() {
  static ClassDetectList list(QenController::kTypeId);
  return list;
}
ClassDetectList &qenSasHwrList() {
  static ClassDetectList list(QenSasHwrController::kTypeId);
  return list;
}
ClassDetectList &tlItList() {
  static ClassDetectList list(TlItController::kTypeId);
  return list;
}
ClassDetectList &itSasHwrList() {
  static ClassDetectList list(ITSasHwrController::kTypeId);
  return list;
}

ArrayList<CtVendorDeviceId *> *vendorDeviceIds(uint16_t firstVendor, uint16_t firstDevice,
                                               const uint16_t *devices, size_t count) {
  // A firstVendor of 0 means there is no leading pair, and the list then holds only the device
  // table, each entry paired with the family vendor id. The caller gets both the list and its ids;
  // ControllerMgmt::addSupportedIds takes over the ids but does not delete the list.
  ArrayList<CtVendorDeviceId *> *ids = new (std::nothrow) ArrayList<CtVendorDeviceId *>(4);
  if (ids == nullptr) {
    return nullptr;
  }
  if (firstVendor != 0) {
    ids->add(new (std::nothrow) CtVendorDeviceId(firstVendor, firstDevice));
  }
  for (size_t i = 0; i < count; ++i) {
    ids->add(new (std::nothrow) CtVendorDeviceId(kFamilyPciVendorId, devices[i]));
  }
  return ids;
}

} // namespace

// While no method has been added, this answers the class's own id, 4, without looking at the
// record.
uint16_t QenController::detect(CddpData *data) { return qenList().detectOwn(data); }
void QenController::addDetectMethod(const ControllerDetectFunctor &m) { qenList().add(m); }

uint16_t TlItController::detect(CddpData *data) { return tlItList().detectOwn(data); }
void TlItController::addDetectMethod(const ControllerDetectFunctor &m) { tlItList().add(m); }
Controller *TlItController::create(ControllerId *id) { return createController<TlItController>(id); }

// The bases run in declaration order, each appending its own chain, so the finished type list is
// 0, 1, 4, 2, 5, 10, 11, 7.
QenSasHwrController::QenSasHwrController(ControllerId *id)
    : Controller(id), QenController(id), SasController(id), HwrController(id) {
  getTypeList()->add(kTypeId);
}
QenSasHwrController::~QenSasHwrController() = default;

const char *QenSasHwrController::getDisplayName() const {
  static const std::string name("QEN Sas Controller");
  return name.c_str();
}

uint16_t QenSasHwrController::getCommonTypeId(ControllerTypeList *list) {
  return lastCommonTypeId(getTypeList(), list);
}

Controller *QenSasHwrController::create(ControllerId *id) {
  return createController<QenSasHwrController>(id);
}
uint16_t QenSasHwrController::detect(CddpData *data) { return qenSasHwrList().detectOwn(data); }
void QenSasHwrController::addDetectMethod(const ControllerDetectFunctor &m) {
  qenSasHwrList().add(m);
}

ArrayList<CtVendorDeviceId *> *QenSasHwrController::getSupportedIds() {
  return vendorDeviceIds(kOemPciVendorId, kOemPciDeviceId, kRaidChipDeviceIds,
                         sizeof kRaidChipDeviceIds / sizeof kRaidChipDeviceIds[0]);
}

// The finished type list is 0, 1, 15, 2, 5, 10, 11, 15: this class and its base TlItController
// have the same id.
ITSasHwrController::ITSasHwrController(ControllerId *id)
    : Controller(id), TlItController(id), SasController(id), HwrController(id) {
  getTypeList()->add(kTypeId);
}
ITSasHwrController::~ITSasHwrController() = default;

const char *ITSasHwrController::getDisplayName() const {
  static const std::string name("Gd Sas Controller");
  return name.c_str();
}

uint16_t ITSasHwrController::getCommonTypeId(ControllerTypeList *list) {
  return lastCommonTypeId(getTypeList(), list);
}

Controller *ITSasHwrController::create(ControllerId *id) {
  return createController<ITSasHwrController>(id);
}
uint16_t ITSasHwrController::detect(CddpData *data) { return itSasHwrList().detectOwn(data); }
void ITSasHwrController::addDetectMethod(const ControllerDetectFunctor &m) {
  itSasHwrList().add(m);
}

ArrayList<CtVendorDeviceId *> *ITSasHwrController::getSupportedIds() {
  return vendorDeviceIds(0, 0, kItChipDeviceIds,
                         sizeof kItChipDeviceIds / sizeof kItChipDeviceIds[0]);
}

// Each registration object lives only within its braces, so its work is done by the time the next
// one starts. Detect lists are asked in the order of adding, and the factory keeps the last
// creator given for an id, so reordering these lines can change which class is chosen.
void registerControllerClasses() {
  { OemControllerRegistration<QenController, Controller> r; }
  { OemProtocolRaidBaseControllerRegistration<QenSasHwrController, QenController> r; }
  { OemProtocolRaidBaseControllerRegistration<ITSasHwrController, TlItController> r; }
  { OemControllerRegistration<TlItController, Controller> r; }
}
