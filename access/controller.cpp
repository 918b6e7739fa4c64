/*
 * Sends requests to a controller through the first attached provider that carries their type, and
 * answers repeated reads from a cache. beginCommandPass empties that cache and may seed it with
 * the information kept from discovery; sendCommand then serves, stores or clears entries as
 * requests go by. The type list starts with the base id here, and derived constructors append
 * theirs. The controller uses its id object without deleting it, so the id must outlive it.
 */
#include "access/controller.h"

#include <cstring>
#include <new>

#include "access/controller_explorer.h"
#include "access/controller_id.h"
#include "access/data_provider.h"
#include "access/dp_params.h"
#include "access/exp_ld.h"
#include "access/vki_requests.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_ctrl_info.h"

ControllerTypeList::ControllerTypeList(uint16_t capacity)
    : capacity_(capacity), entries_(new (std::nothrow) uint16_t[capacity]()) {
  // A failed allocation leaves the capacity at 0, so add() stores nothing, the count stays 0 and
  // get() does not reach the null array.
  if (!entries_) {
    capacity_ = 0;
  }
}

ControllerTypeList::~ControllerTypeList() = default;

void ControllerTypeList::add(uint16_t typeId) {
  if (count_ < capacity_) {
    entries_[count_++] = typeId;
  }
}

uint16_t ControllerTypeList::get(uint16_t index) const {
  return index < count_ ? entries_[index] : kNotDetected;
}

Controller::Controller(ControllerId *id)
    : typeList_(32), ctrlId_(id), providers_(new (std::nothrow) ArrayList<DataProvider *>(4)) {
  typeList_.add(kTypeId);
  std::memset(&driverInfo_, 0, sizeof driverInfo_);
}

Controller::~Controller() { WinExpLd::forgetController(this); }

void Controller::release() { delete this; }

bool Controller::isRefusedOnMarkedPort(uint32_t opcode) {
  return opcode == VX_DCMD_CTRL_TTY_CLEAR || opcode == VX_DCMD_CTRL_TTY_READ ||
         opcode == VX_DCMD_CTRL_CC_SCHED_STATUS_GET ||
         opcode == VX_DCMD_CTRL_CC_SCHED_PROPERTIES_GET;
}

int32_t Controller::sendCommand(DpParams *request) {
  if (request == nullptr) {
    return -1;
  }
  const uint8_t type = static_cast<uint8_t>(request->getType());
  request->setCtrlId(ctrlId_);
  // The refusal comes before the provider search, so it answers 2 even when no provider is
  // attached.
  if (type == DP_DCMD && ctrlId_ != nullptr && ctrlId_->getType() == CTRL_ID_DRIVER_MARKED) {
    const DcmdVkiDpParams *dcmd = dynamic_cast<const DcmdVkiDpParams *>(request);
    if (dcmd != nullptr && isRefusedOnMarkedPort(dcmd->getOpcode())) {
      return 2;
    }
  }
  DataProvider *provider = nullptr;
  for (uint16_t i = 0; providers_ && provider == nullptr && i < providers_->getCount(); ++i) {
    DataProvider *candidate = providers_->get(i);
    if (candidate != nullptr && candidate->isSupported(type)) provider = candidate;
  }
  // Tested before the cache is asked: without a provider even a held read answers -1.
  if (provider == nullptr) return -1;

  const ReadCache::Kind kind = ReadCache::kindOf(*request);
  if (kind == ReadCache::Kind::HELD && reads_.serve(*request)) return 0;
  // Emptied before the change as well, so that a read sent through here while process() runs
  // cannot get an older answer.
  if (kind == ReadCache::Kind::CHANGE) reads_.clear();
  const int32_t status = static_cast<int32_t>(provider->process(request));
  if (kind == ReadCache::Kind::HELD && status == 0) reads_.store(*request);
  // Whatever a change did, it is done now: nothing read while it ran is kept either.
  if (kind == ReadCache::Kind::CHANGE) reads_.clear();
  return status;
}

void Controller::beginCommandPass() {
  reads_.clear();
  if (passesBegun_++ == 0 && discoveredInfo_) {
    // Built as if the read had just been answered, so that a matching request later in the pass
    // can be served from the cache. On the second pass passesBegun_ is already 1, so this is
    // skipped.
    DcmdVkiDpParams read(VX_DCMD_CTRL_GET_INFO, 0, 0, 0, DpBuffer(*discoveredInfo_), 0, 0, 0);
    reads_.store(read);
  }
  discoveredInfo_.reset();
}

void Controller::keepDiscoveredInfo(const VX_CTRL_INFO &info) {
  discoveredInfo_.reset(new (std::nothrow) VX_CTRL_INFO(info));
}

void Controller::addDataProvider(DataProvider *provider) {
  if (providers_) {
    providers_->add(provider);
  }
}

uint8_t Controller::getDriverInfo(VX_DRV_PCI_INFO *out) {
  ControllerDetectorDataProvider *cddp = ControllerDetectorDataProvider::getInstance();
  if (cddp == nullptr || out == nullptr) {
    return 255;
  }
  uint8_t status = cddp->getDriverInfo(ctrlId_, &driverInfo_);
  if (status != 0) {
    return status;
  }
  std::memcpy(out, &driverInfo_, sizeof driverInfo_);
  return 0;
}

namespace {
ClassDetectList &controllerDetectList() {
  static ClassDetectList list(Controller::kTypeId);
  return list;
}
} // namespace

uint16_t Controller::detect(CddpData *data) { return controllerDetectList().detectOrNone(data); }

void Controller::addDetectMethod(const ControllerDetectFunctor &method) {
  controllerDetectList().add(method);
}
