/*
 * Copies a controller's debug-queue log to a file in two reads: a fixed-size header, whose fields
 * give the size of the rest, then the data in one block. The command handler opens the session,
 * checks that the adapter supports the log, and sends both reads through sendTTYLogCmd. Bytes go
 * to the file through writeDump as they arrive, and the commit comes after the data is written, so
 * the steps cannot be reordered.
 */
#include "commands/events/deq_lg_cp.h"

#include <memory>
#include <new>
#include <string>

#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/app_log.h"
#include "core/file_io.h"
#include "core/status.h"
#include "dispatch/cp_controller.h"
#include "dispatch/processor_sets.h"
#include "model/adapter.h"
#include "model/raid_manager.h"
#include "wire/vki/ctrl_dumps.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, DeqLgCp);

namespace {

const char kReadError[] = "Error reading firmware term log data.\n";
const char kWriteError[] = "File write failed.";

// Writes the bytes into the dump file, when there is one: false when they did not reach it.
bool writeDump(const OutputFile &file, const void *data, uint64_t size) {
  // With no file open this answers true, so a command without a path still performs both reads and
  // writes nothing. The data is passed as one item, hence the comparison of the write's result
  // with 1.
  return file.handle == nullptr ||
         (FileIO::getInstance()->write(data, static_cast<uint32_t>(size), 1, file.handle) == 1 &&
          FileIO::getInstance()->flush(file.handle) == 0);
}

}  // namespace

DeqLgCp::DeqLgCp(uint16_t) {}

DeqLgCp::~DeqLgCp() {}

int32_t DeqLgCp::sendTTYLogCmd(uint32_t length, uint32_t offset, uint32_t kind, void *buffer,
                               CpController *controller) {
  appLog(AppLogLevel::INFO, "Entering DeqLgCp::sendTTYLogCmd");
  Adapter *adapter = kit::adapterOf(controller);
  if (adapter == nullptr) return kStatusSignedFailure;
  return static_cast<int32_t>(adapter->readTtyLog(offset, kind, buffer, length));
}

int32_t DeqLgCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering DeqLgCp::process");
  setCtrlIndex(controller);
  if (command == nullptr) return handleOuput(-1, "Failed to get RAID Manager Instance");
  kit::Session session;
  if (!session.open(*this, controller,
                    {"Failed to get RAID Manager Instance", "Failed to communicate with the adapter"})) {
    return session.ended();
  }
  Adapter *adapter = session.adapter;
  uint32_t supported = 0;
  if (adapter->isDeqLogSupported(&supported) != 0 || supported != 1) {
    return handleOuput(-1, "This feature is not supported");
  }
  std::string path;
  if (KeyValue *file = KeyValueList(*command).findKey(TOKEN_FILEPATH, 0)) path = file->getValue();
  if (command->getTokenId() != TOKEN_SHOW) return handleOuput(0, std::string());

  auto fail = [this](int32_t status, const char *message) {
    handleOuput(1, message);
    appLog(AppLogLevel::INFO, "Exiting DeqLgCp::process - retCode:%d", static_cast<int>(status));
    return status;
  };

  VX_DEQ_LOG_HEADER header = {};
  appLog(AppLogLevel::EVERYTHING, "DeqLgCp::process - Issuing sendTTYLogCmd");
  int32_t status = sendTTYLogCmd(sizeof header, 0, kTtyReadDeqHeader, &header, controller);
  appLog(AppLogLevel::EVERYTHING, "DeqLgCp::process - sendTTYLogCmd - retCode:%d",
         static_cast<int>(status));
  if (status != 0) return fail(status, kReadError);

  // The size the header states, refused before anything is written when it is nothing or
  // more than any debug-queue log holds.
  const uint64_t size = uint64_t{header.unit_size} * header.unit_count + header.base_size;
  // The limit of 67,108,864 bytes also keeps the later cast of the size to 32 bits from losing
  // anything.
  if (size == 0 || size > kMaxDataSize) return fail(-1, kReadError);

  OutputFile file;
  if (!path.empty() && !file.openReplacing(path.c_str())) return kStatusSignedFailure;
  if (!writeDump(file, &header, sizeof header)) return handleOuput(-1, kWriteError);

  std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[size]());
  if (data == nullptr) return fail(-1, kReadError);
  status = sendTTYLogCmd(static_cast<uint32_t>(size), 0, kTtyReadDeqData, data.get(), controller);
  if (status != 0) return fail(status, kReadError);
  // The commit is the last step, so each earlier return leaves the file uncommitted, even when the
  // header is already in it.
  if (!writeDump(file, data.get(), size) || !file.commit()) return handleOuput(-1, kWriteError);
  return 0;
}
