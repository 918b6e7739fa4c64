// Battery and cache-protection module: field getters over the four held battery records and
// the derived state, overall status and write-policy change reason.
#include <cstring>

#include "access/dp_params.h"
#include "core/status.h"
#include "data/controller/adapter_data_vki_impl.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/opcodes.h"

namespace {

// The position must stay below 32, the width of the word; a larger shift is undefined.
bool bit(uint32_t word, unsigned n) { return ((word >> n) & 1) != 0; }

// The same five types that typeMask gives a mask. The two must change together: a type added only
// here would get mask 0, so getBatteryState would call it optimal and getBbuOverallStatus good,
// whatever its fw_status says.
bool isMaskedType(uint8_t type) {
  return type == 1 || type == 2 || type == 4 || type == 5 || type == 6;
}

// The fw_status bits that mark trouble, by battery type (types with a mask only).
uint32_t typeMask(uint8_t type) {
  // Each mask is a set of fw_status positions: 0xC73 is bits 0, 1, 4, 5, 6, 10 and 11; 0xC01 is 0,
  // 10 and 11; 0xC03 adds bit 1 to those; 0x34C03 further adds 14, 16 and 17. A bit outside its
  // type's mask is ignored wherever only the masked word is tested.
  switch (type) {
    case 1:
    case 4: return 0xC73;
    case 2: return 0xC01;
    case 5: return 0xC03;
    case 6: return 0x34C03;
    default: return 0;
  }
}

} // namespace

// The expression is pasted into a lambda whose parameter is s, so each use has to spell its field
// through s. The two getter macros further down take a bare field name instead.
#define BBU_STATUS_GETTER(name, type, expression)                                                 \
  uint32_t AdapterDataVki::name(type *out) {                                                      \
    return answer(#name, &AdapterDataVki::getBatteryInfo, bbuStatus_, out,                        \
                  [](const VX_BBU_STATUS &s) { return expression; });                             \
  }
BBU_STATUS_GETTER(getBatteryType, uint8_t, s.battery_type)
BBU_STATUS_GETTER(getBatterySubType, uint8_t, s.battery_sub_type)
#undef BBU_STATUS_GETTER

#define BBU_CAPACITY_GETTER(name, field)                                                          \
  uint32_t AdapterDataVki::name(uint16_t *out) {                                                  \
    return answer(#name, &AdapterDataVki::getBatteryCapacityInfo, bbuCapacity_, out,              \
                  [](const VX_BBU_CAPACITY_INFO &c) { return c.field; });                         \
  }
BBU_CAPACITY_GETTER(getBattRelativeStateOfCharge, relative_state_of_charge)
BBU_CAPACITY_GETTER(getBatteryRemainingCapacity, remaining_capacity)
BBU_CAPACITY_GETTER(getBatteryFullCapacity, full_charge_capacity)
BBU_CAPACITY_GETTER(getBattAvgTimeToEmpty, average_time_to_empty)
#undef BBU_CAPACITY_GETTER

#define BBU_PROPERTIES_GETTER(name, type, field)                                                  \
  uint32_t AdapterDataVki::name(type *out) {                                                      \
    return answer(#name, &AdapterDataVki::getBBUProperties, bbuProperties_, out,                  \
                  [](const VX_BBU_PROPERTIES &p) { return p.field; });                            \
  }
BBU_PROPERTIES_GETTER(getBatteryAutoLearnMode, uint8_t, auto_learn_mode)
BBU_PROPERTIES_GETTER(getBatteryAutoLearnPeriod, uint32_t, auto_learn_period)
BBU_PROPERTIES_GETTER(getBatteryNextLearnTime, uint32_t, next_learn_time)
#undef BBU_PROPERTIES_GETTER

uint32_t AdapterDataVki::getBatteryDesignInfoTransparentLearnsSupport(uint8_t *out) {
  // The lambda folds a non-zero field to 1, so a raw 4 and a raw 1 give the same answer.
  return answer("getBatteryDesignInfoTransparentLearnsSupport",
                &AdapterDataVki::getBatteryDesignInfo, bbuDesign_, out,
                [](const VX_BBU_DESIGN_INFO &d) { return d.transparent_learn_support != 0 ? 1 : 0; });
}

// The name is copied out of its field, so that an unterminated name never runs into the
// bytes behind it; the text lives as long as the object.
uint32_t AdapterDataVki::getBatteryDeviceName(const char **name) {
  CTRL_ENTER("getBatteryDeviceName");
  if (name == nullptr) return kStatusFailure;
  uint32_t status = getBatteryDesignInfo();
  if (status != 0) return status;
  const VX_BBU_DESIGN_INFO &design = *bbuDesign_.get();
  // The length is bounded by the field: a name that fills it gives the field's full size, and the
  // terminator then lands one past that many bytes. bbuDeviceName_ therefore has to be at least
  // one byte larger than device_name. The next successful call overwrites the text behind a
  // pointer handed out earlier.
  size_t length = strnlen(design.device_name, sizeof design.device_name);
  std::memcpy(bbuDeviceName_, design.device_name, length);
  bbuDeviceName_[length] = '\0';
  *name = bbuDeviceName_;
  CTRL_EXIT("getBatteryDeviceName");
  return 0;
}

// Temperature values are given only when a module is fitted.
uint32_t AdapterDataVki::getBatteryTemperature(uint8_t *temperature) {
  CTRL_ENTER("getBatteryTemperature");
  if (temperature == nullptr) return kStatusFailure;
  uint32_t status = getCtlrInfo();
  if (status != 0) return status;
  status = getBatteryInfo();
  if (status != 0) return status;
  // With hw_present bit 0 clear the call still returns 0 and leaves the output untouched, so a
  // caller presets it to recognise that case.
  if (bit(ctrlInfo_->hw_present, 0)) *temperature = bbuStatus_->temperature;
  CTRL_EXIT("getBatteryTemperature");
  return 0;
}

uint32_t AdapterDataVki::getBatteryTemperatureStatus(uint32_t *high) {
  CTRL_ENTER("getBatteryTemperatureStatus");
  if (high == nullptr) return kStatusFailure;
  uint32_t status = getCtlrInfo();
  if (status != 0) return status;
  status = getBatteryInfo();
  if (status != 0) return status;
  // The answer is bit 2 of fw_status as 0 or 1: a status of 0x4 gives 1. As with the temperature
  // itself, nothing is written when no module is fitted.
  if (bit(ctrlInfo_->hw_present, 0)) *high = bitOf(bbuStatus_->fw_status, 2);
  CTRL_EXIT("getBatteryTemperatureStatus");
  return 0;
}

uint32_t AdapterDataVki::getCtrlInfoBbu(uint8_t *supported) {
  return answerFromInfo("getCtrlInfoBbu", supported,
                        [](const VX_CTRL_INFO &i) { return bitOf(i.adapter_operations, 7); });
}

// Sends a request on every call and fills the caller's record; the held bbuStatus_ is neither read
// nor refreshed. The record is cleared first, which lets callers pass an uninitialised one.
uint32_t AdapterDataVki::getBbuStatus(VX_BBU_STATUS *status) {
  if (status == nullptr) return kStatusFailure;
  std::memset(status, 0, sizeof *status);
  uint32_t rc = sendDcmd(VX_DCMD_BBU_GET_STATUS, DpBuffer(*status), 0);
  CTRL_EXIT_RC("getBbuStatus", rc);
  return rc;
}

uint32_t AdapterDataVki::readBbuDesignInfo(VX_BBU_DESIGN_INFO *info) {
  return readRecord("readBbuDesignInfo", VX_DCMD_BBU_GET_DESIGN_INFO, info);
}

uint32_t AdapterDataVki::readBbuProperties(VX_BBU_PROPERTIES *properties) {
  return readRecord("readBbuProperties", VX_DCMD_BBU_GET_PROPERTIES, properties);
}

uint32_t AdapterDataVki::readBbuCapacityInfo(VX_BBU_CAPACITY_INFO *info) {
  return readRecord("readBbuCapacityInfo", VX_DCMD_BBU_GET_CAPACITY_INFO, info);
}

// Sends the caller's whole record, so start from one filled by readBbuProperties and change single
// fields in it; anything left unset is sent as it stands. The held bbuProperties_ is not touched
// here.
uint32_t AdapterDataVki::writeBbuProperties(VX_BBU_PROPERTIES *properties) {
  if (properties == nullptr) return kStatusFailure;
  return sendDcmd(VX_DCMD_BBU_SET_PROPERTIES, DpBuffer(*properties), 0);
}

uint32_t AdapterDataVki::readMfgPageExt(VX_MFC_MFG_2 *page) {
  return readRecord("readMfgPageExt", VX_DCMD_CTRL_MFC_MFG_GET_EXT, page);
}

uint32_t AdapterDataVki::getBbuFwStatus(uint32_t *fwStatus) {
  CTRL_ENTER("getBbuFwStatus");
  if (fwStatus == nullptr) return kStatusFailure;
  VX_BBU_STATUS record;
  uint32_t status = getBbuStatus(&record);
  // The output is written only on success; on failure the caller's value stays.
  if (status == 0) *fwStatus = record.fw_status;
  return status;
}

// 0 missing, 1 optimal, 2 failed, 3 learning, 4 to 7 degraded; 255 when no state applies.
uint32_t AdapterDataVki::getBatteryState(uint32_t *state) {
  if (state == nullptr) return kStatusFailure;
  uint32_t status = getCtlrInfo();
  if (status != 0) return status;
  *state = 255;
  status = getBatteryInfo();
  // Absence is decided before the status is checked, so a controller with no module fitted answers
  // 0 with success even when the battery request failed. Other failures become kStatusFailure
  // below and leave the state at 255.
  if (status == kFwNotPresent || !bit(ctrlInfo_->hw_present, 0)) {
    *state = 0;
    return 0;
  }
  if (status != 0) return kStatusFailure;
  uint32_t fw = bbuStatus_->fw_status;
  if (bit(fw, 0) || bbuStatus_->battery_type == 0) {
    *state = 0;
    return 0;
  }
  uint8_t type = 0;
  status = getBatteryType(&type);
  if (status != 0) return status;
  if (!isMaskedType(type)) {
    *state = 1;
    return 0;
  }
  uint32_t masked = fw & typeMask(type);
  // Bit 15 is not in the type 6 mask 0x34C03, so it needs a test of its own; a type 6 status of
  // 0x8000 would otherwise end as optimal instead of reaching state 7.
  bool aboutToFail = type == 6 && bit(fw, 15);
  if (!aboutToFail && masked == 0) {
    *state = 1;
    return 0;
  }
  // For types 1, 2 and 4 bit 10 alone means failed. For 5 and 6 it does so only while bit 5 is
  // clear: type 5 with 0x400 gives 2, with 0x420 it goes on and ends as 4.
  if (type == 1 || type == 2 || type == 4) {
    if (bit(fw, 10)) {
      appLog(AppLogLevel::WARNING, "Entering AdapterDataVki::getBatteryState");
      *state = 2;
      return 0;
    }
  } else if (bit(fw, 10) && !bit(fw, 5)) {
    *state = 2;
    return 0;
  }
  // 0x4852 is bits 1, 4, 6, 11 and 14. The test precedes the degraded states, so a type 6 status
  // of 0x14000 gives 3, not 5.
  if ((fw & 0x4852) != 0) {
    *state = 3;
    return 0;
  }
  if (bit(fw, 5) && !bit(fw, 6)) *state = 4;
  // These override the 4 set just above, and the first match wins: 16 before 17 before 15.
  if (bit(fw, 16)) {
    *state = 5;
  } else if (bit(fw, 17)) {
    *state = 6;
  } else if (bit(fw, 15)) {
    *state = 7;
  }
  CTRL_EXIT_RC("getBatteryState", 0);
  return 0;
}

// 0 good, 1 no module or module missing, 3, 4 or 5 for other module kinds with problems; a
// pack of a masked type with problems leaves the output as the caller set it.
uint32_t AdapterDataVki::getBbuOverallStatus(uint8_t *overall) {
  if (overall == nullptr) return kStatusFailure;
  uint32_t status = getCtlrInfo();
  if (status != 0) return status;
  if (!bit(ctrlInfo_->hw_present, 0)) {
    *overall = 1;
    return 0;
  }
  // Works on a fresh record rather than the held one, and passes a failed request on as its
  // status, kFwNotPresent included.
  VX_BBU_STATUS record;
  status = getBbuStatus(&record);
  if (status != 0) return status;
  uint32_t fw = record.fw_status;
  if (bit(fw, 0) || record.battery_type == 0) {
    *overall = 1;
  } else if (isMaskedType(record.battery_type)) {
    if ((fw & typeMask(record.battery_type)) == 0) *overall = 0;
  } else if ((fw & 0x420) == 0) {
    *overall = bit(fw, 6) ? 3 : 5;
  } else if ((fw & 0x38000) != 0) {
    *overall = 4;
  }
  CTRL_EXIT_RC("getBbuOverallStatus", 0);
  return 0;
}

// Why write-back caching is not in force: 0 none, 1 replace pack, 2 capacity low, 3 charging
// or learning, 4 to 7 further module conditions.
uint32_t AdapterDataVki::getWritePolicyChngReason(uint8_t *reason) {
  if (reason == nullptr) return kStatusFailure;
  uint32_t status = getCtlrInfo();
  if (status != 0) return status;
  // The battery status is kept aside until the module test, so that a controller without a module
  // answers 0 instead of the request's failure.
  uint32_t batteryStatus = getBatteryInfo();
  if (!bit(ctrlInfo_->hw_present, 0)) {
    *reason = 0;
    return 0;
  }
  // Nothing to read when the battery status could not be fetched.
  if (batteryStatus != 0) return batteryStatus;
  uint32_t fw = bbuStatus_->fw_status;
  uint8_t type = bbuStatus_->battery_type;
  if (type == 0) {
    *reason = 0;
  } else if (bit(fw, 10)) {
    *reason = 1;
  } else if (bit(fw, 11)) {
    *reason = 2;
  } else if (type != 2) {
    // 0x72 is bits 1, 4, 5 and 6; any one of them hides the conditions tested after it.
    if ((fw & 0x72) != 0) {
      *reason = 3;
    } else if (bit(fw, 16)) {
      *reason = 4;
    } else if (bit(fw, 14)) {
      *reason = 5;
    } else if (bit(fw, 17)) {
      *reason = 6;
    } else if (bit(fw, 9)) {
      *reason = 7;
    }
  }
  CTRL_EXIT("getWritePolicyChngReason");
  return 0;
}
