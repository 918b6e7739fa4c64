// ITSwCtPrCp: "korbcli /cx show" (command-processor id 12) on an adapter of the in-house
// library (IT and IR3). Without options it shows the adapter's summary: identity, versions,
// PCI and board data, then the drive table by enclosure and slot with the requested boot
// drive. With property keywords (bootdrive, htbparams, assemblynumber, tracernumber,
// boardname, sasadd) one row per keyword under "Controller Properties".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/json.h"
#include "core/list.h"
#include "data/it/it_drive_ops.h"
#include "dispatch/root_cp.h"
#include "wire/vki/vx_pd_list.h"

class CmdObject;
class CpController;
class KeyValueList;

class ITSwCtPrCp : public kit::LibraryProcessor<ITSwCtPrCp, TOKEN_CPID_CTRL_INFO> {
 public:
  // One entry of the drive table, in the order the table is sorted.
  using SortedPdData = TlDriveRecord;



  int32_t process(CpController *controller, CmdObject *command) override;

  // The legend under the drive table.
  static std::string getLegend();
  // The entries of a drive list sorted by enclosure device id, then slot (the list's order
  // kept among equals).
  static std::vector<SortedPdData> createSortedPdData(const VX_PD_LIST &list);

 private:
  int32_t summary(uint32_t type, uint32_t ctrlId);
  int32_t getBasicCtrlInfo(uint32_t type, uint32_t ctrlId, json::Object &response);
  int32_t getPdInfoTable(uint32_t type, uint32_t ctrlId);
  // The requested boot drive's path ("" when none matched); the status of the first failing
  // read. A failed BIOS page 2 read has printed the response.
  int32_t findBootDrive(uint32_t type, uint32_t ctrlId, json::Array *rows, uint32_t *listCount,
                        uint32_t *enclosures, std::string *path);
  int32_t properties(uint32_t type, uint32_t ctrlId, const KeyValueList &options, uint32_t from,
                     uint32_t to);
  void failureRow(int32_t status, const std::string &message);
  void propertyRow(const std::string &name, const std::string &value);
};
