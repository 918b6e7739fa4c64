#include "commands/firmware/ct_gg_flash_cp.h"

#include <cstring>
#include <memory>
#include <new>

#include "access/controller.h"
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

int32_t CtGGFlashCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering CtGGFlashCp::process");
  if (command == nullptr) return finish(-1, "Un-supported command");
  kit::Session session;
  if (!session.find(controller)) return finish(-1, "Memory Allocation Failed");
  const uint32_t refreshed = session.manager->initialize();
  if (refreshed != 0) return static_cast<int32_t>(refreshed);
  if (session.askAdapter() != 0) return finish(-1, kit::kNoAdapterText);
  Adapter *adapter = session.adapter;

  const KeyValueList options(*command);
  const bool resetNow = options.countKey(TOKEN_RESETNOW) > 0;
  const bool noSigCheck = options.countKey(TOKEN_NOSIGCHK) > 0;
  const bool noVerCheck = options.countKey(TOKEN_NOVERCHK) > 0;
  if (options.countKey(TOKEN_FILEPATH) == 0) return finish(-1, "File option is missing");
  const std::string path = options.findKey(TOKEN_FILEPATH, 0)->getValue();
  if (path.empty()) return finish(-1, "source file name is missing");

  if (image_.readFile2Buffer(path.c_str()) == nullptr) return finish(-1, "Read File failed");
  if (image_.getFlashHeadersInMem() == 0) return finish(-1, "Invalid file");
  FlashHdrRecord &h = image_.record(0);
  const std::string type = flashHdrType(h.header);

  uint8_t info[sizeof(VX_CTRL_INFO)];
  int32_t status = getCtrlInfo(controller, info);
  if (status != 0) {
    addRow(type, getfwerrordescription(status), status, "-", "-");
    return finish(status, getfwerrordescription(status));
  }
  const VX_CTRL_INFO *ctrl = reinterpret_cast<const VX_CTRL_INFO *>(info);
  if (resetNow && ((ctrl->adapter_operations3 >> 16) & 1) == 0) {
    return finish(-1, "Reset now is not supported\n");
  }
  if (image_.getCount() > 1 || type != "BQMI") {
    addRow(type, "Invalid Image", -1, "-", "-");
    return finish(-1, std::string());
  }

  uint8_t *buffer = image_.buffer();
  const uint32_t fileSize = image_.bufferSize();
  uint8_t *headerInBuffer = buffer + h.offset;
  const uint32_t room = fileSize - h.offset;  // bytes from the header to the end of the file
  const bool extended = h.header.ext_marker == kFlashHdrExtMarker;
  uint32_t flashLength = 0;
  uint32_t vpdLength = 0;
  if (extended) {
    std::memcpy(imageVersion_, h.header.gg_module_version, sizeof h.header.gg_module_version);
    flashLength = h.header.gg_flash_length;
    vpdLength = h.header.gg_vpd_length;
    // The firmware must lie in the file and hold its header; the VPD must follow it inside
    // the file. An image that breaks either is refused before anything is read from it.
    const bool firmwareFits = flashLength == 0 || (flashLength >= kFlashHdrSize && flashLength <= room);
    const bool vpdFits = flashLength == 0 || flashLength == room || vpdLength <= room - flashLength;
    if (!firmwareFits || !vpdFits) {
      addRow(type, "Invalid Image", -1, "-", "-");
      return finish(-1, std::string());
    }
    std::memset(headerInBuffer + kGgFieldsOffset, 0, kGgFieldsLength);
  }

  if (!noSigCheck && h.header.check_word != ctrl->image_check_word) {
    addRow(type, "Invalid Check Word", -1, "-", "-");
    return finish(-1, std::string());
  }

  if (extended) {
    extractModuleVersion(imageVersion_, imageModel_, imageRevision_);
    if (getGGDesign(controller) != 0) {
      addRow(type, getfwerrordescription(-1), -1, "-", "-");
      return finish(-1, std::string());
    }
    if (!noVerCheck) {
      const std::string module = moduleModel_;
      const std::string imageModel = imageModel_;
      if (module.size() < 4) {
        addRow(type, "Empty ModuleVersion", -1, imageVersion_, "-");
        return finish(-1, "Update adapter firmware (or) try fwtype=0");
      }
      const std::string tail = imageModel.size() > module.size()
                                   ? imageModel.substr(imageModel.size() - module.size())
                                   : imageModel;
      if (ctrl->memory_size > flash_product::kSubstitutionMemoryMb &&
          oneOf(module, flash_product::kInstalledModules)) {
        if (!oneOf(tail, flash_product::kReplacementModules)) {
          addRow(type, "Module version mismatch", -1, imageVersion_, moduleVersion_);
          return finish(-1, std::string());
        }
      } else {
        if (tail != module) {
          addRow(type, "Module version doesn't match", -1, imageVersion_, moduleVersion_);
          return finish(-1, std::string());
        }
        if (std::strcmp(imageRevision_, moduleRevision_) <= 0) {
          addRow(type, "Doesn't need update", -1, imageVersion_, moduleVersion_);
          return finish(-1, std::string());
        }
      }
    }
  }

  if (flashLength != 0) {
    putU32(headerInBuffer + 24, flashLength);
    h.header.size = flashLength;
    putU32(headerInBuffer + kCrcFieldOffset, componentCrc(headerInBuffer, flashLength));
  }

  status = image_.FlashImage(h, controller);
  if (status != 0) {
    addRow(type, "Firmware update failed", status, imageVersion_, moduleVersion_);
    return finish(status, getfwerrordescription(status));
  }
  addRow(type, resetNow ? "Firmware updated" : "Firmware updated, reboot required", 0,
         imageVersion_, moduleVersion_);

  if (extended && flashLength != 0 && flashLength < room) {
    status = updateGGvpd(headerInBuffer + flashLength, vpdLength, controller);
    if (status != 0) {
      addRow(type, "VPD update failed", status, "-", "-");
      return finish(status, getfwerrordescription(status));
    }
    addRow(type, "VPD updated", 0, "-", "-");
  }
  if (resetNow) adapter->adpRestart(1);
  return finish(0, std::string());
}
