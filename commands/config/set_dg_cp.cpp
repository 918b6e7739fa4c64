/*
 * Applies one property change to each named drive group, by way of the group's first virtual
 * drive. process picks the change from the kChanges table once, then builds a fresh Group for each
 * number and hands it to the change's function together with the Run shared by the whole command.
 * That function either refuses or sends a call, and leaves property, value, code and text in the
 * Group, from which putGroupRow makes the row in detailedStatus. A failing group does not stop the
 * ones after it, but it makes the whole command fail.
 */
#include "commands/config/set_dg_cp.h"

#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/app_log.h"
#include "core/resource.h"
#include "core/status.h"
#include "dispatch/cp_controller.h"
#include "dispatch/processor_sets.h"
#include "model/adapter.h"
#include "model/array.h"
#include "model/dg_numbering.h"
#include "model/disk_group.h"
#include "model/physical_device.h"
#include "model/raid_manager.h"
#include "model/spare.h"
#include "model/virtual_disk.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, SetDgCp);

namespace {

// The status when the session or the command is missing, before any group is looked at.
constexpr int32_t kCannotStart = 255;

Resource *words() { return currentResource != nullptr ? currentResource : Resource::getInstance(); }

// A template with one "%s" filled with the drive-group word.
std::string withDgWord(const char *format) {
  char text[160] = {};
  // snprintf cuts a longer result to 159 characters and still terminates it.
  std::snprintf(text, sizeof text, format, words()->strDgObj);
  return text;
}

// An absent option reads as 0, and transportOptions depends on that to tell a switch left out from
// one set to off.
int32_t valueOf(KeyValueList &options, uint16_t key) {
  KeyValue *value = options.getValue(key, 0);
  return value != nullptr ? value->getIntValue() : 0;
}

// The first array of the group and its first virtual drive; false when either is missing.
bool firstArrayAndVd(DiskGroup *group, Array **array, VirtualDisk **vd) {
  ArrayList<Array *> *arrays = nullptr;
  if (group == nullptr || group->getArrayList(&arrays) != 0 || arrays == nullptr || arrays->getCount() == 0 ||
      arrays->get(0) == nullptr) {
    return false;
  }
  *array = arrays->get(0);
  // *array is already set at this point, so a false return can leave it filled while *vd is
  // untouched. Callers use both only after true.
  ArrayList<VirtualDisk *> *vds = nullptr;
  if ((*array)->getVdList(&vds) != 0 || vds == nullptr || vds->getCount() == 0 || vds->get(0) == nullptr) {
    return false;
  }
  *vd = vds->get(0);
  return true;
}

// Whether a dedicated spare of the array serves this group alone.
bool hasExclusiveSpare(Array *array, uint8_t dg) {
  // A spare list that cannot be read counts as no exclusive spare, and a single spare that cannot
  // be read is passed over, so a failed query never leads to a refusal by itself.
  ArrayList<Spare *> *spares = nullptr;
  if (array->getSpareList(&spares) != 0 || spares == nullptr) return false;
  for (uint16_t i = 0; i < spares->getCount(); ++i) {
    PhysicalDevice *pd = nullptr;
    if (spares->get(i) == nullptr || spares->get(i)->getPd(&pd) != 0 || pd == nullptr) continue;
    ArrayList<uint8_t> groups;
    if (pd->getDedicatedDGList(&groups) != 0) continue;
    // The drive's own list of groups decides, not the array it was found through. For group 3 a
    // list of just 3 is exclusive, while 3 and 4 together make the spare a shared one.
    if (groups.getCount() == 1 && groups.get(0) == dg) return true;
  }
  return false;
}

// What the command holds for every drive group.
struct Run {
  // Fetched anew by process for each group. The hidden and transport changes treat null as a
  // controller without the feature.
  Adapter *adapter;
  int32_t edhsp, sdhsp;  // the transport's spare switches: 0 absent, else TOKEN_ON or TOKEN_OFF
};

// One drive group: its number and first virtual drive, whether a dedicated spare serves it
// alone, and what its change gives its row.
struct Group {
  // process fills dg, vd and exclusive before a change runs, so a change may use vd without
  // testing it.
  uint8_t dg = 0;
  VirtualDisk *vd = nullptr;
  bool exclusive = false;
  std::string property, value;
  int32_t code = 0;
  std::string text;
  bool keepText = false;  // the text stays the printed description
};

// The text of a call's failure: the firmware's, else the fallback.
std::string failureText(int32_t code, const std::string &fallback) {
  const std::string text = VWCliRootCp::getfwerrordescription(code);
  return text.empty() ? fallback : text;
}

// A change the controller refuses to consider: nothing is sent.
void refused(Group &g, const char *value, const std::string &text) {
  g.value = value;
  g.code = kStatusSignedFailure;
  g.text = text;
}

// A change sent: the call's status, and the text of its success or failure.
void answered(Group &g, const char *value, uint32_t status, const std::string &success, const std::string &failure) {
  g.value = value;
  // The unsigned status is kept as a signed code, so 0xFFFFFFFF becomes -1. Zero alone is success.
  g.code = static_cast<int32_t>(status);
  g.text = g.code == 0 ? success : failureText(g.code, failure);
}

// --- The changes ----------------------------------------------------------------------------

void secureOn(const Run &, Group &g) {
  g.property = "Security";
  const uint32_t status = g.vd->LdMakeSecure();
  appLog(AppLogLevel::INFO, "SetDgCp::process processing LdMakeSecure returned with %d", static_cast<int32_t>(status));
  answered(g, "On", status, "Success", "Failed to enable security");
  // Only a success keeps its text for the command's final output. For a failure process clears the
  // working text, and the row alone carries the reason.
  g.keepText = g.code == 0;
}

// Security once set stays.
void secureOff(const Run &, Group &g) {
  g.property = "Security";
  refused(g, "Off", "disabling security is not supported");
}

// The hidden property both ways: its texts, and the call.
struct HiddenWay {
  // refusedValue goes into the row when the controller lacks the feature, value when the call was
  // sent, so the two differ in case: "on" against "On". The log format must hold exactly one %d
  // and notSupported one %s.
  const char *refusedValue, *notSupported, *value, *log, *success, *failure;
  // A pointer to the member function to call, which lets one function serve both directions.
  uint32_t (VirtualDisk::*call)();
};
const HiddenWay kHide = {"on", "Hide %s not Supported", "On", "SetDgCp::process processing HideDG returned with %d",
                         "hide success", "Failed to hide", &VirtualDisk::HideDG};
const HiddenWay kUnhide = {"off", "UnHide %s not Supported", "Off",
                           "SetDgCp::process processing UnHideDG returned with %d", "unhide success",
                           "Failed to unhide", &VirtualDisk::UnHideDG};

// Shared body of hide and unhide. Support is asked before the call, so an unsupported controller
// is sent nothing and the group gets a refused row.
void hidden(const Run &run, Group &g, const HiddenWay &way) {
  g.property = "Hidden";
  if (run.adapter == nullptr || !run.adapter->isLDHideSupported()) {
    refused(g, way.refusedValue, withDgWord(way.notSupported));
    return;
  }
  const uint32_t status = (g.vd->*way.call)();
  appLog(AppLogLevel::INFO, way.log, static_cast<int32_t>(status));
  answered(g, way.value, status, way.success, way.failure);
  // One success switches it on, and a later group that fails does not switch it back.
  if (g.code == 0) showDetailedStatus = true;
}
void hide(const Run &run, Group &g) { hidden(run, g, kHide); }
void unhide(const Run &run, Group &g) { hidden(run, g, kUnhide); }

// Sets the property before the test, so that both outcomes have it. On false the group already
// holds its complete refusal, and the caller has only to return.
bool transportSupported(const Run &run, Group &g) {
  g.property = "Transport";
  if (run.adapter != nullptr && run.adapter->isTransportReadySupported()) return true;
  refused(g, "-", withDgWord("Transport %s is not Supported"));
  return false;
}

// The spare switches play no part in clearing; only TransportDG takes an options byte.
void transportOff(const Run &run, Group &g) {
  if (!transportSupported(run, g)) return;
  answered(g, "OFF", g.vd->TransportClear(), "Transport Clear success", "Failed to clear Transport ");
  if (g.code == 0) showDetailedStatus = true;
}

void transportOn(const Run &run, Group &g) {
  if (!transportSupported(run, g)) return;
  bool refusal = false;
  // The switches belong to the command but the exclusive spare to the group, so one command can be
  // refused for one group and sent for the next. With EDHSP=off SDHSP=on, a group with a spare of
  // its own is refused and a group without one goes ahead.
  const uint8_t options = SetDgCp::transportOptions(run.edhsp, run.sdhsp, g.exclusive, &refusal);
  if (refusal) {
    refused(g, "ON", "Invalid option given, Exclusive hotspares present.");
    return;
  }
  const uint32_t status = g.vd->TransportDG(options);
  appLog(AppLogLevel::INFO, "SetDgCp::process processing TransportDG with transOptions=%d returned with %d", options,
         static_cast<int32_t>(status));
  answered(g, "ON", status, withDgWord("Transport %s success"), withDgWord("Failed to transport %s"));
  if (g.code == 0) showDetailedStatus = true;
}

// One property change: the option and its value that name it, and the change. The first
// whose option holds its value is the command's.
struct Change {
  uint16_t option;
  int32_t value;
  void (*apply)(const Run &, Group &);
};
// Order decides when several options are given: with security and hide both on, the search stops
// at security and the hide is not carried out.
const Change kChanges[] = {
    {TOKEN_SECURITY, TOKEN_ON, secureOn},
    {TOKEN_SECURITY, TOKEN_OFF, secureOff},
    {TOKEN_HIDE, TOKEN_ON, hide},
    {TOKEN_HIDE, TOKEN_OFF, unhide},
    {TOKEN_TRANSPORT, TOKEN_ON, transportOn},
    {TOKEN_TRANSPORT, TOKEN_OFF, transportOff},
};

// The result points into the constant table, so it stays valid and is not to be freed. Null means
// that no option matched, and process then changes no group.
const Change *changeOf(KeyValueList &options) {
  for (const Change &change : kChanges) {
    if (valueOf(options, change.option) == change.value) return &change;
  }
  return nullptr;
}

// The drive-group numbers the command names: every one for all.
std::vector<int32_t> namedGroups(KeyValueList &options, int32_t count) {
  std::vector<int32_t> wanted;
  if (valueOf(options, TOKEN_OBJ_DG) == TOKEN_OBJ_ALL) {
    for (int32_t n = 0; n < count; ++n) wanted.push_back(n);
    return wanted;
  }
  for (int32_t k = 0; k < options.getCount(TOKEN_OBJ_DG); ++k) {
    wanted.push_back(options.getValue(TOKEN_OBJ_DG, static_cast<uint32_t>(k))->getIntValue());
  }
  return wanted;
}

} // namespace

// Hands the status back unchanged, so process can set and return it in one statement. A text
// passed with a failure stands only when the firmware has no description for that code.
int32_t SetDgCp::setDgStatus(int32_t status, std::string text) {
  const std::string firmware = status != 0 ? getfwerrordescription(status) : std::string();
  if (status != 0 && text.empty()) {
    text = firmware.empty() ? std::string("Set Security Failed") : firmware;
  } else if (status != 0 && !firmware.empty()) {
    text = firmware;
  } else if (status == 0 && text.empty()) {
    text = "Set Security Succeeded";
  }
  setStatus(status, text);
  return status;
}

// An empty property or value is shown as "-", which keeps the columns filled. The row is cleared
// first, so nothing from earlier use remains.
void SetDgCp::buildDgPropRow(uint8_t dg, const std::string &property, const std::string &value, int32_t code,
                             const std::string &text, json::Object &row) {
  row.Clear();
  row["DG"] = json::Long(dg);
  row["Property"] = json::String(property.empty() ? std::string("-") : property);
  row["Value"] = json::String(value.empty() ? std::string("-") : value);
  row["Status"] = json::String(code != 0 ? "Failed" : "Success");
  row["Description"] = json::String(text);
}

uint8_t SetDgCp::transportOptions(int32_t edhsp, int32_t sdhsp, bool exclusivePresent, bool *refused) {
  *refused = false;
  // With both switches absent both kinds of spare go along. Once either is given, the absent one
  // counts as off: EDHSP=on alone gives exclusive only and returns 2, while EDHSP=off alone gives
  // neither and returns 1.
  const bool exclusiveOn = edhsp == TOKEN_ON || (edhsp == 0 && sdhsp == 0);
  const bool sharedOn = sdhsp == TOKEN_ON || (edhsp == 0 && sdhsp == 0);
  if (exclusiveOn && sharedOn) return 0;
  if (exclusiveOn) return 2;
  if (!sharedOn) return 1;
  // The shared spares without the exclusive ones: the firmware knows no such choice.
  *refused = exclusivePresent;
  // With no exclusive spare in the group, 0 still fits the choice: every dedicated spare then
  // means just the shared ones.
  return 0;
}

void SetDgCp::putGroupRow(uint8_t dg, const std::string &property, const std::string &value, int32_t code,
                          const std::string &text) {
  json::Object row;
  buildDgPropRow(dg, property, value, code, text, row);
  detailedStatus->Insert(row);
}

int32_t SetDgCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering SetDgCp::process");
  kit::Session session;
  if (!session.find(controller) || command == nullptr) return setDgStatus(kCannotStart, "");
  RaidManager *manager = session.manager;
  currentCpController = controller;
  std::unique_ptr<ArrayList<DiskGroup *>> groups = numberedDiskGroups(manager);
  const int32_t count = groups ? groups->getCount() : 0;
  // This second list serves only the count in the log line. The groups worked on come from
  // numberedDiskGroups, whose order gives the numbers.
  ArrayList<DiskGroup *> *all = nullptr;
  if (manager->getDgList(&all) == 0 && all != nullptr && all->getCount() > 0) {
    appLog(AppLogLevel::INFO, "SetDgCp::process total DG's=%d", all->getCount());
  }
  KeyValueList options(*command);
  const Change *change = changeOf(options);
  // The switches are read once for the whole command; the adapter is filled in for each group
  // below.
  Run run{nullptr, valueOf(options, TOKEN_EXCLUSIVE_DHSP), valueOf(options, TOKEN_SHARED_DHSP)};
  bool failed = false;
  std::string working;
  for (int32_t number : namedGroups(options, count)) {
    Group g;
    g.dg = static_cast<uint8_t>(number);
    // A number outside the list gets a failed row and the loop goes on. This test must come before
    // groups->get, which is called with the number narrowed to 16 bits.
    if (number < 0 || number >= count) {
      working = withDgWord("%s does not exist");
      putGroupRow(g.dg, "Property", "-", kStatusSignedFailure, working);
      failed = true;
      continue;
    }
    Array *array = nullptr;
    // A group without an array or a virtual drive has nothing to send the change through. It is
    // passed over without a row and does not count as a failure.
    if (!firstArrayAndVd(groups->get(static_cast<uint16_t>(number)), &array, &g.vd)) continue;
    g.exclusive = hasExclusiveSpare(array, g.dg);
    // Reset first, so that a failing getAdapter cannot leave the previous group's adapter in use.
    run.adapter = nullptr;
    manager->getAdapter(&run.adapter);
    appLog(AppLogLevel::INFO, "SetDgCp::process processing for DG=%d", number);
    if (change == nullptr) continue;  // no property this command can set
    change->apply(run, g);
    working = g.text;
    putGroupRow(g.dg, g.property, g.value, g.code, working);
    failed = failed || g.code != 0;
    // Only a kept text, or the "does not exist" text of a last, unknown number, reaches the final
    // output. After any other change it is emptied, since the row already holds it.
    if (!g.keepText) working.clear();
  }
  // Reached without rows when no group was named or found, when every group was passed over, or
  // when no change matched. The message is for text output only.
  if (detailedStatus->Size() == 0 && getOutputMode() == OUTPUT_MODE_TEXT) {
    (*responseData)[json::kLegacyMessage] = json::String("No diskgroups found");
  }
  handleOuput(failed ? 1 : 0, working);
  if (failed) return setDgStatus(kStatusSignedFailure, "Some of the mentioned drive groups doesn't support specified property");
  return setDgStatus(0, "");
}
