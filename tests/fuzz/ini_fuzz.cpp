// The configuration file's text: whatever it holds, the settings stay within their bounds.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/app_log.h"
#include "tests/fuzz/fuzz_support.h"

// Applies the input as configuration text, then checks the resulting settings. The reset comes
// first because the settings outlive a call: without it, values from an earlier input could carry
// over and a failure might not repeat from its own input alone.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  AppLogConfig::resetSettings();
  AppLogConfig::applyConfigText(reinterpret_cast<const char *>(data), size);
  const AppLogSettings &settings = AppLogConfig::settings();
  fuzz_support::expect(isAcceptedLogFileName(settings.fileName),
                       "the log file is a plain .log name in the current folder");
  fuzz_support::expect(memchr(settings.fileName, 0, sizeof settings.fileName) != nullptr,
                       "the log file name is terminated");
  fuzz_support::expect(settings.rotateCount <= kMaxRotateLogCount,
                       "the rotation count stays under its ceiling");
  return 0;
}
