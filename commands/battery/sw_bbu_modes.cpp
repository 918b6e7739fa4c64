// The battery's mode list (read for the mode view and the mode text of the summary) and the
// gas gauge's EEPROM read.
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/battery/bbu_text.h"
#include "commands/battery/sw_bbu_cp.h"
#include "core/app_log.h"
#include "core/number_text.h"
#include "core/status.h"
#include "model/adapter.h"

namespace {

using bbu_text::printed;

// The mode list is read whole up to this many entries; a larger count from the firmware is
// not believed beyond it.
constexpr uint32_t kMaxModes = 255;
// The mode list request answers this when the module keeps no mode information.
constexpr uint8_t kModesNotAvailable = 2;

// Does no range check of its own: index must stay below the entry count that readModeList
// reported, because the buffer ends after the last requested entry.
const VX_BBU_MODE_INFO &entryAt(const uint8_t *list, uint32_t index) {
  return *reinterpret_cast<const VX_BBU_MODE_INFO *>(list + offsetof(VX_BBU_MODES, mode) +
                                                     index * sizeof(VX_BBU_MODE_INFO));
}

}  // namespace

// The head is zeroed before anything can fail, so a caller without an adapter sees a mode count of
// 0, not stack garbage.
uint8_t SwBbuCp::readModeHead(VX_BBU_MODES &head) {
  std::memset(&head, 0, sizeof head);
  if (adapter == nullptr) return statusByte(kStatusFailure);
  return statusByte(adapter->readBbuModeHead(&head));
}

// Sets *entries to 0 first, so every failure leaves a count that no loop will walk. The buffer may
// already be allocated when the read fails, so callers must go by the status and not by a non-null
// list.
uint8_t SwBbuCp::readModeList(uint32_t count,
                              std::unique_ptr<uint8_t[]> &list, uint32_t *entries) {
  *entries = 0;
  // The count and the entries; worked out wide, so that no count makes it wrap.
  const uint32_t wanted = count < kMaxModes ? count : kMaxModes;
  const uint32_t size =
      static_cast<uint32_t>(offsetof(VX_BBU_MODES, mode) + wanted * sizeof(VX_BBU_MODE_INFO));
  // The trailing parentheses zero the buffer, so bytes the read does not fill are 0. The nothrow
  // form gives null on lack of memory, which the next line turns into a status.
  list.reset(new (std::nothrow) uint8_t[size]());
  if (list == nullptr) return kStatusByteFailure;
  if (adapter == nullptr) return statusByte(kStatusFailure);
  const uint8_t status = statusByte(adapter->readBbuModeList(list.get(), size));
  if (status != 0) return status;
  // Only the entries the list received and says it holds.
  uint32_t listed = 0;
  // The buffer's first four bytes hold the list's own count. The smaller count wins: 8 requested
  // and 5 listed gives 5, while 5 requested and 8 listed also gives 5, as there is room for no
  // more.
  std::memcpy(&listed, list.get(), sizeof listed);
  *entries = listed < wanted ? listed : wanted;
  return 0;
}

// Works in two requests, since the buffer can only be sized once the head has told the count. If
// the head fails, *entries is not written, so the caller has to start it at 0.
uint8_t SwBbuCp::getBBUModeList(std::unique_ptr<uint8_t[]> &list,
                                uint32_t *entries) {
  appLog(AppLogLevel::INFO, "Entering SwBbuCp::getBBUModeList");
  VX_BBU_MODES head;
  const uint8_t status = readModeHead(head);
  if (status != 0) {
    appLog(AppLogLevel::EVERYTHING,
           "SwBbuCp::getBBUModeList VX_DCMD_BBU_MODES_GET failed with retCode=%d", status);
    return status;
  }
  appLog(AppLogLevel::EVERYTHING,
         "SwBbuCp::getBBUModeList VX_DCMD_BBU_MODES_GET returned with mode count=%u", head.count);
  return readModeList(head.count, list, entries);
}

// Tests the bbuProperties member as it stands and does not read it here, so it has to be filled
// before this call. Mode 0 ends the command before any request goes out.
int32_t SwBbuCp::handleShowAvailableBbuModes() {
  appLog(AppLogLevel::INFO, "Entering SwBbuCp::handleShowAvailableBbuModes");
  *operationName = "Get BBU Modes";
  if (bbuProperties.bbu_mode == 0) {
    descriptionText = "Undefined BBU Modes.";
    return kStatusSignedFailure;
  }
  std::unique_ptr<uint8_t[]> list;
  uint32_t entries = 0;
  const uint8_t status = getBBUModeList(list, &entries);
  if (status == kModesNotAvailable) {
    descriptionText = "BBU Mode Information not available.";
    return status;
  }
  if (status != 0) {
    descriptionText = "Get BBU Mode Failed.";
    return status;
  }
  printBbuModes(list.get(), entries);
  return 0;
}

// A null list or zero entries still stores the heading, with an empty object. Rows are keyed by
// mode number, so entries with the same number share one key.
void SwBbuCp::printBbuModes(const uint8_t *list, uint32_t entries) {
  appLog(AppLogLevel::INFO, "Entering SwBbuCp::printBbuModes");
  json::Object modes;
  for (uint32_t i = 0; list != nullptr && i < entries; ++i) {
    const VX_BBU_MODE_INFO &entry = entryAt(list, i);
    const char *retention = "12+";
    // Values other than 24 and 48 keep the default, so 36 hours reads "12+". Service life works
    // alike: 3 and 5 have their own words and the rest is "moderate".
    if (entry.retention_hours == 24) retention = "24+";
    if (entry.retention_hours == 48) retention = "48+";
    const char *life = "moderate";
    if (entry.service_life == 3) life = "balanced";
    if (entry.service_life == 5) life = "best";
    const char *learn = (entry.flags & 1) != 0 ? "transparent" : "non-transparent";
    modes[printed("Mode-%d", entry.mode)] =
        json::String(printed("%s Hrs retention with a %s learn cycle and %s service life.",
                             retention, learn, life));
  }
  (*responseData)["Available BBU Modes"] = modes;
}

int32_t SwBbuCp::handleGetGasGaugeEEPData(CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering SwBbuCp::handleGetGasGaugeEEPData");
  return printGaugeEEPData(command);
}

// A missing option counts as 0. The offset is parsed as hexadecimal text and cut to 16 bits, so 10
// means offset 16.
int32_t SwBbuCp::printGaugeEEPData(CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering SwBbuCp::printGaugeEEPData");
  if (command == nullptr) return kStatusSignedFailure;
  const KeyValueList options(*command);
  const KeyValue *offsetOption = options.findKey(TOKEN_OFFSET, 0);
  const KeyValue *countOption = options.findKey(TOKEN_NUMBYTES, 0);
  const uint16_t offset = static_cast<uint16_t>(
      offsetOption != nullptr ? hexTextToValue(offsetOption->getValue().c_str()) & 0xFFFF : 0);
  const int32_t count = countOption != nullptr ? countOption->getIntValue() : 0;

  uint16_t word = 0;
  // Without an adapter the status is -1, which takes the same path and text as a refused read.
  const int32_t status = adapter != nullptr
                             ? static_cast<int32_t>(adapter->readGasGaugeWord(offset, count, &word))
                             : -1;
  if (status != 0) {
    descriptionText = "BBU GasGuage not supported.";
    return status;
  }
  addRow("Data Received (in decimal) = ", printed(" %d", word));
  storeSection(*responseData, "GasGauge");
  return 0;
}
