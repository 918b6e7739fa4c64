/*
 * Status printing goes through one replaceable function pointer; until a printer is installed, a
 * status is dropped and the answer is still 0.
 */
#include "core/run_status.h"

#include "core/system.h"
#include "core/version.h"

namespace {

RunStatusPrinter &installed() {
  // Being local, it is set up by its first use, so a printer installed before main is not reset to
  // null later.
  static RunStatusPrinter printer = nullptr;
  return printer;
}

}  // namespace

void putStatusBlockHead(json::Object &status) {
  // "Unknown" stands if getOsName writes nothing.
  char osName[256] = "Unknown";
  System::getInstance()->getOsName(osName);
  osName[sizeof osName - 1] = '\0';
  status["CLI Version"] = json::String(kCliVersion);
  status["Operating system"] = json::String(osName);
}

int32_t printRunStatus(int32_t status, const std::string &description, uint8_t ctrlId) {
  if (installed() != nullptr) installed()(status, description, ctrlId);
  return 0;
}

RunStatusPrinter setRunStatusPrinter(RunStatusPrinter printer) {
  RunStatusPrinter previous = installed();
  installed() = printer;
  return previous;
}
