// Requests to a controller. A caller builds one (usually on its stack) with the command's
// parameters and its buffers, hands it to Controller::sendCommand and reads the status and its
// own buffers afterwards. Every buffer a request names travels with its capacity (DpBuffer),
// so that no reply is ever written past the end of the caller's buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "wire/vki/frame.h"

class ControllerId;

// Request types; the type chooses the transport.
enum DpType : uint32_t {
  DP_DCMD = 0,
  DP_DCDB = 1,
  DP_DRIVER_CMD = 2,
  DP_STP = 3,
  DP_TARNLIB_CMD = 4,
  DP_SMP = 5,
  DP_NVME = 6,
};

// A caller's buffer and its room in bytes. Built from an object or array (its size is taken),
// from a pointer and a size, or from nullptr (no buffer). A bare pointer does not convert: its
// room must be stated.
struct DpBuffer {
  void *data = nullptr;
  uint32_t capacity = 0;

  DpBuffer() = default;
  DpBuffer(std::nullptr_t) {}
  DpBuffer(void *p, uint32_t size) : data(p), capacity(p != nullptr ? size : 0) {}
  template <class T, class = std::enable_if_t<!std::is_pointer<T>::value &&
                                              !std::is_const<T>::value &&
                                              !std::is_same<T, DpBuffer>::value &&
                                              std::is_trivially_copyable<T>::value>>
  DpBuffer(T &object) : data(&object), capacity(static_cast<uint32_t>(sizeof(T))) {}
};

class DpParams {
 public:
  explicit DpParams(DpBuffer data) : data_(data) {}
  DpParams(const DpParams &) = delete;
  DpParams &operator=(const DpParams &) = delete;

  virtual DpType getType() const = 0;
  virtual ~DpParams();

  void *getDataBuffer() const { return data_.data; }
  uint32_t getDataCapacity() const { return data_.capacity; }
  DpBuffer getData() const { return data_; }
  // Replaces the data buffer; a frame already built keeps the old address.
  void setDataBuffer(DpBuffer data) { data_ = data; }

  ControllerId *getCtrlId() const { return ctrlId_; }
  void setCtrlId(ControllerId *id) { ctrlId_ = id; }

  // A request marked fresh is always sent, never answered from what the controller answered
  // before (a poll that waits for the firmware to move on).
  bool isFresh() const { return fresh_; }
  void setFresh(bool fresh) { fresh_ = fresh; }

 private:
  DpBuffer data_;
  ControllerId *ctrlId_ = nullptr;
  bool fresh_ = false;
};

// The 64-byte VKI frame. Setters store little-endian at an offset below 64 that is a multiple
// of the value's width; any other write is dropped.
class VkiFrame {
 public:
  static constexpr uint8_t kSize = 64;

  VkiFrame() { clear(); }
  virtual ~VkiFrame();

  void clear();
  uint8_t *getBuffer() { return storage_; }
  const uint8_t *getBuffer() const { return storage_; }

  void setU8(uint8_t offset, uint8_t value) { set(offset, value, 1); }
  void setU16(uint8_t offset, uint16_t value) { set(offset, value, 2); }
  void setU32(uint8_t offset, uint32_t value) { set(offset, value, 4); }
  void setU64(uint8_t offset, uint64_t value) { set(offset, value, 8); }
  // Two u32 halves, low half first: how the frames carry buffer addresses.
  void setAddress(uint8_t offset, const void *address);

  uint8_t getU8(uint8_t offset) const { return static_cast<uint8_t>(get(offset, 1)); }
  uint16_t getU16(uint8_t offset) const { return static_cast<uint16_t>(get(offset, 2)); }
  uint32_t getU32(uint8_t offset) const { return static_cast<uint32_t>(get(offset, 4)); }
  uint64_t getU64(uint8_t offset) const { return get(offset, 8); }

 private:
  void set(uint8_t offset, uint64_t value, unsigned width);
  uint64_t get(uint8_t offset, unsigned width) const;

  alignas(8) uint8_t storage_[kSize];
};

// A request carried in a VKI frame. The frame is built once, by the constructor of the
// concrete class, and sent unchanged however often the request is sent.
class VkiDpParams : public DpParams {
 public:
  VkiDpParams(uint32_t frameCmd, DpBuffer data) : DpParams(data), frameCmd_(frameCmd) {}
  ~VkiDpParams() override;

  virtual uint32_t getFrameCmd() const { return frameCmd_; }
  virtual void buildFrame() = 0;
  virtual uint32_t getDataLength() const = 0;
  virtual uint16_t getFlags() const = 0;
  virtual uint32_t getControlCode() const = 0;
  virtual uint16_t getTimeout() = 0;

  VkiFrame *getFrame() { return &frame_; }
  const VkiFrame *getFrame() const { return &frame_; }

 protected:
  // The fields every frame starts with: command, status 0xFF, scatter-gather count, context,
  // flags, frame timeout and data length.
  void buildCommonFields(uint8_t sgCount, uint16_t frameTimeout, uint32_t dataLengthField,
                         uint8_t status = 0xFF);

 private:
  uint32_t frameCmd_;
  VkiFrame frame_;
};
