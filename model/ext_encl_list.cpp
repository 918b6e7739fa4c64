/*
 * Reads a controller's enclosure records, in the plain or the extended format, into one common
 * entry form and keeps them in two tables. buildEnclList fills the table of all records;
 * extractEnclosureList fills a second one, from which duplicate paths to a partner enclosure can
 * be dropped. The getters take an index but no controller, so they answer for whichever controller
 * their table was last filled for, and the matching build must come first. Both builds share one
 * health flag, which a copied record with a nonzero status clears.
 */
#include "model/ext_encl_list.h"

#include <cstring>
#include <new>

#include "core/app_log.h"
#include "model/adapter.h"
#include "model/raid_manager.h"
#include "wire/vki/list_views.h"
#include "wire/vki/vx_encl_list.h"
#include "wire/vki/vx_pd_info.h"

namespace {

ExtEnclList *&overridden() {
  static ExtEnclList *list = nullptr;
  return list;
}

constexpr uint16_t kNoDevice = 0xFFFF;
// The getters take and return eight-bit indexes and counts, so 255 is the largest count they can
// express.
constexpr uint16_t kMaxEntries = 255;

// The fields both record formats name alike.
template <class Record>
ExtEnclEntry sharedFields(const Record &r) {
  ExtEnclEntry e;
  e.deviceId = r.device_id;
  e.slotCount = r.slot_count;
  e.psuCount = r.psu_count;
  e.fanCount = r.fan_count;
  e.tempSensorCount = r.temp_sensor_count;
  e.alarmCount = r.alarm_count;
  e.simCount = r.sim_count;
  e.status = r.status;
  e.enclType = r.encl_type;
  e.enclSubtype = r.encl_subtype;
  e.connector = r.connector;
  e.pdCount = r.pd_count;
  return e;
}

ExtEnclEntry fromExtended(const VX_ENCL_EXT_INFO &r) {
  ExtEnclEntry e = sharedFields(r);
  // The extended format's position takes the place of the plain format's level, so the later
  // comparison by enclLevel works on either.
  e.enclLevel = r.position;
  e.typeDetail = r.position_kind;
  return e;
}

} // namespace

ExtEnclEntry plainEnclEntry(const VX_ENCL_INFO &r) {
  ExtEnclEntry e = sharedFields(r);
  e.enclLevel = r.encl_level;
  return e;
}

// The controller's enclosure records as entries, in its order, whichever format it uses.
struct ExtEnclList::Records {
  ExtEnclEntry entries[kMaxEntries];
  uint16_t count = 0;
};

// The controller is not used: all controllers share one list object.
ExtEnclList *ExtEnclList::getInstance(Controller *) {
  static ExtEnclList builtIn;
  return overridden() != nullptr ? overridden() : &builtIn;
}

ExtEnclList *ExtEnclList::overrideInstance(ExtEnclList *list) {
  ExtEnclList *previous = overridden();
  overridden() = list;
  // The caller gets the former override back and can restore it later; passing null returns to the
  // built-in list.
  return previous;
}

ExtEnclList::ExtEnclList() = default;
ExtEnclList::~ExtEnclList() = default;

void ExtEnclList::startFor(Controller *controller) {
  // Health is reset only on a change of controller, so filling the second table for the same
  // controller keeps a fault the first one found.
  if (controller != builtFor_) healthy_ = 1;
  builtFor_ = controller;
}

int32_t ExtEnclList::readRecords(Controller *controller, Records *records) {
  RaidManager *manager = RaidManager::getInstance(controller);
  Adapter *adapter = nullptr;
  if (manager == nullptr || manager->getAdapter(&adapter) != 0 || adapter == nullptr) return -1;
  extended_ = adapter->isSupportEnclExt() ? 1 : 0;
  records->count = 0;
  if (extended_ == 0) {
    std::unique_ptr<VX_ENCL_LIST> list(new (std::nothrow) VX_ENCL_LIST());
    if (list == nullptr) return -1;
    const uint32_t status = manager->getEnclListInfo(list.get());
    if (status != 0) return static_cast<int32_t>(status);
    EnclListView view(list.get(), sizeof *list);
    if (view.statedCount() > view.count()) {
      appLog(AppLogLevel::WARNING, "ExtEnclList: %u enclosures stated, %u read",
             view.statedCount(), view.count());
    }
    for (uint32_t i = 0; i < view.count() && records->count < kMaxEntries; ++i) {
      records->entries[records->count++] = plainEnclEntry(*view.entry(i));
    }
    return 0;
  }
  uint8_t *raw = nullptr;
  const uint32_t status = manager->getVxExtEnclList(&raw);
  if (status != 0 || raw == nullptr) return -1;
  // From here on the buffer is owned by held, which frees it when the function returns.
  std::unique_ptr<uint8_t[]> held(raw);
  // The size given to the view depends on the count at the start of the buffer, so that is copied
  // out first.
  uint32_t stated = 0;
  std::memcpy(&stated, raw, sizeof stated);
  EnclExtListView view(raw, EnclExtListView::readSize(stated));
  for (uint32_t i = 0; i < view.count() && records->count < kMaxEntries; ++i) {
    records->entries[records->count++] = fromExtended(*view.entry(i));
  }
  return 0;
}

// Copies the kept records with a real device id into the table; without `keep`, every
// record, also one without a device id. A record with a status makes the list unhealthy.
// false when memory runs out (the table then empty).
bool ExtEnclList::fill(Table &table, const Records &records, const bool *keep) {
  auto taken = [&](uint16_t i) {
    return keep == nullptr || (keep[i] && records.entries[i].deviceId != kNoDevice);
  };
  uint16_t n = 0;
  for (uint16_t i = 0; i < records.count; ++i) {
    if (taken(i)) ++n;
  }
  // One element more than taken, so an empty result still has a real array and null means that
  // memory ran out.
  table.entries.reset(new (std::nothrow) ExtEnclEntry[n + 1]);
  table.count = 0;
  if (table.entries == nullptr) return false;
  for (uint16_t i = 0; i < records.count; ++i) {
    if (!taken(i)) continue;
    table.entries[table.count++] = records.entries[i];
    // Only copied records count, so the status of a dropped path does not affect health.
    if (records.entries[i].status != 0) healthy_ = 0;
  }
  return true;
}

int32_t ExtEnclList::buildEnclList(Controller *controller) {
  std::unique_ptr<Records> records(new (std::nothrow) Records());
  if (records == nullptr) return -1;
  const int32_t status = readRecords(controller, records.get());
  if (status != 0) return status;
  // Runs only after a successful read, so a failed one leaves the health flag and both tables as
  // they were.
  startFor(controller);
  // The enclosure table lists every record, also one without a device id.
  return fill(all_, *records, nullptr) ? 0 : -1;
}

int32_t ExtEnclList::extractEnclosureList(Controller *controller, uint8_t keepAllPaths) {
  appLog(AppLogLevel::INFO, "Entering ExtEnclList::extractEnclosureList");
  RaidManager *manager = RaidManager::getInstance(controller);
  Adapter *adapter = nullptr;
  if (manager == nullptr || manager->getAdapter(&adapter) != 0 || adapter == nullptr) return -1;
  uint8_t partnerIds = 0;
  if (adapter->isEnclPartnerDevIdSupported(&partnerIds) != 0) return -1;
  std::unique_ptr<Records> records(new (std::nothrow) Records());
  if (records == nullptr) return -1;
  const int32_t status = readRecords(controller, records.get());
  if (status != 0) return status;
  startFor(controller);

  bool keep[kMaxEntries];
  for (bool &k : keep) k = true;
  ExtEnclEntry *r = records->entries;
  // Paths are compared only when the caller wants duplicates dropped and the adapter supports
  // partner ids; otherwise keep stays all true.
  for (uint16_t i = 0; keepAllPaths == 0 && partnerIds != 0 && i < records->count; ++i) {
    if (!keep[i] || r[i].deviceId == kNoDevice) continue;
    VX_PD_INFO info;
    if (manager->getEnclPDInfo(r[i].deviceId, &info) != 0) continue;
    const uint16_t partner = info.encl_partner_device_id;
    if (partner == kNoDevice) continue;
    // Searching only later records avoids comparing the same pair twice.
    for (uint16_t j = static_cast<uint16_t>(i + 1); j < records->count; ++j) {
      if (!keep[j] || r[j].deviceId != partner) continue;
      // The path on the smaller connector stays, then the one on the smaller level; on a
      // tie the later record.
      bool keepFirst = r[i].connector != r[j].connector ? r[i].connector < r[j].connector
                                                        : r[i].enclLevel < r[j].enclLevel;
      // With connectors 0 and 1 the record on connector 0 stays; with equal connectors and levels
      // 2 and 1, the one at level 1 stays.
      keep[keepFirst ? j : i] = false;
      break;
    }
  }
  fill(extracted_, *records, keep);
  return 0;
}

uint8_t ExtEnclList::getEnclCount() { return all_.count; }
uint8_t ExtEnclList::getExtEnclCount() { return extracted_.count; }

namespace {

template <class Out, class Get>
int32_t answerEntry(const ExtEnclEntry *entry, Out *out, Get get) {
  // A null entry stands for an index the table does not hold; out is then left unwritten.
  if (entry == nullptr || out == nullptr) return -1;
  *out = get(*entry);
  return 0;
}

} // namespace

int32_t ExtEnclList::getEnclDevId(uint8_t index, uint16_t *devId) {
  return answerEntry(all_.at(index), devId, [](const ExtEnclEntry &e) { return e.deviceId; });
}

// The pointer leads into the table itself, so it is good only until buildEnclList fills that table
// again.
int32_t ExtEnclList::getEnclInfo(uint8_t index, const ExtEnclEntry **entry) {
  return answerEntry(all_.at(index), entry, [](const ExtEnclEntry &e) { return &e; });
}

int32_t ExtEnclList::getExtEnclDevId(uint8_t index, uint16_t *devId) {
  return answerEntry(extracted_.at(index), devId,
                     [](const ExtEnclEntry &e) { return e.deviceId; });
}

int32_t ExtEnclList::getExtEnclInfo(uint8_t index, const ExtEnclEntry **entry) {
  return answerEntry(extracted_.at(index), entry, [](const ExtEnclEntry &e) { return &e; });
}

int32_t ExtEnclList::getExtEnclConnector(uint8_t index, uint16_t *connector) {
  return answerEntry(extracted_.at(index), connector,
                     [](const ExtEnclEntry &e) { return uint16_t(e.connector); });
}

int32_t ExtEnclList::getExtEnclType(uint8_t index, uint16_t *type) {
  return answerEntry(extracted_.at(index), type,
                     [](const ExtEnclEntry &e) { return uint16_t(e.enclType); });
}

bool ExtEnclList::isExtEnclFaulty(uint8_t index) {
  const ExtEnclEntry *entry = extracted_.at(index);
  // An index without an entry also answers false, so false alone does not show that an enclosure
  // is there.
  return entry != nullptr && entry->status != 0;
}

bool ExtEnclList::isEnclHealthy() { return healthy_ != 0; }
