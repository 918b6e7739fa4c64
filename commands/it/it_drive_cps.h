// The drive commands of the library's adapters (IT and IR3, kinds 15 and 16), on the drives
// the object path names (VWCliRootCp::tlExtractDriveList):
//   ITShwDrvCp     /cx[/ex]/sx show [all]        (command-processor id 15)
//   ITStopDrCp     /cx[/ex]/sx stop locate       (20, found before ITDrlocateCp)
//   ITDrlocateCp   /cx[/ex]/sx start locate      (19 and 20)
//   ITStBootDevCp  /cx[/ex]/sx set bootdrive=on|off (34)
//   ITDrEnFwCp     /cx[/ex]/sx download src=<file> [mode=5|7|E|F] ... (46)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/list.h"
#include "data/it/it_drive_ops.h"
#include "dispatch/root_cp.h"
#include "wire/vki/vx_pd_info.h"

class CmdObject;
class CpController;
class KeyValueList;

namespace it_drive {

// The command's status over its drives: 0, or the low byte of the last failing drive's
// status; a failure whose low byte is 0 (0x8100) is 255, so that it never exits 0.
class DriveStatus {
 public:
  void start(bool failed) { status_ = failed ? 0xFF : 0; }
  void note(uint32_t status) {
    if (status == 0) return;
    status_ = static_cast<uint8_t>(status) != 0 ? static_cast<uint8_t>(status) : 0xFF;
  }
  uint8_t get() const { return status_; }

 private:
  uint8_t status_ = 0;
};

// The drive's path in rows: "/c0/e2/s3", "/c0/s3" outside an enclosure.
std::string drivePath(uint8_t ctrl, const VX_PD_INFO &info);

}  // namespace it_drive

class ITShwDrvCp : public kit::LibraryProcessor<ITShwDrvCp, TOKEN_CPID_SHOW_DRIVE_INFO> {
 public:
  int32_t process(CpController *controller, CmdObject *command) override;
};

// The locate of every disk of the selection (tapes and enclosures get none), a row per disk.
class ITLocateCp : public VWCliRootCp {
 protected:
  int32_t locateDrives(CpController *controller, CmdObject *command, bool on);
  virtual int32_t pdlocate(uint32_t kind, uint32_t ctrlId, uint16_t deviceId) = 0;
};

class ITStopDrCp : public kit::ProcessorOn<ITStopDrCp, kit::LibraryKinds, ITLocateCp,
                                           TOKEN_CPID_STOP_DRV_OPERATION> {
 public:
  int32_t process(CpController *controller, CmdObject *command) override;
  int32_t pdlocate(uint32_t kind, uint32_t ctrlId, uint16_t deviceId) override;
};

class ITDrlocateCp
    : public kit::ProcessorOn<ITDrlocateCp, kit::LibraryKinds, ITLocateCp,
                              TOKEN_CPID_START_DRV_OPERATION, TOKEN_CPID_STOP_DRV_OPERATION> {
 public:
  int32_t process(CpController *controller, CmdObject *command) override;
  int32_t pdlocate(uint32_t kind, uint32_t ctrlId, uint16_t deviceId) override;
};

class ITStBootDevCp : public kit::LibraryProcessor<ITStBootDevCp, TOKEN_CPID_SET_DRV_STATE> {
 public:
  int32_t process(CpController *controller, CmdObject *command) override;
};

class ITDrEnFwCp : public kit::LibraryProcessor<ITDrEnFwCp, TOKEN_CPID_PD_FW_DOWNLOAD> {
 public:
  int32_t process(CpController *controller, CmdObject *command) override;

  void setCtrlType(uint32_t kind) { ctrlType = kind; }
  uint32_t getCtrlType() const { return ctrlType; }

  // The file is read once for the command: its bytes, or none with fileReadable false.
  struct Microcode {
    std::string name;
    bool fileReadable = false;
    std::vector<uint8_t> bytes;
  };

  int32_t PrepareForPDFirmwareDownload(uint32_t kind, uint32_t ctrlId, uint16_t deviceId,
                                       uint8_t mode, VX_DEV_FW_DOWNLOAD_INFO *descriptor,
                                       const Microcode &file);
  int32_t DoPDFirmwareDownload(uint16_t deviceId, uint32_t ctrlId, uint8_t interfaceType,
                               uint8_t mode, VX_DEV_FW_DOWNLOAD_INFO descriptor,
                               const Microcode &file);
  int32_t DoPDFirmwareDownloadMode7(uint16_t deviceId, uint32_t ctrlId, uint8_t interfaceType,
                                    const VX_DEV_FW_DOWNLOAD_INFO &descriptor,
                                    const Microcode &file, uint32_t offset, uint32_t length);
  int32_t DoPDFirmwareDownloadMode5(uint16_t deviceId, uint32_t ctrlId, uint8_t interfaceType,
                                    const Microcode &file);
  int32_t ModeEPdFwdownLoad(uint16_t deviceId, uint32_t ctrlId, uint8_t interfaceType,
                            VX_DEV_FW_DOWNLOAD_INFO *descriptor, const Microcode &file);
  int32_t ModeFPdFwdownLoad(uint16_t deviceId, uint32_t ctrlId, uint8_t interfaceType);
  // The library's status when not 0, else the drive's SCSI status.
  int32_t IssueSCSIPassthroughCmd(uint32_t ctrlId, uint16_t deviceId, const uint8_t (&cdb)[16],
                                  uint8_t cdbLength, uint16_t timeout,
                                  const std::vector<uint8_t> &data, uint32_t dataLength);

 private:
  struct Run;
  struct Drive;
  // A refusal of the command, printed with status -1. False.
  bool refuse(const char *message);

  // The command's steps, in their order; each answers false once it ended the command.
  bool readOptions(CmdObject *command, Run *run);
  bool readMode(const KeyValueList &options, Run *run);
  bool readMicrocode(Run *run);
  bool listDrives(CpController *controller, CmdObject *command, Run *run);
  // A drive's steps: each failure is the drive's row, and the command goes on.
  bool readDrive(Run *run, uint16_t id, Drive *drive);
  void stagedDownload(Run *run, const Drive &drive);
  void preparedDownload(Run *run, const Drive &drive);
  bool updateAllowed(const Run &run);
  // Whether the drive now shows the revision the microcode brings.
  bool tookMicrocode(const Run &run, uint16_t id);
  void failDrive(Run *run, const std::string &path, const char *message, int32_t code);
  int32_t finish(const Run &run);

  uint32_t ctrlType = 0;
  int32_t ended_ = 0;  // what process answers once a step ended the command
};
