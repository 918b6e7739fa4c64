// The set options that take more than one row of the table: each reads its own items and
// makes its rows itself.
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "access/controller.h"
#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/controller/property_set.h"
#include "commands/controller/st_ct_pr_cp.h"
#include "core/list.h"
#include "core/resource.h"
#include "core/status.h"
#include "model/adapter.h"
#include "model/physical_device.h"
#include "model/raid_manager.h"
#include "model/virtual_disk.h"
#include "wire/vki/ctrl_bios.h"
#include "wire/vki/ctrl_mfc.h"
#include "wire/vki/ctrl_prop.h"
#include "wire/vki/ctrl_queries.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/vx_pd_info.h"

namespace property {

namespace {

// The cast to unsigned char matters: toupper is undefined for a negative char, which a byte above
// 127 becomes where char is signed.
std::string upper(std::string text) {
  for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The pattern must hold exactly one %s, since one text is passed. snprintf cuts a result longer
// than 199 characters instead of writing past the buffer.
std::string format(const char *pattern, const char *text) {
  char buffer[200] = {0};
  std::snprintf(buffer, sizeof buffer, pattern, text);
  return buffer;
}

// The pattern must hold exactly one %d. A result longer than 63 characters is cut, so long
// messages do not belong here.
std::string numberText(const char *pattern, int value) {
  char buffer[64] = {0};
  std::snprintf(buffer, sizeof buffer, pattern, value);
  return buffer;
}

std::string fwText(uint32_t status) {
  return VWCliRootCp::getfwerrordescription(static_cast<int32_t>(status));
}

// The description lookup can yield an empty text for a status; the fallback then keeps the failure
// row from having no message.
std::string fwTextElse(uint32_t status, const char *fallback) {
  const std::string text = fwText(status);
  return text.empty() ? std::string(fallback) : text;
}

// A row of its own label: success (the value) or failure (the message).
void rowOf(SetRun &run, const char *label, uint32_t status, const std::string &text,
           bool batched = false) {
  // The label and the status go into the run before the row is made, because success and failure
  // are not given the label themselves.
  run.label = label;
  run.status = static_cast<int32_t>(status);
  if (status == 0) {
    run.success(text, batched);
  } else {
    run.failure(status, text);
  }
}

// The value of the n-th item with the key, as typed.
std::string valueOf(const SetRun &run, uint16_t key, uint32_t n = 0) {
  const KeyValue *item = run.find(key, n);
  // A missing item and an item with an empty value both give an empty string, so test with has()
  // where the difference matters.
  return item != nullptr ? item->getValue() : std::string();
}

int32_t numberOf(const SetRun &run, uint16_t key, uint32_t n = 0) {
  // A missing item gives 0, which is also a valid value for the options here. The callers in these
  // steps therefore ask has() first and read the number afterwards.
  const KeyValue *item = run.find(key, n);
  return item != nullptr ? item->getIntValue() : 0;
}

bool has(const SetRun &run, uint16_t key) { return run.find(key) != nullptr; }

}  // namespace

// A month outside 1 to 12 gives 0 days, so no day can pass a "day > days" test for it. The table
// is indexed from 0, hence month - 1.
int daysOfMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return kDays[month - 1] + (month == 2 && year % 4 == 0 ? 1 : 0);
}

// Builds the controller time from the host's local clock or from a typed date with three time
// items, then sends it in one call. The typed form is checked completely before anything is sent,
// so a refused time leaves the controller as it was.
void setTime(SetRun &run, const Setting &) {
  VX_CTRL_TIME time = {};
  if (run.word == "SYSTEMTIME") {
    run.label = "systemtime";
    const std::time_t now = std::time(nullptr);
    std::tm local = {};
    // localtime returns a pointer to storage that later calls reuse, so the fields are copied out
    // at once.
    if (const std::tm *converted = std::localtime(&now)) local = *converted;
    // A tm counts years from 1900 and months from 0, while the controller's record takes the
    // calendar year and months 1 to 12.
    time.year = static_cast<uint16_t>(local.tm_year + 1900);
    time.month = static_cast<uint8_t>(local.tm_mon + 1);
    time.day = static_cast<uint8_t>(local.tm_mday);
    time.hour = static_cast<uint8_t>(local.tm_hour);
    time.minute = static_cast<uint8_t>(local.tm_min);
    time.second = static_cast<uint8_t>(local.tm_sec);
  } else {
    // The date, then the hour, minute and second items.
    int32_t parts[3] = {0, 0, 0};
    for (uint32_t i = 0; i < 3; ++i) {
      // The hour, minute and second must directly follow the date in that order, each under the
      // same key, so only their position tells them apart.
      const KeyValue *item = run.next(i + 1);
      if (item == nullptr || item->getKey() != TOKEN_TIME) {
        run.refuse("Invalid Time");
        return;
      }
      parts[i] = item->getIntValue();
    }
    // Set before the range checks, so the three items count as used by this option even when their
    // values are refused.
    run.skip = 3;
    // The date arrives as one number, YYYYMMDD: 20240229 / 10000 is 2024, 20240229 / 100 % 100 is
    // 2, and 20240229 % 100 is 29. A negative number fails the year test below.
    const int year = run.number / 10000;
    const int month = run.number / 100 % 100;
    const int day = run.number % 100;
    if (year < 2000) {
      run.refuse("Year should be greater than or equal to 2000");
      return;
    }
    // These bounds also make the byte casts below lossless for the month, day, hour, minute and
    // second.
    if (month < 1 || month > 12 || day < 1 || day > daysOfMonth(year, month) || parts[0] < 0 ||
        parts[0] > 23 || parts[1] < 0 || parts[1] > 59 || parts[2] < 0 || parts[2] > 59) {
      run.refuse("Invalid Time");
      return;
    }
    time.year = static_cast<uint16_t>(year);
    time.month = static_cast<uint8_t>(month);
    time.day = static_cast<uint8_t>(day);
    time.hour = static_cast<uint8_t>(parts[0]);
    time.minute = static_cast<uint8_t>(parts[1]);
    time.second = static_cast<uint8_t>(parts[2]);
  }
  const uint32_t status =
      run.adapter != nullptr ? run.adapter->setCtrlTime(&time) : kStatusFailure;
  run.status = static_cast<int32_t>(status);
  if (status != 0) {
    run.failure(status, "CTRL_TIME_SET failed");
    return;
  }
  char text[64] = {0};
  std::snprintf(text, sizeof text, "%02d/%02d/%02d %02d:%02d:%02d", time.year, time.month,
                time.day, time.hour, time.minute, time.second);
  run.success(text);
}

// The defaults record holds more than this setting, so it is read first, changed in one field and
// written back whole. If the read fails nothing is written, since the zeroed record would
// overwrite the other defaults.
void setDirectPdMapping(SetRun &run, const Setting &) {
  VX_MFC_DEFAULTS defaults = {};
  uint32_t status = run.adapter->readMfcDefaults(&defaults);
  run.status = static_cast<int32_t>(status);
  if (status != 0) {
    run.failure(status, "Directpdmapping failed for get cmd");
    return;
  }
  defaults.direct_pd_mapping = run.word == "ON" ? 1 : 0;
  status = run.adapter->writeMfcDefaults(&defaults);
  run.status = static_cast<int32_t>(status);
  if (status != 0) {
    run.failure(status, "Directpdmapping failed for set cmd");
    return;
  }
  run.success(format("%s (Requires reboot for effect)", run.word.c_str()));
}

void setBackplane(SetRun &run, const Setting &) {
  static const char *const kWords[] = {"auto detect logic of backplanes like SGPIO & i2c SEP",
                                       "disable auto detect SGPIO", "disable i2c SEP auto detect",
                                       "disable both auto detect"};
  // The unsigned cast turns a negative number into a very large one, so one comparison refuses
  // both ends. The limit also protects the index into kWords, which has an entry for 0 to 3;
  // raising it needs a new word.
  if (static_cast<uint32_t>(run.number) > kVxCtlrPropBackplaneMax) {
    run.refuse("Accetped value are 0,1,2 and 3");
    return;
  }
  uint8_t value = static_cast<uint8_t>(run.number);
  const uint32_t status = run.adapter->setautoDetectBackPlaneState(&value);
  run.status = static_cast<int32_t>(status);
  if (status != 0) {
    run.failure(status, "setautoDetectBackPlaneState failed");
    return;
  }
  // The row is made as batched with the run marked pending, unlike the time and BIOS options,
  // which leave both alone.
  run.pending = true;
  run.success(kWords[value], true);
}

// Translates the option's token to the controller's boot mode code and the short word shown in the
// row. For example TOKEN_HEADLESSCONTINUEONERROR sends code 2 and shows "IE".
void setBiosMode(SetRun &run, const Setting &) {
  struct Mode {
    uint16_t token;
    uint8_t code;
    const char *shown;
  };
  static const Mode kModes[] = {{TOKEN_STOPONERROR, 0, "SOE"},
                                {TOKEN_BYPASSERROR, 1, "PE"},
                                {TOKEN_HEADLESSCONTINUEONERROR, 2, "IE"},
                                {TOKEN_HEADLESSAFEMODE, 3, "SME"}};
  const Mode *mode = nullptr;
  for (const Mode &m : kModes) {
    if (run.number == m.token) mode = &m;
  }
  if (mode == nullptr) {
    run.refuse("Set BIOS Boot Mode failed");
    return;
  }
  uint32_t status = run.adapter->setBIOSBootMode(mode->code);
  // The update is ended only after the mode was accepted. Either call's failure ends up in the
  // same status and gives the same failure row.
  if (status == 0) status = run.adapter->endBIOSDataUpdate();
  run.special = true;
  run.status = static_cast<int32_t>(status);
  if (status != 0) {
    run.failure(status, "Set BIOS Boot Mode failed");
  } else {
    run.success(mode->shown);
  }
}

void setDeviceExposure(SetRun &run, const Setting &) {
  // The value is sent as one byte, so the byte's range is checked first, with negatives refused
  // through the unsigned cast. The second check then applies the controller's own limit: with
  // max_lds at 64, 100 passes the first and fails the second.
  if (static_cast<uint32_t>(run.number) > 255) {
    run.refuse("Valid range for  Maximum device is from 0 to 255");
    return;
  }
  if (static_cast<uint32_t>(run.number) > run.info.max_lds) {
    run.refuse(numberText("MaxLDs supported by the Controller is %d", run.info.max_lds));
    return;
  }
  uint32_t status = run.adapter->setbiosDeviceExposure(static_cast<uint8_t>(run.number));
  if (status == 0) status = run.adapter->endBIOSDataUpdate();
  run.special = true;
  run.status = static_cast<int32_t>(status);
  if (status != 0) {
    run.failure(status, "setbios Device exposure failed");
  } else {
    run.success(numberText("%d", run.number));
  }
}

void setSesMonitoring(SetRun &run, const Setting &) {
  if (run.adapter->isSupportDisableSESMonitoring() != 1) {
    run.refuse("Controller does not support sesMonitoring");
    return;
  }
  // The call sets the disabled state, so the word is inverted: "ON" sends 0 and anything else
  // sends 1.
  const uint32_t status = run.adapter->setDisableSESMonitoring(run.word == "ON" ? 0 : 1);
  run.status = static_cast<int32_t>(status);
  if (status != 0) {
    run.failure(status, "set SesMonitoring failed");
    return;
  }
  run.pending = true;
  run.success(run.word, true);
}

// Takes ON or OFF from the option and the scope from the type item that must follow it. Without
// that item it returns with no row and with skip untouched; an unknown type also makes no row, but
// its item has been counted by then.
void setCopyback(SetRun &run, const Setting &) {
  const KeyValue *typeItem = run.next(1);
  if (typeItem == nullptr || typeItem->getKey() != TOKEN_RAID_TYPE) return;
  run.skip = 1;
  const std::string type = upper(typeItem->getValue());
  const bool on = run.word == "ON";
  uint32_t value = on ? 1 : 0;
  uint32_t status = 0;
  if (type == "ALL") {
    status = run.adapter->setAllCopyback(&value);
  } else if (type == "SMARTSSD" || type == "SMARTHDD") {
    uint32_t disabled = 0;
    // SMART copyback cannot be turned on while copyback as a whole is disabled. Turning it off
    // needs no such check, and if the state cannot be read the request is sent and the controller
    // decides.
    if (on && run.adapter->getCopyBackState(&disabled) == 0 && disabled == 1) {
      run.refuse("Copyback is in disabled state");
      return;
    }
    status = type == "SMARTSSD" ? run.adapter->setSSDSMARTCopyBackState(&value)
                                : run.adapter->setSMARTCopyBackState(&value);
  } else if (type == "CTRL") {
    // The controller-wide call takes a disabled flag, as the read above shows, so ON sends 0 here
    // while the other types send 1 for ON.
    value = on ? 0 : 1;
    status = run.adapter->setCopyBackState(&value);
  } else {
    return;
  }
  run.status = static_cast<int32_t>(status);
  if (status != 0) {
    run.failure(status, fwText(status));
    return;
  }
  run.pending = true;
  run.success(type, true);
}

void setPdFailEventOptions(SetRun &run, const Setting &) {
  // One row per sub-option: its item key, its highest value and the adapter method that sends it.
  // The loop below treats them alike, so a new sub-option with a one-byte value needs only a new
  // row.
  struct Sub {
    uint16_t key;
    const char *label;
    uint32_t max;
    const char *range;
    uint32_t (Adapter::*set)(uint8_t);
    const char *failure;
  };
  static const Sub kSubs[] = {
      {TOKEN_DETECTION_TYPE, "Drive Detection Type", 3,
       "Valid range for Detection Physical drive is from 0 to 3", &Adapter::setPDDgdDetectionType,
       "setPDDgdDetectionType failed"},
      {TOKEN_CORRECTIVE_ACTION, "Drive Corrective Action", 1,
       "Valid range for Drive corrective Action is from 0 to 1",
       &Adapter::setPDDgdCorrectiveAction, "setPDDgdCorrectiveAction failed"},
      {TOKEN_ERROR_THRESOLD, "Drive Error Threshold", 3,
       "Valid range for Drive Error Threshold is from 0 to 3", &Adapter::setPDDgdErrorThreshold,
       "setPDDgdErrorThreshold failed"},
  };
  for (const Sub &sub : kSubs) {
    // The sub-options are independent: a missing, refused or failed one moves on to the next, and
    // those already sent stay in force.
    if (!has(run, sub.key)) continue;
    const int32_t value = numberOf(run, sub.key);
    // A refusal keeps the label of the sub-option before it.
    if (static_cast<uint32_t>(value) > sub.max) {
      run.refuse(sub.range);
      continue;
    }
    run.label = sub.label;
    // The cast to a byte loses nothing, because the check above has limited the value to sub.max,
    // at most 3 in this table.
    const uint32_t status = (run.adapter->*sub.set)(static_cast<uint8_t>(value));
    run.status = static_cast<int32_t>(status);
    if (status != 0) {
      run.failure(status, sub.failure);
      continue;
    }
    run.pending = true;
    run.success(numberText("%d", value), true);
  }
}

void setPerfMode(SetRun &run, const Setting &) {
  // The word is the option's own name when no mode number was typed. The tuning values are then
  // applied to the mode the controller is using.
  const bool modeGiven = run.word != "PERFMODE";
  const bool oem2 = run.oemType == 2;
  struct Tuning {
    uint16_t key;
    const char *label;
    bool valid;  // the sub-option exists under this OEM type
    const char *invalid;
  };
  const Tuning tunings[] = {
      {TOKEN_MAXFLUSHLINES, "Max Flush Lines", true, ""},
      {TOKEN_NUMIOSTOORDER, "Number Order IOs", !oem2, "numOrderIOs is an Invalid option"},
      {TOKEN_MAXPDLATENCYMS, "Number Order IOs", oem2, "maxPDLatency is an Invalid option"}};
  // A tuning value wider than its byte is refused before anything changes, never stored cut.
  for (const Tuning &t : tunings) {
    if (!has(run, t.key) || !t.valid || static_cast<uint32_t>(numberOf(run, t.key)) <= 255) {
      continue;
    }
    run.label = t.label;
    run.refuse("Valid range for " + std::string(t.label) + " is from 0 to 255");
    return;
  }
  // The current mode sits in the low two bits of perf_mode; it is the target unless a mode is
  // typed.
  uint8_t mode = static_cast<uint8_t>(run.info.perf_mode & 3u);
  // The mode is set first: a sub-option refused after it ends the option with the mode kept.
  if (modeGiven) {
    mode = static_cast<uint8_t>(run.number);
    if (((run.info.adapter_operations6 >> 15) & 1u) != 0) {
      // This refusal does not return, so a sub-option that is invalid under this OEM type still
      // gets its own refusal below.
      run.refuse("FW does not support setting Perf Mode");
    } else if (static_cast<uint32_t>(run.number) > 1) {
      run.refuse("Valid range for Performance tuning parameter is from 0 to 1");
      return;
    } else {
      run.label = "Perf Mode";
      const uint32_t status = run.adapter->setPerfMode(mode);
      run.status = static_cast<int32_t>(status);
      if (status != 0) {
        run.failure(status, fwText(status));
        return;
      }
      run.pending = true;
      run.success(numberText("%d", mode), true);
    }
  }
  for (const Tuning &t : tunings) {
    if (!has(run, t.key)) continue;
    run.label = t.label;
    if (!t.valid) {
      run.refuse(t.invalid);
      return;
    }
  }
  // With a mode alone the work is done, and the tuning values are neither read nor written.
  const bool flushGiven = has(run, TOKEN_MAXFLUSHLINES);
  const bool secondGiven = has(run, TOKEN_NUMIOSTOORDER) || has(run, TOKEN_MAXPDLATENCYMS);
  if (!flushGiven && !secondGiven) return;
  uint8_t flushLines = 0;
  uint8_t second = 0;
  // Both values are written in one call, so the present ones are read first; the value that was
  // not typed goes back unchanged.
  run.adapter->getPerfTunerValue(mode, &flushLines, &second);
  // The second value counts 25 ms of latency under OEM type 2, else 10 ordered requests.
  uint32_t secondValue = second * (oem2 ? 25u : 10u);
  if (flushGiven) flushLines = static_cast<uint8_t>(numberOf(run, TOKEN_MAXFLUSHLINES));
  if (has(run, TOKEN_NUMIOSTOORDER)) secondValue = static_cast<uint32_t>(numberOf(run, TOKEN_NUMIOSTOORDER));
  if (has(run, TOKEN_MAXPDLATENCYMS)) secondValue = static_cast<uint32_t>(numberOf(run, TOKEN_MAXPDLATENCYMS));
  // Stops the tuning write after the refused mode above, which reaches this point without
  // returning.
  if (run.failed) return;
  // Converts back to the controller's unit by whole division. Under OEM type 2 a stored 4 reads as
  // 100 ms and returns as 4, while a typed 60 gives 60 / 25 = 2 units. Otherwise 30 requests give
  // 3.
  const uint8_t tuned = static_cast<uint8_t>(secondValue / (oem2 ? 25u : 10u));
  const uint32_t status = run.adapter->setPerfTunerValue(mode, flushLines, tuned);
  run.status = static_cast<int32_t>(status);
  if (status != 0) {
    rowOf(run, "Perf Mode values", status, fwTextElse(status, "setPerfTunerValue failed"));
    return;
  }
  run.pending = true;
  if (flushGiven) rowOf(run, "Max Flush Lines", 0, numberText("%d", flushLines), true);
  if (secondGiven) {
    rowOf(run, oem2 ? "Max PD I/O Latency(ms)" : "Number of Order IOs", 0,
          numberText("%d", secondValue), true);
  }
}

void setJbod(SetRun &run, const Setting &) {
  // The refusal of a controller without JBOD carries the label the option before left.
  if (((run.info.adapter_operations3 >> 11) & 1u) == 0) {
    run.label = run.previousLabel;
    run.refuse("Controller does not support JBOD");
    return;
  }
  const bool on = run.word == "ON";
  // Only turning JBOD off without the force item scans the drives. The first system drive whose
  // scan returns nonzero refuses the option, and the test of run.failed after the loop then keeps
  // the request from being sent.
  if (!on && !has(run, TOKEN_FORCE) && run.manager != nullptr) {
    ArrayList<PhysicalDevice *> *drives = nullptr;
    if (run.manager->getPdList(&drives) == 0 && drives != nullptr) {
      for (uint16_t i = 0; i < drives->getCount(); ++i) {
        PhysicalDevice *pd = drives->get(i);
        uint16_t state = 0;
        if (pd == nullptr || pd->getFwState(&state) != 0 || state != VX_PD_STATE_SYSTEM) continue;
        if (pd->scanPdPartitions() != 0) {
          run.refuse("Drive has OS/FS! Use -force option to confirm");
          break;
        }
      }
    }
  }
  if (run.failed) return;
  uint32_t value = on ? 1 : 0;
  const uint32_t status = run.adapter->setJBODState(&value);
  run.status = static_cast<int32_t>(status);
  if (status != 0) {
    run.failure(status, "setJBODState failed");
    return;
  }
  run.pending = true;
  run.success(run.word, true);
}

// Sends a firmware debug request made of a type, an option and a 64-bit level. Without a type only
// a reset is possible; a type without an option does nothing. Failures here build their own short
// rows instead of using the run's labelled ones.
void setDebug(SetRun &run, const Setting &) {
  auto invalid = [&run]() {
    json::Object row;
    row["Ctrl"] = json::Long(run.ctrl);
    row["Status"] = json::String("Failed");
    row["Description"] = json::String("Invalid Input Parameter");
    run.addFailureObject(row);
    run.status = -1;
  };
  auto send = [&run](uint16_t type, uint8_t option, uint64_t level, const char *shown) {
    const uint32_t status = run.adapter->setFirmwareDebug(type, option, level);
    run.status = static_cast<int32_t>(status);
    if (status != 0) {
      json::Object row;
      row["Ctrl"] = json::Long(run.ctrl);
      row["Status"] = json::String(fwText(status));
      run.addFailureObject(row);
      return;
    }
    run.success(shown);
  };
  if (!has(run, TOKEN_RAID_TYPE)) {
    // Reset is sent as option 3 with type 0. That is why a typed option 3 is refused below: reset
    // is reached only through its own item.
    if (has(run, TOKEN_RESET)) send(0, 3, 0, "RESET");
    return;
  }
  if (!has(run, TOKEN_OPTION)) return;
  const uint32_t type = static_cast<uint32_t>(numberOf(run, TOKEN_RAID_TYPE));
  const uint32_t option = static_cast<uint32_t>(numberOf(run, TOKEN_OPTION));
  // The numbers were cast to unsigned, so negative input also fails these limits. They keep the
  // option within kShown, whose last index is 4.
  if (type > 128 || option == 3 || option > 4) {
    invalid();
    return;
  }
  uint64_t level = 0;
  if (has(run, TOKEN_LEVEL)) {
    // Option 2, shown as "CLEAR", takes no level, so one given with it is refused instead of being
    // ignored.
    if (option == 2) {
      invalid();
      return;
    }
    uint32_t low = 0;
    uint32_t high = 0;
    const std::string text = valueOf(run, TOKEN_LEVEL);
    if (run.cp.ConvertHex(text.c_str(), &low, &high) == 0) {
      // The report is the command's whole answer; nothing after it runs or is written.
      run.ended = true;
      run.endResult = 1;
      return;
    }
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // High 0x1 and low 0x2 give 0x100000002.
    level = static_cast<uint64_t>(high) << 32 | low;
  }
  // Indexed by the option number; the empty slot 3 keeps "DUMP" at 4.
  static const char *const kShown[] = {"", "SET", "CLEAR", "", "DUMP"};
  send(static_cast<uint16_t>(type), static_cast<uint8_t>(option), level, kShown[option]);
}

}  // namespace property
