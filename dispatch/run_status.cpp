/*
 * Builds and prints the status document of a run through a replaceable printer, held in one
 * process-wide pointer that printRunStatus looks up at each call.
 */
#include "dispatch/run_status.h"

#include "core/json_writer.h"
#include "core/system.h"
#include "core/version.h"

namespace {

int32_t printStatusBlock(int32_t status, const std::string &description, uint8_t ctrlId) {
  json::Object block;
  putStatusBlockHead(block);
  // Ids 252 to 255 leave the member out: 251 prints "Controller": 251, 252 prints none.
  if (ctrlId < 252) block["Controller"] = json::Long(ctrlId);
  block["Status"] = json::String(status != 0 ? "Failure" : "Success");
  block["Description"] = json::String(description.empty() ? std::string("None") : description);
  json::Object document;
  document[json::kCommandStatus] = block;
  printDocument(document);
  return 0;
}

// Handed out by reference so that setRunStatusPrinter can assign through it; null selects
// printStatusBlock.
RunStatusPrinter &installed() {
  static RunStatusPrinter printer = nullptr;
  return printer;
}

}  // namespace

void putStatusBlockHead(json::Object &status) {
  char osName[256] = "Unknown";
  System::getInstance()->getOsName(osName);
  // Ends a name that fills all 256 bytes, so the text read below stays within the buffer.
  osName[sizeof osName - 1] = '\0';
  status["CLI Version"] = json::String(kCliVersion);
  status["Operating system"] = json::String(osName);
}

int32_t printRunStatus(int32_t status, const std::string &description, uint8_t ctrlId) {
  RunStatusPrinter printer = installed() != nullptr ? installed() : &printStatusBlock;
  printer(status, description, ctrlId);
  return 0;
}

RunStatusPrinter setRunStatusPrinter(RunStatusPrinter printer) {
  RunStatusPrinter previous = installed();
  installed() = printer;
  return previous;
}
