// Operating-system disk mapping: which disk of the host ("\\.\PhysicalDriveN", named "Disk N")
// a controller's virtual drive, JBOD drive or view is. The controller keeps each such object's
// device-identification page (INQUIRY VPD page 0x83) as the host sees it; the mapper reads
// those pages and matches them against the page each host disk answers.
//
//   char name[kOsDriveNameSize];
//   WinExpLd::getInstance()->getVdOsDriveName(0, name, controller);   // "Disk 1" or "N/A"
//
// Every name lookup reads the identities afresh; what the host's disks showed is kept while
// nothing changed on the controller asked about (its read generation stands: no write, no
// wait, no new command), so the lookups of one report share one pass over the disks. Each
// controller's information record is held between lookups.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "wire/disk/os_disk.h"

class Controller;
struct VX_CTRL_INFO;

// Room of a name: "Disk 255", "N/A" or "NULL" and the terminator.
inline constexpr uint32_t kOsDriveNameSize = 16;
// An id that asks for every object of its kind.
inline constexpr uint32_t kOsEveryObject = 65535;
// A page copy: the first bytes of a page 0x83, header included, zero-filled.
inline constexpr uint32_t kOsPageCopySize = 64;
// Identities of one mapping at most; disks N scanned: 0 to kOsLastDisk.
inline constexpr uint32_t kOsMaxIdents = 256;
inline constexpr uint32_t kOsLastDisk = 255;

using OsDriveName = char[kOsDriveNameSize];
using OsPageCopy = uint8_t[kOsPageCopySize];

class ExpLd {
 public:
  ExpLd() = default;
  ExpLd(const ExpLd &) = delete;
  ExpLd &operator=(const ExpLd &) = delete;

  // Whether the operating system uses the object (a virtual drive's target id or a drive's
  // device id), or, after a configuration was added (mode 0), could not take the controller's
  // new drives; callers refuse to destroy an object it uses. Non-zero: in use, not taken.
  virtual uint32_t isInUseByOs(Controller *controller, uint16_t objectId, uint32_t mode) = 0;

  // The answer isInUseByOs gives in place of the system's, for the tests of its callers;
  // clearInUseAnswer goes back to the system's.
  static void setInUseAnswer(uint32_t answer);
  static void clearInUseAnswer();
  // The disk name of a virtual drive, or "N/A"; kOsEveryObject maps every virtual drive.
  // The name is written whatever the status.
  virtual int32_t getVdOsDriveName(uint32_t targetId, OsDriveName &name, Controller *controller) = 0;
  // The same for a drive by device id.
  virtual int32_t getPdOsDriveName(uint32_t deviceId, OsDriveName &name, Controller *controller) = 0;
  // The same for a view; every view is mapped, and a view found on no disk is "NULL".
  virtual int32_t getViewOsDriveName(uint32_t viewId, OsDriveName &name, Controller *controller) = 0;
  virtual ~ExpLd();
};

// The identities to look for.
struct OsIdent {
  uint32_t id = 0; // a virtual drive's target id, a drive's device id or a view's id
  OsPageCopy page = {};
};

struct OsIdentList {
  uint32_t count = 0;
  OsIdent entries[kOsMaxIdents];

  void clear() { count = 0; }
  // Appends while there is room; a full list drops the identity and answers false.
  bool append(uint32_t id, const OsPageCopy &page);
};

// The result of a scan: one entry per identity found, on the first disk that shows it.
struct OsDiskMapEntry {
  uint32_t id = 0;         // drives: the device id in the low 16 bits
  uint32_t diskNumber = 0; // the N of "\\.\PhysicalDriveN"
  uint32_t pathId = 0;     // from the disk's SCSI address
  uint32_t targetId = 0;
  OsDriveName name = {};   // "Disk N"
};

struct OsDiskMap {
  uint32_t count = 0;
  OsDiskMapEntry entries[kOsMaxIdents];

  void clear() { count = 0; }
  // The first entry whose id, under mask, is id; null when none is.
  const OsDiskMapEntry *find(uint32_t id, uint32_t mask = 0xFFFFFFFFu) const;
};

// What one host disk showed.
struct OsDiskProbe {
  os_disk_wire::SCSI_ADDRESS address = {};
  OsPageCopy page = {};
};

class WinExpLd : public ExpLd {
 public:
  // The process's mapper (the argument has no effect).
  static WinExpLd *getInstance(uint8_t unused = 0);

  uint32_t isInUseByOs(Controller *controller, uint16_t objectId, uint32_t mode) override;
  int32_t getVdOsDriveName(uint32_t targetId, OsDriveName &name, Controller *controller) override;
  int32_t getPdOsDriveName(uint32_t deviceId, OsDriveName &name, Controller *controller) override;
  int32_t getViewOsDriveName(uint32_t viewId, OsDriveName &name, Controller *controller) override;

  // Mappings: fill the identity list (one id, or kOsEveryObject for all) and scan the disks.
  // A caller that wants every name of one kind maps once with kOsEveryObject and reads the map.
  // Answers the first failing controller request's status, else the scan's.
  int32_t mapVds(Controller *controller, uint32_t targetId, OsIdentList &idents, OsDiskMap &map);
  int32_t mapPds(Controller *controller, uint32_t deviceId, OsIdentList &idents, OsDiskMap &map);
  int32_t mapViews(Controller *controller, OsIdentList &idents, OsDiskMap &map);

  // Identities as the controller reports them: 0 and the page copy, or the request's status
  // (-1 for an id the controller cannot have).
  int32_t getVdIdent(Controller *controller, uint32_t targetId, OsPageCopy &page);
  int32_t getPdIdent(Controller *controller, uint32_t deviceId, OsPageCopy &page);
  int32_t getViewIdent(Controller *controller, uint32_t viewId, OsPageCopy &page);
  int32_t buildVdIdentList(Controller *controller, OsIdentList &idents);
  int32_t buildPdIdentList(Controller *controller, OsIdentList &idents);
  int32_t buildViewIdentList(Controller *controller, OsIdentList &idents);

  // Scans disks 0 to kOsLastDisk for the identities: 0 once each is found, else the last
  // probe's answer. These probe every disk afresh; the mappings use the disks held for their
  // controller.
  int32_t matchVdIdents(const OsIdentList &idents, OsDiskMap &map);
  int32_t matchPdIdents(const OsIdentList &idents, OsDiskMap &map);

  // The host's disks. Each answers 0 or -1. getScsiAddress writes the name "Disk N" whenever
  // the disk opens; getDiskPage83 answers 0 for a sound page whose first designator is an NAA
  // identifier; inquiryOsDisk gives the bytes the disk moved in *received.
  int32_t getScsiAddress(uint32_t disk, os_disk_wire::SCSI_ADDRESS &address, OsDriveName &name);
  int32_t inquiryOsDisk(uint32_t disk, uint8_t page, uint8_t *data, uint8_t allocation,
                        uint32_t *received);
  int32_t getDiskPage83(uint32_t disk, OsDiskProbe &probe, OsDriveName &name);

  // An INQUIRY of a drive through its controller (frame command 4): the request's status; the
  // reply is copied to data on status 0.
  int32_t inquiryThroughController(Controller *controller, uint16_t deviceId, uint8_t page,
                                   uint8_t *data, uint8_t length);

  // Drops the information (and the disks) held for a controller; its destructor calls this.
  static void forgetController(const Controller *controller);

 private:
  WinExpLd();
  ~WinExpLd() override;

  // The controller's information, read on first use: null (with the status) when it fails.
  const VX_CTRL_INFO *controllerInfo(Controller *controller, int32_t *status);
  int32_t scan(const OsIdentList &idents, OsDiskMap &map, uint32_t idMask);
  // Keeps what the disks showed for the controller's current read generation, dropping what
  // was held for another controller or generation (null: nothing is kept).
  void holdDisksFor(Controller *controller);

  // What disk N showed: the probe's answer, and the probe and name when it answered 0.
  struct DiskSeen {
    int32_t status = -1;
    OsDiskProbe probe;
    OsDriveName name = {};
  };
  // Disk N as held, probed first when it is not held yet.
  const DiskSeen &diskSeen(uint32_t disk);

  struct HeldInfo {
    const Controller *controller;
    std::unique_ptr<VX_CTRL_INFO> info;
  };
  std::vector<HeldInfo> held_;

  // The disks probed so far, disk 0 first, for one controller and generation.
  struct HeldDisks {
    bool kept = false;
    const Controller *controller = nullptr;
    uint64_t generation = 0;
    std::vector<DiskSeen> disks;
  };
  HeldDisks disks_;
};
