// ITGetImageCp: "korbcli /cx get bios|firmware|fwbackup|nvdata|mpb|flash file=<file>"
// (command-processor id 75) on an adapter of the in-house library: one flash region uploaded
// whole and written to the file. The output file is made before the adapter is asked anything
// (a target that is no regular file, or a file that cannot be made, is refused with the status
// block naming it and why); the bytes go to a new file of its own name beside the target,
// renamed over it once complete, so a failure leaves an existing file as it was.
#pragma once

#include <cstdint>
#include <string>

#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/file_io.h"

class CmdObject;
class CpController;

class ITGetImageCp : public kit::LibraryProcessor<ITGetImageCp, TOKEN_CPID_GET_IMAGE> {
 public:
  // 0, the failing library status, or -1.
  int32_t process(CpController *controller, CmdObject *command) override;

  // The region of the image type of the session's adapter into the output file, committed
  // over its target; path names it in the messages.
  int32_t uploadImage(const kit::LibrarySession &session, uint8_t imageType,
                      OutputFile *output, const std::string &path);
};
