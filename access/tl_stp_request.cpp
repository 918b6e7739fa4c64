#include "access/tl_stp_request.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// The record: target at 0, direction at 1, the transfer word at 4, the FIS at 8, the number
// of status bytes to return at 32, the data length at 36, the status bytes from 40 and the
// data after them. STAND-IN offsets until the library's header names the record.
constexpr size_t kTarget = 0;
constexpr size_t kDirection = 1;
constexpr size_t kTransferWord = 4;
constexpr size_t kFis = 8;
constexpr size_t kStatusLength = 32;
constexpr size_t kDataLength = 36;
constexpr size_t kReturned = 40;
constexpr size_t kSlack = 2;

}  // namespace

TlStpRequest::TlStpRequest() : TarnlibItDpParams(&block_) { std::memset(&block_, 0, sizeof block_); }

TlStpRequest::~TlStpRequest() = default;

TlStpRequest *TlStpRequest::make(uint32_t ctrlId, uint8_t target, const uint8_t *fis,
                                 uint32_t fisLength, uint8_t *replyFis, uint32_t dataLength,
                                 uint8_t *data, uint8_t direction, uint32_t transferWord) {
  if (fis == nullptr) return nullptr;
  const uint8_t dir = direction & 3;
  if (dir == kToDevice && dataLength != 0 && data == nullptr) return nullptr;
  TlStpRequest *request = new (std::nothrow) TlStpRequest();
  if (request == nullptr) return nullptr;
  // The record holds 20 FIS bytes; a longer FIS would put the data where the library does
  // not look for it.
  const uint32_t fisBytes = std::min(fisLength, kFisRoom);
  request->record_.assign(kReturned + fisBytes + dataLength + kSlack, 0);
  uint8_t *r = request->record_.data();
  r[kTarget] = target;
  r[kDirection] = dir;
  std::memcpy(r + kTransferWord, &transferWord, sizeof transferWord);
  std::memcpy(r + kFis, fis, fisBytes);
  std::memcpy(r + kStatusLength, &fisBytes, sizeof fisBytes);
  std::memcpy(r + kDataLength, &dataLength, sizeof dataLength);
  if (dir == kToDevice && dataLength != 0) std::memcpy(r + kReturned + fisBytes, data, dataLength);
  request->replyFis_ = replyFis;
  request->data_ = data;
  request->fisLength_ = fisBytes;
  request->dataLength_ = dataLength;
  request->direction_ = dir;
  request->block_ = makeTlBlock(TL_PASSTHRU_CMD_TYPE, TL_STP_PASSTHRU, ctrlId, r,
                                static_cast<uint32_t>(request->record_.size()));
  request->setDataBuffer(DpBuffer(data, data != nullptr ? dataLength : 0));
  return request;
}

void TlStpRequest::completed(uint32_t status) {
  if (status != 0) return;
  const uint8_t *r = record_.data();
  if (replyFis_ != nullptr) std::memcpy(replyFis_, r + kReturned, fisLength_);
  if (direction_ == kFromDevice && data_ != nullptr && dataLength_ != 0) {
    std::memcpy(data_, r + kReturned + fisLength_, dataLength_);
  }
}
