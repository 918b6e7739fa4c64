// The drive-group topology table: one row for the group, one per array, one per drive
// position and one per hot spare dedicated to the group; its legend, the power-saving policy
// words and the one-line summary of a group.
//
// Every row is a copy of one working row, so a member that a row kind leaves alone shows
// what the row before it left there. The group row sets all fifteen members first, which
// fixes the column order.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/json.h"
#include "core/run_flags.h"
#include "data/drive/row_text.h"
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
  ArrayList<VirtualDisk *> *vds = nullptr;
  if (first == nullptr || first->getVdList(&vds) != 0 || vds == nullptr || vds->getCount() == 0 ||
      vds->get(0) == nullptr) {
    return;
  }
  VirtualDisk *vd = vds->get(0);
  if ((sscdOnly != 0 && !vd->isVdSSCD()) || vd->isVolumeEPD()) {
    return;
  }

  uint8_t enhancedR1e = 0, prl = 0;
  adapter->isEnhancedRaid1Esupported(&enhancedR1e);
  vd->getPrl(&prl);
  const bool r1e = enhancedR1e != 0 && prl == VX_PRL_RAID1;

  json::Object vdRow;
  vd->getVdInfo(vdRow);
  uint8_t pi = 0, encryption = 0, power = 0, driveCache = 0, access = 0;
  vd->getDsblPIInfo(&pi);
  vd->getEncryptionType(&encryption);
  vd->getPowerPolicy(&power);
  vd->getDiskCachePolicy(&driveCache);
  vd->getCurrentAccessPolicy(&access);
  VX_LD_PROGRESS vdProgress = {};
  const bool vdBusy = vd->getProgress(&vdProgress) == 0 && anyRunning(vdProgress);

  uint16_t blockSize = 0;
  ArrayList<PhysicalDevice *> *firstDrives = nullptr;
  if (first->getPdList(&firstDrives) == 0 && firstDrives != nullptr) {
    for (uint16_t i = 0; i < firstDrives->getCount(); ++i) {
      PhysicalDevice *pd = firstDrives->get(i);
      if (!isMissing(pd)) {
        if (pd->getBlockSize(&blockSize) != 0) {
          blockSize = 0;
        }
        break;
      }
    }
  }
  const uint64_t usable = getUsableSize();
  const std::string groupSize = sizeText(usable, blockSize, altTerminology);
  const std::string driveSize = sizeText(getMinArraySize(), blockSize, false);

  GroupAttributes group;
  group.pdc = vxWordOf(kVxLdDiskCacheWords, kVxLdDiskCacheTopologyView, driveCache, "dsbl");
  group.pi = yesNo(pi != 0);
  group.sed = yesNo(encryption != 0);
  group.gw3 = getPowerPolicyText(power);
  const char *transport = yesNo(access == kAccessTransportReady);

  json::Object row;
  row["DG"] = json::Long(dgNumber);
  row["Arr"] = text("-");
  row["Row"] = text("-");
  row["EID:Slot"] = text("-");
  row["DID"] = text("-");
  row["Type"] = memberOf(vdRow, "TYPE");
  row["State"] = foreign != 0 ? text("Frgn") : memberOf(vdRow, "State");
  row["BT"] = text(yesNo(vdBusy));
  row["Size"] = text(groupSize);
  row["PDC"] = text(group.pdc);
  row["PI"] = text(group.pi);
  row["SED"] = text(group.sed);
  row["GW3"] = text(group.gw3);
  row["FSpace"] = text(yesNo(getFreeSpace() != 0));
  row["TR"] = text(transport);
  rows.Insert(json::UnknownElement(row));

  char level[16];
  std::snprintf(level, sizeof level, "RAID%d", prl);
  uint16_t position = 0; // over all arrays in R1E mode
  for (uint16_t i = 0; i < arrays_->getCount(); ++i) {
    Array *array = arrays_->get(i);
    if (array == nullptr) {
      return;
    }
    uint8_t recordMissing = 0;
    if (array->isRecordMissing(&recordMissing) != 0) {
      return;
    }
    row["Type"] = text(level);
    row["Arr"] = json::Long(r1e ? 0 : i);
    row["EID:Slot"] = text("-");
    row["DID"] = text("-");
    row["Row"] = text("-");
    row["FSpace"] = text(yesNo(getArrayFreeSpace(i) != 0));
    row["Size"] = text(r1e ? groupSize
                           : sizeText(getArrayUsableSize(i), blockSize, altTerminology));
    uint8_t optimal = 0;
    if (recordMissing != 0) {
      row["State"] = text("Misng");
    } else if (foreign != 0) {
      row["State"] = text("Frgn");
    } else {
      row["State"] = text(array->isOptimal(&optimal) == 0 && optimal == 1 ? "Optl" : "Dgrd");
    }
    if (!r1e || i == 0) {
      rows.Insert(json::UnknownElement(row));
    }
    if (recordMissing != 0) {
      continue;
    }

    ArrayList<PhysicalDevice *> *drives = nullptr;
    if (array->getPdList(&drives) != 0 || drives == nullptr) {
      continue;
    }
    for (uint16_t j = 0; j < drives->getCount(); ++j) {
      const uint16_t rowIndex = r1e ? position++ : j;
      PhysicalDevice *pd = drives->get(j);
      if (isMissing(pd)) {
        row["EID:Slot"] = text("-");
        row["Type"] = text("DRIVE");
        row["Row"] = json::Long(rowIndex);
        row["DID"] = text("-");
        row["FSpace"] = text("-");
        row["State"] = text("Msng");
        row["Size"] = text(driveSize);
        for (const char *name : {"PDC", "PI", "SED", "GW3", "BT"}) {
          row[name] = text("-");
        }
        rows.Insert(json::UnknownElement(row));
        continue;
      }
      json::Object pdRow;
      if (!driveRow(pd, pdRow)) {
        continue;
      }
      VX_PD_PROGRESS pdProgress = {};
      const bool pdBusy = pd->getProgress(&pdProgress) == 0 && anyRunning(pdProgress);
      row["EID:Slot"] = memberOf(pdRow, "EID:Slt");
      row["Type"] = text("DRIVE");
      row["Row"] = json::Long(rowIndex);
      row["DID"] = memberOf(pdRow, "DID");
      row["FSpace"] = text("-");
      row["State"] = foreign != 0 ? text("Frgn") : memberOf(pdRow, "State");
      row["Size"] = memberOf(pdRow, "Size");
      row["PDC"] = text(group.pdc);
      row["PI"] = text(group.pi);
      row["SED"] = text(group.sed);
      row["GW3"] = text(group.gw3);
      row["BT"] = text(yesNo(pdBusy));
      rows.Insert(json::UnknownElement(row));
    }
  }

  // The spares dedicated to the group: those of its first array.
  for (const char *name : {"PI", "SED", "GW3", "Arr", "BT"}) {
    row[name] = text("-");
  }
  ArrayList<Spare *> *spares = nullptr;
  first->getSpareList(&spares);
  for (uint16_t s = 0; spares != nullptr && s < spares->getCount(); ++s) {
    Spare *spare = spares->get(s);
    PhysicalDevice *pd = nullptr;
    if (spare == nullptr || spare->getPd(&pd) != 0 || pd == nullptr) {
      continue;
    }
    const bool leaving = pd->isPDdisabledForRemoval() == 1;
    if (isMissing(pd)) {
      row["EID:Slot"] = text("-");
      row["DID"] = text("-");
      row["State"] = text("Msng");
      row["Size"] = text("-");
    } else {
      json::Object pdRow;
      if (!driveRow(pd, pdRow)) {
        continue;
      }
      row["EID:Slot"] = memberOf(pdRow, "EID:Slt");
      row["DID"] = memberOf(pdRow, "DID");
      row["State"] = memberOf(pdRow, "State");
      row["Size"] = memberOf(pdRow, "Size");
    }
    row["Type"] = text("DRIVE");
    row["Row"] = text("-");
    row["FSpace"] = text("-");
    for (const char *name : {"PDC", "PI", "SED", "GW3"}) {
      row[name] = text("-");
    }
    row["TR"] = text(yesNo(leaving));
    rows.Insert(json::UnknownElement(row));
  }
}
