// BbmtCp: the bad-block tables of virtual drives on the firmware-frame RAID controllers:
//
//   /cx/vx show bbmt      per virtual drive, the corrected and uncorrected entries
//   /cx/vx delete bbmt    clears the table of each named drive that has entries
//
// A delete handles every drive and prints once at the end: Success when every table was
// cleared, else Failure with each drive's row.
#pragma once

#include <cstdint>
#include <string>

#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/json.h"
#include "core/list.h"
#include "dispatch/root_cp.h"

class Adapter;
class KeyValueList;
class RaidManager;
class VirtualDisk;

class BbmtCp : public kit::RaidProcessor<BbmtCp, TOKEN_CPID_BBMT> {
 public:
  int32_t process(CpController *controller, CmdObject *command) override;
  // {"Ctrl", "VD", "Status", "ErrCd", "ErrMsg"}.
  void fillStatusRow(uint8_t ctrl, uint8_t targetId, uint32_t code, const std::string &message,
                     json::Object &row);

 private:
  // The command's steps; a step that ended the command (its text printed, or with a status
  // alone) answers false, with ended_ what process returns.
  bool admit(CpController *controller, CmdObject *command);
  bool showTables(const KeyValueList &options);
  bool showAll();
  bool showListed(const KeyValueList &options, bool *invalidTarget);
  bool clearTables(const KeyValueList &options);
  bool clearTable(VirtualDisk *vd, uint8_t targetId);
  bool namedTarget(const KeyValueList &options, int32_t i, uint8_t *targetId);
  void statusRow(uint8_t targetId, int32_t code, const std::string &message);
  bool refuse(int32_t status, const std::string &text);
  bool end(int32_t status);

  RaidManager *manager_ = nullptr;
  Adapter *adapter_ = nullptr;
  ArrayList<VirtualDisk *> *vds_ = nullptr;
  bool all_ = false;
  int32_t targets_ = 0;  // the drives named, or every drive for all
  // The last clear's status, and whether a drive failed.
  kit::Outcome outcome_;
  int32_t ended_ = 0;
};
