// AddVDCp: /cx add vd r<level> drives=e:s[-s],... [options]: virtual drives on the drives of a
// firmware-frame RAID controller, one new drive group whose arrays (spans) are the drive lists
// of the command, further ones in its free space; the per-drive forms (each r0, EPD and JBOD)
// and the SSD-cache form. The processor reads the command (VdRequest) and resolves its drives;
// the planner (model/vd_plan.h) makes the option record, the arrays and one plan per virtual
// drive, or the refusal; the processor runs each plan's steps (the spares, the spin-up, the
// commit, the cache-pool list) and leaves the status and description for the root processor
// to print.
//
//   process                 the command's course, a list of steps (see the .cpp)
//   getPropertiesFromKeyval the request read and the option record settled
//   createUserPdList        the arrays of the command's drives
//   cfgOnNewArray           one virtual drive on a new drive group, cfgOnFreeSpace one in the
//                           free space of the group; processR0each, processEPDEach the
//                           per-drive forms; processcc the SSD-cache form
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/json.h"
#include "core/list.h"
#include "dispatch/root_cp.h"
#include "model/vd_id.h"
#include "model/vd_plan.h"

class CmdObject;
class CpController;
class DiskGroup;
class PhysicalDevice;
class VdId;
class VirtualDisk;

// A drive named by its place, as the add command's lists carry it.
struct PdAddress {
  uint8_t slot = 0;
  uint16_t enclDeviceId = 0;
};

// The drive at the address, from the current RAID manager; null when none answers there.
PhysicalDevice *getPdByPdId(const PdAddress &address);
// "enclosure:slot" into the caller's text (65535 for a drive in no enclosure); the text.
std::string &pdIdToString(const PdAddress &address, std::string &text);

class AddVDCp : public kit::RaidProcessor<AddVDCp, TOKEN_CPID_ADD_VD> {
 public:
  AddVDCp();
  ~AddVDCp() override;

  int32_t process(CpController *controller, CmdObject *command) override;

  // The command read and its option record settled: 0, or the first refusal's status (its
  // description set).
  int32_t getPropertiesFromKeyval(CmdObject *command, CpController *controller);
  // The arrays of drives of the command: 0 or the status.
  int32_t createUserPdList(CpController *controller, CmdObject *command);
  // Spins the drives of the arrays up: 0 when every drive that needed it came up.
  int32_t SpinUpDrives(PdListList *lists);
  // The command's status and description (the firmware's text of the code first): the code.
  int32_t setCmdStatus(int32_t code, std::string message, bool vd, bool epd);
  // {VD word: number, "Property", "Value", "Status", "ErrCd", "ErrMsg"}.
  void buildPropertyRow(uint8_t vdNumber, std::string property, std::string value,
                        int32_t errorCode, std::string errorMessage, json::Object &row);
  // Adds (enable) or removes the virtual drive in the list of the SSD-cache virtual drive
  // cacheTargetId: 0, or the refusal's status (its description set).
  int32_t enblDsblSSDCaching(uint8_t targetId, bool enable, CpController *current,
                             uint8_t cacheTargetId);

  // Read by the tests.
  uint8_t getRaidLevel() const { return settings().raidLevel; }
  uint8_t getStripCode() const { return settings().stripCode; }
  int32_t getStripSizeErr() const { return settings().stripSizeErr; }
  int32_t getArrayCount() const { return settings().arrayCount; }
  int32_t getPdPerArray() const { return settings().pdPerArray; }
  PdListList *getUserPdLists() const { return planner_ != nullptr ? planner_->arrays() : nullptr; }
  bool getAllSSDs() const { return planner_ != nullptr && planner_->allSsd(); }
  bool getAnySSD() const { return planner_ != nullptr && planner_->anySsd(); }

 private:
  // One run of process: its controller, command and the status it ends with.
  struct Run {
    CpController *controller;
    CmdObject *command;
    int32_t status = 0;
  };
  // What a commit made: its status, the new drive's id, whether the cache pool took it.
  struct Creation {
    int32_t status = 0;
    std::unique_ptr<VdIdVki> id;
    bool associationFailed = false;
  };

  const VdSettings &settings() const;
  // A refusal of the planner reported as it asks: the status.
  int32_t report(const VdRefusal &refusal);

  // The steps of process: true goes on to the next, false ends the command (run.status).
  bool openController(Run &run);
  bool refuseEpdDrives(Run &run);
  bool openAdapter(Run &run);
  bool readOptions(Run &run);
  bool takeEpdRoad(Run &run);
  bool buildArrays(Run &run);
  bool takeCacheRoad(Run &run);
  bool checkLimits(Run &run);
  bool takeEachRoad(Run &run);
  bool checkStrip(Run &run);
  bool createVirtualDrives(Run &run);
  // The virtual drive of each further SIZE value, in the group's free space: false ends the
  // command with its status, true goes on (*stop: no further value).
  bool nextInFreeSpace(Run &run, int32_t index, DiskGroup **group, VdId **created, uint8_t *afterVd, bool *stop);

  // The command's drive address at position i of the drive list; false past its end.
  bool driveAddress(CmdObject *command, int32_t i, PdAddress *address);
  // The array drive at position i: 0 with the drive, or null when the list ends or no drive
  // answers there; the enclosure's resolution's status when it fails.
  int32_t arrayDrive(CpController *controller, CmdObject *command, int32_t i, PhysicalDevice **pd);
  // The spare drive at position i: 0 with the drive, or the refusal's status.
  int32_t spareDrive(CpController *controller, CmdObject *command, int32_t i, PhysicalDevice **pd);

  // One virtual drive on the arrays, a new drive group: 0; -2 written but not taken by the
  // operating system; -3 written, the cache-pool association failed; another status on
  // failure. newVd (may be null) gets the new drive's id, the caller's.
  int32_t cfgOnNewArray(CpController *controller, VdId **newVd, CmdObject *command);
  // The virtual drive of the SIZE and NAME values at sizeIndex in a free segment of the group:
  // the first free one (afterVd 255) or the one right behind the virtual drive afterVd. The
  // same results as cfgOnNewArray.
  int32_t cfgOnFreeSpace(CpController *controller, DiskGroup *group, VdId **newVd,
                         uint8_t sizeIndex, uint8_t afterVd, CmdObject *command);
  // The new-drive-group path of process: the first virtual drive on fresh drives.
  int32_t firstOnNewArray(CpController *controller, CmdObject *command, VdId **created);
  // The plan's steps, then what the road leaves: the status (see cfgOnNewArray).
  int32_t runPlan(CpController *controller, CmdObject *command, VdPlan &plan, VdId **newVd);
  int32_t takeSpares(CpController *controller, CmdObject *command, VdPlan &plan);
  void commit(VdPlan &plan, bool keepsId, Creation *made);
  void associateCreated(CpController *controller, VdRoad road, Creation *made);
  int32_t endCreation(VdRoad road, Creation &made, VdId **newVd);
  // The result row of a sized creation, into the detailed status; freeSpace words the
  // operating-system failure of a drive in free space.
  void addSizeRow(CmdObject *command, uint8_t index, int32_t result, bool freeSpace);

  // The drives of the command, or every unconfigured drive, for the per-drive paths: 0, or
  // the refusal's status, worded for a virtual drive, an EPD or a JBOD (a named drive whose
  // enclosure does not resolve is one).
  int32_t collectEachDrives(CmdObject *command, ArrayList<PdAddress> *drives, bool vd, bool epd);
  // One RAID 0 virtual drive per named (or unconfigured) drive: 0 when every one was made.
  int32_t processR0each(CpController *controller, CmdObject *command);
  // The RAID 0 of one drive, its row when the command names drives: false when the drive's
  // array cannot be had (the command's status is then set).
  bool createEachR0(CpController *controller, CmdObject *command, const PdAddress &drive, bool named,
                    bool *failed, uint16_t *notConfigurable);
  // One EPD (or, for the JBOD form, JBOD) per named or unconfigured drive: the status set.
  int32_t processEPDEach(CpController *controller, CmdObject *command);

  // The SSD-cache virtual drive and the association of the listed virtual drives.
  int32_t processcc(CpController *controller, CmdObject *command);
  int32_t configSSSCD(CpController *controller, CmdObject *command);
  int32_t associateNamed(CpController *controller, CmdObject *command);
  int32_t associateAll(CpController *controller, ArrayList<VirtualDisk *> *vds);
  int32_t enableCachingRow(int32_t value, uint8_t cacheTarget);
  // Adds the virtual drive to the list of the first SSD-cache virtual drive: 0, or the
  // refusal's status (its description set).
  int32_t associateVDToCachePool(CpController *controller, uint8_t targetId);

  std::unique_ptr<VdPlanner> planner_;
  uint32_t oemId_ = 0;
};
