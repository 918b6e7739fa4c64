#include "commands/firmware/ct_gg_flash_cp.h"

#include <cstring>
#include <memory>
#include <new>

#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/app_log.h"
#include "core/status.h"
#include "dispatch/cp_controller.h"
#include "dispatch/processor_sets.h"
#include "model/adapter.h"
#include "model/raid_manager.h"
#include "wire/vki/ctrl_bbu.h"
#include "wire/vki/flash_product.h"
#include "wire/vki/vx_ctrl_info.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, CtGGFlashCp);

namespace {

constexpr uint32_t kCrcFieldOffset = 56;
constexpr uint32_t kCrcResumeOffset = 60;
constexpr uint32_t kGgFieldsOffset = 78;  // flash length and VPD length, cleared before the flash
constexpr uint32_t kGgFieldsLength = 8;
constexpr uint32_t kVpdHeaderBytes = 7;   // u32 total, three zero bytes

struct CrcTable {
  uint32_t entries[256];
  CrcTable() {
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      entries[n] = c;
    }
  }
};

const CrcTable &crcTable() {
  static const CrcTable table;
  return table;
}

bool isSeparator(char c) { return c == '\0' || c == '.' || c == '-' || c == '_'; }

void putU32(uint8_t *at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

bool oneOf(const std::string &text, const flash_product::ModuleModelGroup &group) {
  return text == group.model || text == group.shortForm;
}

}  // namespace

CtGGFlashCp::CtGGFlashCp() {}

uint32_t CtGGFlashCp::crc32(uint32_t crc, const uint8_t *data, uint32_t length) {
  const CrcTable &table = crcTable();
  for (uint32_t i = 0; i < length && data != nullptr; ++i) {
    crc = (crc >> 8) ^ table.entries[(crc ^ data[i]) & 0xFF];
  }
  return crc;
}

uint32_t CtGGFlashCp::componentCrc(const uint8_t *component, uint32_t size) {
  if (component == nullptr || size < kCrcResumeOffset) return 0;
  const uint32_t crc = crc32(0, component, kCrcFieldOffset);
  return crc32(crc, component + kCrcResumeOffset, size - kCrcResumeOffset);
}

void CtGGFlashCp::extractModuleVersion(const char *text, char *model, char *revision) {
  if (model == nullptr || revision == nullptr) return;
  std::memset(model, 0, 10);
  std::memset(revision, 0, 10);
  if (text == nullptr) return;
  size_t cut = 0;
  while (cut < 8 && !isSeparator(text[cut])) ++cut;
  std::memcpy(model, text, cut);
  if (cut >= 8 || text[cut] == '\0') return;
  for (size_t i = 0; i < 2 && cut + 1 + i < 8 && text[cut + 1 + i] != '\0'; ++i) {
    revision[i] = text[cut + 1 + i];
  }
}

int32_t CtGGFlashCp::getGGDesign(CpController *controller) {
  Adapter *adapter = kit::adapterOf(controller);
  if (adapter == nullptr) return kStatusSignedFailure;
  VX_BBU_DESIGN_INFO design = {};
  const int32_t status = static_cast<int32_t>(adapter->readBbuDesignInfo(&design));
  if (status != 0) return status;
  std::memset(moduleVersion_, 0, sizeof moduleVersion_);
  std::memcpy(moduleVersion_, design.module_version, sizeof design.module_version);
  extractModuleVersion(moduleVersion_, moduleModel_, moduleRevision_);
  return 0;
}

int32_t CtGGFlashCp::updateGGvpd(const uint8_t *vpd, uint32_t length, CpController *controller) {
  if (length > ImageHandler::kMaxImageBytes) return kStatusSignedFailure;
  const uint32_t total = length + kVpdHeaderBytes;
  std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[total]());
  if (!data) return kStatusSignedFailure;
  putU32(data.get(), total);
  if (length > 0 && vpd != nullptr) std::memcpy(data.get() + kVpdHeaderBytes, vpd, length);
  Adapter *adapter = kit::adapterOf(controller);
  if (adapter == nullptr) return kStatusSignedFailure;
  return static_cast<int32_t>(adapter->writeGasGaugeVpd(data.get(), total, length));
}

void CtGGFlashCp::addRow(const std::string &type, const std::string &status, int32_t code,
                         const std::string &imageVersion, const std::string &moduleVersion) {
  json::Object row;
  kit::ResultRow(row)
      .text("Image_Name", type)
      .text("Status", status)
      .text("ImageVersion", imageVersion)
      .text("ModuleVersion", moduleVersion)
      .errCd(code);
  rows_.Insert(row);
}

int32_t CtGGFlashCp::finish(int32_t result, const std::string &description) {
  if (!rows_.Empty()) (*responseData)["Flash Details"] = rows_;
  return handleOuput(result, description);
}

// --- The command's steps --------------------------------------------------------------------

// What one command carries from step to step.
struct CtGGFlashCp::Run {
  bool resetNow = false;
  bool noSigCheck = false;
  bool noVerCheck = false;
  VX_CTRL_INFO ctrl;
  FlashHdrRecord *h = nullptr;  // the one component
  uint8_t *header = nullptr;    // its header in the file's buffer
  uint32_t room = 0;            // bytes from the header to the end of the file
  bool extended = false;        // the header carries the gas gauge's fields
  uint32_t flashLength = 0;
  uint32_t vpdLength = 0;
};

bool CtGGFlashCp::refuse(int32_t result, const std::string &description) {
  ended_ = finish(result, description);
  return false;
}

bool CtGGFlashCp::refuseRow(const std::string &status, int32_t code,
                            const std::string &description, const std::string &imageVersion,
                            const std::string &moduleVersion) {
  addRow(type_, status, code, imageVersion, moduleVersion);
  return refuse(code, description);
}

// The controller's session, the options and the image file with its one component.
bool CtGGFlashCp::admit(CpController *controller, CmdObject *command, Run *run) {
  if (command == nullptr) return refuse(-1, "Un-supported command");
  kit::Session session;
  if (!session.find(controller)) return refuse(-1, "Memory Allocation Failed");
  const uint32_t refreshed = session.manager->initialize();
  if (refreshed != 0) {
    ended_ = static_cast<int32_t>(refreshed);
    return false;
  }
  if (session.askAdapter() != 0) return refuse(-1, kit::kNoAdapterText);
  adapter_ = session.adapter;
  const KeyValueList options(*command);
  run->resetNow = options.countKey(TOKEN_RESETNOW) > 0;
  run->noSigCheck = options.countKey(TOKEN_NOSIGCHK) > 0;
  run->noVerCheck = options.countKey(TOKEN_NOVERCHK) > 0;
  if (options.countKey(TOKEN_FILEPATH) == 0) return refuse(-1, "File option is missing");
  const std::string path = options.findKey(TOKEN_FILEPATH, 0)->getValue();
  if (path.empty()) return refuse(-1, "source file name is missing");
  if (image_.readFile2Buffer(path.c_str()) == nullptr) return refuse(-1, "Read File failed");
  if (image_.getFlashHeadersInMem() == 0) return refuse(-1, "Invalid file");
  run->h = &image_.record(0);
  type_ = flashHdrType(run->h->header);
  return true;
}

// The controller's information, and an image of one gas-gauge component.
bool CtGGFlashCp::checkController(CpController *controller, Run *run) {
  const int32_t status = getCtrlInfo(controller, reinterpret_cast<uint8_t *>(&run->ctrl));
  if (status != 0) {
    return refuseRow(getfwerrordescription(status), status, getfwerrordescription(status));
  }
  if (run->resetNow && ((run->ctrl.adapter_operations3 >> 16) & 1) == 0) {
    return refuse(-1, "Reset now is not supported\n");
  }
  if (image_.getCount() > 1 || type_ != "BQMI") return refuseRow("Invalid Image", -1, "");
  return true;
}

// The firmware must lie in the file and hold its header; the VPD must follow it inside the
// file. An image that breaks either is refused before anything is read from it.
bool CtGGFlashCp::layOut(Run *run) {
  const FlashHdrRecord &h = *run->h;
  run->header = image_.buffer() + h.offset;
  run->room = image_.bufferSize() - h.offset;
  run->extended = h.header.ext_marker == kFlashHdrExtMarker;
  if (!run->extended) return true;
  std::memcpy(imageVersion_, h.header.gg_module_version, sizeof h.header.gg_module_version);
  run->flashLength = h.header.gg_flash_length;
  run->vpdLength = h.header.gg_vpd_length;
  const uint32_t flash = run->flashLength;
  const bool firmwareFits = flash == 0 || (flash >= kFlashHdrSize && flash <= run->room);
  const bool vpdFits = flash == 0 || flash == run->room || run->vpdLength <= run->room - flash;
  if (!firmwareFits || !vpdFits) return refuseRow("Invalid Image", -1, "");
  std::memset(run->header + kGgFieldsOffset, 0, kGgFieldsLength);
  return true;
}

// The check word, and the fitted module against the image's.
bool CtGGFlashCp::checkModule(CpController *controller, const Run &run) {
  if (!run.noSigCheck && run.h->header.check_word != run.ctrl.image_check_word) {
    return refuseRow("Invalid Check Word", -1, "");
  }
  if (!run.extended) return true;
  extractModuleVersion(imageVersion_, imageModel_, imageRevision_);
  if (getGGDesign(controller) != 0) return refuseRow(getfwerrordescription(-1), -1, "");
  if (run.noVerCheck) return true;
  const std::string module = moduleModel_;
  const std::string imageModel = imageModel_;
  if (module.size() < 4) {
    return refuseRow("Empty ModuleVersion", -1, "Update adapter firmware (or) try fwtype=0",
                     imageVersion_);
  }
  const std::string tail = imageModel.size() > module.size()
                               ? imageModel.substr(imageModel.size() - module.size())
                               : imageModel;
  if (run.ctrl.memory_size > flash_product::kSubstitutionMemoryMb &&
      oneOf(module, flash_product::kInstalledModules)) {
    if (oneOf(tail, flash_product::kReplacementModules)) return true;
    return refuseRow("Module version mismatch", -1, "", imageVersion_, moduleVersion_);
  }
  if (tail != module) {
    return refuseRow("Module version doesn't match", -1, "", imageVersion_, moduleVersion_);
  }
  if (std::strcmp(imageRevision_, moduleRevision_) <= 0) {
    return refuseRow("Doesn't need update", -1, "", imageVersion_, moduleVersion_);
  }
  return true;
}

// The component stamped with its length and CRC, flashed, and the VPD after it written.
bool CtGGFlashCp::flash(CpController *controller, Run *run) {
  FlashHdrRecord &h = *run->h;
  if (run->flashLength != 0) {
    putU32(run->header + 24, run->flashLength);
    h.header.size = run->flashLength;
    putU32(run->header + kCrcFieldOffset, componentCrc(run->header, run->flashLength));
  }
  int32_t status = image_.FlashImage(h, controller);
  if (status != 0) {
    return refuseRow("Firmware update failed", status, getfwerrordescription(status),
                     imageVersion_, moduleVersion_);
  }
  addRow(type_, run->resetNow ? "Firmware updated" : "Firmware updated, reboot required", 0,
         imageVersion_, moduleVersion_);
  if (!run->extended || run->flashLength == 0 || run->flashLength >= run->room) return true;
  status = updateGGvpd(run->header + run->flashLength, run->vpdLength, controller);
  if (status != 0) return refuseRow("VPD update failed", status, getfwerrordescription(status));
  addRow(type_, "VPD updated", 0, "-", "-");
  return true;
}

int32_t CtGGFlashCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering CtGGFlashCp::process");
  ended_ = 0;
  Run run;
  const bool flashed = admit(controller, command, &run) && checkController(controller, &run) &&
                       layOut(&run) && checkModule(controller, run) && flash(controller, &run);
  if (!flashed) return ended_;
  if (run.resetNow) adapter_->adpRestart(1);
  return finish(0, std::string());
}
