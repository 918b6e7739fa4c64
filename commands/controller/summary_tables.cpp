/*
 * Builds the tables shared by the short and the full controller report and keeps the tally of
 * which report sections failed. Each table method asks the RAID manager for a list or record,
 * turns its entries into JSON rows and writes count, rows and, for most tables, a legend into the
 * caller's response. The drive tables share one path: a sorted copy of the manager's list, then a
 * filter that also fills the row. The methods hand back a status and leave failure rows to the
 * caller, who passes that status to the section tally and closes the tally after the last section.
 */
#include "commands/controller/summary_tables.h"

#include <utility>

#include "commands/battery/sw_bbu_cp.h"
#include "commands/kit/processor_kit.h"
#include "core/app_log.h"
#include "core/list.h"
#include "core/resource.h"
#include "core/run_flags.h"
#include "core/size_format.h"
#include "core/status.h"
#include "data/config/cfg_view.h"
#include "wire/vki/vx_pd_info.h"
#include "dispatch/cp_controller.h"
#include "dispatch/root_cp.h"
#include "model/adapter.h"
#include "model/array.h"
#include "model/disk_group.h"
#include "model/physical_device.h"
#include "model/raid_manager.h"
#include "model/rm_cfg.h"
#include "model/virtual_disk.h"

namespace {

// These two battery results mean there is nothing to show, and battery() turns both into success.
const uint32_t kNoBattery = 34;        // hardware component not present
const uint32_t kNotSupported = 1;      // command is not supported

// Reads one placement value of a drive; false when the drive or the value is not there.
template <class Value>
bool readPlacement(const void *entry, uint32_t (PhysicalDevice::*read)(Value *), Value *value) {
  // The sort hands over the address of a list element, and the element is itself a pointer, hence
  // the double indirection.
  PhysicalDevice *pd = *static_cast<PhysicalDevice *const *>(entry);
  return pd != nullptr && (pd->*read)(value) == 0;
}

// Tables take their legend from the first drive of the sorted list, which may be a null entry; an
// empty legend is used then.
const char *jbodLegendOf(PhysicalDevice *pd) { return pd != nullptr ? pd->getJbodLegend() : ""; }
const char *legendOf(PhysicalDevice *pd) { return pd != nullptr ? pd->getLegend() : ""; }

// The rows of the drives that `take` accepts (it fills the row and answers whether the drive
// counts); empty rows are left out, but their drives are counted.
template <class Take>
json::Array driveRows(const ArrayList<PhysicalDevice *> &drives, int32_t *count, Take take) {
  // Null entries are neither counted nor shown. An accepted drive raises the count even if its row
  // stayed empty, so with three accepted drives of which one gave no row, the count is 3 and the
  // table has two rows.
  json::Array rows;
  for (uint16_t i = 0; i < drives.getCount(); ++i) {
    PhysicalDevice *pd = drives.get(i);
    if (pd == nullptr) continue;
    json::Object row;
    if (!take(pd, row)) continue;
    if (!row.Empty()) rows.Insert(row);
    ++*count;
  }
  return rows;
}

// Writes count, table and legend; the count member and the table member come first so that
// a later table of the same names replaces them in place.
void writeTable(json::Object &response, const char *countName, int32_t count,
                const char *tableName, json::Array rows, const std::string &legend) {
  // Tables share the one legend member, so the legend of the table written last is the one that
  // stays in the response.
  response[countName] = json::Long(count);
  response[tableName] = std::move(rows);
  response[json::kLegacyMessage] = json::String(legend);
}

// Formats a size given in kilobytes; the global terminology switch chooses between the two
// formatters. The buffer is zeroed first, so it reads as an empty string if a formatter writes
// nothing.
std::string sizeText(uint64_t kilobytes) {
  char text[32] = {0};
  if (altTerminology) {
    sizeKBToStringIEC(kilobytes, text);
  } else {
    sizeKBToString(kilobytes, text);
  }
  return text;
}

}  // namespace

uint32_t sortedDriveList(RaidManager *manager, ArrayList<PhysicalDevice *> *sorted) {
  if (manager == nullptr || sorted == nullptr) return kStatusFailure;
  ArrayList<PhysicalDevice *> *listed = nullptr;
  const uint32_t status = manager->getPdList(&listed);
  // A successful query without a list returns 0 and leaves the caller's list as it was. The table
  // methods pass in an empty list, so they then produce no rows and no table.
  if (status != 0 || listed == nullptr) return status;
  *sorted = *listed;
  sorted->sort(pdSortFunc);
  return 0;
}

// Works through enclosure first and reads the slots only when both enclosures are known and equal.
// For example, enclosure 8 slot 5 sorts before enclosure 252 slot 0, and within enclosure 252 slot
// 3 against slot 7 gives -4.
int pdSortFunc(const void *a, const void *b) {
  uint16_t enclA = 0;
  uint16_t enclB = 0;
  const bool haveA = readPlacement(a, &PhysicalDevice::getEnclDeviceId, &enclA);
  const bool haveB = readPlacement(b, &PhysicalDevice::getEnclDeviceId, &enclB);
  if (haveA != haveB) return haveA ? -1 : 1;
  // Two drives without a readable enclosure compare as equal, which keeps the answer the same
  // whichever way round they are passed.
  if (!haveA) return 0;
  if (enclA != enclB) return enclA < enclB ? -1 : 1;
  uint8_t slotA = 0;
  uint8_t slotB = 0;
  const bool slotOfA = readPlacement(a, &PhysicalDevice::getSlotNumber, &slotA);
  const bool slotOfB = readPlacement(b, &PhysicalDevice::getSlotNumber, &slotB);
  if (slotOfA != slotOfB) return slotOfA ? -1 : 1;
  if (!slotOfA) return 0;
  // Both slots are 8-bit values widened to int, so the difference stays within -255 to 255 and
  // cannot overflow.
  return static_cast<int>(slotA) - static_cast<int>(slotB);
}

void buildSummaryStatusRow(uint8_t ctrl, uint32_t status, const std::string &errorText,
                           json::Object &row) {
  kit::ResultRow(row, kit::ResultRow::Continued{}).ctrl(ctrl).result(status, errorText);
}

// Call this once per section result, in report order. A success updates the status word but does
// not clear an earlier failure, so one failing section marks the whole run.
void SectionStatus::note(json::Array &details, int32_t status, const std::string &fallback,
                         bool firmwareText) {
  statusWord = statusByte(static_cast<uint32_t>(status));
  if (status == 0) return;
  std::string text = firmwareText ? VWCliRootCp::getfwerrordescription(status) : std::string();
  // A status the firmware text does not cover would leave the message blank, so the section's own
  // wording steps in.
  if (text.empty()) text = fallback;
  json::Object row;
  buildSummaryStatusRow(ctrl, static_cast<uint32_t>(status), text, row);
  // Clearing before inserting keeps the detail list at one row, that of the latest failure.
  details.Clear();
  details.Insert(row);
  failed = true;
  lastFailure = status;
}

// Call this after the last section. After a failure the list already holds that failure's row, and
// a success row beside it would contradict it.
void SectionStatus::closeRun(json::Array &details) const {
  if (failed) return;
  json::Object row;
  buildSummaryStatusRow(ctrl, statusWord, std::string(), row);
  details.Insert(row);
}

std::vector<_PD_INCFG> findMissingDrives(const uint8_t *config, uint64_t length) {
  std::vector<_PD_INCFG> missing;
  // The record's own header names its array layout: the layout asked for is not always the
  // one that came.
  const CfgView view(config, length);
  for (uint16_t a = 0; a < view.arrayCount(); ++a) {
    const CfgArrayView array = view.array(a);
    for (uint8_t e = 0; e < array.driveCount(); ++e) {
      // The result keeps the array's index and the entry's position within it: if entry 1 of array
      // 2 is marked missing, the element is {2, 1, size of array 2}.
      if (array.drive(e).isMissing()) missing.push_back(_PD_INCFG{a, e, array.size()});
    }
  }
  return missing;
}

// Walks the disk groups, letting each add its rows, and numbers them as it goes. A failed group
// query returns its status at once, while having no groups counts as success without a table.
int32_t SummaryTables::topology(RaidManager *manager) {
  appLog(AppLogLevel::INFO, "Entering %s::getDGInfo", owner());
  ArrayList<DiskGroup *> *groups = nullptr;
  uint32_t status = manager->getDgList(&groups);
  if (status != 0) return static_cast<int32_t>(status);
  if (groups == nullptr || groups->getCount() == 0) return 0;

  json::Array rows;
  uint8_t number = 0;
  for (uint16_t i = 0; i < groups->getCount(); ++i) {
    DiskGroup *group = groups->get(i);
    if (group == nullptr) continue;
    // The group is drawn with the current number, so the number may advance only after this call.
    group->getTopologyInfo(rows, number, 0, 0, 0);
    ArrayList<Array *> *arrays = nullptr;
    status = group->getArrayList(&arrays);
    if (status != 0 || arrays == nullptr) continue;
    ArrayList<VirtualDisk *> *vds = nullptr;
    Array *first = arrays->get(0);
    if (first == nullptr || first->getVdList(&vds) != 0 || vds == nullptr) continue;
    VirtualDisk *vd = vds->get(0);
    // The number moves on only if the group's first array has a first virtual disk that is not an
    // EPD volume. Groups that miss this test leave the number to the next group, and the final
    // value is also the count written with the table.
    if (vd != nullptr && !vd->isVolumeEPD()) ++number;
  }
  // The short report writes the table as soon as there are rows, the full one only if a group was
  // counted. With a single group that added rows but holds an EPD volume, the number stays 0: the
  // short report shows the table with count 0 and the full one omits it.
  const bool write = mode == SummaryTableMode::SUMMARY ? !rows.Empty() : number != 0;
  if (write) {
    writeTable(response, Resource::getInstance()->strDgsObj, number, "TOPOLOGY", std::move(rows),
               DiskGroup::getLegend());
  }
  return static_cast<int32_t>(status);
}

int32_t SummaryTables::missingDrives(RaidManager *manager) {
  appLog(AppLogLevel::INFO, "Entering %s::getMissingDrvTable", owner());
  // The snapshot's copy of the configuration record: the one whose length is known.
  RmCfg *cfg = nullptr;
  const uint32_t status = manager->getRmCfg(&cfg);
  // Without a configuration record there is nothing to scan, so no table is written and the
  // query's status, possibly 0, is the answer.
  if (status != 0 || cfg == nullptr || cfg->getRawConfig() == nullptr) {
    return static_cast<int32_t>(status);
  }
  json::Array rows;
  for (const _PD_INCFG &drive : findMissingDrives(cfg->getRawConfig(), cfg->getRawConfigLength())) {
    json::Object row;
    row["Array"] = json::Long(drive.arrayIndex);
    row["Row"] = json::Long(drive.rowIndex);
    // The array size is in 512-byte blocks, so half of it is the size in kilobytes: 2097152 blocks
    // give 1048576 KB.
    row["Size"] = json::String(sizeText(drive.arraySize / 2));
    rows.Insert(row);
  }
  appLog(AppLogLevel::INFO, "%s::getMissingDrvTable total missing PDs=%u", owner(), rows.Size());
  if (!rows.Empty()) {
    response["Missing Drives Count"] = json::Long(static_cast<int32_t>(rows.Size()));
    response["Missing Drives"] = rows;
  }
  return static_cast<int32_t>(status);
}

int32_t SummaryTables::virtualDrives(RaidManager *manager) {
  appLog(AppLogLevel::INFO, "Entering %s::getVDInfoTable", owner());
  // The full report requires the adapter to be readable before it lists virtual drives; the
  // pointer itself is not used further.
  if (mode == SummaryTableMode::SHOW_ALL) {
    Adapter *adapter = nullptr;
    const uint32_t status = manager->getAdapter(&adapter);
    if (status != 0) return static_cast<int32_t>(status);
  }
  ArrayList<VirtualDisk *> *listed = nullptr;
  const uint32_t listStatus = manager->getVdList(&listed);
  if (listStatus != 0) return static_cast<int32_t>(listStatus);
  if (listed == nullptr) return 0;
  // Sorting works on a copy, so the order of the manager's own list does not change.
  ArrayList<VirtualDisk *> vds(*listed);
  if (mode == SummaryTableMode::SUMMARY) manager->sortVdList(&vds);

  json::Array rows;
  int32_t count = 0;
  uint32_t status = 0;
  for (uint16_t i = 0; i < vds.getCount(); ++i) {
    VirtualDisk *vd = vds.get(i);
    // EPD volumes are left out here because epdDrives() shows them, starting from their physical
    // drives.
    if (vd == nullptr || vd->isVolumeEPD()) continue;
    json::Object row;
    status = vd->getVdInfo(row);
    if (!row.Empty()) rows.Insert(row);
    ++count;
  }
  appLog(AppLogLevel::INFO, "%s::getVDInfoTable processed total VDs=%d", owner(), count);
  if (!rows.Empty()) {
    const char *legend = "";
    // The legend comes from the first entry of the list, even if that entry was skipped as an EPD
    // volume; a null entry or a failed query gives an empty legend.
    VirtualDisk *first = vds.get(0);
    if (first == nullptr || first->getLegend(&legend, 0) != 0 || legend == nullptr) legend = "";
    writeTable(response, "Virtual Drives", count, "VD LIST", std::move(rows), legend);
  }
  return static_cast<int32_t>(status);
}

// Selects the physical drives flagged as EPD and describes each through the virtual disk that lies
// on it. A flagged drive without such a disk is counted but adds no row.
int32_t SummaryTables::epdDrives(RaidManager *manager, bool epdMode) {
  appLog(AppLogLevel::INFO, "Entering %s::getEPDInfoTable ", owner());
  ArrayList<PhysicalDevice *> drives(0);
  const uint32_t status = sortedDriveList(manager, &drives);
  if (status != 0) return static_cast<int32_t>(status);
  int32_t count = 0;
  json::Array rows = driveRows(drives, &count, [](PhysicalDevice *pd, json::Object &row) {
    uint32_t epd = 0;
    if (pd->isPdEpd(&epd) != 0 || epd == 0) return false;
    VirtualDisk *vd = nullptr;
    if (pd->getPdVd(&vd) == 0 && vd != nullptr) vd->getVdEPDInfo(row);
    return true;
  });
  appLog(AppLogLevel::INFO, "%s::getEPDInfoTable processed total EPDs=%d", owner(), count);
  if (!rows.Empty()) {
    // Outside EPD mode these are the same member names jbodDrives() uses, so a JBOD table written
    // later takes the place of this one.
    writeTable(response, epdMode ? "Emulated Physical Drives" : "JBOD Drives", count,
               epdMode ? "EPD LIST" : "JBOD LIST", std::move(rows), jbodLegendOf(drives.get(0)));
  }
  return 0;
}

int32_t SummaryTables::jbodDrives(RaidManager *manager) {
  ArrayList<PhysicalDevice *> drives(0);
  const uint32_t status = sortedDriveList(manager, &drives);
  if (status != 0) return static_cast<int32_t>(status);
  int32_t count = 0;
  json::Array rows = driveRows(drives, &count, [](PhysicalDevice *pd, json::Object &row) {
    uint16_t state = 0;
    // A drive whose firmware state cannot be read is left out, just like one in another state.
    if (pd->getFwState(&state) != 0 || state != VX_PD_STATE_SYSTEM) return false;
    pd->PdInfo(row);
    return true;
  });
  if (!rows.Empty()) {
    writeTable(response, "JBOD Drives", count, "JBOD LIST", std::move(rows),
               jbodLegendOf(drives.get(0)));
  }
  return 0;
}

int32_t SummaryTables::physicalDrives(RaidManager *manager) {
  appLog(AppLogLevel::INFO, "Entering %s::getPDInfoTable", owner());
  ArrayList<PhysicalDevice *> drives(0);
  const uint32_t status = sortedDriveList(manager, &drives);
  if (status != 0) return static_cast<int32_t>(status);
  appLog(AppLogLevel::INFO, "%s::getPDInfoTable procesing total PDs=%d", owner(),
         drives.getCount());
  int32_t count = 0;
  json::Array rows = driveRows(drives, &count, [](PhysicalDevice *pd, json::Object &row) {
    pd->PdInfo(row);
    return true;
  });
  // The count shown is the manager's own drive count, not the number of rows built here. It starts
  // at 0 in case the query writes nothing.
  uint16_t total = 0;
  manager->getPdCount(&total);
  if (!rows.Empty()) {
    const bool oemName = mode == SummaryTableMode::SUMMARY && altTerminology;
    writeTable(response, "Physical Drives", total, oemName ? "Drive LIST" : "PD LIST",
               std::move(rows), legendOf(drives.get(0)));
  }
  return 0;
}

// Borrows the battery command's processor for one call, letting it write straight into this
// response. If no processor can be created the status is -1, which the caller sees as a failure.
int32_t SummaryTables::battery(uint16_t kind, CpController *controller) {
  appLog(AppLogLevel::INFO, "Entering %s::getBBUInfoTable", owner());
  SwBbuCp *bbu = SwBbuCp::create(kind);
  const int32_t status = bbu != nullptr ? bbu->handleBbuShowInfo(controller, response) : -1;
  delete bbu;
  if (status == static_cast<int32_t>(kNoBattery) || status == static_cast<int32_t>(kNotSupported)) {
    return 0;
  }
  return status;
}
