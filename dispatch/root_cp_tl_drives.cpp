// The drive lists of the library's adapters (IT and IR3): the command's enclosure and slot
// options resolved into library device ids, from the adapter's drive list sorted by
// enclosure and slot, with the rows of the names that find nothing.
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "access/controller.h"
#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "core/app_log.h"
#include "core/status.h"
#include "data/it/it_drive_ops.h"
#include "data/it/it_utils.h"
#include "dispatch/cp_controller.h"
#include "dispatch/drive_path.h"
#include "dispatch/root_cp.h"
#include "wire/vki/vx_encl_list.h"

namespace {

const uint16_t kNoDevice = 0xFFFF;
const int32_t kNothingFound = -1;
using drive_path::kNoEnclosure;

// The adapter's sorted drive table as the drive path takes it: the drives of an enclosure
// (an enclosure's own device is no drive of it) or of none, in table order.
class LibraryDrives : public drive_path::DriveSource {
 public:
  LibraryDrives(const TlDriveRecord *table, uint16_t count, ArrayList<unsigned short> *ids)
      : table_(table), count_(count), ids_(ids), start_(ids->getCount()) {}

  bool takeAll(uint16_t encl) override { return collect(encl, true, 0); }
  bool takeSlot(uint16_t encl, int32_t slot) override { return collect(encl, false, slot); }
  bool anyTaken() const override { return ids_->getCount() != start_; }

 private:
  bool collect(uint16_t encl, bool anySlot, int32_t slot) {
    bool found = false;
    for (uint16_t i = 0; i < count_; ++i) {
      const TlDriveRecord &d = table_[i];
      if (d.enclDeviceIdCopy != encl || d.deviceId == kNoDevice) continue;
      if (encl != kNoEnclosure && d.deviceId == encl) continue;
      if (!anySlot && (d.slotNumber & 0xFF) != slot) continue;
      ids_->add(d.deviceId);
      found = true;
    }
    return found;
  }

  const TlDriveRecord *table_;
  uint16_t count_;
  ArrayList<unsigned short> *ids_;
  uint16_t start_;
};

// The named enclosures of the drive path: 0, -1 when none of those that answer holds a drive
// (printed), or the status of the last enclosure's test. An enclosure that does not answer
// gets one row and none of its slots is searched; *notFound tells of the last one.
int32_t namedEnclosures(uint32_t type, uint32_t ctrlId, const drive_path::DrivePath &path,
                        drive_path::DrivePathWalk &walk, const drive_path::DriveSource &source, uint8_t *notFound) {
  int32_t status = 0;
  bool searched = false;
  for (int32_t value : path.enclosures) {
    status = VWCliRootCp::GetEnclConfigInfo(type, static_cast<uint32_t>(value), ctrlId);
    *notFound = 0;
    if (status != 0) {
      *notFound = 1;
      walk.row(path.allSlots || path.slots.empty() ? walk.name("/c%d/e%d/sall", value)
                                                   : walk.name("/c%d/e%d/s%d", value, path.slots[0]),
               "Enclosure " + std::to_string(value) + " not found");
      continue;
    }
    searched = true;
    walk.enclosure(static_cast<uint16_t>(value), true);
  }
  // Only after the last enclosure: the drives of every named enclosure count. Enclosures that
  // are all missing leave their rows and the last one's status to the caller.
  if (searched && !source.anyTaken()) return walk.nothingFound("/c%d/sALL");
  return status;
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

  const drive_path::DrivePath path = drive_path::DrivePath::of(command);
  // Without an enclosure option the drives are the ones in no enclosure.
  const int32_t firstEnclosure = path.enclosures.empty() ? kNoEnclosure : path.enclosures[0];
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
         firstEnclosure, path.allEnclosures, path.allSlots);
  LibraryDrives source(tlDriveTable, tlDriveCount, deviceIds);
  drive_path::DrivePathWalk walk(*this, path, source);

  if (path.allEnclosures) {
    if (enclList->count == 0) {
      handleOuput(1, "No Enclosure found.");
      return kNothingFound;
    }
    for (uint32_t i = 0; i < enclList->count; ++i) walk.enclosure(enclList->encl[i].device_id, true);
    return 0;
  }
  if (firstEnclosure == kNoEnclosure) return walk.direct("/c%d/sall");
  return namedEnclosures(type, ctrlId, path, walk, source, &enclNotFound);
}
