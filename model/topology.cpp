// The drive-group topology table: one row for the group, one per array, one per drive
// position and one per hot spare dedicated to the group; its legend, the power-saving policy
// words and the one-line summary of a group.
//
// Every row is a copy of one working row, so a member that a row kind leaves alone shows
// what the row before it left there. The group row sets all fifteen members first, which
// fixes the column order.
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "core/json.h"
#include "core/run_flags.h"
#include "core/size_format.h"
#include "model/adapter.h"
#include "model/array.h"
#include "model/disk_group.h"
#include "model/physical_device.h"
#include "model/raid_manager.h"
#include "model/spare.h"
#include "model/virtual_disk.h"
#include "wire/vki/vx_ld_info.h"
#include "wire/vki/vx_pd_info.h"

namespace {

constexpr uint64_t kAllBits = ~uint64_t(0);
constexpr uint8_t kAccessTransportReady = 14;

const char *const kLegend =
    "DG=Disk Group Index|Arr=Array Index|Row=Row Index|EID=Enclosure Device ID\n"
    "DID=Device ID|Type=Drive Type|Onln=Online|Rbld=Rebuild|Dgrd=Degraded\n"
    "Pdgd=Partially degraded|Offln=Offline|BT=Background Task Active\n"
    "PDC=PD Cache|PI=Protection Info|SED=Self Encrypting Drive|Frgn=Foreign\n"
    "GW3=Glow Dial 3|dflt=Default|Msng=Missing|FSpace=Free Space Present\n"
    "TR=Transport Ready\n";
const char *const kLegendAlternate =
    "DG=Array|VD=Logical Drive|Slot=Drive Bay No|Span=Span Index|Row=Row Index|"
    "EID=Enclosure Device ID\n"
    "DID=Device ID|Type=Physical Drive Type|Onln=Online|Rbld=Rebuild|Dgrd=Degraded\n"
    "Pdgd=Partially degraded|Offln=Offline|BT=Background Task Active\n"
    "PDC=Drive Cache|PI=Data Integrity Info|SED=Self Encrypting Drive|Frgn=Foreign\n"
    "GW3=Glow Dial 3|dflt=Default|Msng=Missing|FSpace=Free Space Present\n"
    "TR=Transport Ready\n";

json::UnknownElement text(const char *value) { return json::String(value); }
json::UnknownElement text(const std::string &value) { return json::String(value); }
const char *yesNo(bool yes) { return yes ? "Y" : "N"; }

// A member of a drive or virtual-drive row, "-" when the row lacks it.
json::UnknownElement memberOf(const json::Object &row, const char *name) {
  auto it = row.Find(name);
  return it != row.end() ? it->element : text("-");
}

// The size text of a block count; "-" for a count that could not be worked out.
std::string sizeText(uint64_t blocks, uint32_t blockSize, bool iec) {
  if (blocks == kAllBits) {
    return "-";
  }
  return kbText(blocksToKB(blocks, blockSize), iec);
}

// The first word of a progress record: the bits of the operations running.
template <typename Record> bool anyRunning(const Record &progress) {
  uint32_t active = 0;
  std::memcpy(&active, &progress, sizeof active);
  return active != 0;
}

bool isMissing(PhysicalDevice *pd) {
  uint8_t missing = 1;
  return pd == nullptr || pd->isPdMissing(&missing) != 0 || missing != 0;
}

// The drive's row of the drive table; false when it could not be built (no drive data, or a
// device that has a report of its own). A SATA drive whose identify failed still has a row.
bool driveRow(PhysicalDevice *pd, json::Object &row) {
  pd->PdInfo(row);
  return row.Find("EID:Slt") != row.end();
}

// What the first virtual drive of a group gives every row of the group.
struct GroupAttributes {
  std::string pdc = "dflt";
  std::string pi = "N";
  std::string sed = "N";
  std::string gw3 = "dflt";
};

// What the rows of one group read, and the working row each row is a copy of.
struct TopologyRun {
  DiskGroup &group;
  json::Array &rows;
  bool foreign;
  bool r1e = false;  // the group shows as one array, its drive positions numbered on
  uint8_t prl = 0;
  uint16_t blockSize = 0;
  std::string groupSize = {};
  std::string driveSize = {};
  GroupAttributes marks = {};
  json::Object row = {};  // the working row
  uint16_t position = 0;  // in R1E mode: the drive position over all arrays

  void append() { rows.Insert(json::UnknownElement(row)); }
  void dashes(std::initializer_list<const char *> names) {
    for (const char *name : names) row[name] = text("-");
  }
  void setMarks() {
    row["PDC"] = text(marks.pdc);
    row["PI"] = text(marks.pi);
    row["SED"] = text(marks.sed);
    row["GW3"] = text(marks.gw3);
  }
  // The members a drive's row gives a drive or spare row.
  void driveCells(const json::Object &pdRow) {
    row["EID:Slot"] = memberOf(pdRow, "EID:Slt");
    row["DID"] = memberOf(pdRow, "DID");
    row["State"] = memberOf(pdRow, "State");
    row["Size"] = memberOf(pdRow, "Size");
  }
};

// The virtual drive a group's rows show: the first of its first array. Null when the group is
// not shown: no such drive, not an SSD-cache drive where only those are, or an EPD volume.
VirtualDisk *shownVd(Array *first, uint8_t sscdOnly) {
  ArrayList<VirtualDisk *> *vds = nullptr;
  if (first == nullptr || first->getVdList(&vds) != 0 || vds == nullptr || vds->getCount() == 0 ||
      vds->get(0) == nullptr) {
    return nullptr;
  }
  VirtualDisk *vd = vds->get(0);
  if ((sscdOnly != 0 && !vd->isVdSSCD()) || vd->isVolumeEPD()) {
    return nullptr;
  }
  return vd;
}

// What the group row takes from the shown virtual drive besides the marks.
struct ShownVd {
  json::Object row;  // its row of the virtual-drive table
  bool busy = false;
  bool transportReady = false;
};

void readShownVd(TopologyRun &run, VirtualDisk &vd, ShownVd &shown) {
  vd.getVdInfo(shown.row);
  uint8_t pi = 0, encryption = 0, power = 0, driveCache = 0, access = 0;
  vd.getDsblPIInfo(&pi);
  vd.getEncryptionType(&encryption);
  vd.getPowerPolicy(&power);
  vd.getDiskCachePolicy(&driveCache);
  vd.getCurrentAccessPolicy(&access);
  VX_LD_PROGRESS progress = {};
  shown.busy = vd.getProgress(&progress) == 0 && anyRunning(progress);
  shown.transportReady = access == kAccessTransportReady;
  run.marks.pdc = vxWordOf(kVxLdDiskCacheWords, kVxLdDiskCacheTopologyView, driveCache, "dsbl");
  run.marks.pi = yesNo(pi != 0);
  run.marks.sed = yesNo(encryption != 0);
  run.marks.gw3 = DiskGroup::getPowerPolicyText(power);
}

// The block size of the array's first present drive; 0 when it reports none.
uint16_t firstBlockSize(Array &array) {
  ArrayList<PhysicalDevice *> *drives = nullptr;
  if (array.getPdList(&drives) != 0 || drives == nullptr) {
    return 0;
  }
  for (uint16_t i = 0; i < drives->getCount(); ++i) {
    PhysicalDevice *pd = drives->get(i);
    if (!isMissing(pd)) {
      uint16_t size = 0;
      return pd->getBlockSize(&size) == 0 ? size : 0;
    }
  }
  return 0;
}

// The first row: it sets all fifteen members, which fixes the column order.
void groupRow(TopologyRun &run, const ShownVd &shown, uint8_t dgNumber) {
  json::Object &row = run.row;
  row["DG"] = json::Long(dgNumber);
  run.dashes({"Arr", "Row", "EID:Slot", "DID"});
  row["Type"] = memberOf(shown.row, "TYPE");
  row["State"] = run.foreign ? text("Frgn") : memberOf(shown.row, "State");
  row["BT"] = text(yesNo(shown.busy));
  row["Size"] = text(run.groupSize);
  run.setMarks();
  row["FSpace"] = text(yesNo(run.group.getFreeSpace() != 0));
  row["TR"] = text(yesNo(shown.transportReady));
  run.append();
}

// In R1E mode the group shows as one array, row 0.
void arrayRow(TopologyRun &run, Array &array, uint16_t index, bool recordMissing) {
  json::Object &row = run.row;
  char level[16];
  std::snprintf(level, sizeof level, "RAID%d", run.prl);
  row["Type"] = text(level);
  row["Arr"] = json::Long(run.r1e ? 0 : index);
  run.dashes({"EID:Slot", "DID", "Row"});
  row["FSpace"] = text(yesNo(run.group.getArrayFreeSpace(index) != 0));
  row["Size"] = text(run.r1e ? run.groupSize
                             : sizeText(run.group.getArrayUsableSize(index), run.blockSize, altTerminology));
  uint8_t optimal = 0;
  row["State"] = text(recordMissing ? "Misng"
                      : run.foreign ? "Frgn"
                      : array.isOptimal(&optimal) == 0 && optimal == 1 ? "Optl"
                                                                        : "Dgrd");
  if (!run.r1e || index == 0) {
    run.append();
  }
}

void missingDriveRow(TopologyRun &run, uint16_t position) {
  json::Object &row = run.row;
  row["Type"] = text("DRIVE");
  row["Row"] = json::Long(position);
  row["State"] = text("Msng");
  row["Size"] = text(run.driveSize);
  run.dashes({"EID:Slot", "DID", "FSpace", "PDC", "PI", "SED", "GW3", "BT"});
  run.append();
}

// A drive whose row cannot be built has no row; its position still counts.
void presentDriveRow(TopologyRun &run, PhysicalDevice &pd, uint16_t position) {
  json::Object pdRow;
  if (!driveRow(&pd, pdRow)) {
    return;
  }
  VX_PD_PROGRESS progress = {};
  const bool busy = pd.getProgress(&progress) == 0 && anyRunning(progress);
  json::Object &row = run.row;
  run.driveCells(pdRow);
  if (run.foreign) {
    row["State"] = text("Frgn");
  }
  row["Type"] = text("DRIVE");
  row["Row"] = json::Long(position);
  row["FSpace"] = text("-");
  run.setMarks();
  row["BT"] = text(yesNo(busy));
  run.append();
}

// An array's row and its drives' rows; false where the table ends (a null entry, an array
// record that cannot be read).
bool arrayRows(TopologyRun &run, Array *array, uint16_t index) {
  uint8_t recordMissing = 0;
  if (array == nullptr || array->isRecordMissing(&recordMissing) != 0) {
    return false;
  }
  arrayRow(run, *array, index, recordMissing != 0);
  ArrayList<PhysicalDevice *> *drives = nullptr;
  if (recordMissing != 0 || array->getPdList(&drives) != 0 || drives == nullptr) {
    return true;
  }
  for (uint16_t j = 0; j < drives->getCount(); ++j) {
    const uint16_t position = run.r1e ? run.position++ : j;
    PhysicalDevice *pd = drives->get(j);
    if (isMissing(pd)) {
      missingDriveRow(run, position);
    } else {
      presentDriveRow(run, *pd, position);
    }
  }
  return true;
}

// The spares dedicated to the group: those of its first array. The foreign mark does not
// apply to them; "TR" tells a spare prepared for removal.
void spareRows(TopologyRun &run, Array &first) {
  json::Object &row = run.row;
  run.dashes({"PI", "SED", "GW3", "Arr", "BT"});
  ArrayList<Spare *> *spares = nullptr;
  first.getSpareList(&spares);
  for (uint16_t s = 0; spares != nullptr && s < spares->getCount(); ++s) {
    Spare *spare = spares->get(s);
    PhysicalDevice *pd = nullptr;
    if (spare == nullptr || spare->getPd(&pd) != 0 || pd == nullptr) {
      continue;
    }
    const bool leaving = pd->isPDdisabledForRemoval() == 1;
    json::Object pdRow;
    if (isMissing(pd)) {
      run.dashes({"EID:Slot", "DID", "Size"});
      row["State"] = text("Msng");
    } else if (driveRow(pd, pdRow)) {
      run.driveCells(pdRow);
    } else {
      continue;
    }
    row["Type"] = text("DRIVE");
    run.dashes({"Row", "FSpace", "PDC", "PI", "SED", "GW3"});
    row["TR"] = text(yesNo(leaving));
    run.append();
  }
}

} // namespace

const char *DiskGroup::getLegend() { return altTerminology ? kLegendAlternate : kLegend; }

const char *DiskGroup::getPowerPolicyText(uint8_t policy) {
  return vxWordOf(kVxLdPowerWords, policy, "dflt");
}

std::string DiskGroup::toString() {
  if (arrays_ == nullptr) {
    return std::string();
  }
  char line[32];
  std::snprintf(line, sizeof line, "Number of Spans: %d\n", arrays_->getCount());
  return line;
}

void DiskGroup::getTopologyInfo(json::Array &rows, uint8_t dgNumber, uint8_t sscdOnly,
                                uint8_t foreignCfgNumber, uint8_t foreign) {
  (void)foreignCfgNumber;
  RaidManager *manager = RaidManager::getInstance(getController());
  Adapter *adapter = nullptr;
  if (manager == nullptr || manager->getAdapter(&adapter) != 0 || adapter == nullptr ||
      arrays_ == nullptr || arrays_->getCount() == 0) {
    return;
  }
  Array *first = arrays_->get(0);
  VirtualDisk *vd = shownVd(first, sscdOnly);
  if (vd == nullptr) {
    return;
  }
  TopologyRun run{*this, rows, foreign != 0};
  uint8_t enhancedR1e = 0;
  adapter->isEnhancedRaid1Esupported(&enhancedR1e);
  vd->getPrl(&run.prl);
  run.r1e = enhancedR1e != 0 && run.prl == VX_PRL_RAID1;
  ShownVd shown;
  readShownVd(run, *vd, shown);
  run.blockSize = firstBlockSize(*first);
  run.groupSize = sizeText(getUsableSize(), run.blockSize, altTerminology);
  run.driveSize = sizeText(getMinArraySize(), run.blockSize, false);

  groupRow(run, shown, dgNumber);
  for (uint16_t i = 0; i < arrays_->getCount(); ++i) {
    if (!arrayRows(run, arrays_->get(i), i)) {
      return;
    }
  }
  spareRows(run, *first);
}
