// The scheduled background tasks of the controller:
//
//   "cc_schedule": {"mode": 1, "max_concurrent": 4, "lds": [0, 9], "start_time": 86400,
//                   "exec_freq": 604800}
//   "cc_status":   {"num_iterations": 3, "state": 0, "num_done": 0}
//   "patrol_read": {"mode": 1, "max_concurrent_pd": 8, "epd_ssd_pr_status": 0,
//                   "excluded_lds": [], "next_exec": 86400, "exec_freq": 604800}
//   "pr_status":   {"num_iterations": 12, "state": 1, "num_done": 0}   (emu/vki/ops/patrol_read.h)
//
// A schedule record is answered in the form the request asks for (mailbox byte 0 = 1: the
// short form with its map of virtual drives), whatever the controller reports elsewhere.
#include <string>
#include <vector>

#include "emu/device_validation.h"
#include "emu/registry.h"
#include "emu/vki/ctrl/ctrl_fields.h"
#include "emu/vki/ops/patrol_read.h"
#include "wire/vki/ctrl_sched.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/opcodes.h"

namespace emu {

namespace {

// The ids of a list member, each a target id (0-255).
std::vector<uint16_t> idsOf(const Json *schedule, const char *key) {
  // A missing schedule or a missing list both end as an empty vector, so callers need no null
  // check of their own. The limit of 255 also bounds the byte putIdMap writes: id 255 lands in
  // byte 31, bit 7.
  std::vector<uint16_t> ids;
  if (schedule == nullptr) return ids;
  if (const Json *list = findArray(*schedule, key)) {
    for (const Json &id : *list) ids.push_back(static_cast<uint16_t>(asUnsigned(id, key, 255)));
  }
  return ids;
}

// Room is deduced from the record's own array, so the limit follows the wire declaration. A list
// that is too long throws rather than being cut short, because the callers have already put the
// full count in the record and the two would disagree. Unused slots keep the zeros the caller's
// record started with.
template <size_t Room>
void putIdList(const std::vector<uint16_t> &ids, const char *key, uint16_t (&slots)[Room]) {
  if (ids.size() > Room) {
    throw StateError(std::string("\"") + key + "\" holds more than " + std::to_string(Room) +
                     " target ids");
  }
  for (size_t i = 0; i < ids.size(); ++i) slots[i] = ids[i];
}

// Id n is bit n % 8 of byte n / 8: id 9 sets bit 1 of byte 1 (0x02). Bits are only ORed in, so the
// map must arrive zeroed, and an id listed twice leaves the same map as one listed once.
void putIdMap(const std::vector<uint16_t> &ids, uint8_t (&map)[VX_LD_BITMAP_SIZE]) {
  for (uint16_t id : ids) map[id / 8] |= static_cast<uint8_t>(1u << (id % 8));
}

// Any value other than 1, zero included, selects the long form.
bool shortForm(const DcmdExchange &x) { return x.mailbox.u8(0) == 1; }

// Without "cc_schedule" the command is answered as unsupported. Otherwise the plain numbers are
// copied through a field table, while the id list is converted separately, since the state holds
// one list and the two forms lay it out differently.
uint8_t getCcSchedule(DcmdExchange &x) {
  const Json *schedule = findObject(x.controller, "cc_schedule");
  if (schedule == nullptr) return kFwCommandUnsupported;
  std::vector<uint16_t> ids = idsOf(schedule, "lds");
  if (shortForm(x)) {
    const RecordField fields[] = {
        EMU_FIELD(VX_CC_SCHEDULE_SHORT, mode), EMU_FIELD(VX_CC_SCHEDULE_SHORT, max_concurrent),
        EMU_FIELD(VX_CC_SCHEDULE_SHORT, start_time), EMU_FIELD(VX_CC_SCHEDULE_SHORT, exec_freq)};
    VX_CC_SCHEDULE_SHORT record = {};
    fillRecord(schedule, fields, record);
    // The short form carries the count beside the map: "lds" [0, 9] gives ld_count 2 and map bytes
    // 0x01, 0x02.
    record.ld_count = static_cast<uint8_t>(ids.size());
    putIdMap(ids, record.ld_bitmap);
    return x.reply(&record, sizeof record);
  }
  const RecordField fields[] = {
      EMU_FIELD(VX_CC_SCHEDULE, mode), EMU_FIELD(VX_CC_SCHEDULE, max_concurrent),
      EMU_FIELD(VX_CC_SCHEDULE, start_time), EMU_FIELD(VX_CC_SCHEDULE, exec_freq)};
  VX_CC_SCHEDULE record = {};
  fillRecord(schedule, fields, record);
  record.ld_count = static_cast<uint8_t>(ids.size());
  // The same ids 0 and 9 go to ld[0] and ld[1] in list order. This form has a limit the map lacks,
  // so one schedule can be readable in the short form and throw here.
  putIdList(ids, "lds", record.ld);
  return x.reply(&record, sizeof record);
}

// Built like getCcSchedule, but the list names the virtual drives left out of patrol read. The
// unsupported answer is a fallback, as checkPatrolRead refuses a RAID controller without
// "patrol_read" when the state is checked at load.
uint8_t getPrProperties(DcmdExchange &x) {
  const Json *pr = findObject(x.controller, "patrol_read");
  if (pr == nullptr) return kFwCommandUnsupported;
  std::vector<uint16_t> ids = idsOf(pr, "excluded_lds");
  if (shortForm(x)) {
    const RecordField fields[] = {EMU_FIELD(VX_PR_PROPERTIES_SHORT, mode),
                                  EMU_FIELD(VX_PR_PROPERTIES_SHORT, max_concurrent_pd),
                                  EMU_FIELD(VX_PR_PROPERTIES_SHORT, epd_ssd_pr_status),
                                  EMU_FIELD(VX_PR_PROPERTIES_SHORT, next_exec),
                                  EMU_FIELD(VX_PR_PROPERTIES_SHORT, exec_freq)};
    VX_PR_PROPERTIES_SHORT record = {};
    fillRecord(pr, fields, record);
    record.excluded_ld_count = static_cast<uint8_t>(ids.size());
    putIdMap(ids, record.excluded_ld_bitmap);
    return x.reply(&record, sizeof record);
  }
  const RecordField fields[] = {
      EMU_FIELD(VX_PR_PROPERTIES, mode), EMU_FIELD(VX_PR_PROPERTIES, max_concurrent_pd),
      EMU_FIELD(VX_PR_PROPERTIES, epd_ssd_pr_status), EMU_FIELD(VX_PR_PROPERTIES, next_exec),
      EMU_FIELD(VX_PR_PROPERTIES, exec_freq)};
  VX_PR_PROPERTIES record = {};
  fillRecord(pr, fields, record);
  record.excluded_ld_count = static_cast<uint8_t>(ids.size());
  putIdList(ids, "excluded_lds", record.excluded_ld);
  return x.reply(&record, sizeof record);
}

// Shared by both status replies, so a member added here appears in the consistency check and
// patrol read answers alike.
const RecordField kStatus[] = {EMU_FIELD(VX_SCHED_STATUS, num_iterations),
                               EMU_FIELD(VX_SCHED_STATUS, state),
                               EMU_FIELD(VX_SCHED_STATUS, num_done)};

// Unlike the property replies, this does not refuse a controller that lacks the member: the
// lookup's result goes to fillRecord as it is.
uint8_t replyStatus(DcmdExchange &x, const char *key) {
  VX_SCHED_STATUS record = {};
  fillRecord(findObject(x.controller, key), kStatus, record);
  return x.reply(&record, sizeof record);
}

uint8_t getCcStatus(DcmdExchange &x) { return replyStatus(x, "cc_status"); }
// Patrol read does not use replyStatus, because its status is asked of patrolReadStatus, which is
// given the machine as well as the controller, instead of being copied straight from "pr_status".
// The result is kept in a local since fillRecord takes a pointer to it.
uint8_t getPrStatus(DcmdExchange &x) {
  const Json status = patrolReadStatus(x.machine, x.controller);
  VX_SCHED_STATUS record = {};
  fillRecord(&status, kStatus, record);
  return x.reply(&record, sizeof record);
}

// These objects tie each opcode to its handler as they are constructed during static
// initialization; a handler without one is not reachable by opcode.
const DcmdRegistration ccRegistration(VX_DCMD_CTRL_CC_SCHED_PROPERTIES_GET, getCcSchedule);
const DcmdRegistration ccStatusRegistration(VX_DCMD_CTRL_CC_SCHED_STATUS_GET, getCcStatus);
const DcmdRegistration prRegistration(VX_DCMD_CTRL_PR_GET_PROPERTIES, getPrProperties);
const DcmdRegistration prStatusRegistration(VX_DCMD_CTRL_PR_GET_STATUS, getPrStatus);

// The load check: every controller of the family runs patrol read, and its commands read its
// properties first; a controller without them is a fault of the file, not one that lacks it.
void checkPatrolRead(const Json &, const Json &, const Json &controller) {
  if (findObject(controller, "patrol_read") == nullptr) {
    throw StateError("a RAID controller must hold member \"patrol_read\" (an object: its patrol read properties)");
  }
}

const DeviceValidationRegistration patrolReadValidation(PortKind::RaidController, checkPatrolRead);

} // namespace

} // namespace emu
