#include "commands/battery/bbu_text.h"

#include <cstdarg>
#include <cstdio>

#include "access/controller.h"
#include "core/status.h"
#include "data/controller/ctrl_request.h"
#include "dispatch/cp_controller.h"

namespace bbu_text {

std::string printed(const char *format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return length < 0 ? std::string() : std::string(text);
}

std::string chargeTimeText(uint8_t hours, uint32_t oemType) {
  if (oemType == kOemNoChargeTime && hours == 0) return "N/A";
  if (hours > 48) return "48 hours +";
  return printed("%d hour(s)", hours);
}

uint32_t sendDefault(uint32_t opcode, DpBuffer data, CpController *controller) {
  Controller *device = controller != nullptr ? controller->getController() : nullptr;
  if (device == nullptr) return kStatusFailure;
  return static_cast<uint32_t>(ctrl_request::dcmd(device, opcode, data));
}

}  // namespace bbu_text
