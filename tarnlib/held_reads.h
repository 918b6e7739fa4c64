// What a library copy reads of its adapters once and holds: the records every drive's answer
// would otherwise read again, and that only a change of the devices or of the RAID setup
// alters (the topology, the drives' map to the host's disks, the enclosures' pages, what the
// hot-spare check reads, the drives' INQUIRY and READ CAPACITY answers and pages, the adapter's
// RAID limits and protection-information page each drive's record reads, the host's disks as
// the drive maps pair them, who belongs to the IR3 volumes and spares, the enclosures'
// configuration pages and the device pages the enclosure lists read), and what the start reads
// for the commands after it: the controller record, the configuration pages an entry that only
// read asked (tarnlib/config_pages.cpp says which), the driver's records of the ports and the
// flash images' sizes. For the enclosure lists alone, the status pages they read, and for the
// controller record its temperatures, which move but which the readers of one command answer
// alike. A rebuild of a drive cache moves its adapter's change count (and the host's disks');
// an event retrieved from an adapter (the events that report such changes among them), an
// adapter answering that it is not ready and a command that may change an adapter (every
// command but those that only read, below) move the copy's; a record held at an older count of
// either is read again. The library's start and exit drop everything held, so nothing outlives
// the library's session.
//
//   HeldRead<Copy> held(ctrlId, HeldKind::Topology, 0);
//   if (held.found()) ... use held.bytes() ...
//   ... else read it, then held.hold(bytes, size): kept only when nothing changed since
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "tarnlib/tarnlib.h"

namespace tarnlib {

// What is held, each by a key of its own (0 where a controller holds one).
enum class HeldKind : uint8_t {
  Topology,       // the root PHY of each drive of the topology record (TopologyPorts)
  DriveMap,       // the drives' map to the host's disks
  EnclosurePage0, // SAS enclosure page 0, by enclosure handle
  SparePage,      // what the IR3 hot-spare check reads, by a key of its own
  Inquiry,        // a drive's INQUIRY data or page, by its address, the page and the length
  DrivesPage,     // a fixed page every drive's record or enclosure list reads (ReadDrivesPage), by its reader
  HostDisk,       // an operating-system disk's address and identification page, by its number
  RaidMembers,    // the IR3 volumes' members, or the hot spares (by which), as the drives' records ask
  EnclosurePage,  // an enclosure's diagnostic page as the enclosure readers share it, by its
                  // device id, the page and the length (tarnlib/enclosures.cpp)
  FabricDevicePage, // SAS device page 0 of an enclosure or of the expander it hangs on, by handle
  CtrlInfo,       // the controller record (GetCtrlInfoFunc), as the start or a later reader made it
  ConfigPage,     // a configuration page an entry that only read asked (tarnlib/config_pages.cpp),
                  // by its type, number, action and address
  DriverPage,     // what the driver tells of a port (kHeldForPorts): its adapter information
                  // page or PCI configuration space, by the driver function and the port number
  ImageSize,      // the size of an image in the adapter's flash, by the image type
  Capacity,       // a drive's READ CAPACITY answer, by its address, the form and the length
};

// What is held of the host's own disks is held for the copy, under this id (every adapter's
// map reads the same disks): a rebuild of any adapter's drive cache drops it as well.
inline constexpr uint32_t kHeldForHost = 0xFFFFFFFF;
// What the driver tells of the copy's ports is held under this id, by port (the start asks a
// port before its controller keeps an id): a rebuild of a drive cache changes none of it.
inline constexpr uint32_t kHeldForPorts = 0xFFFFFFFE;

// One lookup of something held, and the holding of what was read in its place.
template <typename Copy> class HeldRead {
public:
  HeldRead(uint32_t ctrlId, HeldKind kind, uint64_t key);
  bool found() const { return found_; }
  // What is held (empty when nothing is): it stays as it is while this lookup lives.
  const std::vector<uint8_t> &bytes() const { return bytes_ != nullptr ? *bytes_ : none(); }
  // Copies the record held into *record: false when none of its size is held.
  template <class T> bool take(T *record) const {
    if (!found_ || bytes().size() != sizeof(T)) return false;
    std::memcpy(record, bytes().data(), sizeof(T));
    return true;
  }
  // Holds a copy of what was read, unless an adapter changed since the lookup.
  void hold(const void *bytes, size_t size);
  template <class T> void hold(const T &record) { hold(&record, sizeof record); }

private:
  uint32_t ctrlId_;
  HeldKind kind_;
  uint64_t key_;
  uint64_t count_ = 0;
  uint64_t ctrlCount_ = 0;
  bool found_ = false;
  // Shared with the store, not copied: a large record (the drives' map) is looked up for
  // every drive.
  std::shared_ptr<const std::vector<uint8_t>> bytes_;
  static const std::vector<uint8_t> &none() {
    static const std::vector<uint8_t> empty;
    return empty;
  }
};

// The copy's count of the changes of its adapters: what was read while it stood may be held.
template <typename Copy> uint64_t HeldChangeCount();
// Holds a copy of what was read since the count stood at `since`, unless an adapter of the
// copy may have changed since (a rebuild of a drive cache changes no adapter).
template <typename Copy>
void HoldReadSince(uint32_t ctrlId, HeldKind kind, uint64_t key, const void *bytes, size_t size, uint64_t since);

// An adapter of the copy may have changed: whatever is held is read again.
template <typename Copy> void NoteAdaptersChanged();
// One adapter's drive cache is rebuilt: what is held of that adapter, and of the host's disks,
// is read again.
template <typename Copy> void NoteAdapterChanged(uint32_t ctrlId);
// The rebuild of one adapter's drive cache ends: as NoteAdapterChanged, but the devices'
// INQUIRY and READ CAPACITY answers stand (a rebuild changes no device).
template <typename Copy> void NoteAdapterRebuilt(uint32_t ctrlId);
// The host's disks may have changed (a disk may be arriving): what is held of them is read again.
template <typename Copy> void NoteHostDisksChanged();
// Drops everything held (the library starts or ends).
template <typename Copy> void DropHeldReads();

// The reads of this thread that failed: a device call, or a configuration page the adapter
// did not answer (neither the page nor its word that it has none). A record made of several
// reads, one of which failed, is not held: the next reader makes it again.
template <typename Copy> uint64_t FailedReads();
template <typename Copy> void NoteFailedRead();

// Whether a command block only reads (it leaves every adapter as it was): the reading
// commands of each type, the pass-through of a reading SCSI, ATA, SMP or NVMe command and the
// emulated firmware commands that read. System commands name no adapter: they only read.
bool CommandOnlyReads(const TL_LIB_CMD_PARAM_S &block);

} // namespace tarnlib
