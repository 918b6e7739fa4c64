// VdOpFrame: the course shared by the processors that start, stop, pause and resume
// background operations of virtual drives (and EPD or JBOD volumes): the set-up checks, one
// turn per named drive (or every virtual drive with /vall) and the closing status block. A
// processor gives its texts and runs its operation on each drive; every refused or failed
// drive gets a "Failed" row under "Detailed Status" and the others are still handled.
#pragma once

#include <cstdint>
#include <string>

#include "commands/kit/processor_kit.h"
#include "core/list.h"
#include "dispatch/root_cp.h"

class Adapter;
class CmdObject;
class CpController;
class KeyValueList;
class VirtualDisk;

class VdOpFrame : public VWCliRootCp {
 public:
  // Every processor of the frame runs the course.
  int32_t process(CpController *controller, CmdObject *command) override {
    return runCourse(controller, command);
  }

 protected:
  // What ends a turn: the next drive, or the whole command with this result (already
  // printed, or left for the dispatcher to print).
  enum class Turn { Next, EndCommand };

  struct Texts {
    const char *className;
    const char *word;              // "Start", "Stop", "Pause", "Resume"
    const char *noManager;
    bool earlyStatusIsFirmware;    // the set-up failures print the firmware status, else -1
    const char *earlyFailure;      // the adapter or count cannot be read
    bool checksSuspendSupport;
    const char *supportCheckFailure;
    bool rowKeyByKind;             // "VD"/"EPD"/"JBOD"; else "VD" or "JBOD"
    bool rowCodeIsStatus;          // a failed call's row carries its status; else -1
  };

  // The processor's own parts.
  virtual const Texts &texts() const = 0;
  // The text when no virtual-drive list can be had, and for a number not in use.
  virtual std::string noListText() const = 0;
  virtual std::string invalidNumberText() const = 0;
  // Runs the first operation the command names on the drive; Next without a row when it
  // names none. On EndCommand *result is the command's result.
  virtual Turn operate(VirtualDisk *vd, int32_t *result) = 0;
  // The success description by the operation name of the last operation run.
  virtual std::string successText() const = 0;

  int32_t runCourse(CpController *controller, CmdObject *command);

  // A row for the current drive with the operation name; a non-zero code fails the command.
  void addRow(int32_t code, const std::string &message);
  // A refusal by a check (-1) or a failed call (its status, or -1 where rows carry no status).
  void refuse(const std::string &message) { addRow(-1, message); }
  void failCall(uint32_t status, const std::string &fallback);
  // The firmware's text for the status, or the fallback.
  static std::string firmwareText(int32_t status, const std::string &fallback);
  // Kind index for the message triples: 0 VD, 1 EPD, 2 JBOD.
  int32_t kindIndex() const { return vdFlag_ ? 0 : epdFlag_ ? 1 : 2; }
  const char *kindWord() const { return vdFlag_ ? "VD" : epdFlag_ ? "EPD" : "JBOD"; }
  bool has(uint16_t key) const;
  KeyValueList &options() const { return *options_; }
  // A model call's status becomes the processor's result.
  uint32_t track(uint32_t status) {
    targets_.outcome.answered(status);
    return status;
  }
  void legacyMessage();
  // A check's answer: true when the drive may go on; else its row is added (the status's
  // failure, or the refusal when the check answered no).
  bool passes(uint32_t status, const uint8_t &answer, const std::string &failure,
              const std::string &refusal) {
    if (track(status) != 0) {
      failCall(status, failure);
      return false;
    }
    if (answer == 0) refuse(refusal);
    return answer != 0;
  }
  // The operation's own call: its row.
  void finish(uint32_t status, const std::string &failure) {
    if (track(status) == 0) {
      addRow(0, "");
    } else {
      failCall(status, failure);
    }
  }

  CpController *controller_ = nullptr;
  KeyValueList *options_ = nullptr;
  Adapter *adapter_ = nullptr;
  bool vdFlag_ = false;
  bool epdFlag_ = false;
  bool allFlag_ = false;
  kit::Targets targets_{*detailedStatus};
  uint8_t targetId_ = 0;
  std::string opName_;
};

// The declarations of a processor of the frame: its creator and command-processor ids, and
// its own parts of the course.
#define VD_OP_FRAME_PROCESSOR(Name)                                                             \
 public:                                                                                        \
  static Name *create(uint16_t kind);                                                           \
  static ArrayList<unsigned short> *getSubTokenIdList();                                        \
                                                                                                \
 protected:                                                                                     \
  const Texts &texts() const override;                                                          \
  std::string noListText() const override;                                                      \
  std::string invalidNumberText() const override;                                               \
  Turn operate(VirtualDisk *vd, int32_t *result) override;                                      \
  std::string successText() const override;
