// The processors that start, stop, pause and resume operations on each selected drive of a
// firmware-frame RAID controller (kind 7):
//   StartDrvOps   /cx[/ex]/sx start rebuild|initialization|locate|copyback target=e:s|erase ...
//                 |sanitize ..., secureerase [force], spindown, spinup
//   StopDrvOps    stop rebuild|initialization|locate|copyback|erase
//   PauseDrvOps   pause rebuild|copyback
//   ResumeDrvOps  resume rebuild|copyback
// Each drive gets its status row; a refused drive does not stop the others (a copyback's
// target failures end the run). The description is the last operation's with " Succeeded."
// or " Failed.".
#pragma once

#include <cstdint>
#include <string>

#include "commands/kit/processor_kit.h"
#include "core/list.h"
#include "dispatch/root_cp.h"

class CmdObject;
class CpController;
class KeyValueList;
class PhysicalDevice;
class VirtualDisk;

// The course the four share: the manager, the drive list and one row per drive; the command
// answers the last failed drive's status as a byte (255 for a refusal).
class DrvOpsFrame : public VWCliRootCp {
 protected:
  // The set-up; false when it ended the command (*result is then its result).
  bool begin(CpController *controller, CmdObject *command, const char *className, int32_t *result);
  // The drive list of the command; false when it ended the command (*result its result).
  bool resolveDrives(int32_t *result);
  // A drive's row: 0 success ("-"), else the firmware's message and the code.
  void noteStatus(const std::string &name, uint32_t status);
  void refuse(const std::string &name, const std::string &message, uint32_t code = 0xFFFFFFFFu);
  bool has(uint16_t key) const;
  std::string nameOf(PhysicalDevice *pd, uint32_t *epd = nullptr);

  CpController *controller_ = nullptr;
  CmdObject *command_ = nullptr;
  KeyValueList *options_ = nullptr;
  ArrayList<PhysicalDevice *> drives_{4};
  kit::Targets targets_{*detailedStatus};
};

class StartDrvOps : public DrvOpsFrame {
 public:
  static StartDrvOps *create(uint16_t kind);
  static ArrayList<unsigned short> *getSubTokenIdList();
  int32_t process(CpController *controller, CmdObject *command) override;

  // The erase type code of the options for a drive (crypto: 130 on a solid-state drive, else
  // 3); 255 when none is given.
  static uint8_t eraseTypeOf(const KeyValueList &options, uint8_t phyDeviceType);
  // A pattern of 0 and 1 digits, at most 8, into its value: false for any other text.
  static bool patternValue(const std::string &text, uint8_t *value);

 private:
  // One drive under way: a step that refused it has its row, one that ends the command holds
  // the command's result.
  struct Op {
    PhysicalDevice *pd;
    const std::string &name;
    bool epd;
    VirtualDisk *vd = nullptr;
    bool refused = false;
    bool ended = false;
    int32_t result = 0;
  };
  // An operation: its key, its name in the log and the description, the check that allows it
  // (none: always allowed) and the step that starts it (early: before the check is logged).
  struct Row {
    uint16_t token;
    const char *what;
    const char *operation;
    uint32_t (StartDrvOps::*check)(Op &op, uint8_t *valid);
    uint32_t (StartDrvOps::*start)(Op &op);
    bool early;
  };
  static const Row kRows[];

  // One drive; false when the whole command ends (*result then holds its result).
  bool operate(PhysicalDevice *pd, const std::string &name, bool epd, int32_t *result);
  uint32_t checkRebuild(Op &op, uint8_t *valid);
  uint32_t checkInitialization(Op &op, uint8_t *valid);
  uint32_t checkLocate(Op &op, uint8_t *valid);
  uint32_t checkCopyback(Op &op, uint8_t *valid);
  uint32_t rebuild(Op &op);
  uint32_t initialization(Op &op);
  uint32_t locate(Op &op);
  uint32_t copyback(Op &op);
  uint32_t secureErase(Op &op);
  uint32_t erase(Op &op);
  uint32_t sanitize(Op &op);
  uint32_t spinDown(Op &op);
  uint32_t spinUp(Op &op);
  uint32_t endCommand(Op &op, int32_t result);
};

class StopDrvOps : public DrvOpsFrame {
 public:
  static StopDrvOps *create(uint16_t kind);
  static ArrayList<unsigned short> *getSubTokenIdList();
  int32_t process(CpController *controller, CmdObject *command) override;
};

// Pause and resume share their course; the texts and members differ.
class PauseResumeDrvOps : public DrvOpsFrame {
 protected:
  int32_t run(CpController *controller, CmdObject *command, bool resume);
};

class PauseDrvOps : public PauseResumeDrvOps {
 public:
  static PauseDrvOps *create(uint16_t kind);
  static ArrayList<unsigned short> *getSubTokenIdList();
  int32_t process(CpController *controller, CmdObject *command) override {
    return run(controller, command, false);
  }
};

class ResumeDrvOps : public PauseResumeDrvOps {
 public:
  static ResumeDrvOps *create(uint16_t kind);
  static ArrayList<unsigned short> *getSubTokenIdList();
  int32_t process(CpController *controller, CmdObject *command) override {
    return run(controller, command, true);
  }
};
