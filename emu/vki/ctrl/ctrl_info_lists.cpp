// The list fields of the controller information, from controller members of the same names:
//
//   "raid_level_limits": [0x201, 0x22, ...]     ten u16 drive-count limits by RAID level
//   "perf_tuner_values": [1, 2, ...]            up to 16 bytes
//   "domain_id": [0x5a, 0x11, ...]              up to 16 bytes
#include <string>

#include "emu/vki/ctrl/ctrl_info.h"
#include "wire/vki/vx_ctrl_info.h"

namespace emu {

namespace {

// Values of `width` bytes each, little-endian, into `count` slots from the field's offset.
void putList(const Json &controller, const char *key, VX_CTRL_INFO &info, size_t offset,
             size_t count, size_t width) {
  const Json *list = findArray(controller, key);
  if (list == nullptr) return;
  if (list->size() > count) {
    throw StateError(std::string("\"") + key + "\" holds more than " + std::to_string(count) +
                     " values");
  }
  uint8_t *bytes = reinterpret_cast<uint8_t *>(&info) + offset;
  size_t i = 0;
  for (const Json &value : *list) {
    uint64_t v = asUnsigned(value, key, (uint64_t{1} << (8 * width)) - 1);
    for (size_t b = 0; b < width; ++b) bytes[i * width + b] = static_cast<uint8_t>(v >> (8 * b));
    ++i;
  }
}

#define LIST_FIELD(field, width)                                                                  \
  putList(controller, #field, info, offsetof(VX_CTRL_INFO, field),                                \
          sizeof(VX_CTRL_INFO::field) / (width), width)

void listsInInfo(const Json &, const Json &controller, VX_CTRL_INFO &info) {
  LIST_FIELD(raid_level_limits, 2);
  LIST_FIELD(perf_tuner_values, 1);
  LIST_FIELD(domain_id, 1);
}

#undef LIST_FIELD

const CtrlInfoContribution contribution(listsInInfo);

} // namespace

} // namespace emu
