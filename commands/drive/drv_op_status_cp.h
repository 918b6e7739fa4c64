// ShowDrvOpStatus: /cx[/ex]/sx show rebuild|copyback|initialization|erase|sanitize|patrolread,
// the progress of one drive operation on each selected drive with an estimate of the time
// left. An EPD drive's initialization and erase are those of its virtual drive. Each drive
// gets its status row; one that fails does not stop the others.
#pragma once

#include <cstdint>
#include <string>

#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/json.h"
#include "core/list.h"
#include "dispatch/root_cp.h"

class CmdObject;
class CpController;
class EnclSlotId;
class KeyValueList;
class PhysicalDevice;
struct VX_PD_PROGRESS;

class ShowDrvOpStatus : public kit::RaidProcessor<ShowDrvOpStatus, TOKEN_CPID_SHOW_DRV_OPER_STAT> {
 public:
  ShowDrvOpStatus() {}
  ~ShowDrvOpStatus() override {}

  int32_t process(CpController *controller, CmdObject *command) override;

  // The progress row of an operation from a drive progress record: its active and pause bits,
  // the record offset of its {progress, time} pair and whether it knows a paused state.
  struct DriveOp {
    uint16_t token;
    const char *description;
    uint32_t bit;
    size_t offset;
    bool pausable;
  };
  static const DriveOp *driveOpOf(const KeyValueList &options);
  static void progressRow(const VX_PD_PROGRESS &record, const DriveOp &op, bool pointInTime,
                          json::Object &row);

  // The name of a SATA PHY event counter (the low 12 bits of its id), or null.
  static const char *getSataPhyEventName(uint16_t id);
  static std::string getPhyErrorLegend();
  // The description of an errorcounters, phyerrorcounters or smart form, else null.
  static const char *counterFormDescription(const KeyValueList &options);
  // A SATA PHY event counters log: the named counters as members, the others under "Details".
  static void sataPhyEvents(const uint8_t *log, size_t size, json::Object &events);
  // A SAS protocol-specific port log page: one row per PHY descriptor.
  static void sasPhyCounters(const uint8_t *log, size_t size, json::Array &rows);

 protected:
  // The forms that are no progress query (error counters, PHY counters, SMART) are served
  // here: answers true when it handled the drive.
  virtual bool showOtherForm(const KeyValueList &options, PhysicalDevice *pd,
                             const std::string &name);
  // A drive's status row; a failing code becomes the overall status.
  void noteDrive(const std::string &name, const std::string &message, uint32_t code);
  void showEpdProgress(PhysicalDevice *pd, const std::string &name, const DriveOp &op, bool pointInTime,
                       json::Object &row);

  // The named slots without a drive (errorcounters): a row each; the caller's list is emptied.
  void showMissingSlots(CpController *controller, ArrayList<EnclSlotId *> &absent);
  void showPhyErrorCounters(PhysicalDevice *pd, const std::string &name);
  void showSmart(PhysicalDevice *pd, const std::string &name);
  // "Error Counters" and the PHY counters' legend, once every drive is done.
  void finishCounterForms();

  uint8_t overallStatus = 0;
  json::Array errorCounterRows;
  bool sasPhyTable = false;
};
