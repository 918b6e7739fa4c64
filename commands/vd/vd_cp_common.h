// Small helpers shared by the virtual-drive show and set processors: options, object words
// and failure texts.
#pragma once

#include <cstdint>
#include <string>

#include "cli/parsed_command.h"
#include "core/resource.h"
#include "dispatch/cp_controller.h"
#include "dispatch/root_cp.h"
#include "model/virtual_disk.h"

namespace vdcp {

inline Resource *words() {
  return currentResource != nullptr ? currentResource : Resource::getInstance();
}

inline bool has(const KeyValueList &options, uint16_t key) { return options.getCount(key) > 0; }

// The index-th value of the key as a number, 0 when it is absent.
inline int32_t intValue(const KeyValueList &options, uint16_t key, uint32_t index = 0) {
  KeyValue *value = options.getValue(key, index);
  return value != nullptr ? value->getIntValue() : 0;
}

// The firmware's text for the status, else the given text.
inline std::string fwOr(int32_t status, const std::string &fallback) {
  std::string text = VWCliRootCp::getfwerrordescription(status);
  return text.empty() ? fallback : text;
}

// A message row of the resource chosen by kind: the VD row, the EPD row after it, then the
// JBOD row.
inline std::string byKind(int32_t vdRow, bool vd, bool epd) {
  return words()->getString(vdRow + (vd ? 0 : epd ? 1 : 2));
}

// The firmware status folded into the signed code of a row.
inline int32_t codeOf(uint32_t status) { return static_cast<int32_t>(status); }

// The drive of the list with the number (target id), searched afresh; null when none has it.
inline VirtualDisk *findVd(ArrayList<VirtualDisk *> *vds, int32_t number) {
  for (uint16_t k = 0; vds != nullptr && k < vds->getCount(); ++k) {
    if (vds->get(k) != nullptr && vdNumber(vds->get(k)) == number) return vds->get(k);
  }
  return nullptr;
}

}  // namespace vdcp
