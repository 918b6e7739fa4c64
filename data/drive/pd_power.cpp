// Spinning one drive up before a configuration names it, on controllers that want their
// drives spun up for it (VX_CTRL_INFO.pd_operations bit 9).
#include <cstring>
#include <memory>
#include <new>

#include "access/controller.h"
#include "access/ctrl_records.h"
#include "access/vki_requests.h"
#include "core/status.h"
#include "core/system.h"
#include "data/drive/pd_support.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_ctrl_info.h"

namespace {

constexpr uint32_t kSpinUpBeforeConfig = 1u << 9; // VX_CTRL_INFO.pd_operations
constexpr uint32_t kSpinUpRequestSize = 12;       // u32 size, u32 count 1, two zero bytes, the id
constexpr uint32_t kBusyWaitMs = 5000;
// A controller that stays busy does not hold the command for ever.
constexpr unsigned kBusyTries = 12;

bool isBusy(uint32_t status) { return status == kFwPowerStateUpdate || status == kFwPowerStateBusy; }

} // namespace

uint32_t PdDataVki::spinUp() {
  appLog(AppLogLevel::EVERYTHING, "Drive deviceID=%d (PdDataVki::spinUp)", pdLoggedId(*this));
  std::unique_ptr<VX_CTRL_INFO> info(new (std::nothrow) VX_CTRL_INFO());
  if (info == nullptr || getController() == nullptr) return kStatusFailure;
  uint32_t status = static_cast<uint32_t>(ctrl_records::readInfo(getController(), DpBuffer(*info)));
  if (status != 0) return status;
  if ((info->pd_operations & kSpinUpBeforeConfig) == 0) return 0;
  uint16_t power = 0;
  if ((status = getPDPowerState(&power)) != 0) return status;
  if (power == 0) return 0;
  uint16_t deviceId = 0;
  if ((status = getDeviceId(&deviceId)) != 0) return status;
  for (unsigned attempt = 0;; ++attempt) {
    uint8_t request[kSpinUpRequestSize] = {};
    const uint32_t size = kSpinUpRequestSize;
    const uint32_t count = 1;
    std::memcpy(request, &size, sizeof size);
    std::memcpy(request + 4, &count, sizeof count);
    std::memcpy(request + 10, &deviceId, sizeof deviceId);
    DcmdVkiDpParams spin(VX_DCMD_PD_SPINUP, 0, 0, 0, DpBuffer(request, size), size, 0, 0);
    status = static_cast<uint32_t>(getController()->sendCommand(&spin));
    if (!isBusy(status) || attempt + 1 >= kBusyTries) return status;
    waitMilliseconds(kBusyWaitMs);
  }
}
