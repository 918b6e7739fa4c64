// The root processor's firmware status texts (wire/vki/fw_status.def holds them).
#include <cstring>

#include "core/app_log.h"
#include "core/run_flags.h"
#include "dispatch/cp_controller.h"
#include "dispatch/root_cp.h"
#include "wire/vki/fw_status.h"

namespace {

// The 64-bit parameter holds signed and unsigned codes unchanged: -1 stays -1 and 0xFFFFFFFF stays
// 4294967295, so both are refused.
bool isValidFwStatus(int64_t code) { return code >= 1 && code <= 254; }

}  // namespace

std::string VWCliRootCp::getfwerrordescription(int32_t code) {
  if (!altTerminology) {
    appLog(AppLogLevel::INFO, "Entering VWCliRootCp::getfwerrordescription error=%d", code);
  }
  if (!isValidFwStatus(code)) return std::string();
  const char *text = findFwStatusText(static_cast<uint32_t>(code), altTerminology);
  return text != nullptr ? std::string(text) : std::string();
}

// The buffer needs 98 bytes, for the longest text of 97 characters and its terminator. A code
// outside 1 to 254 gives "-"; a code in range without a row leaves the buffer as it was.
void VWCliRootCp::getFWErrorMsg(uint32_t code, char *buffer) {
  appLog(AppLogLevel::INFO, "Entering VWCliRootCp::getFWErrorMsg statCode=%d",
         static_cast<int32_t>(code));
  if (buffer == nullptr) return;
  if (!isValidFwStatus(code)) {
    std::strcpy(buffer, "-");
    return;
  }
  const char *text = findFwStatusText(code, altTerminology);
  if (text != nullptr) std::strcpy(buffer, text);
}
