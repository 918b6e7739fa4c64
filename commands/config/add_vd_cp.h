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
// The per-drive, EPD, SSD-cache and multi-size forms are other paths of the same processor
// that this build refuses as not supported; nothing is changed for them.
#pragma once

#include <cstdint>
#include <string>

#include "core/json.h"
#include "core/list.h"
#include "dispatch/root_cp.h"

class CmdObject;
class CpController;
class DiskGroup;
class KeyValue;
class PhysicalDevice;
class UnCfgdVdOnFreeSpOnPd;
class UnCfgdVdOnFreshPd;
class VdId;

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

class AddVDCp : public VWCliRootCp {
 public:
  AddVDCp();
  ~AddVDCp() override;

  // A new processor for the firmware-frame RAID controllers (kind 7), else null.
  static AddVDCp *create(uint16_t kind);
  // The command-processor id of add vd (2); the caller deletes the list.
  static ArrayList<unsigned short> *getSubTokenIdList();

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
  // A refusal of a form this build has no path for.
  int32_t notSupported();
  // The result row of a sized creation, into the detailed status.
  void addSizeRow(CmdObject *command, uint8_t index, int32_t result);
  // The command's drive address at position i of the drive list; false past its end.
  bool driveAddress(CmdObject *command, int32_t i, PdAddress *address);
  // The size of the first SIZE value in drive blocks, the REMAINING text replaced by the
  // largest size: 0, or the refusal's status.
  int32_t requestedSize(CmdObject *command, uint64_t largest, uint16_t blockSize, uint64_t *size);
  int32_t powerSavingsLevel(const uint8_t *mfcDefaults, uint32_t ldOperations, uint8_t *level);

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
