// The consistency-check schedule and the patrol-read properties, in whichever form the
// controller uses, and their status records.
#include <ctime>

#include "core/status.h"
#include "data/controller/adapter_data_vki_impl.h"

namespace {

using Fields = AdapterDataVki::ScheduleFields;

// The braces fill ScheduleFields by position, so these lists must follow its member order. The
// schedule records have no SSD status, and a 0 holds its place.
Fields viewOf(const VX_CC_SCHEDULE &r) {
  return {r.mode, r.max_concurrent, 0, r.start_time, r.exec_freq};
}
Fields viewOf(const VX_CC_SCHEDULE_SHORT &r) {
  return {r.mode, r.max_concurrent, 0, r.start_time, r.exec_freq};
}
// The patrol-read records name things differently: next_exec becomes the start and exec_freq the
// period, which lets the getters treat both kinds of record alike.
Fields viewOf(const VX_PR_PROPERTIES &r) {
  return {r.mode, r.max_concurrent_pd, r.epd_ssd_pr_status, r.next_exec, r.exec_freq};
}
Fields viewOf(const VX_PR_PROPERTIES_SHORT &r) {
  return {r.mode, r.max_concurrent_pd, r.epd_ssd_pr_status, r.next_exec, r.exec_freq};
}

// Appends the listed target ids of a long-form record, never more than the record holds.
void appendIds(const uint16_t *ids, uint32_t count, uint32_t room, List<uint16_t> *list) {
  // The count comes from the record, so it is cut to the room of the array before the loop reads
  // from it.
  if (count > room) count = room;
  for (uint32_t i = 0; i < count; ++i) list->add(ids[i]);
}

// Appends, in ascending order, the ids whose bit is set in a 256-bit map.
void appendMapped(const uint8_t *map, List<uint16_t> *list) {
  // The reverse of putMap in the setters: a byte 1 of 0x20 has bit 5 set and gives 8 + 5 = 13.
  for (uint32_t id = 0; id < 8 * VX_LD_BITMAP_SIZE; ++id) {
    if ((map[id / 8] >> (id % 8)) & 1) list->add(static_cast<uint16_t>(id));
  }
}

} // namespace

// Shows whichever form is held, the short one first, in one common shape. It fetches nothing, so
// the properties must have been read before; on false the output is not written.
bool AdapterDataVki::ccView(ScheduleFields *fields) const {
  if (ccShort_.held()) {
    *fields = viewOf(*ccShort_.get());
  } else if (ccLong_.held()) {
    *fields = viewOf(*ccLong_.get());
  } else {
    return false;
  }
  return true;
}

// Follows the same order of forms as setPrProperties, so what is shown is the record that a write
// would send.
bool AdapterDataVki::prView(ScheduleFields *fields) const {
  if (prShort_.held()) {
    *fields = viewOf(*prShort_.get());
  } else if (prLong_.held()) {
    *fields = viewOf(*prLong_.get());
  } else {
    return false;
  }
  return true;
}

// Consistency-check schedule getters (fetched once, either form).
template <class Out, class Compute>
static uint32_t answerFromCc(AdapterDataVki &data, const char *name, Out *out, Compute compute) {
  CTRL_ENTER(name);
  // A null output is refused before the fetch, so it never costs a request.
  if (out == nullptr) return kStatusFailure;
  uint32_t status = data.getCcScProperties();
  if (status != 0) return status;
  AdapterDataVki::ScheduleFields fields;
  // The view reads the held record only, so it has to come after the successful fetch above.
  if (!data.ccView(&fields)) return kStatusFailure;
  *out = static_cast<Out>(compute(fields));
  CTRL_EXIT(name);
  return 0;
}

// The wrapper does the null test, the fetch and the choice of form; the lambda only picks the
// field. The other getters of this kind differ in their lambda alone.
uint32_t AdapterDataVki::getCcSchedMode(uint8_t *value) {
  return answerFromCc(*this, "getCcSchedMode", value,
                      [](const ScheduleFields &f) { return f.mode; });
}

uint32_t AdapterDataVki::getCcSchedExecDelay(uint32_t *value) {
  return answerFromCc(*this, "getCcSchedExecDelay", value,
                      [](const ScheduleFields &f) { return f.period; });
}

// The start is held in the controller's own time base and is turned into local calendar time on
// the way out, the reverse of what the setters do.
uint32_t AdapterDataVki::getCcSchedStartTime(std::tm *start) {
  return answerFromCc(*this, "getCcSchedStartTime", start,
                      [](const ScheduleFields &f) { return firmwareTimeToLocal(f.start); });
}

// The ids are appended and the caller's list is not cleared, so a list that is used twice holds
// both answers.
uint32_t AdapterDataVki::getCcSchedExcludedLdList(List<uint16_t> *lds) {
  CTRL_ENTER("getCcSchedExcludedLdList");
  if (lds == nullptr) return kStatusFailure;
  uint32_t status = getCcScProperties();
  if (status != 0) return status;
  if (ccShort_.held()) {
    // The bits alone decide here and the record's ld_count is not consulted; the long form below
    // needs its count to know where the ids end.
    appendMapped(ccShort_->ld_bitmap, lds);
  } else if (ccLong_.held()) {
    appendIds(ccLong_->ld, ccLong_->ld_count, VX_CC_SCHEDULE_MAX_LDS, lds);
  }
  CTRL_EXIT("getCcSchedExcludedLdList");
  return 0;
}

// Status getters: a fresh status record on every call.
template <class Out, class Compute>
static uint32_t answerFromCcStatus(AdapterDataVki &data, const char *name, Out *out,
                                   Compute compute) {
  CTRL_ENTER(name);
  if (out == nullptr) return kStatusFailure;
  // Zeroed for each call, and its fields reach the output only after the request has answered 0.
  VX_CC_STATUS status = {};
  uint32_t rc = data.getCcScStatus(&status);
  if (rc != 0) return rc;
  *out = static_cast<Out>(compute(status));
  CTRL_EXIT(name);
  return 0;
}

uint32_t AdapterDataVki::getCcSchedState(uint8_t *value) {
  return answerFromCcStatus(*this, "getCcSchedState", value,
                            [](const VX_CC_STATUS &s) { return s.state; });
}

uint32_t AdapterDataVki::getCcSchedNumIteration(uint32_t *value) {
  return answerFromCcStatus(*this, "getCcSchedNumIteration", value,
                            [](const VX_CC_STATUS &s) { return s.num_iterations; });
}

uint32_t AdapterDataVki::getCcSchedNumLdDone(uint8_t *value) {
  return answerFromCcStatus(*this, "getCcSchedNumLdDone", value,
                            [](const VX_CC_STATUS &s) { return s.num_done; });
}

// Patrol-read getters that answer the value itself; a failed read answers the fallback.
template <class Result, class Compute>
static Result valueFromPr(AdapterDataVki &data, const char *name, Result fallback,
                          Compute compute) {
  CTRL_ENTER(name);
  // The status is swallowed here: a failed read gives the fallback, which the caller cannot tell
  // from a record that holds the same value.
  if (data.getPrProperties() != 0) return fallback;
  AdapterDataVki::ScheduleFields fields;
  if (!data.prView(&fields)) return fallback;
  CTRL_EXIT(name);
  return static_cast<Result>(compute(fields));
}

// The answer 0 means either that the record holds mode 0 or that it could not be read.
uint8_t AdapterDataVki::getPrMode() {
  return valueFromPr<uint8_t>(*this, "getPrMode", 0, [](const ScheduleFields &f) { return f.mode; });
}

uint32_t AdapterDataVki::getPrExecDelay() {
  return valueFromPr<uint32_t>(*this, "getPrExecDelay", 0,
                               [](const ScheduleFields &f) { return f.period; });
}

uint8_t AdapterDataVki::getPrConcurrentPd() {
  return valueFromPr<uint8_t>(*this, "getPrConcurrentPd", 0,
                              [](const ScheduleFields &f) { return f.maxConcurrent; });
}

// The counterpart of valueFromPr for the running state: it asks for a new status record on each
// call and does not use the held properties.
template <class Result, class Compute>
static Result valueFromPrStatus(AdapterDataVki &data, const char *name, Result fallback,
                                Compute compute) {
  CTRL_ENTER(name);
  VX_PR_STATUS status = {};
  if (data.getPrStatus(&status) != 0) return fallback;
  CTRL_EXIT(name);
  return static_cast<Result>(compute(status));
}

// The fallback is 3 and not 0 as in the neighbouring getters, so a failed read is not reported as
// state 0.
uint8_t AdapterDataVki::getPrState() {
  return valueFromPrStatus<uint8_t>(*this, "getPrState", 3,
                                    [](const VX_PR_STATUS &s) { return s.state; });
}

uint32_t AdapterDataVki::getPrNumIteration() {
  return valueFromPrStatus<uint32_t>(*this, "getPrNumIteration", 0,
                                     [](const VX_PR_STATUS &s) { return s.num_iterations; });
}

uint8_t AdapterDataVki::getPrNumPdComplete() {
  return valueFromPrStatus<uint8_t>(*this, "getPrNumPdComplete", 0, [](const VX_PR_STATUS &s) {
    // The count is passed on only in state 2: 5 drives done in state 2 answers 5, and the same
    // record in another state answers 0.
    return s.state == 2 ? s.num_done : 0;
  });
}

// Patrol-read getters with a status.
template <class Out, class Compute>
static uint32_t answerFromPr(AdapterDataVki &data, const char *name, Out *out, Compute compute) {
  CTRL_ENTER(name);
  // As with the schedule getters, the pointer is tested first and the output is written only on
  // success.
  if (out == nullptr) return kStatusFailure;
  uint32_t status = data.getPrProperties();
  if (status != 0) return status;
  AdapterDataVki::ScheduleFields fields;
  if (!data.prView(&fields)) return kStatusFailure;
  *out = static_cast<Out>(compute(fields));
  CTRL_EXIT(name);
  return 0;
}

uint32_t AdapterDataVki::getMaxConcurrentPD(uint8_t *value) {
  return answerFromPr(*this, "getMaxConcurrentPD", value,
                      [](const ScheduleFields &f) { return f.maxConcurrent; });
}

// The SSD patrol-read setting lives in the patrol-read record; the controller properties are
// read first, as the setting's callers expect them held.
uint32_t AdapterDataVki::getSSDPrStatus(uint8_t *value) {
  // answerFromPr tests the pointer too, but only after the properties have been read; testing it
  // here avoids that request.
  if (value == nullptr) return kStatusFailure;
  uint32_t status = getVxCtlrProp();
  if (status != 0) return status;
  return answerFromPr(*this, "getSSDPrStatus", value,
                      [](const ScheduleFields &f) { return f.epdSsdStatus; });
}

uint32_t AdapterDataVki::getPatrolReadSchedStartTime(std::tm *start) {
  return answerFromPr(*this, "getPatrolReadSchedStartTime", start,
                      [](const ScheduleFields &f) { return firmwareTimeToLocal(f.start); });
}

// Appends to the caller's list without clearing it. The short form is read from its bits, the long
// form from its count, cut to the size of its array.
uint32_t AdapterDataVki::getPRSchedExcludedLdList(List<uint16_t> *lds) {
  CTRL_ENTER("getPRSchedExcludedLdList");
  if (lds == nullptr) return kStatusFailure;
  uint32_t status = getPrProperties();
  if (status != 0) return status;
  if (prShort_.held()) {
    appendMapped(prShort_->excluded_ld_bitmap, lds);
  } else if (prLong_.held()) {
    appendIds(prLong_->excluded_ld, prLong_->excluded_ld_count, VX_PR_MAX_EXCLUDED_LDS, lds);
  }
  CTRL_EXIT("getPRSchedExcludedLdList");
  return 0;
}
