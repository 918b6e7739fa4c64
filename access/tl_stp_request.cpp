#include "access/tl_stp_request.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "tarnlib/tarnlib.h"

namespace {

// The record: target, direction, the transfer word (the request's flags), the FIS, the number
// of status bytes to return, the data length, then the status bytes and the data after them.
constexpr size_t kTarget = offsetof(TL_STP_PASSTHRU_S, device);
constexpr size_t kDirection = offsetof(TL_STP_PASSTHRU_S, direction);
constexpr size_t kTransferWord = offsetof(TL_STP_PASSTHRU_S, flags);
constexpr size_t kFis = offsetof(TL_STP_PASSTHRU_S, commandFis);
constexpr size_t kStatusLength = offsetof(TL_STP_PASSTHRU_S, statusLength);
constexpr size_t kDataLength = offsetof(TL_STP_PASSTHRU_S, dataSize);
constexpr size_t kReturned = TL_STP_PASSTHRU_HDR_LEN;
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
