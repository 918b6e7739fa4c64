// The property steps that need more than the row mechanism: their own requests, several rows
// from one read, computed labels, rows that depend on each other, the response printed early.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "access/controller.h"
#include "commands/controller/property_rows.h"
#include "commands/controller/sw_ct_pr_cp.h"
#include "core/ct_message.h"
#include "core/ct_print.h"
#include "core/dispatch_output.h"
#include "core/list.h"
#include "core/output_mode.h"
#include "core/resource.h"
#include "core/run_flags.h"
#include "core/status.h"
#include "core/text_sink.h"
#include "model/adapter.h"
#include "model/physical_device.h"
#include "model/raid_manager.h"
#include "model/vd_id.h"
#include "model/virtual_disk.h"
#include "wire/vki/ctrl_bbu.h"
#include "wire/vki/ctrl_bios.h"
#include "wire/vki/ctrl_queries.h"
#include "wire/vki/pd_progress.h"
#include "wire/vki/vx_pd_info.h"

namespace property {

namespace {

const uint32_t kOemTwo = 2;
const uint32_t kReadyMessage = 0x31B0B;  // "Current State: %s\n"

// The word of the code among a value's words, or null.
const char *wordOf(const Value &value, uint64_t code) {
  // Compares the code with each listed word and returns the first match. The pointer belongs to
  // the table, so callers must not free it, and they must handle null for an unlisted code.
  for (uint8_t i = 0; i < value.wordCount; ++i) {
    if (value.words[i].code == code) return value.words[i].word;
  }
  return nullptr;
}

std::string decimal(uint32_t value) {
  // Sixteen bytes hold the ten digits of the largest 32-bit value and the terminator.
  char text[16] = {0};
  std::snprintf(text, sizeof text, "%u", value);
  return text;
}

// Patrol-read states (getPrState).
enum : uint8_t { kPrStopped = 0, kPrReady = 1, kPrActive = 2, kPrAborted = 255 };

// The names of the personality bits, in bit order.
std::string personalityNames(uint8_t bits, uint32_t oemType) {
  // Each name but "eHBA" brings its own trailing space as separator: bits 0x5 give "RAID SDS ".
  // Bit 0x8 is the only one whose name depends on the OEM type. No known bit gives an empty text.
  std::string names;
  if ((bits & 0x1) != 0) names += "RAID ";
  if ((bits & 0x2) != 0) names += "HBA ";
  if ((bits & 0x4) != 0) names += "SDS ";
  if ((bits & 0x8) != 0) names += oemType == kOemTwo ? "eHBA" : "JBOD ";
  return names;
}

// The trailing spaces are part of the shown text.
const VxCodeWord kBehaviorWords[] = {
    {0, "NONE"}, {2, "SINGLE DRIVE R0 "}, {5, "EPD "}, {6, "JBOD "}};

// The auto-configuration option rows, in the order of the personality view.
enum class OptionShown : uint8_t {
  SET_ON,   // set "ON", clear "OFF"
  SET_OFF,  // set "OFF", clear "ON"
  LOW,      // any bit set "LOW", else "OFF"
  NUMBER,   // the bits' value
};
// Describes one option: which settings word holds its bits, which bits they are, how they become
// text and which label applies. The same mask tests support in one record and reads the value from
// the other, so both records must use the same bit layout.
struct OptionRow {
  const char *label;
  const char *oemTwoLabel;      // on OEM type 2, or null
  const char *personalityTerms; // in the personality view under the OEM terms, or null
  bool inOptions2;              // the bits are of auto_cfg_options2, else of auto_cfg_options
  uint16_t mask;
  OptionShown shown;
  bool personalityOnly;
};
// The order arrays below refer to these rows by index, so inserting or moving a row means
// adjusting both arrays.
const OptionRow kOptionRows[] = {
    {"SES Management", nullptr, nullptr, true, VX_AUTO_CFG_OPT2_SES_MGMT_OFF, OptionShown::SET_OFF,
     false},
    {"Secure SED", "Auto Secure JBOD SED", nullptr, true, VX_AUTO_CFG_OPT2_SECURE_SED,
     OptionShown::SET_ON, false},
    {"Low Latency", nullptr, nullptr, false, VX_AUTO_CFG_OPT_LOW_LATENCY, OptionShown::LOW, false},
    {"BadBBU Latency", nullptr, nullptr, false, VX_AUTO_CFG_OPT_BAD_BBU_LATENCY, OptionShown::LOW,
     false},
    {"Error Recovery", nullptr, nullptr, false, VX_AUTO_CFG_OPT_ERROR_RECOVERY_OFF,
     OptionShown::SET_OFF, false},
    {"Fail PD on Error", nullptr, "Fail Drive on Error", false,
     VX_AUTO_CFG_OPT_FAIL_PD_ON_ERROR_OFF, OptionShown::SET_OFF, false},
    {"SMART Mode", nullptr, nullptr, false, VX_AUTO_CFG_OPT_SMART_MODE, OptionShown::NUMBER, false},
    {"Pinned Cache", nullptr, nullptr, false, VX_AUTO_CFG_OPT_PINNED_CACHE_OFF,
     OptionShown::SET_OFF, false},
    {"Multipath", nullptr, nullptr, false, VX_AUTO_CFG_OPT_MULTIPATH, OptionShown::SET_ON, false},
    {"Extended copy", nullptr, nullptr, false, VX_AUTO_CFG_OPT_EXTENDED_COPY, OptionShown::SET_ON,
     false},
    {"Multi Init", nullptr, nullptr, false, VX_AUTO_CFG_OPT_MULTI_INIT, OptionShown::SET_ON, false},
    {"Fail Pd On Read MEError", nullptr, nullptr, false, VX_AUTO_CFG_OPT_FAIL_PD_ON_READ_ME,
     OptionShown::SET_ON, true},
    {"Discard PinnedCache ", nullptr, nullptr, false, VX_AUTO_CFG_OPT_DISCARD_PINNED,
     OptionShown::NUMBER, true},
};
// The auto-configuration view's order (the rows the personality view adds are not made).
const uint8_t kAutoConfigOrder[] = {0, 1, 8, 10, 2, 3, 4, 5, 6, 7, 9};
// Covers all thirteen rows in table order. A new table row stays out of the personality view until
// its index is added here.
const uint8_t kPersonalityOrder[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

// Turns an option's bits into its shown text. SET_OFF is for bits that switch something off, so a
// set bit reads "OFF" and a clear one "ON".
std::string optionValue(const OptionRow &option, uint16_t bits) {
  const uint16_t value = static_cast<uint16_t>(bits & option.mask);
  switch (option.shown) {
    case OptionShown::SET_ON: return value != 0 ? "ON" : "OFF";
    case OptionShown::SET_OFF: return value != 0 ? "OFF" : "ON";
    case OptionShown::LOW: return value != 0 ? "LOW" : "OFF";
    case OptionShown::NUMBER: {
      uint16_t mask = option.mask;
      uint16_t shifted = value;
      // Shifts the mask and the value together until the mask's lowest bit is at position 0. A
      // mask of 0x30 with bits 0x20 takes four shifts and shows 2. The test for a zero mask keeps
      // the loop from running forever.
      while (mask != 0 && (mask & 1) == 0) {
        mask = static_cast<uint16_t>(mask >> 1);
        shifted = static_cast<uint16_t>(shifted >> 1);
      }
      return decimal(shifted);
    }
  }
  return std::string();
}

// The option rows, only while the current settings mark their option bits valid; each row
// only when the controller supports its bits.
template <size_t N>
void optionRows(Run &run, const VX_AUTO_CONFIG_PARAMS &supported,
                const VX_AUTO_CONFIG_PARAMS &current, const uint8_t (&order)[N],
                bool personalityView) {
  if ((current.auto_cfg_options2 & VX_AUTO_CFG_OPT2_OPTIONS_VALID) == 0) return;
  for (uint8_t index : order) {
    const OptionRow &option = kOptionRows[index];
    const uint16_t can = option.inOptions2 ? supported.auto_cfg_options2 : supported.auto_cfg_options;
    // Support is read from the supported record, the value from the current one. A supported
    // record zeroed after a failed read therefore yields no option rows at all.
    if ((can & option.mask) == 0) continue;
    const char *label = option.label;
    // At most one of the two replacement labels is set in each table row. If a row had both, the
    // personality term would win, as it is applied last.
    if (option.oemTwoLabel != nullptr && run.oemType == kOemTwo) label = option.oemTwoLabel;
    if (option.personalityTerms != nullptr && personalityView && altTerminology) {
      label = option.personalityTerms;
    }
    const uint16_t bits = option.inOptions2 ? current.auto_cfg_options2 : current.auto_cfg_options;
    run.addRow(run.successes, 0, label, optionValue(option, bits));
  }
}

// The supported and the current auto-configuration settings: the current read's status (the
// supported record stays zero when its read fails).
uint32_t readAutoConfig(Run &run, VX_AUTO_CONFIG_PARAMS *supported,
                        VX_AUTO_CONFIG_PARAMS *current) {
  if (run.adapter->getAutoConfigParam(supported, 1, 0) != 0) {
    // A failed call may have filled part of the record; clearing it keeps half-read support bits
    // from producing rows.
    std::memset(supported, 0, sizeof *supported);
  }
  const uint32_t status = run.adapter->getAutoConfigParam(current, 0, 0);
  // Only the current read's status is noted, because missing support bits merely leave out option
  // rows.
  run.noteStatus(status);
  return status;
}

// Each byte takes three characters, two digits and a space, so entry needs four bytes with the
// terminator. Sixteen bytes make a line of 48 characters, ending in a space.
std::string hexLine(const uint8_t *bytes, size_t count) {
  std::string line;
  char entry[4] = {0};
  for (size_t i = 0; i < count; ++i) {
    std::snprintf(entry, sizeof entry, "%02x ", bytes[i]);
    line += entry;
  }
  return line;
}

}  // namespace

void Run::addRow(json::Array &list, uint32_t status, const std::string &label,
                 const std::string &value) const {
  // The target list is a parameter, so a row with a nonzero status can still go among the
  // successes, as the patrol-read state does.
  json::Object row;
  SwCtPrCp::buildPropertyRow(ctrl, status, label, value, row);
  list.Insert(row);
}

// Keeps the status reduced by statusByte. Steps that build a row later, such as the patrol-read
// mode, take it from here, so the last noted status is the one they see.
void Run::noteStatus(uint32_t status) { statusWord = statusByte(status); }

int32_t Run::output(int32_t status, const std::string &text) {
  // A failure counts as printed only while the response has not gone out yet. The check comes
  // before the output call, so it sees the state from before this text.
  if (!responsePrinted && status != 0) printedFailure = true;
  return cp.handleOuput(status, text);
}

// Drops the rows collected so far, so that the given text is the command's whole answer. The lists
// must be cleared before the output call, and its result is kept for the command's end.
void Run::endCommand(int32_t status, const std::string &text) {
  successes.Clear();
  failures.Clear();
  endResult = output(status, text);
  ended = true;
}

std::string idListText(const uint16_t *ids, size_t count) {
  // An empty list reads "None" and not an empty value. Otherwise the ids are joined by commas
  // without spaces: 3 and 7 give "3,7".
  if (count == 0) return "None";
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    if (i != 0) text += ",";
    text += decimal(ids[i]);
  }
  // The row's value holds at most 1023 characters.
  if (text.size() > 1023) text.resize(1023);
  return text;
}

// Takes the month and year as a tm holds them, counted from 0 and from 1900. Month 0, day 5, year
// 125, hour 3 give "01/05/2025, 03:00:00"; minutes and seconds are fixed at zero.
std::string scheduleTimeText(int month0, int day, int year1900, int hour) {
  char text[64] = {0};
  std::snprintf(text, sizeof text, "%02d/%02d/%02d, %02d:00:00", month0 + 1, day,
                year1900 + 1900, hour);
  return text;
}

namespace {

std::string listText(const ArrayList<uint16_t> &list) {
  std::string text;
  const uint16_t count = list.getCount();
  // The ids are copied into a plain array because idListText takes a pointer and a count. An empty
  // list still gets one element and reads "None", while a failed allocation gives an empty text.
  std::unique_ptr<uint16_t[]> ids(new (std::nothrow) uint16_t[count > 0 ? count : 1]);
  if (ids == nullptr) return text;
  for (uint16_t i = 0; i < count; ++i) ids[i] = list.get(i);
  return idListText(ids.get(), count);
}

}  // namespace

// Sources.

uint32_t readTime(Run &run, Reading &reading) {
  // The text is filled only after a successful read, so a failed one does not show a time made of
  // zeros. A missing adapter counts as a failed read.
  VX_CTRL_TIME time = {};
  const uint32_t status =
      run.adapter != nullptr ? run.adapter->readCtrlTime(&time) : kStatusFailure;
  if (status == 0) {
    char text[64] = {0};
    std::snprintf(text, sizeof text, "%02d/%02d/%02d %02d:%02d:%02d", time.year, time.month,
                  time.day, time.hour, time.minute, time.second);
    reading.text = text;
  }
  return status;
}

uint32_t readDirectPdMapping(Run &run, Reading &reading) {
  const uint32_t status =
      run.adapter != nullptr ? run.adapter->readMfcDefaults(&run.mfcDefaults) : kStatusFailure;
  reading.value = run.mfcDefaults.direct_pd_mapping;
  return status;
}

uint32_t readPerfMode(Run &run, Reading &reading) {
  // Takes the low two bits from the controller information already held by the run, so no request
  // is sent and the status is always 0.
  reading.value = run.info.perf_mode & 0x3u;
  return 0;
}

uint32_t readIov(Run &run, Reading &reading) {
  VX_IOV_PRIVATE_INFO iov = {};
  const uint32_t status = run.adapter->getIOVPrivateInfo(&iov);
  uint32_t first = 0;
  // Copies the first four bytes into a number instead of casting the pointer, which avoids any
  // demand on the data's alignment. Only the lowest bit of that number is the value.
  std::memcpy(&first, iov.data, sizeof first);
  reading.value = first & 1u;
  return status;
}

uint32_t readDpm(Run &run, Reading &reading) {
  uint8_t enabled = 0;
  const uint32_t status = run.adapter->getDPMCfg(&enabled, nullptr);
  reading.value = enabled;
  return status;
}

uint32_t readBadBlocks(Run &run, Reading &reading) {
  uint64_t count = 0;
  const uint32_t status = run.adapter->queryCacheFlash(&count, nullptr);
  reading.value = count;
  return status;
}

uint32_t readKeyId(Run &run, Reading &reading) {
  // The adapter writes the text itself; the caller judges it by the returned status.
  return run.adapter->getKeyID(&reading.text, 0);
}

uint32_t readPciBus(Run &run, Reading &reading) {
  // One driver request fills all the PCI fields, and the device and function sources only read the
  // copy kept here. This source must therefore run before them. Clearing the copy first prevents
  // values from an earlier read being shown.
  run.pci = VX_DRV_PCI_INFO{};
  const uint32_t status = run.device != nullptr ? run.device->getDriverInfo(&run.pci) : kStatusFailure;
  reading.value = run.pci.bus;
  return status;
}

uint32_t readPciDevice(Run &run, Reading &reading) {
  reading.value = run.pci.device;
  return 0;
}

uint32_t readPciFunction(Run &run, Reading &reading) {
  reading.value = run.pci.function;
  return 0;
}

uint32_t readCcMode(Run &run, Reading &reading) {
  // 0xFF stands for a mode that was not read. The run keeps it for the start-time source, which
  // has to run after this one.
  uint8_t mode = 0xFF;
  const uint32_t status = run.adapter->getCcSchedMode(&mode);
  run.ccMode = status == 0 ? mode : 0xFF;
  reading.value = mode;
  return status;
}

uint32_t readCcStartTime(Run &run, Reading &reading) {
  // With mode 0 there is no start time to show, so the row is skipped without a request and
  // without a failure. A mode that could not be read is 0xFF and does not skip it.
  if (run.ccMode == 0) {
    reading.skip = true;
    return 0;
  }
  std::tm start = {};
  const uint32_t status = run.adapter->getCcSchedStartTime(&start);
  reading.text = scheduleTimeText(start.tm_mon, start.tm_mday, start.tm_year, start.tm_hour);
  return status;
}

uint32_t readCcExcludedVds(Run &run, Reading &reading) {
  ArrayList<uint16_t> excluded(4);
  const uint32_t status = run.adapter->getCcSchedExcludedLdList(&excluded);
  if (status == 0) reading.text = listText(excluded);
  return status;
}

uint32_t readPrStartTime(Run &run, Reading &reading) {
  std::tm start = {};
  const uint32_t status = run.adapter->getPatrolReadSchedStartTime(&start);
  reading.text = scheduleTimeText(start.tm_mon, start.tm_mday, start.tm_year, start.tm_hour);
  return status;
}

// The two statuses are not looked at: a value not read counts as 0.
uint32_t readPrOnSsd(Run &run, Reading &reading) {
  uint8_t onSsd = 0;
  uint8_t scope = 0;
  run.adapter->getSSDPatrolReadState(&onSsd);
  run.adapter->getSSDPrStatus(&scope);
  // The scope matters only when patrol read on SSDs is on: onSsd 0 gives "Disabled", onSsd 1 with
  // scope bit 0 set gives "Enabled", and onSsd 1 with that bit clear gives "OnlyMixed".
  reading.text = onSsd == 0 ? "Disabled" : (scope & 1u) != 0 ? "Enabled" : "OnlyMixed";
  return 0;
}

// Steps.

bool showPrMode(Run &run, const Row &row) {
  const std::string label = labelOf(run, row);
  // The mode call returns the mode itself and no status, so the status noted before this step is
  // what a failure row carries for an unlisted mode.
  const char *word = wordOf(row.value, run.adapter->getPrMode());
  if (word == nullptr) run.failure(run.statusWord, label, textOf(run, row.failure, label, 0));
  run.success(label, word != nullptr ? word : "");
  return true;
}

// A drive of the scan that is online and has patrol read both running and paused makes the
// state "Paused".
bool showPrCurrentState(Run &run, const Row &row) {
  const uint8_t state = run.adapter->getPrState();
  ArrayList<PhysicalDevice *> *drives = nullptr;
  const uint32_t listStatus = run.manager->getPdList(&drives);
  // Kept for the step that shows the concurrent drive count, which puts this status in its own
  // row.
  run.secondStatus = statusByte(listStatus);
  bool paused = false;
  // The drives are asked only for states 3 to 254. States 0, 1, 2 and 255 have their own words, so
  // a scan could only cost requests there.
  if (listStatus == 0 && drives != nullptr && state >= 3 && state <= 254) {
    for (uint16_t i = 0; i < drives->getCount() && !paused; ++i) {
      PhysicalDevice *pd = drives->get(i);
      uint16_t fwState = 255;
      if (pd == nullptr || pd->getFwState(&fwState) != 0 || fwState != VX_PD_STATE_ONLINE) {
        continue;
      }
      VX_PD_PROGRESS progress = {};
      if (pd->getProgress(&progress) != 0) continue;
      // The loop ends at the first drive that has patrol read marked both active and paused.
      // Drives that are not online or cannot report progress are passed over and do not fail the
      // step.
      paused = (vxPdProgressActive(progress) & VX_PD_ACTIVE_PATROL_READ) != 0 &&
               (vxPdProgressPaused(progress) & VX_PD_ACTIVE_PATROL_READ) != 0;
    }
  }
  // The row starts with the drive list's status, so a failed list shows in the row even though the
  // state itself was read and has its word.
  uint32_t status = listStatus;
  std::string text;
  if (paused) {
    text = "Paused";
  } else if (state == kPrStopped) {
    text = "Stopped";
  } else if (state == kPrReady) {
    text = "Ready";
    // A console line: in JSON output it would break the document.
    if (getOutputMode() == OUTPUT_MODE_TEXT) printCtMessage(kReadyMessage, "Ready");
  } else if (state == kPrActive) {
    // The number after "Active" is the count of drives completed: with three done the row reads
    // "Active 3".
    text = "Active " + decimal(run.adapter->getPrNumPdComplete());
  } else if (state == 3 || state == 4) {
    text = "Paused";
  } else if (state == kPrAborted) {
    text = "Aborted";
  } else {
    // Reached for states 5 to 254 when no paused drive was found. State 7, for instance, reads
    // "Paused" with such a drive and "Unknown" with a failure status without one.
    text = "Unknown";
    status = kStatusFailure;
  }
  run.addRow(run.successes, status, labelOf(run, row), text);
  return true;
}

bool showPrExcludedVds(Run &run, const Row &row) {
  const std::string label = labelOf(run, row);
  ArrayList<uint16_t> excluded(4);
  const uint32_t status = run.adapter->getPRSchedExcludedLdList(&excluded);
  // Replaces the status left by the current-state step, so the concurrent drive count shows
  // whichever of the two ran last.
  run.secondStatus = statusByte(status);
  if (status != 0) {
    run.failure(status, label, textOf(run, row.failure, label, status));
  } else {
    run.addRow(run.successes, run.secondStatus, label, listText(excluded));
  }
  return true;
}

bool showPrMaxConcurrentPd(Run &run, const Row &row) {
  uint8_t most = 0;
  // The call's own status is not looked at. The row takes the status left by an earlier
  // patrol-read step, and the count starts at 0 in case nothing is written to it.
  run.adapter->getMaxConcurrentPD(&most);
  run.addRow(run.successes, run.secondStatus, labelOf(run, row), decimal(most));
  return true;
}

// The response is printed here, before the dump: later keywords add nothing to it. In JSON
// output the dump's lines are part of the document, under "SBR".
bool showSbr(Run &run, const Row &row) {
  // Reads the table first and prints only after success, so a failed read still becomes an
  // ordinary failure row in a response that has not gone out.
  const std::string label = labelOf(run, row);
  std::unique_ptr<VX_GG_EEPROM_PRIVATE_TABLE> reply(new (std::nothrow) VX_GG_EEPROM_PRIVATE_TABLE());
  if (reply == nullptr) {
    run.failure(kStatusFailure, label, textOf(run, row.failure, label, kStatusFailure));
    return true;
  }
  const uint32_t status =
      run.adapter != nullptr ? run.adapter->readGasGaugeTable(reply.get()) : kStatusFailure;
  run.noteStatus(status);
  if (status != 0) {
    run.failure(status, label, textOf(run, row.failure, label, status));
    return true;
  }
  const size_t kPerLine = 16;
  if (getOutputMode() == OUTPUT_MODE_JSON) {
    json::Array lines;
    for (size_t at = 0; at < kGgEepromPrivateTableBytes; at += kPerLine) {
      // A full sixteen bytes are read for every line, so the table's size must stay a multiple of
      // sixteen.
      lines.Insert(json::String(hexLine(reply->data + at, kPerLine)));
    }
    // The lines must be in the response object before output is called, since that call prints the
    // response.
    run.cp.responseObject()[label] = lines;
    run.output(0, label);
    return true;
  }
  // In text output the response goes first and the dump follows it through the text sink, outside
  // the row lists.
  run.output(0, label);
  std::string dump;
  for (size_t at = 0; at < kGgEepromPrivateTableBytes; at += kPerLine) {
    dump += "\n" + hexLine(reply->data + at, kPerLine);
  }
  dump += "\n";
  textSinkWrite(dump.c_str(), dump.size());
  textSinkFlush();
  closeOutputFile();
  // Tested after the flush and the close, because a full drive may only show when buffered text is
  // written out.
  if (DriveFull != 0 || OutputFileOpenFailed != 0) destinationFailed = true;
  return true;
}

bool showWbSupport(Run &run, const Row &row) {
  const std::string label = labelOf(run, row);
  // The check answers with a result code and leaves its reason as a row in the command's detail
  // list. Only the result 0 means write back is possible.
  const int32_t result = run.cp.CheckCachePolicyImmediateWB(run.controller);
  run.noteStatus(static_cast<uint32_t>(result));
  if (result == 0) {
    run.success(label, "Write Back is possible now");
    return true;
  }
  run.description = "Write Back is not possible now";
  run.failed = true;
  // The check's row with its reason joins the command's failures, so that another keyword's
  // failure does not hide it.
  json::Array &details = run.cp.detailList();
  // The list offers no removal here, so it is rebuilt without its last element: each element is
  // kept once a following one proves it was not the last. From A, B, C the kept list is A, B, and
  // C moves to the failures. This relies on the check's row being the last one added.
  json::Array kept;
  json::UnknownElement last;
  bool any = false;
  for (json::Array::iterator it = details.begin(); it != details.end(); ++it) {
    if (any) kept.Insert(last);
    last = *it;
    any = true;
  }
  if (any) {
    // details is a reference, so this assignment changes the command's own list. With an empty
    // list nothing is moved or replaced.
    details = kept;
    run.failures.Insert(last);
  }
  return true;
}

bool showPowerMonitor(Run &run, const Row &row) {
  json::Object power;
  const uint32_t status =
      static_cast<uint32_t>(run.cp.processShowPowerMonitorCmd(run.controller, power));
  run.noteStatus(status);
  if (status == 0) {
    // The command fills the object with its own fields, so it is added as one finished row without
    // the usual label and value.
    run.successes.Insert(power);
  } else {
    const std::string label = labelOf(run, row);
    run.failure(status, label, textOf(run, row.failure, label, status));
  }
  return true;
}

bool showPerfModeValues(Run &run, const Row &row) {
  // With this bit set the controller has one set of tuning values and only mode 0 is asked;
  // otherwise modes 0 and 1 are. The same bit makes the set option refuse a change of mode.
  const bool oneSet = ((run.info.adapter_operations6 >> 15) & 1u) != 0;
  const uint8_t modes = oneSet ? 1 : 2;
  const bool oemTwo = run.oemType == kOemTwo;
  for (uint8_t mode = 0; mode < modes; ++mode) {
    uint8_t first = 255;
    uint8_t second = 255;
    const uint32_t status = run.adapter->getPerfTunerValue(mode, &first, &second);
    run.noteStatus(status);
    if (status != 0) {
      run.failure(status, failureLabelOf(run, row), textOf(run, row.failure, "", status));
      // The first failed mode ends the step; rows already added for mode 0 stay.
      return true;
    }
    char label[50] = {0};
    // The mode number is part of the label, which keeps the rows of both modes apart: "Perf Tuned
    // Mode: 1, Max Flush lines". The longest label made here fits the 50 bytes.
    std::snprintf(label, sizeof label, "%s: %d, %s", "Perf Tuned Mode", mode, "Max Flush lines");
    run.success(label, decimal(first));
    std::snprintf(label, sizeof label, "%s: %d, %s", "Perf Tuned Mode", mode,
                  oemTwo ? "Max PD I/O Latency(ms)" : "Number Order IOs");
    // The controller stores the second value in units of 25 ms under OEM type 2 and of 10 requests
    // otherwise. A stored 4 is shown as 100 or as 40, the reverse of the division made when
    // setting it.
    run.success(label, decimal(static_cast<uint32_t>(second) * (oemTwo ? 25u : 10u)));
  }
  return true;
}

bool showAutoConfig(Run &run, const Row &row) {
  const std::string label = labelOf(run, row);
  VX_AUTO_CONFIG_PARAMS supported = {};
  VX_AUTO_CONFIG_PARAMS current = {};
  const uint32_t status = readAutoConfig(run, &supported, &current);
  if (status != 0) {
    run.failure(status, label, textOf(run, row.failure, label, status));
    return true;
  }
  const char *word = wordOf(row.value, current.auto_pd_cache);
  // A code without a word shows the table's fallback text and is not a failure. The option rows
  // follow this main row.
  run.success(label, word != nullptr ? word : row.value.otherwise);
  optionRows(run, supported, current, kAutoConfigOrder, false);
  return true;
}

bool showPersonality(Run &run, const Row &row) {
  const std::string label = labelOf(run, row);
  VX_PERSONALITY_INFO personality = {};
  const uint32_t status = run.adapter->getPersonality(&personality);
  run.noteStatus(status);
  if (status != 0) {
    run.failure(status, label, textOf(run, row.failure, label, status));
    return true;
  }
  const uint8_t current = personality.personalities;
  run.success(label, personalityNames(current, run.oemType));
  // Zero means that no change of personality has been requested, so the row is left out.
  if (personality.requested_personality != 0) {
    run.success("Requested Personality",
                personalityNames(personality.requested_personality, run.oemType));
  }
  if (current != 0) {
    for (const VX_PERSONALITY_TARGETS &pair : personality.targets) {
      // The table pairs a personality with the ones it may change to. Only the first entry for the
      // current one is used, and a zero personality is not looked up, as it would match empty
      // entries.
      if (pair.personality != current) continue;
      const std::string allowed = personalityNames(pair.allowed_targets, run.oemType);
      // The row is left out when the allowed bits give no names.
      if (allowed.size() > 1) run.success("Supported Personalities", allowed);
      break;
    }
  }
  VX_AUTO_CONFIG_PARAMS supported = {};
  VX_AUTO_CONFIG_PARAMS settings = {};
  // Without the current settings the step ends here, quietly: the status word keeps the
  // failure.
  if (readAutoConfig(run, &supported, &settings) != 0) return true;
  // An unlisted behaviour code gives an empty value here, unlike the auto-configuration view,
  // which has a fallback word of its own.
  run.success(run.oemType == kOemTwo ? "Auto Configure Behavior" : "Behavior mode",
              vxWordOf(kBehaviorWords, settings.auto_pd_cache, ""));
  optionRows(run, supported, settings, kPersonalityOrder, true);
  return true;
}

// The boot virtual drive or, without one, the boot drive. On OEM type 2 an EPD boot volume is
// shown as its drive.
bool showBootDrive(Run &run, const Row &row) {
  const std::string label = labelOf(run, row);
  Resource *words = Resource::getInstance();
  VirtualDisk *bootVd = nullptr;
  PhysicalDevice *bootPd = nullptr;
  // Only the virtual drive's status is noted. The boot drive is judged by its pointer, which
  // starts as null, so with neither found the row reads "No Boot Drive".
  run.noteStatus(run.adapter->getBootVd(&bootVd));
  run.adapter->getBootPd(&bootPd);
  const std::string driveFailure = textOf(run, row.failure, label, 0);

  if (run.oemType == kOemTwo && bootVd != nullptr && bootVd->isVolumeEPD()) {
    // The cast gives null when the volume's id is of another kind; that then counts as a failed
    // drive list.
    const VdId *id = dynamic_cast<const VdId *>(bootVd->getId());
    ArrayList<PhysicalDevice *> members(32);
    const uint32_t listStatus =
        id != nullptr ? run.manager->getPdListInLd(&members, id->getTargetId()) : kStatusFailure;
    if (listStatus != 0 || members.getCount() == 0 || members.get(0) == nullptr) {
      // A volume whose drive list is empty names no drive.
      run.failure(listStatus != 0 ? listStatus : kStatusFailure, label, driveFailure);
      return true;
    }
    // From here on the volume is treated as its first member drive. Clearing bootVd sends the code
    // below into the drive branch.
    bootPd = members.get(0);
    bootVd = nullptr;
  }

  char value[64] = {0};
  if (bootVd != nullptr) {
    const VdId *id = dynamic_cast<const VdId *>(bootVd->getId());
    if (id == nullptr) {
      run.failure(kStatusFailure, label, words->getString(116));
      return true;
    }
    const bool epdVolume = bootVd->isVolumeEPD();
    // On OEM type 2 an EPD volume has already been replaced by its drive, so the EPD and JBOD
    // words are for the other types.
    const char *word = epdVolume ? (run.epdMode ? "EPD" : "JBOD") : words->strVdObj;
    std::snprintf(value, sizeof value, "%s:%d", word, id->getTargetId());
  } else if (bootPd == nullptr) {
    std::snprintf(value, sizeof value, "%s", "No Boot Drive");
  } else {
    uint16_t enclosure = 0;
    uint8_t slot = 0;
    uint32_t status = bootPd->getEnclDeviceId(&enclosure);
    // The slot is asked for only once the enclosure was read, so the failure row carries the
    // status of the first call that failed.
    if (status == 0) status = bootPd->getSlotNumber(&slot);
    if (status != 0) {
      run.failure(status, label, driveFailure);
      return true;
    }
    // 0xFFFF marks a drive without an enclosure, and only the slot is shown. Otherwise both are
    // joined by an underscore: enclosure 32 and slot 4 give "32_4" after the colon.
    if (enclosure == 0xFFFF) {
      std::snprintf(value, sizeof value, "%s:%d", words->strPdObj, slot);
    } else {
      std::snprintf(value, sizeof value, "%s:%d_%d", words->strPdObj, enclosure, slot);
    }
  }
  run.success(label, value);
  return true;
}

}  // namespace property
