/*
 * Turns the free segments of drive groups into table rows and answers the command with them.
 * getfreespace reads one group's first array and numbers its rows from 0; numberedGroupRows finds
 * where a drive-group number sits in the manager's list, calls it, and hands the rows to
 * appendNumbered, which renumbers them with a counter running on across groups. getallfreespace
 * and getFreeSpaceForDgs each start that counter at 1 and return the number of rows added. process
 * places the table, the count and the legend in the response.
 */
#include "commands/config/free_space_cp.h"

#include <memory>
#include <new>

#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/app_log.h"
#include "core/json_writer.h"
#include "core/run_flags.h"
#include "core/size_format.h"
#include "dispatch/cp_controller.h"
#include "dispatch/processor_sets.h"
#include "model/array.h"
#include "model/array_space_info.h"
#include "model/dg_numbering.h"
#include "model/disk_group.h"
#include "model/raid_manager.h"
#include "model/virtual_disk.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, CpShowFreeSpc);

namespace {

constexpr int32_t kNoGroup = -1;

} // namespace

std::string CpShowFreeSpc::getLegend() {
  return altTerminology ? "ID=Index|DG=Array |AftrVD=Identify Freespace After LD \n"
                        : "ID=Index|DG=Drive Group|AftrVD=Identify Freespace After VD \n";
}

// With a nonzero status and a given text, the firmware's description replaces that text if there
// is one. With an empty text, the description of an earlier failure is kept first, then the
// firmware's, then the fixed sentence. Status 0 stores the text as given.
int32_t CpShowFreeSpc::setShowStatus(int32_t status, std::string text) {
  if (status != 0) {
    const std::string firmware = getfwerrordescription(status);
    if (!text.empty()) {
      if (!firmware.empty()) text = firmware;
    } else if (commandResult != 0 && !description->empty()) {
      text = *description;
    } else {
      text = firmware.empty() ? std::string("Show Freespace Failed") : firmware;
    }
  }
  setStatus(status, text);
  return status;
}

// A result of 0 means the group was readable but has no usable free segment, unlike kNoGroup. The
// rows are added to the caller's array, which is not cleared here.
int32_t CpShowFreeSpc::getfreespace(RaidManager *manager, json::Array &rows, uint16_t index,
                                    uint16_t epdGroupsBefore) {
  appLog(AppLogLevel::INFO, "Entering CpShowFreeSpc::getfreespace");
  ArrayList<DiskGroup *> *groups = nullptr;
  if (manager == nullptr || manager->getDgList(&groups) != 0 || groups == nullptr ||
      index >= groups->getCount() || groups->get(index) == nullptr) {
    return kNoGroup;
  }
  ArrayList<Array *> *arrays = nullptr;
  DiskGroup *group = groups->get(index);
  if (group->getArrayList(&arrays) != 0 || arrays == nullptr || arrays->getCount() == 0) return kNoGroup;
  auto *array = dynamic_cast<ArrayHmg *>(arrays->get(0));
  ArrayList<ArraySpaceInfo *> *segments = nullptr;
  if (array == nullptr || array->getSpaceInfoList(&segments) != 0 || segments == nullptr) return kNoGroup;
  // Used when the array holds no virtual drive to ask; otherwise the first drive's block size
  // serves for the whole array.
  uint16_t blockSize = 512;
  ArrayList<VirtualDisk *> *vds = nullptr;
  if (array->getVdList(&vds) == 0 && vds != nullptr && vds->getCount() > 0 && vds->get(0) != nullptr) {
    vds->get(0)->getBlockSizeOfVd(&blockSize);
  }
  // One row object serves the whole walk, so what a drive's segment writes into "AftrVD" is still
  // there when the free segment behind it is reached.
  json::Object row;
  row["ID"] = json::Long(0);
  row["DG"] = json::Long(0);
  row["AftrVD"] = json::String("-");
  row["Size"] = json::String("0 GB");
  int32_t count = 0;
  for (uint16_t i = 0; i < segments->getCount(); ++i) {
    ArraySpaceInfo *segment = segments->get(i);
    uint64_t usable = 0;
    // A segment whose usable space cannot be read leaves the row untouched, so "AftrVD" goes on
    // naming the drive seen before it.
    if (segment == nullptr || array->getUsableSpace(segment, &usable) != 0) continue;
    if (segment->getVd() != nullptr) {
      // Segments in the order drive 3, free, free give one row with 3 and one with "-", because
      // the reset at the end of the loop follows every free segment.
      row["AftrVD"] = json::Long(vdNumber(segment->getVd()));
      continue;
    }
    // The usable space is that of one array and counts once per array of the group: 1000 blocks in
    // a group of 2 arrays make 2000, which is 1000 KB at 512 bytes a block.
    const uint64_t total = usable * arrays->getCount();
    if (total != 0) {
      row["ID"] = json::Long(count);
      row["DG"] = json::Long(index - epdGroupsBefore);
      row["Size"] = json::String(kbText(blocksToKB(total, blockSize), altTerminology));
      rows.Insert(row);
      ++count;
    }
    row["AftrVD"] = json::String("-");
  }
  // The segment list is this function's to release, so nothing may use a segment after this point;
  // the group and array lists are left alone.
  Array::deleteSpaceList(segments);
  appLog(AppLogLevel::INFO, "Exiting CpShowFreeSpc::getfreespace");
  return count;
}

namespace {

// The group rows of getfreespace into the table, "ID" going on from *slot.
void appendNumbered(json::Array &from, json::Array &to, int32_t *slot) {
  for (uint32_t r = 0; r < from.Size(); ++r) {
    json::Object row = from[r];
    row["ID"] = json::Long((*slot)++);
    to.Insert(row);
  }
}

} // namespace

namespace {

// The rows of the numbered group n (the drive-group numbering of every command) into the
// table; a number beyond the groups adds none.
void numberedGroupRows(RaidManager *manager, ArrayList<DiskGroup *> *numbered, int32_t n,
                       json::Array &rows, int32_t *slot) {
  ArrayList<DiskGroup *> *groups = nullptr;
  if (numbered == nullptr || n < 0 || n >= numbered->getCount() || manager->getDgList(&groups) != 0 ||
      groups == nullptr) {
    return;
  }
  for (uint16_t i = 0; i < groups->getCount(); ++i) {
    // Matching goes by pointer, since a number and a list position can differ. With one unnumbered
    // group in front, number 1 sits at i = 2; i - n passes 1, and getfreespace shows 2 - 1 = 1 as
    // "DG".
    if (groups->get(i) != numbered->get(static_cast<uint16_t>(n))) continue;
    json::Array own;
    // The groups before it that take no number (EPD volumes, unreadable groups) are i - n.
    if (CpShowFreeSpc::getfreespace(manager, own, i, static_cast<uint16_t>(i - n)) > 0) {
      appendNumbered(own, rows, slot);
    }
    return;
  }
}

} // namespace

int32_t CpShowFreeSpc::getallfreespace(RaidManager *manager, json::Array &rows) {
  std::unique_ptr<ArrayList<DiskGroup *>> numbered = numberedDiskGroups(manager);
  if (!numbered) return 0;
  appLog(AppLogLevel::INFO, "CpShowFreeSpc::getallfreespace drive groups=%d", numbered->getCount());
  // The counter holds the next "ID" to give out, so the number of rows is always one less.
  int32_t slot = 1;
  for (int32_t n = 0; n < numbered->getCount(); ++n) numberedGroupRows(manager, numbered.get(), n, rows, &slot);
  appLog(AppLogLevel::INFO, "Freespace count=%d", slot - 1);
  return slot - 1;
}

int32_t CpShowFreeSpc::getFreeSpaceForDgs(RaidManager *manager, json::Array &rows, KeyValueList &options) {
  if (options.getCount(TOKEN_OBJ_DG) == 0) return 0;
  // Only the first value is tested for "all"; the numbers that follow are then not looked at.
  if (options.findKey(TOKEN_OBJ_DG, 0)->getIntValue() == TOKEN_OBJ_ALL) return getallfreespace(manager, rows);
  std::unique_ptr<ArrayList<DiskGroup *>> numbered = numberedDiskGroups(manager);
  int32_t slot = 1;
  // Rows come in the order the numbers were given, and a failed numbering yields 0 rows.
  for (int32_t k = 0; numbered && k < options.getCount(TOKEN_OBJ_DG); ++k) {
    const int32_t wanted = options.findKey(TOKEN_OBJ_DG, static_cast<uint32_t>(k))->getIntValue();
    numberedGroupRows(manager, numbered.get(), wanted, rows, &slot);
  }
  return slot - 1;
}

int32_t CpShowFreeSpc::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering CpShowFreeSpc::process");
  kit::Session session;
  if (!session.find(controller) || command == nullptr) return setShowStatus(255, "");
  RaidManager *manager = session.manager;
  currentCpController = controller;
  json::Array rows;
  const int32_t count = getallfreespace(manager, rows);
  appLog(AppLogLevel::INFO, "CpShowFreeSpc::process Count=%d", count);
  json::Object sections;
  // Without rows the table section is left out, while the count and the legend are still reported.
  if (rows.Size() > 0) sections["FREE SPACE DETAILS"] = rows;
  sections["Total Slot Count"] = json::Long(count);
  sections[json::kLegacyMessage] = json::String(getLegend());
  (*responseData)[json::kResponseData] = sections;
  appLog(AppLogLevel::INFO, "Exiting CpShowFreeSpc::process");
  return 0;
}
