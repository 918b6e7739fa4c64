#include "commands/it/it_ct_flsh_cp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "access/controller.h"
#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/firmware/image_handler.h"
#include "core/app_log.h"
#include "core/ct_message.h"
#include "core/status.h"
#include "data/it/it_flash.h"
#include "data/it/psoc_handler.h"
#include "data/it/it_utils.h"
#include "dispatch/cp_controller.h"
#include "dispatch/cp_registration.h"
#include "dispatch/processor_sets.h"
#include "tarnlib/tarnlib.h"
#include "wire/mpi/fw_download.h"
#include "wire/mpi/fw_image.h"
#include "wire/product/mpi_product.h"
#include "wire/tarnlib/statuses.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/vx_ctrl_info.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_IT, ITCtFlshCp);

namespace {

constexpr uint32_t kImageComponents = 8;
constexpr char kOlder[] =
    "The image file has older version than that of the controller. The firmware is not flashed.";
constexpr char kBadSignature[] = "The image signature is invalid.";
constexpr char kDownloading[] = "Downloading image.Please wait...\n\n";
// A firmware written whose reset then failed (the library's reset of an IT adapter, or of
// either adapter on the downgrade road): the new firmware stands in the flash and runs from
// the next start.
constexpr char kFlashedResetFailed[] =
    "CRITICAL! Flash successful. Reset controller failed.Please restart the system for the "
    "changes to take effect";

// The images a download names, in the order their options are taken; a download that names
// none is a firmware download.
constexpr ITCtFlshCp::ImageKind kNamedKinds[] = {
    {TOKEN_BIOS, TL_FLASH_KIND_X86_BIOS, "Bios Flash Successful"},
    {TOKEN_EFIBIOS, TL_FLASH_KIND_EFI_BIOS, "EFI Bios Flash Successful"},
    {TOKEN_FCODE, TL_FLASH_KIND_FCODE, "Fcode Flash Successful"},
    {TOKEN_CPLD, TL_FLASH_KIND_CPLD, "CPLD Flash Successful"},
};
constexpr ITCtFlshCp::ImageKind kFirmwareKind = {TOKEN_FIRMWARE, TL_FLASH_KIND_FIRMWARE,
                                                 "Firmware Flash Successful"};

// Major and minor of a version text "16.00.03.00" (the numbers before the first two dots).
uint16_t majorMinor(const char *text, size_t room) {
  const std::string t(text, strnlen(text, room));
  char *end = nullptr;
  const unsigned long major = std::strtoul(t.c_str(), &end, 10);
  unsigned long minor = 0;
  if (end != nullptr && *end == '.') minor = std::strtoul(end + 1, nullptr, 10);
  return static_cast<uint16_t>((major & 0xFF) << 8 | (minor & 0xFF));
}

uint16_t wordMajorMinor(uint32_t w) { return static_cast<uint16_t>(w >> 16); }

// Whether the library wrote the firmware and then failed to reset the adapter: it resets after
// a firmware itself, and answers such a reset's failure so, on an IT adapter unless noreset was
// honoured and on the downgrade road of an IR3 adapter.
bool flashedResetFailed(uint32_t status, bool ir3, const ITFlash::Request &request) {
  return status == TL_ERR_CTRL_INVALID_STATE && request.kind == TL_FLASH_KIND_FIRMWARE &&
         (ir3 ? request.downgrade : !request.noReset);
}

}  // namespace

const ITCtFlshCp::ImageKind &ITCtFlshCp::imageKind(const KeyValueList &options) {
  for (const ImageKind &named : kNamedKinds) {
    if (options.countKey(named.token) > 0) return named;
  }
  return kFirmwareKind;
}

std::string ITCtFlshCp::flashStatusText(uint32_t status, int32_t *reportStatus, int32_t *result) {
  // The firmware's statuses of a flash, passed on by the library; the firmware's own
  // description comes first where it has one.
  struct Row {
    uint32_t status;
    const char *text;
    bool described;
  };
  static const Row kRows[] = {
      {kFwInvalidArguments, "User specified size > whole image size", true},
      {kFwNoFlashMemory, "Cannot allocate memory", true},
      {kFwFlashInUse, "Flash download already in progress", true},
      {kFwFlashError, "Flash operation failed; See event log for details", true},
      {kFwImageCorrupted, "Corrupt Image\n", true},
      {kFwImageIncomplete, "Firmware Image download not complete", true},
      {kFwSequenceIncorrect, "Firmware OPEN was not done", true},
      {kFwFlashNotStarted, "Flash not issued", true},
      {kFwNoOnlineReset, "newly flashed FW doesn\x92t support OFU and a system reboot is required....",
       false},
  };
  *reportStatus = static_cast<int32_t>(status);
  *result = static_cast<int32_t>(status);
  if (status == TL_ERR_POWER_CYCLE_REQUIRED) {
    *reportStatus = 0;
    *result = 0;
    return "CRITICAL! Flash successful. Please power cycle the system for the changes to take effect";
  }
  for (const Row &row : kRows) {
    if (row.status != status) continue;
    if (row.described) {
      const std::string description = getfwerrordescription(static_cast<int32_t>(status));
      if (!description.empty()) return description;
    }
    return row.text;
  }
  // The library's own statuses, in the system's words.
  if (const char *text = tl_wire::statusText(status)) return text;
  *result = kStatusSignedFailure;
  return "Flash failed.\n";
}

// What the adapter runs: the firmware, NVDATA and package major/minor.
struct ITCtFlshCp::Running {
  uint16_t firmware = 0;
  uint16_t nvdata = 0;
  uint16_t package = 0;
  std::string productName;

  void read(const VX_CTRL_INFO &info) {
    const uint32_t count =
        info.image_component_count < kImageComponents ? info.image_component_count : kImageComponents;
    for (uint32_t i = 0; i < count; ++i) {
      const VX_IMAGE_COMPONENT &c = info.image_component[i];
      if (std::strncmp(c.name, "APP", 3) == 0) firmware = majorMinor(c.version, sizeof c.version);
      if (std::strncmp(c.name, "NVDATA", 6) == 0) nvdata = majorMinor(c.version, sizeof c.version);
    }
    package = majorMinor(info.package_version, sizeof info.package_version);
    productName = ITUtils::fieldText(info.product_name, sizeof info.product_name);
  }
};

// What one command carries from step to step.
struct ITCtFlshCp::Run {
  kit::LibrarySession session;
  bool ir3 = false;
  // The options.
  std::string path;
  const ImageKind *named = &kFirmwareKind;
  bool cpld = false;
  bool noVerChk = false;
  bool noResetAsked = false;
  bool psoc = false;
  bool firmwareDownload() const { return named == &kFirmwareKind; }
  // The image and what the adapter runs.
  ImageHandler file;
  VX_CTRL_INFO info;
  int32_t infoStatus = 0;
  bool invalidState = false;
  Running running;  // what the adapter runs: 0 when unknown
  // The image against what runs (firmware downloads).
  ImageHandler::ItImage image;
  bool downgrade = false;
  bool sameMajor = false;
  bool packageDowngrade = false;
  ITFlash::Request request;
};

bool ITCtFlshCp::endWith(int32_t status, const std::string &text) {
  ended_ = handleOuput(status, text);
  return false;
}

bool ITCtFlshCp::end(int32_t status) {
  ended_ = status;
  return false;
}

// The library's session and the command's options.
bool ITCtFlshCp::admit(CpController *controller, CmdObject *command, Run *run) {
  if (!run->session.open(*this, controller, command, {"\nFailed to get TarnLibIt data provider", true})) {
    return end(run->session.ended());
  }
  run->ir3 = run->session.ir3();
  const KeyValueList options(*command);
  if (options.countKey(TOKEN_FILEPATH) == 0) return endWith(kStatusSignedFailure, "File option is missing");
  run->path = options.findKey(TOKEN_FILEPATH, 0)->getValue();
  if (run->path.empty()) return endWith(kStatusSignedFailure, "source file name is missing");
  if (options.countKey(TOKEN_FORCE_HCB) > 0) {
    return endWith(kStatusSignedFailure, run->ir3 ? "ForceHCB option is unsupported."
                                                 : "ForceHCB option is unsupported in this platform.");
  }
  run->named = &imageKind(options);
  run->cpld = options.countKey(TOKEN_CPLD) > 0;
  run->noVerChk = options.countKey(TOKEN_NOVERCHK) > 0;
  run->noResetAsked = options.countKey(TOKEN_NORESET) > 0;
  run->psoc = options.countKey(TOKEN_PSOC) > 0;
  return true;
}

// The image file, read whole.
bool ITCtFlshCp::loadImage(Run *run) {
  uint32_t measured = 0;
  switch (run->file.loadFile(run->path.c_str(), &measured)) {
    case ImageHandler::LOADED: return true;
    case ImageHandler::OPEN_FAILED: {
      char text[600];
      std::snprintf(text, sizeof text, "\nFile doesn't exists or not a regular file. Name %s.\n\n",
                    run->path.c_str());
      return endWith(kStatusSignedFailure, text);
    }
    case ImageHandler::TOO_LARGE: {
      // Refused by the bound before anything was allocated: no image is that large.
      char text[160];
      std::snprintf(text, sizeof text,
                    "Invalid image: the file is larger than the %u bytes (%u MiB) an image may have.",
                    static_cast<unsigned>(ImageHandler::kMaxImageBytes),
                    static_cast<unsigned>(ImageHandler::kMaxImageBytes >> 20));
      return endWith(kStatusSignedFailure, text);
    }
    case ImageHandler::NO_MEMORY: return endWith(kStatusSignedFailure, "Memory allocation failed.");
    // The whole file or nothing: an empty file or a short read is no image.
    case ImageHandler::READ_FAILED: return endWith(kStatusSignedFailure, "File read failed.");
  }
  return true;
}

// The controller information, and whether the adapter is in an invalid state.
bool ITCtFlshCp::readController(Run *run) {
  run->infoStatus = ITUtils::getTlCtrlInfo(run->session.type, run->session.ctrlId, &run->info);
  run->invalidState = static_cast<uint32_t>(run->infoStatus) == TL_ERR_CTRL_INVALID_STATE;
  return true;
}

// A psoc download goes to the PSoC programmer and ends the command there.
bool ITCtFlshCp::programPsoc(Run *run) {
  if (!run->psoc) return true;
  if (run->ir3) return endWith(kStatusSignedFailure, "PSoC programming is not supported on this controller");
  if (run->invalidState) {
    char text[128];
    std::snprintf(text, sizeof text, "Controller %d is in invalid state.Un-supported command to flash PSoC.",
                  static_cast<int>(getCtrlId()));
    return endWith(kStatusSignedFailure, text);
  }
  printCtMessage(CT_MSG_TEXT, kDownloading);
  const int32_t r = PSOCHandler::PSOCProgramming(run->session.ctrlId, run->file.buffer(), run->file.bufferSize());
  if (r == 0) {
    return endWith(0, "CRITICAL! PSoC programming successful. Please power cycle the system "
                     "for changes to take effect.");
  }
  handleOuput(r, "PSoC programming failed.");
  return end(r);
}

// The versions that run; an image is compared against them, so unknown versions would make
// every image new.
bool ITCtFlshCp::takeRunning(Run *run) {
  if (run->infoStatus != 0 && !run->invalidState && !run->noVerChk) {
    return endWith(run->infoStatus, "Failed to get controller information");
  }
  if (run->infoStatus == 0) run->running.read(run->info);
  return true;
}

// Firmware downloads: the image recognised, its signature and sum tested, its versions set
// against the running ones.
bool ITCtFlshCp::checkImage(Run *run) {
  if (!run->firmwareDownload()) return true;
  const ImageHandler::ItImage &rec = run->image = run->file.itImage(run->ir3);
  // A package that names no component would flash nothing and call it done.
  if (rec.package && (run->ir3 || rec.components == 0)) return endWith(kStatusSignedFailure, "Unsupported image.");
  if (!rec.signatureAccepted()) return endWith(kStatusSignedFailure, kBadSignature);
  if (!run->file.checksumHolds(rec)) return endWith(kStatusSignedFailure, "The image checksum is invalid.");
  if (run->invalidState) return true;
  if (rec.package) {
    run->packageDowngrade = run->running.package > wordMajorMinor(rec.packageWord);
  } else {
    const uint8_t imageMajor = static_cast<uint8_t>(rec.firmwareWord >> 24);
    const uint8_t runningMajor = static_cast<uint8_t>(run->running.firmware >> 8);
    run->downgrade = runningMajor > imageMajor;
    run->sameMajor = runningMajor == imageMajor;
  }
  return true;
}

// Whether noreset is honoured (never on an adapter in an invalid state), or refused.
bool ITCtFlshCp::decideNoReset(Run *run) {
  if (!run->noResetAsked || run->invalidState) return true;
  bool &honoured = run->request.noReset;
  if (!run->firmwareDownload()) {
    honoured = true;
  } else if (run->image.package) {
    if (run->packageDowngrade) {
      return endWith(kStatusSignedFailure, "noreset option is not allowed during package downgrade.");
    }
    honoured = true;
  } else if (run->downgrade) {
    return endWith(kStatusSignedFailure, "noreset option is not allowed during firmware downgrade");
  } else if (run->sameMajor && !run->ir3 && run->running.nvdata > wordMajorMinor(run->image.nvdataWord)) {
    return endWith(kStatusSignedFailure, "NVDATA mismatch found.noreset option is not allowed");
  } else {
    honoured = true;
  }
  return true;
}

// An older firmware goes only with noverchk; an IR3 adapter is told that it may.
bool ITCtFlshCp::checkOlder(Run *run) {
  if (!run->firmwareDownload() || !(run->downgrade || (!run->ir3 && run->packageDowngrade))) return true;
  if (!run->noVerChk) return endWith(kStatusSignedFailure, kOlder);
  run->request.downgrade = run->ir3;
  return true;
}

// The image kind of the flash; a CPLD image goes only to the one board that takes it.
bool ITCtFlshCp::chooseKind(Run *run) {
  ITFlash::Request &request = run->request;
  request.kind = run->named->kind;
  if (run->cpld) {
    if (run->ir3 || run->running.productName != mpi_product::kCpldBoardName) {
      return endWith(kStatusSignedFailure, "CPLD download is un-supported");
    }
    request.kind = TL_FLASH_KIND_CPLD;
  }
  request.image = run->file.buffer();
  request.size = run->file.bufferSize();
  return true;
}

// The flash command, and the library's refusal in the command's words.
bool ITCtFlshCp::flash(Run *run) {
  const uint32_t type = run->session.type;
  const uint32_t ctrlId = run->session.ctrlId;
  printCtMessage(CT_MSG_TEXT, kDownloading);
  const uint32_t status = static_cast<uint32_t>(ITFlash::flash(type, ctrlId, run->request));
  if (status == 0) return true;
  if (status == TL_ERR_MAN_PAGES_SAVE && ITFlash::backupFileExists(type, ctrlId)) {
    const std::string name = ITFlash::backupFileName(type, ctrlId);
    return endWith(static_cast<int32_t>(status),
                  "Flash failed. The backup file " + name + " exists in the current directory; nothing was erased.");
  }
  int32_t reportStatus = 0;
  int32_t result = 0;
  std::string text = flashStatusText(status, &reportStatus, &result);
  if (flashedResetFailed(status, run->ir3, run->request)) text = kFlashedResetFailed;
  handleOuput(reportStatus, text);
  return end(result);
}

// An IR3 adapter is reset after its flash unless noreset was honoured; then the kind's text.
int32_t ITCtFlshCp::finish(const Run &run) {
  appLog(AppLogLevel::INFO, "ITCtFlshCp::process - Flash successful");
  if (run.ir3 && !run.request.noReset) {
    const int32_t reset = ITUtils::resetController(run.session.device);
    if (reset != 0) {
      char text[64];
      std::snprintf(text, sizeof text, "Reset Controller failed. Return code = 0x%x\n",
                    static_cast<unsigned>(reset));
      handleOuput(reset, text);
      return kStatusSignedFailure;
    }
  }
  appLog(AppLogLevel::INFO, "Exiting ITCtFlshCp::process");
  handleOuput(0, run.named->done);
  return 0;
}

int32_t ITCtFlshCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering ITCtFlshCp::process");
  ended_ = 0;
  Run run;
  const bool flashed = admit(controller, command, &run) && loadImage(&run) && readController(&run) &&
                       programPsoc(&run) && takeRunning(&run) && checkImage(&run) &&
                       decideNoReset(&run) && checkOlder(&run) && chooseKind(&run) && flash(&run);
  return flashed ? finish(run) : ended_;
}
