// The drive lists of the library's adapters (IT and IR3): the command's enclosure and slot
// options resolved into library device ids, from the adapter's drive list sorted by
// enclosure and slot, with the rows of the names that find nothing.
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "access/controller.h"
#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "core/app_log.h"
#include "core/status.h"
#include "data/it/it_drive_ops.h"
#include "data/it/it_utils.h"
#include "dispatch/cp_controller.h"
#include "dispatch/root_cp.h"
#include "wire/vki/vx_encl_list.h"

namespace {

const int32_t kAllObjects = TOKEN_OBJ_ALL;
const uint16_t kNoEnclosure = 0xFFFF;
const uint16_t kNoDevice = 0xFFFF;
const int32_t kNotFound = -1;
const int32_t kNothingFound = -1;

// The values of one option key as numbers.
std::vector<int32_t> optionValues(CmdObject *command, uint16_t key) {
  std::vector<int32_t> values;
  const KeyValueList options(*command);
  for (int32_t i = 0; i < options.getCount(key); ++i) {
    KeyValue *value = options.getValue(key, static_cast<uint32_t>(i));
    values.push_back(value != nullptr ? value->getIntValue() : 0);
  }
  return values;
}

// A slot the user names is a slot only within 0 to 255: a larger number must not wrap onto
// another slot.
bool isSlotNumber(int32_t value) { return value >= 0 && value <= 255; }

std::string name(const char *pattern, int32_t a, int32_t b = 0, int32_t c = 0) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, a, b, c);
  return text;
}

}  // namespace

int32_t VWCliRootCp::GetEnclConfigInfo(uint32_t ctrlType, uint32_t enclId, uint32_t ctrlId) {
  appLog(AppLogLevel::INFO, "Entering VWCliRootCp::GetEnclConfigInfo ctrlType=%d, ctrlId=%d enclID=%d",
         ctrlType, ctrlId, enclId);
  // An id beyond 16 bits names no enclosure.
  if (enclId > 0xFFFF) return kStatusSignedFailure;
  return ITDriveOps::readEnclConfig(ctrlType, ctrlId, static_cast<uint16_t>(enclId));
}

int32_t VWCliRootCp::buildTlDriveTable(const VX_PD_LIST &list) {
  releaseTlDriveTable();
  const std::vector<TlDriveRecord> sorted = ITDriveOps::sortedDriveTable(list);
  if (sorted.empty()) return 0;
  tlDriveTable = new (std::nothrow) TlDriveRecord[sorted.size()];
  if (tlDriveTable == nullptr) return kStatusSignedFailure;
  for (size_t i = 0; i < sorted.size(); ++i) tlDriveTable[i] = sorted[i];
  tlDriveCount = static_cast<uint16_t>(sorted.size());
  return 0;
}

void VWCliRootCp::releaseTlDriveTable() {
  delete[] tlDriveTable;
  tlDriveTable = nullptr;
  tlDriveCount = 0;
}

int32_t VWCliRootCp::tlExtractDriveList(CpController *controller, CmdObject *command,
                                        ArrayList<unsigned short> *deviceIds) {
  appLog(AppLogLevel::INFO, "Entering VWCliRootCp::tlExtractDriveList");
  uint32_t type = 0;
  uint32_t ctrlId = 0;
  Controller *device = controller != nullptr ? controller->getController() : nullptr;
  if (command == nullptr || deviceIds == nullptr || !ITUtils::libraryIds(device, &type, &ctrlId)) {
    return kStatusSignedFailure;
  }
  std::vector<uint8_t> buffer(kItPdListSize, 0);
  auto *list = reinterpret_cast<VX_PD_LIST *>(buffer.data());
  int32_t status = ITUtils::GetPdList(type, ctrlId, list, buffer.size());
  appLog(AppLogLevel::EVERYTHING, "VWCliRootCp::tlExtractDriveList GetPdList return with %d", status);
  if (status != 0) return status;
  if (list->count == 0) return kNothingFound;

  const std::vector<int32_t> slots = optionValues(command, TOKEN_OBJ_SLOT);
  const std::vector<int32_t> enclosures = optionValues(command, TOKEN_OBJ_ENCLOSURE);
  const bool allSlots = !slots.empty() && slots[0] == kAllObjects;
  const bool allEnclosures = !enclosures.empty() && enclosures[0] == kAllObjects;
  // Without an enclosure option the drives are the ones in no enclosure.
  const int32_t firstEnclosure = enclosures.empty() ? kNoEnclosure : enclosures[0];

  auto enclList = std::make_unique<VX_ENCL_LIST>();
  status = ITUtils::GetEnclListFunc(type, enclList.get(), ctrlId);
  if (status != 0) return status;
  if (buildTlDriveTable(*list) != 0) return kStatusSignedFailure;
  struct TableRelease {
    VWCliRootCp *cp;
    ~TableRelease() { cp->releaseTlDriveTable(); }
  } release{this};
  appLog(AppLogLevel::EVERYTHING,
         "VWCliRootCp::tlExtractDriveList processing for enclValue=%d, allEnclosures=%d, allSlots=%d",
         firstEnclosure, allEnclosures, allSlots);

  const int32_t ctrl = getCtrlId();
  const uint16_t startCount = deviceIds->getCount();
  // The drives of the enclosure (kNoEnclosure: of none) in the slot, or in any slot.
  auto collect = [&](uint16_t encl, bool anySlot, int32_t slot) {
    bool found = false;
    for (uint16_t i = 0; i < tlDriveCount; ++i) {
      const TlDriveRecord &d = tlDriveTable[i];
      if (d.enclDeviceIdCopy != encl || d.deviceId == kNoDevice) continue;
      // An enclosure's own device is no drive of it.
      if (encl != kNoEnclosure && d.deviceId == encl) continue;
      if (!anySlot && (d.slotNumber & 0xFF) != slot) continue;
      deviceIds->add(d.deviceId);
      found = true;
    }
    return found;
  };
  auto slotsOf = [&](uint16_t encl, bool named) {
    for (int32_t slot : slots) {
      if (isSlotNumber(slot) && collect(encl, false, slot)) continue;
      buildDriveStatusRow(named ? name("/c%d/e%d/s%d", ctrl, encl, slot) : name("/c%d/s%d", ctrl, slot),
                          "Drive not found", kNotFound);
    }
  };
  auto nothingFound = [&](const char *allSlotsName) {
    if (allSlots) buildDriveStatusRow(name(allSlotsName, ctrl), "Drives not found", kNotFound);
    handleOuput(1, "No drive found!");
    return kNothingFound;
  };

  if (allEnclosures) {
    if (enclList->count == 0) {
      handleOuput(1, "No Enclosure found.");
      return kNothingFound;
    }
    for (uint32_t i = 0; i < enclList->count; ++i) {
      const uint16_t encl = enclList->encl[i].device_id;
      if (allSlots) {
        collect(encl, true, 0);
      } else {
        slotsOf(encl, true);
      }
    }
    return 0;
  }

  if (firstEnclosure == kNoEnclosure) {
    if (allSlots) {
      collect(kNoEnclosure, true, 0);
    } else {
      slotsOf(kNoEnclosure, false);
    }
    if (deviceIds->getCount() == startCount) return nothingFound("/c%d/sall");
    return 0;
  }

  status = 0;
  bool searched = false;
  for (int32_t value : enclosures) {
    const uint32_t encl = static_cast<uint32_t>(value);
    status = GetEnclConfigInfo(type, encl, ctrlId);
    enclNotFound = 0;
    if (status != 0) {
      // Its row says it; none of its slots is searched.
      enclNotFound = 1;
      buildDriveStatusRow(allSlots || slots.empty() ? name("/c%d/e%d/sall", ctrl, value)
                                                    : name("/c%d/e%d/s%d", ctrl, value, slots[0]),
                          name("Enclosure %d not found", value), kNotFound);
      continue;
    }
    searched = true;
    if (allSlots) {
      collect(static_cast<uint16_t>(encl), true, 0);
    } else {
      slotsOf(static_cast<uint16_t>(encl), true);
    }
  }
  // Only after the last enclosure: the drives of every named enclosure count. Enclosures that
  // are all missing leave their rows and the last one's status to the caller.
  if (searched && deviceIds->getCount() == startCount) return nothingFound("/c%d/sALL");
  return status;
}
