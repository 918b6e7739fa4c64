// The virtual-drive list row, its legend and the short description object of one virtual
// drive, with the members they need: the drive-group number, the RAID level text, the
// SSD-caching state, the scheduled consistency check and the flash-volume test.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "access/controller.h"
#include "access/ctrl_records.h"
#include "access/vki_requests.h"
#include "core/app_log.h"
#include "core/run_flags.h"
#include "core/size_format.h"
#include "core/status.h"
#include "data/vd/vd_data_vki.h"
#include "model/adapter.h"
#include "model/array.h"
#include "model/disk_group.h"
#include "model/physical_device.h"
#include "model/raid_manager.h"
#include "model/rm_data.h"
#include "model/span.h"
#include "model/virtual_disk.h"
#include "wire/raid/raid_geometry.h"
#include "wire/vki/list_views.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_ctrl_info.h"

namespace {

// Includes the terminator, so a word is cut to 7 characters. getRAIDLvl and getCacheDetails both
// write up to this many bytes through a bare char pointer, so a caller's buffer must hold at least
// 8, as ListRowRun::level and the buffer in swi do.
constexpr size_t kLevelTextSize = 8;

// Used whenever altTerminology is set, whatever the OEM number. The legends are static text:
// getLegend hands out the pointer itself, so a caller must not free or change it.
const char *const kLegendAlternate =
    "DG=Arrays|VD=Virtual Drive/Logical Drive|EID=Enclosure Device ID|Rec=Recovery\n"
    "Swi=SwiftKeep|OfLn=OffLine|Pdgd=Partially Degraded|Dgrd=Degraded\n"
    "Optl=Optimal|RO=Read Only|RW=Read Write|HD=Hidden|TRANS=TransportReady|B=Blocked|\n"
    "Consist=Consistent|R=Read Ahead Always|NR=No Read Ahead|WB=WriteBack|\n"
    "AWB=Always WriteBack|WT=WriteThrough|C=Cached IO|D=Direct IO|sCC=Scheduled\n"
    "Check Consistency\n";
// Chosen for OEM number 2. Its FWB entry has to agree with cacheWords, which writes FWB instead of
// AWB for the same number.
const char *const kLegendOem2 =
    "Swi=SwiftKeep|Rec=Recovery|OfLn=OffLine|Pdgd=Partially Degraded|Dgrd=Degraded\n"
    "Optl=Optimal|RO=Read Only|RW=Read Write|HD=Hidden|TRANS=TransportReady|B=Blocked|\n"
    "Consist=Consistent|R=Read Ahead Always|NR=No Read Ahead|WB=WriteBack|\n"
    "FWB=Force WriteBack|WT=WriteThrough|C=Cached IO|D=Direct IO|sCC=Scheduled\n"
    "Check Consistency\n";
// Used when altTerminology is off and the OEM number is not 2. An abbreviation added to the row's
// columns needs an entry in the legends as well, because the two are kept apart.
const char *const kLegendDefault =
    "EID=Enclosure Device ID| VD=Virtual Drive| DG=Drive Group|Rec=Recovery\n"
    "Swi=SwiftKeep|OfLn=OffLine|Pdgd=Partially Degraded|Dgrd=Degraded\n"
    "Optl=Optimal|RO=Read Only|RW=Read Write|HD=Hidden|TRANS=TransportReady|B=Blocked|\n"
    "Consist=Consistent|R=Read Ahead Always|NR=No Read Ahead|WB=WriteBack|\n"
    "AWB=Always WriteBack|WT=WriteThrough|C=Cached IO|D=Direct IO|sCC=Scheduled\n"
    "Check Consistency\n";

json::UnknownElement text(const std::string &value) { return json::String(value); }

// Read policy, write policy and I/O policy of the current cache policy c.
std::string cacheWords(uint8_t c, uint8_t properties, uint32_t oem) {
  // Bits 2 and 3 hold the read policy, and the values 1 and 3 both count as read ahead. For c =
  // 0x05, properties = 0x15 and OEM 0 the result is "R" + "AWB" + "D", giving "RAWBD"; with OEM 2
  // it is "RFWBD".
  uint8_t readAhead = (c >> 2) & 3;
  std::string text = readAhead == 1 || readAhead == 3 ? "R" : "NR";
  // Write-through is settled first: with bit 0 clear, bit 0x10 of the properties byte has no
  // effect on the text.
  if ((c & 1) == 0) {
    text += "WT";
  } else if ((properties & 0x10) != 0) {
    text += oem == 2 ? "FWB" : "AWB";
  } else {
    text += "WB";
  }
  // Both bits of 0x60 must be set for cached I/O; 0x20 or 0x40 alone still gives "D".
  text += (c & 0x60) == 0x60 ? "C" : "D";
  return text;
}

// Whether the controller has an SSD cache configured (the size its information holds).
uint32_t sscConfigured(Controller *controller, bool *configured) {
  // An allocation that fails yields null here instead of throwing, and is answered as a status
  // like any other failure. The caller's flag is written only after a successful read.
  std::unique_ptr<VX_CTRL_INFO> info(new (std::nothrow) VX_CTRL_INFO());
  if (info == nullptr) {
    return kStatusByteFailure;
  }
  const uint32_t status = static_cast<uint32_t>(ctrl_records::readInfo(controller, DpBuffer(*info)));
  if (status != 0) {
    return statusByte(status);
  }
  *configured = info->current_ssc_size != 0;
  return 0;
}

} // namespace

// Numbers the drive groups in list order and stores the number of the one whose arrays hold
// targetId. The index is written only on a match, so the caller must preset it; a target that is
// not found is no error.
uint8_t VdDataVki::getDgIndex(uint16_t targetId, uint8_t *index) {
  RaidManager *manager = RaidManager::getInstance(getController());
  if (manager == nullptr || index == nullptr) {
    return kStatusByteFailure;
  }
  ArrayList<DiskGroup *> *groups = nullptr;
  uint32_t status = manager->getDgList(&groups);
  if (status != 0 || groups == nullptr) {
    // A success status without a list still has to become a failure, since passing on 0 would tell
    // the caller that the lookup had worked.
    return statusByte(status != 0 ? status : kStatusFailure);
  }
  int32_t counter = 0;
  bool found = false;
  // The break at a match leaves only the innermost loop; the found flag in the two outer
  // conditions stops the rest. The increment that still follows does no harm, because the index is
  // already stored.
  for (uint16_t g = 0; g < groups->getCount() && !found; ++g) {
    ArrayList<Array *> *arrays = nullptr;
    DiskGroup *group = groups->get(g);
    status = group != nullptr ? group->getArrayList(&arrays) : kStatusFailure;
    if (status != 0) {
      return statusByte(status);
    }
    for (uint16_t a = 0; a < arrays->getCount() && !found; ++a) {
      Array *array = arrays->get(a);
      if (array == nullptr) {
        return kStatusByteFailure;
      }
      ArrayList<VirtualDisk *> *vds = nullptr;
      if (array->getVdList(&vds) != 0 || vds == nullptr) {
        continue; // an array that carries no virtual drive
      }
      for (uint16_t v = 0; v < vds->getCount(); ++v) {
        VirtualDisk *vd = vds->get(v);
        if (vd == nullptr) {
          continue;
        }
        // A group holding an EPD volume takes no number: this decrement cancels the increment
        // after the array loop. With groups normal, EPD, normal of one array each, the counter
        // goes 0, 1, then 0 and back to 1, so the third group is number 1. The test precedes the
        // id comparison, so an EPD volume is not itself matched.
        if (vd->isVolumeEPD()) {
          --counter;
          break;
        }
        // The cast gives null for an id of another class as well as for a null id; such a drive is
        // passed over rather than ending the search.
        const VdIdVki *id = dynamic_cast<const VdIdVki *>(vd->getId());
        if (id != nullptr && id->getTargetId16() == targetId) {
          *index = static_cast<uint8_t>(counter);
          found = true;
          break;
        }
      }
    }
    ++counter;
  }
  appLog(AppLogLevel::EVERYTHING, "VdDataVki::getDgIndex targetId=%d, dgNum =%d", targetId,
         found ? *index : -1);
  // A virtual drive outside the controller's own groups (a foreign one) keeps the index the
  // caller preset; the row still shows its level.
  return 0;
}

// Writes the level word for the primary level, taken from the spanned table when the span depth is
// 2 or more. An unknown level returns 0 with the buffer untouched, so the caller must have
// initialised it.
uint8_t VdDataVki::getRAIDLvl(char *text) {
  uint8_t prl = 0, depth = 0;
  uint32_t status = getPrl(&prl);
  if (status == 0) {
    status = getSpanDepth(&depth);
  }
  if (status != 0) {
    return statusByte(status);
  }
  if (text == nullptr) {
    return kStatusByteFailure;
  }
  appLog(AppLogLevel::EVERYTHING, "VdDataVki::getRAIDLvl ID=%d prl=%d, spanDepth=%d", targetId(),
         prl, depth);
  uint8_t treatR1EAsR10 = 0;
  RaidManager *manager = RaidManager::getInstance(getController());
  Adapter *adapter = nullptr;
  // The RAID 1E preference is optional: without a manager or adapter, or when the query fails, the
  // flag is 0 and the table's word stands.
  if (manager != nullptr && manager->getAdapter(&adapter) == 0 && adapter != nullptr &&
      adapter->isTreatR1EAsR10(&treatR1EAsR10) != 0) {
    treatR1EAsR10 = 0;
  }
  // Any other level leaves the text as it was.
  const char *level = vxWordOf(depth >= 2 ? kVxPrlSpannedWords : kVxPrlWords, prl, nullptr);
  // With the flag set, an unspanned RAID 1 over more than two drives is shown as "10": four drives
  // in the first span's array give "10", two keep the table's word. A failure while walking from
  // span to array to drives also keeps that word and is not reported.
  if (depth < 2 && prl == VX_PRL_RAID1 && treatR1EAsR10 != 0) {
    ArrayList<Span *> *spans = nullptr;
    Array *array = nullptr;
    ArrayList<PhysicalDevice *> *drives = nullptr;
    if (getSpanList(&spans) == 0 && spans->getCount() > 0 && spans->get(0)->getArray(&array) == 0 &&
        array->getPdList(&drives) == 0 && drives->getCount() > 2) {
      level = "10";
    }
  }
  if (level != nullptr) {
    std::snprintf(text, kLevelTextSize, "%s", level);
  }
  return 0;
}

// Asks two things in turn: whether this target is cached, then which mode the SSD cache is in. The
// mode is read only for a cached target, so an uncached one gives "-" even if the mode could not
// be read.
uint8_t VdDataVki::getCacheDetails(uint8_t target, char *text) {
  RaidManager *manager = RaidManager::getInstance(getController());
  if (manager == nullptr || manager->getRmData() == nullptr || text == nullptr) {
    return kStatusByteFailure;
  }
  uint8_t caching = 0;
  uint32_t status = manager->getRmData()->getSSDCachingStatus(target, &caching);
  if (status != 0) {
    return statusByte(status);
  }
  const char *word = "-";
  if (caching == 1) {
    uint8_t state = 0;
    status = manager->getRmData()->getSwiftkeepState(&state);
    if (status != 0) {
      return statusByte(status);
    }
    // The SSD cache's state: 1 read caching only, 2 read and write caching.
    static constexpr VxCodeWord kSscStateWords[] = {{1, "R"}, {2, "RW"}};
    // A state other than 1 or 2 falls back to "-", the same text as for a drive that is not
    // cached.
    word = vxWordOf(kSscStateWords, state, "-");
  }
  std::snprintf(text, kLevelTextSize, "%s", word);
  appLog(AppLogLevel::EVERYTHING, "VdDataVki::getCacheDetails SSDCachingStatus=%s", text);
  return 0;
}

// The schedule belongs to the adapter, not to one drive, so the virtual drives of a controller
// share the answer. Any mode other than 0 counts as enabled, and the result is normalised to 0 or
// 1, which scc compares against.
uint8_t VdDataVki::isSchedCCEnabled(uint8_t *enabled) {
  RaidManager *manager = RaidManager::getInstance(getController());
  Adapter *adapter = nullptr;
  if (manager == nullptr || manager->getAdapter(&adapter) != 0 || adapter == nullptr ||
      enabled == nullptr) {
    return kStatusByteFailure;
  }
  uint8_t mode = 0;
  uint32_t status = adapter->getCcSchedMode(&mode);
  if (status != 0) {
    return statusByte(status);
  }
  *enabled = mode != 0 ? 1 : 0;
  return 0;
}

bool VdDataVki::isFlaxoVd() {
  if (needParameters() != 0) {
    return true;
  }
  ArrayList<PhysicalDevice *> drives(32);
  if (listDrives(&drives) != 0) {
    return false;
  }
  // One drive whose type is not 2, or cannot be read, settles the answer as false, so a mixed
  // drive set does not qualify.
  for (uint16_t i = 0; i < drives.getCount(); ++i) {
    uint8_t kind = 0;
    if (drives.get(i)->getPhyDeviceType(&kind) != 0 || kind != 2) {
      return false;
    }
  }
  return true;
}

uint32_t VdDataVki::getVdInfo(json::Object &row) { return listRow(row, false); }

// The block size of the first present drive of the first span's array: a foreign virtual
// drive's drives are those of its own configuration, not of the controller's. 0 when unknown.
uint16_t VdDataVki::spanBlockSize() {
  ArrayList<Span *> *spans = nullptr;
  Array *array = nullptr;
  ArrayList<PhysicalDevice *> *drives = nullptr;
  if (getSpanList(&spans) != 0 || spans == nullptr || spans->getCount() == 0 || spans->get(0) == nullptr ||
      spans->get(0)->getArray(&array) != 0 || array == nullptr || array->getPdList(&drives) != 0 ||
      drives == nullptr) {
    return 0;
  }
  for (uint16_t i = 0; i < drives->getCount(); ++i) {
    uint8_t missing = 1;
    uint16_t size = 0;
    PhysicalDevice *pd = drives->get(i);
    // Missing drives are skipped, as are those whose presence cannot be determined. The first
    // present drive decides alone: if its block size cannot be read the answer is 0, and later
    // drives are not tried.
    if (pd == nullptr || pd->isPdMissing(&missing) != 0 || missing != 0) continue;
    return pd->getBlockSize(&size) == 0 ? size : 0;
  }
  return 0;
}

// The foreign configuration's row: its properties are those of the configuration record,
// never the controller's (another virtual drive may hold the target id there).
uint32_t VdDataVki::getForeignVdInfo(json::Object &row) { return listRow(row, true); }

// The members of the list row, in its order, each read from the drive as it stands when its
// turn comes. A member answers 0, or the status (in its low byte) that ends the row there.
struct VdDataVki::ListRowRun {
  VdDataVki &vd;
  Adapter &adapter;
  bool foreign;
  uint32_t oem = 0;
  // Starts empty, so a level getRAIDLvl does not know leaves the type column as the bare prefix,
  // such as "RAID".
  char level[kLevelTextSize] = {};
  uint8_t sscd = 0;  // the SSD-cache type

  using Member = uint32_t (ListRowRun::*)(json::Object &);
  static const Member kMembers[];

  uint32_t dgVd(json::Object &row);
  uint32_t type(json::Object &row);
  uint32_t state(json::Object &row);
  uint32_t access(json::Object &row);
  uint32_t consist(json::Object &row);
  uint32_t cache(json::Object &row);
  uint32_t swi(json::Object &row);
  uint32_t scc(json::Object &row);
  uint32_t size(json::Object &row);
  uint32_t name(json::Object &row);
  uint32_t epd(json::Object &row);
};

// The order is more than column order: type fills sscd, which size later reads to choose between
// two size queries. Moving size ahead of type would make it see the initial 0 for SSD-cache drives
// too.
const VdDataVki::ListRowRun::Member VdDataVki::ListRowRun::kMembers[] = {
    &ListRowRun::dgVd,  &ListRowRun::type, &ListRowRun::state, &ListRowRun::access,
    &ListRowRun::consist, &ListRowRun::cache, &ListRowRun::swi, &ListRowRun::scc,
    &ListRowRun::size,  &ListRowRun::name, &ListRowRun::epd,
};

uint32_t VdDataVki::ListRowRun::dgVd(json::Object &row) {
  // The preset matters, since getDgIndex leaves it alone for a target it does not find: target 5
  // outside the controller's groups is shown as "0/5".
  uint8_t dg = 0;
  if (uint8_t step = vd.getDgIndex(vd.targetId(), &dg)) return step;
  char dgVd[16];
  std::snprintf(dgVd, sizeof dgVd, "%d/%d", dg, vd.targetId());
  row["DG/VD"] = text(dgVd);
  appLog(foreign ? AppLogLevel::EVERYTHING : AppLogLevel::INFO, "VdDataVki::%s displaying VD ID=%s ",
         foreign ? "getForeignVdInfo" : "getVdInfo", dgVd);
  return 0;
}

uint32_t VdDataVki::ListRowRun::type(json::Object &row) {
  if (uint8_t step = vd.getRAIDLvl(level)) return step;
  vd.getSSCDType(&sscd);
  char name[32];
  // With level "5" the column reads "RAID5" or "Flaxo5" for an ordinary drive, and "Swi5" or
  // "FlaxoCache5" for an SSD-cache drive; cache type 2 is a fixed "R1-EC" without the level. The
  // drive types are examined only once bit 0 of the volume flags is set.
  if (!vd.isVdSSCD()) {
    const VX_LD_PARAMS *params = vd.ldParameters_;
    const bool flash = params != nullptr && (params->volume_flags & 1) != 0 && vd.isFlaxoVd();
    std::snprintf(name, sizeof name, "%s%s", flash ? "Flaxo" : "RAID", level);
  } else if (sscd == 2) {
    std::snprintf(name, sizeof name, "R1-EC");
  } else {
    std::snprintf(name, sizeof name, adapter.isCtrlFlaxoVantorix() ? "FlaxoCache%s" : "Swi%s", level);
  }
  row["TYPE"] = text(name);
  return 0;
}

uint32_t VdDataVki::ListRowRun::state(json::Object &row) {
  uint8_t value = 0;
  if (uint32_t status = vd.getState(&value)) return statusByte(status);
  // A state code without a word in the row view is shown as "Optl". Access does the same with
  // "RW", so a new code needs a table entry to become visible.
  row["State"] = text(vxWordOf(kVxLdStateWords, kVxLdStateRowView, value, "Optl"));
  return 0;
}

uint32_t VdDataVki::ListRowRun::access(json::Object &row) {
  uint8_t value = 0;
  if (uint32_t status = vd.getCurrentAccessPolicy(&value)) return statusByte(status);
  row["Access"] = text(vxWordOf(kVxLdAccessWords, kVxLdAccessRowView, value, "RW"));
  return 0;
}

uint32_t VdDataVki::ListRowRun::consist(json::Object &row) {
  uint8_t value = 0;
  if (uint32_t status = vd.getConsistentState(&value)) return statusByte(status);
  row["Consist"] = text(value == 0 ? "No" : "Yes");
  return 0;
}

// A foreign drive's properties are those its configuration record holds: they are not read
// again.
uint32_t VdDataVki::ListRowRun::cache(json::Object &row) {
  uint8_t cache = 0;
  uint32_t status = 0;
  // The properties must be loaded before ldProperties_ is read below. The policy words come from
  // the first query, while the 0x10 write-back bit is taken from the properties record.
  if ((status = vd.getCurrentCachePolicy(&cache)) != 0 ||
      (status = foreign ? vd.needProperties() : vd.getVxLdProperties()) != 0) {
    return statusByte(status);
  }
  row["Cache"] = text(cacheWords(cache, vd.ldProperties_->current_cache_policy, oem));
  return 0;
}

// Without a configured SSD cache nothing is cached, and the caching state is not asked; a
// foreign drive's row does not read the controller's.
uint32_t VdDataVki::ListRowRun::swi(json::Object &row) {
  uint8_t ssc = 0;
  // Starts from hardware support; for a controller's own drive the configured cache size then
  // replaces that answer. If either says no, the column stays "-".
  if (uint32_t status = adapter.isSSCSupported(&ssc)) return statusByte(status);
  bool cached = ssc != 0;
  if (cached && !foreign) {
    if (uint32_t status = sscConfigured(vd.getController(), &cached)) return status;
  }
  char details[kLevelTextSize] = "-";
  if (cached) {
    if (uint8_t step = vd.getCacheDetails(vd.targetId(), details)) return step;
  }
  row["Swi"] = text(details);
  return 0;
}

uint32_t VdDataVki::ListRowRun::scc(json::Object &row) {
  uint8_t scheduled = 0;
  // A failed query is shown as "-" and does not end the row, unlike the members that return their
  // status.
  row["sCC"] = text(vd.isSchedCCEnabled(&scheduled) != 0 ? "-" : scheduled == 1 ? "ON" : "OFF");
  return 0;
}

// A foreign virtual drive's size is scaled by its drives' block size too, as in the list:
// 4 KB drives would otherwise show an eighth of it.
uint32_t VdDataVki::ListRowRun::size(json::Object &row) {
  uint64_t blocks = 0;
  // Ordinary drives show the usable size and SSD-cache drives the logical size; sscd was set when
  // the type column was built.
  uint32_t status = sscd == 0 ? vd.getUsableSize(&blocks) : vd.getLdSize(&blocks);
  if (status != 0) return statusByte(status);
  uint16_t blockSize = 0;
  if (foreign) {
    blockSize = vd.spanBlockSize();
  } else if ((status = vd.getBlockSizeOfVd(&blockSize)) != 0) {
    return statusByte(status);
  }
  row["Size"] = text(kbText(blocksToKB(blocks, blockSize), altTerminology != 0));
  return 0;
}

uint32_t VdDataVki::ListRowRun::name(json::Object &row) {
  const char *name = nullptr;
  // A name that cannot be read leaves the column out altogether, and the row goes on.
  if (vd.getName(&name) == 0) row["Name"] = json::deviceText(name);
  return 0;
}

uint32_t VdDataVki::ListRowRun::epd(json::Object &row) {
  // The column exists only in foreign rows. The parameters are tested for null before isVolumeEPD
  // is asked, and a drive without them is shown as "N".
  if (foreign) row["EPD"] = text(vd.ldParameters_ != nullptr && vd.isVolumeEPD() ? "Y" : "N");
  return 0;
}

// Builds a fresh ListRowRun for each row and runs its members in table order, stopping at the
// first non-zero status. Columns added before that point stay in the row, so a caller must check
// the status before showing it.
uint32_t VdDataVki::listRow(json::Object &row, bool foreign) {
  RaidManager *manager = RaidManager::getInstance(getController());
  Adapter *adapter = nullptr;
  if (manager == nullptr || manager->getAdapter(&adapter) != 0 || adapter == nullptr) {
    return kStatusByteFailure;
  }
  ListRowRun run{*this, *adapter, foreign};
  uint32_t status = adapter->getOem(&run.oem);
  // For a foreign row an unreadable OEM number is tolerated, as it affects only the choice between
  // AWB and FWB. The status is overwritten by the first member.
  if (status != 0 && !foreign) return statusByte(status);
  for (ListRowRun::Member add : ListRowRun::kMembers) {
    if ((status = (run.*add)(row)) != 0) return status;
  }
  return 0;
}

// The row of an EPD volume: its drive's row with the volume's size.
uint32_t VdDataVki::getVdEPDInfo(json::Object &row) {
  ArrayList<PhysicalDevice *> drives(32);
  RaidManager *manager = RaidManager::getInstance(getController());
  if (manager != nullptr) manager->getPdListInLd(&drives, targetId());
  uint32_t status = getVxLdInfo();
  if (status != 0) return status;
  uint16_t blockSize = 0;
  getBlockSizeOfVd(&blockSize);
  const std::string size = kbText(blocksToKB(ldInfo_->size, blockSize), altTerminology != 0);
  row["ID"] = json::Long(targetId());
  PhysicalDevice *pd = drives.getCount() > 0 ? drives.get(0) : nullptr;
  uint8_t missing = 1;
  json::Object drive;
  // The order of the tests matters: PdInfo runs only on a drive that exists and is present. On
  // failure the row already holds "ID", so it must not be used.
  if (pd == nullptr || pd->isPdMissing(&missing) != 0 || missing != 0 || pd->PdInfo(drive) != 0) {
    return kStatusFailure;
  }
  auto copy = [&](const char *name) {
    // A field the drive's own row lacks becomes "-", which keeps the set of columns the same for
    // every EPD volume.
    json::Object::iterator at = drive.Find(name);
    row[name] = at != drive.end() ? at->element : json::UnknownElement(text("-"));
  };
  for (const char *name : {"EID:Slt", "DID", "State", "Intf", "Med"}) copy(name);
  // Placed between the two groups of copied columns to hold its position, and filled with the
  // volume's size in place of the drive's own.
  row["Size"] = text(size);
  copy("SeSz");
  copy("Model");
  char vendor[32] = {};
  char port[32] = {};
  pd->getPDVendorName(vendor);
  pd->getPDConnectorName(port);
  row["Vendor"] = text(vendor);
  row["Port"] = text(port);
  return 0;
}

uint32_t VdDataVki::getLegend(const char **legend, uint32_t oemId) {
  if (legend == nullptr) {
    return kStatusFailure;
  }
  *legend = altTerminology != 0 ? kLegendAlternate : oemId == 2 ? kLegendOem2 : kLegendDefault;
  return 0;
}

uint32_t VdDataVki::VdInfo(json::Object &info) {
  uint32_t status = getVxLdInfo();
  if (status != 0) {
    return status;
  }
  uint8_t defaultCache = 0;
  // The result is used only in the log line, so a failure here does not stop the description.
  getDefaultCachePolicy(&defaultCache);
  appLog(AppLogLevel::INFO, "VdDataVki::VdInfo displaying VD ID=%d defCachePolicy=%d", targetId(),
         defaultCache);
  // ldInfo_ and ldParameters_ are dereferenced below without further tests, which relies on these
  // loads having succeeded.
  if ((status = getVxLdProperties()) != 0 || (status = getVxLdParameters()) != 0) {
    return status;
  }
  RaidManager *manager = RaidManager::getInstance(getController());
  Adapter *adapter = nullptr;
  if (manager == nullptr || manager->getAdapter(&adapter) != 0 || adapter == nullptr) {
    return kStatusFailure;
  }
  const bool iec = altTerminology != 0;
  const VX_LD_PARAMS &p = *ldParameters_;
  const char *name = nullptr;
  getName(&name);
  // SSD-cache drives get a shorter description that lists the drives they serve and returns early,
  // without state, RAID level or strip size.
  if (p.sscd_type == 1 || p.sscd_type == 2) {
    if (adapter->isCtrlFlaxoVantorix()) {
      info["Flaxo Cache Drive Type"] = text("FlaxoVantorix");
    } else {
      info["Virtual Drive Type"] = text("SwiftKeep");
    }
    info["Name"] = json::deviceText(name != nullptr ? name : "");
    info["Size"] = text(kbText(ldInfo_->size / 2, iec));
    uint8_t *list = nullptr;
    if ((status = getSscdTargetIdsList(&list)) != 0) {
      return status;
    }
    // The list's count is bounded to the buffer by getSscdTargetIdsList.
    uint32_t count = TargetIdListView(list, kVxTargetIdListHeaderSize).statedCount();
    TargetIdListView ids(list, uint64_t(kVxTargetIdListHeaderSize) + count);
    if (ids.count() == 0) {
      info["Target Id of the Associated LDs :"] = text("None");
    } else {
      json::Array targets;
      for (uint32_t i = 0; i < ids.count(); ++i) {
        targets.Insert(json::Long(ids.targetId(i)));
      }
      info["Target Id of the Associated LDs :"] = targets;
    }
    // The list belongs to this method once it is filled. It is released after the ids have been
    // copied into the JSON array, because the view reads straight from this buffer.
    delete[] list;
    return 0;
  }
  info["VD"] = json::Long(targetId());
  if ((p.volume_flags & 1) != 0 && isFlaxoVd()) {
    info["Virtual Drive Type"] = text("Flaxo");
  }
  info["Name"] = json::deviceText(name != nullptr ? name : "");
  info["State"] = text(vxWordOf(kVxLdStateWords, kVxLdStateTextView, p.state, "Optimal"));
  uint8_t prl = 0;
  getPrl(&prl);
  char raid[24];
  // The trailing space is part of the value: levels 5, 0 and 3 give "5,0,3 ".
  std::snprintf(raid, sizeof raid, "%d,%d,%d ", prl, p.srl, p.rlq);
  info["RAID Level(PRL,SRL,RLQ)"] = text(raid);
  uint64_t blocks = ldInfo_->size;
  uint64_t data = 0, parity = 0;
  // Shows the data part alone when bit 0 of ld_flags is clear and the split can be computed;
  // otherwise the full size from the LD information stands. A failed split is not an error.
  if ((ldInfo_->ld_flags & 1) == 0 && p.sscd_type == 0 && getDataAndParitySize(&data, &parity) == 0) {
    blocks = data;
  }
  info["Size"] = text(kbText(blocks / 2, iec));
  info["Strip"] =
      text(p.strip_size == 0 ? "512Bytes" : kbText(raid_geometry::stripKB(p.strip_size), false));
  return 0;
}
