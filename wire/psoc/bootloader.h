// The packets the PSoC bootloader on an IT adapter's board speaks over the two-wire channel,
// and the application text format it is programmed from.
//
// Packet (host to PSoC and back):
//   0x01, code (command or status), data length u16, data, checksum u16, 0x17
// The checksum covers the bytes from the code to the data's end: with checksum type 0 the
// 16-bit two's complement of their sum, with type 1 their CRC-16 (CCITT, start 0xFFFF).
//
// Commands and their data:
//   enter          (none)                                  -> silicon id u32, silicon revision
//                                                             u8, bootloader version u8 x 3
//   send data      row bytes                               -> (none)
//   program row    app id, array id, row u16, row bytes    -> (none)
//   verify app     app id                                  -> valid u8
//   app status     app id                                  -> valid u8, active u8
//   set active app app id                                  -> (none)
//   exit           (none)                                  -> no answer
//
// Application text: a header line of 12 hexadecimal digits (silicon id 8, silicon revision 2,
// checksum type 2), then one line per row ":" array id (2), row number (4), data length (4),
// data (2 per byte), row checksum (2: two's complement of the sum of the row's bytes before
// it); lines end with a line feed (a carriage return before it is allowed).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace psoc_wire {

inline constexpr uint8_t kStartOfPacket = 0x01;
inline constexpr uint8_t kEndOfPacket = 0x17;
inline constexpr size_t kPacketOverhead = 7;

inline constexpr uint8_t kCmdVerifyApp = 0x31;
inline constexpr uint8_t kCmdSendData = 0x37;
inline constexpr uint8_t kCmdEnter = 0x38;
inline constexpr uint8_t kCmdProgramRow = 0x39;
inline constexpr uint8_t kCmdExit = 0x3B;
inline constexpr uint8_t kCmdAppStatus = 0x3C;
inline constexpr uint8_t kCmdSetActiveApp = 0x3D;

// Answer codes.
inline constexpr uint8_t kPsocOk = 0x00;
inline constexpr uint8_t kPsocErrLength = 0x03;
inline constexpr uint8_t kPsocErrData = 0x04;
inline constexpr uint8_t kPsocErrCommand = 0x05;
inline constexpr uint8_t kPsocErrChecksum = 0x08;
inline constexpr uint8_t kPsocErrRow = 0x0A;
inline constexpr uint8_t kPsocErrActiveApp = 0x0C;

inline constexpr size_t kEnterAnswerBytes = 8;
inline constexpr size_t kAppStatusAnswerBytes = 2;
inline constexpr size_t kHeaderLineDigits = 12;

inline uint16_t packetChecksum(const uint8_t *bytes, size_t n, uint8_t checksumType) {
  if (checksumType == 1) {
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < n; ++i) {
      crc = static_cast<uint16_t>(crc ^ (bytes[i] << 8));
      for (int b = 0; b < 8; ++b) {
        crc = static_cast<uint16_t>((crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1);
      }
    }
    return crc;
  }
  uint16_t sum = 0;
  for (size_t i = 0; i < n; ++i) sum = static_cast<uint16_t>(sum + bytes[i]);
  return static_cast<uint16_t>(1 + ~sum);
}

inline std::vector<uint8_t> makePacket(uint8_t code, const uint8_t *data, size_t n,
                                       uint8_t checksumType) {
  std::vector<uint8_t> p;
  p.reserve(n + kPacketOverhead);
  p.push_back(kStartOfPacket);
  p.push_back(code);
  p.push_back(static_cast<uint8_t>(n));
  p.push_back(static_cast<uint8_t>(n >> 8));
  if (n > 0) p.insert(p.end(), data, data + n);
  const uint16_t sum = packetChecksum(p.data() + 1, p.size() - 1, checksumType);
  p.push_back(static_cast<uint8_t>(sum));
  p.push_back(static_cast<uint8_t>(sum >> 8));
  p.push_back(kEndOfPacket);
  return p;
}

// The code and data of a packet; false when it is no whole, sound packet.
inline bool parsePacket(const uint8_t *p, size_t n, uint8_t checksumType, uint8_t *code,
                        std::vector<uint8_t> *data) {
  if (n < kPacketOverhead || p[0] != kStartOfPacket) return false;
  const size_t length = static_cast<size_t>(p[2] | p[3] << 8);
  if (length > n - kPacketOverhead || p[4 + length + 2] != kEndOfPacket) return false;
  const uint16_t sum = static_cast<uint16_t>(p[4 + length] | p[5 + length] << 8);
  if (sum != packetChecksum(p + 1, 3 + length, checksumType)) return false;
  *code = p[1];
  data->assign(p + 4, p + 4 + length);
  return true;
}

} // namespace psoc_wire
