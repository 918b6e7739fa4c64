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
// The library resets an IT adapter once its firmware is written: when that reset fails, the
// new firmware stands in the flash and runs from the next start.
constexpr char kFlashedResetFailed[] =
    "CRITICAL! Flash successful. Reset controller failed.Please restart the system for the "
    "changes to take effect";

// Major and minor of a version text "16.00.03.00" (the numbers before the first two dots).
uint16_t majorMinor(const char *text, size_t room) {
  const std::string t(text, strnlen(text, room));
  char *end = nullptr;
  const unsigned long major = std::strtoul(t.c_str(), &end, 10);
  unsigned long minor = 0;
  if (end != nullptr && *end == '.') minor = std::strtoul(end + 1, nullptr, 10);
  return static_cast<uint16_t>((major & 0xFF) << 8 | (minor & 0xFF));
}

// What the adapter runs: the firmware, NVDATA and package major/minor (0 when unknown).
struct Running {
  uint16_t firmware = 0;
  uint16_t nvdata = 0;
  uint16_t package = 0;
  std::string productName;
};

Running runningVersions(const VX_CTRL_INFO &info) {
  Running r;
  const uint32_t count = info.image_component_count < kImageComponents ? info.image_component_count
                                                                        : kImageComponents;
  for (uint32_t i = 0; i < count; ++i) {
    const VX_IMAGE_COMPONENT &c = info.image_component[i];
    if (std::strncmp(c.name, "APP", 3) == 0) r.firmware = majorMinor(c.version, sizeof c.version);
    if (std::strncmp(c.name, "NVDATA", 6) == 0) r.nvdata = majorMinor(c.version, sizeof c.version);
  }
  r.package = majorMinor(info.package_version, sizeof info.package_version);
  r.productName = ITUtils::fieldText(info.product_name, sizeof info.product_name);
  return r;
}

uint16_t wordMajorMinor(uint32_t w) { return static_cast<uint16_t>(w >> 16); }

}  // namespace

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

int32_t ITCtFlshCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering ITCtFlshCp::process");
  kit::LibrarySession session;
  if (!session.open(*this, controller, command, {"\nFailed to get TarnLibIt data provider", true})) {
    return session.ended();
  }
  Controller *device = session.device;
  const uint32_t type = session.type;
  const uint32_t ctrlId = session.ctrlId;
  const bool ir3 = session.ir3();
  const KeyValueList options(*command);
  if (options.countKey(TOKEN_FILEPATH) == 0) return handleOuput(kStatusSignedFailure, "File option is missing");
  const std::string path = options.findKey(TOKEN_FILEPATH, 0)->getValue();
  if (path.empty()) return handleOuput(kStatusSignedFailure, "source file name is missing");
  if (options.countKey(TOKEN_FORCE_HCB) > 0) {
    return handleOuput(kStatusSignedFailure, ir3 ? "ForceHCB option is unsupported."
                                                 : "ForceHCB option is unsupported in this platform.");
  }
  ImageHandler file;
  uint32_t measured = 0;
  switch (file.loadFile(path.c_str(), &measured)) {
    case ImageHandler::LOADED: break;
    case ImageHandler::OPEN_FAILED: {
      char text[600];
      std::snprintf(text, sizeof text, "\nFile doesn't exists or not a regular file. Name %s.\n\n",
                    path.c_str());
      return handleOuput(kStatusSignedFailure, text);
    }
    case ImageHandler::TOO_LARGE: {
      // Refused by the bound before anything was allocated: no image is that large.
      char text[160];
      std::snprintf(text, sizeof text,
                    "Invalid image: the file is larger than the %u bytes (%u MiB) an image may have.",
                    static_cast<unsigned>(ImageHandler::kMaxImageBytes),
                    static_cast<unsigned>(ImageHandler::kMaxImageBytes >> 20));
      return handleOuput(kStatusSignedFailure, text);
    }
    case ImageHandler::NO_MEMORY: return handleOuput(kStatusSignedFailure, "Memory allocation failed.");
    // The whole file or nothing: an empty file or a short read is no image.
    case ImageHandler::READ_FAILED: return handleOuput(kStatusSignedFailure, "File read failed.");
  }
  const uint8_t *image = file.buffer();
  const uint32_t length = file.bufferSize();

  VX_CTRL_INFO info;
  const int32_t infoStatus = ITUtils::getTlCtrlInfo(type, ctrlId, &info);
  const bool invalidState = static_cast<uint32_t>(infoStatus) == TL_ERR_CTRL_INVALID_STATE;
  const bool noVerChk = options.countKey(TOKEN_NOVERCHK) > 0;

  if (options.countKey(TOKEN_PSOC) > 0) {
    if (ir3) return handleOuput(kStatusSignedFailure, "PSoC programming is not supported on this controller");
    if (invalidState) {
      char text[128];
      std::snprintf(text, sizeof text,
                    "Controller %d is in invalid state.Un-supported command to flash PSoC.",
                    static_cast<int>(getCtrlId()));
      return handleOuput(kStatusSignedFailure, text);
    }
    printCtMessage(CT_MSG_TEXT, kDownloading);
    const int32_t r = PSOCHandler::PSOCProgramming(ctrlId, image, length);
    if (r == 0) {
      return handleOuput(0, "CRITICAL! PSoC programming successful. Please power cycle the system "
                            "for changes to take effect.");
    }
    handleOuput(r, "PSoC programming failed.");
    return r;
  }
  // The versions compare against what runs; unknown versions would make every image new.
  if (infoStatus != 0 && !invalidState && !noVerChk) {
    return handleOuput(infoStatus, "Failed to get controller information");
  }
  const Running running = infoStatus == 0 ? runningVersions(info) : Running();

  const bool bios = options.countKey(TOKEN_BIOS) > 0;
  const bool efi = options.countKey(TOKEN_EFIBIOS) > 0;
  const bool fcode = options.countKey(TOKEN_FCODE) > 0;
  const bool cpld = options.countKey(TOKEN_CPLD) > 0;
  const bool firmwareDownload = !bios && !efi && !fcode && !cpld;
  bool downgrade = false;
  bool sameMajor = false;
  bool packageDowngrade = false;
  ImageHandler::ItImage rec;
  if (firmwareDownload) {
    rec = file.itImage(ir3);
    // A package that names no component would flash nothing and call it done.
    if (rec.package && (ir3 || rec.components == 0)) return handleOuput(kStatusSignedFailure, "Unsupported image.");
    if (!rec.signatureAccepted()) return handleOuput(kStatusSignedFailure, kBadSignature);
    if (!file.checksumHolds(rec)) {
      return handleOuput(kStatusSignedFailure, "The image checksum is invalid.");
    }
    if (!invalidState) {
      if (rec.package) {
        packageDowngrade = running.package > wordMajorMinor(rec.packageWord);
      } else {
        const uint8_t imageMajor = static_cast<uint8_t>(rec.firmwareWord >> 24);
        const uint8_t runningMajor = static_cast<uint8_t>(running.firmware >> 8);
        downgrade = runningMajor > imageMajor;
        sameMajor = runningMajor == imageMajor;
      }
    }
  }
  bool noReset = false;
  if (options.countKey(TOKEN_NORESET) > 0 && !invalidState) {
    if (!firmwareDownload) {
      noReset = true;
    } else if (rec.package) {
      if (packageDowngrade) {
        return handleOuput(kStatusSignedFailure, "noreset option is not allowed during package downgrade.");
      }
      noReset = true;
    } else if (downgrade) {
      return handleOuput(kStatusSignedFailure, "noreset option is not allowed during firmware downgrade");
    } else if (sameMajor && !ir3 && running.nvdata > wordMajorMinor(rec.nvdataWord)) {
      return handleOuput(kStatusSignedFailure, "NVDATA mismatch found.noreset option is not allowed");
    } else {
      noReset = true;
    }
  }
  ITFlash::Request request;
  if (firmwareDownload && (downgrade || (!ir3 && packageDowngrade))) {
    if (!noVerChk) return handleOuput(kStatusSignedFailure, kOlder);
    request.downgrade = ir3;
  }
  request.kind = bios    ? TL_FLASH_KIND_X86_BIOS
                 : efi   ? TL_FLASH_KIND_EFI_BIOS
                 : fcode ? TL_FLASH_KIND_FCODE
                         : TL_FLASH_KIND_FIRMWARE;
  if (cpld) {
    if (ir3 || running.productName != mpi_product::kCpldBoardName) {
      return handleOuput(kStatusSignedFailure, "CPLD download is un-supported");
    }
    request.kind = TL_FLASH_KIND_CPLD;
  }
  request.noReset = noReset;
  request.image = image;
  request.size = length;

  printCtMessage(CT_MSG_TEXT, kDownloading);
  const uint32_t status = static_cast<uint32_t>(ITFlash::flash(type, ctrlId, request));
  if (status == TL_ERR_MAN_PAGES_SAVE && ITFlash::backupFileExists(type, ctrlId)) {
    const std::string name = ITFlash::backupFileName(type, ctrlId);
    return handleOuput(static_cast<int32_t>(status),
                       "Flash failed. The backup file " + name +
                           " exists in the current directory; nothing was erased.");
  }
  if (status != 0) {
    int32_t reportStatus = 0;
    int32_t result = 0;
    std::string text = flashStatusText(status, &reportStatus, &result);
    if (status == TL_ERR_CTRL_INVALID_STATE && !ir3 && !noReset && request.kind == TL_FLASH_KIND_FIRMWARE) {
      text = kFlashedResetFailed;
    }
    handleOuput(reportStatus, text);
    return result;
  }
  appLog(AppLogLevel::INFO, "ITCtFlshCp::process - Flash successful");
  if (ir3 && !noReset) {
    const int32_t reset = ITUtils::resetController(device);
    if (reset != 0) {
      char text[64];
      std::snprintf(text, sizeof text, "Reset Controller failed. Return code = 0x%x\n",
                    static_cast<unsigned>(reset));
      handleOuput(reset, text);
      return kStatusSignedFailure;
    }
  }
  const char *done = bios    ? "Bios Flash Successful"
                     : efi   ? "EFI Bios Flash Successful"
                     : fcode ? "Fcode Flash Successful"
                     : cpld  ? "CPLD Flash Successful"
                             : "Firmware Flash Successful";
  appLog(AppLogLevel::INFO, "Exiting ITCtFlshCp::process");
  handleOuput(0, done);
  return 0;
}
