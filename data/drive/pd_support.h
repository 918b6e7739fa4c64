// Helpers shared by the member files of PdDataVki: the object's own failure status, the trace
// lines and the pattern "fetch the drive information, answer one value of it".
#pragma once

#include <cstdint>
#include <string>

#include "core/app_log.h"
#include "core/printable_text.h"
#include "core/status.h"
#include "data/drive/pd_data_vki.h"

class Controller;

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

// Report values: a text, a number (a long of the document).
inline json::UnknownElement pdText(const std::string &value) { return json::String(value); }
inline json::UnknownElement pdNumber(int64_t value) { return json::Long(static_cast<int32_t>(value)); }

inline std::string withoutTrailingBlanks(std::string s) {
  size_t end = s.find_last_not_of(' ');
  s.erase(end == std::string::npos ? 0 : end + 1);
  return s;
}

// A fixed field of drive data read as text up to its first zero byte, never past the field.
inline std::string fieldText(const uint8_t *field, size_t size) {
  size_t n = 0;
  while (n < size && field[n] != 0) {
    ++n;
  }
  return std::string(reinterpret_cast<const char *>(field), n);
}

// The bytes of a field taken as characters, zero bytes left out.
inline std::string charactersOf(const uint8_t *field, size_t size) {
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    if (field[i] != 0) {
      out += static_cast<char>(field[i]);
    }
  }
  return out;
}

// The sector size: "512B" for 512-byte (or unstated) blocks, else in KB; a size that is no
// whole number of KB is shown in bytes rather than rounded down to "0 KB".
std::string sectorSizeText(uint32_t blockSize);

// "Successful diagnostics completion on": "N/A" without one, else its date and time from the
// record's 8 bytes (u16 year, the date's two numbers, hour, minute, second), a newline after.
std::string diagnosticsCompletionText(const uint8_t (&stamp)[8]);

// The interface code of a drive (bits 12-15 of its ddf word), and whether it is a SATA drive
// that answers ATA commands itself (not behind a SAS-SATA bridge).
inline uint8_t pdInterfaceCode(const VX_PD_INFO &info) {
  return static_cast<uint8_t>((info.ddf_type >> kVxPdDdfInterfaceShift) & 0xF);
}
inline bool isNativeSata(const VX_PD_INFO &info) {
  return pdInterfaceCode(info) == VX_PD_INTERFACE_SATA && info.sat_bridge_exists == 0;
}

// Data directions of the pass-through requests.
inline constexpr uint8_t kPdDirectionNone = 0;
inline constexpr uint8_t kPdDirectionWrite = 1;
inline constexpr uint8_t kPdDirectionRead = 2;

// One SCSI command to a drive (frame command 4, target the low byte of the device id, LUN 0):
// the transport or firmware status, unchanged.
uint32_t pdScsiCommand(Controller *controller, uint16_t deviceId, const uint8_t *cdb,
                       uint8_t cdbLength, uint8_t *data, uint32_t length,
                       uint8_t direction = kPdDirectionRead, uint8_t senseLength = 0,
                       void *sense = nullptr);
// An INQUIRY reply buffer (PdDataVki::inquiry): the standard data (12 00 00 00 FF 00) or a
// VPD page.
inline constexpr size_t kPdInquirySize = 256;
