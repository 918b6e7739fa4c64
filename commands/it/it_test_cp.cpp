/*
 * Checks one value the user expects against what the adapter reports and turns the answer into a
 * status and a text through handleOuput. process opens a LibrarySession, reads the controller
 * record once, and then the first keyword present decides which comparison runs, in the order
 * firmware, BIOS, SSID, product id. The first three compare with that record; the product id comes
 * from a separate firmware image read. The parse helpers turn the user's hexadecimal text into
 * numbers.
 */
#include "commands/it/it_test_cp.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/app_log.h"
#include "core/status.h"
#include "data/it/it_utils.h"
#include "dispatch/cp_registration.h"
#include "dispatch/processor_sets.h"
#include "model/raid_manager.h"
#include "wire/vki/vx_ctrl_info.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_IT, ITtestCp);

namespace {

constexpr uint32_t kImageComponents = 8;
constexpr size_t kMaxHexCharacters = 16;

// The version text of the last component whose name begins with the keyword ("" for none).
std::string componentVersion(const VX_CTRL_INFO &info, const char *keyword) {
  // A later match overwrites an earlier one, so the whole list is walked without a break. The
  // match is by prefix: keyword "APP" also accepts a name such as "APP2".
  std::string version;
  // The reported count is capped, so a record claiming more than eight components doesn't lead the
  // loop past the eighth.
  const uint32_t count = std::min(info.image_component_count, kImageComponents);
  for (uint32_t i = 0; i < count; ++i) {
    const VX_IMAGE_COMPONENT &c = info.image_component[i];
    if (std::strncmp(c.name, keyword, std::strlen(keyword)) == 0) {
      version = ITUtils::fieldText(c.version, sizeof c.version);
    }
  }
  return version;
}

}  // namespace

int ITtestCp::parseHexValue(const char *text, uint64_t *value) {
  *value = 0;
  if (text == nullptr) return 1;
  for (size_t i = 0; text[i] != '\0'; ++i) {
    // The limit counts characters, not digits: an x uses up a place, so "0x" leaves room for 14
    // digits. Sixteen digits of four bits just fill the 64-bit value, so the shift never drops a
    // digit.
    if (i >= kMaxHexCharacters) return 1;
    const char c = text[i];
    if (c == 'x' || c == 'X') continue;
    const uint8_t digit = CommandProcessor::hexDigitValue(c, 16);
    if (digit == 0xFF) return 1;
    *value = *value << 4 | digit;
  }
  return 0;
}

void ITtestCp::parseSsid(const std::string &text, uint64_t *vendor, uint64_t *device) {
  uint64_t *const values[] = {vendor, device};
  *vendor = 0;
  *device = 0;
  size_t found = 0;
  size_t from = 0;
  while (found < 2 && from < text.size()) {
    // Without a further colon, find answers npos and min turns it into the text's end, so the last
    // part is taken too. For "1000::3020" the colons are at 4 and 5: the first part gives vendor
    // 0x1000, the empty one is skipped without using up a slot, and the rest gives device 0x3020.
    const size_t colon = std::min(text.find(':', from), text.size());
    if (colon > from) parseHexValue(text.substr(from, colon - from).c_str(), values[found++]);
    from = colon + 1;
  }
}

int32_t ITtestCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering ITtestCp::process");
  kit::LibrarySession session;
  if (!session.open(*this, controller, command, {"Failed to get Ctrl info"})) return session.ended();
  const uint32_t type = session.type;
  const uint32_t ctrlId = session.ctrlId;
  VX_CTRL_INFO info;
  // The status is kept rather than judged here, because the product id comparison doesn't use this
  // record and can go on without it.
  const int32_t infoStatus = ITUtils::getTlCtrlInfo(type, ctrlId, &info);
  // Only the manager's presence matters; the reads go through ITUtils with the library type and
  // controller id.
  if (RaidManager::getInstance(session.device) == nullptr) {
    return handleOuput(kStatusSignedFailure, "Failed to get RAID Manager Instance");
  }
  const KeyValueList options(*command);
  const KeyValue *ver = options.findKey(TOKEN_VER, 0);
  const std::string expected = ver != nullptr ? ver->getValue() : std::string();
  auto outcome = [this](bool passed, const char *success, const char *failure) {
    return handleOuput(passed ? 0 : kStatusSignedFailure, passed ? success : failure);
  };
  const bool versionCheck = options.countKey(TOKEN_FIRMWARE) > 0 || options.countKey(TOKEN_BIOS) > 0 ||
                            options.countKey(TOKEN_SSID) > 0;
  // Comparing against a record that could not be read would compare against zeros.
  if (versionCheck && infoStatus != 0) {
    return handleOuput(kStatusSignedFailure, "Failed to get Ctrl info");
  }
  if (options.countKey(TOKEN_FIRMWARE) > 0) {
    appLog(AppLogLevel::EVERYTHING, "ITtestCp::process - Testing firware version");
    return outcome(componentVersion(info, "APP") == expected, "Firmware Version check SUCCESSFUL.",
                   "Firmware Version check FAILED.");
  }
  if (options.countKey(TOKEN_BIOS) > 0) {
    appLog(AppLogLevel::EVERYTHING, "ITtestCp::process - Testing BIOS version");
    return outcome(componentVersion(info, "BIOS") == expected, "BIOS Version check SUCCESSFUL.",
                   "BIOS Version check FAILED.");
  }
  if (options.countKey(TOKEN_SSID) > 0) {
    appLog(AppLogLevel::EVERYTHING, "ITtestCp::process - Testing SSID");
    uint64_t vendor = 0;
    uint64_t subDevice = 0;
    parseSsid(expected, &vendor, &subDevice);
    return outcome(vendor == info.pci_sub_vendor_id && subDevice == info.pci_sub_device_id,
                   "Current adapter verified for SSVID:SSDID.", "SSVID:SSDID Version check Failed");
  }
  if (options.countKey(TOKEN_FWPRODID) > 0) {
    appLog(AppLogLevel::EVERYTHING, "ITtestCp::process - Testing Firmware product ID");
    uint16_t productId = 0;
    bool lengthRead = false;
    const int32_t status = ITUtils::getFirmwareProductId(type, ctrlId, &productId, &lengthRead);
    if (status != 0 && !lengthRead) {
      return handleOuput(kStatusSignedFailure, "Failed to Get the Length of Image.\n");
    }
    // The length was read if this point is reached with a failure. kStatusSignedFailure is let
    // through to end as a failed comparison, while any other status is returned as it is after the
    // message is printed.
    if (status != 0 && status != kStatusSignedFailure) {
      handleOuput(kStatusSignedFailure, "Failed to upload the image \n");
      return status;
    }
    // Read as far as it is hexadecimal.
    uint64_t value = 0;
    // The result is ignored on purpose: "22G1" leaves 0x22 to compare. The value stays 64 bits
    // wide, so 0x12213 doesn't match product id 0x2213 by truncation.
    parseHexValue(expected.c_str(), &value);
    // An image too short to hold a product id matches none.
    return outcome(status == 0 && value == productId,
                   "Firmware Product ID Version check SUCCESSFUL.",
                   "Firmware Product ID Version check FAILED.");
  }
  appLog(AppLogLevel::INFO, "Exiting ITtestCp::process");
  // Reached when none of the four keywords was given: status 0 with an empty text.
  return handleOuput(0, "");
}
