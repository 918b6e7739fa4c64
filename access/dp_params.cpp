/*
 * Stores request frames as little-endian bytes whatever the host's byte order, and fills the
 * fields that frames share. The typed accessors pass through set and get, so one offset check
 * serves them all.
 */
#include "access/dp_params.h"

#include <cstring>

#include "wire/vki/frame.h"

DpParams::~DpParams() = default;

VkiFrame::~VkiFrame() = default;

void VkiFrame::clear() { std::memset(storage_, 0, sizeof storage_); }

void VkiFrame::set(uint8_t offset, uint64_t value, unsigned width) {
  // 64 is a multiple of each width the setters pass, so an aligned offset below it leaves room for
  // the whole value: the last u32 covers bytes 60 to 63.
  if (offset >= kSize || offset % width != 0) {
    return;
  }
  for (unsigned i = 0; i < width; ++i) {
    storage_[offset + i] = static_cast<uint8_t>(value >> (8 * i));
  }
}

uint64_t VkiFrame::get(uint8_t offset, unsigned width) const {
  if (offset >= kSize || offset % width != 0) {
    return 0;
  }
  uint64_t v = 0;
  for (unsigned i = 0; i < width; ++i) {
    v |= static_cast<uint64_t>(storage_[offset + i]) << (8 * i);
  }
  return v;
}

void VkiFrame::setAddress(uint8_t offset, const void *address) {
  uint64_t a = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(address));
  setU32(offset, static_cast<uint32_t>(a));
  setU32(static_cast<uint8_t>(offset + 4), static_cast<uint32_t>(a >> 32));
}

VkiDpParams::~VkiDpParams() = default;

void VkiDpParams::buildCommonFields(uint8_t sgCount, uint16_t frameTimeout,
                                    uint32_t dataLengthField, uint8_t status) {
  using namespace vki_wire;
  frame_.setU8(kFrameCmd, static_cast<uint8_t>(frameCmd_));
  frame_.setU8(kFrameStatus, status);
  frame_.setU8(kFrameSgCount, sgCount);
  // The context is this frame's own address, so it holds good only while the object stays in
  // place.
  frame_.setAddress(kFrameContext, frame_.getBuffer());
  frame_.setU16(kFrameFlags, getFlags());
  frame_.setU16(kFrameTimeout, frameTimeout);
  frame_.setU32(kFrameDataLength, dataLengthField);
}
