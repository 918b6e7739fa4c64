/*
 * Flashes a firmware package file to a RAID controller. process runs a chain of steps over one
 * Run: the options are taken, the controller's abilities checked, the package opened and its
 * headers listed, its check word and versions tested, the file sent in chunks, and the sent image
 * flashed. A step returns false to stop the chain, after refuse or end has put the command's
 * result into ended_. From the first close in sendPackage on, the controller's flash transaction
 * is involved, so later failures close it before they return. adapter_, headers_ and fwType_ are
 * set by early steps and relied on by later ones.
 */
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
#include "wire/vki/vx_common.h"
#include "wire/vki/vx_ctrl_info.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, CtFlshCp);

namespace {

constexpr const char *kInvalidImage = "The image file is invalid!!!";
constexpr const char *kNoCtrlInfo = "Failed to get controller information";
constexpr const char *kNotNewer =
    "The image file has older version than or same as that on the controller. The controller "
    "is not flashed";

// n must stay below 32, the width of the word; a larger shift is undefined.
bool bit(uint32_t word, unsigned n) { return ((word >> n) & 1u) != 0; }

// A text field of a record, cut at its terminating zero or at the field's end.
std::string fieldText(const char *field, size_t size) {
  // A field that is filled completely has no terminating zero, so the search for it stops at the
  // field's size.
  return std::string(field, strnlen(field, size));
}

// The digits of a field without its leading zeros.
std::string significant(const char *start, size_t length) {
  // The last digit is kept even when it is a zero: "007" gives "7" and "000" gives "0". An empty
  // run stays empty.
  size_t skip = 0;
  while (skip + 1 < length && start[skip] == '0') ++skip;
  return std::string(start + skip, length - skip);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// What a refused open of the flash transaction means, by firmware status (beside the
// preserved cache, whose text names the virtual drives in the terms in use).
constexpr VxCodeWord kOpenFailures[] = {
    {kFwNoFlashMemory, "Firmware Failed to Allocate Memory for Flash. Stop!!!"},
    {kFwFlashInUse, "Flash download is already in progress. Stop!!!"},
};

}  // namespace

struct CtFlshCp::Options {
  std::string path;
  bool noSigCheck = false;
  bool noVerCheck = false;
  bool resetNow = false;
  bool force = false;
  bool targetGiven = false;
  // 2 for the backup image, 1 for the active one, 0 otherwise; it is sent to the controller only
  // when targetGiven is set and the controller is dual.
  uint8_t target = 0;
};

// The versions a test compared.
struct CtFlshCp::Versions {
  // Stays false when no test applied, and finish then reports no versions.
  bool compared = false;
  // Chooses the labels in finish: package versions when set, firmware versions otherwise.
  bool packageCompared = false;
  std::string current;
  std::string next;
  // Takes the running and the new version: 1 when the new one is not newer, else 0.
  int32_t take(const std::string &running, const std::string &candidate, bool notNewer) {
    compared = true;
    current = running;
    next = candidate;
    return notNewer ? 1 : 0;
  }
};

// The pointers refer to headers owned by headers_ and are valid as long as that list is. cpldSeen
// stays true even after a later header has cleared cpld.
struct CtFlshCp::Components {
  const _FLASH_HDR *app = nullptr;
  const _FLASH_HDR *module = nullptr;
  const _FLASH_HDR *cpld = nullptr;
  bool cpldSeen = false;
};

// Closes the file when the command leaves.
class CtFlshCp::OpenFile {
 public:
  OpenFile() = default;
  // A copy would close the same file a second time.
  OpenFile(const OpenFile &) = delete;
  OpenFile &operator=(const OpenFile &) = delete;
  ~OpenFile() { close(); }
  void reset(FileHandle *file) {
    close();
    file_ = file;
  }
  void close() {
    if (file_ != nullptr) FileIO::getInstance()->close(file_);
    // Cleared so that a second close, by sendPackage and then by the destructor, does nothing.
    file_ = nullptr;
  }
  FileHandle *get() const { return file_; }

 private:
  FileHandle *file_ = nullptr;
};

// What one command carries from step to step.
struct CtFlshCp::Run {
  Options options;
  int32_t size = 0;  // the package file's, -1 when it cannot be measured
  // Holds nothing usable until checkController has read it; flashPackage reads it again just
  // before the flash.
  VX_CTRL_INFO info;
  bool dual = false;
  bool shutdownRequired = false;
  OpenFile file;
  Versions versions;
  const VX_CTRL_INFO &ctrl() const { return info; }
  uint8_t *infoBytes() { return reinterpret_cast<uint8_t *>(&info); }
};

CtFlshCp::CtFlshCp() {}

// The list holds plain pointers, so its headers are deleted one by one before the list itself.
CtFlshCp::~CtFlshCp() {
  if (headers_ != nullptr) {
    for (uint16_t i = 0; i < headers_->getCount(); ++i) delete headers_->get(i);
    delete headers_;
  }
}

// Hands the status back unchanged, so that an adapter call can be wrapped where it is made.
int32_t CtFlshCp::logged(const char *step, uint32_t status) {
  appLog(AppLogLevel::EVERYTHING, "CtFlshCp::%s status=%d", step, static_cast<int>(status));
  return static_cast<int32_t>(status);
}

int32_t CtFlshCp::getFileSize(const char *path) { return imageFileSize(path); }

// Compares two versions number by number and returns 1, 0 or -1. Any non-digit ends a number and
// is itself not compared. "4.10.2" is above "4.9.8", since 10 has more digits than 9, and "4.2"
// equals "4.02". Where one text ends first, the longer is higher: "4.2" is below "4.2.1".
int16_t CtFlshCp::CompareVersion(const char *a, const char *b) {
  // The zeroed buffers and the copy of one byte less than their size keep both texts terminated. A
  // null version counts as empty, and text beyond 127 characters is not compared.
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
    // Decided before the numbers are compared but used only if they are equal, so "5" is still
    // above "4.1".
    int16_t tail = 0;
    if (*pEnd == '\0' && *qEnd != '\0') tail = -1;
    if (*qEnd == '\0' && *pEnd != '\0') tail = 1;
    const bool finished = *pEnd == '\0' || *qEnd == '\0';
    // Unsigned and of any length: more significant digits are the larger number.
    const std::string x = significant(p, static_cast<size_t>(pEnd - p));
    const std::string y = significant(q, static_cast<size_t>(qEnd - q));
    if (x.size() != y.size()) return x.size() > y.size() ? 1 : -1;
    // With equal lengths and no leading zeros, the order of the characters is the order of the
    // numbers.
    const int order = x.compare(y);
    if (order != 0) return order > 0 ? 1 : -1;
    if (finished) return tail;
    p = pEnd + 1;
    q = qEnd + 1;
  }
}

// Takes the first two parts between dashes, skipping repeated dashes and ignoring what follows:
// "12--345-6" gives base "12" and revision "345". When only one part exists the result is false,
// although base has been filled.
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

// Searches within the file size stored by findFlashHdrList, which therefore has to run first. The
// result is null when no header was found.
_FLASH_HDR *CtFlshCp::findFlashHdr(FileHandle *file, uint32_t start, uint32_t length,
                                   uint8_t type) {
  _FLASH_HDR *found = nullptr;
  findFlashHdrInFile(file, fileSize_, start, length, type, &found);
  return found;
}

int32_t CtFlshCp::findFlashHdrList(FileHandle *file, uint32_t size) {
  // Firmware type 1 is the one type whose size need not be a whole number of flash blocks.
  if (fwType_ != 1 && size % kFlashBlockSize != 0) return 1;
  if (headers_ == nullptr) headers_ = new (std::nothrow) ArrayList<_FLASH_HDR *>(4);
  if (headers_ == nullptr) return 1;
  fileSize_ = size;
  if (findFlashHdrListInFile(file, size, headers_) != 0) return 1;
  // Every header's texts must lie inside it, whichever of them a test reads later.
  for (uint16_t i = 0; i < headers_->getCount(); ++i) {
    std::string text;
    // A negative answer for PACKAGE rejects the file; zero means that the header has no such
    // entry, which is allowed.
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

// The caller's failure is returned, whatever the close reports. adapter_ must be set, as it is
// once admit has succeeded.
int32_t CtFlshCp::closeAfterFailure(int32_t status) {
  logged("close", adapter_->closeFlash());
  return status;
}

// The components of the package a version test reads: the first APP or TMMC header ends
// the search; a CPLD header counts while no other header follows it.
CtFlshCp::Components CtFlshCp::findComponents() const {
  Components found;
  for (uint16_t i = 0; i < headers_->getCount(); ++i) {
    const _FLASH_HDR *h = headers_->get(i);
    // Clearing on each turn makes a CPLD header count only when it is the last one looked at: CPLD
    // followed by APP leaves cpld null and cpldSeen true.
    found.cpld = nullptr;
    if (isFlashHdrType(*h, "APP ")) {
      found.app = h;
      break;
    }
    if (isFlashHdrType(*h, "TMMC")) {
      found.module = h;
      break;
    }
    if (isFlashHdrType(*h, "CPLD")) {
      found.cpldSeen = true;
      found.cpld = h;
    }
  }
  return found;
}

// Picks the one component to compare. The result is 0 to go on and 1 when the package is not
// newer; other failures have already been output through handleOuput, which checkPackage
// recognises by responsePrinted.
int32_t CtFlshCp::compareVersions(const VX_CTRL_INFO &info, bool backupTarget, bool force,
                                  Versions *v) {
  Components found = findComponents();
  uint32_t oem = 0;
  Adapter *adapter = kit::adapterOf(currentRaidManager);
  if (found.cpld != nullptr && adapter != nullptr && adapter->getOem(&oem) == 0 && oem == 2) {
    // Only the comparison is dropped for this OEM; cpldSeen still lets the support check below
    // refuse the package.
    found.cpld = nullptr;
  }
  const bool cpldSupported = bit(info.adapter_operations4, 21);
  const bool upgradable = bit(info.hw_present, 14);
  if (found.cpldSeen && cpldSupported && !upgradable) {
    return fail(-1, "UpgradableCPLD is not supported on this controller");
  }
  if (found.app != nullptr) return compareApp(info, *found.app, backupTarget, adapter, v);
  // force skips the CPLD comparison alone; the application and module comparisons do not look at
  // it.
  if (cpldSupported && found.cpld != nullptr && (info.cpld_flags & 1) == 0 && !force) {
    return compareCpld(info, *found.cpld, v);
  }
  if (found.module != nullptr) return compareModule(*found.module, v);
  // With nothing to compare, the package passes and the versions stay unset.
  return 0;
}

// The package's version against the one running (the backup image's, for the backup
// target), else the application's own against the running application's.
int32_t CtFlshCp::compareApp(const VX_CTRL_INFO &info, const _FLASH_HDR &app, bool backupTarget,
                             Adapter *adapter, Versions *v) {
  std::string runningPackage;
  if (backupTarget) {
    char version[33] = {0};
    const uint32_t status = adapter != nullptr ? adapter->getImagePackageVersion(version, 33)
                                               : 0xFFFFFFFFu;
    // The status is output without a text of its own, and the response it leaves keeps
    // checkPackage from calling the package too old.
    if (status != 0) return handleOuput(static_cast<int32_t>(status), std::string());
    runningPackage = version;
  } else {
    runningPackage = fieldText(info.package_version, sizeof info.package_version);
  }
  // Without a running package version, or with an environment offset outside the header, the
  // comparison falls back to the application's own version below.
  if (!runningPackage.empty() && app.env_offset < app.size) {
    std::string value;
    const int found = flashHdrEnvValue(app, "PACKAGE", &value);
    if (found < 0) return fail(-1, kInvalidImage);
    // A header without a PACKAGE entry gives 0 and also falls through to the application's
    // version.
    if (found > 0) {
      v->packageCompared = true;
      const bool notNewer = CompareVersion(value.c_str(), runningPackage.c_str()) <= 0;
      return v->take(runningPackage, value, notNewer);
    }
  }
  // The controller's count is capped at 8, so a larger reported value cannot lead the loop
  // further.
  const uint32_t count = info.image_component_count < 8 ? info.image_component_count : 8;
  for (uint32_t i = 0; i < count; ++i) {
    // Three characters are compared, so any name beginning with APP matches, and the first match
    // decides.
    if (std::strncmp(info.image_component[i].name, "APP", 3) != 0) continue;
    std::string next;
    if (!flashHdrVersion(app, &next)) return fail(-1, kInvalidImage);
    const VX_IMAGE_COMPONENT &running = info.image_component[i];
    const std::string current = fieldText(running.version, sizeof running.version);
    return v->take(current, next, CompareVersion(next.c_str(), current.c_str()) <= 0);
  }
  // The controller listed no application component, so there is nothing to hold the package
  // against and it passes.
  return 0;
}

// A CPLD image of the same base part, by its revision.
int32_t CtFlshCp::compareCpld(const VX_CTRL_INFO &info, const _FLASH_HDR &cpld, Versions *v) {
  const std::string running = fieldText(info.cpld_version, sizeof info.cpld_version);
  std::string candidate;
  std::string runningBase, runningRevision, newBase, newRevision;
  // Both texts must split into base and revision before anything is compared; a part missing on
  // either side refuses the package with a message naming that side.
  if (!flashHdrVersion(cpld, &candidate) || !splitCpldVersion(candidate, &newBase, &newRevision)) {
    return fail(-1, "The Image doesnot have basePart number revision number");
  }
  if (!splitCpldVersion(running, &runningBase, &runningRevision)) {
    return fail(-1, "The controller doesnot report its basePart number revision number");
  }
  if (newBase != runningBase) {
    return fail(-1, "The Image basePart number and controller basePart are different");
  }
  // The arguments are the other way round than in compareApp: the running revision comes first, so
  // a result of 0 or more means that the image is not newer.
  return v->take(running, candidate,
                 CompareVersion(runningRevision.c_str(), newRevision.c_str()) >= 0);
}

// A cache-protection module image against the module fitted.
int32_t CtFlshCp::compareModule(const _FLASH_HDR &module, Versions *v) {
  VX_BBU_DESIGN_INFO design = {};
  // The fitted module's version comes from the battery unit's design record, so this test needs
  // one more request, and its failure ends the comparison.
  const int32_t status = logged("design", adapter_->readBbuDesignInfo(&design));
  if (status != 0) return fail(status, "Get BBU Design Information Failed");
  std::string next;
  if (!flashHdrVersion(module, &next)) return fail(-1, kInvalidImage);
  const std::string current = fieldText(design.module_version, sizeof design.module_version);
  return v->take(current, next, std::strncmp(next.c_str(), current.c_str(), 6) < 0);
}

// Sends exactly size bytes from the start of the file and returns the controller's status for a
// refused chunk, or kStatusSignedFailure for a local failure. The transaction must be open;
// closing it after a failure is left to sendPackage.
int32_t CtFlshCp::downloadFile(FileHandle *file, uint32_t size) {
  FileIO *io = FileIO::getInstance();
  std::unique_ptr<uint8_t[]> chunk(new (std::nothrow) uint8_t[kChunkBytes]);
  if (!chunk) return kStatusSignedFailure;
  // The file position is wherever earlier reads left it, so sending starts with a return to the
  // beginning.
  if (io->seek(file, 0, 0) != 0) return kStatusSignedFailure;
  uint32_t sent = 0;
  uint32_t shown = 0;
  bool readError = false;
  while (sent < size) {
    const uint32_t wanted = size - sent < kChunkBytes ? size - sent : kChunkBytes;
    const uint64_t got = io->read(chunk.get(), 1, wanted, file);
    // A short read that delivered something without an error is accepted, and the loop asks for
    // the rest. Nothing read at all means that the file ended before its measured size.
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
    // For a 1000-byte file with 120 bytes sent, 12000 exceeds 5000 and 10000 but not 15000, so the
    // line jumps from 0 to 10. It stops at 95; the closing message stands for the rest. The
    // product is formed in 64 bits because sent times 100 exceeds 32 bits from about 43 million
    // bytes.
    if (reached != shown) {
      shown = reached;
      printCtText("\r%u %%  Download Completed", shown);
      // The progress text ends without a newline, so it is flushed to appear at once.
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

// --- The command's steps --------------------------------------------------------------------

bool CtFlshCp::refuse(int32_t status, const std::string &text) {
  ended_ = fail(status, text);
  return false;
}

// Stops the chain without output, for a result already reported or one that has no text.
bool CtFlshCp::end(int32_t status) {
  ended_ = status;
  return false;
}

// The command's own options, the controller's session and the options of the flash.
bool CtFlshCp::admit(CpController *controller, CmdObject *command, Run *run) {
  if (command == nullptr) return refuse(-1, "Un-supported command");
  const KeyValueList options(*command);
  if (options.countKey(TOKEN_BIOS) > 0 || options.countKey(TOKEN_EFIBIOS) > 0 ||
      options.countKey(TOKEN_FCODE) > 0) {
    return refuse(-1, "Un-supported command");
  }
  kit::Session session;
  if (!session.find(controller)) return refuse(-1, "Memory Allocation Failed");
  // The manager is refreshed before the adapter is asked for, and a failure here returns its
  // status without a message.
  const uint32_t refreshed = session.manager->initialize();
  if (refreshed != 0) return end(static_cast<int32_t>(refreshed));
  if (session.askAdapter() != 0) return refuse(-1, Resource::getInstance()->getString(60));
  adapter_ = session.adapter;
  if (options.countKey(TOKEN_FILEPATH) == 0) return refuse(-1, "File option is missing");
  Options &o = run->options;
  o.path = options.findKey(TOKEN_FILEPATH, 0)->getValue();
  if (o.path.empty()) return refuse(-1, "source file name is missing");
  o.noSigCheck = options.countKey(TOKEN_NOSIGCHK) > 0;
  o.noVerCheck = options.countKey(TOKEN_NOVERCHK) > 0;
  o.resetNow = options.countKey(TOKEN_RESETNOW) > 0;
  o.force = options.countKey(TOKEN_FORCE) > 0;
  o.targetGiven = options.countKey(TOKEN_DUAL) > 0 || options.countKey(TOKEN_ACTIVE) > 0 ||
                  options.countKey(TOKEN_BACKUP) > 0;
  // Backup wins when several targets are named, then active; dual alone gives 0.
  o.target = options.countKey(TOKEN_BACKUP) > 0 ? 2 : (options.countKey(TOKEN_ACTIVE) > 0 ? 1 : 0);
  // A failed measurement is only recorded here; checkController or openPackage refuses it,
  // depending on the firmware type.
  run->size = getFileSize(o.path.c_str());
  fwType_ = 0;
  if (options.countKey(TOKEN_FWTYPE) > 0) {
    const int32_t type = options.findKey(TOKEN_FWTYPE, 0)->getIntValue();
    // Values other than 0, 1 and 3 become 4, which checkController refuses as invalid. Testing
    // before the cast keeps a value such as 257 from shrinking to 1.
    fwType_ = (type == 0 || type == 1 || type == 3) ? static_cast<uint8_t>(type) : 4;
  }
  return true;
}

// The firmware type, the file's size and what the controller supports of the flash asked.
bool CtFlshCp::checkController(CpController *controller, Run *run) {
  const Options &o = run->options;
  if (fwType_ == 4) return refuse(-1, "Invalid FW Type");
  // Types 1 and 3 skip this test, so for them an unmeasured size is caught in openPackage.
  if (fwType_ != 1 && fwType_ != 3 && (run->size < 0 || run->size % kFlashBlockSize != 0)) {
    return refuse(17, "Failed to validate Image file " + o.path);
  }
  const bool variants = kVariantBuildOne || kVariantBuildTwo;
  if (fwType_ == 3 && !variants) return refuse(-1, "Unsupported Command.");
  const int32_t status = getCtrlInfo(controller, run->infoBytes());
  if (status != 0) return refuse(status, kNoCtrlInfo);
  const VX_CTRL_INFO &ctrl = run->ctrl();
  // The same bit is tested again in flashPackage, on freshly read information.
  run->dual = (ctrl.adapter_operations5 & 0x0200) != 0;
  if (run->dual && o.targetGiven && !variants) return refuse(-1, "Unsupported Command.");
  if (!run->dual && fwType_ == 3) return refuse(-1, "Dual FW update not supported");
  return true;
}

// The package opened and its components found.
bool CtFlshCp::openPackage(Run *run) {
  const Options &o = run->options;
  run->file.reset(FileIO::getInstance()->openInputFile(o.path.c_str(), kImageFileLimit));
  // A negative size must be refused before the cast to unsigned below, where it would become a
  // huge length.
  if (run->file.get() == nullptr || run->size < 0) {
    return refuse(-1, "Image file " + o.path + " open failed");
  }
  if (!run->dual && o.targetGiven) return refuse(-1, "Dual FW update not supported");
  if (o.resetNow && !bit(run->ctrl().adapter_operations3, 16)) {
    return refuse(-1, "Online FW update not supported");
  }
  uint32_t oem = 0;
  // Only the status matters here: a controller that cannot answer stops the command.
  // compareVersions asks again when it needs the value.
  const uint32_t oemStatus = adapter_->getOem(&oem);
  if (oemStatus != 0) return refuse(static_cast<int32_t>(oemStatus), kNoCtrlInfo);
  if (findFlashHdrList(run->file.get(), static_cast<uint32_t>(run->size)) != 0) {
    return refuse(-1, kInvalidImage);
  }
  return true;
}

// The check word and the versions, unless the command skips them.
bool CtFlshCp::checkPackage(Run *run) {
  const Options &o = run->options;
  if (o.noSigCheck && o.noVerCheck) return true;
  // The check word of the first header stands for the whole package, so openPackage must have
  // filled the list.
  if (!o.noSigCheck && headers_->get(0)->check_word != run->ctrl().image_check_word) {
    return refuse(-1, "checkword not matched. Image file is invalid!!!");
  }
  if (o.noVerCheck) return true;
  // Only an explicit backup target on a dual controller is compared with the backup image;
  // otherwise the running version is used.
  const bool backupTarget = run->dual && o.targetGiven && o.target == 2;
  const int32_t verdict = compareVersions(run->ctrl(), backupTarget, o.force, &run->versions);
  // Tested before the verdict, because a comparison that failed has already given its own message,
  // and the text about an older version would be wrong for it.
  if (responsePrinted) return end(verdict);
  if (verdict != 0) return refuse(-1, kNotNewer);
  return true;
}

// The transaction opened (three attempts, 30 s apart) and the file sent into it.
bool CtFlshCp::sendPackage(Run *run) {
  // The result is logged only and does not keep the open below from being tried.
  logged("close before open", adapter_->closeFlash());
  int32_t status = 0;
  for (uint32_t attempt = 0; attempt < kOpenAttempts; ++attempt) {
    status = logged("open", adapter_->openFlash(static_cast<uint32_t>(run->size)));
    if (status == 0) break;
    printConsoleNote("Controller FLASH Open Failed. Retrying...\n");
    System::getInstance()->sleep(kOpenRetrySeconds);
  }
  if (status != 0) return refuse(status, openFailureText(status));
  status = downloadFile(run->file.get(), static_cast<uint32_t>(run->size));
  // Nothing reads the file after this point, so it is closed before the flash, whether the
  // download succeeded or not.
  run->file.close();
  if (status == 0) return true;
  const int32_t closed = logged("close", adapter_->closeFlash());
  // A failed chunk keeps its own status; a read error has no description of its own.
  if (status != -1) return refuse(status, "Failed to Download Flash. Stop!!!");
  // After a local failure, a close that also fails supplies the status and text; otherwise
  // downloadFile's own output has to do.
  if (closed != 0) return refuse(closed, "CTRL_FLASH_FW_CLOSE failed");
  return end(kStatusSignedFailure);
}

std::string CtFlshCp::openFailureText(int32_t status) const {
  // Handled apart from the table because its text is built at run time.
  if (status == kFwPreservedCache) {
    char text[128];
    std::snprintf(text, sizeof text, "Controller has preserved cache for offline or missing %s's.",
                  Resource::getInstance()->strVdObj);
    return text;
  }
  const char *text = vxWordOf(kOpenFailures, static_cast<uint32_t>(status), nullptr);
  return text != nullptr ? std::string(text) : getfwerrordescription(status);
}

// The flash of what was sent: reset now, force or the boot block, the dual-image target, as
// the controller, read again, supports them. A refused flash closes the transaction.
bool CtFlshCp::flashPackage(CpController *controller, Run *run) {
  const Options &o = run->options;
  // This and the later refusals come after the download, so they output their message first and
  // then close the transaction; end is used because fail has already reported.
  int32_t status = getCtrlInfo(controller, run->infoBytes());
  if (status != 0) return end(closeAfterFailure(fail(status, kNoCtrlInfo)));
  printCtMessage(0x3180D);
  std::fflush(stdout);
  const VX_CTRL_INFO &ctrl = run->ctrl();
  uint8_t runNow = 0, mode = 0, target = 0;
  if (o.force) {
    if (!bit(ctrl.adapter_operations4, 15)) {
      return end(closeAfterFailure(fail(-1, "FW force flash is not supported")));
    }
    mode = 1;
  }
  // Type 3 sets mode 2 even where force had set 1. On a controller without dual images the target
  // stays 0.
  if ((ctrl.adapter_operations5 & 0x0200) != 0) {
    if (o.targetGiven) target = o.target;
    if (fwType_ == 3) mode = 2;
  }
  if (o.resetNow) {
    if (!bit(ctrl.adapter_operations3, 16)) {
      return end(closeAfterFailure(fail(-1, "Online FW update not supported")));
    }
    runNow = 1;
  }
  status = logged("flash", adapter_->flashDownloaded(runNow, mode, target));
  // This status counts as a success and only changes the closing message.
  run->shutdownRequired = status == kFwShutdownRequired;
  if (status == 0 || run->shutdownRequired) return true;
  // The controller keeps nothing of a refused flash open.
  return end(closeAfterFailure(fail(status, flashFailureText(status, o))));
}

std::string CtFlshCp::flashFailureText(int32_t status, const Options &o) const {
  if (o.resetNow && status == kFwImageNotSupported) return "flash image is not supported\n";
  if (o.resetNow && status == kFwNoOnlineReset) {
    return "Online FW update is not possible.Please reboot the system for the changes to take "
           "effect\n";
  }
  // With resetNow an unsupported image was answered above, so force is suggested for it only
  // without that option, and not when force was already given.
  if (status == kFwDisablesReordering || (!o.resetNow && status == kFwImageNotSupported)) {
    return getfwerrordescription(status) + (o.force ? "." : ", Try force.");
  }
  return getfwerrordescription(status);
}

int32_t CtFlshCp::finish(const Run &run) {
  const Options &o = run.options;
  std::string message;
  // Tested first: a required shutdown is announced even when a reset was asked for.
  if (run.shutdownRequired) {
    message = "F/W Flash Completed. Please shutdown the system for the changes to take effect";
  } else if (o.resetNow) {
    message = "F/W Flash Completed.";
  } else {
    message = "F/W Flash Completed. Please reboot the system for the changes to take effect";
  }
  const Versions &v = run.versions;
  // Both conditions matter: the comparison may have been skipped by option, or may have found
  // nothing to compare.
  if (!o.noVerCheck && v.compared) {
    (*responseData)[v.packageCompared ? "Current package version" : "Current FW version"] =
        json::String(v.current);
    (*responseData)[v.packageCompared ? "New package version" : "New FW version"] =
        json::String(v.next);
  }
  showDetailedStatus = false;
  return handleOuput(0, message);
}

int32_t CtFlshCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering CtFlshCp::process");
  controller_ = controller;
  ended_ = 0;
  // Owns the open file, so a return after any step closes it.
  Run run;
  // The order is binding: admit sets adapter_, checkController fills the controller information,
  // and openPackage lists the headers that checkPackage reads. The first false skips the remaining
  // steps.
  const bool flashed = admit(controller, command, &run) && checkController(controller, &run) &&
                       openPackage(&run) && checkPackage(&run) && sendPackage(&run) &&
                       flashPackage(controller, &run);
  return flashed ? finish(run) : ended_;
}
