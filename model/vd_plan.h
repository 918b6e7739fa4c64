// The add vd planner: what a command asks (VdRequest, read from its options by the processor)
// and what the controller answers (the Adapter, the drives and the drive groups, through the
// model's facades) into a plan: the option record, the arrays of drives, one planned virtual
// drive with the steps that create it, or the refusal that ends the command. The planner
// prints nothing and changes nothing on the controller: the processor runs the steps (the
// spares it names, the spin-up, the commit, the cache-pool list) and the data objects build
// and send every request, the planner's questions among them (the controller's information
// record through the named read of access/ctrl_records.h, as the command always read it).
//
//   VdPlanner planner(manager, oemId);
//   planner.settle(request);                     the option record; the first refusal ends it
//   planner.clearArrays(); startArrays(); openArray(); addArrayDrive(pd) ...; closeArray();
//   finishArrays()
//   planner.checkCommon(); planner.checkStripCode(); planner.findGroup(...)
//   planner.planNewGroup(device, true, &plan);   or planFreeSpace, planCache
//   for (VdStep step : plan.steps) ...           the processor's part
//
// RAID levels are the planners' codes (model/unconfigured_vd.h); sizes count drive blocks,
// the request's sizes 512-byte blocks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/list.h"

class Adapter;
class Array;
class ArraySpaceInfo;
class Controller;
class DiskGroup;
class PhysicalDevice;
class RaidManager;
class UnConfiguredVd;
class UnCfgdVdOnFreshPd;
class VirtualDisk;
struct VX_CTRL_INFO;

// The arrays (spans) of drives of one virtual drive, one inner list per array.
using PdListList = ArrayList<ArrayList<PhysicalDevice *> *>;

// How a refusal reaches the user: with its description (through the command's status
// builder), by its status alone (a description recorded earlier stays), or printed at once.
enum class VdReport : uint8_t { Described, Bare, Printed };

struct VdRefusal {
  int32_t status = 0;
  std::string message;
  VdReport report = VdReport::Described;

  // A refusal is a status other than 0.
  explicit operator bool() const { return status != 0; }
  static VdRefusal described(int32_t status, std::string message = std::string()) {
    return VdRefusal{status, std::move(message), VdReport::Described};
  }
  static VdRefusal bare(int32_t status) { return VdRefusal{status, std::string(), VdReport::Bare}; }
  static VdRefusal printed(int32_t status, std::string message) {
    return VdRefusal{status, std::move(message), VdReport::Printed};
  }
};

// One SIZE value of a command (512-byte blocks), or REMAINING.
struct VdSizeRequest {
  bool remaining = false;
  int64_t blocks = 0;
};

// What a command's options ask for, read by the processor; the planner reads nothing else
// of the command.
struct VdRequest {
  // The options whose presence counts.
  enum Given : uint32_t {
    WriteBack, WriteThrough, ForcedWriteBack, AlwaysWriteBack, ReadAhead, NoReadAhead,
    DirectIo, CachedIo, Each, Sizes, PdPerArray, AfterVd, SwiftKeep, Spares, Force, Strip,
    Exclusive, CacheBypass, Pi, Secure, Unmap, CacheVd, Emulation, GivenCount
  };
  uint32_t given = 0;
  bool has(Given option) const { return (given >> option & 1u) != 0; }
  void set(Given option) { given |= 1u << option; }

  int32_t typedLevel = -1;    // the number of r<level>; -1 without one
  std::string typedLevelText; // and its text ("00" and "0" are two levels)
  std::vector<int32_t> arraySizes;  // the drive count of each drive list
  int32_t pdPerArray = 0;     // PDPERARRAY; 0 or less: not given
  std::vector<std::string> names;
  int64_t stripKB = 0;        // STRIP, when given
  uint8_t pdCache = 0;        // PDCACHE: 1 on, 2 off, 0 the controller's default
  uint8_t powerSaveLevel = 25;  // the GlowDial level; 25 not given
  int32_t cacheBypassSize = 0, cacheBypassMode = 0;
  int32_t emulationType = 0;  // EMULATIONTYPE, when given
  int32_t spares = 0;         // SPARES: the spare drives after the array drives
  std::vector<VdSizeRequest> sizes;
  bool allDrives = false;     // the drive list's first slot names every drive
};

// The option record: what the request and the controller's defaults make of it.
struct VdSettings {
  uint8_t raidLevel = 255;
  uint8_t stripCode = 255;    // 255: no usable strip
  uint8_t writePolicy = 0, readPolicy = 0, pdCachePolicy = 0, forceWriteBack = 0;
  uint8_t powerSaveLevel = 25, ioPolicy = 1, exclusiveAccess = 0;
  int32_t cacheBypassSize = 0, cacheBypassMode = 0;
  int32_t stripSizeErr = 0;   // 3 when the strip value is no strip size
  int32_t totalPdCount = 0, sumOfArraySizes = 0, arrayCount = 0, pdPerArray = 0;
};

// What a planned virtual drive still takes, run by the processor in this order.
enum class VdStep : uint8_t {
  TakeSpares,  // the SPARES drives into the plan's spare list (VdPlanner::takeSpare)
  SpinUp,      // the array drives spun up
  Commit,      // the configuration written
  Associate,   // the new drive joins the SSD-cache pool (CACHEVD)
};

enum class VdRoad : uint8_t { NewGroup, FreeSpace, SsdCache };

// One planned virtual drive: the filled planner, what it reads (the span lists of fresh
// drives, the segments of a drive group), and the steps that create it.
struct VdPlan {
  VdPlan();
  ~VdPlan();
  VdPlan(const VdPlan &) = delete;
  VdPlan &operator=(const VdPlan &) = delete;
  // The planner and what it reads let go (after the commit).
  void release();

  VdRoad road = VdRoad::NewGroup;
  std::unique_ptr<UnConfiguredVd> vd;
  PdListList *spans = nullptr;                      // owned: the planner's span lists
  ArrayList<ArraySpaceInfo *> *segments = nullptr;  // owned: the group's, one of them chosen
  uint16_t blockSize = 0;                           // the virtual drive's: a spare's must match
  std::vector<VdStep> steps;
  // The size REMAINING stood for, as the command's text then reads (empty: none); set as soon
  // as the size is known, also when a later check refuses.
  std::string remainingText;
};

// Deletes the inner lists and the outer list (null: nothing).
void deletePdListList(PdListList *lists);
// The level code of a typed level: "00" RAID 00, "0" RAID 0, 1, 5, 6, 10, 50, 60; 255 for
// anything else.
uint8_t vdLevelCode(int32_t typed, const std::string &text);
// The power-saving level a virtual drive is created with, from the asked one (25: none), the
// controller's virtual-drive operations and its manufacturing power-saving byte: 0 with the
// level, or the refusal.
VdRefusal vdPowerSavings(uint8_t asked, uint32_t ldOperations, uint8_t mfcOptions, uint8_t *level);
// The size of a SIZE request in drive blocks (none: the largest; a non-zero request at least
// one block), and REMAINING's text: 0, or the refusal (13) of a size over the largest.
VdRefusal vdRequestedSize(const VdSizeRequest *asked, uint64_t largest, uint16_t blockSize,
                          uint64_t *size, std::string *remainingText);
// The segment a new virtual drive takes: the first free one (afterVd 255), or the one right
// behind the virtual drive afterVd, which must be free (*occupied otherwise).
ArraySpaceInfo *vdChooseSegment(ArrayList<ArraySpaceInfo *> *segments, uint8_t afterVd, bool *occupied);
// The target ids of an SSD-cache association list as read, as far as both its count and its
// size field reach; and the list as the controller takes it (size 15 + count, count, three
// zero bytes, the ids).
std::vector<uint8_t> vdAssociations(const uint8_t *raw);
std::vector<uint8_t> vdAssociationRecord(const std::vector<uint8_t> &ids);
// The manager's virtual drives by target id (the manager's list), and the first SSD-cache
// virtual drive among them.
ArrayList<VirtualDisk *> *vdSortedList(RaidManager *manager);
VirtualDisk *vdFirstCache(ArrayList<VirtualDisk *> *vds);
// The association list of the first SSD-cache virtual drive with targetId added: 0 with the
// record to write, or the refusal.
VdRefusal vdPlanAssociation(RaidManager *manager, uint8_t targetId, std::vector<uint8_t> *record);
// The association list of the SSD-cache virtual drive cacheTargetId with targetId added
// (enable) or taken out: 0 with the record to write, or the refusal.
VdRefusal vdPlanCachingChange(RaidManager *manager, uint8_t targetId, bool enable, uint8_t cacheTargetId,
                              std::vector<uint8_t> *record);
// The controller's information record as the command reads it (access/ctrl_records.h, not
// the adapter's copy): zeroed when it cannot be read.
void vdControllerInfo(RaidManager *manager, VX_CTRL_INFO *record);
// A message pattern with the data-protection word in its %s.
std::string vdPiText(const char *pattern);

class VdPlanner {
 public:
  VdPlanner(RaidManager *manager, uint32_t oemId);
  ~VdPlanner();
  VdPlanner(const VdPlanner &) = delete;
  VdPlanner &operator=(const VdPlanner &) = delete;

  // The option record from the request and the controller's defaults.
  VdRefusal settle(const VdRequest &request);
  const VdRequest &request() const { return request_; }
  const VdSettings &settings() const { return settings_; }
  // The run's own changes of the record: the strip of solid-state drives under the alternate
  // terms, the level of the EPD form.
  void setStripCode(uint8_t code) { settings_.stripCode = code; }
  void setRaidLevel(uint8_t level) { settings_.raidLevel = level; }

  // The arrays of the command's drives, drive by drive as the processor resolves them:
  // clearArrays, then startArrays (false: no room), then per array openArray, addArrayDrive
  // for each drive and closeArray, and finishArrays.
  void clearArrays();
  bool startArrays();
  // 0, or the refusal of a drive list that names every drive.
  VdRefusal openArray();
  // 0, or the refusal of a drive in a shielded state.
  VdRefusal addArrayDrive(PhysicalDevice *pd);
  // 0, or 12 when the array holds fewer drives than an array takes.
  VdRefusal closeArray();
  // The solid-state flags, and the enhanced RAID 1 the firmware lays out on more than two
  // drives: 0, or its status.
  VdRefusal finishArrays();
  // The arrays dropped, the solid-state flags kept (the per-drive form's); and one array of
  // one drive: false when it cannot be had.
  void dropArrays();
  bool singleDriveArray(PhysicalDevice *pd);
  PdListList *arrays() const { return arrays_; }
  bool allSsd() const { return allSSDs_; }
  bool anySsd() const { return anySSD_; }

  // The checks of every form but the EPD and SSD-cache ones, and, after the per-drive form
  // left, whether the controller keeps the strip: 0, or the refusal.
  VdRefusal checkCommon();
  VdRefusal checkStripCode();
  // The drive group that holds exactly the arrays (null: none), looked up with the RAID 1E
  // request flag (r1eFlag) or another one; a lookup that fails refuses with its own status
  // (ownStatus) or -1.
  uint8_t r1eFlag() const;
  VdRefusal findGroup(DiskGroup **group, uint8_t flag, bool ownStatus);
  // Whether a new drive group may be made (with the refusal's status and text, or as a yes),
  // and whether the group's free space takes a virtual drive.
  VdRefusal checkFreshAllowed();
  bool freshAllowedNow();
  VdRefusal checkFreeSpaceAllowed(DiskGroup *group);
  // The checks of the SSD-cache form, up to its drive group.
  VdRefusal checkCacheRoad();

  // One virtual drive on the arrays, a new drive group; keepsId: the caller takes the new
  // drive's id (and with CACHEVD its cache-pool association follows).
  VdRefusal planNewGroup(Controller *device, bool keepsId, VdPlan *plan);
  // One virtual drive in the free space of the group, of the SIZE and NAME values at
  // sizeIndex, after the virtual drive afterVd (255: in the first free segment).
  VdRefusal planFreeSpace(Controller *device, DiskGroup *group, uint8_t sizeIndex, uint8_t afterVd,
                          VdPlan *plan);
  // The SSD-cache virtual drive on the arrays.
  VdRefusal planCache(Controller *device, VdPlan *plan);

  // The spares of VdStep::TakeSpares: how many the command names (0: none), each spare's check
  // into the plan's spare list (0, or the refusal), and their count into the plan.
  int32_t startSpares();
  VdRefusal takeSpare(VdPlan *plan, PhysicalDevice *pd);
  void endSpares(VdPlan *plan);

 private:
  Adapter *adapter() const;
  VdRefusal settleLists();
  VdRefusal settleArrays();
  void settleStrip(Adapter *a);
  VdRefusal settleWritePolicy(Adapter *a);
  VdRefusal settleOtherPolicies(Adapter *a);
  VdRefusal settleCacheBypass(Adapter *a);
  VdRefusal checkNewGroupLevel(Adapter *a);
  VdRefusal openFreshPlan(Controller *device, VdPlan *plan);
  VdRefusal checkSpanCounts(Adapter *a);
  VdRefusal putNewGroupSpans(UnCfgdVdOnFreshPd *fresh, PdListList *spans);
  VdRefusal checkNewGroupDrive(UnCfgdVdOnFreshPd *fresh, PhysicalDevice *pd, uint16_t reference);
  VdRefusal fillNewGroup(Adapter *a, UnCfgdVdOnFreshPd *fresh);
  VdRefusal sizeNewGroup(UnCfgdVdOnFreshPd *fresh, VdPlan *plan);
  VdRefusal diskCacheOfSsds(Adapter *a, UnConfiguredVd *vd);
  VdRefusal planPower(Adapter *a, UnConfiguredVd *vd, uint32_t *ldOperations);
  VdRefusal planOptions(Adapter *a, UnConfiguredVd *vd, uint32_t ldOperations, const char *forceEmulationText);
  void planFollowUps(VdPlan *plan, bool keepsId);
  VdRefusal chooseFreeSegment(DiskGroup *group, uint8_t afterVd, Array **array, ArraySpaceInfo **chosen,
                              VdPlan *plan);
  VdRefusal openFreeSpacePlan(Controller *device, DiskGroup *group, ArraySpaceInfo *chosen, VdPlan *plan);
  VdRefusal fillFreeSpace(Adapter *a, uint8_t sizeIndex, VdPlan *plan);
  VdRefusal checkCacheSpan(Adapter *a, int32_t n);
  VdRefusal putCacheSpans(UnCfgdVdOnFreshPd *fresh, PdListList *spans);
  VdRefusal sizeCache(Adapter *a, uint16_t currentGb, uint64_t maximumBlocks, UnCfgdVdOnFreshPd *fresh);

  RaidManager *manager_;
  uint32_t oemId_;
  VdRequest request_;
  VdSettings settings_;
  PdListList *arrays_ = nullptr;          // owned
  ArrayList<PhysicalDevice *> *open_ = nullptr;
  uint16_t openSsds_ = 0;
  bool everyDriveSsd_ = true;
  bool allSSDs_ = false;
  bool anySSD_ = false;
  uint8_t enhanced_ = 0;      // enhanced RAID 1E, as checkCommon read it
  uint8_t vdNameIndex_ = 0;   // the NAME value of the next virtual drive on fresh drives
  uint8_t spareCount_ = 0;    // the spares taken (once a command)
};
