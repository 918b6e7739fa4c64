#include "commands/it/it_get_image_cp.h"

#include <new>
#include <vector>

#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "core/app_log.h"
#include "core/file_io.h"
#include "core/status.h"
#include "data/it/it_flash.h"
#include "dispatch/cp_registration.h"
#include "dispatch/processor_sets.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_IT, ITGetImageCp);

namespace {

struct UploadKind {
  uint32_t token;
  uint8_t imageType;
  const char *done;
};

const UploadKind kUploadKinds[] = {
    {TOKEN_BIOS, 2, "Upload BIOS Success "},
    {TOKEN_FIRMWARE, 0, "Upload firmware Success"},
    {TOKEN_FWBACKUP, 5, "Upload firmware Back Up Success"},
    {TOKEN_NVDATA, 3, "Upload NVDATA Success"},
    {TOKEN_MPB, 6, "Upload MPB Success"},
    {TOKEN_FLASH, 10, "Upload Flash Success"},
};

// The file the upload is written to before it takes the target's name.
std::string partName(const std::string &path) { return path + ".part"; }

}  // namespace

int32_t ITGetImageCp::uploadImage(const kit::LibrarySession &session, uint8_t imageType,
                                  const std::string &path) {
  const uint32_t type = session.type;
  const uint32_t ctrlId = session.ctrlId;
  uint32_t size = 0;
  int32_t status = ITFlash::regionSize(type, ctrlId, imageType, &size);
  if (status != 0) {
    handleOuput(kStatusSignedFailure, "Failed to Get the Length of Image.\n");
    return status;
  }
  std::vector<uint8_t> region;
  try {
    status = ITFlash::uploadRegion(type, ctrlId, imageType, &region, size);
  } catch (const std::bad_alloc &) {
    handleOuput(kStatusSignedFailure, "Failed to Allocate memory.\n");
    return kStatusSignedFailure;
  }
  if (status != 0) {
    handleOuput(kStatusSignedFailure, "Failed to upload the image \n");
    return status;
  }
  FileIO *io = FileIO::getInstance();
  const std::string part = partName(path);
  // Made new: never written through a file or a link that stands there.
  FileHandle *file = io->open(part.c_str(), "wbx");
  if (file == nullptr) {
    handleOuput(kStatusSignedFailure, "Unable to create temporary file '" + part + "'\n");
    return kStatusSignedFailure;
  }
  const uint64_t written = region.empty() ? 0 : io->write(region.data(), 1, size, file);
  const bool flushed = io->flush(file) == 0;
  io->close(file);
  if (written != size || !flushed || io->rename(part.c_str(), path.c_str()) != 0) {
    io->remove(part.c_str());
    handleOuput(kStatusSignedFailure, "Failed to write the image to '" + path + "'\n");
    return kStatusSignedFailure;
  }
  return 0;
}

int32_t ITGetImageCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering ITGetImageCp::process");
  if (command == nullptr) return handleOuput(kStatusSignedFailure, "Un-supported command");
  const KeyValueList options(*command);
  KeyValue *file = options.findKey(TOKEN_FILEPATH, 0);
  const std::string path = file != nullptr ? file->getValue() : std::string();
  for (const UploadKind &kind : kUploadKinds) {
    if (options.countKey(kind.token) == 0) continue;
    if (path.empty()) return handleOuput(kStatusSignedFailure, "source file name is missing");
    kit::LibrarySession session;
    if (!session.open(*this, controller, command, {"Failed to get TarnLIB data provider", true})) {
      return session.ended();
    }
    const int32_t status = uploadImage(session, kind.imageType, path);
    if (status != 0) return status;
    return handleOuput(0, kind.done);
  }
  appLog(AppLogLevel::INFO, "Exiting ITGetImageCp::process");
  return 0;
}
