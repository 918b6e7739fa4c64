// CtFlshCp: "/cx download file=<package> [fwtype=0|1|3] [nosigchk] [noverchk] [resetnow]
// [force] [locale=...]" on a firmware-frame RAID controller. It checks the file and the
// controller, finds the package's components (file scan, commands/firmware/flash_hdr.h),
// compares check word and versions with what runs, and then streams the whole file to the
// controller in one flash transaction:
//
//   close (ends any transaction an earlier run left open)
//   open (word 0 = file size; three attempts, 30 s apart)
//   download (32 KB chunks, word 0 = the chunk's file offset)   -> close on any failure
//   flash (byte 0 reset now, byte 1 force / boot block, byte 2 dual-image target)
//                                                               -> close on any failure
//
// The file is read through one 32 KB buffer, so memory stays flat whatever its size.
#pragma once

#include <cstdint>
#include <string>

#include "commands/firmware/flash_hdr.h"
#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/list.h"
#include "dispatch/root_cp.h"

class Adapter;
class CmdObject;
class CpController;
struct VX_CTRL_INFO;

class CtFlshCp : public kit::RaidProcessor<CtFlshCp, TOKEN_CPID_CTRL_FWFLASH> {
 public:
  static constexpr uint32_t kChunkBytes = 32768;
  static constexpr uint32_t kOpenAttempts = 3;
  static constexpr uint32_t kOpenRetrySeconds = 30;
  // Variant builds of the program; both off in this build, which refuses fwtype=3 and the
  // dual-image targets.
  static constexpr bool kVariantBuildOne = false;
  static constexpr bool kVariantBuildTwo = false;

  CtFlshCp();
  ~CtFlshCp() override;

  int32_t process(CpController *controller, CmdObject *command) override;

  // The size of the file, -1 when it cannot be opened or measured.
  static int32_t getFileSize(const char *path);
  // Above 0 when a is newer, 0 when equal, below 0 when older. Fields are runs of decimal
  // digits compared as unsigned numbers of any length; any other character separates them; a
  // text with more fields is newer. At most 127 characters of each text count.
  static int16_t CompareVersion(const char *a, const char *b);
  // Base part (before the first hyphen) and revision (up to the next one) of a CPLD version;
  // leading hyphens are skipped and a run of hyphens counts as one. False when either is
  // missing.
  static bool splitCpldVersion(const std::string &text, std::string *base, std::string *revision);

  // The file scan (flash_hdr.h) over the package of this command.
  _FLASH_HDR *findFlashHdr(FileHandle *file, uint32_t start, uint32_t length, uint8_t type);
  int32_t findFlashHdrList(FileHandle *file, uint32_t size);

  const ArrayList<_FLASH_HDR *> *getHeaderList() const { return headers_; }
  uint8_t getFwType() const { return fwType_; }

 private:
  struct Options;
  struct Versions;
  struct Components;
  class OpenFile;
  struct Run;
  int32_t fail(int32_t status, const std::string &text);
  // A step that ends the command: with the refusal printed, or with the status alone. False.
  bool refuse(int32_t status, const std::string &text);
  bool end(int32_t status);

  // The steps of the command, in their order; each answers false once it ended the command.
  bool admit(CpController *controller, CmdObject *command, Run *run);
  bool checkController(CpController *controller, Run *run);
  bool openPackage(Run *run);
  bool checkPackage(Run *run);
  bool sendPackage(Run *run);
  bool flashPackage(CpController *controller, Run *run);
  int32_t finish(const Run &run);
  std::string openFailureText(int32_t status) const;
  std::string flashFailureText(int32_t status, const Options &o) const;

  // The version tests: 0 newer (the versions compared set when a test ran), 1 not newer, or
  // a refusal already reported (its status).
  Components findComponents() const;
  int32_t compareVersions(const VX_CTRL_INFO &info, bool backupTarget, bool force, Versions *v);
  int32_t compareApp(const VX_CTRL_INFO &info, const _FLASH_HDR &app, bool backupTarget,
                     Adapter *adapter, Versions *v);
  int32_t compareCpld(const VX_CTRL_INFO &info, const _FLASH_HDR &cpld, Versions *v);
  int32_t compareModule(const _FLASH_HDR &module, Versions *v);
  // Streams the file in chunks: 0, a chunk's status, or -1 after a read error.
  int32_t downloadFile(FileHandle *file, uint32_t size);
  int32_t closeAfterFailure(int32_t status);
  // A step's status, logged with the step's name.
  static int32_t logged(const char *step, uint32_t status);

  ArrayList<_FLASH_HDR *> *headers_ = nullptr;
  uint8_t fwType_ = 0;
  uint32_t fileSize_ = 0;
  CpController *controller_ = nullptr;
  // The controller's adapter, had before any step of the flash.
  Adapter *adapter_ = nullptr;
  int32_t ended_ = 0;  // what process answers once a step ended the command
};
