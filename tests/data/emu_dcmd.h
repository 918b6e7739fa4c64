// Sends one DCMD to the emulated controller of a port the way the driver request carries it,
// for tests of the emulator's firmware answers below the request objects.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "emu/emulator.h"
#include "wire/vki/frame.h"

namespace test_support {

// Keeps two levels of result apart: error for the device call, status for the firmware's answer.
// Status starts as 0xFF so that a device that could not be opened does not look like success,
// which is 0.
struct DcmdAnswer {
  uint32_t error = 0;  // the device call's system error
  uint8_t status = 0xFF;
  std::vector<uint8_t> data;
};

// Builds header, frame and data area in one buffer, sends it and takes the answer from the same
// buffer.
inline DcmdAnswer sendRawDcmd(uint32_t opcode, const std::vector<uint8_t> &mailbox,
                              uint32_t length, bool toDevice = false,
                              const std::vector<uint8_t> &out = {}, uint32_t port = 1) {
  using namespace vki_wire;
  DcmdAnswer a;
  char path[32];
  std::snprintf(path, sizeof path, "\\\\.\\scsi%u:", port);
  emu::Handle h = emu::openDevice(path, 3, &a.error);
  if (h == emu::kNoHandle) {
    return a;
  }
  // Zeroed, so that each frame field not set below goes out as 0.
  std::vector<uint8_t> buf(kDataAreaOffset + length, 0);
  uint32_t u = kHeaderSize;
  std::memcpy(&buf[kHeaderLengthOffset], &u, 4);
  std::memcpy(&buf[kSignatureOffset], kSignature, kSignatureSize);
  // The header's length field counts what follows the header: the frame area and the data.
  u = kFrameAreaSize + length;
  std::memcpy(&buf[kLengthOffset], &u, 4);
  uint8_t *frame = &buf[kFrameAreaOffset];
  frame[kFrameCmd] = 5;
  uint16_t flags = toDevice ? kFlagToDevice : kFlagFromDevice;
  std::memcpy(frame + kFrameFlags, &flags, 2);
  std::memcpy(frame + kFrameDataLength, &length, 4);
  std::memcpy(frame + kDcmdOpcode, &opcode, 4);
  if (!mailbox.empty()) {
    // The mailbox has 12 bytes; a longer one is cut, a shorter one leaves zeros.
    std::memcpy(frame + kDcmdMailbox, mailbox.data(), mailbox.size() < 12 ? mailbox.size() : 12);
  }
  // The frame points into this very buffer, which must not be resized from here on.
  uint64_t address = reinterpret_cast<uint64_t>(buf.data()) + kDataAreaOffset;
  std::memcpy(frame + kDcmdSgAddress, &address, 8);
  std::memcpy(frame + kDcmdSgLength, &length, 4);
  if (!out.empty()) {
    std::memcpy(&buf[kDataAreaOffset], out.data(), out.size() < length ? out.size() : length);
  }
  uint32_t size = static_cast<uint32_t>(buf.size());
  uint32_t returned = 0;
  a.error = emu::deviceControl(h, IOCTL_SCSI_MINIPORT, buf.data(), size, buf.data(), size,
                               &returned);
  emu::closeDevice(h);
  a.status = buf[kFrameAreaOffset + kFrameStatus];
  // Takes the whole data area, so data has the requested length however much was returned.
  a.data.assign(buf.begin() + kDataAreaOffset, buf.end());
  return a;
}

} // namespace test_support
