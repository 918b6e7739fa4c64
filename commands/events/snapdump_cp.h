// SnapdumpCp: the snapdumps of a firmware-frame RAID controller (command-processor id 110):
// /cx show snapdump, /cx set snapdump state=on|off, /cx set snapdump [savecount=n]
// [delayocr=n], /cx get snapdump [id=all | id=n file=name] [norttdump] and /cx delete
// snapdump [force].
//
// A get copies snapdumps out of the controller into files (the named file, or files named
// after the controller, id and creation time in the current directory); without an id it
// first has the controller take one (the support-log download). The driver's RTT log of the
// controller follows unless norttdump is given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/json.h"
#include "core/list.h"
#include "dispatch/root_cp.h"

class Adapter;
class CmdObject;
class CpController;
class FileHandle;
class KeyValueList;
struct SnapDumpDataChunk;

class SnapdumpCp : public kit::RaidProcessor<SnapdumpCp, TOKEN_CPID_SNAPDUMP> {
 public:
  explicit SnapdumpCp(uint16_t kind);
  ~SnapdumpCp() override;

  // The snapdump commands ask the adapter alone.
  static bool readsNoSnapshot(CmdObject *) { return true; }

  int32_t process(CpController *controller, CmdObject *command) override;

  // Show: -1 (no support), 1 (a directory or enable-bit read failed) or 0.
  int32_t handleShowSnapdump(CpController *controller);
  // Set: -1 (no support, a value out of range, the settings unreadable), 1 (the firmware
  // refused the change) or 0.
  int32_t handleSetSnapdump(CpController *controller, CmdObject *command);
  // The deletion request: its status.
  int32_t handleClearSnapdump(CpController *controller);
  // Get: 0, -1 or a firmware status; adds its one result row.
  int32_t handleGetSnapdump(CpController *controller, CmdObject *command);
  // The on-demand snapdump request: its status.
  int32_t handleTriggerSnapdump(CpController *controller);
  // The driver's RTT log of the controller into a .rtt file: 0 or the failure's status; adds
  // its one result row ("Get RTTdump").
  int32_t getDriverRTTDump(CpController *controller);

  // {"Ctrl", "Status" ("Failed" or "Success"), "Ctrl_Prop", "ErrCd", "ErrMsg"}.
  static void buildResultRow(uint8_t ctrl, int32_t status, const std::string &operation,
                             const std::string &message, json::Object &row);

  // The file name of a snapdump copied by id=all.
  static std::string snapdumpFileName(uint8_t ctrl, uint8_t id, uint16_t year, uint8_t month,
                                      uint8_t day, uint8_t hour, uint8_t minute, uint8_t second,
                                      uint8_t contentType);

  bool rttDumpWanted() const { return rttDumpWanted_; }

 private:
  // What a get asks, as its options give it.
  struct GetRequest {
    bool all = false;        // id=all, or every snapdump after the support-log download
    bool idGiven = false;
    uint8_t id = 0;
    std::string path;        // file=
    bool noRttDump = false;  // norttdump
  };
  static GetRequest getRequestOf(const KeyValueList &options);
  // A get refused before any snapdump is copied: its row, no RTT dump; -1.
  int32_t refuseGet(const std::string &operation, const std::string &why);
  // The snapdump directory, sized for the count its first read states (*count): 0, or the
  // failed read's status with its row added.
  int32_t readSnapdumpDirectory(Adapter *adapter, const std::string &operation,
                                std::vector<uint8_t> *directory, uint8_t *count);
  // Copies the asked snapdumps among the first `held` entries into their files, and adds the
  // get's result row: 0, or the last failure's status.
  int32_t copySnapdumps(Adapter *adapter, const std::string &operation,
                        const std::vector<uint8_t> &directory, uint32_t held, const GetRequest &request);
  // The controller's adapter; null with *message set when the RAID manager or the adapter is
  // missing.
  static Adapter *adapterOf(CpController *controller, std::string *message);
  void addRow(int32_t status, const std::string &operation, const std::string &message);
  // Copies one snapdump of `size` bytes into the open file: 0, or the failure's status with
  // *message set.
  int32_t copySnapdump(Adapter *adapter, SnapDumpDataChunk *chunk, uint8_t id, uint32_t size,
                       FileHandle *file, std::string *message);

  bool rttDumpWanted_ = true;
  uint8_t ctrlNum_ = 0;
};
