// The processors that act on running background operations of virtual drives (and EPD or
// JBOD volumes) on the firmware-frame RAID controllers:
//
//   StopVdOpCp     /cx/vx stop init|cc|bgi|erase
//   SuspendVdOpCp  /cx/vx pause cc|bgi|migrate
//   ResumeVdOpCp   /cx/vx resume cc|bgi|migrate
//
// Each drive gets a row; an operation that does not run, or that the firmware does not allow
// to be stopped, paused or resumed now, is refused on that drive.
#pragma once

#include <cstdint>
#include <string>

#include "commands/vd_ops/vd_op_frame.h"

class StopVdOpCp : public VdOpFrame {
 public:
  static StopVdOpCp *create(uint16_t kind);
  static ArrayList<unsigned short> *getSubTokenIdList();
  int32_t process(CpController *controller, CmdObject *command) override;

 protected:
  const Texts &texts() const override;
  std::string noListText() const override;
  std::string invalidNumberText() const override;
  Turn operate(VirtualDisk *vd, int32_t *result) override;
  std::string successText() const override;
};

class SuspendVdOpCp : public VdOpFrame {
 public:
  static SuspendVdOpCp *create(uint16_t kind);
  static ArrayList<unsigned short> *getSubTokenIdList();
  int32_t process(CpController *controller, CmdObject *command) override;

 protected:
  const Texts &texts() const override;
  std::string noListText() const override;
  std::string invalidNumberText() const override;
  Turn operate(VirtualDisk *vd, int32_t *result) override;
  std::string successText() const override;
};

class ResumeVdOpCp : public VdOpFrame {
 public:
  static ResumeVdOpCp *create(uint16_t kind);
  static ArrayList<unsigned short> *getSubTokenIdList();
  int32_t process(CpController *controller, CmdObject *command) override;

 protected:
  const Texts &texts() const override;
  std::string noListText() const override;
  std::string invalidNumberText() const override;
  Turn operate(VirtualDisk *vd, int32_t *result) override;
  std::string successText() const override;
};
