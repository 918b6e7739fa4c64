// The snapdump download of SnapdumpCp: get snapdump [id=all | id=n file=name] [norttdump].
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/events/snapdump_cp.h"
#include "commands/kit/processor_kit.h"
#include "core/app_log.h"
#include "core/file_io.h"
#include "core/run_flags.h"
#include "core/status.h"
#include "dispatch/cp_controller.h"
#include "model/adapter.h"
#include "wire/vki/ctrl_dumps.h"

namespace {

// The content type that gets the txt extension in snapdumpFileName; other values get zip.
constexpr uint8_t kTextContent = 1;

}  // namespace

// Controller 0, id 3, 7 March 2024 at 14:05:09 with content type 1 gives
// snapdump_c0_id3_2024_03_07_14_05_09.txt. The id in the name keeps snapdumps of the same second
// apart.
std::string SnapdumpCp::snapdumpFileName(uint8_t ctrl, uint8_t id, uint16_t year, uint8_t month,
                                         uint8_t day, uint8_t hour, uint8_t minute,
                                         uint8_t second, uint8_t contentType) {
  char name[80] = {};
  std::snprintf(name, sizeof name, "snapdump_c%d_id%d_%04d_%02d_%02d_%02d_%02d_%02d.%s", ctrl, id,
                year, month, day, hour, minute, second,
                contentType == kTextContent ? "txt" : "zip");
  return name;
}

int32_t SnapdumpCp::handleTriggerSnapdump(CpController *controller) {
  appLog(AppLogLevel::INFO, "Entering SnapdumpCp::handleTriggerSnapdump");
  *description = "Download Support Log";
  Adapter *adapter = kit::adapterOf(controller);
  return adapter != nullptr ? static_cast<int32_t>(adapter->triggerSnapdump()) : kStatusSignedFailure;
}

// Reads the snapdump piece by piece, moving offset on by the length each answer states. With a
// size of 10 and answers of 6 and 4 bytes, offset goes 0, 6, 10 and the loop ends. A size of 0
// skips the loop and leaves the file empty. The caller commits the file after a 0 from here.
int32_t SnapdumpCp::copySnapdump(Adapter *adapter, SnapDumpDataChunk *chunk, uint8_t id,
                                 uint32_t size, FileHandle *file, std::string *message) {
  FileIO *io = FileIO::getInstance();
  appLog(AppLogLevel::EVERYTHING, "SnapdumpCp::handleGetSnapdump processing snapdump for ID=%d datasize=%ld 0x%lx",
         static_cast<int>(id), static_cast<long>(size), static_cast<unsigned long>(size));
  uint32_t offset = 0;
  while (offset < size) {
    // The chunk is reused, so it is cleared to keep bytes of the previous piece out of this one.
    // length goes in as the most the payload can take and comes back as what was delivered.
    std::memset(chunk, 0, sizeof *chunk);
    chunk->length = kSnapDumpChunkPayloadMax;
    appLog(AppLogLevel::EVERYTHING, "SnapdumpCp::handleGetSnapdump reading snapdump ID=%d offset=%ld 0x%lx",
           static_cast<int>(id), static_cast<long>(offset), static_cast<unsigned long>(offset));
    const uint32_t status =
        adapter->getSnapDumpData(chunk, id, offset, static_cast<uint32_t>(sizeof *chunk));
    if (status != 0) {
      *message = getfwerrordescription(static_cast<int32_t>(status));
      return static_cast<int32_t>(status);
    }
    // Only what the buffer holds and the snapdump still lacks; nothing at all makes no
    // progress.
    const uint32_t n = chunk->length;
    // The subtraction cannot wrap, because the loop condition keeps offset below size. A length of
    // 0 would repeat the same request for ever, and one above the payload maximum would make the
    // write read past the buffer.
    if (n == 0 || n > kSnapDumpChunkPayloadMax || n > size - offset) {
      *message = "Snapdump data length received is not valid.";
      return kStatusSignedFailure;
    }
    // The piece is written as one item of n bytes, so a result of 1 means that all of it was
    // taken.
    if (io->write(chunk->payload, n, 1, file) != 1) {
      *message = "File write failed.";
      return kStatusSignedFailure;
    }
    offset += n;
  }
  // Data still buffered can fail to be written as late as this, so the flush has to succeed before
  // the copy counts as done.
  if (io->flush(file) != 0) {
    *message = "File write failed.";
    return kStatusSignedFailure;
  }
  return 0;
}

// Gathers the options in one pass without judging them; missing or conflicting ones are dealt with
// by handleGetSnapdump and copySnapdumps. If id or file is repeated, the last one stands.
SnapdumpCp::GetRequest SnapdumpCp::getRequestOf(const KeyValueList &options) {
  GetRequest request;
  for (uint32_t i = 0; i < options.size(); ++i) {
    KeyValue *item = options.itemAt(i);
    if (item == nullptr) continue;
    switch (item->getKey()) {
      case TOKEN_ALL: request.all = true; break;
      case TOKEN_FILEPATH: request.path = item->getValue(); break;
      case TOKEN_ID:
        request.idGiven = true;
        request.id = static_cast<uint8_t>(item->getIntValue());
        break;
      case TOKEN_NORTTDUMP: request.noRttDump = true; break;
      default: break;
    }
  }
  return request;
}

int32_t SnapdumpCp::refuseGet(const std::string &operation, const std::string &why) {
  // process reads this flag after the get returns, and clearing it keeps getDriverRTTDump from
  // running.
  rttDumpWanted_ = false;
  addRow(-1, operation, why);
  return kStatusSignedFailure;
}

// On success *count holds what the first read stated and the buffer has room for that many
// entries, or for one when the count is 0 or 1. A failure here does not clear rttDumpWanted_, so
// process still goes on to the RTT log.
int32_t SnapdumpCp::readSnapdumpDirectory(Adapter *adapter, const std::string &operation,
                                          std::vector<uint8_t> *directory, uint8_t *count) {
  directory->assign(kSnapDumpHdrListHeaderSize + sizeof(SnapDumpHdrEntry), 0);
  uint32_t read = adapter->getSnapDumpHDR(directory->data(), static_cast<uint32_t>(directory->size()));
  if (read != 0) {
    addRow(-1, operation, getfwerrordescription(static_cast<int32_t>(read)));
    return kStatusSignedFailure;
  }
  *count = (*directory)[0];
  if (*count <= 1) return 0;
  // assign drops the first answer, so the count byte in the buffer now comes from the second read
  // and may differ from *count.
  directory->assign(kSnapDumpHdrListHeaderSize + size_t{*count} * sizeof(SnapDumpHdrEntry), 0);
  read = adapter->getSnapDumpHDR(directory->data(), static_cast<uint32_t>(directory->size()));
  if (read != 0) {
    addRow(static_cast<int32_t>(read), operation, getfwerrordescription(static_cast<int32_t>(read)));
    return static_cast<int32_t>(read);
  }
  return 0;
}

namespace {

// i must be below the held number worked out in handleGetSnapdump; the reference is valid as long
// as the vector is not changed.
const SnapDumpHdrEntry &entryAt(const std::vector<uint8_t> &directory, uint32_t i) {
  return *reinterpret_cast<const SnapDumpHdrEntry *>(directory.data() + kSnapDumpHdrListHeaderSize +
                                                     i * sizeof(SnapDumpHdrEntry));
}

}  // namespace

// With request.all each entry goes to a file with a generated name; otherwise the first entry with
// the asked id goes to request.path. A later success does not reset status, so the row carries the
// text of the last failure, or "-" if there was none. With no entries held, an all request ends as
// a success.
int32_t SnapdumpCp::copySnapdumps(Adapter *adapter, const std::string &operation,
                                  const std::vector<uint8_t> &directory, uint32_t held,
                                  const GetRequest &request) {
  // Every entry is tried; the command fails when any of them failed.
  int32_t status = 0;
  std::string errorText = "-";
  std::unique_ptr<SnapDumpDataChunk> chunk;
  for (uint32_t i = 0; i < held; ++i) {
    const SnapDumpHdrEntry &e = entryAt(directory, i);
    // Declared inside the loop so that each snapdump has an output file of its own, which ends
    // with its pass.
    OutputFile file;
    if (request.all) {
      const std::string name = snapdumpFileName(ctrlNum_, e.id, e.year, e.month, e.day, e.hour,
                                                e.minute, e.second, e.content_type);
      if (!file.openReplacing(name.c_str())) {
        status = -1;
        errorText = "Failed to open the file";
        continue;
      }
    } else {
      if (e.id != request.id) continue;
      // The path is checked once the id has matched, so an unknown id is reported ahead of a
      // missing file name.
      if (request.path.empty()) return refuseGet(operation, "file name is not given.");
      if (!file.openReplacing(request.path.c_str())) return refuseGet(operation, "Failed to open the file");
    }
    // Allocated when the first file has been opened and then kept for the remaining entries. The
    // nothrow form turns a lack of memory into a result row instead of an exception.
    if (chunk == nullptr) chunk.reset(new (std::nothrow) SnapDumpDataChunk());
    if (chunk == nullptr) {
      addRow(-1, operation, "Mem allocation failed");
      return kStatusSignedFailure;
    }
    std::string failure;
    int32_t copied = copySnapdump(adapter, chunk.get(), e.id, e.size, file.handle, &failure);
    // A snapdump file is complete or not there.
    if (copied == 0 && !file.commit()) {
      copied = kStatusSignedFailure;
      failure = "File write failed.";
    }
    if (copied != 0) {
      status = copied;
      errorText = failure;
    }
    // An id request is finished after its one match, whether the copy worked or not.
    if (!request.all) break;
  }
  addRow(status, operation, errorText);
  return status;
}

int32_t SnapdumpCp::handleGetSnapdump(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering SnapdumpCp::handleGetSnapdump");
  const std::string operation = altTerminology ? "Download Support Log" : "Get Snapdump";
  GetRequest request = getRequestOf(KeyValueList(*command));
  if (request.noRttDump) {
    rttDumpWanted_ = false;
    if (altTerminology) return handleOuput(-1, "Unsupported Command");
  }
  std::string message;
  Adapter *adapter = adapterOf(controller, &message);
  // A request refused before any snapdump is read takes no RTT dump either: a refusal
  // leaves the controller and the driver's log as they were.
  if (adapter == nullptr) return refuseGet(operation, message);
  if (!adapter->isSnapDumpSupported()) return refuseGet(operation, "Snapdump not supported");
  // Neither all nor an id means a new snapdump: the controller is asked to take one, and then
  // everything in the directory is copied, not just the new entry.
  if (!request.all && !request.idGiven) {
    if (!adapter->isOnDemandSnapDumpSupported()) {
      return refuseGet(operation, "On demand snapdump not supported, please provide a valid snapdump Id or All.");
    }
    const int32_t status = handleTriggerSnapdump(controller);
    if (status != 0) {
      addRow(-1, operation, getfwerrordescription(status));
      return status;
    }
    request.all = true;
  } else if (altTerminology) {
    rttDumpWanted_ = false;
    return handleOuput(-1, "Unsupported Command");
  }
  std::vector<uint8_t> directory;
  uint8_t count = 0;
  const int32_t read = readSnapdumpDirectory(adapter, operation, &directory, &count);
  if (read != 0) return read;
  // The buffer was sized for count, while its first byte comes from the latest read, so the
  // smaller one is the limit: 3 then 5 gives 3, and 3 then 2 gives 2.
  const uint32_t held = directory[0] < count ? directory[0] : count;
  appLog(AppLogLevel::EVERYTHING, "SnapdumpCp::handleGetSnapdump isAllReq=%d currentCount=%d",
         request.all ? 1 : 0, static_cast<int>(count));
  // Checked before copySnapdumps, which would otherwise pass over every entry and report success
  // for an id that does not exist.
  if (!request.all) {
    bool found = false;
    for (uint32_t i = 0; i < held && !found; ++i) found = entryAt(directory, i).id == request.id;
    if (!found) return refuseGet(operation, "User given ID is not found in the snapdump database.");
  }
  return copySnapdumps(adapter, operation, directory, held, request);
}
