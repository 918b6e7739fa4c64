// SwEvtCp: the controller event log of a firmware-frame RAID controller (command-processor id
// 7): /cx show events [type=...] [filter=...] [file=...], /cx show eventloginfo, /cx delete
// events and /cx show pdfailevents [lastoneday] [lastseqnum=n] [file=...].
//
// The listings print the records line by line while they run, on the console or appended to
// the file named; the result document only says which operation ran and how it ended. Every
// show command switches the output mode to text for the rest of the run. The media-error
// export writes a CSV file bound to the controller by its SAS address that later runs extend.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/file_io.h"
#include "core/json.h"
#include "core/list.h"
#include "dispatch/root_cp.h"
#include "wire/vki/ctrl_queries.h"
#include "wire/vki/vx_evt.h"

class Adapter;
class CmdObject;
class CpController;
class KeyValueList;
class RaidManager;
struct EventListing;  // a listing of show events (sw_evt_cp.cpp)

// A list of event records as the list request answers it: the header, then `count` records.
struct EventList {
  std::unique_ptr<uint8_t[]> bytes;
  size_t size = 0;
  // A buffer of `size` bytes; false when memory runs out.
  bool allocate(size_t bytesWanted);
  // The records the header claims, never more than the buffer holds.
  uint32_t count() const;
  const VX_EVT_DETAIL *record(uint32_t index) const;
};

class SwEvtCp : public kit::RaidProcessor<SwEvtCp, TOKEN_CPID_CTRL_EVNT_INFO> {
 public:
  // lastSeqNum when the command names none.
  static constexpr uint32_t kNoSeqNum = 0xFFFFFFFFu;

  explicit SwEvtCp(uint16_t kind);
  ~SwEvtCp() override;

  // Only the consistency-check listing reads the RAID snapshot (the virtual drives); the
  // other listings, the log information and the clear ask the adapter alone.
  static bool readsNoSnapshot(CmdObject *command);

  int32_t process(CpController *controller, CmdObject *command) override;

  // The operations; each answers 0 or a status (the firmware's, or -1 to -4 of the export).
  int32_t handleDeleteSuboption(CpController *controller, CmdObject *command);
  int32_t handleGetEventLogSuboption(CpController *controller, CmdObject *command);
  // Type 1 since reboot, 2 since shutdown, 3 everything kept, 4 since the last clear.
  int32_t handleSuboption(CpController *controller, CmdObject *command, uint32_t type);
  int32_t handleGetLatestSuboption(CpController *controller, CmdObject *command);
  int32_t handleGetCCInconSuboption(CpController *controller, CmdObject *command);
  int32_t handleGetPDFailEventLogSuboption(CpController *controller, CmdObject *command);

  // {"Ctrl", "Status", "Method", "Value"} on success, {"Ctrl", "Status", "Method", "ErrMsg",
  // "ErrCd"} on failure.
  void addResultRow(uint8_t ctrlNum, uint32_t status, const std::string &method,
                    const std::string &value, json::Object &row);

  // The printers of one record: on the console (always 0), into an open file (0, or -1 at
  // the first failed write). With a file the drive and virtual-drive lines go there too.
  static int32_t printEventDetail(const VX_EVT_DETAIL &record);
  static int32_t printEventDetailToFile(const VX_EVT_DETAIL &record, FileHandle *file);
  static int32_t printPdDetails(const VX_EVT_ARGS_PD &pd, FileHandle *file);
  static int32_t printLdDetails(const VX_EVT_ARGS_LD &ld, FileHandle *file);
  static int32_t getDaylightOffset();
  // The local date text of a time stamp as the records show it (24 characters and a line
  // end), with or without the daylight-saving correction.
  static std::string eventTimeText(uint32_t stamp, bool dstCorrection);

  // The media-error export.
  int32_t readLastSeqNumFromFile(FileHandle *file);
  int32_t printEventDetailToCSVFile(const VX_EVT_DETAIL &record, FileHandle *file);
  bool isEventInLast24Hours(const VX_EVT_DETAIL &record);
  static void trim(char *text);
  static void trimRight(char *text);
  static void trimLeft(char *text);
  // One CSV cell of drive text (at most `width` bytes, to its first NUL): a cell holding a
  // comma, a double quote or a line break is quoted, a cell beginning with =, +, -, @, tab
  // or carriage return gets a leading single quote; any other cell stays as it is.
  static std::string csvCell(const char *text, size_t width);

  // Collects up to `count` selected records from `first` on, in batches of at most 128: 0
  // with the list, or the failing request's status (-1 when memory runs out).
  static int32_t collectEvents(Adapter *adapter, uint32_t first, uint32_t filter, uint32_t count,
                               EventList &list);
  // One batch of at most 128 records from `start` into the list's batch-sized buffer: the
  // request's status.
  static uint32_t readBatch(Adapter *adapter, uint32_t start, uint32_t filter, EventList &batch);
  // The records the log holds from `start` on (the oldest when lower): the most a count the
  // firmware answers is taken for.
  static uint32_t eventsInRange(const VX_EVT_LOG_INFO &log, uint32_t start);
  // The most records one collecting holds (the list's memory ceiling).
  static constexpr uint32_t kMaxCollected = 262144;

  // Read by the tests.
  uint32_t getLastSeqNum() const { return lastSeqNum; }
  bool hasLastWritten() const { return lastWrittenKnown; }
  uint32_t getLastWrittenSeq() const { return lastWrittenSeq; }

 protected:
  uint8_t lastOneDay = 0;
  uint32_t lastSeqNum = kNoSeqNum;
  // The last row already in the CSV file; none until the file names one, so that every
  // sequence number, 0 included, can be exported.
  uint32_t lastWrittenSeq = 0;
  bool lastWrittenKnown = false;
  uint8_t csvHeaderPending = 1;
  uint8_t sasLineFound = 0;
  uint64_t controllerSasAddress = 0;

 private:
  // The controller's manager and adapter (null when either is missing).
  Adapter *adapterOf(CpController *controller, RaidManager **manager = nullptr);
  // The start of the latest and consistency-check listings: the manager and adapter (their
  // messages when missing) and the event-log information; 0 or the status to return.
  int32_t listingStart(CpController *controller, RaidManager **manager, Adapter **adapter,
                       VX_EVT_LOG_INFO *log);
  // Whether a record passes the class filter of the command.
  static bool passesClassFilter(const KeyValueList &options, const VX_EVT_DETAIL &record);
  // Writes the SAS-address line and the header when they are still due: 0 or -1.
  int32_t writeCsvHead(FileHandle *file);
  // The result row of an operation run at once: a success under "Controller Properties", a
  // failure as the detailed status; printed. Answers the status.
  int32_t outputAtOnce(int32_t status, const json::Object &row);
  // The media-error export and its row: 0, or the command's failure.
  int32_t runPdFailEvents(CpController *controller, CmdObject *command, const KeyValueList &options);
  // A listing of show events (none for another word, or another command) and the response,
  // printed now: 0 or the listing's status.
  int32_t runListing(CpController *controller, CmdObject *command, const EventListing *listing, bool show,
                     uint64_t latest);

  uint8_t ctrlNum = 0;
};
