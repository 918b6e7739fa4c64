/*
 * Keeps one table of miniport decoders and routes each IOCTL_SCSI_MINIPORT request through it.
 * Decoders enter the table by registration; the handler then checks the request's header, picks a
 * decoder by signature, control code and port kind, and hands it the whole exchange. The protocol
 * lookups search the same table but disregard the port kind.
 */
#include "emu/miniport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "emu/emulator.h"
#include "emu/faults.h"
#include "emu/machine.h"
#include "emu/registry.h"
#include "wire/vki/frame.h"

namespace emu {

using vki_wire::kSignatureSize;
using vki_wire::kSignatureOffset;
using vki_wire::kControlCodeOffset;
using vki_wire::kHeaderSize;
using vki_wire::kHeaderLengthOffset;
using vki_wire::kLengthOffset;
using vki_wire::IOCTL_SCSI_MINIPORT;

namespace {

// A function-local static is built on first use, so registrations made during the start-up of
// other source files find the list ready, whatever their order.
std::vector<MiniportDecoder> &decoders() {
  static std::vector<MiniportDecoder> list;
  return list;
}

bool sameSignature(const char *a, const uint8_t *b) {
  return std::memcmp(a, b, kSignatureSize) == 0;
}

} // namespace

void registerMiniportDecoder(const MiniportDecoder &decoder) {
  for (const MiniportDecoder &d : decoders()) {
    if (std::memcmp(d.signature, decoder.signature, kSignatureSize) == 0 &&
        d.controlCode == decoder.controlCode && d.kind == decoder.kind) {
      std::fprintf(stderr, "emulator: miniport signature %.8s registered twice (%s, %s)\n",
                   decoder.signature, d.protocol->name, decoder.protocol->name);
      std::abort();
    }
  }
  // The entry is copied, but its protocol and signature pointers must outlive the table. Growth
  // may move the entries, so a pointer from findMiniportDecoder holds only until the next
  // registration.
  decoders().push_back(decoder);
}

const MiniportDecoder *findMiniportDecoder(const uint8_t *signature, uint32_t controlCode,
                                           PortKind kind) {
  const MiniportDecoder *any = nullptr;
  for (const MiniportDecoder &d : decoders()) {
    if (d.kind != kind || !sameSignature(d.signature, signature)) continue;
    if (d.controlCode == controlCode) return &d;
    // An exact code may still follow, so the search goes on. Registration admits one such entry
    // per signature and kind, so nothing is overwritten.
    if (d.controlCode == kAnyMiniportCode) any = &d;
  }
  return any;
}

const MiniportProtocol *miniportProtocolOf(Bytes request) {
  // The signature lies before the control code in the header, so this one check covers both reads.
  if (!request.has(kControlCodeOffset, 4)) return nullptr;
  const uint8_t *signature = request.data() + kSignatureOffset;
  const uint32_t controlCode = request.u32(kControlCodeOffset);
  const MiniportProtocol *any = nullptr;
  for (const MiniportDecoder &d : decoders()) {
    if (!sameSignature(d.signature, signature)) continue;
    if (d.controlCode == controlCode) return d.protocol;
    // Several kinds of port may each have an any-code entry for this signature; the first
    // registered wins.
    if (d.controlCode == kAnyMiniportCode && any == nullptr) any = d.protocol;
  }
  return any;
}

const MiniportProtocol *findMiniportProtocol(const std::string &name) {
  for (const MiniportDecoder &d : decoders()) {
    if (name == d.protocol->name) return d.protocol;
  }
  return nullptr;
}

bool isMiniportFaultKey(const std::string &name) {
  for (const MiniportDecoder &d : decoders()) {
    for (size_t i = 0; i < d.protocol->keyCount; ++i) {
      if (name == d.protocol->keys[i].name) return true;
    }
  }
  return false;
}

namespace {

// The SRB_IO_CONTROL header every miniport request starts with, then the decoder its
// signature names on this kind of port.
uint32_t miniport(IoctlExchange &io) {
  Bytes buf = io.buffer;
  const uint32_t size = io.inSize < io.outSize ? io.inSize : io.outSize;
  // The size test comes first so that the reads stay in range and the subtraction cannot wrap.
  // With a 28-byte header, 128 bytes in and 100 out, the length field may be 72 at most.
  if (size < kHeaderSize || buf.u32(kHeaderLengthOffset) != kHeaderSize ||
      buf.u32(kLengthOffset) > size - kHeaderSize) {
    return kErrorInvalidParameter;
  }
  const MiniportDecoder *decoder = findMiniportDecoder(
      buf.data() + kSignatureOffset, buf.u32(kControlCodeOffset), portKind(io.port));
  if (decoder == nullptr) {
    return kErrorInvalidFunction; // not a request of this port's driver
  }
  return decoder->decode(io);
}

const IoctlRegistration miniportRegistration(IOCTL_SCSI_MINIPORT, miniport);

} // namespace

} // namespace emu
