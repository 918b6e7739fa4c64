// Helpers shared by the member files of PdDataVki: the object's own failure status, the trace
// lines and the pattern "fetch the drive information, answer one value of it".
#pragma once

#include <cstdint>

#include "core/app_log.h"
#include "core/status.h"
#include "data/drive/pd_data_vki.h"

inline uint32_t pdBit(uint64_t word, unsigned bit) { return static_cast<uint32_t>((word >> bit) & 1); }

// "Drive deviceID=%d (PdDataVki::<member>) value=%d" at level 4.
inline void pdLogValue(uint16_t deviceId, const char *member, const char *label, long long value) {
  appLog(AppLogLevel::EVERYTHING, "Drive deviceID=%d (PdDataVki::%s) %s=%lld", deviceId, member,
         label, value);
}

// The status form over the drive information: the fetch status on failure (out untouched),
// else 0 with out = value(info).
template <class Out, class Value>
uint32_t pdAnswerFromInfo(PdDataVki &pd, const char *member, Out *out, Value value) {
  uint32_t status = pd.getVxPdInfo();
  if (status != 0) {
    return status;
  }
  if (out == nullptr || pd.heldPdInfo() == nullptr) {
    return kStatusFailure;
  }
  *out = static_cast<Out>(value(*pd.heldPdInfo()));
  pdLogValue(pd.heldPdInfo()->device_id, member, "value", static_cast<long long>(*out));
  return 0;
}

// The device id the trace lines show: the drive information's once held, else the id's.
inline uint16_t pdLoggedId(const PdDataVki &pd) {
  if (pd.heldPdInfo() != nullptr) {
    return pd.heldPdInfo()->device_id;
  }
  return pd.pdId() != nullptr ? pd.pdId()->getDeviceId() : 0xFFFF;
}
