// AEC controls and the manufacturing page 8 of the configuration-page request:
//
//   VX_DCMD_CTRL_AEC_SET            word 0: 0 disable, 1 stop, 2 start (word 1 the value),
//                                   3 capture mode (word 1), 4 filter and 5 clear a mask (word
//                                   1 the value, word 2 the mask, answered back in word 2, or
//                                   "aec.echo_mask" where a fixture wants another); "aec"
//                                   {"state", "value", "capture_mode", "masks": {"<mask>": v}}
//   VX_DCMD_CTRL_AEC_SETTINGS_GET   40 bytes: state at 0, capture mode at 1, value at 4, the
//                                   number of masks at 8
//   VX_DCMD_SAS_CONFIG_PAGE page 8  "mfg_pages": {"<page type>": {"entries": c, "body": hex}}:
//                                   a read answers the 28 fixed bytes (count at 24) and as
//                                   many 20-byte entries as the record holds; a request whose
//                                   page body is not all zero writes the body (page type 9)
#include <string>
#include <vector>

#include "emu/registry.h"
#include "emu/vki/ctrl/ctrl_fields.h"
#include "emu/vki/ctrl/mfg_page.h"
#include "wire/vki/ctrl_sas.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/opcodes.h"

namespace emu {

namespace {

constexpr uint32_t kAecOperations = 6;
constexpr size_t kPage8Fixed = 28;
constexpr size_t kPage8Entry = 20;
constexpr uint8_t kMfgPageType = 9;

uint8_t setAec(DcmdExchange &x) {
  const uint32_t operation = x.mailbox.u32(0);
  if (operation >= kAecOperations) return kFwInvalidArguments;
  Json &aec = objectMember(x.controller, "aec");
  const uint32_t word1 = x.mailbox.u32(4);
  const uint32_t mask = x.mailbox.u32(8);
  switch (operation) {
    case 0:
    case 1:
      aec["state"] = operation;
      break;
    case 2:
      aec["state"] = 2;
      aec["value"] = word1;
      break;
    case 3:
      aec["capture_mode"] = word1;
      break;
    default: {
      Json &masks = objectMember(aec, "masks");
      const std::string key = std::to_string(mask);
      if (operation == 4) {
        masks[key] = word1;
      } else {
        masks.erase(key);
      }
      x.mailbox.put32(8, static_cast<uint32_t>(getUnsigned(aec, "echo_mask", mask, UINT32_MAX)));
      break;
    }
  }
  x.setChanged();
  return 0;
}

uint8_t aecSettings(DcmdExchange &x) {
  const Json *aec = findObject(x.controller, "aec");
  x.data.fill(0, x.data.size(), 0);
  if (aec == nullptr) return 0;
  x.data.put8(0, static_cast<uint8_t>(getUnsigned(*aec, "state", 0, 255)));
  x.data.put8(1, static_cast<uint8_t>(getUnsigned(*aec, "capture_mode", 0, 255)));
  x.data.put32(4, static_cast<uint32_t>(getUnsigned(*aec, "value", 0, UINT32_MAX)));
  const Json *masks = findObject(*aec, "masks");
  x.data.put32(8, static_cast<uint32_t>(masks != nullptr ? masks->size() : 0));
  return 0;
}

const DcmdRegistration aecSetRegistration(VX_DCMD_CTRL_AEC_SET, setAec);
const DcmdRegistration aecSettingsRegistration(VX_DCMD_CTRL_AEC_SETTINGS_GET, aecSettings);

} // namespace

uint8_t manufacturingPage8(DcmdExchange &x, const VX_SAS_CONFIG_PAGE &header) {
  if (header.action != 1 && header.action != 6) return kFwInvalidArguments;
  Bytes body = x.data.sub(VX_SAS_CONFIG_PAGE_DATA);
  Json &pages = objectMember(x.controller, "mfg_pages");
  const std::string key = std::to_string(header.page_type);
  bool written = false;
  for (size_t i = 0; i < body.size() && !written; ++i) written = body.u8(i) != 0;
  if (written) {
    if (header.page_type != kMfgPageType) return kFwInvalidArguments;
    std::vector<uint8_t> bytes(body.size());
    body.getBytes(0, bytes.data(), bytes.size());
    Json &page = objectMember(pages, key.c_str());
    page["body"] = hexOfBytes(bytes.data(), bytes.size());
    page["entries"] = bytes.size() >= kPage8Fixed ? bytes[24] : 0;
    x.setChanged();
    return 0;
  }
  const Json *page = findObject(pages, key.c_str());
  const uint64_t entries = page != nullptr ? getUnsigned(*page, "entries", 1, 255) : 1;
  body.fill(0, body.size(), 0);
  body.put8(24, static_cast<uint8_t>(entries));
  for (uint64_t e = 0; e < entries; ++e) {
    const size_t at = kPage8Fixed + e * kPage8Entry;
    if (at + kPage8Entry > body.size()) break;
    body.put8(at, static_cast<uint8_t>(e + 1));  // each entry numbered, to be told apart
  }
  return 0;
}

} // namespace emu
