// The tables of the controller summary ("/cx show") and of the full controller report ("/cx
// show all"), built from the controller's RAID manager into a response object. One builder per
// table serves both commands; the mode carries their few differences (the drive table's name
// under the alternate terminology, when the topology is written, whether the virtual drives
// are sorted) and the processor name of the log lines.
//
// Each builder writes its count, its table and its legend ("Legacy Message") only when the
// table has a row, and answers a status; it never writes a failure row.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/list.h"
#include "core/status.h"

class CpController;
class PhysicalDevice;
class RaidManager;

enum class SummaryTableMode : uint8_t { SUMMARY, SHOW_ALL };

struct SummaryTables {
  json::Object &response;
  SummaryTableMode mode;

  const char *owner() const { return mode == SummaryTableMode::SUMMARY ? "SwCtPrCp" : "SwCtAlCp"; }

  int32_t topology(RaidManager *manager);
  int32_t missingDrives(RaidManager *manager);
  int32_t virtualDrives(RaidManager *manager);
  int32_t epdDrives(RaidManager *manager, bool epdMode);
  int32_t jbodDrives(RaidManager *manager);
  int32_t physicalDrives(RaidManager *manager);
  int32_t battery(uint16_t kind, CpController *controller);
};

// Comparator of a PhysicalDevice* list: enclosure device id, then slot. A drive whose
// enclosure or slot cannot be read goes after the drives that can be placed (a total order).
int pdSortFunc(const void *a, const void *b);
// The manager's drive list, copied in table order (the manager's own list keeps its order):
// the list query's status.
uint32_t sortedDriveList(RaidManager *manager, ArrayList<PhysicalDevice *> *sorted);

// {"Ctrl", "Status" "Success"/"Failed", "ErrCd", "ErrMsg" (the text, "-" on success)}.
void buildSummaryStatusRow(uint8_t ctrl, uint32_t status, const std::string &errorText,
                           json::Object &row);

// The section results of one controller's summary or report. A failing section's row
// replaces the detail list, so the list holds the last failure; the run remembers that a
// section failed, and its result is then a failure even when later sections worked.
struct SectionStatus {
  uint8_t ctrl = 0;
  uint8_t statusWord = 0;  // the last section's status as a byte (statusByte)
  bool failed = false;
  int32_t lastFailure = 0;

  // The row's text is the firmware's description of the status (when firmwareText), or the
  // fallback when there is none.
  void note(json::Array &details, int32_t status, const std::string &fallback,
            bool firmwareText = true);
  // The success row, when no section failed.
  void closeRun(json::Array &details) const;
  int32_t result() const { return failed ? failureResult(lastFailure) : statusWord; }
};

// One missing drive of the configuration record.
struct _PD_INCFG {
  uint16_t arrayIndex;
  uint8_t rowIndex;
  uint64_t arraySize;  // blocks of 512 bytes
};

// The entries marked missing (device id 0xFFFF) of the configuration record's arrays, in
// record order, in the array layout the record's header names. `length` is the number of
// bytes the record holds; the arrays and the entries in use are read only as far as the bytes
// and each record's 32 entries reach.
std::vector<_PD_INCFG> findMissingDrives(const uint8_t *config, uint64_t length);
