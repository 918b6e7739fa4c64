/*
 * Answers questions about one drive from firmware replies that it fetches once and then keeps. The
 * three request wrappers go through fetch, which fills a smart pointer on success; the field
 * getters go through answer, which first makes sure the drive information is held and then
 * extracts one value. Members that return text, raw bytes or pointers follow the same order by
 * hand: fetch, return a failing status, check the output pointer, then read pdInfo_. The trimming
 * and size helpers at the end use no drive state.
 */
#include "data/drive/pd_data_vki.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>

#include "access/controller.h"
#include "access/vki_requests.h"
#include "core/app_log.h"
#include "core/size_format.h"
#include "core/status.h"
#include "core/system.h"
#include "model/raid_manager.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/opcodes.h"

// The id goes to PdData and is also kept here as a plain pointer with its derived type, which the
// requests need for the device id.
PdDataVki::PdDataVki(Controller *controller, PdIdVki *id) : PdData(controller, id), pdId_(id) {}

// Frees the held replies through their smart pointers; pdId_ is a plain pointer and is not deleted
// here.
PdDataVki::~PdDataVki() = default;

// Prefers the id reported in the held record, then the id object, then 0xFFFF, so a log line can
// be written even when the fetch failed.
uint16_t PdDataVki::loggedId() const {
  if (pdInfo_ != nullptr) {
    return pdInfo_->device_id;
  }
  return pdId_ != nullptr ? pdId_->getDeviceId() : 0xFFFF;
}

// One drive-information request: mailbox bytes 0-1 the device id, the opcode's default
// length, into a zeroed record that is kept only when the request succeeds.
template <class Record>
uint32_t PdDataVki::fetch(std::unique_ptr<Record> &held, uint32_t opcode) {
  // This test comes before the held one, so without an id or controller the call fails even if a
  // reply is already held.
  if (pdId_ == nullptr || getController() == nullptr) {
    return kStatusFailure;
  }
  if (held != nullptr) {
    return 0;
  }
  std::unique_ptr<Record> record(new (std::nothrow) Record());
  if (record == nullptr) {
    return kStatusFailure;
  }
  // The reply lands in the local record, so a failed command cannot leave partial data in held,
  // and a later call sends the request again.
  DcmdVkiDpParams request(opcode, pdId_->getDeviceId(), 0, 0, DpBuffer(*record), 0, 0, 0);
  uint32_t status = static_cast<uint32_t>(getController()->sendCommand(&request));
  if (status == 0) {
    held = std::move(record);
  }
  return status;
}

uint32_t PdDataVki::getVxPdInfo() {
  // Must be worked out before fetch, which fills pdInfo_ on success. It limits the log line to
  // calls that were not answered from the held record, and it guards the use of pdId_ in that
  // line.
  bool asked = pdInfo_ == nullptr && pdId_ != nullptr;
  uint32_t status = fetch(pdInfo_, VX_DCMD_PD_GET_INFO);
  if (asked) {
    appLog(AppLogLevel::EVERYTHING, "Drive deviceID=%d (PdDataVki::getVxPdInfo) retCode=%d",
           pdId_->getDeviceId(), static_cast<int>(status));
  }
  return status;
}

uint32_t PdDataVki::getVxPdDFFInfo() {
  bool asked = pdSmartInfo_ == nullptr && pdId_ != nullptr;
  uint32_t status = fetch(pdSmartInfo_, VX_DCMD_PD_GET_SMART_INFO);
  if (asked) {
    appLog(AppLogLevel::EVERYTHING,
           "Drive deviceID=%d (PdDataVki::getVxPdDFFInfo) calling VX_DCMD_PD_GET_SMART_INFO "
           "returned with=%d",
           pdId_->getDeviceId(), static_cast<int>(status));
  }
  return status;
}

// Same path as the other two fetchers, but without a log line; the reply stays held until
// dropSecondaryPdInfo.
uint32_t PdDataVki::getSecondaryPdInfo() { return fetch(pdInfoExt_, VX_DCMD_PD_GET_INFO_EXT); }

uint32_t PdDataVki::getAdapter(Adapter **adapter) {
  if (adapter == nullptr) {
    return kStatusFailure;
  }
  *adapter = nullptr;
  RaidManager *manager = RaidManager::getInstance(getController());
  // Success needs both a zero status and a non-null pointer; otherwise the output is cleared
  // again, so callers never see a leftover value beside a failure.
  if (manager == nullptr || manager->getAdapter(adapter) != 0 || *adapter == nullptr) {
    *adapter = nullptr;
    return kStatusFailure;
  }
  return 0;
}

// Value is a callable that takes the held record; its result is cast to Out, so it must fit that
// type. A failing fetch leaves *out untouched.
template <class Out, class Value>
uint32_t PdDataVki::answer(const char *name, Out *out, Value value, bool logged) {
  uint32_t status = getVxPdInfo();
  if (status != 0) {
    return status;
  }
  // Checked after the fetch, so a null output still causes the request, and a fetch failure takes
  // precedence over this one.
  if (out == nullptr) {
    return kStatusFailure;
  }
  *out = static_cast<Out>(value(*pdInfo_));
  if (logged) {
    appLog(AppLogLevel::EVERYTHING, "Drive deviceID=%d (PdDataVki::%s) value=%lld",
           pdInfo_->device_id, name, static_cast<long long>(*out));
  }
  return 0;
}

// Defines one getter whose name also becomes its log text. The lambda captures nothing, so the
// expression can use only info and constants, and a comma outside parentheses would split the
// macro argument.
#define PD_FIELD_GETTER(member, Out, expression)                                                  \
  uint32_t PdDataVki::member(Out *value) {                                                         \
    return answer(#member, value, [](const VX_PD_INFO &info) { return expression; });             \
  }
// The same getter with logging switched off.
#define PD_FIELD_GETTER_QUIET(member, Out, expression)                                            \
  uint32_t PdDataVki::member(Out *value) {                                                         \
    return answer(                                                                                 \
        #member, value, [](const VX_PD_INFO &info) { return expression; }, false);                \
  }

// Some rows compute their value. A block size of 0 is reported as 512. getVxPdRef packs the
// sequence number above the device id: device 12 with sequence 3 gives 0x0003000C. The two
// security rows reduce a flag bit to 0 or 1, while getPDPIType returns the masked bits unshifted.
PD_FIELD_GETTER(getEnclIndex, uint8_t, info.encl_index)
PD_FIELD_GETTER(getEnclDeviceId, uint16_t, info.encl_device_id)
PD_FIELD_GETTER(getSlotNumber, uint8_t, info.slot_number)
PD_FIELD_GETTER(getSeqNum, uint16_t, info.seq_num)
PD_FIELD_GETTER_QUIET(getDeviceId, uint16_t, info.device_id)
PD_FIELD_GETTER(getMediaErrorCount, uint32_t, info.media_err_count)
PD_FIELD_GETTER(getOtherErrorCount, uint32_t, info.other_err_count)
PD_FIELD_GETTER(getPredFailCount, uint32_t, info.pred_fail_count)
PD_FIELD_GETTER(getLastPredFailEventSeqnum, uint32_t, info.last_pred_fail_event_seq_num)
PD_FIELD_GETTER(getRawSize, uint64_t, info.raw_size)
PD_FIELD_GETTER(getNonCoercedSize, uint64_t, info.non_coerced_size)
PD_FIELD_GETTER(getCoercedSize, uint64_t, info.coerced_size)
PD_FIELD_GETTER(getFwState, uint16_t, info.fw_state)
PD_FIELD_GETTER(getDeviceType, uint8_t, info.scsi_dev_type)
PD_FIELD_GETTER(getDeviceInterface, uint8_t, (info.ddf_type >> kVxPdDdfInterfaceShift) & 0xF)
PD_FIELD_GETTER(getPhyDeviceType, uint8_t, info.phy_device_type)
PD_FIELD_GETTER(getBlockSize, uint16_t, info.block_size == 0 ? 512 : info.block_size)
PD_FIELD_GETTER(getEmulatedBlockSize, uint16_t, info.emulated_block_size)
PD_FIELD_GETTER(getPdSpeed, uint8_t, info.device_speed)
PD_FIELD_GETTER(getPdLinkSpeed, uint8_t, info.link_speed)
PD_FIELD_GETTER(getPdCertfiedStatus, uint8_t, info.certified)
PD_FIELD_GETTER(getPdSuppordedStatus, uint8_t, info.not_supported)
PD_FIELD_GETTER_QUIET(getBoxNumber, uint16_t, info.box_number)
PD_FIELD_GETTER_QUIET(getVxPdRef, uint32_t, uint32_t(info.device_id) | uint32_t(info.seq_num) << 16)
PD_FIELD_GETTER(getPDPowerState, uint16_t, info.power_state)
PD_FIELD_GETTER(getPDfdeState, uint16_t, (info.security_flags & VX_PD_SECURITY_FDE_CAPABLE) != 0)
PD_FIELD_GETTER(getPDSecuredState, uint16_t, (info.security_flags & VX_PD_SECURITY_SECURED) != 0)
PD_FIELD_GETTER(getPDPIType, uint16_t, info.properties & VX_PD_PROP_PI_TYPE_MASK)
PD_FIELD_GETTER(getPdTemperatureValue, uint8_t, info.temperature)
PD_FIELD_GETTER(getDeviceInterfaceType, uint8_t, info.interface_type)

#undef PD_FIELD_GETTER
#undef PD_FIELD_GETTER_QUIET

uint32_t PdDataVki::getPathInfoSasAddr(const uint64_t **addresses) {
  uint32_t status = getVxPdInfo();
  if (status != 0) {
    return status;
  }
  if (addresses == nullptr) {
    return kStatusFailure;
  }
  // The held record is a heap block, so its 8-aligned offset 200 stays aligned.
  *addresses = reinterpret_cast<const uint64_t *>(reinterpret_cast<const uint8_t *>(pdInfo_.get()) +
                                                  offsetof(VX_PD_INFO, sas_address));
  appLog(AppLogLevel::EVERYTHING, "Drive deviceID=%d (PdDataVki::getPathInfoSasAddr) ",
         pdInfo_->device_id);
  return 0;
}

// Hands out a pointer into the held record, not a copy, so it must not be used after this object
// is destroyed.
uint32_t PdDataVki::getInquiryData(const uint8_t **inquiry) {
  uint32_t status = getVxPdInfo();
  if (status != 0) {
    return status;
  }
  if (inquiry == nullptr) {
    return kStatusFailure;
  }
  *inquiry = pdInfo_->inquiry_data;
  return 0;
}

// Copies the whole record, so the caller's copy is independent of this object's lifetime.
uint32_t PdDataVki::getPDInfo(VX_PD_INFO *info) {
  uint32_t status = getVxPdInfo();
  if (status != 0) {
    return status;
  }
  if (info == nullptr) {
    return kStatusFailure;
  }
  std::memcpy(info, pdInfo_.get(), sizeof *info);
  return 0;
}

uint32_t PdDataVki::getPDVendorName(char *vendor) {
  uint32_t status = getVxPdInfo();
  if (status != 0) {
    return status;
  }
  if (vendor == nullptr) {
    return kStatusFailure;
  }
  // Copies at most 8 bytes, stopping at a zero byte; padding blanks are kept.
  const uint8_t *id = pdInfo_->inquiry_data + kVxInquiryVendorOffset;
  size_t n = 0;
  while (n < 8 && id[n] != 0) {
    vendor[n] = static_cast<char>(id[n]);
    ++n;
  }
  // Clears the rest of a 9-byte buffer, which the caller must provide. After "ATA" and a zero
  // byte, n is 3 and six bytes are cleared; after a full 8 characters, just the terminator is
  // written.
  std::memset(vendor + n, 0, 9 - n);
  appLog(AppLogLevel::EVERYTHING, "Drive deviceID=%d (PdDataVki::getPDVendorName) value=%s",
         pdInfo_->device_id, vendor);
  return 0;
}

// Reports 1 for any failed fetch, not just an absent drive, and returns 0 in every case. A null
// output is accepted, and the result is then only logged.
uint32_t PdDataVki::isPdMissing(uint8_t *missing) {
  uint32_t status = getVxPdInfo();
  if (missing != nullptr) {
    *missing = status != 0 ? 1 : 0;
  }
  // A drive that is gone is an answer here, not a failure of the run.
  if (status == kFwNoDevice) {
    setLastError(0);
  }
  appLog(AppLogLevel::EVERYTHING, "Drive deviceID=%d (PdDataVki::isPdMissing) value=%d",
         loggedId(), status != 0 ? 1 : 0);
  return 0;
}

// Stores the value in this object only; nothing is sent to the drive. Until the first call,
// getFrnFwState yields 0xFFFF.
uint32_t PdDataVki::setFrnFwState(uint16_t state) {
  appLog(AppLogLevel::EVERYTHING, "Drive deviceID=%d (PdDataVki::setFrnFwState) frnFwState=%d",
         pdId_ != nullptr ? pdId_->getDeviceId() : 0xFFFF, state);
  frnFwState_ = state;
  return 0;
}

uint32_t PdDataVki::getFrnFwState(uint16_t *state) {
  if (state == nullptr) {
    return kStatusFailure;
  }
  // The stored state is logged, not whatever the caller's variable held before.
  appLog(AppLogLevel::EVERYTHING, "Drive deviceID=%d (PdDataVki::getFrnFwState) frnFwState=%d",
         pdId_ != nullptr ? pdId_->getDeviceId() : 0xFFFF, frnFwState_);
  *state = frnFwState_;
  return 0;
}

uint8_t PdDataVki::isSeqNumZero() { return seqNumZero_; }

// Sets the flag that isSeqNumZero returns; it is independent of the sequence number in the held
// record.
uint32_t PdDataVki::markSeqNumZero() {
  seqNumZero_ = 1;
  return 0;
}

char *PdDataVki::ltrim(char *text) {
  if (text == nullptr) {
    return text;
  }
  size_t skip = 0;
  // The cast matters because isspace is undefined for negative char values.
  while (text[skip] != '\0' && std::isspace(static_cast<unsigned char>(text[skip]))) {
    ++skip;
  }
  if (skip > 0) {
    // The ranges overlap, hence memmove; the extra byte carries the terminator. For "  ab", skip
    // is 2 and three bytes move.
    std::memmove(text, text + skip, std::strlen(text + skip) + 1);
  }
  return text;
}

char *PdDataVki::rtrim(char *text) {
  if (text == nullptr) {
    return text;
  }
  size_t n = std::strlen(text);
  // Each step writes a terminator over the last blank: "ab  " goes from length 4 to 2.
  while (n > 1 && std::isspace(static_cast<unsigned char>(text[n - 1]))) {
    text[--n] = '\0';
  }
  return text;
}

// rtrim runs first so that ltrim can remove the single blank it may leave.
char *PdDataVki::trim(char *text) { return ltrim(rtrim(text)); }

uint32_t PdDataVki::getSizeAndUnit(uint64_t sizeKB, double *value, uint16_t *unit) {
  if (value == nullptr || unit == nullptr) {
    return kStatusFailure;
  }
  char text[32] = {};
  sizeKBToString(sizeKB, text);
  char *blank = std::strchr(text, ' ');
  *value = std::strtod(text, nullptr);
  *unit = 0;
  // Copies the unit's characters as raw bytes, not as a number: a text ending in " TB" puts 'T'
  // then 'B' in memory. A one-character unit leaves the second byte 0, and a text without a blank
  // leaves the unit 0.
  if (blank != nullptr && blank[1] != '\0') {
    std::memcpy(unit, blank + 1, blank[2] != '\0' ? 2 : 1);
  }
  return 0;
}
