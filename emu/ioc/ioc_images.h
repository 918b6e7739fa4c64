// The adapter's flash as an upload reads it: the firmware image, the BIOS region (a chain of
// expansion-ROM images) and the whole flash, each made from the adapter's model:
//
//   "firmware": {"version": "0x10000300", "package_version": "0x10000200",
//                "product_id": "0x2290", "size": 1048576,
//                "form": "component"},  (the IT firmware's component form; default plain)
//   "bios": {"x86": "0x08120100", "efi": "0x0E020000", "fcode": "0x040A0307"},
//           (version words; 0: no such image; no FCode image unless named)
//   "bios_region": "<hex>"   (a region written by a download: it replaces the made-up one)
//   "flash_size": 16777216
//
// An image is its made-up head followed by erased flash (0xFF) up to its size, or the bytes it
// was written with. The running firmware (type 0) is "firmware"; the firmware in flash
// (type 1) is the downloaded image that waits for the next reset ("staged_firmware": its
// versions, form and "image", the bytes written) while there is one. A made-up firmware
// carries its extended images behind its firmware header: the supported devices (the
// adapter's chip) and the NVDATA image of the adapter's identity. The backup region (type 5)
// holds the firmware a download replaced ("firmware_backup", kept by the download; until
// then the flash's own); the manufacturing block (type 6) the NVRAM copies of the
// manufacturing pages, one after the other. The whole flash (type 10) holds each of these
// regions at its place (iocFlashLayout), as far as the region's room goes, and erased flash
// around them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "emu/bytes.h"
#include "emu/json_access.h"

namespace emu {

struct IocBiosVersions {
  uint32_t x86 = 0;   // code revision << 16 | the two version bytes
  uint32_t efi = 0;   // code revision << 16 | image bytes 27, 26
  uint32_t fcode = 0; // the FCode version word
};
IocBiosVersions iocBiosVersions(const Json &adapter);

struct IocPlacedImage;
struct IocImage {
  std::vector<uint8_t> head;
  uint32_t size = 0; // 0: the adapter has no such image
  // A written image: its text (iocImageText), read where a request asks instead of the head.
  std::string written;
  // The whole flash: the images of its regions, each at its place.
  std::vector<IocPlacedImage> placed;
};
struct IocPlacedImage {
  uint32_t at = 0;
  uint32_t room = 0; // what lies past it in the image does not reach the flash
  IocImage image;
};
IocImage iocImage(const Json &adapter, uint8_t imageType);
// The same image, made once while the machine is unchanged (an adapter in the state only): a
// command asks the images' sizes and reads them in pieces, each an exchange.
std::shared_ptr<const IocImage> heldIocImage(const Json &adapter, uint8_t imageType);

// Where each region stands in the adapter's flash ("flash_size"): the firmware in the first
// quarter, its backup in the second, the BIOS region in the sixteenth after them and the
// manufacturing block in the last sixteenth; the rest is erased. A region is named by the
// upload image type whose bytes it holds.
struct IocFlashRegion {
  uint8_t imageType = 0;
  uint32_t at = 0;
  uint32_t room = 0;
};
std::vector<IocFlashRegion> iocFlashLayout(const Json &adapter);
// The region of that upload image type (room 0 for a type the flash has no region of).
IocFlashRegion iocFlashRegion(const Json &adapter, uint8_t imageType);

// The firmware object the flash holds: the running one's, or the downloaded one's that waits
// for the reset (its versions, form and bytes over the running one's other members).
Json iocFlashFirmware(const Json &adapter);
// The members that go with the bytes of a written image.
inline constexpr const char *kFlashedFirmwareMembers[] = {"form", "image"};

// The upload image types the adapter has: the firmware, the BIOS region and the flash
// (wire/mpi/fw_image.h); other types have size 0.

// The CRC-32 of the component form (reflected, from 0, not inverted) over the first `area`
// bytes but the CRC word itself; and the CRC after one byte more.
uint32_t iocComponentCrc(const std::vector<uint8_t> &bytes, uint32_t area);
uint32_t iocComponentCrcByte(uint32_t crc, uint8_t byte);

// A written firmware image as the adapter's model keeps it ("image"): hex digits, each run of
// at least kImageRunBytes equal bytes written as "(<count>x<byte>)", both in hex, so that an
// image of mostly erased or zeroed flash keeps the state file small. Plain hex reads as it is.
inline constexpr size_t kImageRunBytes = 64;
std::string iocImageText(const std::vector<uint8_t> &bytes);
// The same text made as an image comes, piece by piece (a run may span pieces).
class IocImageTextWriter {
 public:
  void add(const uint8_t *bytes, size_t size);
  // The text of everything added.
  std::string finish();

 private:
  void endRun();
  std::string text_;
  uint8_t value_ = 0;
  size_t run_ = 0;
};
// The bytes of such a text, at most `limit` of them; another text throws StateError.
std::vector<uint8_t> iocImageBytes(const std::string &text, const char *member, uint64_t limit);
// The count of such a text's bytes, checked as iocImageBytes does, none of them kept.
uint64_t iocImageLength(const std::string &text, const char *member, uint64_t limit);

// Copies the image's bytes from offset into out (as far as the image goes); answers the count.
size_t readIocImage(const IocImage &image, uint32_t offset, Bytes out);

} // namespace emu
