// The drive media-error reports of the event log, on the console or as rows of a CSV file
// bound to the controller by its SAS address; a later run resumes after the last row written.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/events/sw_evt_cp.h"
#include "commands/events/sw_evt_support.h"
#include "core/app_log.h"
#include "core/ct_message.h"
#include "core/fw_time.h"
#include "core/run_flags.h"
#include "core/status.h"
#include "dispatch/cp_controller.h"
#include "model/adapter.h"

namespace {

using sw_evt::ListingFile;
using sw_evt::textAt;
using sw_evt::u16At;
using sw_evt::u8At;

constexpr uint32_t kMsgText = 0x00001;
constexpr uint32_t kMsgNothingLogged = 0x34041;
constexpr uint32_t kMsgHeader = 0x37236;
constexpr uint32_t kMsgHeaderOem = 0x37239;
constexpr uint32_t kMsgNoMediaErrors = 0x37237;

// The resume reads at most six lines for the SAS line and the header, each at most 499
// characters, and the rows from the last 1000 bytes of a file above 1024 bytes.
constexpr int kHeadLines = 6;
// The size includes the terminating NUL, which is why gets delivers at most 499 characters.
constexpr int32_t kLineSize = 500;
constexpr int32_t kSmallFile = 1024;
constexpr int32_t kTailSize = 1000;
// A line longer than this is a row.
constexpr size_t kRowLength = 100;

// Lower-case hexadecimal without prefix or leading zeros. Writing the address line and recognising
// it both go through this function, so a change of format would make existing files fail the
// comparison.
std::string sasText(uint64_t address) {
  char text[32];
  std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(address));
  return text;
}

// The header line of the wording in use, without its line end.
std::string headerText() {
  CtMessage message(altTerminology ? kMsgHeaderOem : kMsgHeader);
  std::string text = message.getText();
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// An empty prefix matches nothing. Otherwise an empty header text would accept the first line as
// the header.
bool beginsWith(const char *line, const std::string &prefix) {
  return !prefix.empty() && std::strncmp(line, prefix.c_str(), prefix.size()) == 0;
}

// The rows of a tail of the file. A line break inside a quoted cell is no row end: scanning
// from the end of the file (which is outside any cell), a break is a row end when an even
// number of double quotes follows it.
std::vector<std::string> rowsOf(const std::string &tail) {
  std::vector<size_t> ends;
  size_t quotes = 0;
  for (size_t i = tail.size(); i > 0; --i) {
    const char c = tail[i - 1];
    // A doubled quote inside a cell counts as two and leaves the parity unchanged, so only the
    // quotes that open and close a cell matter.
    if (c == '"') ++quotes;
    if (c == '\n' && quotes % 2 == 0) ends.push_back(i - 1);
  }
  std::vector<std::string> rows;
  size_t begin = 0;
  // The ends were collected from the back of the text, so they are walked in reverse to give the
  // rows in file order.
  for (size_t k = ends.size(); k > 0; --k) {
    rows.push_back(tail.substr(begin, ends[k - 1] - begin));
    begin = ends[k - 1] + 1;
  }
  // Text after the last row end is kept as a row of its own, so a last line without a line break
  // is not lost.
  if (begin < tail.size()) rows.push_back(tail.substr(begin));
  return rows;
}

} // namespace

// The text is shortened in place. The cast to unsigned char is needed because isspace is undefined
// for negative char values.
void SwEvtCp::trimRight(char *text) {
  if (text == nullptr) return;
  size_t n = std::strlen(text);
  while (n > 0 && std::isspace(static_cast<unsigned char>(text[n - 1]))) text[--n] = '\0';
}

void SwEvtCp::trimLeft(char *text) {
  if (text == nullptr) return;
  size_t skip = 0;
  while (text[skip] != '\0' && std::isspace(static_cast<unsigned char>(text[skip]))) ++skip;
  // Source and target overlap, which memmove allows and memcpy does not; the extra byte moves the
  // terminating NUL along.
  if (skip > 0) std::memmove(text, text + skip, std::strlen(text + skip) + 1);
}

void SwEvtCp::trim(char *text) {
  trimRight(text);
  trimLeft(text);
}

// strnlen stops at the field width, so a field filled to its last byte without a NUL is not read
// beyond its end.
std::string SwEvtCp::csvCell(const char *text, size_t width) {
  std::string cell(text, strnlen(text, width));
  // The single quote goes in before the quoting step, so it ends up inside the quoted cell: =A,"B"
  // becomes "'=A,""B""".
  if (!cell.empty() && std::strchr("=+-@\t\r", cell[0]) != nullptr) cell.insert(0, 1, '\'');
  if (cell.find_first_of(",\"\r\n") == std::string::npos) return cell;
  std::string quoted = "\"";
  for (char c : cell) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

bool SwEvtCp::isEventInLast24Hours(const VX_EVT_DETAIL &record) {
  appLog(AppLogLevel::INFO, "Entering SwEvtCp::isEventInLast24Hours");
  time_t now = std::time(nullptr);
  if (const struct tm *local = std::localtime(&now)) {
    struct tm copy = *local;
    now = std::mktime(&copy);
  }
  // The limit is on the scale of the record stamps, seconds counted from the firmware's epoch. If
  // that epoch lies 1000000 seconds back, the limit is 913600, and a record stamped exactly 913600
  // still counts.
  const uint32_t limit = static_cast<uint32_t>(now - (firmwareEpoch(0) + 86400));
  return record.timeStamp >= limit;
}

int32_t SwEvtCp::writeCsvHead(FileHandle *file) {
  if (csvHeaderPending != 1) return 0;
  // Cleared before the writes, so the two lines go out at most once per run. It is already clear
  // when the resume has found a header in the file.
  csvHeaderPending = 0;
  // The address line comes before the header because the resume stops reading at the header and
  // would not find an address below it.
  const std::string sasLine = sasText(controllerSasAddress) + "\n";
  if (fprintCtMessage(file, kMsgText, sasLine.c_str()) != 0) return kStatusSignedFailure;
  return fprintCtMessage(file, altTerminology ? kMsgHeaderOem : kMsgHeader);
}

int32_t SwEvtCp::printEventDetailToCSVFile(const VX_EVT_DETAIL &record, FileHandle *file) {
  using namespace vx_evt;
  appLog(AppLogLevel::INFO, "Entering SwEvtCp::printEventDetailToCSVFile");
  if (writeCsvHead(file) != 0) return kStatusSignedFailure;
  // A resumed run asks the log from the last written number on, that number included, so this
  // record is answered again and must not be added twice. The answer is 0, and the caller counts
  // it as found.
  if (lastWrittenKnown && record.seqNum == lastWrittenSeq) return 0;
  std::string when;
  if (isEventTimeSinceBoot(record.timeStamp)) {
    // Such a stamp holds no date. Its low 24 bits go into the cell as a plain number, so 0x3C
    // there is written as 60.
    when = std::to_string(record.timeStamp & 0x00FFFFFFu);
  } else {
    when = eventTimeText(record.timeStamp, true);
    // The date text brings its own line end, which would split the row after the second cell.
    if (!when.empty() && when.back() == '\n') when.pop_back();
  }
  // Bit 0 selects the unit and the bits above it hold the capacity: a word of 17 means 8 TB, a
  // word of 16 means 8 GB.
  const uint16_t capacityWord = u16At(record, kMediaCapacity);
  const int capacity = capacityWord >> 1;
  const bool terabytes = (capacityWord & 1) != 0;
  const float width = static_cast<float>(capacity) / 16.0f;
  char cell[64];
  // The number must stay the first cell and stay hexadecimal, as the resume reads it back from
  // there in base 16.
  std::snprintf(cell, sizeof cell, "0x%08x,", record.seqNum);
  std::string row = cell;
  row += when + ",";
  row += csvCell(textAt(record, kMediaVendor).c_str(), kMediaVendorSize) + ",";
  row += csvCell(textAt(record, kMediaModel).c_str(), kMediaModelSize) + ",";
  row += csvCell(textAt(record, kMediaSerial).c_str(), kMediaSerialSize) + ",";
  std::snprintf(cell, sizeof cell, "%d,%d,%d", capacity, terabytes ? 1 : 0,
                static_cast<int>(u16At(record, kMediaBadCount)));
  row += cell;
  // Each region gets two cells' worth of text, its lower bound with the unit and its error count.
  // For 8 TB the width is 0.5, so region 3 begins at 1.50 TB.
  for (uint32_t i = 0; i < kMediaRegionCount; ++i) {
    std::snprintf(cell, sizeof cell, ",%.2f %s,%d",
                  static_cast<double>(width * static_cast<float>(i)), terabytes ? "TB" : "GB",
                  static_cast<int>(u8At(record, kMediaRegions + i)));
    row += cell;
  }
  std::snprintf(cell, sizeof cell, ",%d,%d,%d\n", static_cast<int>(u16At(record, kMediaDeviceId)),
                static_cast<int>(u8At(record, kMediaEnclosure)),
                static_cast<int>(u8At(record, kMediaSlot)));
  row += cell;
  // The row is passed as an argument and not as the format, so a percent sign in the drive text is
  // plain data.
  return fprintCtMessage(file, kMsgText, row.c_str());
}

// Answers 0 when rows may be appended, -1 when the header is missing, -2 when the file cannot be
// read or positioned or its head is too long, and -4 when the address line is missing. On success
// it leaves the stream at the end of the file.
int32_t SwEvtCp::readLastSeqNumFromFile(FileHandle *file) {
  appLog(AppLogLevel::INFO, "Entering SwEvtCp::readLastSeqNumFromFile");
  FileIO *io = FileIO::getInstance();
  const std::string header = headerText();
  if (io->seek(file, 0, FILEIO_SEEK_END) != 0) return -2;
  const int32_t size = io->tell(file);
  // An empty file is accepted as new: csvHeaderPending stays set, so the head is written with the
  // first output.
  if (size <= 0) return size == 0 ? 0 : -2;
  const std::string sas = sasText(controllerSasAddress);
  if (io->seek(file, 0, FILEIO_SEEK_START) != 0) return -2;

  char line[kLineSize];
  int lines = 0;
  while (io->gets(line, kLineSize, file) != nullptr) {
    if (++lines > kHeadLines) return -2;
    trim(line);
    if (std::strlen(line) < 3) continue;
    // The address line names exactly this controller (another address may begin with it).
    if (sasLineFound == 0 && sas == line) {
      sasLineFound = 1;
      continue;
    }
    if (beginsWith(line, header)) {
      csvHeaderPending = 0;
      break;
    }
  }
  // Reaching the header without having met the address line ends here too, so a file of another
  // controller is refused before anything is appended to it.
  if (sasLineFound == 0) return -4;
  if (csvHeaderPending == 1) return kStatusSignedFailure;

  // The last row is near the end, so a file of 5000 bytes is read from byte 4000 on, while one of
  // 1024 bytes or less is read whole.
  const int32_t from = size > kSmallFile ? size - kTailSize : 0;
  if (io->seek(file, from, FILEIO_SEEK_START) != 0) return -2;
  // Rows are appended next: the stream is positioned before it changes from reading to
  // writing.
  if (lastSeqNum != kNoSeqNum) return io->seek(file, 0, FILEIO_SEEK_END) == 0 ? 0 : -2;

  std::string tail;
  char chunk[kLineSize];
  for (;;) {
    const uint64_t got = io->read(chunk, 1, sizeof chunk, file);
    if (got == 0) break;
    tail.append(chunk, static_cast<size_t>(got));
    // Stops the reading if the file yields more than its measured size allowed for.
    if (tail.size() > static_cast<size_t>(kSmallFile) + kLineSize) break;
  }
  uint32_t value = 0;
  bool rowFound = false;
  for (const std::string &text : rowsOf(tail)) {
    std::vector<char> row(text.begin(), text.end());
    row.push_back('\0');
    trim(row.data());
    const std::string trimmed = row.data();
    // In a small file the tail includes the head, whose lines say nothing about the last record.
    if (trimmed == sas || trimmed == header) continue;
    if (trimmed.size() > kRowLength) {
      // The first cell is parsed in base 16, which accepts the 0x prefix: 0x0000012c gives 300.
      // Later rows replace the value, so the last one counts.
      value = static_cast<uint32_t>(std::strtoul(trimmed.substr(0, trimmed.find(',')).c_str(),
                                                 nullptr, 16));
      rowFound = true;
    }
    // Set for shorter lines as well. A file with just a message below its head gives 0, which
    // starts the export at the oldest record, while rowFound stays false so that no record is
    // taken as already written.
    lastSeqNum = value;
  }
  lastWrittenKnown = rowFound;
  lastWrittenSeq = rowFound ? lastSeqNum : 0;
  return io->seek(file, 0, FILEIO_SEEK_END) == 0 ? 0 : -2;
}

int32_t SwEvtCp::handleGetPDFailEventLogSuboption(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering SwEvtCp::handleGetPDFailEventLogSuboption");
  const KeyValueList options(*command);
  Adapter *adapter = adapterOf(controller);
  if (adapter == nullptr) return kStatusSignedFailure;
  // The address has to be known before the file is opened for resuming, since it is compared with
  // the file's address line there and written into a new file later.
  adapter->getAdpSASAddress(&controllerSasAddress);

  ListingFile file;
  KeyValue *path = options.findKey(TOKEN_FILEPATH, 0);
  if (path != nullptr && !path->getValue().empty()) {
    if (!file.open(path->getValue())) return -2;
    const int32_t resumed = readLastSeqNumFromFile(file.handle);
    if (resumed != 0) return resumed;
  }

  VX_EVT_LOG_INFO *info = nullptr;
  const uint32_t infoStatus = adapter->getEventLogInfo(&info);
  if (infoStatus != 0 || info == nullptr) return infoStatus != 0 ? static_cast<int32_t>(infoStatus) : -1;
  const VX_EVT_LOG_INFO log = *info;
  uint32_t start = log.oldestSeqNum;
  if (lastSeqNum != kNoSeqNum) {
    // A number beyond the newest record cannot belong to the log as it stands now, so the export
    // ends with -3 and adds no row.
    if (lastSeqNum > log.newestSeqNum) return -3;
    start = lastSeqNum;
  }

  const uint32_t filter = vxEventFilter(VX_EVT_LOCALE_PD, VX_EVT_CLASS_INFO);
  uint32_t count = 0;
  const uint32_t countStatus = adapter->getEventCnt(&count, start, filter);
  if (!sw_evt::countSucceeded(countStatus)) return static_cast<int32_t>(countStatus);
  if (count == 0) {
    printCtMessage(kMsgNothingLogged, static_cast<int>(ctrlNum), "PD");
    return file.settle(0);
  }
  const uint32_t inRange = eventsInRange(log, start);
  EventList events;
  const int32_t collected = collectEvents(adapter, start, filter, count < inRange ? count : inRange, events);
  if (collected != 0) return collected;

  uint32_t found = 0;
  for (uint32_t i = 0; i < events.count(); ++i) {
    const VX_EVT_DETAIL &record = *events.record(i);
    // The filter sent to the firmware is wider than this report, so the other drive events are
    // dropped here by their code.
    if (record.code != VX_EVT_CODE_PD_MEDIA_ERRORS) continue;
    if (lastOneDay == 1 && !isEventInLast24Hours(record)) continue;
    if (file.handle != nullptr) {
      if (printEventDetailToCSVFile(record, file.handle) != 0) return kStatusSignedFailure;
    } else {
      printEventDetail(record);
    }
    ++found;
  }
  if (file.handle != nullptr && found == 0) {
    // The file is bound to the controller even when it has nothing to report yet, so that
    // the next run accepts it.
    if (writeCsvHead(file.handle) != 0) return kStatusSignedFailure;
    if (fprintCtMessage(file.handle, kMsgNoMediaErrors) != 0) return kStatusSignedFailure;
  }
  return file.settle(0);
}
