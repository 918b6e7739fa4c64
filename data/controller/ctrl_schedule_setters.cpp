// Setters of the patrol-read properties and the consistency-check schedule. Each changes the
// record in the form the controller uses and writes it back at once. A list of virtual drives
// longer than the long form's room is refused whole: nothing is written.
#include <cstring>

#include "core/list.h"
#include "data/controller/adapter_data_vki_impl.h"
#include "wire/vki/ctrl_sched.h"
#include "wire/vki/opcodes.h"

namespace {

// Seconds since the controller's time base of a local calendar time (daylight saving off);
// false when the C runtime cannot convert it.
bool secondsSince2000(const std::tm &time, uint32_t *seconds) {
  // mktime normalises the structure it is given, so it works on a copy and the caller's time stays
  // as it was.
  std::tm copy = time;
  copy.tm_isdst = 0;
  const time_t converted = std::mktime(&copy);
  // mktime reports failure as -1, which is 0xFFFFFFFF in the low 32 bits. On this path the output
  // is left untouched, so callers may use it only after true.
  if (static_cast<uint32_t>(converted) == 0xFFFFFFFFu) return false;
  *seconds = static_cast<uint32_t>(converted - AdapterDataVki::y2kTime());
  return true;
}

// The room is deduced from the array, so the limit follows the record's own field. The count is
// checked before anything is written, which leaves the record unchanged on false, and the slots
// are cleared first so that no id of a longer, earlier list stays behind.
template <size_t Room>
bool putIds(List<uint16_t> *lds, uint8_t *count, uint16_t (&slots)[Room]) {
  if (lds->getCount() > Room) return false;
  *count = static_cast<uint8_t>(lds->getCount());
  std::memset(slots, 0, sizeof slots);
  for (uint16_t i = 0; i < lds->getCount(); ++i) slots[i] = lds->get(i);
  return true;
}

// Id 13 sets bit 5 of byte 1, as 13 / 8 is 1 and 13 & 7 is 5. The mask with 255 keeps the byte
// index below 32. The map is cleared first, so the list replaces the earlier selection and does
// not add to it.
void putMap(List<uint16_t> *lds, uint8_t *count, uint8_t (&map)[VX_LD_BITMAP_SIZE]) {
  *count = static_cast<uint8_t>(lds->getCount());
  std::memset(map, 0, sizeof map);
  for (uint16_t i = 0; i < lds->getCount(); ++i) {
    const uint16_t id = lds->get(i);
    map[(id & 255) / 8] |= static_cast<uint8_t>(1u << (id & 7));
  }
}

}  // namespace

// Sends the whole held record, the short form first if it is there. Byte 0 of the mailbox set to 1
// goes with the short form, so the flag, the buffer and the length must change together. With
// neither form held nothing is sent and the answer is 1.
uint32_t AdapterDataVki::setPrProperties() {
  DcmdMailbox mailbox;
  if (prShort_.held()) {
    mailbox.setByte(0, 1);
    return sendDcmd(VX_DCMD_CTRL_PR_SET_PROPERTIES, &mailbox, DpBuffer(*prShort_.get()),
                    sizeof(VX_PR_PROPERTIES_SHORT));
  }
  if (!prLong_.held()) return 1;
  return sendDcmd(VX_DCMD_CTRL_PR_SET_PROPERTIES, &mailbox, DpBuffer(*prLong_.get()),
                  sizeof(VX_PR_PROPERTIES));
}

// The same choice of form for the schedule record: the flag byte goes only with the short one, and
// 1 is the answer when none is held.
uint32_t AdapterDataVki::setCcScProperties() {
  DcmdMailbox mailbox;
  if (ccShort_.held()) {
    mailbox.setByte(0, 1);
    return sendDcmd(VX_DCMD_CTRL_CC_SCHED_PROPERTIES_SET, &mailbox, DpBuffer(*ccShort_.get()),
                    sizeof(VX_CC_SCHEDULE_SHORT));
  }
  if (!ccLong_.held()) return 1;
  return sendDcmd(VX_DCMD_CTRL_CC_SCHED_PROPERTIES_SET, &mailbox, DpBuffer(*ccLong_.get()),
                  sizeof(VX_CC_SCHEDULE));
}

// The fields both patrol-read forms share, changed in the form held.
#define PR_FIELD(field, value)                                                                    \
  do {                                                                                            \
    if (prShort_.held()) prShort_->field = (value);                                               \
    if (prLong_.held()) prLong_->field = (value);                                                 \
  } while (0)
// The do-while makes the macro one statement, so it can follow an if without braces, as it does in
// setCcScStartTime. The value expression is evaluated once for each form held and should therefore
// have no side effects.
#define CC_FIELD(field, value)                                                                    \
  do {                                                                                            \
    if (ccShort_.held()) ccShort_->field = (value);                                               \
    if (ccLong_.held()) ccLong_->field = (value);                                                 \
  } while (0)

// The record must be fetched before the change, because the controller takes it back whole: the
// fields not set here return with the values that were held. The neighbouring setters follow the
// same steps.
uint32_t AdapterDataVki::setPrMode(uint8_t mode) {
  CTRL_ENTER("setPrMode");
  if (getPrProperties() != 0) return kStatusFailure;
  PR_FIELD(mode, mode);
  return setPrProperties();
}

uint32_t AdapterDataVki::setMaxConcurrentPD(uint8_t count) {
  CTRL_ENTER("setMaxConcurrentPD");
  if (getPrProperties() != 0) return kStatusFailure;
  PR_FIELD(max_concurrent_pd, count);
  return setPrProperties();
}

uint32_t AdapterDataVki::setPrExecDelay(uint32_t value) {
  CTRL_ENTER("setPrExecDelay");
  if (getPrProperties() != 0) return kStatusFailure;
  PR_FIELD(exec_freq, value);
  return setPrProperties();
}

uint32_t AdapterDataVki::setPrStartTime(std::tm *start) {
  CTRL_ENTER("setPrStartTime");
  // The fetch runs before the pointer is tested, so a null start can still cost a request; both
  // cases answer kStatusFailure.
  if (getPrProperties() != 0 || start == nullptr) return kStatusFailure;
  uint32_t seconds = 0;
  // A time that cannot be converted leaves next_exec as it was, and the record is written back all
  // the same.
  if (secondsSince2000(*start, &seconds)) PR_FIELD(next_exec, seconds);
  return setPrProperties();
}

uint32_t AdapterDataVki::setPRSchedExcludedLdList(List<uint16_t> *lds) {
  CTRL_ENTER("setPRSchedExcludedLdList");
  if (lds == nullptr) return kStatusFailure;
  const uint32_t status = getPrProperties();
  if (status != 0) return status;
  // The short form has a bit for each id, so the list length is not tested there. The long form
  // has a fixed number of slots, and putIds refuses a longer list before it touches the held
  // record.
  if (prShort_.held()) {
    putMap(lds, &prShort_->excluded_ld_count, prShort_->excluded_ld_bitmap);
  } else if (prLong_.held() &&
             !putIds(lds, &prLong_->excluded_ld_count, prLong_->excluded_ld)) {
    return kStatusFailure;
  }
  return setPrProperties();
}

uint32_t AdapterDataVki::setEPDPrStatus(uint8_t value) {
  CTRL_ENTER("setEPDPrStatus");
  // Nothing is fetched here: a patrol-read record must already be held from an earlier call,
  // otherwise the answer is 1.
  if (!prShort_.held() && !prLong_.held()) return 1;
  PR_FIELD(epd_ssd_pr_status, value);
  return setPrProperties();
}

// Reads the properties into a record of its own: the held copy may carry changes not
// written yet, which a fresh read would drop.
uint32_t AdapterDataVki::setSSDPrStatus(uint8_t value) {
  CTRL_ENTER("setSSDPrStatus");
  VX_CTLR_PROP properties = {};
  uint32_t status = sendDcmd(VX_DCMD_CTRL_GET_PROPERTIES, DpBuffer(properties), 0);
  if (status != 0) return status;
  status = getPrProperties();
  if (status != 0) return status;
  // The setting is accepted only while patrol read of SSDs is switched on in the controller's
  // current properties; with the bit clear nothing is changed or sent.
  if (bitOf(properties.on_off_properties, VX_CTLR_PROP_BIT_SSD_PATROL_READ) == 0) {
    return kStatusFailure;
  }
  PR_FIELD(epd_ssd_pr_status, value);
  return setPrProperties();
}

uint32_t AdapterDataVki::setCcSchedMode(uint8_t mode, List<uint16_t> *lds, std::tm *start,
                                        int32_t interval) {
  CTRL_ENTER("setCcSchedMode");
  uint32_t status = getCcScProperties();
  if (status == 0) status = getCtlrInfo();
  if (status != 0) return status;
  // Tested before the first field is changed, so a refused list leaves the held schedule whole. It
  // is also why the result of putIds can be ignored further down.
  if (lds != nullptr && ccLong_.held() && lds->getCount() > VX_CC_SCHEDULE_MAX_LDS) {
    return kStatusFailure;
  }
  CC_FIELD(mode, mode);
  // Mode 2 raises the concurrency to the controller's own maximum of virtual drives, which is the
  // reason the controller information is fetched above. Other modes keep the held value.
  if (mode == 2) CC_FIELD(max_concurrent, ctrlInfo_->max_lds);
  if (lds != nullptr) {
    if (ccShort_.held()) putMap(lds, &ccShort_->ld_count, ccShort_->ld_bitmap);
    if (ccLong_.held()) putIds(lds, &ccLong_->ld_count, ccLong_->ld);
  }
  uint32_t seconds = 0;
  // A structure with both day and year 0 counts as no start time, so a caller can pass a zeroed
  // one to leave the held start as it is.
  if (start != nullptr && (start->tm_mday != 0 || start->tm_year != 0) &&
      secondsSince2000(*start, &seconds)) {
    CC_FIELD(start_time, seconds);
  }
  // -1 leaves the interval alone, 0 stores the continuous marker, and another value is stored as
  // given, so 24 goes in as 24.
  if (interval != -1) {
    CC_FIELD(exec_freq, interval == 0 ? VX_SCHEDULE_CONTINUOUS : static_cast<uint32_t>(interval));
  }
  return setCcScProperties();
}

uint32_t AdapterDataVki::setCcScStartTime(std::tm *start) {
  CTRL_ENTER("setCcScStartTime");
  const uint32_t status = getCcScProperties();
  if (status != 0) return status;
  // Tested after the fetch, so a fetch error is answered in preference to kStatusFailure when both
  // apply.
  if (start == nullptr) return kStatusFailure;
  uint32_t seconds = 0;
  if (secondsSince2000(*start, &seconds)) CC_FIELD(start_time, seconds);
  return setCcScProperties();
}

uint32_t AdapterDataVki::setCcScExecDelay(uint32_t interval) {
  CTRL_ENTER("setCcScExecDelay");
  const uint32_t status = getCcScProperties();
  if (status != 0) return status;
  // Unlike in setCcSchedMode, no value means "leave alone" here: 0 becomes the continuous marker
  // and every other number is stored.
  CC_FIELD(exec_freq, interval == 0 ? VX_SCHEDULE_CONTINUOUS : interval);
  return setCcScProperties();
}
