/*
 * Sets properties of virtual drives, EPDs or JBODs, such as cache policy, name, access or power
 * saving. process() runs openAdapter and readTargets once for the command, then setTarget for each
 * drive, then finish; a Course carries what they share. setTarget builds a DriveRun, which handles
 * the command's options one by one: it begins an update, checks that the controller and the drive
 * allow the change, applies it and adds a result row. Most failures only mark the command as
 * failed, so later options and drives still get their turn, and finish turns that mark and the
 * last status into the answer.
 */
#include "commands/vd/set_vd_prop_cp.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "access/controller.h"
#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/config/add_vd_cp.h"
#include "commands/kit/processor_kit.h"
#include "commands/vd/vd_cp_common.h"
#include "core/app_log.h"
#include "core/run_flags.h"
#include "core/printable_text.h"
#include "core/status.h"
#include "dispatch/cp_controller.h"
#include "dispatch/processor_sets.h"
#include "model/adapter.h"
#include "model/physical_device.h"
#include "model/raid_manager.h"
#include "model/virtual_disk.h"
#include "wire/vki/ctrl_mfc.h"
#include "wire/vki/vx_ld_info.h"
#include "wire/vki/vx_pd_info.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, SetVdPropCp);

using vdcp::fwOr;
using vdcp::has;
using vdcp::intValue;

namespace {

// fillResultRow prints this status as a success, and finish turns it into 0.
constexpr int32_t kRebootNeeded = 116;
// Stands for "no SSD-cache drive found": readTargets searches the list for as long as firstSscd
// has this value.
constexpr uint8_t kNoSscd = 255;
// Counted in bytes: a name of 15 is accepted and one of 16 is refused.
constexpr size_t kMaxName = 15;

// Numbers of texts fetched with getString. Those that go through format() are used as printf
// templates and get one string argument.
enum : int32_t {
  kMsgOneBootDrive = 67,
  kMsgSetFailed = 68,
  kMsgInvalidNumber = 69,
  kMsgGetProp = 70,
  kMsgSetProp = 71,
  kMsgNoBlocked = 72,
  kMsgSetVdProperty = 73,
  kMsgNameTooLong = 74,
  kMsgNameControlCharacter = 123,
  kMsgGwPerVd = 75,
  kMsgNoForce512e = 78,
  kMsgNo512e = 79,
};

// Bit 27 of the word getVdAllowedOps fills.
constexpr uint32_t kAllowedHostAccess = 1u << 27;

// The template may hold at most one %s, as only one argument is passed. A result longer than 199
// characters is cut.
std::string format(const char *tmpl, const char *word) {
  char text[200];
  std::snprintf(text, sizeof text, tmpl, word);
  return text;
}

// These keys say which drives are meant. setTarget skips them, so they are not taken for
// properties.
bool isObjectKey(uint16_t key) {
  return key == TOKEN_OBJ_CONTROLLER || key == TOKEN_OBJ_VD || key == TOKEN_OBJ_EPD ||
         key == TOKEN_OBJ_JBOD;
}

// One drive's run through its property options.
struct DriveRun {
  // setTarget fills these members by position, so their order has to match its initialiser list.
  // The reference members point into the Course, which is how failed, wtMode and lastStatus last
  // from one drive to the next.
  SetVdPropCp &cp;
  json::Array &rows;
  KeyValueList &options;
  CpController *controller;
  RaidManager *manager;
  Adapter *adapter;
  VirtualDisk *vd;
  uint8_t targetId;
  const char *word;        // VD, EPD or JBOD
  const VX_MFC_DEFAULTS &mfc;
  uint8_t firstSscd;
  bool &failed;
  bool &wtMode;
  uint32_t &lastStatus;
  // Read anew by handle() before each option. Cache options change only their own bits of it, so
  // an earlier one of the same command is kept.
  uint8_t defaultCache = 0;
  // A failing unmap-capability read ends the command with its status.
  int32_t stop = 0;

  void row(const std::string &property, const std::string &value, int32_t code,
           const std::string &message) {
    json::Object r;
    cp.fillResultRow(targetId, property, value, code, message, r);
    rows.Insert(r);
    // Only the mark is set here, not lastStatus: a refusal made before any write leaves the last
    // operation's status as it was.
    if (code != 0) failed = true;
  }

  // A setter's change written with the block: one row either way.
  void apply(const std::string &property, const std::string &value, uint32_t setter,
             const std::string &setterFailure, const std::string &writeFailure) {
    // The setter is an argument, so it has already run and only its status arrives here. It
    // changed the block that handle() opened with beginUpdate(), and endUpdate() writes that block
    // only if the setter succeeded.
    lastStatus = setter;
    if (setter != 0) {
      row(property, value, vdcp::codeOf(setter), fwOr(vdcp::codeOf(setter), setterFailure));
      return;
    }
    const uint32_t written = vd->endUpdate();
    lastStatus = written;
    if (written != 0) {
      row(property, value, vdcp::codeOf(written), fwOr(vdcp::codeOf(written), writeFailure));
      return;
    }
    row(property, value, 0, "-");
  }

  // An answer of the firmware that stands on its own (no block write).
  void direct(const std::string &property, const std::string &value, uint32_t status,
              const std::string &failure) {
    // For calls that act at once, such as hiding a drive or securing it; endUpdate() is not called
    // after them.
    lastStatus = status;
    row(property, value, vdcp::codeOf(status),
        status != 0 ? fwOr(vdcp::codeOf(status), failure) : "-");
  }

  // Handles one option; false ends this drive's options.
  bool handle(KeyValue &option);

  void writeCache(int32_t value);
  void hostAccess(int32_t value);
  void accessPolicy(int32_t value);
  void pdCache(int32_t value);
  void name(KeyValue &option);
  void gw(int32_t value);
  void unmap(int32_t value);
  bool cacheBypass(KeyValue &option);
  void emulation(KeyValue &option);
  void ssdCaching(int32_t value);
  void security(int32_t value);
  void hidden(int32_t value);
  void bootDrive(int32_t value);
  void pi(int32_t value);
};

void DriveRun::writeCache(int32_t value) {
  // Starts from the current default policy so that the read and I/O bits survive. WB sets
  // write-back and clears the bad-BBU bit, AWB and FWB set both, and any other value clears both
  // and is shown as WT.
  uint8_t policy = defaultCache;
  const char *label = "WT";
  std::string writeFailure = format(vdcp::words()->getString(kMsgSetProp), word);
  if (value == TOKEN_WB) {
    policy = static_cast<uint8_t>((policy & ~VX_LD_CACHE_BAD_BBU) | VX_LD_CACHE_WRITE_BACK);
    label = "WB";
    writeFailure = vdcp::words()->getString(kMsgSetVdProperty);
  } else if (value == TOKEN_AWB || value == TOKEN_FWB) {
    policy = static_cast<uint8_t>(policy | VX_LD_CACHE_WRITE_BACK | VX_LD_CACHE_BAD_BBU);
    label = "AWB";
  } else {
    policy = static_cast<uint8_t>(policy & ~(VX_LD_CACHE_WRITE_BACK | VX_LD_CACHE_BAD_BBU));
  }
  apply("wrCache", label, vd->setdefaultCachePolicy(policy), "Failed to set Cache Policy",
        writeFailure);
  // After a WB that was written, the policy in force is read back. If it lacks the write-back bit,
  // the drive still runs write-through, and wtMode makes finish say so. A failed read adds no
  // notice.
  if (value == TOKEN_WB && lastStatus == 0) {
    uint8_t current = 0;
    if (vd->getCurrentCachePolicy(&current) == 0 && (current & VX_LD_CACHE_WRITE_BACK) == 0) wtMode = true;
  }
}

void DriveRun::hostAccess(int32_t value) {
  // Any other value is passed over without a row.
  if (value != TOKEN_NONSHARED && value != TOKEN_SHARED) return;
  const char *label = value == TOKEN_NONSHARED ? "ExclusiveAccess" : "SharedAccess";
  uint8_t nodes = 0;
  // A failed read counts as no nodes, so it ends in the "not supported" row below; the option
  // needs at least two nodes.
  if (adapter->getMaxHANodes(&nodes) != 0) nodes = 0;
  if (nodes < 2) {
    row("HostAccess", "-", kStatusSignedFailure, "This feature is not supported on this Controller");
    return;
  }
  // A controller that does not validate operations leaves the word unfilled: the firmware
  // decides then.
  uint32_t ops = ~0u;
  if (uint32_t s = vd->getVdAllowedOps(&ops)) {
    row("HostAccess", "-", vdcp::codeOf(s), "Fail to Get VD Allowed operation");
    return;
  }
  // The starting value has all bits set, so a word that was left unfilled passes this test.
  if ((ops & kAllowedHostAccess) == 0) {
    row("HostAccess", "-", kStatusSignedFailure, "SharedAccess/ExclusiveAccess option not Allowed");
    return;
  }
  apply("HostAccess", label, vd->setNonShared(value == TOKEN_NONSHARED ? 1 : 0),
        "Failed to set Host Access Policy", "Failed to set Host Access Policy");
}

void DriveRun::accessPolicy(int32_t value) {
  const std::string failure = format(vdcp::words()->getString(kMsgSetProp), word);
  if (value == TOKEN_RMV_BLKD) {
    uint8_t configured = 0, current = 0, status = 0;
    // A block can be removed only if the drive is blocked now (current 3) without being configured
    // so (not 3) and the policy status is 1. The three reads are chained, so a failed one counts
    // as not blocked.
    const bool blocked = vd->getAccessPolicy(&configured) == 0 &&
                         vd->getCurrentAccessPolicy(&current) == 0 &&
                         vd->getAccessPolicyStatus(&status) == 0 && configured != 3 &&
                         current == 3 && status == 1;
    if (!blocked) {
      row("AccPolicy", "RmvBlkd", kStatusSignedFailure, format(vdcp::words()->getString(kMsgNoBlocked), word));
      return;
    }
    apply("AccPolicy", "RmvBlkd", vd->setRemoveBlockedAccess(false), "Failed to set Access Policy",
          failure);
    return;
  }
  // Policy codes are 0 for RW, 2 for RO and 3 for Blocked. RO is the starting point, so it also
  // applies to any value that is neither of the other two.
  uint8_t policy = 2;
  const char *label = "RO";
  if (value == TOKEN_ACCESS_RW) {
    policy = 0;
    label = "RW";
  } else if (value == TOKEN_ACCESS_BLK) {
    policy = 3;
    label = "Blocked";
  }
  apply("AccPolicy", label, vd->setAccessPolicy(policy), "Failed to set Access Policy", failure);
}

void DriveRun::pdCache(int32_t value) {
  // Only On and Off go through the SSD check; going back to the default is always tried.
  if (value == TOKEN_ON || value == TOKEN_OFF) {
    uint8_t blocked = 0;
    if (uint32_t s = adapter->isBlockSSDWriteCacheChange(&blocked)) {
      row("PdCac", "-", vdcp::codeOf(s), fwOr(vdcp::codeOf(s), "Failed to set PDCache Policy"));
      return;
    }
    // The controller forbids changing the write cache of SSDs, so one solid-state member is enough
    // to refuse the whole drive. Without the flag the member list is not even fetched.
    if (blocked) {
      ArrayList<PhysicalDevice *> drives(32);
      if (uint32_t s = manager->getPdListInLd(&drives, targetId)) {
        row("PdCac", "-", vdcp::codeOf(s), fwOr(vdcp::codeOf(s), "Failed to set PDCache Policy"));
        return;
      }
      for (uint16_t i = 0; i < drives.getCount(); ++i) {
        uint8_t type = 0;
        if (drives.get(i) != nullptr && drives.get(i)->getPhyDeviceType(&type) == 0 &&
            type == VX_PD_MEDIA_SOLID_STATE) {
          row("PdCac", "-", kStatusSignedFailure, "SSD Physical drive is present");
          return;
        }
      }
    }
    const bool on = value == TOKEN_ON;
    // The setter takes 1 for on and 2 for off, while 0, used further down, is the default. Passing
    // the bool itself would turn "off" into "default".
    apply("PdCac", on ? "On" : "Off", vd->setDiskCachePolicy(on ? 1 : 2),
          "Failed to set PDCache Policy", "Failed to set VD Property");
    return;
  }
  apply("PdCac", "Default", vd->setDiskCachePolicy(0), "Failed to set PDCache Policy",
        vdcp::words()->getString(kMsgSetVdProperty));
}

void DriveRun::name(KeyValue &option) {
  const std::string text = option.getValue();
  if (text.size() > kMaxName) {
    row("Name", "-", kStatusSignedFailure, vdcp::words()->getString(kMsgNameTooLong));
    return;
  }
  // The firmware keeps the name and every report shows it again: nothing a terminal takes for
  // a command is stored.
  if (holdsControlCharacter(text)) {
    row("Name", "-", kStatusSignedFailure, vdcp::words()->getString(kMsgNameControlCharacter));
    return;
  }
  // Reached only with a name of at most 15 bytes and no control characters; the row shows the name
  // as it was set.
  apply("Name", text, vd->setName(text.c_str()), "Failed to set Name ",
        vdcp::words()->getString(kMsgSetVdProperty));
}

void DriveRun::gw(int32_t value) {
  uint8_t flag = 0;
  // The checks run from general to specific: power saving on virtual drives, then the options
  // byte, then the cached variant for the maximum setting. A failed query gives a row and nothing
  // is set.
  if (uint32_t s = adapter->isPsSupportedOnVDs(&flag)) {
    row("GW", "-", vdcp::codeOf(s), fwOr(vdcp::codeOf(s), "Failed to set GW Property"));
    return;
  }
  if (!flag) {
    row("GW", "-", kStatusSignedFailure, "GW not Supported");
    return;
  }
  uint8_t options = 0;
  if (uint32_t s = adapter->isPowerSavingsSupported(&options)) {
    row("GW", "-", vdcp::codeOf(s), fwOr(vdcp::codeOf(s), "Failed to set GW Property"));
    return;
  }
  // Bit 3 refuses a setting per drive, except when the byte is 255: 0x08 is refused, but 255
  // passes although it has the same bit.
  if (options != 255 && (options & 0x08) != 0) {
    row("GW", "-", kStatusSignedFailure, format(vdcp::words()->getString(kMsgGwPerVd), word));
    return;
  }
  // Policy 6 with "MaxNoCache" is what remains when none of the named values below matches.
  uint8_t policy = 6;
  const char *label = "MaxNoCache";
  if (value == TOKEN_DEFAULT) {
    policy = 0;
    label = "Default";
  } else if (value == TOKEN_MUXAUTO) {
    policy = 1;
    label = "Auto";
  } else if (value == TOKEN_NONE) {
    policy = 254;
    label = "None";
  } else if (value == TOKEN_MAX) {
    uint8_t withCache = 0;
    if (uint32_t s = adapter->getSupportPSMaxWithCache(&withCache)) {
      row("GW", "Maximum", vdcp::codeOf(s), fwOr(vdcp::codeOf(s), "Failed to set GW Property"));
      return;
    }
    // The maximum depends on the controller: 2 if it supports the variant with cache, else 6, the
    // same policy as MaxNoCache but with the label "Maximum".
    policy = withCache ? 2 : 6;
    label = "Maximum";
  }
  apply("GW", label, vd->setPowerPolicy(policy), "Failed to set GW Policy",
        format(vdcp::words()->getString(kMsgSetProp), word));
}

// The unmap setting: a reboot-needed answer counts as success here.
void DriveRun::unmap(int32_t value) {
  const bool on = value == TOKEN_ON;
  const char *label = on ? "ON" : "OFF";
  uint8_t supported = 0;
  if (uint32_t s = adapter->isUnmapVDSupported(&supported)) {
    // No row is made here. handle() answers false because of stop, setTarget returns it, and
    // process() ends the command without going to the other drives or to finish.
    stop = vdcp::codeOf(s);
    return;
  }
  if (!supported) {
    row("SCSI Unmap", label, kStatusSignedFailure, "SCSI Unmap not supported.");
    return;
  }
  uint8_t enabled = 0;
  if (uint32_t s = adapter->getScsiUnmap(&enabled)) {
    row("SCSI Unmap", label, vdcp::codeOf(s),
        format("Failed to get %s Unmap Configuration.", vdcp::words()->strCtrlObj));
    return;
  }
  if (!enabled) {
    row("SCSI Unmap", label, kStatusSignedFailure, format("Unmap is disabled on the %s.", vdcp::words()->strCtrlObj));
    return;
  }
  uint32_t s = vd->setScsiUnmap(on ? 1 : 0);
  // The block is written only if the setter accepted the value; either status ends up in s.
  if (s == 0) s = vd->endUpdate();
  lastStatus = s;
  if (s == 0 || s == kRebootNeeded) {
    // The row is inserted directly because row() would mark the command as failed for any code
    // other than 0, and 116 is a success here.
    json::Object r;
    cp.fillResultRow(targetId, "SCSI Unmap", label, vdcp::codeOf(s),
                     fwOr(vdcp::codeOf(s), "SCSI Unmap Enable"), r);
    rows.Insert(r);
    return;
  }
  row("SCSI Unmap", label, vdcp::codeOf(s), fwOr(vdcp::codeOf(s), "Failed to set SCSI Unmap."));
}

// Size and mode go together; a value out of range ends the drive's options.
bool DriveRun::cacheBypass(KeyValue &option) {
  const std::string text = option.getValue();
  // The checks that follow refuse with true, so the drive's other options still run; only a value
  // out of range answers false.
  uint8_t supported = 0;
  if (adapter->isCbsupported(&supported) != 0 || !supported) {
    row("Cachebypass", text, kStatusSignedFailure, "Cachebypass is not supported on the Controller..");
    return true;
  }
  uint32_t state = 0;
  // Only a state that was read and equals 1 refuses; if the state cannot be read, the setting is
  // still tried.
  if (adapter->getCacheBypassState(&state) == 0 && state == 1) {
    row("Cachebypass", text, kStatusSignedFailure, "CacheBypass is disabled on controller");
    return true;
  }
  if (!has(options, TOKEN_CACHEBYPASSSIZE) || !has(options, TOKEN_CACHEBYPASSMODE)) {
    row("Cachebypass", text, kStatusSignedFailure, "cbsize and cbmode are given together");
    return true;
  }
  // Both values are read from the command rather than from the option passed in, because one
  // setter call takes the pair. Size may be 0 to 2 and mode 0 to 7.
  const int32_t size = intValue(options, TOKEN_CACHEBYPASSSIZE);
  const int32_t mode = intValue(options, TOKEN_CACHEBYPASSMODE);
  if (mode < 0 || mode > 7) {
    row("Cachebypass", text, kStatusSignedFailure, "range 0<=val<=7");
    return false;
  }
  if (size < 0 || size > 2) {
    row("Cachebypass", text, kStatusSignedFailure, "range 0<=val<=2");
    return false;
  }
  // The empty value is printed as "-" by fillResultRow.
  apply("Cachebypass", "", vd->setCachebypassType(static_cast<uint8_t>(size), static_cast<uint8_t>(mode)),
        "Failed to set Cachebypass", "Failed to set Cachebypass.");
  return true;
}

void DriveRun::emulation(KeyValue &option) {
  const std::string text = option.getValue();
  const int32_t value = option.getIntValue();
  uint8_t flag = 0;
  // Value 2 means forced emulation, which the controller must support. The && keeps the query from
  // being made for other values.
  if (value == 2 && (adapter->isForceEmulationSupported(&flag) != 0 || !flag)) {
    row("Emulation Type", text, kStatusSignedFailure, vdcp::words()->getString(kMsgNoForce512e));
    return;
  }
  if (value < 0 || value > 2) {
    row("Emulation Type", text, kStatusSignedFailure, "Invalid Emulation Type.");
    return;
  }
  // Value 0 needs this bit in the manufacturing defaults. readTargets fills mfc only when the
  // command has an emulation option, so the bit is meaningful here but would not be elsewhere.
  if (value == 0 && (mfc.mfc_options & (1u << VX_MFC_OPTION_BIT_NO_512E_EMULATION)) == 0) {
    row("Emulation Type", text, kStatusSignedFailure, vdcp::words()->getString(kMsgNo512e));
    return;
  }
  if (adapter->isSupportEmulatedDrives(&flag) != 0 || !flag) {
    row("Emulation Type", text, kStatusSignedFailure, vdcp::words()->getString(kMsgNo512e));
    return;
  }
  // Two settings make up one value, given as force and type: 0 is 0 and 0, 1 is 0 and 1, and 2 is
  // 1 and 0. The type is set only if the force flag was accepted, and apply() then writes both
  // together.
  uint32_t s = vd->setForceEmulation(value == 2 ? 1 : 0);
  if (s == 0) s = vd->setEmulationType(value == 2 ? 0 : static_cast<uint8_t>(value));
  apply("Emulation Type", text, s, "Failed to set Emulation Type.", "Failed to set Emulation Type.");
}

void DriveRun::ssdCaching(int32_t value) {
  // The work is done by the add-drive processor of this controller's type. It lives only for this
  // call, and without one the option is passed over with no row.
  std::unique_ptr<AddVDCp> add(AddVDCp::create(controller != nullptr ? controller->getType() : 0));
  if (add == nullptr || (value != TOKEN_ON && value != TOKEN_OFF)) return;
  const bool on = value == TOKEN_ON;
  // The association list is the SSD-cache drive's: a disable edits the same list.
  const int32_t s = add->enblDsblSSDCaching(targetId, on, controller, firstSscd);
  lastStatus = static_cast<uint32_t>(s);
  if (s == 0) {
    row("SSDCaching", on ? "On" : "Off", 0, "-");
    return;
  }
  // The operation records its status and description as the command's: take them back.
  const int32_t code = commandResult != 0 ? commandResult : s;
  std::string text = cp.takeDescription();
  if (text.empty()) text = on ? "Failed to enable SSD caching" : "Failed to disable SSD caching";
  // Reset so that one drive's failure is not left standing as the result of the whole command;
  // row() records it for this drive instead.
  commandResult = 0;
  row("SSDCaching", on ? "On" : "Off", code, text);
}

void DriveRun::security(int32_t value) {
  uint8_t valid = 0;
  // Asked before the value is looked at, so a drive that cannot be secured answers "Not allowed"
  // for Off as well.
  if (vd->isVdValidToMakeSecure(&valid) != 0 || !valid) {
    row("Security", "-", kStatusSignedFailure, "Not allowed");
    return;
  }
  if (value == TOKEN_ON) {
    direct("Security", "On", vd->LdMakeSecure(), "Failed to enable security");
  } else if (value == TOKEN_OFF) {
    // Securing a drive goes one way here: Off makes a failure row and no call to the drive.
    row("Security", "Off", kStatusSignedFailure, "disabling security is not supported");
  }
}

void DriveRun::hidden(int32_t value) {
  if (value == TOKEN_ON) {
    direct("Hidden", "On", vd->HideVD(), "Failed to hide");
  } else if (value == TOKEN_OFF) {
    direct("Hidden", "Off", vd->UnHideVD(), "Failed to unhide");
  }
}

void DriveRun::bootDrive(int32_t value) {
  const char *label = value == TOKEN_ON ? "On" : value == TOKEN_OFF ? "Off" : "";
  // The boot setting is changed between a begin and an end call. Each step runs only if those
  // before it succeeded, so a failed change is not completed, and s keeps the first failure for
  // the row.
  uint32_t s = adapter->beginBIOSDataUpdate();
  if (s == 0 && value == TOKEN_ON) s = adapter->setBootVd(vd);
  if (s == 0 && value == TOKEN_OFF) s = adapter->unsetBootVd();
  if (s == 0) s = adapter->endBIOSDataUpdate();
  direct("Boot Drive", label, s, "Failed to modify Boot Drive setting.");
}

void DriveRun::pi(int32_t value) {
  // Hides the member of the same name: in this method word is the feature's name, used as the
  // property and in the messages, not VD, EPD or JBOD.
  const char *word = vdcp::words()->strObjPi;
  uint8_t supported = 0;
  if (adapter->isPISupported(&supported) != 0 || supported != 1) {
    row(word, "-", kStatusSignedFailure, "Not Supported");
    return;
  }
  if (value == TOKEN_OFF) {
    direct(word, "Off", vd->disablePI(), format("Failed to disable %s", word));
  } else if (value == TOKEN_ON) {
    row(word, "On", kStatusSignedFailure, format("Enabling %s is not supported", word));
  }
}

bool DriveRun::handle(KeyValue &option) {
  const uint16_t key = option.getKey();
  // An update is begun for each option, whatever its key, so each change is written and reported
  // alone. If that fails, the row has "-" for property and value, and true lets the next option
  // try.
  if (uint32_t s = vd->beginUpdate()) {
    lastStatus = s;
    row("", "", vdcp::codeOf(s), fwOr(vdcp::codeOf(s), format(vdcp::words()->getString(kMsgGetProp), word)));
    return true;
  }
  if (uint32_t s = vd->getDefaultCachePolicy(&defaultCache)) {
    lastStatus = s;
    row("", "", vdcp::codeOf(s), fwOr(vdcp::codeOf(s), "Failed to get Cache Policy"));
    return true;
  }
  appLog(AppLogLevel::EVERYTHING, "SetVdPropCp::process processing key=%d", key);
  const int32_t value = option.getIntValue();
  switch (key) {
    case TOKEN_WRITE_CACHE: writeCache(intValue(options, TOKEN_WRITE_CACHE)); break;
    case TOKEN_HOSTACCESS: hostAccess(intValue(options, TOKEN_HOSTACCESS)); break;
    case TOKEN_RC: {
      // Only TOKEN_RAN turns read-ahead off. The read bits are cleared in both cases before the
      // new one is added, and the write and I/O bits stay as they were.
      const bool none = intValue(options, TOKEN_RC) == TOKEN_RAN;
      const uint8_t policy = static_cast<uint8_t>((defaultCache & ~VX_LD_CACHE_READ_MASK) |
                                                  (none ? 0 : VX_LD_CACHE_READ_AHEAD));
      apply("rdCache", none ? "NoRA" : "RA", vd->setdefaultCachePolicy(policy),
            "Failed to set Cache Policy", "Failed to set Cache Policy");
      break;
    }
    case TOKEN_IOPOLICY: {
      // One bit decides: TOKEN_CIO sets cached I/O, and any other value clears it and is shown as
      // Direct.
      const bool cached = intValue(options, TOKEN_IOPOLICY) == TOKEN_CIO;
      const uint8_t policy = static_cast<uint8_t>(cached ? defaultCache | VX_LD_CACHE_CACHED_IO
                                                         : defaultCache & ~VX_LD_CACHE_CACHED_IO);
      apply("IoPolicy", cached ? "Cached" : "Direct", vd->setdefaultCachePolicy(policy),
            "Failed to set Cache Policy", "Failed to set Cache Policy");
      break;
    }
    case TOKEN_ACCPOLICY: accessPolicy(intValue(options, TOKEN_ACCPOLICY)); break;
    case TOKEN_PDCACHE: pdCache(intValue(options, TOKEN_PDCACHE)); break;
    case TOKEN_NAME: {
      KeyValue *first = options.getValue(TOKEN_NAME, 0);
      if (first != nullptr) name(*first);
      break;
    }
    case TOKEN_GW: gw(intValue(options, TOKEN_GW)); break;
    case TOKEN_AUTOBGI: {
      const int32_t v = intValue(options, TOKEN_AUTOBGI);
      if (v == TOKEN_ON || v == TOKEN_OFF) {
        // The setter is the negative of the option: On passes 0 to setNoBgi and Off passes 1.
        apply("AutoBGI", v == TOKEN_ON ? "On" : "Off", vd->setNoBgi(v == TOKEN_ON ? 0 : 1),
              v == TOKEN_ON ? "Failed to enable AutoBGI" : "Failed to disable AutoBGI",
              v == TOKEN_ON ? "Failed to enable AutoBGI" : "Failed to disable AutoBGI");
      }
      break;
    }
    case TOKEN_SSDCACHING: ssdCaching(intValue(options, TOKEN_SSDCACHING)); break;
    case TOKEN_SECURITY: security(intValue(options, TOKEN_SECURITY)); break;
    case TOKEN_HIDE: hidden(intValue(options, TOKEN_HIDE)); break;
    // The only option that can end the command, through stop; a plain failure row lets the next
    // option run.
    case TOKEN_UNMAP: unmap(intValue(options, TOKEN_UNMAP)); return stop == 0;
    case TOKEN_BOOTDRIVE: bootDrive(intValue(options, TOKEN_BOOTDRIVE)); break;
    case TOKEN_PI: pi(intValue(options, TOKEN_PI)); break;
    // When both cache bypass options are given, the size does the work for the pair and the mode
    // is skipped below, so the pair is written and reported once.
    case TOKEN_CACHEBYPASSSIZE: return cacheBypass(option);
    case TOKEN_CACHEBYPASSMODE:
      // The mode goes with the size's option; alone it is refused there.
      if (!has(options, TOKEN_CACHEBYPASSSIZE)) return cacheBypass(option);
      break;
    case TOKEN_EMULATION_TYPE: emulation(option); break;
    default: (void)value; break;
  }
  return true;
}

}  // namespace

void SetVdPropCp::fillResultRow(uint8_t targetId, const std::string &property,
                                const std::string &value, int32_t code, const std::string &message,
                                json::Object &row) {
  // A change that waits for a reboot succeeded; its row still carries the code and the message.
  kit::ResultRow(row, kit::ResultRow::Continued{})
      .number(targetIsVd_ ? "VD" : epdNotJbod_ ? "EPD" : "JBOD", targetId)
      .text("Property", property.empty() ? "-" : property)
      .text("Value", value.empty() ? "-" : value)
      .status(code == 0 || code == kRebootNeeded)
      .errCd(code)
      .errMsg(code == 0 ? "-" : message);
}

int32_t SetVdPropCp::validateIsVDorEPD(VirtualDisk *vd, bool targetIsVd,
                                       const std::string &property, bool all, uint16_t targetId,
                                       bool epdNotJbod) {
  appLog(AppLogLevel::INFO, "Entering SetVdPropCp::validateIsVDorEPD validating ldno=%d", targetId);
  // A null drive counts as an EPD, so it fails when a VD was asked for.
  const bool epd = vd == nullptr || vd->isVolumeEPD();
  if (!epd == targetIsVd) return 0;
  // With "all", a drive of the other kind is passed over without a row, since the user did not
  // name it.
  if (all) return kStatusSignedFailure;
  // The kinds differ at this point, so the word names what was asked for: an EPD found where a VD
  // was wanted gives the VD word.
  const char *word = epd ? vdcp::words()->strVdObj : epdNotJbod ? "EPD" : "JBOD";
  json::Object row;
  fillResultRow(static_cast<uint8_t>(targetId), property, "", kStatusSignedFailure, format("Invalid %s number", word), row);
  detailedStatus->Insert(row);
  return kStatusSignedFailure;
}

// What the whole command carries from drive to drive.
struct SetVdPropCp::Course {
  // options and controller outlive the Course, which process() keeps on its stack for one command.
  // openAdapter fills adapter and count, and readTargets the members from all to firstSscd.
  KeyValueList &options;
  CpController *controller;
  RaidManager *manager;
  Adapter *adapter = nullptr;
  uint8_t count = 0;
  bool all = false;
  const char *word = nullptr;  // VD, EPD or JBOD
  uint16_t numberKey = 0;
  uint32_t targets = 0;
  VX_MFC_DEFAULTS mfc = {};
  ArrayList<VirtualDisk *> *vds = nullptr;
  uint8_t firstSscd = kNoSscd;
  bool failed = false;
  bool wtMode = false;
  uint32_t lastStatus = 0;
};

int32_t SetVdPropCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering SetVdPropCp::process");
  // Start values for the rows made before readTargets has found out which kind of drive the
  // command names.
  targetIsVd_ = false;
  epdNotJbod_ = true;
  showDetailedStatus = true;
  // Must come before the options are built from *command.
  if (command == nullptr) return handleOuput(-1, "Set Properties failed");
  KeyValueList options(*command);

  kit::Session session;
  if (!session.open(*this, controller, {"Set Properties failed", nullptr})) return session.ended();
  Course course{options, controller, session.manager};
  int32_t result = 0;
  // The order matters: readTargets uses the adapter and count that openAdapter left in the Course,
  // and the || keeps it from running if that failed. Both have set result by then.
  if (!openAdapter(course, &result) || !readTargets(course, command, &result)) return result;
  for (uint32_t i = 0; i < course.targets; ++i) {
    const int32_t stop = setTarget(course, i);
    // Not 0 only when the unmap capability could not be read. A drive that failed otherwise
    // answers 0 and leaves its mark in course.failed.
    if (stop != 0) return stop;
  }
  return finish(course);
}

bool SetVdPropCp::openAdapter(Course &course, int32_t *result) {
  *result = kStatusSignedFailure;
  if (uint32_t s = course.manager->getAdapter(&course.adapter); s != 0 || course.adapter == nullptr) {
    // A manager that answers 0 but gives no adapter still has to end as a failure, so -1 takes the
    // place of the status.
    const int32_t code = s != 0 ? vdcp::codeOf(s) : -1;
    handleOuput(code, fwOr(code, "Set Properties failed"));
    return false;
  }
  uint32_t oem = 0;
  if (course.adapter->getOem(&oem) != 0) oem = 0;
  if (has(course.options, TOKEN_WRITE_CACHE)) {
    const int32_t cache = intValue(course.options, TOKEN_WRITE_CACHE);
    // An OEM value of 2 takes FWB and refuses AWB, and any other value does the reverse.
    // writeCache later sets the same bits for both. An unreadable OEM counts as 0 and so takes
    // AWB.
    if ((oem == 2 && cache == TOKEN_AWB) || (oem != 2 && cache == TOKEN_FWB)) {
      *result = handleOuput(-1, "Unsupported writecache option");
      return false;
    }
  }
  if (uint32_t s = course.manager->getVdCount(&course.count)) {
    handleOuput(vdcp::codeOf(s), fwOr(vdcp::codeOf(s), "Set Properties failed"));
    return false;
  }
  return true;
}

bool SetVdPropCp::readTargets(Course &course, CmdObject *command, int32_t *result) {
  KeyValueList &options = course.options;
  *result = kStatusSignedFailure;
  // Must be known before the word is chosen, because validateVDorEPDList gives only VD or not VD.
  epdNotJbod_ = !has(options, TOKEN_OBJ_JBOD);
  if (validateVDorEPDList(course.controller, command, "Start", &targetIsVd_, &course.all) == -1) return false;
  course.word = targetIsVd_ ? vdcp::words()->strVdObj : epdNotJbod_ ? "EPD" : "JBOD";
  course.numberKey = targetIsVd_ ? TOKEN_OBJ_VD : TOKEN_OBJ_EPD;
  // With "all" this is the controller's drive count, otherwise the number of values given;
  // setTarget reads its index accordingly.
  course.targets = course.all ? course.count : static_cast<uint32_t>(options.getCount(course.numberKey));

  // Only one drive can be the boot drive. "All" is refused whatever the number of drives, while
  // Off is not limited.
  if (has(options, TOKEN_BOOTDRIVE) && intValue(options, TOKEN_BOOTDRIVE) == TOKEN_ON &&
      (course.all || course.targets >= 2)) {
    *result = handleOuput(-1, format(vdcp::words()->getString(kMsgOneBootDrive), course.word));
    return false;
  }
  if (has(options, TOKEN_EMULATION_TYPE)) course.adapter->copyMfcDefaults(&course.mfc);
  ArrayList<VirtualDisk *> *vds = nullptr;
  if (course.manager->getVdList(&vds) != 0 || vds == nullptr) {
    handleOuput(-1, format(vdcp::words()->getString(kMsgSetFailed), course.word));
    return false;
  }
  course.vds = vds;
  // Sorted before the search below, so the first SSD-cache drive, and with "all" the order of the
  // result rows, follow the sorted list.
  course.manager->sortVdList(vds);
  for (uint16_t i = 0; i < vds->getCount() && course.firstSscd == kNoSscd; ++i) {
    if (vds->get(i) != nullptr && vds->get(i)->isVdSSCD()) {
      course.firstSscd = static_cast<uint8_t>(vdNumber(vds->get(i)));
    }
  }
  // More than one name cannot be meant for one drive: nothing is done.
  if (options.getCount(TOKEN_NAME) > 1) {
    KeyValue *second = options.getValue(TOKEN_NAME, 1);
    // The row needs a drive number although no drive was touched: the first of the list with
    // "all", or 0 if there is none, else the first one named.
    const uint8_t first = course.all ? (vds->getCount() > 0 && vds->get(0) != nullptr
                                            ? static_cast<uint8_t>(vdNumber(vds->get(0))) : 0)
                                     : static_cast<uint8_t>(intValue(options, course.numberKey, 0));
    json::Object row;
    fillResultRow(first, "Name", second != nullptr ? second->getValue() : "",
                  kStatusSignedFailure, "Multiple names not accepted.", row);
    detailedStatus->Insert(row);
    handleOuput(1, "");
    return false;
  }
  // The count and the list come from separate calls. Cutting the larger count keeps setTarget's
  // index inside the list; named targets index the options instead and are left alone.
  if (course.all && course.targets > vds->getCount()) course.targets = vds->getCount();
  return true;
}

int32_t SetVdPropCp::setTarget(Course &course, uint32_t i) {
  uint8_t targetId = 0;
  if (course.all) {
    if (course.vds->get(static_cast<uint16_t>(i)) == nullptr) return 0;
    targetId = static_cast<uint8_t>(vdNumber(course.vds->get(static_cast<uint16_t>(i))));
  } else {
    targetId = static_cast<uint8_t>(intValue(course.options, course.numberKey, i));
    // An unknown number gets a failure row and the answer 0, so the remaining drives are still
    // handled.
    if (!course.manager->isTargetIdUsed(targetId, 0)) {
      json::Object row;
      fillResultRow(targetId, "", "", kStatusSignedFailure,
                    format(vdcp::words()->getString(kMsgInvalidNumber), course.word), row);
      detailedStatus->Insert(row);
      course.failed = true;
      return 0;
    }
  }
  appLog(AppLogLevel::EVERYTHING, "SetVdPropCp::process processing ld=%d", targetId);
  VirtualDisk *vd = vdcp::findVd(course.vds, targetId);
  if (vd == nullptr) return 0;
  if (validateIsVDorEPD(vd, targetIsVd_, "", course.all, targetId, epdNotJbod_) == -1) {
    // With "all", a drive of the other kind is not a failure, just one the command does not apply
    // to.
    if (!course.all) course.failed = true;
    return 0;
  }
  // Given in the order of DriveRun's members. The last three are passed as references, so what
  // this drive does to them is still there for the next one and for finish.
  DriveRun run{*this,         *detailedStatus,  course.options, course.controller, course.manager,
               course.adapter, vd,              targetId,       course.word,       course.mfc,
               course.firstSscd, course.failed, course.wtMode,  course.lastStatus};
  // Options run in the order they are stored in the list. A false answer from handle() ends this
  // drive's options, though the next drive starts from the first option again.
  for (uint32_t p = 0; p < course.options.getSize(); ++p) {
    KeyValue *option = course.options.getAt(p);
    if (option == nullptr || isObjectKey(option->getKey())) continue;
    if (!run.handle(*option)) break;
  }
  return run.stop;
}

int32_t SetVdPropCp::finish(Course &course) {
  if (altTerminology != 0) (*responseData)["Legacy Message"] = json::String(getLegend());
  std::string message;
  if (course.wtMode) message = format("%s is currently operating in WT mode.\n", vdcp::words()->strVdObj);
  // The rows hold the details, so the command itself reports just 1 or 0, with the write-through
  // notice if a drive needed it.
  handleOuput(course.failed ? 1 : 0, message);
  // A printed failure never ends in success, whatever the last operation answered.
  // A write answered "reboot needed" took effect.
  uint32_t lastStatus = course.lastStatus;
  if (lastStatus == static_cast<uint32_t>(kRebootNeeded)) lastStatus = 0;
  // failed can be set while lastStatus is 0, for example when a check refused an option and a
  // later one worked, so the mark decides and not the status alone.
  return course.failed ? failureResult(static_cast<int32_t>(lastStatus)) : static_cast<int32_t>(lastStatus);
}

std::string SetVdPropCp::takeDescription() {
  // Copied before the clear, so the caller gets the text and the command's description is empty
  // again. ssdCaching uses this to turn the text into a row of its own.
  std::string text = *description;
  description->clear();
  return text;
}
