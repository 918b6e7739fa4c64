#pragma once

// The command status block: "Status Code", "Status", "Description" and, when there is
// any, "Object Information", set in that order into a result object.

#include <cstdint>
#include <string>

#include "core/json.h"

class CtError {
 public:
  static CtError &getInstance();

  // Status 0 is "Success", any other "Failure"; an empty description takes the default
  // one of the code. Members already in the target keep their place and take the new
  // value. Always 0.
  int32_t buildJsonStatus(uint32_t status, std::string description,
                          const json::Object &objectInformation, json::Object &target);
  // "Unable to obtain the list of Drives." (1), "... of Virtual Drives." (2), else "None".
  std::string getStatusDescription(int32_t status);
  virtual ~CtError();

 private:
  CtError() = default;
};
