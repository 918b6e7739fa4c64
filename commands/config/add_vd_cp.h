// AddVDCp: /cx add vd r<level> drives=e:s[-s],... [options]: a virtual drive on unconfigured
// drives of a firmware-frame RAID controller, one new drive group whose arrays (spans) are the
// drive lists of the command. The processor reads and checks the options, builds the arrays of
// drives, plans the drive with the fresh-drive planner, commits it through the RAID manager and
// leaves its status and description for the root processor to print:
//
//   getPropertiesFromKeyval   options into the members below (the first refusal ends it)
//   createUserPdList          the arrays of drives (the firmware lays out an enhanced RAID 1)
//   cfgOnNewArray             checks, plan, spares, spin-up, commit
//
//   cfgOnFreeSpace            a further virtual drive in a free segment of an existing group
//   processR0each             one RAID 0 per drive;  processEPDEach  one EPD (or JBOD) per drive
//   processcc                 an SSD-cache virtual drive and the drives it caches
#pragma once

#include <cstdint>
#include <new>
#include <string>

#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/json.h"
#include "core/list.h"
#include "dispatch/root_cp.h"
#include "model/unconfigured_vd.h"

class Adapter;
class CmdObject;
class CpController;
class DiskGroup;
class KeyValue;
class PhysicalDevice;
class UnCfgdVdOnFreeSpOnPd;
class UnCfgdVdOnFreshPd;
class UnConfiguredVd;
class VdId;
struct VX_MFC_DEFAULTS;

// A drive named by its place, as the add command's lists carry it.
struct PdAddress {
  uint8_t slot = 0;
  uint16_t enclDeviceId = 0;
};

// The drive at the address, from the current RAID manager; null when none answers there.
PhysicalDevice *getPdByPdId(const PdAddress &address);
// "enclosure:slot" into the caller's text (65535 for a drive in no enclosure); the text.
std::string &pdIdToString(const PdAddress &address, std::string &text);

using PdListList = ArrayList<ArrayList<PhysicalDevice *> *>;

class AddVDCp : public kit::RaidProcessor<AddVDCp, TOKEN_CPID_ADD_VD> {
 public:
  AddVDCp();
  ~AddVDCp() override;

  int32_t process(CpController *controller, CmdObject *command) override;

  // The options into the members: 0, or the first refusal's status (its description set).
  int32_t getPropertiesFromKeyval(CmdObject *command, CpController *controller);
  // The command's status and description (the firmware's text of the code first): the code.
  int32_t setCmdStatus(int32_t code, std::string message, bool vd, bool epd);
  // {VD word: number, "Property", "Value", "Status", "ErrCd", "ErrMsg"}.
  void buildPropertyRow(uint8_t vdNumber, std::string property, std::string value,
                        int32_t errorCode, std::string errorMessage, json::Object &row);
  // Whether the requested write policy must be one the controller offers.
  bool isWrPolicyCheckNeeded(CpController *controller);
  // Deletes the inner lists and the outer list; 0.
  static int32_t freePdListList(PdListList *lists);

  // The arrays of drives of the command into userPdListListPtr_: 0 or the status.
  int32_t createUserPdList(CpController *controller, CmdObject *command);
  // Spins the drives of the arrays up: 0 when every drive that needed it came up.
  int32_t SpinUpDrives(PdListList *lists);
  // The SPARES drives (after the array drives of the list) into the list spareListPtr names.
  int32_t validatenCreateSpareList(CpController *controller, CmdObject *command, uint16_t blockSize);
  // One virtual drive on the arrays of drives, a new drive group: 0; -2 written but not
  // taken by the operating system; another status on failure. newVd (may be null) gets the
  // new drive's id, the caller's.
  int32_t cfgOnNewArray(CpController *controller, VdId **newVd, CmdObject *command);
  // The virtual drive of the SIZE and NAME values at sizeIndex in a free segment of the group:
  // the first free one (afterVd 255) or the one right behind the virtual drive afterVd. The
  // same results as cfgOnNewArray, and -3 when the cache-pool association failed.
  int32_t cfgOnFreeSpace(CpController *controller, DiskGroup *group, VdId **newVd,
                         uint8_t sizeIndex, uint8_t afterVd, CmdObject *command);

  // One RAID 0 virtual drive per named (or unconfigured) drive: 0 when every one was made.
  int32_t processR0each(CpController *controller, CmdObject *command);
  // One EPD (or, for the JBOD form, JBOD) per named or unconfigured drive: the status set.
  int32_t processEPDEach(CpController *controller, CmdObject *command);
  // The SSD-cache virtual drive and the association of the listed virtual drives.
  int32_t processcc(CpController *controller, CmdObject *command);
  int32_t configSSSCD(CpController *controller, CmdObject *command);
  // Adds the virtual drive to the list of the first SSD-cache virtual drive: 0, or the
  // refusal's status (its description set).
  int32_t associateVDToCachePool(CpController *controller, uint8_t targetId);
  // Adds (enable) or removes the virtual drive in the list of the SSD-cache virtual drive
  // cacheTargetId: 0, or the refusal's status.
  int32_t enblDsblSSDCaching(uint8_t targetId, bool enable, CpController *current,
                             uint8_t cacheTargetId);

  // Read by the tests.
  uint8_t getRaidLevel() const { return raidLevel; }
  uint8_t getStripCode() const { return stripCode; }
  int32_t getStripSizeErr() const { return stripSizeErr; }
  int32_t getArrayCount() const { return arrayCount; }
  int32_t getPdPerArray() const { return pdPerArray; }
  PdListList *getUserPdLists() const { return userPdListListPtr_; }
  bool getAllSSDs() const { return allSSDs != 0; }
  bool getAnySSD() const { return anySSD != 0; }

 private:
  // The result row of a sized creation, into the detailed status; freeSpace words the
  // operating-system failure of a drive in free space.
  void addSizeRow(CmdObject *command, uint8_t index, int32_t result, bool freeSpace);
  // The new-drive-group path of process: the first virtual drive on fresh drives.
  int32_t firstOnNewArray(CpController *controller, CmdObject *command, VdId **created);
  // The drives of the command, or every unconfigured drive, for the per-drive paths: 0, or
  // the refusal's status, worded for a virtual drive, an EPD or a JBOD (a named drive whose
  // enclosure does not resolve is one).
  int32_t collectEachDrives(CmdObject *command, ArrayList<PdAddress> *drives, bool vd, bool epd);
  // The emulation type, cache bypass, protection-information flag and SCSI unmap of the
  // command into the planner: 0, or the refusal's status.
  int32_t applyPlanOptions(UnConfiguredVd *plan, Adapter *adapter, CmdObject *command,
                           uint32_t ldOperations, const char *forceEmulationText);
  // The command's drive address at position i of the drive list; false past its end.
  bool driveAddress(CmdObject *command, int32_t i, PdAddress *address);
  // The size of the SIZE value at index in drive blocks (none: the largest; a non-zero
  // request at least one block), the REMAINING text replaced by the largest size: 0, or the
  // refusal's status.
  int32_t requestedSize(CmdObject *command, uint8_t index, uint64_t largest, uint16_t blockSize,
                        uint64_t *size);
  int32_t powerSavingsLevel(const VX_MFC_DEFAULTS &mfc, uint32_t ldOperations, uint8_t *level);

  PdListList *userPdListListPtr_ = nullptr;
  uint8_t allSSDs = 0;
  uint8_t anySSD = 0;
  uint8_t raidLevel = 255;
  uint8_t stripCode = 255;
  uint8_t writePolicy = 0;
  uint8_t readPolicy = 0;
  uint8_t pdCachePolicy = 0;
  uint8_t forceWriteBack = 0;
  uint8_t powerSaveLevel = 25;
  uint8_t ioPolicy = 1;
  int32_t cacheBypassSize = 0;
  int32_t cacheBypassMode = 0;
  int32_t stripSizeErr = 0;
  int32_t totalPdCount = 0;
  int32_t sumOfArraySizes = 0;
  int32_t arrayCount = 0;
  int32_t pdPerArray = 0;
  uint8_t vdNameIndex = 0;
  uint8_t exclusiveAccess = 0;
  uint32_t oemId = 0;
  uint8_t spareCount = 0;
  ArrayList<PhysicalDevice *> *spareListPtr = nullptr;
  UnCfgdVdOnFreeSpOnPd *unCfgdVdOnFreeSpPtr_ = nullptr;
  UnCfgdVdOnFreshPd *unCfgdVdOnFreshPdPtr_ = nullptr;
  char errMsg[200] = {};
};

// The span drive lists the planner holds for one creation (the command's): taken back from
// the planner and deleted on every way out.
struct PlannerSpanLists {
  explicit PlannerSpanLists(UnCfgdVdOnFreshPd *plan) : plan(plan) { *plan->getSpanDrvLists() = lists; }
  ~PlannerSpanLists() { end(); }
  void end() {
    if (plan != nullptr) *plan->getSpanDrvLists() = nullptr;
    plan = nullptr;
    AddVDCp::freePdListList(lists);
    lists = nullptr;
  }
  UnCfgdVdOnFreshPd *plan;
  PdListList *lists = new (std::nothrow) PdListList(4);
};
