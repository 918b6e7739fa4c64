// SystemGetCp: "get rttdump" (command-processor id 97, no controller named): the driver's RTT
// log behind every SCSI port whose driver answers the family's probe, each into its own
// ".rtt" file in the current directory, numbered 0, 1, ... in the order of the ports. It
// talks to the ports directly, without discovery or a RAID model.
#pragma once

#include <cstdint>
#include <string>

#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/json.h"
#include "core/list.h"
#include "dispatch/root_cp.h"

class ControllerId;
class DriverRttLog;

class SystemGetCp : public kit::KindProcessor<SystemGetCp, CP_KIND_NO_CONTROLLER, TOKEN_CPID_SYSTEM_GET> {
 public:
  explicit SystemGetCp(uint16_t kind);
  ~SystemGetCp() override;

  int32_t process(CpController *controller, CmdObject *command) override;

  // Every port "\\.\scsi0:" to "\\.\scsi249:": those that open and answer the probe are
  // dumped; a failure is recorded and the walk goes on.
  void dumpAllPorts();
  // One open port: the probe's failure (the port is passed over), else the dump's status.
  int32_t dumpPort(const std::string &path, void *handle);
  // The dump of the port whose driver log is given: 0 or the failure's status (its row added).
  int32_t getDriverRTTDump(DriverRttLog &log);

  // {"Ctrl ID", "ErrCode", "Status" "Failure", "ErrMsg"}.
  void buildResultRow(int32_t status, json::Object &row) const;

  uint16_t getDumpedCount() const { return dumpedCount; }
  int32_t getStatus() const { return status; }

 protected:
  uint16_t dumpedCount = 0;  // ports copied so far: "Ctrl ID" of a failure
  uint16_t fileNumber = 0;   // files created so far: the next file's number
  int32_t status = 0;
};
