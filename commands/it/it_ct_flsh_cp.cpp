#include "commands/it/it_ct_flsh_cp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "access/controller.h"
#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "core/app_log.h"
#include "core/ct_message.h"
#include "core/file_io.h"
#include "core/regular_file.h"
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

constexpr uint16_t kLibraryKinds[] = {15, 16};
constexpr uint16_t kIr3Kind = 16;
constexpr uint32_t kCodedOpenFailed = 0x30009;
constexpr uint32_t kImageComponents = 8;
constexpr char kOlder[] =
    "The image file has older version than that of the controller. The firmware is not flashed.";
constexpr char kBadSignature[] = "The image signature is invalid.";
constexpr char kDownloading[] = "Downloading image.Please wait...\n\n";

uint32_t word(const std::vector<uint8_t> &image, uint64_t at) {
  if (at > image.size() || image.size() - at < 4) return 0;
  uint32_t v;
  std::memcpy(&v, image.data() + at, 4);
  return v;
}

bool has(const std::vector<uint8_t> &image, uint64_t at, uint64_t bytes) {
  return at <= image.size() && bytes <= image.size() - at;
}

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

// What the image is, by its words.
struct Recognised {
  bool component = false;
  bool package = false;
  bool mpiHeader = false;
  bool bootBlock = false;
  bool bounded = true; // every header offset read lies inside the file
  uint32_t components = 0; // a package's component count
  uint32_t firmwareWord = 0;
  uint32_t nvdataWord = 0;
  uint32_t packageWord = 0;
};

Recognised recognise(const std::vector<uint8_t> &image, bool ir3) {
  using namespace mpi_wire;
  Recognised r;
  const uint32_t w0 = word(image, 0);
  if (w0 == kComponentSignatureWord) {
    r.component = word(image, kComponentTag) == kComponentTagWord;
    // The versions the adapter will run are the component header's, the ones the library
    // compares: not those of the firmware header inside.
    r.bounded = has(image, 0, kComponentNvdataVersion + 4);
    r.firmwareWord = word(image, kComponentFwVersion);
    r.nvdataWord = word(image, kComponentNvdataVersion);
    return r;
  }
  r.package = w0 == kPackageWord0 && word(image, 4) == kPackageWord1;
  if (r.package) {
    r.packageWord = word(image, kPackageVersion);
    r.components = image.size() > kPackageComponentCount ? image[kPackageComponentCount] : 0;
  }
  r.mpiHeader = w0 == kFwHeaderSignatureWord && word(image, 4) == kFwHeaderSignature0Word &&
                word(image, 8) == kFwHeaderSignature1Word && word(image, 12) == kFwHeaderSignature2Word;
  r.bootBlock = has(image, 0, 8) && (word(image, 4) & kFwHeaderSignature0Mask) < 2;
  if (ir3) {
    r.firmwareWord = word(image, kFwHeaderFwVersion);
    r.nvdataWord = word(image, kFwHeaderNvdataVersion);
  } else if (r.bootBlock) {
    const uint32_t at = word(image, kFwHeaderOffsetWord);
    r.bounded = has(image, at, kFwHeaderNvdataVersion + 4);
    // The firmware header the boot block names begins with its signature: a file of zeros, say,
    // is no image at all, whatever versions its words would spell.
    r.bootBlock = word(image, at) == kFwHeaderSignatureWord;
    r.firmwareWord = word(image, uint64_t{at} + kFwHeaderFwVersion);
    r.nvdataWord = word(image, uint64_t{at} + kFwHeaderNvdataVersion);
  }
  return r;
}

bool sumsToZero(const std::vector<uint8_t> &image, bool bytes) {
  if (bytes) {
    uint8_t sum = 0;
    for (uint8_t b : image) sum = static_cast<uint8_t>(sum + b);
    return sum == 0;
  }
  uint32_t sum = 0;
  for (size_t i = 0; i + 4 <= image.size(); i += 4) sum += word(image, i);
  return sum == 0;
}

uint16_t wordMajorMinor(uint32_t w) { return static_cast<uint16_t>(w >> 16); }

}  // namespace

ITCtFlshCp::ITCtFlshCp(uint16_t) {}

ITCtFlshCp *ITCtFlshCp::create(uint16_t kind) {
  if (!isAcceptedKind(kLibraryKinds, kind)) return nullptr;
  return new (std::nothrow) ITCtFlshCp(kind);
}

ArrayList<unsigned short> *ITCtFlshCp::getSubTokenIdList() {
  const uint16_t ids[] = {TOKEN_CPID_CTRL_FWFLASH};
  return makeIdList(ids, 1);
}

int32_t ITCtFlshCp::getFileLength(const char *name, uint32_t *length) {
  FileIO *io = FileIO::getInstance();
  FileHandle *file = io->openInputFile(name, kImageFileLimit);
  if (file == nullptr) return kStatusSignedFailure;
  const bool sought = io->seek(file, 0, 2) == 0;
  const int32_t at = io->tell(file);
  io->close(file);
  if (!sought || at < 0) return kStatusSignedFailure;
  *length = static_cast<uint32_t>(at);
  return 0;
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

int32_t ITCtFlshCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering ITCtFlshCp::process");
  Controller *device = controller != nullptr ? controller->getController() : nullptr;
  uint32_t type = 0;
  uint32_t ctrlId = 0;
  if (command == nullptr || !ITUtils::libraryIds(device, &type, &ctrlId) ||
      !ITFlash::available(type)) {
    return handleOuput(kStatusSignedFailure, "\nFailed to get TarnLibIt data provider");
  }
  const bool ir3 = type == kIr3Kind;
  const KeyValueList options(*command);
  if (options.countKey(TOKEN_FILEPATH) == 0) return handleOuput(kStatusSignedFailure, "File option is missing");
  const std::string path = options.findKey(TOKEN_FILEPATH, 0)->getValue();
  if (path.empty()) return handleOuput(kStatusSignedFailure, "source file name is missing");
  if (options.countKey(TOKEN_FORCE_HCB) > 0) {
    return handleOuput(kStatusSignedFailure, ir3 ? "ForceHCB option is unsupported."
                                                 : "ForceHCB option is unsupported in this platform.");
  }
  uint32_t length = 0;
  if (getFileLength(path.c_str(), &length) != 0) {
    char text[600];
    std::snprintf(text, sizeof text, "\nFile doesn't exists or not a regular file. Name %s.\n\n",
                  path.c_str());
    return handleOuput(kStatusSignedFailure, text);
  }
  std::vector<uint8_t> image;
  try {
    image.assign(length, 0);
  } catch (const std::bad_alloc &) {
    return handleOuput(kStatusSignedFailure, "Memory allocation failed.");
  }
  {
    FileIO *io = FileIO::getInstance();
    FileHandle *file = io->openInputFile(path.c_str(), kImageFileLimit);
    if (file == nullptr) {
      printCtMessage(kCodedOpenFailed, path.c_str());
      return kStatusSignedFailure;
    }
    const uint64_t read = length == 0 ? 0 : io->read(image.data(), 1, length, file);
    io->close(file);
    // The whole file or nothing: a short read is no image.
    if (read == 0 || read != length) return handleOuput(kStatusSignedFailure, "File read failed.");
  }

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
    const int32_t r = PSOCHandler::PSOCProgramming(ctrlId, image.data(), length);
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
  Recognised rec;
  if (firmwareDownload) {
    rec = recognise(image, ir3);
    // A package that names no component would flash nothing and call it done.
    if (rec.package && (ir3 || rec.components == 0)) return handleOuput(kStatusSignedFailure, "Unsupported image.");
    const bool signatureGood =
        (ir3 && rec.mpiHeader) || (!ir3 && (rec.bootBlock || rec.component || rec.package));
    if (!signatureGood || !rec.bounded) return handleOuput(kStatusSignedFailure, kBadSignature);
    if (!rec.component && !sumsToZero(image, rec.package)) {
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
  request.kind = bios ? kItFlashBios : efi ? kItFlashEfiBios : fcode ? kItFlashFCode : kItFlashFirmware;
  if (cpld) {
    if (ir3 || running.productName != mpi_product::kCpldBoardName) {
      return handleOuput(kStatusSignedFailure, "CPLD download is un-supported");
    }
    request.kind = kItFlashCpld;
  }
  request.noReset = noReset;
  request.image = image.data();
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
    const std::string text = flashStatusText(status, &reportStatus, &result);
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
