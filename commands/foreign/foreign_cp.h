// ForeignCp: the foreign configurations of a firmware-frame RAID controller (/cx/fall): drive
// groups whose configuration another controller wrote, and drives another controller locked
// with its security key. The processor never prints: it leaves the status and description to
// the root processor (setResult). The controller summaries borrow its summary view:
//
//   ForeignCp *foreign = ForeignCp::create(CP_KIND_QEN_SAS_HWR);
//   KeyValueList options(*command);
//   int32_t result = foreign->process_show(&options, 1);  // members into the shared response
//   delete foreign;
//
// Such a borrowed object runs no verification, so its own counters stay 0.
#pragma once

#include <cstdint>
#include <string>

#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/list.h"
#include "dispatch/root_cp.h"

class Adapter;
class CmdObject;
class CpController;
class DiskGroup;
class RmCfg;
class KeyValueList;

class ForeignCp : public kit::RaidProcessor<ForeignCp, TOKEN_CPID_FOREIGN> {
 public:
  ForeignCp();
  ~ForeignCp() override {}

  int32_t process(CpController *controller, CmdObject *command) override;

  // The summary view ("FOREIGN CONFIGURATION"), or the full view when the options hold all.
  // Every caller passes mode 1. 0 with nothing added when nothing is foreign.
  int32_t process_show(KeyValueList *options, uint8_t mode);
  int32_t process_show_all(KeyValueList *options);
  int32_t process_preview(KeyValueList *options);
  int32_t process_del(KeyValueList *options);
  int32_t process_import(KeyValueList *options);
  // The checks run before every subcommand: 0 when it may run.
  int32_t verifySettings(KeyValueList *options);
  // Records the status and its description for the root processor: the status.
  int32_t setResult(int32_t status, std::string message);

  // Read by the tests.
  uint8_t getForeignCount() const { return frnCfgCount; }
  uint8_t getLockedForeignCount() const { return lockPDCnt; }

 private:
  // The foreign configurations as after an import and their drive groups (the snapshot is
  // the caller's): 0, or the result of the failed read with its message set.
  int32_t readForeignGroups(RmCfg **cfg, ArrayList<DiskGroup *> **groups);
  // The totals that end a listing of the foreign groups (the locked drives only when some are).
  void addForeignTotals(int32_t groupCount, int32_t lockedCount);

  uint8_t securityEnabled = 0;
  uint8_t lockKeyFailed = 0;
  uint8_t lockKeyAssigned = 0;
  uint8_t frnCfgCount = 0;
  uint8_t lockPDCnt = 0;
  uint8_t allForeignSelected = 0;
  char legacyMessageText[500] = {};
  Adapter *adapter = nullptr;
};
