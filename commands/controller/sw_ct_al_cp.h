// SwCtAlCp: "/cx show all" on the firmware-frame RAID controllers, the whole controller report:
// the report sections of the controller data (basics, versions, bus, pending images, status,
// supported operations, key management, hardware, policies, boot, high availability,
// defaults, capabilities, scheduled tasks, secure boot), then the foreign configuration, the
// topology, the virtual, EPD, JBOD and physical drives and the battery, with a status row for
// the last section that failed.
//
// The tables after the report sections are the summary's (summary_tables.h) in their show-all
// mode.
#pragma once

#include <cstdint>
#include <string>

#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/json.h"
#include "core/list.h"
#include "dispatch/root_cp.h"

class Adapter;
class CmdObject;
class Controller;
class CpController;
class ForeignCp;
class RaidManager;
struct SectionStatus;
struct VX_CTRL_INFO;

class SwCtAlCp : public kit::RaidProcessor<SwCtAlCp, TOKEN_CPID_CTRL_SWALL> {
 public:
  explicit SwCtAlCp(uint16_t kind) : kind_(kind) {}
  ~SwCtAlCp() override;

  // The command's result: 0 when every section worked; non-zero whenever the printed status
  // is "Failure" (a failed preparation, the snapshot or the adapter missing, or any failed
  // section, even when the sections after it worked).
  int32_t process(CpController *controller, CmdObject *command) override;

  // The tables after the report sections, written into the shared response object.
  int32_t getDGInfo(RaidManager *manager);
  int32_t getVDInfoTable(RaidManager *manager);
  int32_t getEPDInfoTable(RaidManager *manager, bool epdMode);
  int32_t getJBODInfoTable(RaidManager *manager);
  int32_t getPDInfoTable(RaidManager *manager);
  int32_t getBBUInfoTable(CpController *controller);


 private:
  // The report sections of the controller data, in their order.
  void runReportSections(Adapter *adapter, const VX_CTRL_INFO &info, SectionStatus &sections);
  // Rebuilds the controller's snapshot and takes its adapter; false when either fails.
  static bool refreshModel(RaidManager *manager, Adapter **adapter);

  uint16_t kind_;
  ForeignCp *foreignCp_ = nullptr;
};
