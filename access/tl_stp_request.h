// A SATA pass-through request to a drive behind a library adapter, carried through
// Controller::sendCommand: it owns the library's pass-through record and its command block,
// and on completion copies the returned status FIS and, for a read, the data back to the
// caller's buffers.
#pragma once

#include <cstdint>
#include <vector>

#include "access/tarnlib_it_dp.h"

class TlStpRequest : public TarnlibItDpParams {
 public:
  // Directions of the record (low two bits of byte 1).
  static constexpr uint8_t kToDevice = 1;
  static constexpr uint8_t kFromDevice = 2;
  // The command FIS area of the record.
  static constexpr uint32_t kFisRoom = 20;

  // The request for the library controller id and target (the drive's device id, one byte):
  // the FIS (cut to 20 bytes), the reply FIS buffer (20 bytes, may be null), the data and
  // its length, the direction and the transfer word. Null when a write has no data buffer,
  // or memory runs out.
  static TlStpRequest *make(uint32_t ctrlId, uint8_t target, const uint8_t *fis,
                            uint32_t fisLength, uint8_t *replyFis, uint32_t dataLength,
                            uint8_t *data, uint8_t direction, uint32_t transferWord);
  ~TlStpRequest() override;

  void completed(uint32_t status) override;
  const std::vector<uint8_t> &record() const { return record_; }

 private:
  TlStpRequest();

  TL_LIB_CMD_PARAM_S block_;
  std::vector<uint8_t> record_;
  uint8_t *replyFis_ = nullptr;
  uint8_t *data_ = nullptr;
  uint32_t fisLength_ = 0;
  uint32_t dataLength_ = 0;
  uint8_t direction_ = 0;
};
