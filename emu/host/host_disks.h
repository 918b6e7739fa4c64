// The host's disks: what the operating system numbers "\\.\PhysicalDrive0", 1, ... They are
// derived from the machine whenever it changes, so they follow the controllers'
// configurations: a virtual drive created or deleted appears or disappears as a disk.
//
//   "host_disks": [                                       the host's own disks
//     {"port": 0, "path": 0, "target": 0, "lun": 0,       its SCSI address
//      "vendor": "ATA", "product": "VX-M2-SATA512", "revision": "2B10", "serial": "...",
//      "naa": "0x50FC45A000031702",                       identity: one NAA designator,
//      "page83": "0083000c01030008...",                   or the whole page 0x83 in hex
//      "blocks": 1000215216, "block_size": 512,
//      "signature": "0x9C4E21A7",                         partition table in block 0
//      "partitions": [{"type": 7, "boot": true, "start": 2048, "blocks": 1124352}]},
//     {"disk": 4, "port": 6, "path": 0, "target": 0,      a second path to a controller's
//      "shows": {"port": 1, "vd": 0}}                     virtual drive ("drive": device id,
//   ]                                                     "view": view id)
//
// Then, port by port in port-number order, each RAID controller's virtual drives by target id
// (path 2, target = target id), its JBOD drives by device id (path 0, target = device id) and
// its views (emu/vki/ld/ld_views.h; path 3, target = view id), each at the controller's port and
// answering page 0x83 with the very bytes the controller reports in its LD, drive or view
// information. After them, port by port, each MPI adapter's active volumes by target id
// (path 1, target = target id; page 0x83 one NAA 6 designator of 16 bytes: the WWID, then the
// WWID as RAID volume page 1 holds it) and its disk drives by handle (path 0, target = handle,
// the page 0x83 the drive answers through the adapter): every one of an IT adapter, those of
// an IR3 adapter that are no volume member or spare. An object with "host_visible": false is
// not shown to the host, nor is a hidden virtual drive (access 15); one with "partitions" (and
// "signature"; "partition_style": "gpt" for a GUID partition table) has that partition table.
// A "shows" entry names a RAID controller's "vd", "drive" or "view", or an adapter's "vd"
// (a volume's target id) or "drive" (its device id).
//
// Numbering: a "host_disks" entry with "disk" takes that number; the others, then the
// controllers' disks, then the adapters', take the lowest numbers left, in order. A "shows"
// entry whose object is gone is no disk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "emu/json_access.h"

namespace emu {

// Highest disk number a machine may have ("\\.\PhysicalDrive999").
inline constexpr uint32_t kMaxHostDiskNumber = 999;

struct HostDisk {
  uint32_t number = 0;
  uint8_t port = 0; // the low byte of a port number above 255, as the address record holds it
  uint8_t path = 0;
  uint8_t target = 0;
  uint8_t lun = 0;
  std::vector<uint8_t> page83; // the whole device-identification page
  std::string vendor;
  std::string product;
  std::string revision;
  std::string serial;
  uint64_t blocks = 0;
  uint32_t blockSize = 512;
  std::vector<uint8_t> firstBlock; // block 0 when it holds a partition table, else empty
};

// The disks now, by disk number; held while the machine is unchanged. Throws StateError for
// a "host_disks" entry no host could have.
const std::vector<HostDisk> &hostDisks(Json &machine);

// The disk with that number, or null.
const HostDisk *findHostDisk(Json &machine, uint32_t number);

} // namespace emu
