// The set options of the scheduled tasks (consistency-check schedule, patrol read), the
// personality and the automatic configuration.
#include <cctype>
#include <cstdio>
#include <ctime>

#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/controller/property_set.h"
#include "commands/controller/st_ct_pr_cp.h"
#include "core/list.h"
#include "core/resource.h"
#include "core/run_flags.h"
#include "core/status.h"
#include "model/adapter.h"
#include "model/raid_manager.h"
#include "model/vd_id.h"
#include "model/virtual_disk.h"
#include "wire/vki/ctrl_queries.h"
#include "wire/vki/ctrl_sched.h"
#include "wire/vki/fw_status.h"

namespace property {

namespace {

// The cast to unsigned char is needed because std::toupper is undefined for negative values other
// than EOF, which a plain char above 127 can be.
std::string upper(std::string text) {
  for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string fwText(uint32_t status) {
  return VWCliRootCp::getfwerrordescription(static_cast<int32_t>(status));
}

// The pattern must hold exactly one %s and no other conversion. The result is cut at 199
// characters, so a long text shortens the message and cannot overrun the buffer.
std::string withText(const char *pattern, const std::string &text) {
  char buffer[200] = {0};
  std::snprintf(buffer, sizeof buffer, pattern, text.c_str());
  return buffer;
}

std::string withNumber(const char *pattern, int value) {
  char buffer[100] = {0};
  std::snprintf(buffer, sizeof buffer, pattern, value);
  return buffer;
}

// Carries a setter's status into a row of the current label.
void outcome(SetRun &run, uint32_t status, const std::string &value, const std::string &failure,
             bool batched = false) {
  // The running status is overwritten on success too, so a later option that works replaces the
  // status an earlier one left; the failure rows keep the earlier result.
  run.status = static_cast<int32_t>(status);
  if (status != 0) {
    run.failure(status, failure);
  } else {
    // Only a batched setter that worked marks a pending change; commitPending relies on this flag
    // to know there is something to write.
    if (batched) run.pending = true;
    run.success(value, batched);
  }
}

// The month is tested before daysOfMonth is called, and the short circuit keeps a month such as 13
// from reaching it.
bool possibleStart(int year, int month, int day, int hour) {
  return year >= 2000 && month >= 1 && month <= 12 && day >= 1 &&
         day <= daysOfMonth(year, month) && hour >= 0 && hour <= 23;
}

// std::tm counts years from 1900 and months from 0, so 2025, 3, 9, 14 becomes tm_year 125, tm_mon
// 2, tm_mday 9, tm_hour 14. Minutes and seconds stay 0, and the weekday and day of the year are
// not worked out.
std::tm startOf(int year, int month, int day, int hour) {
  std::tm t = {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  return t;
}

// The 02 widths are minimums, so a four-digit year prints whole: 2025, 3, 9, 14 gives "2025/03/09
// 14:00:00".
std::string startText(int year, int month, int day, int hour) {
  char text[64] = {0};
  std::snprintf(text, sizeof text, "%02d/%02d/%02d %02d:00:00", year, month, day, hour);
  return text;
}

// A missing manager or a failed query counts as no virtual drives. Both exclusion steps call this
// first, which is what lets listed and acceptExcluded use run.manager without a null test.
bool noVds(SetRun &run) {
  uint8_t count = 0;
  if (run.manager == nullptr || run.manager->getVdCount(&count) != 0 || count == 0) return true;
  ArrayList<VirtualDisk *> *vds = nullptr;
  return run.manager->getVdList(&vds) != 0 || vds == nullptr || vds->getCount() == 0;
}

// A list that cannot be read gives false, the same answer as a drive that is not in it. Null
// entries and ids that are not a VdId are passed over.
bool listed(SetRun &run, uint16_t targetId) {
  ArrayList<VirtualDisk *> *vds = nullptr;
  if (run.manager->getVdList(&vds) != 0 || vds == nullptr) return false;
  for (uint16_t i = 0; i < vds->getCount(); ++i) {
    const VdId *id = vds->get(i) != nullptr ? dynamic_cast<const VdId *>(vds->get(i)->getId())
                                            : nullptr;
    if (id != nullptr && id->getValue() == targetId) return true;
  }
  return false;
}

// One number of an exclusion list, labelled "<label>(n)": true when it names a virtual drive
// of the controller. A number that no virtual drive uses (or wider than a target id) is
// refused with notUsed; one in use but missing from the list with notListed, and *stop is
// set so that the numbers after it are left alone.
bool acceptExcluded(SetRun &run, const char *label, int32_t value, const std::string &notUsed,
                    const std::string &notListed, bool *stop) {
  char text[64] = {0};
  std::snprintf(text, sizeof text, "%s(%d)", label, value);
  // The label is set before any check so that a refusal row names its number, as in "CC
  // ExcludeVD(5)". It stays in place on success as well, for the row the caller makes next.
  run.label = text;
  const std::string vdWord =
      withText("Invalid %s Number", Resource::wordsOf(altTerminology).strVdObj);
  // The range is tested before the value is narrowed to uint8_t; without this, 256 would become 0
  // and be checked as drive 0.
  if (value < 0 || value > 255) {
    run.refuse(vdWord);
    return false;
  }
  if (!run.manager->isTargetIdUsed(static_cast<uint8_t>(value), 0)) {
    run.refuse(notUsed);
    return false;
  }
  if (!listed(run, static_cast<uint16_t>(value))) {
    run.refuse(notListed);
    *stop = true;
    return false;
  }
  return true;
}

bool isNone(const KeyValue &item) { return upper(item.getValue()) == "NONE"; }

// The fourth of the four start-time items (year, month, day, hour) stands at position i: a
// real date from 2000 on and an hour of the day, else "Invalid Time" and nothing is sent.
void setStart(SetRun &run, uint32_t i, uint32_t (Adapter::*set)(std::tm *), const char *failure) {
  // The date is read by position, not by token: the year, month and day must stand directly before
  // the hour at i. Callers pass the position of every fourth start-time item, so i is at least 3.
  const int year = run.options.itemAt(i - 3)->getIntValue();
  const int month = run.options.itemAt(i - 2)->getIntValue();
  const int day = run.options.itemAt(i - 1)->getIntValue();
  const int hour = run.options.itemAt(i)->getIntValue();
  if (!possibleStart(year, month, day, hour)) {
    run.refuse("Invalid Time");
    return;
  }
  std::tm start = startOf(year, month, day, hour);
  // The member pointer lets both schedules share this check; the tm is a local that lives only for
  // the call.
  outcome(run, (run.adapter->*set)(&start), startText(year, month, day, hour), failure);
}

}  // namespace

namespace {

// The walk over the command's options that a schedule option makes: the item at hand, its
// position, and what earlier items left.
struct ScheduleWalk {
  explicit ScheduleWalk(SetRun &setRun) : run(setRun) {}
  SetRun &run;
  uint32_t i = 0;
  const KeyValue *item = nullptr;
  std::string word;     // the item's value, upper-cased
  // Counted across the whole walk; the start-time steps act when the count reaches a multiple of
  // 4.
  uint32_t starts = 0;  // the start-time items so far
  // 0 means the schedule is off. Only the consistency-check steps use it; the patrol-read walk
  // leaves it at 0.
  uint8_t mode = 0;     // the consistency check's schedule mode as it stands
};

// The step of each option item a schedule takes; other items are left alone.
struct ScheduleStep {
  uint16_t key;
  void (*apply)(ScheduleWalk &walk);
};

template <size_t N>
void walkSchedule(ScheduleWalk &walk, const ScheduleStep (&steps)[N]) {
  // The walk starts at the first option of the command, not at the option that began it, so items
  // on either side of that one are seen. Steps run in command order, which matters where one step
  // depends on what an earlier one left.
  for (walk.i = 0; walk.i < walk.run.options.size(); ++walk.i) {
    walk.item = walk.run.options.itemAt(walk.i);
    if (walk.item == nullptr) continue;
    walk.word = upper(walk.item->getValue());
    for (const ScheduleStep &step : steps) {
      if (step.key != walk.item->getKey()) continue;
      step.apply(walk);
      // An item runs at most one step, the first whose key matches.
      break;
    }
  }
}

// ---- The consistency-check schedule ----

std::string invalidVdText() {
  return withText("Invalid %s Number", Resource::wordsOf(altTerminology).strVdObj);
}

void ccMode(ScheduleWalk &walk) {
  SetRun &run = walk.run;
  run.label = "CC Mode";
  // Only these two words can turn the schedule on; OFF never needs a start time.
  const bool enabling = walk.word == "SEQ" || walk.word == "CONC";
  bool startFollows = false;
  // Only items after the mode count, because ccStart runs in command order and needs the schedule
  // to be on by the time it is reached.
  for (uint32_t j = walk.i + 1; j < run.options.size(); ++j) {
    const KeyValue *later = run.options.itemAt(j);
    if (later != nullptr && later->getKey() == TOKEN_STARTTIME) startFollows = true;
  }
  // The refusal applies just to going from off to on; changing SEQ to CONC on a running schedule
  // needs no start time. After a refusal walk.mode is still 0, so a later delay or exclusion in
  // the same command is refused too.
  if (walk.mode == 0 && enabling && !startFollows) {
    run.refuse("Set start time while enabling CC");
    return;
  }
  // OFF gives 0 and SEQ gives 1; whatever else arrives here is sent as 2, the value for CONC.
  const uint8_t wanted = walk.word == "OFF" ? 0 : walk.word == "SEQ" ? 1 : 2;
  const uint32_t status = run.adapter->setCcSchedMode(wanted, nullptr, nullptr, -1);
  outcome(run, status, walk.word, "setCcSchedMode failed");
  if (status == 0) {
    run.commitPending();
    // The mode is read back so that the start time, delay and exclusions later in the same command
    // are judged by the new mode, not the one setCc read at the start.
    run.adapter->getCcSchedMode(&walk.mode);
  }
}

void ccStart(ScheduleWalk &walk) {
  SetRun &run = walk.run;
  // The item is counted before the mode is tested. With the schedule off, the four items of one
  // start time give a single refusal, at the first, and the other three pass silently.
  ++walk.starts;
  run.label = "CC Starttime";
  if (walk.mode == 0) {
    if (walk.starts == 1 && !run.ccStartRefused) {
      // The flag lives in the run, not the walk, so a second walk in the same command does not
      // repeat the refusal.
      run.ccStartRefused = true;
      run.refuse("CC Schedule mode Disabled");
    }
    return;
  }
  // The first three items only raise the count; the fourth, the hour, has the whole date before
  // it.
  if (walk.starts % 4 == 0) setStart(run, walk.i, &Adapter::setCcScStartTime, "setCcScStartTime failed");
}

// An item of the check's schedule under its label: refused while the schedule is off.
bool ccScheduled(ScheduleWalk &walk, const char *label) {
  walk.run.label = label;
  if (walk.mode != 0) return true;
  walk.run.refuse("CC Schedule mode Disabled");
  return false;
}

void ccDelay(ScheduleWalk &walk) {
  SetRun &run = walk.run;
  if (!ccScheduled(walk, "CC delay")) return;
  const uint32_t hours = static_cast<uint32_t>(walk.item->getIntValue());
  // 1193046 hours is the most whose seconds fit in 32 bits: times 3600 it is 4294965600, while one
  // hour more would wrap. A negative number turns into a huge unsigned one in the cast above and
  // is refused here as well.
  if (hours > 1193046) {
    run.refuse("Invalid Delay");
    return;
  }
  // Zero hours is sent as the continuous marker, not as a delay of 0 seconds.
  const uint32_t seconds = hours == 0 ? VX_SCHEDULE_CONTINUOUS : hours * 3600;
  const uint32_t status = run.adapter->setCcScExecDelay(seconds);
  outcome(run, status, withNumber("%d", static_cast<int32_t>(seconds) / 3600), "setCcScExecDelay failed");
}

// The virtual drives the check leaves out: the schedule is written again after each one taken.
void ccExcludeVd(ScheduleWalk &walk) {
  SetRun &run = walk.run;
  if (!ccScheduled(walk, "CC ExcludeVD")) return;
  if (noVds(run)) {
    run.refuse("Controller doesn't have any VD");
    return;
  }
  uint32_t delay = 0;
  // The exclusion list is written through setCcSchedMode, which takes the mode and the delay as
  // well, so the current values of both are passed along with the list.
  run.adapter->getCcSchedExecDelay(&delay);
  ArrayList<uint16_t> excluded(256);
  if (isNone(*walk.item)) {
    run.label = "CC ExcludeVD(None)";
    // NONE writes an empty list, which replaces the exclusions held so far.
    const uint32_t status = run.adapter->setCcSchedMode(walk.mode, &excluded, nullptr, static_cast<int32_t>(delay));
    outcome(run, status, "Success", "set CC SchedMode failed");
    return;
  }
  const std::string vdText = invalidVdText();
  bool stop = false;
  // The drive numbers come from the command's virtual-drive items, not from the value of the
  // exclusion item itself.
  for (int32_t n = 0; n < run.options.countKey(TOKEN_OBJ_VD) && !stop; ++n) {
    const int32_t value = run.options.findKey(TOKEN_OBJ_VD, static_cast<uint32_t>(n))->getIntValue();
    if (!acceptExcluded(run, "CC ExcludeVD", value, vdText, vdText, &stop)) continue;
    excluded.add(static_cast<uint16_t>(value));
    // The list grows with each pass and is written whole each time. For 1, 300, 2 it writes {1},
    // refuses 300, then writes {1, 2}; each accepted number gets its own row.
    const uint32_t status = run.adapter->setCcSchedMode(walk.mode, &excluded, nullptr, static_cast<int32_t>(delay));
    outcome(run, status, "Success", "set CC SchedMode failed");
    // A failed write ends the loop; the lists written before it are not undone.
    if (status != 0) stop = true;
  }
}

const ScheduleStep kCcSteps[] = {
    {TOKEN_MODE, ccMode}, {TOKEN_STARTTIME, ccStart}, {TOKEN_DELAY, ccDelay}, {TOKEN_EXCLUDE_VD, ccExcludeVd}};

// ---- Patrol read ----

void prMode(ScheduleWalk &walk) {
  walk.run.label = "Patrol Read Mode";
  // AUTO sends 0 and other words send 1. The value 2, which disables patrol read, is sent by
  // setPatrolRead before any walk begins.
  const bool automatic = walk.word == "AUTO";
  outcome(walk.run, walk.run.adapter->setPrMode(automatic ? 0 : 1), automatic ? "auto" : "manual",
          "setPrMode failed");
}

void prStart(ScheduleWalk &walk) {
  // The count is raised on each start-time item, and only the fourth goes on. Unlike ccStart, no
  // mode is tested here.
  if (++walk.starts % 4 != 0) return;
  walk.run.label = "PR Starttime";
  setStart(walk.run, walk.i, &Adapter::setPrStartTime, "setPrStartTime failed");
}

void prMaxConcurrentPd(ScheduleWalk &walk) {
  SetRun &run = walk.run;
  run.label = "PR MaxConcurrentPd";
  uint16_t limit = 0;
  uint32_t status = run.adapter->getMaxConfigurablePDs(&limit);
  if (status != 0) {
    run.status = static_cast<int32_t>(status);
    run.failure(status, fwText(status));
    return;
  }
  const int32_t value = walk.item->getIntValue();
  // The controller's limit is 16 bits wide but the setter takes 8, so 255 is a second ceiling;
  // without it 256 would be sent as 0.
  if (value < 1 || value > limit || value > 255) {
    run.refuse(withNumber("Valid range for Concurrent Physical drive is from 1 to %d", limit));
    return;
  }
  status = run.adapter->setMaxConcurrentPD(static_cast<uint8_t>(value));
  outcome(run, status, withNumber("%d", value), fwText(status));
}

// The SSD patrol-read switch, stored at once: the drive-class byte is taken only once it is.
uint32_t storeSsdPatrolRead(SetRun &run) {
  uint32_t status = run.adapter->setSSDPatrolReadState(1);
  if (status == 0) {
    // The flag is raised by hand because commitPending writes only when a change is pending. That
    // write also carries any batched changes left by earlier options.
    run.pending = true;
    status = run.commitPending();
    // The first non-zero status is returned, and callers go on to the drive-class byte only when
    // it is 0.
    if (status == 0) status = run.adapter->beginCtlrPropUpdate();
  }
  return status;
}

void prIncludeSsds(ScheduleWalk &walk) {
  SetRun &run = walk.run;
  run.label = "PR IncludeSSDs";
  // Any word other than ON and ONLYMIXED is handled as leaving the SSDs out.
  if (walk.word != "ON" && walk.word != "ONLYMIXED") {
    // Leaving the SSDs out answers with the row whatever the two setters say: the drive
    // class cannot be set while SSD patrol read is already off, which is what was asked. The
    // switch is batched, so the row waits for the batched write.
    run.adapter->setSSDPrStatus(0);
    run.adapter->setSSDPatrolReadState(0);
    outcome(run, 0, walk.word, "IncludeSSDs failed", true);
    return;
  }
  uint32_t status = storeSsdPatrolRead(run);
  // ON and ONLYMIXED both turn the SSD switch on; they differ only in this byte, 1 against 0.
  if (status == 0 && !run.failed) status = run.adapter->setSSDPrStatus(walk.word == "ON" ? 1 : 0);
  outcome(run, status, walk.word, "IncludeSSDs failed");
}

void prIncludeEpds(ScheduleWalk &walk) {
  SetRun &run = walk.run;
  run.label = "PR IncludeEPDs";
  uint8_t classes = 0;
  // The byte is read first so that only the bit of value 2 changes and the other bits are kept: 1
  // becomes 3 when turned on, and 3 becomes 1 when turned off.
  uint32_t status = run.adapter->getSSDPrStatus(&classes);
  if (status == 0 && walk.word == "ON") {
    // Turning the bit on needs the SSD switch stored first, as in prIncludeSsds; clearing it does
    // not.
    status = storeSsdPatrolRead(run);
    if (status == 0) status = run.adapter->setEPDPrStatus(static_cast<uint8_t>(classes | 2u));
  } else if (status == 0) {
    status = run.adapter->setEPDPrStatus(static_cast<uint8_t>(classes & ~2u));
  }
  outcome(run, status, walk.word, "IncludeEPDs failed");
}

void prUncfgAreas(ScheduleWalk &walk) {
  walk.run.label = "PR UnCfgAreas";
  uint32_t value = walk.word == "ON" ? 1 : 0;
  // The last argument marks the row as waiting, since this change is stored only by the batched
  // write.
  outcome(walk.run, walk.run.adapter->setPrCorrectUncfgdAreas(&value), walk.word,
          "setPrCorrectUncfgdAreas failed", true);
}

// The virtual drives patrol read leaves out: written once, when every one named is taken.
void prExcludeVd(ScheduleWalk &walk) {
  SetRun &run = walk.run;
  run.label = "PR ExcludeVD";
  if (noVds(run)) {
    run.refuse("Controller doesn't have any VD");
    return;
  }
  ArrayList<uint16_t> excluded(256);
  if (isNone(*walk.item)) {
    run.label = "PR ExcludeVD(None)";
    outcome(run, run.adapter->setPRSchedExcludedLdList(&excluded), "Success", "set PR ExcludeVD failed");
    return;
  }
  bool stop = false;
  for (int32_t n = 0; n < run.options.countKey(TOKEN_OBJ_VD) && !stop; ++n) {
    const int32_t value = run.options.findKey(TOKEN_OBJ_VD, static_cast<uint32_t>(n))->getIntValue();
    // A number that is out of range or unused is left out and the loop goes on, so 1, 300, 2
    // collects {1, 2}.
    if (acceptExcluded(run, "PR ExcludeVD", value, "Invalid Vd Number", "Invalid VD Number", &stop)) {
      excluded.add(static_cast<uint16_t>(value));
    }
  }
  // A drive that is in use but missing from the list stops everything: no list is sent and the
  // controller keeps its old one. The consistency-check step differs, as it writes after each
  // number.
  if (stop) return;
  // acceptExcluded left the label of the last number; the single write covers the whole list, so
  // its row goes back to the plain label.
  run.label = "PR ExcludeVD";
  outcome(run, run.adapter->setPRSchedExcludedLdList(&excluded), "Success", "set PR ExcludeVD failed");
}

void prDelay(ScheduleWalk &walk) {
  SetRun &run = walk.run;
  run.label = "PR delay";
  const int32_t hours = walk.item->getIntValue();
  // The upper limit also keeps the arithmetic in range: 65535 hours is 235926000 seconds, which
  // fits a signed 32-bit number.
  if (hours > 65535) {
    run.refuse("Invalid value provided! Valid range is from 0 to 65535");
    return;
  }
  if (hours < 0) {
    run.refuse("Invalid Delay");
    return;
  }
  const uint32_t seconds = hours == 0 ? VX_SCHEDULE_CONTINUOUS : static_cast<uint32_t>(hours) * 3600;
  // The row turns the seconds back into hours: 168 is sent as 604800 and shown as "168 hours".
  outcome(run, run.adapter->setPrExecDelay(seconds), withNumber("%d hours", static_cast<int32_t>(seconds) / 3600),
          "setPrExecDelay failed");
}

const ScheduleStep kPatrolReadSteps[] = {
    {TOKEN_MODE, prMode},           {TOKEN_STARTTIME, prStart},         {TOKEN_MAXCONCURRENT_PD, prMaxConcurrentPd},
    {TOKEN_INCLUDESSDS, prIncludeSsds}, {TOKEN_INCLUDEEPDS, prIncludeEpds}, {TOKEN_UNCFGAREAS, prUncfgAreas},
    {TOKEN_EXCLUDE_VD, prExcludeVd}, {TOKEN_DELAY, prDelay}};

}  // namespace

void setCc(SetRun &run, const Setting &) {
  ScheduleWalk walk(run);
  // The steps refuse or accept items by this mode, so it must be known before the walk. If it
  // cannot be read, the command ends here and later options are not run.
  const uint32_t status = run.adapter->getCcSchedMode(&walk.mode);
  if (status != 0) {
    run.failure(status, fwText(status));
    run.endWithRows(static_cast<int32_t>(status));
    return;
  }
  walkSchedule(walk, kCcSteps);
}

void setPatrolRead(SetRun &run, const Setting &) {
  // OFF returns before the walk, so other patrol-read items in the same command are not looked at.
  if (run.word == "OFF") {
    outcome(run, run.adapter->setPrMode(2), "disabled", "setPrMode failed");
    return;
  }
  ScheduleWalk walk(run);
  walkSchedule(walk, kPatrolReadSteps);
}

void setPersonality(SetRun &run, const Setting &) {
  const bool oem2 = run.oemType == 2;
  uint16_t code = 0;
  if (run.word == "RAID") code = 1;
  if (run.word == "HBA") code = 2;
  if (run.word == "SDS") code = 4;
  // Code 8 has two names: JBOD everywhere except on OEM type 2, and EHBA on that type alone. The
  // wrong name for the controller leaves the code at 0 and is answered as invalid input.
  if ((run.word == "JBOD" && !oem2) || (run.word == "EHBA" && oem2)) code = 8;
  if (code == 0) {
    // The bare ending makes no rows and leaves pending batched changes unwritten, unlike the
    // endWithRows call at the end of this function.
    run.endBare(-1, "Invalid input");
    return;
  }
  uint8_t supported = 0;
  // A failed query is treated like a controller without support. This refusal does not end the
  // command, so the options after it still run.
  if (run.adapter->getsupportPersonalityChange(&supported) != 0 || supported == 0) {
    run.refuse("Controller does not support setting personality");
    return;
  }
  VX_PERSONALITY_INFO info = {};
  uint32_t status = run.adapter->getPersonality(&info);
  if (status == 0) {
    uint16_t target = code;
    for (const VX_PERSONALITY_TARGETS &pair : info.targets) {
      if (pair.personality == code) target = pair.personality;
    }
    status = run.adapter->setPersonality(target);
  }
  run.status = static_cast<int32_t>(status);
  if (status == 0) {
    run.success(run.word);
  } else if (status == kFwRebootRequired) {
    // The change is taken: this row is a success; another option's failure still counts.
    run.status = 0;
    run.success(withText("%s (Reboot the system for the change to take effect.)", run.word));
  } else if (status == kFwNotPossible) {
    run.failure(status, withText("%s (The requested operation is not possible at this time.)", run.word));
  } else {
    run.failure(status, fwText(status));
  }
  // Once the change has been tried, the command ends whatever the result; pending batched changes
  // are written first and later options are not reached.
  run.endWithRows(run.status);
}

namespace {

// The behaviours of "set autoconfig=": the first the command names is taken.
struct AutoBehaviour {
  uint16_t key;
  uint16_t code;
  const char *text;
};
// The order of this table, not of the command, decides when several are named: the R0 row wins
// over JBOD. OFF and NONE share code 0 and differ only in the text of their row.
const AutoBehaviour kAutoBehaviours[] = {
    {TOKEN_NONSSCR, 2, "R0"}, {TOKEN_TAG_JBOD, 6, "JBOD"}, {TOKEN_OFF, 0, "OFF"}, {TOKEN_NONE, 0, "NONE"}};

// The on/off options of the automatic configuration: the bit each sets when on (or, inverted,
// when off).
struct AutoSwitch {
  uint16_t key;
  uint16_t VX_AUTO_CONFIG_PARAMS::*word;
  uint16_t mask;
  bool setWhenOff;
};
// The SES management row is the only inverted one, because its bit means that management is off.
const AutoSwitch kAutoSwitches[] = {
    {TOKEN_SECURE_SED, &VX_AUTO_CONFIG_PARAMS::auto_cfg_options2, VX_AUTO_CFG_OPT2_SECURE_SED, false},
    {TOKEN_FAILPDONREADME, &VX_AUTO_CONFIG_PARAMS::auto_cfg_options, VX_AUTO_CFG_OPT_FAIL_PD_ON_READ_ME, false},
    {TOKEN_SESMGMT, &VX_AUTO_CONFIG_PARAMS::auto_cfg_options2, VX_AUTO_CFG_OPT2_SES_MGMT_OFF, true},
    {TOKEN_MULTI_INIT, &VX_AUTO_CONFIG_PARAMS::auto_cfg_options, VX_AUTO_CFG_OPT_MULTI_INIT, false},
    {TOKEN_MULTIPATH, &VX_AUTO_CONFIG_PARAMS::auto_cfg_options, VX_AUTO_CFG_OPT_MULTIPATH, false},
};

// The rows of the options given, after the behaviour's, in this order.
struct AutoRow {
  uint16_t key;
  const char *label;
};
// This table fixes the order of the rows in the answer, whatever order the options were given in.
const AutoRow kAutoRows[] = {{TOKEN_SECURE_SED, "Secure SED"},   {TOKEN_SESMGMT, "SES Management"},
                             {TOKEN_MULTI_INIT, "Multi Init"},   {TOKEN_MULTIPATH, "Multi Path"},
                             {TOKEN_LOW_LATENCY, "Low Latency"}, {TOKEN_FAILPDONREADME, "Fail Pd On Read Error"},
                             {TOKEN_AUTOPINNEDCACHEDISCARD, "Discard PinnedCache"}};

// The settings as the controller holds them for a behaviour: false after the failure row.
bool readAutoConfig(SetRun &run, VX_AUTO_CONFIG_PARAMS *params, uint8_t behaviour) {
  const uint32_t status = run.adapter->getAutoConfigParam(params, 0, behaviour);
  if (status == 0) return true;
  run.status = static_cast<int32_t>(status);
  const std::string text = fwText(status);
  // The fixed text stands in when the firmware status has no description, so the row is never
  // blank.
  run.failure(status, text.empty() ? std::string("getautoconfig failed") : text);
  return false;
}

void applyAutoOptions(SetRun &run, VX_AUTO_CONFIG_PARAMS &params) {
  for (const AutoSwitch &option : kAutoSwitches) {
    const KeyValue *item = run.find(option.key);
    // An option that was not given keeps the bit read from the controller.
    if (item == nullptr) continue;
    // The comparison works as an exclusive or. For SES management, OFF gives false != true, so the
    // bit is set; ON gives true != true, so it is cleared.
    const bool set = (upper(item->getValue()) == "ON") != option.setWhenOff;
    uint16_t &word = params.*option.word;
    word = static_cast<uint16_t>(set ? (word | option.mask) : (word & ~option.mask));
  }
  if (const KeyValue *item = run.find(TOKEN_LOW_LATENCY)) {
    params.auto_cfg_options = static_cast<uint16_t>((params.auto_cfg_options & ~VX_AUTO_CFG_OPT_LOW_LATENCY) |
                                                    (upper(item->getValue()) == "LOW" ? 1u : 0u));
  }
  if (const KeyValue *item = run.find(TOKEN_AUTOPINNEDCACHEDISCARD)) {
    // The old field is cleared before the new value goes in, so no earlier bits remain. Only the
    // low two bits of the number are used, placed at bits 12 and 13: 2 becomes 0x2000.
    params.auto_cfg_options = static_cast<uint16_t>((params.auto_cfg_options & ~VX_AUTO_CFG_OPT_DISCARD_PINNED) |
                                                    ((static_cast<uint32_t>(item->getIntValue()) & 3u) << 12));
  }
}

}  // namespace

void setAutoConfig(SetRun &run, const Setting &setting) {
  run.special = true;
  const std::string label = run.label;
  VX_AUTO_CONFIG_PARAMS params = {};
  if (!readAutoConfig(run, &params, 0)) return;
  const AutoBehaviour *behaviour = nullptr;
  for (const AutoBehaviour &b : kAutoBehaviours) {
    if (behaviour == nullptr && run.find(b.key) != nullptr) behaviour = &b;
  }
  if (behaviour != nullptr) {
    // The first read shows which behaviour is in force. If the command names another, the settings
    // are read again for that one, so the options are changed on top of the right base: with 0 in
    // force and JBOD named, the second read asks for 6.
    if (behaviour->code != params.auto_pd_cache &&
        !readAutoConfig(run, &params, static_cast<uint8_t>(behaviour->code))) {
      return;
    }
    params.auto_pd_cache = behaviour->code;
  }
  // This must come after the second read, which fills params again and would wipe out the changes.
  applyAutoOptions(run, params);
  const bool immediate = run.find(TOKEN_IMMEDIATE) != nullptr;
  const uint32_t status = run.adapter->setAutoConfigParam(&params, immediate ? 1 : 0);
  run.status = static_cast<int32_t>(status);
  if (behaviour != nullptr) {
    // An empty label falls back to the text of the setting's own table row.
    run.label = label.empty() ? setTextOf(setting.label, "", 0) : label;
    if (status != 0) {
      const std::string text = fwText(status);
      run.failure(status, text.empty() ? std::string("setautoPDCache failed") : text);
    } else if (!immediate) {
      // With the immediate option a success makes no row for the behaviour, though a failure still
      // does.
      run.success(behaviour->text);
    }
  } else if (status != 0) {
    // No behaviour row exists to carry the failure here, so the run is marked failed directly.
    run.failed = true;
  }
  // All the options went out in one write, so their rows share its status: either each given
  // option succeeds or each fails with the same code.
  for (const AutoRow &row : kAutoRows) {
    const KeyValue *item = run.find(row.key);
    if (item == nullptr) continue;
    run.label = row.label;
    if (status != 0) {
      run.failure(status, fwText(status));
    } else {
      run.success(item->getValue());
    }
  }
}

}  // namespace property
