// The controller's vital product data, read with VX_DCMD_CTRL_VPD_GET (mailbox byte 0 the
// region: 0 the PCI VPD, 1 the copy in the MPB area, which needs "adapter_operations6" bit 5):
//
//   "vpd": {"region0": "82 1a 00 ...", "region1": "..."}     hex, blanks ignored, at most 256
//
// A region the state does not give reads 256 zero bytes (not programmed). The built-in
// controller carries a well-formed region-0 image: identifier, read-only list V0 to V7 and
// the RV checksum, then the end byte.
#include <string>
#include <vector>

#include "emu/default_machine.h"
#include "emu/registry.h"
#include "emu/vki/ctrl/ctrl_fields.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/opcodes.h"

namespace emu {

namespace {

constexpr size_t kVpdSize = 256;
constexpr uint32_t kMpbVpdBit = 1u << 5; // VX_CTRL_INFO.adapter_operations6

uint8_t getVpd(DcmdExchange &x) {
  const uint8_t region = x.mailbox.u8(0);
  if (region > 1) return kFwInvalidArguments;
  if (region == 1 && (getUnsigned(x.controller, "adapter_operations6", 0, UINT32_MAX) & kMpbVpdBit) == 0) {
    return kFwInvalidArguments;
  }
  std::vector<uint8_t> image(kVpdSize, 0);
  if (const Json *vpd = findObject(x.controller, "vpd")) {
    const char *member = region == 0 ? "region0" : "region1";
    const std::vector<uint8_t> given = hexBytes(getString(*vpd, member, ""), member);
    if (given.size() > kVpdSize) throw StateError("a VPD image holds more than 256 bytes");
    std::copy(given.begin(), given.end(), image.begin());
  }
  return x.reply(image.data(), image.size());
}

void put(std::vector<uint8_t> &image, const std::string &keyword, const std::string &value) {
  image.insert(image.end(), keyword.begin(), keyword.end());
  image.push_back(static_cast<uint8_t>(value.size()));
  image.insert(image.end(), value.begin(), value.end());
}

void addVpd(Json &machine) {
  const std::string name = "Vantorix VX-4240-16i RAID Controller";
  std::vector<uint8_t> image = {0x82, static_cast<uint8_t>(name.size()), 0};
  image.insert(image.end(), name.begin(), name.end());
  const size_t listAt = image.size();
  image.insert(image.end(), {0x90, 0, 0});
  const char *const values[] = {"VX-4240-16i", "03-50077-01", "A0", "VX-SKU-4240",
                                "VTX-11872", "12Gb/s SAS/SATA/NVMe", "PCIe 4.0 x8", "VTX"};
  for (int i = 0; i < 8; ++i) put(image, "V" + std::to_string(i), values[i]);
  image.insert(image.end(), {'R', 'V', 1, 0});
  const size_t listLength = image.size() - listAt - 3;
  image[listAt + 1] = static_cast<uint8_t>(listLength);
  image[listAt + 2] = static_cast<uint8_t>(listLength >> 8);
  uint8_t sum = 0;
  for (uint8_t b : image) sum = static_cast<uint8_t>(sum + b);
  image.back() = static_cast<uint8_t>(0x100 - sum);
  image.push_back(0x79);
  defaultRaidController(machine)["vpd"] = {{"region0", hexOfBytes(image.data(), image.size())}};
}

const DcmdRegistration vpdRegistration(VX_DCMD_CTRL_VPD_GET, getVpd);
const DefaultMachinePart part(22, addVpd);

} // namespace

} // namespace emu
