/*
 * Derives the disks a host would see from the machine's JSON and holds the list until the machine
 * changes. hostDisks compares the machine's epoch and address with those of the held list and runs
 * deriveDisks when either differs; findHostDisk searches the same list and relies on its order by
 * number. deriveDisks wraps a RAID port in ControllerDisks and an MPI port in AdapterDisks:
 * shown() resolves a "shows" entry, all() lists what the port offers by itself. Numbers are given
 * out last, after the whole of "host_disks" has been read, because an entry further down may claim
 * one.
 */
#include "emu/host/host_disks.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "emu/ioc/ioc_adapter.h"
#include "emu/ioc/ioc_devices.h"
#include "emu/ioc/ioc_raid_model.h"
#include "emu/machine.h"
#include "emu/state.h"
#include "emu/vki/cfg/cfg_model.h"
#include "emu/vki/ld/ld_info.h"
#include "emu/vki/ld/ld_views.h"
#include "emu/vki/pd/pd_identity.h"
#include "emu/vki/pd/pd_info.h"
#include "wire/mpi/raid_pages.h"
#include "wire/vki/vx_ld_info.h"
#include "wire/vki/vx_pd_info.h"

namespace emu {

namespace {

// The path keeps objects of one port apart when their targets are equal: a virtual drive with
// target id 0 is at path 2, target 0, and a JBOD drive with device id 0 at path 0, target 0.
constexpr uint8_t kVdPath = 2;
constexpr uint8_t kDrivePath = 0;
constexpr uint8_t kViewPath = 3;
constexpr uint8_t kIocDrivePath = 0;
constexpr uint8_t kIocVolumePath = 1;
constexpr size_t kMbrSize = 512;
constexpr size_t kMaxPartitions = 4;
// The 4-byte page header plus the largest length its 16-bit length field can state.
constexpr size_t kMaxPageSize = 4 + 0xFFFF;

// A page of one NAA designator.
std::vector<uint8_t> naaPage(uint64_t naa) {
  // The page length 0x0C is the 4-byte designator header plus the 8 bytes of the NAA, so the whole
  // page is 16 bytes.
  std::vector<uint8_t> page = {0x00, 0x83, 0x00, 0x0C, 0x01, 0x03, 0x00, 0x08};
  for (int i = 0; i < 8; ++i) {
    page.push_back(static_cast<uint8_t>(naa >> (56 - 8 * i)));
  }
  return page;
}

// A page copy as a controller keeps it: its page length says how much of it is the page.
std::vector<uint8_t> pageOf(const uint8_t *copy, size_t room) {
  // The length in bytes 2 and 3 is big-endian and leaves out the 4 header bytes: 00 0C stands for
  // 16 bytes in all. It is cut to the room of the copy, so a length beyond the buffer never reads
  // past it.
  size_t length = 4 + (size_t(copy[2]) << 8 | copy[3]);
  return std::vector<uint8_t>(copy, copy + std::min(length, room));
}

// Packs a block number into the 3 CHS bytes of an MBR entry, for 255 heads and 63 sectors a track.
// Sectors count from 1, so block 2048 is cylinder 0, head 32, sector 33: bytes 20 21 00.
void putChs(uint8_t *at, uint64_t lba) {
  uint64_t cylinder = lba / (255 * 63);
  // CHS has 10 bits for the cylinder. From block 16450560 (1024 * 16065) on, the largest tuple, FE
  // FF FF, stands in, and only the LBA fields of the entry tell the place.
  if (cylinder > 1023) {
    at[0] = 0xFE;
    at[1] = 0xFF;
    at[2] = 0xFF;
    return;
  }
  at[0] = static_cast<uint8_t>(lba / 63 % 255);
  // Cylinder bits 8 and 9 share this byte with the 6-bit sector. Cylinder 600 (0x258) puts 0x80
  // here and 0x58 in the next byte.
  at[1] = static_cast<uint8_t>((lba % 63 + 1) | ((cylinder >> 2) & 0xC0));
  at[2] = static_cast<uint8_t>(cylinder);
}

void putLe32(uint8_t *at, uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    at[i] = static_cast<uint8_t>(v >> (8 * i));
  }
}

void putLe64(uint8_t *at, uint64_t v) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The on-disk bytes of a partition type: "efi", "msr", "basic", or a GUID's 32 hex digits in
// their on-disk order.
std::vector<uint8_t> gptType(const Json &p) {
  const std::string type = getString(p, "type", "basic");
  if (type == "efi") return hexBytes("28732AC11FF8D211BA4B00A0C93EC93B", "type");
  if (type == "msr") return hexBytes("16E3C9E35C0BB84D817DF92DF00215AE", "type");
  if (type == "basic") return hexBytes("A2A0D0EBE5B9334487C068B6B72699C7", "type");
  std::vector<uint8_t> guid = hexBytes(type, "type");
  if (guid.size() != 16) throw StateError("a GPT partition's \"type\" is efi, msr, basic or 16 bytes of hex");
  return guid;
}

// Blocks 0 to 33 of a GPT disk: the protective MBR, the header and 128 entries of 128 bytes.
std::vector<uint8_t> gptTable(const Json &list, uint64_t blocks) {
  // The first usable block is 34: one block of MBR, one of header and 128 * 128 / 512 = 32 of
  // entries.
  constexpr size_t kEntries = 128, kEntrySize = 128, kFirstUsable = 34;
  if (list.size() > kEntries) throw StateError("a GPT disk has more than 128 partitions");
  // The tables are counted at both ends of the disk, 34 blocks each. The check must come before
  // the subtractions from blocks below, which would wrap on a smaller disk.
  if (blocks < 2 * kFirstUsable) throw StateError("a GPT disk needs more blocks than its tables");
  std::vector<uint8_t> table(kMbrSize * kFirstUsable, 0);
  uint8_t *mbr = table.data();
  mbr[446 + 4] = 0xEE;
  putLe32(&mbr[446 + 8], 1);
  // The size of the protective entry has 32 bits, so a disk too large for it gets 0xFFFFFFFF.
  putLe32(&mbr[446 + 12], static_cast<uint32_t>(std::min<uint64_t>(blocks - 1, UINT32_MAX)));
  mbr[510] = 0x55;
  mbr[511] = 0xAA;
  uint8_t *head = &table[kMbrSize];
  std::memcpy(head, "EFI PART", 8);
  putLe32(head + 8, 0x00010000);
  putLe32(head + 12, 92);
  putLe64(head + 24, 1);
  putLe64(head + 32, blocks - 1);
  putLe64(head + 40, kFirstUsable);
  // The last usable block. On a disk of 1000 blocks it is 966, which leaves 967 to 999 for the
  // backup entries and the backup header.
  putLe64(head + 48, blocks - kFirstUsable);
  putLe64(head + 72, 2);
  putLe32(head + 80, kEntries);
  putLe32(head + 84, kEntrySize);
  for (size_t i = 0; i < list.size(); ++i) {
    const Json &p = list[i];
    if (!p.is_object()) throw StateError("every entry of \"partitions\" must be an object");
    const uint64_t start = getUnsigned(p, "start", 2048);
    const uint64_t count = getUnsigned(p, "blocks", 0);
    // A partition may end on the last usable block but not after it: with 1000 blocks, start +
    // count may be 967 at most. A missing "blocks" reads as 0 and is refused.
    if (count == 0 || start < kFirstUsable || start + count > blocks - kFirstUsable + 1) {
      throw StateError("partition " + std::to_string(i + 1) + " does not lie on its disk");
    }
    // The entries start in block 2. The limit of 128 on the list keeps i within the 32 blocks
    // reserved for them, and i + 1 within the one GUID byte set below.
    uint8_t *e = &table[2 * kMbrSize + i * kEntrySize];
    const std::vector<uint8_t> type = gptType(p);
    std::memcpy(e, type.data(), 16);
    e[16] = static_cast<uint8_t>(i + 1); // a unique partition GUID of its own
    putLe64(e + 32, start);
    // GPT stores the last block itself, not a count: start 2048 with 100 blocks ends at 2147.
    putLe64(e + 40, start + count - 1);
    const std::string name = getString(p, "name", "");
    // Names are UTF-16LE in a field of 36 units. A byte of the name fills the low half of a unit
    // and the high half stays zero; what is beyond 36 is dropped.
    for (size_t c = 0; c < name.size() && c < 36; ++c) e[56 + 2 * c] = static_cast<uint8_t>(name[c]);
  }
  return table;
}

// Block 0 of an object with "partitions": a partition table of up to four primary entries;
// with "partition_style": "gpt" the blocks of a GUID partition table.
std::vector<uint8_t> partitionTable(const Json &object, uint64_t blocks) {
  const Json *list = findArray(object, "partitions");
  if (list == nullptr) {
    // No "partitions" gives an empty result, which means that block 0 holds no table. An empty
    // "partitions" array still gives a table, with no entries.
    return {};
  }
  if (getString(object, "partition_style", "mbr") == "gpt") return gptTable(*list, blocks);
  if (list->size() > kMaxPartitions) {
    throw StateError("a disk has more than four partitions");
  }
  std::vector<uint8_t> mbr(kMbrSize, 0);
  putLe32(&mbr[440], static_cast<uint32_t>(getUnsigned(object, "signature", 0, UINT32_MAX)));
  for (size_t i = 0; i < list->size(); ++i) {
    const Json &p = (*list)[i];
    if (!p.is_object()) {
      throw StateError("every entry of \"partitions\" must be an object");
    }
    // Start and count are limited to 32 bits, as the entry stores them, but held in 64, so their
    // sum in the check below cannot wrap.
    uint64_t start = getUnsigned(p, "start", 2048, UINT32_MAX);
    uint64_t count = getUnsigned(p, "blocks", 0, UINT32_MAX);
    // Block 0 holds the table itself, so no partition may start there. One that ends exactly at
    // the end of the disk is accepted.
    if (count == 0 || start == 0 || start + count > blocks) {
      throw StateError("partition " + std::to_string(i + 1) + " does not lie on its disk");
    }
    // Entries are 16 bytes from offset 446; four of them end at 510, right before the 55 AA mark.
    uint8_t *e = &mbr[446 + 16 * i];
    e[0] = getBool(p, "boot", false) ? 0x80 : 0x00;
    putChs(e + 1, start);
    e[4] = static_cast<uint8_t>(getUnsigned(p, "type", 0x07, 0xFF));
    putChs(e + 5, start + count - 1);
    putLe32(e + 8, static_cast<uint32_t>(start));
    putLe32(e + 12, static_cast<uint32_t>(count));
  }
  mbr[510] = 0x55;
  mbr[511] = 0xAA;
  return mbr;
}

bool visible(const Json &object) { return getBool(object, "host_visible", true); }

// The identification page a drive answers, as its drive record keeps it.
std::vector<uint8_t> drivePage83(const VX_PD_INFO &info) {
  // The drive record splits the page over two 64-byte fields. They are joined before pageOf reads
  // the length, since a page may run on from the first into the second.
  uint8_t image[128];
  std::memcpy(image, info.vpd_page83, 64);
  std::memcpy(image + 64, info.vpd_page83_ext, 64);
  return pageOf(image, sizeof image);
}

// A drive's own disk: its identity and its blocks.
HostDisk ownDriveDisk(const ConfigModel &model, const CfgDrive &d, uint64_t blocks) {
  // Shared by ControllerDisks and AdapterDisks. The caller passes the block count, because the two
  // count a drive's blocks differently, and fills in port, path and target afterwards.
  HostDisk disk;
  VX_PD_INFO info;
  buildPdInfo(model, d, info);
  disk.page83 = drivePage83(info);
  DriveIdentity identity = driveIdentity(model, d);
  disk.vendor = identity.vendor;
  disk.product = identity.product;
  disk.revision = identity.revision;
  disk.serial = identity.serial;
  disk.blocks = blocks;
  disk.blockSize = d.blockSize;
  disk.firstBlock = partitionTable(*d.json, disk.blocks);
  return disk;
}

// A disk of a controller's object, at the controller's port.
struct ControllerDisks {
  // References into the machine's JSON: this object is for use during one derivation and must not
  // outlive the machine or a change to its ports.
  const Json &port;
  const Json &controller;
  // Owns the model that the reference below points into. Members are initialised in the order of
  // declaration, so held must stay before model.
  std::shared_ptr<const ConfigModel> held;
  const ConfigModel &model;
  std::vector<CfgView> views;

  ControllerDisks(const Json &p, const Json &c)
      : port(p), controller(c), held(loadConfigModel(c)), model(*held), views(controllerViews(c)) {}

  uint8_t portByte() const { return static_cast<uint8_t>(getUnsigned(port, "port", 0)); }

  // Takes the block size of the first drive that can be found through the spans. Spans whose array
  // is not in the model, and drive ids without a drive, are passed over; with none found the size
  // is 512.
  uint32_t ldBlockSize(const CfgLd &ld) const {
    for (const CfgSpan &span : ld.spans) {
      const CfgArray *a = model.array(span.arrayRef);
      for (uint16_t id : a != nullptr ? a->drives : std::vector<uint16_t>()) {
        if (const CfgDrive *d = model.drive(id)) {
          return d->blockSize;
        }
      }
    }
    return 512;
  }

  // The drive of an EPD volume (volume flag bit 2: one drive, all of it), or null.
  const CfgDrive *epdDrive(const CfgLd &ld) const {
    if ((getUnsigned(*ld.json, "volume_flags", 0, 0xFF) & VX_LD_VOLUME_EPD) == 0 || ld.spans.size() != 1) return nullptr;
    const CfgArray *array = model.array(ld.spans[0].arrayRef);
    // Null also comes back when the array's one drive id has no drive in the model, so callers
    // must test the result.
    return array != nullptr && array->drives.size() == 1 ? model.drive(array->drives[0]) : nullptr;
  }

  // Builds the volume's own page first and replaces it for an EPD volume. Only the page changes
  // then: vendor, product, serial and size remain those of the virtual drive.
  HostDisk vdDisk(const CfgLd &ld) const {
    HostDisk disk;
    disk.port = portByte();
    disk.path = kVdPath;
    disk.target = ld.targetId;
    uint8_t page[64];
    ldIdentificationPage(port, ld, page);
    // An EPD volume exposes its drive: the host sees the drive's own identity, which is what
    // the drive's mapping to the host's disks reads.
    if (const CfgDrive *exposed = epdDrive(ld)) {
      VX_PD_INFO info;
      buildPdInfo(model, *exposed, info);
      static_assert(sizeof info.vpd_page83 == sizeof page, "the drive's page in the disk's place");
      std::memcpy(page, info.vpd_page83, sizeof page);
    }
    disk.page83 = pageOf(page, sizeof page);
    disk.vendor = "VANTORIX";
    disk.product = "VX Virtual Drive";
    disk.revision = "5.24";
    // The creation time is part of the serial, so a volume created later under the same target id
    // can be told from the one before it.
    disk.serial = hexText(ld.targetId, 2).substr(2) + hexText(ldCreationTime(ld), 8).substr(2);
    disk.blocks = ld.size;
    disk.blockSize = ldBlockSize(ld);
    disk.firstBlock = partitionTable(*ld.json, disk.blocks);
    return disk;
  }

  // Uses the drive's non-coerced size, or its raw size where that is 0. The target is the low byte
  // of the device id: 258 becomes 2.
  HostDisk driveDisk(const CfgDrive &d) const {
    HostDisk disk = ownDriveDisk(model, d, d.nonCoercedBlocks != 0 ? d.nonCoercedBlocks : d.rawBlocks);
    disk.port = portByte();
    disk.path = kDrivePath;
    disk.target = static_cast<uint8_t>(d.deviceId);
    return disk;
  }

  // blockSize is not set here, so a view keeps HostDisk's 512.
  HostDisk viewDisk(const CfgView &v) const {
    HostDisk disk;
    disk.port = portByte();
    disk.path = kViewPath;
    disk.target = v.id;
    uint8_t page[64];
    viewIdentificationPage(port, v, page);
    disk.page83 = pageOf(page, sizeof page);
    disk.vendor = "VANTORIX";
    disk.product = "VX Drive View";
    disk.revision = "5.24";
    disk.serial = "V" + hexText(v.id, 2).substr(2);
    disk.blocks = getUnsigned(*v.json, "blocks", 0);
    disk.firstBlock = partitionTable(*v.json, disk.blocks);
    return disk;
  }

  // Every object the controller shows the host, in the host's order.
  std::vector<HostDisk> all() const {
    // The order of this list decides the disk numbers. Virtual drives and JBOD drives are
    // therefore sorted by id through pointers, leaving the model untouched, while views keep the
    // order controllerViews gave.
    std::vector<HostDisk> disks;
    std::vector<const CfgLd *> lds;
    for (const CfgLd &ld : model.lds) {
      lds.push_back(&ld);
    }
    std::sort(lds.begin(), lds.end(),
              [](const CfgLd *a, const CfgLd *b) { return a->targetId < b->targetId; });
    for (const CfgLd *ld : lds) {
      // A hidden virtual drive is not shown to the host.
      if (visible(*ld->json) && getUnsigned(*ld->json, "access", 0, 0xFF) != VX_LD_ACCESS_HIDDEN) {
        disks.push_back(vdDisk(*ld));
      }
    }
    std::vector<const CfgDrive *> jbods;
    for (const CfgDrive &d : model.drives) {
      // Drives in another state are not disks of their own to the host, so they are left out.
      if (d.fwState == VX_PD_STATE_SYSTEM && visible(*d.json)) {
        jbods.push_back(&d);
      }
    }
    std::sort(jbods.begin(), jbods.end(),
              [](const CfgDrive *a, const CfgDrive *b) { return a->deviceId < b->deviceId; });
    for (const CfgDrive *d : jbods) {
      disks.push_back(driveDisk(*d));
    }
    for (const CfgView &v : views) {
      if (visible(*v.json)) {
        disks.push_back(viewDisk(v));
      }
    }
    return disks;
  }

  // The disk of the object a "shows" entry names; false when the controller has none such.
  bool shown(const Json &shows, HostDisk *disk) const {
    // The first member present decides: "vd" before "drive" before "view". Unlike all(), this
    // looks at neither "host_visible" nor "access", so an entry can show an object that all()
    // leaves out.
    if (shows.contains("vd")) {
      const CfgLd *ld = model.ld(static_cast<uint8_t>(getUnsigned(shows, "vd", 0, 255)));
      if (ld != nullptr) *disk = vdDisk(*ld);
      return ld != nullptr;
    }
    if (shows.contains("drive")) {
      const CfgDrive *d = model.drive(static_cast<uint16_t>(getUnsigned(shows, "drive", 0, 0xFFFF)));
      if (d != nullptr) *disk = driveDisk(*d);
      return d != nullptr;
    }
    if (shows.contains("view")) {
      uint64_t id = getUnsigned(shows, "view", 0, 255);
      for (const CfgView &v : views) {
        if (v.id == id) {
          *disk = viewDisk(v);
          return true;
        }
      }
      return false;
    }
    throw StateError("\"shows\" names no \"vd\", \"drive\" or \"view\"");
  }
};

// The disks of an MPI adapter's port: each active volume of an IR3 adapter (path 1, target =
// its target id), then every drive the adapter shows the host (path 0, target = its handle):
// all disks of an IT adapter, and those of an IR3 adapter that are no volume member or spare.
struct AdapterDisks {
  const Json &port;
  const Json &adapter;
  // Owns the devices that the pointers from hostDrives() refer to.
  std::shared_ptr<const IocDevices> view;
  std::vector<RaidVolume> volumes;
  std::vector<uint16_t> physDisks;
  uint16_t maxHandle;

  AdapterDisks(const Json &p, const Json &a)
      : port(p), adapter(a), view(iocDevices(a)), volumes(raidVolumes(a)), physDisks(raidPhysDisks(a)),
        maxHandle(iocMaxDevHandle(a)) {}

  uint8_t portByte() const { return static_cast<uint8_t>(getUnsigned(port, "port", 0)); }
  // Targets count down from the highest handle: with maxHandle 500, the volume at handle 500 has
  // target 0 and the one at 498 target 2. Ascending targets are thus descending handles.
  uint16_t targetOf(const RaidVolume &v) const { return static_cast<uint16_t>(maxHandle - v.handle); }

  const Json &volumeJson(const RaidVolume &v) const {
    // A static empty object, so that the returned reference stays valid when no entry has the
    // handle. Such a volume counts as visible and has no partition table.
    static const Json none = Json::object();
    if (const Json *list = findArray(adapter, "volumes")) {
      for (const Json &j : *list) {
        if (j.is_object() && getUnsigned(j, "handle", 0, 0xFFFF) == v.handle) return j;
      }
    }
    return none;
  }

  // A volume the host sees: active and neither missing nor failed.
  static bool hostSees(const RaidVolume &v) {
    return !v.foreign && v.state != mpi_wire::kMpiRaidVolStateMissing && v.state != mpi_wire::kMpiRaidVolStateFailed;
  }

  // One NAA 6 designator of 16 bytes: the WWID, most significant byte first, then its
  // extension, the WWID as RAID volume page 1 holds it.
  HostDisk volumeDisk(const RaidVolume &v) const {
    HostDisk disk;
    disk.port = portByte();
    disk.path = kIocVolumePath;
    disk.target = static_cast<uint8_t>(targetOf(v));
    // The page length 0x14 is the 4-byte designator header plus 16 bytes of identifier. The two
    // loops below write the WWID in opposite byte orders: one ending in CD EF has CD EF EF CD in
    // the middle of its designator.
    disk.page83 = {0x00, 0x83, 0x00, 0x14, 0x01, 0x03, 0x00, 0x10};
    for (int i = 0; i < 8; ++i) disk.page83.push_back(static_cast<uint8_t>(v.wwid >> (56 - 8 * i)));
    for (int i = 0; i < 8; ++i) disk.page83.push_back(static_cast<uint8_t>(v.wwid >> (8 * i)));
    disk.vendor = "VANTORIX";
    disk.product = "VX Logical Volume";
    disk.revision = "3000";
    disk.serial = hexText(v.wwid, 16).substr(2);
    disk.blocks = raidVolumeBlocks(adapter, v);
    disk.blockSize = raidVolumeBlockSize(adapter, v);
    disk.firstBlock = partitionTable(volumeJson(v), disk.blocks);
    return disk;
  }

  // Takes the raw size, where a RAID controller's drive prefers the non-coerced one. The target is
  // the low byte of the handle.
  HostDisk driveDisk(const IocDevice &d) const {
    HostDisk disk = ownDriveDisk(*view->model, *d.drive, d.drive->rawBlocks);
    disk.port = portByte();
    disk.path = kIocDrivePath;
    disk.target = static_cast<uint8_t>(d.handle);
    return disk;
  }

  // The first reachable path of each disk drive, by handle.
  std::vector<const IocDevice *> hostDrives() const {
    std::vector<const IocDevice *> list;
    std::set<uint16_t> seen;
    for (const IocDevice &d : view->devices) {
      // This test comes before the device id is recorded below, so an unattached path does not use
      // up the id and a later attached path to the same drive still counts. NVMe devices pass
      // without being attached.
      if (d.kind != IocDeviceKind::Drive || d.drive == nullptr || (!d.attached && !d.nvme)) continue;
      // The insert runs only for peripheral type 0, and it fails for a drive already listed, which
      // drops its second path.
      if (d.drive->peripheralType != 0 || !seen.insert(d.drive->deviceId).second) continue;
      list.push_back(&d);
    }
    return list;
  }

  std::vector<HostDisk> all() const {
    std::vector<HostDisk> disks;
    std::vector<const RaidVolume *> shown;
    for (const RaidVolume &v : volumes) {
      if (hostSees(v) && visible(volumeJson(v))) shown.push_back(&v);
    }
    std::sort(shown.begin(), shown.end(),
              [&](const RaidVolume *a, const RaidVolume *b) { return targetOf(*a) < targetOf(*b); });
    for (const RaidVolume *v : shown) disks.push_back(volumeDisk(*v));
    for (const IocDevice *d : hostDrives()) {
      // physDisks holds device ids, not handles, so the comparison is by the drive's id.
      const bool raidDisk = std::find(physDisks.begin(), physDisks.end(), d->drive->deviceId) != physDisks.end();
      if (!raidDisk && visible(*d->drive->json)) disks.push_back(driveDisk(*d));
    }
    return disks;
  }

  // A volume must pass hostSees here too, but "host_visible" is not looked at. A drive is searched
  // among all of hostDrives(), so a volume member, which all() leaves out, can still be named.
  bool shown(const Json &shows, HostDisk *disk) const {
    if (shows.contains("vd")) {
      const uint64_t target = getUnsigned(shows, "vd", 0, 0xFFFF);
      for (const RaidVolume &v : volumes) {
        if (hostSees(v) && targetOf(v) == target) {
          *disk = volumeDisk(v);
          return true;
        }
      }
      return false;
    }
    if (shows.contains("drive")) {
      const uint64_t id = getUnsigned(shows, "drive", 0, 0xFFFF);
      for (const IocDevice *d : hostDrives()) {
        if (d->drive->deviceId == id) {
          *disk = driveDisk(*d);
          return true;
        }
      }
      return false;
    }
    throw StateError("\"shows\" of an adapter's port names no \"vd\" or \"drive\"");
  }
};

// An explicit "page83" replaces a page made from "naa". With neither, the page is a bare header of
// length 0, so readers still find a page.
HostDisk ownDisk(const Json &entry) {
  HostDisk disk;
  if (entry.contains("naa")) {
    disk.page83 = naaPage(getUnsigned(entry, "naa", 0));
  }
  if (entry.contains("page83")) {
    disk.page83 = hexBytes(getString(entry, "page83"), "page83");
    if (disk.page83.size() > kMaxPageSize) {
      throw StateError("member \"page83\" is longer than a page");
    }
  }
  if (disk.page83.empty()) {
    disk.page83 = {0x00, 0x83, 0x00, 0x00};
  }
  disk.vendor = getString(entry, "vendor", "ATA");
  disk.product = getString(entry, "product", "VX-SATA-DISK");
  disk.revision = getString(entry, "revision", "1.00");
  disk.serial = getString(entry, "serial", "");
  disk.blocks = getUnsigned(entry, "blocks", 0);
  // The limit alone would let sizes between 0 and 4096 through, so the two permitted values are
  // tested separately.
  disk.blockSize = static_cast<uint32_t>(getUnsigned(entry, "block_size", 512, 4096));
  if (disk.blockSize != 512 && disk.blockSize != 4096) {
    throw StateError("a host disk's \"block_size\" must be 512 or 4096");
  }
  disk.firstBlock = partitionTable(entry, disk.blocks);
  return disk;
}

// Must run after the disk has been filled in: it overwrites the address of a shown object with the
// entry's own, which makes the entry a second path. Members left out become 0, not the object's
// address.
void setAddress(const Json &entry, HostDisk *disk) {
  disk->port = static_cast<uint8_t>(getUnsigned(entry, "port", 0, 255));
  disk->path = static_cast<uint8_t>(getUnsigned(entry, "path", 0, 255));
  disk->target = static_cast<uint8_t>(getUnsigned(entry, "target", 0, 255));
  disk->lun = static_cast<uint8_t>(getUnsigned(entry, "lun", 0, 255));
}

// The ports of one kind in port-number order.
std::vector<Json *> portsWith(Json &machine, Json *(*kind)(Json &)) {
  // The pointers lead into the machine's "ports" array and hold only while that array is not
  // changed. A port for which kind returns null is not of that kind and is skipped.
  std::vector<Json *> ordered;
  if (Json *ports = findArray(machine, "ports")) {
    for (Json &port : *ports) {
      if (port.is_object() && kind(port) != nullptr) ordered.push_back(&port);
    }
  }
  std::sort(ordered.begin(), ordered.end(), [](const Json *a, const Json *b) {
    return getUnsigned(*a, "port", 0) < getUnsigned(*b, "port", 0);
  });
  return ordered;
}

std::vector<HostDisk> deriveDisks(Json &machine) {
  std::vector<ControllerDisks> controllers;
  std::vector<AdapterDisks> adapters;
  const std::vector<Json *> raidPorts = portsWith(machine, portController);
  const std::vector<Json *> adapterPorts = portsWith(machine, portAdapter);
  controllers.reserve(raidPorts.size());
  adapters.reserve(adapterPorts.size());
  for (Json *port : raidPorts) controllers.emplace_back(*port, *portController(*port));
  for (Json *port : adapterPorts) adapters.emplace_back(*port, *portAdapter(*port));

  std::vector<HostDisk> numbered; // entries that name their number
  std::vector<HostDisk> queued;   // the others, in order
  std::set<uint32_t> taken;
  if (const Json *entries = findArray(machine, "host_disks")) {
    for (const Json &entry : *entries) {
      if (!entry.is_object()) {
        throw StateError("every entry of \"host_disks\" must be an object");
      }
      HostDisk disk;
      if (const Json *shows = findObject(entry, "shows")) {
        uint64_t port = getUnsigned(*shows, "port", 0);
        auto c = std::find_if(controllers.begin(), controllers.end(), [&](const ControllerDisks &d) {
          return getUnsigned(d.port, "port", 0) == port;
        });
        auto a = std::find_if(adapters.begin(), adapters.end(), [&](const AdapterDisks &d) {
          return getUnsigned(d.port, "port", 0) == port;
        });
        // A RAID controller's port is tried before an adapter's with the same number. A port found
        // in neither list counts as a shown object that is gone.
        const bool found = c != controllers.end() ? c->shown(*shows, &disk)
                           : a != adapters.end()  ? a->shown(*shows, &disk)
                                                  : false;
        if (!found) {
          // Skipped before its "disk" number is taken, so that number is free for the disks
          // without one: if the entry for disk 4 shows a deleted volume, another disk may become
          // 4.
          continue;
        }
      } else {
        disk = ownDisk(entry);
      }
      setAddress(entry, &disk);
      if (entry.contains("disk")) {
        disk.number = static_cast<uint32_t>(getUnsigned(entry, "disk", 0, kMaxHostDiskNumber));
        // Numbers go into the set while entries are read, so a duplicate is refused whichever
        // entry comes first.
        if (!taken.insert(disk.number).second) {
          throw StateError("disk " + std::to_string(disk.number) + " is listed twice");
        }
        numbered.push_back(disk);
      } else {
        queued.push_back(disk);
      }
    }
  }
  for (const ControllerDisks &c : controllers) {
    for (HostDisk &disk : c.all()) {
      queued.push_back(std::move(disk));
    }
  }
  // The adapters' disks after the RAID controllers', so that these keep their numbers.
  for (const AdapterDisks &a : adapters) {
    for (HostDisk &disk : a.all()) {
      queued.push_back(std::move(disk));
    }
  }

  std::vector<HostDisk> disks = numbered;
  uint32_t next = 0;
  for (HostDisk &disk : queued) {
    // next is not advanced after use; its own insertion into taken makes this loop step past it.
    // With 0 and 4 taken, queued disks get 1, 2, 3, 5.
    while (taken.count(next) != 0) {
      ++next;
    }
    if (next > kMaxHostDiskNumber) {
      break; // the host numbers no more disks
    }
    disk.number = next;
    taken.insert(next);
    disks.push_back(std::move(disk));
  }
  // findHostDisk's binary search needs this order. The numbers are unique, so the result does not
  // depend on how the sort treats equals.
  std::sort(disks.begin(), disks.end(),
            [](const HostDisk &a, const HostDisk &b) { return a.number < b.number; });
  return disks;
}

// The held list with the epoch and the machine it was derived from; both must match for it to be
// used again.
struct HeldDisks {
  bool valid = false;
  uint64_t epoch = 0;
  const Json *machine = nullptr;
  std::vector<HostDisk> disks;
};

} // namespace

const std::vector<HostDisk> &hostDisks(Json &machine) {
  static HeldDisks &held = *new HeldDisks; // never destroyed: the process's end frees it
  uint64_t epoch = machineEpoch();
  if (!held.valid || held.epoch != epoch || held.machine != &machine) {
    // Cleared first because deriveDisks may throw: the next call then derives again instead of
    // returning a list that does not fit the machine.
    held.valid = false;
    held.disks = deriveDisks(machine);
    held.epoch = epoch;
    held.machine = &machine;
    held.valid = true;
  }
  return held.disks;
}

// The pointer leads into the held list. It is good only until hostDisks derives a new one, so it
// must not be kept across a change of the machine.
const HostDisk *findHostDisk(Json &machine, uint32_t number) {
  const std::vector<HostDisk> &disks = hostDisks(machine);
  auto it = std::lower_bound(disks.begin(), disks.end(), number,
                             [](const HostDisk &d, uint32_t n) { return d.number < n; });
  return it != disks.end() && it->number == number ? &*it : nullptr;
}

} // namespace emu
