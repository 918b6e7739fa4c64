/*
 * Changes one group of adapter settings per command: a board text on manufacturing page 0, the SBR
 * data of page 2, the SAS addresses of page 5, or the host trace buffer sizes. The process method
 * opens the library session, keeps the adapter's type and id in members for the helpers, and picks
 * the setting from the options present. The page helpers work by read, modify and write, so fields
 * they do not touch go back as they were read. Result rows collect in the detailed status, while
 * rejected trace buffer values go to a separate validation list that replaces it at the end.
 */
#include "commands/it/it_st_ct_pr_cp.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "access/controller.h"
#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/app_log.h"
#include "core/ct_message.h"
#include "core/printable_text.h"
#include "core/status.h"
#include "data/it/it_utils.h"
#include "dispatch/cp_controller.h"
#include "dispatch/cp_registration.h"
#include "dispatch/processor_sets.h"
#include "wire/mpi/pages.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_IT, ITStCtPrCp);

namespace {

constexpr uint32_t kMsgOperationFailed = 0x36113;  // "Adapter %d: Operation failed.\n"
constexpr size_t kBoardFieldLength = 16;
// The page 0 write is sized in whole dwords, 4 bytes each.
constexpr uint32_t kMan0Dwords = sizeof(MPI_MANUFACTURING_PAGE0) / 4;
constexpr uint8_t kMan0 = 0, kMan2 = 2, kMan5 = 5;
constexpr size_t kSasAddressDigits = 16;
constexpr size_t kWordDigits = 8;
constexpr size_t kHighPartDigits = 7;
constexpr size_t kLowPartDigits = 9;
// Bytes from the first SAS address to the end of the structure, used as the stride from one PHY's
// entry to the next. This holds only while the structure declares a single PHY entry and nothing
// after it.
constexpr size_t kMan5Entry = sizeof(MPI_MANUFACTURING_PAGE5) -
                              offsetof(MPI_MANUFACTURING_PAGE5, sasAddress);
constexpr size_t kMan5Address = offsetof(MPI_MANUFACTURING_PAGE5, sasAddress);
constexpr size_t kMan5DeviceName = offsetof(MPI_MANUFACTURING_PAGE5, deviceName);
// The PHY entries of the SAS IO unit page begin here, and the first byte of each is read as that
// PHY's port number.
constexpr size_t kIoUnit1Ports = offsetof(MPI_SAS_IO_UNIT_PAGE1, phyData);
constexpr size_t kIoUnit1Entry = sizeof(MPI_SAS_IO_UNIT1_PHY_DATA);
// The form "htbparams=off" hands over the number of the word "off".
constexpr int32_t kHtbOff = TOKEN_OFF;

// An option that was not given reads as an empty string, so callers that must tell the two apart
// ask present() first.
std::string optionText(const KeyValueList &options, uint32_t key) {
  const KeyValue *option = options.findKey(key, 0);
  return option != nullptr ? option->getValue() : std::string();
}

// An absent option reads as 0, the same as an explicit zero. The trace buffer code relies on this:
// a missing minimum or decrement passes its range check as 0.
int32_t optionNumber(const KeyValueList &options, uint32_t key) {
  const KeyValue *option = options.findKey(key, 0);
  return option != nullptr ? option->getIntValue() : 0;
}

bool present(const KeyValueList &options, uint32_t key) { return options.countKey(key) > 0; }

// Copies bytewise in host byte order, so the target inside the page needs no 8-byte alignment.
void put64(uint8_t *at, uint64_t value) { std::memcpy(at, &value, sizeof value); }

// The high word's step when the low word wraps: its low 4 bits count on within themselves,
// so the address counts within its low 36 bits and its upper 28 stay.
uint32_t stepHigh(uint32_t high) {
  // For example 0x500605B3 becomes 0x500605B4, but 0x500605BF goes back to 0x500605B0 instead of
  // carrying into the digit above.
  return (high & 0xFu) == 0xFu ? (high & ~0xFu) : high + 1;
}

}  // namespace

// Parses up to 16 characters of hex, ending at a space or the end of the text, into two 32-bit
// words. "500605B001234567" gives high 0x500605B0 and low 0x01234567; "1234" gives low 0x1234
// only. Null, overlong text or a character that is no hex digit returns false with both outputs
// untouched.
bool ITStCtPrCp::ConvertHex(const char *text, uint32_t *low, uint32_t *high) {
  appLog(AppLogLevel::INFO, "Entering ITStCtPrCp::ConvertHex");
  if (text == nullptr) return false;
  // The prefix counts in the text's length but is no digit.
  size_t length = 0;
  while (text[length] != '\0' && text[length] != ' ') ++length;
  if (length > kSasAddressDigits) return false;
  const char *digits = text;
  if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) digits += 2;
  const size_t count = length - static_cast<size_t>(digits - text);
  // Past 8 characters the first 8 digits are the high word, whatever follows is the low.
  const size_t highDigits = length > kWordDigits ? std::min(count, kWordDigits) : 0;
  uint32_t words[2] = {0, 0};
  for (size_t i = 0; i < count; ++i) {
    const uint8_t digit = CommandProcessor::hexDigitValue(digits[i], 16);
    if (digit == 0xFF) return false;
    // Each word is shifted up by its own digits alone, so the low word starts from zero once the
    // high word has its share.
    uint32_t &word = words[i < highDigits ? 0 : 1];
    word = word << 4 | digit;
  }
  // With 8 characters or fewer the high word is not written at all, so the caller has to
  // initialise it, as SetManufacturingPage5 does with 0.
  if (highDigits > 0) *high = words[0];
  *low = words[1];
  appLog(AppLogLevel::INFO, "Exiting ITStCtPrCp::ConvertHex");
  return true;
}

// Returns 1 for equal data and 0 for different data, the reverse of memcmp's sense. A zero length
// counts as equal without reading either pointer.
int ITStCtPrCp::ComparePageData(const uint8_t *first, const uint8_t *second, size_t length) {
  appLog(AppLogLevel::INFO, "Entering ITStCtPrCp ::ComparePageData");
  const int same = length == 0 || std::memcmp(first, second, length) == 0 ? 1 : 0;
  appLog(AppLogLevel::INFO, "Exiting ITStCtPrCp ::ComparePageData");
  return same;
}

// Rewrites the per-PHY entries of a page 5 image in place. Without ports the address counts up by
// one per PHY; with ports it is the base plus the port number, so ports 0,0,1,1 on a base ending
// in 10 give 10,10,11,11. Device names are written only on request.
void ITStCtPrCp::fillSasAddresses(uint8_t *page, size_t size, uint64_t base, bool deviceNames,
                                  const uint8_t *ports, size_t portCount) {
  // A page too short to hold the PHY count is left unchanged, since the count itself could not be
  // read.
  if (size <= offsetof(MPI_MANUFACTURING_PAGE5, numPhys)) return;
  const uint32_t baseLow = static_cast<uint32_t>(base);
  uint32_t high = static_cast<uint32_t>(base >> 32);
  const size_t phys = page[offsetof(MPI_MANUFACTURING_PAGE5, numPhys)];
  // The count comes from the page, so the second condition also stops the loop at the last entry
  // that fits entirely within the buffer.
  for (size_t i = 0; i < phys && kMan5Address + kMan5Entry * (i + 1) <= size; ++i) {
    uint8_t *entry = page + kMan5Address + kMan5Entry * i;
    if (deviceNames) {
      // The device name takes the base's low word on every PHY, while the address written below
      // moves on with the PHY index.
      put64(page + kMan5DeviceName + kMan5Entry * i, uint64_t{high} << 32 | baseLow);
    }
    if (ports != nullptr) {
      // The PHYs of one port share its address.
      const uint32_t port = i < portCount ? ports[i] : 0;
      put64(entry, uint64_t{high} << 32 | static_cast<uint32_t>(baseLow + port));
      continue;
    }
    const uint32_t low = static_cast<uint32_t>(baseLow + i);
    put64(entry, uint64_t{high} << 32 | low);
    // The step is taken after the entry holding 0xFFFFFFFF, so it applies from the next PHY on.
    // Base 0x500605B0FFFFFFFE gives ...B0FFFFFFFE, ...B0FFFFFFFF and then 0x500605B100000000.
    if (low == 0xFFFFFFFFu) high = stepHigh(high);
  }
}

// The value has two roles: with status 0 it is the value shown, otherwise it is the error text and
// the value column shows "-".
void ITStCtPrCp::buildPropertyRow(json::Array &rows, int32_t status, const std::string &name,
                                  const std::string &value) {
  json::Object row;
  if (status == 0) {
    kit::ResultRow(row).text("Ctrl_Prop", name).text("Value", value);
  } else {
    // The user's controller number, not the library's id.
    kit::ResultRow(row)
        .ctrl(getCtrlId())
        .status(false)
        .text("Ctrl_Prop", name)
        .text("Value", "-")
        .failure(value, status);
  }
  rows.Insert(json::UnknownElement(row));
}

// Depends on sasAddHiLow_, which process sets first. The two parts are joined as text because 7
// and 9 digits do not fall on a 32-bit boundary: "5000605" and "B01234567" become
// "5000605B01234567", which ConvertHex then splits 8 and 8.
std::string ITStCtPrCp::getSASaddress(const KeyValueList &options) const {
  appLog(AppLogLevel::INFO, "Entering ITStCtPrCp::getSASaddress");
  std::string address;
  if (sasAddHiLow_) {
    address = optionText(options, TOKEN_SASADDHI).substr(0, kHighPartDigits) +
              optionText(options, TOKEN_SASADDLOW).substr(0, kLowPartDigits);
  } else {
    address = optionText(options, TOKEN_SASADD);
  }
  appLog(AppLogLevel::INFO, "Exiting ITStCtPrCp::getSASaddress");
  return address;
}

// Stores the assembly number or, when that option is absent, the tracer number. With both given,
// only the assembly number is written.
int32_t ITStCtPrCp::SetManufacturingPage0(const KeyValueList &options) {
  appLog(AppLogLevel::INFO, "Entering ITStCtPrCp::SetManufacturingPage0");
  const bool assembly = present(options, TOKEN_ASSEMBLYNUMBER);
  const std::string value = optionText(options, assembly ? TOKEN_ASSEMBLYNUMBER : TOKEN_TRACERNUMBER);
  // A text of one character more than the field is stored without it; a longer one is refused,
  // and so is one with a control character (the reports show the field again).
  if (value.size() > kBoardFieldLength + 1 || holdsControlCharacter(value)) {
    return handleOuput(kStatusSignedFailure,
                       assembly ? "Invalid Assembly Number. \n" : "Invalid Tracer Number. \n");
  }
  uint8_t page[sizeof(MPI_MANUFACTURING_PAGE0)] = {};
  if (ITUtils::GetManufacturingPage0(type_, ctrlId_, page) != 0) {
    printCtMessage(kMsgOperationFailed, getCtrlId());
    return kStatusSignedFailure;
  }
  const size_t at = assembly ? offsetof(MPI_MANUFACTURING_PAGE0, boardAssembly)
                             : offsetof(MPI_MANUFACTURING_PAGE0, boardTracerNumber);
  // Clearing the whole field first keeps the tail of a longer old text from showing behind a
  // shorter new one. A text of exactly 16 characters fills the field and leaves no terminating
  // zero.
  std::memset(page + at, 0, kBoardFieldLength);
  std::memcpy(page + at, value.data(), std::min(value.size(), kBoardFieldLength));
  const std::vector<uint8_t> bytes(page, page + 4 * kMan0Dwords);
  if (ITUtils::writeMfgPage(type_, ctrlId_, kMan0, bytes) != 0) {
    printCtMessage(kMsgOperationFailed, getCtrlId());
    return kStatusSignedFailure;
  }
  appLog(AppLogLevel::INFO, "Exiting ITStCtPrCp::SetManufacturingPage0");
  return 0;
}

// Reads the page's NVRAM image, replaces the addresses in it, writes it back and resets the
// controller. The address is parsed before the write, so an invalid one changes nothing on the
// adapter.
int32_t ITStCtPrCp::SetManufacturingPage5(const KeyValueList &options) {
  appLog(AppLogLevel::INFO, "Entering ITStCtPrCp ::SetManufacturingPage5");
  uint32_t dwords = 0;
  if (ITUtils::getMfgPageLength(type_, ctrlId_, kMan5, &dwords) != 0) return kStatusSignedFailure;
  std::vector<uint8_t> page;
  if (ITUtils::readMfgPage(type_, ctrlId_, kMan5, mpi_wire::kMpiConfigActionReadNvram, dwords,
                           &page) != 0) {
    return kStatusSignedFailure;
  }
  std::vector<uint8_t> ports;
  if (methodPort_) {
    std::vector<uint8_t> ioUnit1;
    if (ITUtils::GetSasIoUnit1(type_, ctrlId_, &ioUnit1) != 0) {
      return handleOuput(kStatusSignedFailure, "Failed to get GetSasIoUnit1");
    }
    // Gathers one port number per complete PHY entry, in PHY order, so the index matches the one
    // fillSasAddresses uses. A partial entry at the end is ignored.
    for (size_t at = kIoUnit1Ports; at + kIoUnit1Entry <= ioUnit1.size(); at += kIoUnit1Entry) {
      ports.push_back(ioUnit1[at]);
    }
  }
  uint32_t high = 0, low = 0;
  if (!ConvertHex(getSASaddress(options).c_str(), &low, &high)) {
    return handleOuput(kStatusSignedFailure, "Invalid SAS Address");
  }
  const uint64_t address = uint64_t{high} << 32 | low;
  fillSasAddresses(page.data(), page.size(), address, setDeviceName_,
                   methodPort_ ? ports.data() : nullptr, ports.size());
  const int32_t status = ITUtils::writeMfgPage(type_, ctrlId_, kMan5, page);
  if (status != 0) return status;
  // The write has already succeeded here, so a failure reported from this point on means the reset
  // failed and not that the page kept its old addresses.
  const int32_t reset = ITUtils::resetController(controller_);
  if (reset != 0) {
    handleOuput(reset, "Reset Controller failed.");
    return kStatusSignedFailure;
  }
  appLog(AppLogLevel::INFO, "Exiting ITStCtPrCp ::SetManufacturingPage5");
  return 0;
}

// Compares the current and NVRAM copies of page 2 and writes the NVRAM copy only when they differ.
// The flag becomes 1 only after a successful write; a page of zero length or equal copies return 0
// with the flag still 0, which process reports as no update required.
int32_t ITStCtPrCp::updateSbr(uint8_t *updated) {
  *updated = 0;
  uint32_t dwords = 0;
  if (ITUtils::getMfgPageLength(type_, ctrlId_, kMan2, &dwords) != 0) return kStatusSignedFailure;
  if (dwords == 0) return 0;
  std::vector<uint8_t> current;
  std::vector<uint8_t> stored;
  if (ITUtils::readMfgPage(type_, ctrlId_, kMan2, mpi_wire::kMpiConfigActionReadCurrent, dwords,
                           &current) != 0 ||
      ITUtils::readMfgPage(type_, ctrlId_, kMan2, mpi_wire::kMpiConfigActionReadNvram, dwords,
                           &stored) != 0 ||
      current.size() != stored.size()) {
    // Copies of different length count as a failure, because the comparison below uses one length
    // for both buffers.
    return kStatusSignedFailure;
  }
  if (ComparePageData(current.data(), stored.data(), current.size()) == 1) return 0;
  const int32_t status = ITUtils::writeMfgPage(type_, ctrlId_, kMan2, stored);
  if (status != 0) return status;
  *updated = 1;
  return 0;
}

// Either disables the trace buffer, by sending all three sizes as 0, or checks and sends the sizes
// in KB. Leaves its closing text in description_ for process to report.
int32_t ITStCtPrCp::setHostTraceBuffer(const KeyValueList &options) {
  int32_t maxSize = 0, minSize = 0, decrement = 0;
  // "Off" counts only without a maximum size; once a maximum is given, the sizes are checked and
  // programmed.
  const bool off = optionNumber(options, TOKEN_HTB) == kHtbOff && !present(options, TOKEN_HTB_MAX);
  if (!off) {
    maxSize = optionNumber(options, TOKEN_HTB_MAX);
    minSize = optionNumber(options, TOKEN_HTB_MIN);
    decrement = optionNumber(options, TOKEN_HTB_DEC_SIZE);
    struct Check {
      bool failed;
      const char *row;
      const char *text;
    };
    // The order matters, as only the first failed check is reported. A maximum of 100 with a
    // minimum of 200 yields the maximum size row, since 100 is below 128, and the comparison of
    // the two is not reached. An absent maximum reads as 0 and fails the same first check.
    const Check checks[] = {
        {maxSize < 128 || maxSize > 65535, "Host Trace Buffer maximum size",
         "valid range of Host trace buffer max size is 128<=val<=65535 KB"},
        {minSize < 0 || minSize > 65535, "Host Trace Buffer minimum size",
         "valid range of Host trace buffer min size is 0<=val<=65535 KB"},
        {minSize > maxSize, "Host Trace Buffer minimum size",
         "Minimum trace buffer size is greater than maximum size"},
        {decrement < 0 || decrement > 255, "Host Trace Buffer decrement size",
         "valid range of Host trace buffer decrement size is 0<=val<=255 KB"},
    };
    for (const Check &c : checks) {
      if (c.failed) {
        buildPropertyRow(validation_, kStatusSignedFailure, c.row, c.text);
        validationFailed_ = true;
        return kStatusSignedFailure;
      }
    }
  }
  const int32_t status = ITUtils::SetHTBInfo(type_, ctrlId_, static_cast<uint32_t>(maxSize),
                                             static_cast<uint32_t>(minSize),
                                             static_cast<uint32_t>(decrement));
  if (status != 0) {
    // The general failure status is reported as an unsupported page 11; other codes are turned
    // into text by the firmware error lookup.
    description_ = status == kStatusSignedFailure ? std::string("man page 11 is not supported.")
                                                  : getfwerrordescription(status);
    buildPropertyRow(*detailedStatus, kStatusSignedFailure, "Host Trace Buffer parameters", "");
    return status;
  }
  if (off) {
    description_ =
        "Host Trace Buffer disabled successfully on this controller. Please reboot the system "
        "for the changes to take effect.";
    return 0;
  }
  auto kb = [](int32_t value) { return std::to_string(value) + "KB"; };
  buildPropertyRow(*detailedStatus, 0, "Host Trace Buffer Maximun Size", kb(maxSize));
  buildPropertyRow(*detailedStatus, 0, "Host Trace Buffer Minimun Size", kb(minSize));
  buildPropertyRow(*detailedStatus, 0, "Host Trace Buffer Decrement Size", kb(decrement));
  description_ =
      "Host Trace Buffer parameters successfully programmed on this controller. Please reboot "
      "the system for the changes to take effect.";
  return 0;
}

// Runs the first setting that matches, in the order board text, SBR, SAS address, trace buffer;
// options of a later group are then ignored. Failures of the first three return directly, while
// trace buffer failures go on to the common reporting at the end.
int32_t ITStCtPrCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering ITStCtPrCp::process");
  // These members steer the helpers and the final report, so a value left from an earlier run on
  // the same object would change this one.
  description_.clear();
  setDeviceName_ = false;
  methodPort_ = false;
  sasAddHiLow_ = false;
  validationFailed_ = false;
  validation_.Clear();
  kit::LibrarySession session;
  const bool opened = session.open(*this, controller, command, {"Un-supported Command"});
  controller_ = session.device;
  type_ = session.type;
  ctrlId_ = session.ctrlId;
  if (!opened) return session.ended();
  const KeyValueList options(*command);
  int32_t status = 0;
  if (present(options, TOKEN_ASSEMBLYNUMBER) || present(options, TOKEN_TRACERNUMBER)) {
    const bool assembly = present(options, TOKEN_ASSEMBLYNUMBER);
    const char *name = assembly ? "Assembly Number" : "Tracer Number";
    status = SetManufacturingPage0(options);
    if (status != 0) {
      buildPropertyRow(*detailedStatus, kStatusSignedFailure, name,
                       assembly ? "Failed to programmed Assembly Number"
                                : "Failed to programmed Tracer Number ");
      return status;
    }
    buildPropertyRow(*detailedStatus, 0, name,
                     optionText(options, assembly ? TOKEN_ASSEMBLYNUMBER : TOKEN_TRACERNUMBER));
  } else if (present(options, TOKEN_SBR)) {
    uint8_t updated = 0;
    status = updateSbr(&updated);
    if (status != 0) {
      buildPropertyRow(*detailedStatus, kStatusSignedFailure, "SBR", "Failed to update the SBR.");
      return status;
    }
    buildPropertyRow(*detailedStatus, 0, "SBR",
                     updated == 1 ? "SBR has been updated.Please reset the adapter."
                                  : "SBR update is not required.");
  } else if (present(options, TOKEN_SASADD) || present(options, TOKEN_SASADDHI)) {
    // The device name option wins when both are given, so the port numbers are then neither read
    // nor used.
    if (present(options, TOKEN_DEVICENAME)) {
      setDeviceName_ = true;
    } else if (present(options, TOKEN_METHODPORT)) {
      methodPort_ = true;
    }
    // Must be set before getSASaddress is called, both for the page and for the success row. A
    // full address takes precedence over the two-part form.
    sasAddHiLow_ = !present(options, TOKEN_SASADD);
    if (!sasAddHiLow_) {
      // The whole text, a prefix included, is the address's 16 characters.
      if (optionText(options, TOKEN_SASADD).size() != kSasAddressDigits) {
        return handleOuput(kStatusSignedFailure, "Invalid SAS Address \n");
      }
    } else if (optionText(options, TOKEN_SASADDHI).size() != kHighPartDigits) {
      return handleOuput(kStatusSignedFailure, "Partial SAS Address should be 7 hex digits only\n");
    }
    status = SetManufacturingPage5(options);
    if (status != 0) {
      buildPropertyRow(*detailedStatus, kStatusSignedFailure, "SAS Address",
                       "Failed to programmed SAS Address ");
      return status;
    }
    buildPropertyRow(*detailedStatus, 0, "SAS Address", getSASaddress(options));
  } else if (present(options, TOKEN_HTB)) {
    status = setHostTraceBuffer(options);
  }

  // Rejected sizes are reported with status 1, and their rows replace the detailed status, while
  // the method still returns the original failure status. Property rows enter the response data
  // only when the run succeeded.
  int32_t reported = status;
  if (!validation_.Empty()) {
    *detailedStatus = validation_;
    reported = 1;
  } else if (!detailedStatus->Empty() && status == 0) {
    (*responseData)["Controller Properties"] = *detailedStatus;
  }
  handleOuput(reported, description_);
  appLog(AppLogLevel::INFO, "Exiting ITStCtPrCp::process");
  return status;
}
