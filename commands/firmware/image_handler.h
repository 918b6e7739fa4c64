// ImageHandler: a whole firmware image file in memory, its component headers, and the flash of
// one component through the controller's flash transaction (close, open, download in 32 KB
// chunks, flash). Embedded by value in the processors that flash a single component:
//
//   ImageHandler image;
//   if (image.readFile2Buffer(path) == nullptr) ...           // the reason is printed
//   if (image.getFlashHeadersInMem() == 0) ...
//   int32_t status = image.FlashImage(image.record(0), controller);
//
// The flash of a library adapter reads its image here too, asks itImage what it is and
// checksumHolds whether its sum holds (the checks the command makes before it calls the
// library); the library then validates it by its own rules, with the same readers and sums
// (wire/mpi/fw_image_words.h).
#pragma once

#include <cstdint>
#include <memory>

#include "commands/firmware/flash_hdr.h"
#include "wire/mpi/fw_image_words.h"

class CpController;

class ImageHandler {
 public:
  // Whole-file images above this size are refused before any allocation.
  static constexpr uint32_t kMaxImageBytes = 64u << 20;
  static constexpr uint32_t kChunkBytes = 32768;

  ImageHandler();
  ImageHandler(const ImageHandler &) = delete;
  ImageHandler &operator=(const ImageHandler &) = delete;

  // Why a file could not be read whole.
  enum LoadStatus : uint8_t { LOADED, OPEN_FAILED, TOO_LARGE, NO_MEMORY, READ_FAILED };

  // Reads the file whole into the buffer (the one copy of it), printing nothing: LOADED, or
  // why not (an empty file cannot be read); the size the file measured in *measured.
  LoadStatus loadFile(const char *path, uint32_t *measured = nullptr);
  // Reads the file whole: the buffer, or null after printing why (the file cannot be opened,
  // is empty, is larger than kMaxImageBytes, cannot be allocated or read).
  const uint8_t *readFile2Buffer(const char *path);
  // What an image for a library adapter is, by its first words: a signed component, a
  // firmware package, an image with the published MPI header or one with a boot block, with
  // the versions it carries (0 where a field is not in the file).
  struct ItImage {
    bool ir3 = false;  // as the IR3 copy reads it, else as the IT copy does
    bool component = false;
    bool package = false;
    bool mpiHeader = false;
    bool bootBlock = false;
    bool bounded = true;  // every header field read lies inside the file
    uint32_t components = 0;  // a package's component count
    uint32_t firmwareWord = 0;
    uint32_t nvdataWord = 0;
    uint32_t packageWord = 0;
    // Whether the adapter's copy takes this signature: an IR3 adapter the published header, an
    // IT adapter a boot block, a signed component or a package.
    bool signatureAccepted() const;
  };
  // The loaded image as the IT copy (ir3 false) or the IR3 copy reads it.
  ItImage itImage(bool ir3) const;
  // Whether the image's sum holds for its kind: a package's bytes, another image's whole
  // 32-bit words sum to 0; a signed component has no sum (one pass over the image).
  bool checksumHolds(const ItImage &image) const;
  mpi_wire::FwImageBytes bytes() const { return mpi_wire::FwImageBytes(buffer_.get(), size_); }

  // The in-memory scan with the image component types: the header count (0 to 64).
  uint32_t getFlashHeadersInMem();
  // The in-memory scan with the caller's type table: the header count (0 to 64).
  uint32_t scanHeaders(const char (*types)[4], size_t typeCount);
  // Flashes the component of the record: its size S from the record's header copy, its bytes
  // from the buffer at the record's offset. 0, the failing firmware status, or -1 when S is
  // smaller than a header or runs past the buffer, or the controller has no adapter (nothing
  // is sent then).
  int32_t FlashImage(FlashHdrRecord &record, CpController *controller);

  uint32_t getCount() const { return count_; }
  FlashHdrRecord &record(uint32_t index) { return records()[index < kMaxFlashHdrRecords ? index : 0]; }
  uint8_t getGapFlag() const { return gap_; }
  uint8_t *buffer() { return buffer_.get(); }
  const uint8_t *buffer() const { return buffer_.get(); }
  uint32_t bufferSize() const { return size_; }

 private:
  // The records, all zero until a scan fills them: made at the first use, as a processor that
  // embeds the handler may never read an image.
  FlashHdrRecord *records();

  std::unique_ptr<FlashHdrRecord[]> records_;
  uint32_t count_ = 0;
  uint8_t gap_ = 0;
  std::unique_ptr<uint8_t[]> buffer_;
  uint32_t size_ = 0;
};
