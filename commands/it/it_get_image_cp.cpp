/*
 * Copies one flash region of the adapter into a file the user names. The command's options select
 * a row of a table, which gives the image type to ask for and the closing message. The output file
 * is opened next, then the library session, and the upload takes both: it asks for the region's
 * size, reads the bytes, writes them and commits the file. A failure at one step prints its
 * message and ends the command.
 */
#include "commands/it/it_get_image_cp.h"

#include <cstdio>
#include <new>
#include <vector>

#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "core/app_log.h"
#include "core/file_io.h"
#include "core/regular_file.h"
#include "core/status.h"
#include "data/it/it_flash.h"
#include "dispatch/cp_registration.h"
#include "dispatch/processor_sets.h"
#include "wire/mpi/fw_image.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_IT, ITGetImageCp);

namespace {

struct UploadKind {
  uint32_t token;
  uint8_t imageType;
  const char *done;
};

// Searched from the top, and the first kind found among the options wins: with both bios and
// nvdata given, only image type 2 is uploaded.
const UploadKind kUploadKinds[] = {
    {TOKEN_BIOS, 2, "Upload BIOS Success "},
    {TOKEN_FIRMWARE, 0, "Upload firmware Success"},
    {TOKEN_FWBACKUP, 5, "Upload firmware Back Up Success"},
    {TOKEN_NVDATA, 3, "Upload NVDATA Success"},
    {TOKEN_MPB, 6, "Upload MPB Success"},
    {TOKEN_FLASH, 10, "Upload Flash Success"},
};

}  // namespace

int32_t ITGetImageCp::uploadImage(const kit::LibrarySession &session, uint8_t imageType,
                                  OutputFile *output, const std::string &path) {
  const uint32_t type = session.type;
  const uint32_t ctrlId = session.ctrlId;
  uint32_t size = 0;
  // The size is asked for first because it has to pass the limit below before a buffer of that
  // size is made.
  int32_t status = ITFlash::regionSize(type, ctrlId, imageType, &size);
  if (status != 0) {
    handleOuput(kStatusSignedFailure, "Failed to Get the Length of Image.\n");
    // The printed status is -1, while the caller gets the library's own status.
    return status;
  }
  // No buffer for more than any flash of the family holds, whatever size the adapter says.
  if (size > mpi_wire::kMpiLargestFlashBytes) {
    // The shift by 20 turns bytes into MiB: 4194304 >> 20 is 4.
    char text[160];
    std::snprintf(text, sizeof text,
                  "The adapter reports an image of %u bytes, larger than the %u bytes (%u MiB) "
                  "of the largest flash.\n",
                  static_cast<unsigned>(size), static_cast<unsigned>(mpi_wire::kMpiLargestFlashBytes),
                  static_cast<unsigned>(mpi_wire::kMpiLargestFlashBytes >> 20));
    handleOuput(kStatusSignedFailure, text);
    return kStatusSignedFailure;
  }
  std::vector<uint8_t> region;
  // An allocation that fails during the upload becomes an ordinary refusal here instead of an
  // exception leaving the command.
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
  // The region is written as one item of its full size, so a result other than 1 is a failed
  // write. An empty region has nothing to write and goes straight to the commit.
  const bool written =
      region.empty() ||
      FileIO::getInstance()->write(region.data(), static_cast<uint32_t>(region.size()), 1, output->handle) == 1;
  // A failed write skips the commit, so an incomplete image never replaces the target.
  if (!written || !output->commit()) {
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
  // A missing file option gives an empty path, which is refused in the loop once a kind has
  // matched.
  const std::string path = file != nullptr ? file->getValue() : std::string();
  for (const UploadKind &kind : kUploadKinds) {
    if (options.countKey(kind.token) == 0) continue;
    if (path.empty()) return handleOuput(kStatusSignedFailure, "source file name is missing");
    // The output file is made before the adapter is asked anything: a target that cannot
    // take the image is refused as any other request is, and the adapter is never asked.
    OutputFile output;
    FileCheck check;
    if (!output.openReplacing(path.c_str(), &check)) {
      return handleOuput(kStatusSignedFailure, describeFileCheck(path.c_str(), check));
    }
    kit::LibrarySession session;
    if (!session.open(*this, controller, command, {"Failed to get TarnLIB data provider", true})) {
      return session.ended();
    }
    const int32_t status = uploadImage(session, kind.imageType, &output, path);
    // uploadImage has already printed its failure, so only the status is passed on.
    if (status != 0) return status;
    return handleOuput(0, kind.done);
  }
  appLog(AppLogLevel::INFO, "Exiting ITGetImageCp::process");
  return 0;
}
