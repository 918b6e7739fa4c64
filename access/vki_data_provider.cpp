/*
 * Turns a typed request into one or more exchanges with the miniport driver and hands back a
 * 16-bit status. process() looks the request's type up in a handler table that the base
 * constructor fills, and the handler reaches the platform's virtual operation, which passes the
 * request on to fireIoctl(). There a VkiDriverRequest is laid out, sent through the controller's
 * port until the driver answers, then settled into the caller's buffers. Direct commands alone are
 * repeated while the firmware reports busy. The provider, its error record and the exchange
 * observer are shared by the whole process.
 */
#include "access/vki_data_provider.h"

#include <cstdio>

#include "access/controller_id.h"
#include "access/dp_params.h"
#include "access/vki_driver_request.h"
#include "core/app_log.h"
#include "core/output_mode.h"
#include "core/status.h"
#include "core/system.h"
#include "platform/clock.h"
#include "platform/device.h"
#include "wire/vki/frame.h"
#include "wire/vki/fw_status.h"

using namespace vki_wire;

DataProvider::~DataProvider() = default;

// --- VkiDpErrors, handler table ---------------------------------------------------------------

VkiDpErrors *VkiDpErrors::getInstance() {
  static VkiDpErrors instance;
  return &instance;
}

VkiDpErrors::~VkiDpErrors() = default;

void VkiDpHandlerTable::add(uint16_t type, const VkiDpHandler &handler) {
  // A full table drops the new entry without telling the caller, so the type keeps its earlier
  // handler or stays unsupported.
  if (count_ >= kCapacity) {
    return;
  }
  entries_[count_].type = type;
  entries_[count_].handler = handler;
  ++count_;
}

VkiDpHandler VkiDpHandlerTable::find(uint16_t type) const {
  // Searching from the newest entry down lets a later add() override an earlier one for the same
  // type without removing it.
  for (int i = count_ - 1; i >= 0; --i) {
    if (entries_[i].type == type) {
      return entries_[i].handler;
    }
  }
  return VkiDpHandler();
}

// --- VkiDataProvider ---------------------------------------------------------------------------

VkiDataProvider *VkiDataProvider::getInstance(uint8_t) { return WindowsVkiDataProvider::getInstance(); }

// Asking for the error record here completes that static before the provider's own, so it is
// destroyed later and errors_ stays valid for the provider's whole life.
VkiDataProvider::VkiDataProvider()
    : errors_(VkiDpErrors::getInstance()), handlers_(new VkiDpHandlerTable) {
  // Bound to the virtual operations, so that the platform's implementation runs.
  VkiDpHandler *kind = nullptr;
  // The derived object does not exist yet at this point, so the handlers may only be stored here,
  // not called.
  handlers_->add(DP_SMP, makeFunctor(kind, *this, &VkiDataProvider::processSmp));
  handlers_->add(DP_NVME, makeFunctor(kind, *this, &VkiDataProvider::processNvme));
  handlers_->add(DP_DCMD, makeFunctor(kind, *this, &VkiDataProvider::processDcmd));
  handlers_->add(DP_DCDB, makeFunctor(kind, *this, &VkiDataProvider::processDcdb));
  handlers_->add(DP_DRIVER_CMD, makeFunctor(kind, *this, &VkiDataProvider::processDriverCmd));
  handlers_->add(DP_STP, makeFunctor(kind, *this, &VkiDataProvider::processStp));
}

VkiDataProvider::~VkiDataProvider() = default;

bool VkiDataProvider::isSupported(uint32_t type) {
  return handlers_->find(static_cast<uint16_t>(type)) != VkiDpHandler();
}

uint32_t VkiDataProvider::process(DpParams *request) {
  if (request == nullptr) {
    return kStatusFailure;
  }
  VkiDpHandler handler = handlers_->find(static_cast<uint16_t>(request->getType()));
  if (handler == VkiDpHandler()) {
    return kStatusFailure;
  }
  // Only the low 16 bits survive: a firmware status byte passes unchanged, while a kStatusFailure
  // of 0xFFFFFFFF from the handler comes out as 0xFFFF, unlike the two unmasked returns above.
  return handler(request) & 0xFFFFu;
}

void setLastFwStatus(uint32_t value) { setLastError(value); }

namespace {
VkiExchangeObserver exchangeObserver = nullptr;
}  // namespace

// Handing back the previous observer lets a caller put it back when done.
VkiExchangeObserver setVkiExchangeObserver(VkiExchangeObserver observer) {
  VkiExchangeObserver previous = exchangeObserver;
  exchangeObserver = observer;
  return previous;
}

// --- WindowsVkiDataProvider --------------------------------------------------------------------

WindowsVkiDataProvider *WindowsVkiDataProvider::getInstance() {
  static WindowsVkiDataProvider instance;
  return &instance;
}

uint32_t WindowsVkiDataProvider::forVki(DpParams *request) {
  // A request of another class gives a null cast and fails here before anything is sent.
  VkiDpParams *vki = dynamic_cast<VkiDpParams *>(request);
  return vki != nullptr ? fireIoctl(vki) : kStatusFailure;
}

uint32_t WindowsVkiDataProvider::processDcmd(DpParams *request) {
  // Each attempt lays out a new driver request, so the caller's data is copied in afresh. The wait
  // follows the tenth busy answer too: 10 x 1000 ms pass before kStatusControllerBusy is returned.
  for (int attempt = 0; attempt < kBusyTries; ++attempt) {
    uint32_t status = forVki(request);
    if (status != kFwBusy) {
      return status;
    }
    waitMilliseconds(kBusyWaitMilliseconds);
  }
  return kStatusControllerBusy;
}

// These kinds get a single exchange, so a busy status goes straight back to the caller.
uint32_t WindowsVkiDataProvider::processDcdb(DpParams *request) { return forVki(request); }
uint32_t WindowsVkiDataProvider::processDriverCmd(DpParams *request) { return forVki(request); }
uint32_t WindowsVkiDataProvider::processStp(DpParams *request) { return forVki(request); }
uint32_t WindowsVkiDataProvider::processSmp(DpParams *request) { return forVki(request); }
uint32_t WindowsVkiDataProvider::processNvme(DpParams *request) { return forVki(request); }

namespace {

// The direct command's opcode and mailbox, before anything else of the exchange.
void logDirectCommand(const VkiFrame &frame) {
  if (frame.getU8(kFrameCmd) != VKI_FRAME_DCMD) return;
  appLog(AppLogLevel::CRITICAL,
         "WindowsVkiDataProvider::fireIoctl DCMD=%lx mbox.w[0]=%lx mbox.w[1]=%lx mbox.w[2]=%lx",
         static_cast<unsigned long>(frame.getU32(kDcmdOpcode)),
         static_cast<unsigned long>(frame.getU32(kDcmdMailbox)),
         static_cast<unsigned long>(frame.getU32(kDcmdMailbox + 4)),
         static_cast<unsigned long>(frame.getU32(kDcmdMailbox + 8)));
}

// The controller's id keeps its port open for the command.
platform::DeviceHandle portOf(const VkiDpParams &request) {
  WindowsCtrlId *id = dynamic_cast<WindowsCtrlId *>(request.getCtrlId());
  return id != nullptr ? id->portHandle() : platform::kInvalidDevice;
}

// Sends the driver request until the driver answers it: 0, 1 when it stays unanswered, or the
// system error code of a failed device call (recorded with bit 1 set).
uint32_t sendUntilAnswered(platform::DeviceHandle port, VkiDriverRequest &driver) {
  for (int send = 0; send < WindowsVkiDataProvider::kUnansweredSends; ++send) {
    uint32_t returned = 0;
    // The same buffer serves as input and output. A failed call ends the loop at once; only an
    // unanswered request is sent again, with no pause between sends.
    const uint32_t error = platform::deviceControl(port, IOCTL_SCSI_MINIPORT, driver.bytes(),
                                                   driver.size(), driver.bytes(), driver.size(),
                                                   &returned);
    if (error != 0) {
      // The recorded and returned values can differ: error 5 is recorded as 7 but returned as 5.
      setLastFwStatus(error | 2);
      appLog(AppLogLevel::CRITICAL, "WindowsVkiDataProvider::fireIoctl retcode=%d",
             static_cast<int>(error));
      return error;
    }
    if (driver.answered()) return 0;
  }
  appLog(AppLogLevel::CRITICAL, "WindowsVkiDataProvider::fireIoctl 2 retcode=%d", 1);
  return 1;
}

}  // namespace

// One exchange: laid out by the frame kind's row (access/vki_driver_request.h), sent until
// answered, and the answer handed to the caller's buffers by its category.
uint32_t WindowsVkiDataProvider::fireIoctl(VkiDpParams *request) {
  logDirectCommand(*request->getFrame());
  VkiDriverRequest driver;
  // The layout comes first because sending and settling both work on the buffer it allocates; a
  // refused request never reaches the port.
  const uint32_t refused = driver.layOut(*request);
  if (refused != 0) return refused;
  const platform::DeviceHandle port = portOf(*request);
  if (port == platform::kInvalidDevice) {
    std::fputs("\n Invalid device handle. \n", consoleNoteStream());
    return 1;
  }
  const uint32_t unsent = sendUntilAnswered(port, driver);
  if (unsent != 0) return unsent;
  // Settling needs an answered request, since it reads the status from the frame the driver sent
  // back.
  const uint8_t status = driver.settle();
  appLog(AppLogLevel::CRITICAL, "WindowsVkiDataProvider::fireIoctl 1 retcode=%d",
         static_cast<int>(status));
  if (exchangeObserver != nullptr) exchangeObserver(*request, status);
  return status;
}
