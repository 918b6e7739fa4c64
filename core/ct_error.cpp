/*
 * Fills a JSON status block from a status number, taking the description from a small table when
 * the caller gives none.
 */
#include "core/ct_error.h"

#include "core/json_writer.h"

CtError &CtError::getInstance() {
  static CtError instance;
  return instance;
}

CtError::~CtError() = default;

std::string CtError::getStatusDescription(int32_t status) {
  static const struct {
    int32_t code;
    const char *text;
  } kDescriptions[] = {
      {1, "Unable to obtain the list of Drives."},
      {2, "Unable to obtain the list of Virtual Drives."},
  };
  for (const auto &row : kDescriptions)
    if (row.code == status) return row.text;
  return "None";
}

int32_t CtError::buildJsonStatus(uint32_t status, std::string description,
                                 const json::Object &objectInformation, json::Object &target) {
  // Written as a signed number: 0xFFFFFFFF appears as -1.
  target["Status Code"] = json::Long(static_cast<int32_t>(status));
  target["Status"] = json::String(status == 0 ? "Success" : "Failure");
  // Looked up whatever the caller gave, but used only for an empty description: status 2 then
  // gives the Virtual Drives text, and 0 gives "None".
  std::string fallback = getStatusDescription(static_cast<int32_t>(status));
  target["Description"] = json::String(description.empty() ? fallback : description);
  if (!objectInformation.Empty()) target[json::kObjectInformation] = objectInformation;
  return 0;
}
