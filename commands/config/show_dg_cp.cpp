/*
 * Shows drive groups in one of three views: the topology table with optional detail lists, the
 * cache view of process_cc, and the mirror view of process_mirror. process reads the options,
 * numbers the groups and hands over to one of the special views or builds the table itself. Each
 * view collects its tables in a local sections object, which storeSections puts into the response
 * data before setShowStatus settles the result. Unknown group numbers go to detailedStatus
 * instead. The special views take the manager from the global currentRaidManager, so it must be
 * set before they run.
 */
#include "commands/config/show_dg_cp.h"

#include <cstdio>
#include <memory>
#include <new>

#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/config/free_space_cp.h"
#include "commands/kit/processor_kit.h"
#include "core/app_log.h"
#include "core/json_writer.h"
#include "core/output_mode.h"
#include "core/resource.h"
#include "core/run_flags.h"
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

KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, CpShowDgrp);

namespace {

// Besides a missing manager, process also returns this for option combinations it does not accept
// and for a group list it cannot get.
constexpr int32_t kNoManager = 255;

Resource *words() { return currentResource != nullptr ? currentResource : Resource::getInstance(); }

// Gives "-" for a field the drive's row lacks, so the table keeps its column.
json::UnknownElement member(json::Object &row, const char *name) {
  json::Object::iterator at = row.Find(name);
  return at != row.end() ? at->element : json::UnknownElement(json::String("-"));
}

// The first virtual drive of the group's first array; null without one.
VirtualDisk *firstVd(DiskGroup *group) {
  ArrayList<Array *> *arrays = nullptr;
  ArrayList<VirtualDisk *> *vds = nullptr;
  // The tests run from left to right and each one guards the next. The first entry is returned as
  // it is and may itself be null, so callers test the result.
  if (group == nullptr || group->getArrayList(&arrays) != 0 || arrays == nullptr || arrays->getCount() == 0 ||
      arrays->get(0) == nullptr || arrays->get(0)->getVdList(&vds) != 0 || vds == nullptr || vds->getCount() == 0) {
    return nullptr;
  }
  return vds->get(0);
}

// {"DG": n, "Status": "Not found"} for each requested number beyond the groups: whether any.
bool reportMissing(KeyValueList &options, uint16_t groups, json::Array &details) {
  bool missing = false;
  for (int32_t i = 0; i < options.getCount(TOKEN_OBJ_DG); ++i) {
    // Kept as a full 32-bit number, so 256 is reported as 256 and not cut to 0.
    const int32_t n = options.findKey(TOKEN_OBJ_DG, static_cast<uint32_t>(i))->getIntValue();
    // TOKEN_OBJ_ALL is a keyword, not a group number, and is passed over. With three groups 0 to 2
    // pass, while 3 and -1 each get a row.
    if (n == TOKEN_OBJ_ALL || (n >= 0 && n < groups)) continue;
    json::Object row;
    row["DG"] = json::Long(n);
    row["Status"] = json::String("Not found");
    details.Insert(row);
    missing = true;
  }
  return missing;
}

// The hot-spare rows of the topology table.
void addSpareRows(RaidManager *manager, json::Array &rows) {
  // A list that cannot be read just adds no rows; the rest of the view is still shown.
  ArrayList<Spare *> *spares = nullptr;
  if (manager->getHspList(&spares) != 0 || spares == nullptr) return;
  for (uint16_t i = 0; i < spares->getCount(); ++i) {
    PhysicalDevice *pd = nullptr;
    if (spares->get(i) == nullptr || spares->get(i)->getPd(&pd) != 0 || pd == nullptr) continue;
    uint16_t encl = 0;
    uint8_t slot = 0;
    json::Object drive;
    // The enclosure and slot only decide whether the drive gets a row. The printed EID:Slot comes
    // from the text that PdInfo put into drive.
    if (pd->getEnclDeviceId(&encl) != 0 || pd->getSlotNumber(&slot) != 0 || pd->PdInfo(drive) != 0) continue;
    json::Object row;
    // A hot spare holds no place in a group, array or row, so these columns get dashes.
    row["DG"] = json::String("-");
    row["Arr"] = json::String("-");
    row["Row"] = json::String("-");
    row["EID:Slot"] = member(drive, "EID:Slt");
    row["DID"] = member(drive, "DID");
    row["Type"] = json::String("DRIVE");
    row["State"] = member(drive, "State");
    row["BT"] = json::String("-");
    row["Size"] = member(drive, "Size");
    for (const char *name : {"PDC", "PI", "SED", "GW3", "FSpace"}) row[name] = json::String("-");
    row["TR"] = json::String(pd->isPDdisabledForRemoval() == 1 ? "Y" : "N");
    rows.Insert(row);
  }
}

// A view's sections stand as one object under "Response Data" inside the response data.
void storeSections(json::Object &response, const json::Object &sections, bool evenEmpty) {
  // Without evenEmpty, an empty object leaves the key out altogether; with it the key is present
  // and holds an empty object.
  if (evenEmpty || !sections.Empty()) response[json::kResponseData] = sections;
}

} // namespace

// Settles the text by precedence. A success takes the given text or the resource's default. A
// failure with a text prefers the firmware's description of the code. A failure without one first
// keeps the description already recorded by an earlier failure, then tries the firmware's, then
// the resource's default.
int32_t CpShowDgrp::setShowStatus(int32_t status, std::string text) {
  Resource *r = words();
  const std::string firmware = status != 0 ? getfwerrordescription(status) : std::string();
  if (status == 0) {
    if (text.empty()) text = r->getString(57);
  } else if (text.empty()) {
    if (commandResult != 0 && !description->empty()) {
      text = *description;
    } else {
      text = firmware.empty() ? std::string(r->getString(58)) : firmware;
    }
  } else if (!firmware.empty()) {
    text = firmware;
  }
  setStatus(status, text);
  return status;
}

int32_t CpShowDgrp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering CpShowDgrp::process");
  kit::Session session;
  if (!session.find(controller) || command == nullptr) return setShowStatus(kNoManager, "");
  RaidManager *manager = session.manager;
  uint32_t oem = 0;
  // The value is used only to choose the legend of the virtual drive list, so a failed query falls
  // back to 0 and does not stop the command.
  if (session.askAdapter() != 0 || session.adapter->getOem(&oem) != 0) oem = 0;
  currentCpController = controller;
  KeyValueList options(*command);
  KeyValue *first = options.findKey(TOKEN_OBJ_DG, 0);
  const bool all = first != nullptr && first->getIntValue() == TOKEN_OBJ_ALL;
  const bool cache = options.getCount(TOKEN_SWIFTKEEP) > 0;
  const bool details = options.getCount(TOKEN_ALL) > 0;
  // The cache view covers all groups and has no detail lists, so naming single groups or asking
  // for details along with it is refused.
  if (cache && (!all || details)) return setShowStatus(kNoManager, "");

  std::unique_ptr<ArrayList<DiskGroup *>> groups = numberedDiskGroups(manager);
  if (!groups) return setShowStatus(kNoManager, "");
  // The groups stay owned here; the view only borrows the pointer. The cast keeps the low byte of
  // the result, so a return of -1 comes out as 255. Cache is tested before mirror and wins if both
  // are given.
  if (cache) return static_cast<uint8_t>(process_cc(controller, groups.get()));
  if (options.getCount(TOKEN_MIRROR) > 0) return static_cast<uint8_t>(process_mirror(controller, command, groups.get()));

  json::Object sections;
  json::Array topology;
  for (uint16_t n = 0; n < groups->getCount(); ++n) {
    if (!all && !isDgInGivenDgList(n, command)) continue;
    groups->get(n)->getTopologyInfo(topology, static_cast<uint8_t>(n), 0, 0, 0);
  }
  // Unknown numbers do not end the view: the groups that exist are still shown, and the failure is
  // reported at the very end.
  const bool missing = !all && reportMissing(options, groups->getCount(), *detailedStatus);
  // Spares are added whichever groups were named, so the table can have rows even when no group
  // matched.
  addSpareRows(manager, topology);
  if (topology.Size() > 0) {
    sections["TOPOLOGY"] = topology;
    sections[json::kLegacyMessage] = json::String(DiskGroup::getLegend());
  } else if (getOutputMode() == OUTPUT_MODE_TEXT) {
    sections[json::kLegacyMessage] = json::String(words()->getString(3));
  }
  if (details) {
    json::Array vdRows;
    ArrayList<VirtualDisk *> *vds = nullptr;
    if (manager->getVdList(&vds) == 0 && vds != nullptr) {
      for (uint16_t i = 0; i < vds->getCount(); ++i) {
        VirtualDisk *vd = vds->get(i);
        // With all, the group test is skipped and every virtual drive is taken except those that
        // isVolumeEPD reports.
        if (vd == nullptr || (!all && !isVdInGivenDgList(vd, command)) || vd->isVolumeEPD()) continue;
        json::Object row;
        vd->getVdInfo(row);
        vdRows.Insert(row);
      }
    }
    if (vdRows.Size() > 0) {
      const char *legend = "";
      vds->get(0)->getLegend(&legend, oem);
      sections["VD LIST"] = vdRows;
      sections[json::kLegacyMessage] = json::String(legend != nullptr ? legend : "");
      sections["Total VD Count"] = json::Long(static_cast<int32_t>(vdRows.Size()));
    }
    json::Array groupDrives, freeDrives;
    ArrayList<PhysicalDevice *> *pds = nullptr;
    const char *pdLegend = "";
    if (manager->getPdList(&pds) == 0 && pds != nullptr) {
      for (uint16_t i = 0; i < pds->getCount(); ++i) {
        PhysicalDevice *pd = pds->get(i);
        json::Object row;
        // The starting values 1 and 255 are both ones that exclude a drive. Only a drive whose
        // queries all succeed, with epd 0 and type 0, gets a row.
        uint32_t epd = 1;
        uint8_t type = 255;
        if (pd == nullptr || pd->PdInfo(row) != 0 || pd->isPdEpd(&epd) != 0 || epd != 0 ||
            pd->getDeviceType(&type) != 0 || type != 0) {
          continue;
        }
        // The legend is taken from the list's first drive, once a drive has qualified; later
        // rounds ask again only while it is still empty.
        if (pdLegend[0] == '\0' && pds->get(0) != nullptr) pdLegend = pds->get(0)->getLegend();
        (isPdInGivenDgList(pd, command) ? groupDrives : freeDrives).Insert(row);
      }
    }
    if (groupDrives.Size() > 0) {
      sections["DG Drive LIST"] = groupDrives;
      sections[json::kLegacyMessage] = json::String(pdLegend);
      sections["Total Drive Count"] = json::Long(static_cast<int32_t>(groupDrives.Size()));
    }
    // With single groups named, freeDrives also collects the drives of the other groups, since it
    // takes whatever isPdInGivenDgList turns down. Only with all can it be shown as the
    // unconfigured drives.
    if (freeDrives.Size() > 0 && all) {
      sections["UN-CONFIGURED DRIVE LIST"] = freeDrives;
      sections[json::kLegacyMessage] = json::String(pdLegend);
      sections["Unconfigured Drive Count"] = json::Long(static_cast<int32_t>(freeDrives.Size()));
    }
    json::Array space;
    // Fills space with the rows and returns the slot total, which is shown only when there are
    // rows.
    const int32_t slots = CpShowFreeSpc::getFreeSpaceForDgs(manager, space, options);
    if (space.Size() > 0) {
      sections["FREE SPACE DETAILS"] = space;
      sections[json::kLegacyMessage] = json::String(CpShowFreeSpc::getLegend());
      sections["Total Free Slots"] = json::Long(slots);
    }
  }
  storeSections(*responseData, sections, false);
  // The sections are stored first, so the groups that were found still appear beside this failure.
  if (missing) return setShowStatus(kStatusSignedFailure, words()->getString(59));
  return setShowStatus(0, "");
}

// Lists the groups whose first virtual drive answers isVdSSCD, and then the virtual drives being
// cached. The groups list is borrowed and must not be null.
int32_t CpShowDgrp::process_cc(CpController *controller, ArrayList<DiskGroup *> *groups) {
  appLog(AppLogLevel::INFO, "Entering CpShowDgrp::process_cc");
  (void)controller;
  if (currentRaidManager == nullptr) return setShowStatus(kNoManager, "");
  json::Array topology, cached;
  int32_t counted = 0;
  for (uint16_t n = 0; n < groups->getCount(); ++n) {
    ArrayList<Array *> *arrays = nullptr;
    const uint32_t status = groups->get(n)->getArrayList(&arrays);
    if (status != 0) return static_cast<int32_t>(status);
    VirtualDisk *vd = firstVd(groups->get(n));
    if (vd == nullptr || !vd->isVdSSCD()) continue;
    groups->get(n)->getTopologyInfo(topology, static_cast<uint8_t>(n), 1, 0, 0);
    // Counts groups, one for each, whatever number of rows getTopologyInfo adds to the table.
    ++counted;
  }
  ArrayList<VirtualDisk *> *vds = nullptr;
  if (currentRaidManager->getVdList(&vds) == 0 && vds != nullptr) {
    for (uint16_t i = 0; i < vds->getCount(); ++i) {
      VirtualDisk *vd = vds->get(i);
      uint8_t caching = 0;
      const int32_t target = vdNumber(vd);
      // The negative test comes before the cast, which would otherwise turn -1 into target 255. A
      // drive whose caching status cannot be read is left out, like one that is not cached.
      if (target < 0 || currentRaidManager->getSSDCachingStatus(static_cast<uint8_t>(target), &caching) != 0 ||
          caching == 0) {
        continue;
      }
      json::Object row;
      vd->getVdInfo(row);
      cached.Insert(row);
    }
  }
  json::Object sections;
  // Cached drives are shown only when a group qualified; without one they are dropped, even if
  // some were collected.
  if (topology.Size() == 0) {
    if (getOutputMode() == OUTPUT_MODE_TEXT) {
      sections[json::kLegacyMessage] = json::String("Couldn't find any swiftkeep configuration");
    }
  } else {
    sections["Swift Keep Virtual Drives"] = topology;
    sections["Total Swift Keep Virtual  Drives"] = json::Long(counted);
    // An empty list leaves its key out, while the total below is still written, as 0.
    if (cached.Size() > 0) sections["Cached Virtual Drives"] = cached;
    sections["Total Cached Drives"] = json::Long(static_cast<int32_t>(cached.Size()));
  }
  storeSections(*responseData, sections, false);
  return setShowStatus(0, "");
}

// Shows the drives of each group whose first virtual drive has the join-mirror mark. Groups
// without it fail the command but do not stop the others from being listed.
int32_t CpShowDgrp::process_mirror(CpController *controller, CmdObject *command, ArrayList<DiskGroup *> *groups) {
  appLog(AppLogLevel::INFO, "Entering CpShowDgrp::process_mirror");
  (void)controller;
  if (currentRaidManager == nullptr) return setShowStatus(kNoManager, "");
  Adapter *adapter = kit::adapterOf(currentRaidManager);
  uint8_t breakMirror = 0;
  // The feature must answer with exactly 1. The null test comes first because the query is made on
  // the adapter.
  if (adapter == nullptr ||
      adapter->isBreakMirrorSupported(&breakMirror) != 0 || breakMirror != 1) {
    return setShowStatus(kStatusSignedFailure, "Mirroring feature is not supported");
  }
  KeyValueList options(*command);
  KeyValue *first = options.findKey(TOKEN_OBJ_DG, 0);
  const bool all = first != nullptr && first->getIntValue() == TOKEN_OBJ_ALL;
  bool failed = !all && reportMissing(options, groups->getCount(), *detailedStatus);
  json::Array rows;
  for (uint16_t n = 0; n < groups->getCount(); ++n) {
    DiskGroup *group = groups->get(n);
    // Stays 0 if the query below leaves it unset, and the State column then shows "-".
    uint8_t foreign = 0;
    group->doesPdContainFrnCfg(&foreign);
    if (!all && !isDgInGivenDgList(n, command)) continue;
    ArrayList<Array *> *arrays = nullptr;
    if (group->getArrayList(&arrays) != 0 || arrays == nullptr) return kStatusSignedFailure;
    // Every array is tested before any row is built, because the row loop further down uses them
    // without another test.
    for (uint16_t a = 0; a < arrays->getCount(); ++a) {
      if (arrays->get(a) == nullptr) return kStatusSignedFailure;
    }
    VirtualDisk *vd = firstVd(group);
    if (vd == nullptr || vd->isJoinMirrorSet() == 0) {
      // This applies to all as well: with two groups and one of them not mirrored, the mirrored
      // one is listed and the command still fails.
      failed = true;
      continue;
    }
    json::Object vdRow;
    vd->getVdInfo(vdRow);
    // One row per present drive of the group, in array and row order.
    for (uint16_t a = 0; a < arrays->getCount(); ++a) {
      ArrayList<PhysicalDevice *> *pds = nullptr;
      if (arrays->get(a)->getPdList(&pds) != 0 || pds == nullptr) continue;
      for (uint16_t k = 0; k < pds->getCount(); ++k) {
        PhysicalDevice *pd = pds->get(k);
        // Starts as absent, so a drive counts as present only when the query succeeds and clears
        // it.
        uint8_t absent = 1;
        json::Object drive;
        if (pd == nullptr || pd->isPdMissing(&absent) != 0 || absent != 0 || pd->PdInfo(drive) != 0) continue;
        json::Object row;
        row["DG"] = json::Long(n);
        row["EID:Slot"] = member(drive, "EID:Slt");
        row["DID"] = member(drive, "DID");
        // The type comes from the virtual drive and is therefore the same on every drive row of
        // the group; slot, id and size come from the drive itself.
        row["Type"] = member(vdRow, "TYPE");
        row["State"] = json::String(foreign != 0 ? "Frgn" : "-");
        row["Size"] = member(drive, "Size");
        rows.Insert(row);
      }
    }
  }
  json::Object sections;
  if (rows.Size() == 0) {
    if (getOutputMode() == OUTPUT_MODE_TEXT) {
      sections[json::kLegacyMessage] =
          json::String(altTerminology ? "No mirrored Arrays found" : "No mirrored diskgroups found");
    }
  } else {
    sections["TOPOLOGY"] = rows;
    sections[json::kLegacyMessage] = json::String(DiskGroup::getLegend());
  }
  // The mirror view answers its (maybe empty) section object whatever it found.
  storeSections(*responseData, sections, true);
  // Covers both causes, a number with no group and a group with no mirror. The rows found are
  // already in the response by now.
  if (failed) return setShowStatus(kStatusSignedFailure, "Some of the mentioned drive groups doesn't have mirror");
  return setShowStatus(0, "");
}
