// One VKI request as the family's miniport driver takes it (wire/vki/frame.h): the header, the
// frame with its scatter-gather entries pointed into the driver request itself, and the data
// area in the parts the frame kind's row names. Each frame kind (SCSI to a virtual drive or a
// drive, DCMD and driver commands, SMP, STP, NVMe) is one row of a table: which parts its data
// area holds, what each carries, where its entry lies and what length it tells. Laying out,
// checking every length against the caller's buffer and handing the answer back all read the
// row, so the transport has one road for every kind.
#pragma once

#include <cstdint>
#include <memory>

#include "access/dp_params.h"

// What the frame's status means for the caller's buffers and the last error.
enum class VkiAnswer : uint8_t {
  kReplied,     // 0 or 0x59: the reply's parts go back to the caller
  kPowerState,  // 0x55 with a data direction: the single data area goes back
  kListEnd,     // the drive-list query's end (status 2): nothing moves, nothing is recorded
  kFailed,      // any other status: recorded as the last error
};

// The category of a status answered to a request of the frame command (opcode: the DCMD
// opcode of frame command 5), with or without a data direction.
VkiAnswer vkiAnswerOf(uint8_t frameCmd, uint32_t opcode, uint8_t status, bool moves);

class VkiDriverRequest {
 public:
  // The caller's buffer of one part of the data area and the bytes it takes there.
  struct Part {
    DpBuffer buffer;
    uint32_t length = 0;
  };

  VkiDriverRequest() = default;
  VkiDriverRequest(const VkiDriverRequest &) = delete;
  VkiDriverRequest &operator=(const VkiDriverRequest &) = delete;
  // The bytes may carry a drive-security key: they are cleared before they are released.
  ~VkiDriverRequest();

  // Lays the request out, the data to the device copied in: 0, or the refusal, before
  // anything is sent: kErrorInvalidParameter for a frame command without a row (or on a
  // request of another class) or a size past 32 bits; kErrorInsufficientBuffer, also recorded
  // as the last error, when a length the request moves is larger than its buffer;
  // kErrorNotEnoughMemory.
  uint32_t layOut(VkiDpParams &request);

  uint8_t *bytes() { return bytes_.get(); }
  const uint8_t *bytes() const { return bytes_.get(); }
  uint32_t size() const { return size_; }
  // Whether the driver took the request: the signature no longer reads as it was sent.
  bool answered() const;

  // Takes the driver's answer: the frame's status, with the caller's buffers given what its
  // category moves, the DCMD's answered mailbox, and a failure recorded.
  uint8_t settle();

 private:
  void fill();
  // Whether the flags give the data a direction.
  bool moves() const;
  void copyBack(const Part &part, uint32_t at, uint32_t length) const;
  void copyReply(VkiAnswer answer) const;
  uint32_t replyLength(uint32_t asked) const;

  int kind_ = -1;  // the frame kind's row
  VkiDpParams *request_ = nullptr;
  Part parts_[2];
  uint16_t flags_ = 0;
  uint32_t timeout_ = 0;
  std::unique_ptr<uint8_t[]> bytes_;
  uint32_t size_ = 0;
};
