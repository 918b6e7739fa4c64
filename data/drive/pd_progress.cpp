// The drive's progress record, as the drive commands and the topology table read it.
#include <cstring>

#include "access/controller.h"
#include "access/vki_requests.h"
#include "core/status.h"
#include "data/drive/pd_support.h"
#include "wire/vki/opcodes.h"

// Fetches the progress record with a single DCMD. getVxPdInfo has to run first, because the
// request takes its device id from pdInfo_. The caller's record is cleared before the command and
// filled on status 0, so a failed command leaves zeros.
uint32_t PdDataVki::getProgress(VX_PD_PROGRESS *progress) {
  appLog(AppLogLevel::INFO, "Drive deviceID=%d (PdDataVki::getProgress) ", pdLoggedId(*this));
  uint32_t status = getVxPdInfo();
  if (status != 0) {
    return status;
  }
  if (progress == nullptr) {
    return kStatusFailure;
  }
  std::memset(progress, 0, sizeof *progress);
  VX_PD_PROGRESS reply = {};
  DcmdVkiDpParams request(VX_DCMD_PD_GET_PROGRESS, pdInfo_->device_id, 0, 0, DpBuffer(reply), 0, 0,
                          0);
  status = static_cast<uint32_t>(getController()->sendCommand(&request));
  if (status == 0) {
    std::memcpy(progress, &reply, sizeof reply);
  }
  return status;
}
