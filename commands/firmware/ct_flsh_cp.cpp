#include "commands/firmware/ct_flsh_cp.h"

#include "commands/firmware/image_handler.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "access/controller.h"
#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/app_log.h"
#include "core/ct_message.h"
#include "core/file_io.h"
#include "core/output_mode.h"
#include "core/regular_file.h"
#include "core/resource.h"
#include "core/status.h"
#include "core/system.h"
#include "dispatch/cp_controller.h"
#include "dispatch/processor_sets.h"
#include "model/adapter.h"
#include "model/raid_manager.h"
#include "wire/vki/ctrl_bbu.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/vx_ctrl_info.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, CtFlshCp);

namespace {

constexpr const char *kInvalidImage = "The image file is invalid!!!";
constexpr const char *kNoCtrlInfo = "Failed to get controller information";
constexpr const char *kNotNewer =
    "The image file has older version than or same as that on the controller. The controller "
    "is not flashed";

bool bit(uint32_t word, unsigned n) { return ((word >> n) & 1u) != 0; }

// A text field of a record, cut at its terminating zero or at the field's end.
std::string fieldText(const char *field, size_t size) {
  return std::string(field, strnlen(field, size));
}

// Closes the file when the command leaves.
class OpenFile {
 public:
  explicit OpenFile(FileHandle *file) : file_(file) {}
  ~OpenFile() { close(); }
  void close() {
    if (file_ != nullptr) FileIO::getInstance()->close(file_);
    file_ = nullptr;
  }
  FileHandle *get() const { return file_; }

 private:
  FileHandle *file_;
};

// The digits of a field without its leading zeros.
std::string significant(const char *start, size_t length) {
  size_t skip = 0;
  while (skip + 1 < length && start[skip] == '0') ++skip;
  return std::string(start + skip, length - skip);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

struct CtFlshCp::Options {
  std::string path;
  bool noSigCheck = false;
  bool noVerCheck = false;
  bool resetNow = false;
  bool force = false;
  bool targetGiven = false;
  uint8_t target = 0;
};

CtFlshCp::CtFlshCp() {}

CtFlshCp::~CtFlshCp() {
  if (headers_ != nullptr) {
    for (uint16_t i = 0; i < headers_->getCount(); ++i) delete headers_->get(i);
    delete headers_;
  }
}

int32_t CtFlshCp::logged(const char *step, uint32_t status) {
  appLog(AppLogLevel::EVERYTHING, "CtFlshCp::%s status=%d", step, static_cast<int>(status));
  return static_cast<int32_t>(status);
}

int32_t CtFlshCp::getFileSize(const char *path) { return imageFileSize(path); }

int16_t CtFlshCp::CompareVersion(const char *a, const char *b) {
  char left[128] = {0};
  char right[128] = {0};
  if (a != nullptr) std::strncpy(left, a, sizeof left - 1);
  if (b != nullptr) std::strncpy(right, b, sizeof right - 1);
  const char *p = left;
  const char *q = right;
  for (;;) {
    const char *pEnd = p;
    const char *qEnd = q;
    while (isDigit(*pEnd)) ++pEnd;
    while (isDigit(*qEnd)) ++qEnd;
    int16_t tail = 0;
    if (*pEnd == '\0' && *qEnd != '\0') tail = -1;
    if (*qEnd == '\0' && *pEnd != '\0') tail = 1;
    const bool finished = *pEnd == '\0' || *qEnd == '\0';
    // Unsigned and of any length: more significant digits are the larger number.
    const std::string x = significant(p, static_cast<size_t>(pEnd - p));
    const std::string y = significant(q, static_cast<size_t>(qEnd - q));
    if (x.size() != y.size()) return x.size() > y.size() ? 1 : -1;
    const int order = x.compare(y);
    if (order != 0) return order > 0 ? 1 : -1;
    if (finished) return tail;
    p = pEnd + 1;
    q = qEnd + 1;
  }
}

bool CtFlshCp::splitCpldVersion(const std::string &text, std::string *base, std::string *revision) {
  if (base == nullptr || revision == nullptr) return false;
  size_t start = text.find_first_not_of('-');
  if (start == std::string::npos) return false;
  size_t end = text.find('-', start);
  *base = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (end == std::string::npos) return false;
  start = text.find_first_not_of('-', end);
  if (start == std::string::npos) return false;
  end = text.find('-', start);
  *revision = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
  return true;
}

_FLASH_HDR *CtFlshCp::findFlashHdr(FileHandle *file, uint32_t start, uint32_t length,
                                   uint8_t type) {
  _FLASH_HDR *found = nullptr;
  findFlashHdrInFile(file, fileSize_, start, length, type, &found);
  return found;
}

int32_t CtFlshCp::findFlashHdrList(FileHandle *file, uint32_t size) {
  if (fwType_ != 1 && size % kFlashBlockSize != 0) return 1;
  if (headers_ == nullptr) headers_ = new (std::nothrow) ArrayList<_FLASH_HDR *>(4);
  if (headers_ == nullptr) return 1;
  fileSize_ = size;
  if (findFlashHdrListInFile(file, size, headers_) != 0) return 1;
  // Every header's texts must lie inside it, whichever of them a test reads later.
  for (uint16_t i = 0; i < headers_->getCount(); ++i) {
    std::string text;
    if (!flashHdrVersion(*headers_->get(i), &text) ||
        flashHdrEnvValue(*headers_->get(i), "PACKAGE", &text) < 0) {
      return 1;
    }
  }
  return 0;
}

int32_t CtFlshCp::fail(int32_t status, const std::string &text) {
  return handleOuput(status, text);
}

int32_t CtFlshCp::closeAfterFailure(int32_t status) {
  logged("close", adapter_->closeFlash());
  return status;
}

int32_t CtFlshCp::compareVersions(const uint8_t *infoBytes, bool backupTarget, bool force,
                                  bool *compared, bool *packageCompared, std::string *current,
                                  std::string *next) {
  const VX_CTRL_INFO &info = *reinterpret_cast<const VX_CTRL_INFO *>(infoBytes);
  const _FLASH_HDR *app = nullptr;
  const _FLASH_HDR *module = nullptr;
  const _FLASH_HDR *cpld = nullptr;
  bool cpldSeen = false;
  for (uint16_t i = 0; i < headers_->getCount(); ++i) {
    const _FLASH_HDR *h = headers_->get(i);
    cpld = nullptr;
    if (isFlashHdrType(*h, "APP ")) {
      app = h;
      break;
    }
    if (isFlashHdrType(*h, "TMMC")) {
      module = h;
      break;
    }
    if (isFlashHdrType(*h, "CPLD")) {
      cpldSeen = true;
      cpld = h;
    }
  }
  uint32_t oem = 0;
  Adapter *adapter = kit::adapterOf(currentRaidManager);
  if (cpld != nullptr && adapter != nullptr && adapter->getOem(&oem) == 0 && oem == 2) {
    cpld = nullptr;
  }
  const bool cpldSupported = bit(info.adapter_operations4, 21);
  const bool upgradable = bit(info.hw_present, 14);
  if (cpldSeen && cpldSupported && !upgradable) {
    return fail(-1, "UpgradableCPLD is not supported on this controller");
  }

  if (app != nullptr) {
    const VX_IMAGE_COMPONENT *runningApp = nullptr;
    const uint32_t count = info.image_component_count < 8 ? info.image_component_count : 8;
    for (uint32_t i = 0; i < count && runningApp == nullptr; ++i) {
      if (std::strncmp(info.image_component[i].name, "APP", 3) == 0) {
        runningApp = &info.image_component[i];
      }
    }
    std::string runningPackage;
    if (backupTarget) {
      char version[33] = {0};
      const uint32_t status = adapter != nullptr ? adapter->getImagePackageVersion(version, 33)
                                                 : 0xFFFFFFFFu;
      if (status != 0) return handleOuput(static_cast<int32_t>(status), std::string());
      runningPackage = version;
    } else {
      runningPackage = fieldText(info.package_version, sizeof info.package_version);
    }
    if (!runningPackage.empty() && app->env_offset < app->size) {
      std::string value;
      const int found = flashHdrEnvValue(*app, "PACKAGE", &value);
      if (found < 0) return fail(-1, kInvalidImage);
      if (found > 0) {
        *compared = *packageCompared = true;
        *current = runningPackage;
        *next = value;
        return CompareVersion(next->c_str(), current->c_str()) <= 0 ? 1 : 0;
      }
    }
    if (runningApp != nullptr) {
      if (!flashHdrVersion(*app, next)) return fail(-1, kInvalidImage);
      *compared = true;
      *current = fieldText(runningApp->version, sizeof runningApp->version);
      return CompareVersion(next->c_str(), current->c_str()) <= 0 ? 1 : 0;
    }
    return 0;
  }

  if (cpldSupported && cpld != nullptr && (info.cpld_flags & 1) == 0 && !force) {
    const std::string running = fieldText(info.cpld_version, sizeof info.cpld_version);
    std::string candidate;
    std::string runningBase, runningRevision, newBase, newRevision;
    if (!flashHdrVersion(*cpld, &candidate) ||
        !splitCpldVersion(candidate, &newBase, &newRevision)) {
      return fail(-1, "The Image doesnot have basePart number revision number");
    }
    if (!splitCpldVersion(running, &runningBase, &runningRevision)) {
      return fail(-1, "The controller doesnot report its basePart number revision number");
    }
    if (newBase != runningBase) {
      return fail(-1, "The Image basePart number and controller basePart are different");
    }
    *compared = true;
    *current = running;
    *next = candidate;
    return CompareVersion(runningRevision.c_str(), newRevision.c_str()) >= 0 ? 1 : 0;
  }
  if (module != nullptr) {
    VX_BBU_DESIGN_INFO design = {};
    const int32_t status = logged("design", adapter_->readBbuDesignInfo(&design));
    if (status != 0) return fail(status, "Get BBU Design Information Failed");
    if (!flashHdrVersion(*module, next)) return fail(-1, kInvalidImage);
    *compared = true;
    *current = fieldText(design.module_version, sizeof design.module_version);
    return std::strncmp(next->c_str(), current->c_str(), 6) < 0 ? 1 : 0;
  }
  return 0;
}

int32_t CtFlshCp::downloadFile(FileHandle *file, uint32_t size) {
  FileIO *io = FileIO::getInstance();
  std::unique_ptr<uint8_t[]> chunk(new (std::nothrow) uint8_t[kChunkBytes]);
  if (!chunk) return kStatusSignedFailure;
  if (io->seek(file, 0, 0) != 0) return kStatusSignedFailure;
  uint32_t sent = 0;
  uint32_t shown = 0;
  bool readError = false;
  while (sent < size) {
    const uint32_t wanted = size - sent < kChunkBytes ? size - sent : kChunkBytes;
    const uint64_t got = io->read(chunk.get(), 1, wanted, file);
    if (got < wanted && (got == 0 || io->error(file) != 0)) {
      readError = true;
      break;
    }
    const uint32_t n = static_cast<uint32_t>(got);
    const int32_t status = logged("download", adapter_->downloadFlashChunk(sent, chunk.get(), n));
    if (status != 0) return status;
    sent += n;
    // Every step of 5 per cent passed with this chunk counts, so the line keeps up with the
    // bytes even when a chunk is more than 5 per cent of the file.
    uint32_t reached = shown;
    while (reached < 95 && uint64_t{sent} * 100 > uint64_t{reached + 5} * size) reached += 5;
    if (reached != shown) {
      shown = reached;
      printCtText("\r%u %%  Download Completed", shown);
      std::fflush(stdout);
    }
  }
  if (readError || sent != size) {
    printConsoleNote("\nFile Read Error!!!!!!\n");
    printCtMessage(0x3180C);
    std::fflush(stdout);
    return kStatusSignedFailure;
  }
  printCtMessage(CT_MSG_TEXT, "\rDownload Completed.     \n");
  std::fflush(stdout);
  return 0;
}

int32_t CtFlshCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering CtFlshCp::process");
  controller_ = controller;
  if (command == nullptr) return fail(-1, "Un-supported command");
  const KeyValueList options(*command);
  if (options.countKey(TOKEN_BIOS) > 0 || options.countKey(TOKEN_EFIBIOS) > 0 ||
      options.countKey(TOKEN_FCODE) > 0) {
    return fail(-1, "Un-supported command");
  }

  kit::Session session;
  if (!session.find(controller)) return fail(-1, "Memory Allocation Failed");
  const uint32_t refreshed = session.manager->initialize();
  if (refreshed != 0) return static_cast<int32_t>(refreshed);
  if (session.askAdapter() != 0) return fail(-1, Resource::getInstance()->getString(60));
  Adapter *adapter = session.adapter;
  adapter_ = adapter;

  if (options.countKey(TOKEN_FILEPATH) == 0) return fail(-1, "File option is missing");
  Options o;
  o.path = options.findKey(TOKEN_FILEPATH, 0)->getValue();
  if (o.path.empty()) return fail(-1, "source file name is missing");
  o.noSigCheck = options.countKey(TOKEN_NOSIGCHK) > 0;
  o.noVerCheck = options.countKey(TOKEN_NOVERCHK) > 0;
  o.resetNow = options.countKey(TOKEN_RESETNOW) > 0;
  o.force = options.countKey(TOKEN_FORCE) > 0;
  o.targetGiven = options.countKey(TOKEN_DUAL) > 0 || options.countKey(TOKEN_ACTIVE) > 0 ||
                  options.countKey(TOKEN_BACKUP) > 0;
  o.target = options.countKey(TOKEN_BACKUP) > 0 ? 2 : (options.countKey(TOKEN_ACTIVE) > 0 ? 1 : 0);
  const int32_t size = getFileSize(o.path.c_str());

  fwType_ = 0;
  if (options.countKey(TOKEN_FWTYPE) > 0) {
    const int32_t type = options.findKey(TOKEN_FWTYPE, 0)->getIntValue();
    fwType_ = (type == 0 || type == 1 || type == 3) ? static_cast<uint8_t>(type) : 4;
  }
  if (fwType_ == 4) return fail(-1, "Invalid FW Type");
  if (fwType_ != 1 && fwType_ != 3 && (size < 0 || size % kFlashBlockSize != 0)) {
    return fail(17, "Failed to validate Image file " + o.path);
  }
  const bool variants = kVariantBuildOne || kVariantBuildTwo;
  if (fwType_ == 3 && !variants) return fail(-1, "Unsupported Command.");

  uint8_t info[sizeof(VX_CTRL_INFO)];
  int32_t status = getCtrlInfo(controller, info);
  if (status != 0) return fail(status, kNoCtrlInfo);
  const VX_CTRL_INFO *ctrl = reinterpret_cast<const VX_CTRL_INFO *>(info);
  const bool dual = (ctrl->adapter_operations5 & 0x0200) != 0;
  const bool online = bit(ctrl->adapter_operations3, 16);
  if (dual && o.targetGiven && !variants) return fail(-1, "Unsupported Command.");
  if (!dual && fwType_ == 3) return fail(-1, "Dual FW update not supported");

  OpenFile file(FileIO::getInstance()->openInputFile(o.path.c_str(), kImageFileLimit));
  if (file.get() == nullptr || size < 0) return fail(-1, "Image file " + o.path + " open failed");
  if (!dual && o.targetGiven) return fail(-1, "Dual FW update not supported");
  if (o.resetNow && !online) return fail(-1, "Online FW update not supported");
  uint32_t oem = 0;
  const uint32_t oemStatus = adapter->getOem(&oem);
  if (oemStatus != 0) return fail(static_cast<int32_t>(oemStatus), kNoCtrlInfo);
  if (findFlashHdrList(file.get(), static_cast<uint32_t>(size)) != 0) {
    return fail(-1, kInvalidImage);
  }

  bool compared = false;
  bool packageCompared = false;
  std::string current, next;
  if (!(o.noSigCheck && o.noVerCheck)) {
    if (!o.noSigCheck && headers_->get(0)->check_word != ctrl->image_check_word) {
      return fail(-1, "checkword not matched. Image file is invalid!!!");
    }
    if (!o.noVerCheck) {
      const int32_t verdict = compareVersions(info, dual && o.targetGiven && o.target == 2,
                                              o.force, &compared, &packageCompared, &current,
                                              &next);
      if (responsePrinted) return verdict;
      if (verdict != 0) return fail(-1, kNotNewer);
    }
  }

  // The transaction.
  status = logged("close before open", adapter->closeFlash());
  for (uint32_t attempt = 0; attempt < kOpenAttempts; ++attempt) {
    status = logged("open", adapter->openFlash(static_cast<uint32_t>(size)));
    if (status == 0) break;
    printConsoleNote("Controller FLASH Open Failed. Retrying...\n");
    System::getInstance()->sleep(kOpenRetrySeconds);
  }
  if (status != 0) {
    switch (status) {
      case kFwNoFlashMemory:
        return fail(status, "Firmware Failed to Allocate Memory for Flash. Stop!!!");
      case kFwFlashInUse:
        return fail(status, "Flash download is already in progress. Stop!!!");
      case kFwPreservedCache: {
        char text[128];
        std::snprintf(text, sizeof text,
                      "Controller has preserved cache for offline or missing %s's.",
                      Resource::getInstance()->strVdObj);
        return fail(status, text);
      }
      default: return fail(status, getfwerrordescription(status));
    }
  }

  status = downloadFile(file.get(), static_cast<uint32_t>(size));
  file.close();
  if (status != 0) {
    const int32_t closed = logged("close", adapter->closeFlash());
    // A failed chunk keeps its own status; a read error has no description of its own.
    if (status != -1) return fail(status, "Failed to Download Flash. Stop!!!");
    if (closed != 0) return fail(closed, "CTRL_FLASH_FW_CLOSE failed");
    return kStatusSignedFailure;
  }

  status = getCtrlInfo(controller, info);
  if (status != 0) return closeAfterFailure(fail(status, kNoCtrlInfo));
  printCtMessage(0x3180D);
  std::fflush(stdout);

  uint8_t runNow = 0, mode = 0, target = 0;
  if (o.force) {
    if (!bit(ctrl->adapter_operations4, 15)) {
      return closeAfterFailure(fail(-1, "FW force flash is not supported"));
    }
    mode = 1;
  }
  if ((ctrl->adapter_operations5 & 0x0200) != 0) {
    if (o.targetGiven) target = o.target;
    if (fwType_ == 3) mode = 2;
  }
  if (o.resetNow) {
    if (!bit(ctrl->adapter_operations3, 16)) {
      return closeAfterFailure(fail(-1, "Online FW update not supported"));
    }
    runNow = 1;
  }
  status = logged("flash", adapter->flashDownloaded(runNow, mode, target));
  bool shutdownRequired = false;
  if (status == kFwShutdownRequired) {
    shutdownRequired = true;
    status = 0;
  }
  if (status != 0) {
    std::string text;
    if (o.resetNow && status == kFwImageNotSupported) {
      text = "flash image is not supported\n";
    } else if (o.resetNow && status == kFwNoOnlineReset) {
      text = "Online FW update is not possible.Please reboot the system for the changes to take "
             "effect\n";
    } else if (status == kFwDisablesReordering || (!o.resetNow && status == kFwImageNotSupported)) {
      text = getfwerrordescription(status) + (o.force ? "." : ", Try force.");
    } else {
      text = getfwerrordescription(status);
    }
    // The controller keeps nothing of a refused flash open.
    return closeAfterFailure(fail(status, text));
  }

  std::string message;
  if (shutdownRequired) {
    message = "F/W Flash Completed. Please shutdown the system for the changes to take effect";
  } else if (o.resetNow) {
    message = "F/W Flash Completed.";
  } else {
    message = "F/W Flash Completed. Please reboot the system for the changes to take effect";
  }
  if (!o.noVerCheck && compared) {
    (*responseData)[packageCompared ? "Current package version" : "Current FW version"] =
        json::String(current);
    (*responseData)[packageCompared ? "New package version" : "New FW version"] =
        json::String(next);
  }
  showDetailedStatus = false;
  return handleOuput(0, message);
}
