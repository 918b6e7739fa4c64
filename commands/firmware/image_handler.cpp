/*
 * Takes a firmware image from file to controller: the file is loaded whole, then either classified
 * and summed for a library adapter, or scanned for component headers, one of which is sent through
 * the adapter's flash transaction. Loading, classifying, scanning and flashing share one buffer
 * and its size. Records hold offsets into that buffer, so a scan must follow each load before its
 * records are flashed.
 */
#include "commands/firmware/image_handler.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "core/app_log.h"
#include "core/file_io.h"
#include "core/output_mode.h"
#include "core/regular_file.h"
#include "core/status.h"
#include "commands/kit/processor_kit.h"
#include "model/adapter.h"
#include "dispatch/cp_controller.h"
#include "wire/mpi/fw_download.h"
#include "wire/mpi/fw_image.h"
#include "wire/mpi/fw_image_words.h"

ImageHandler::ImageHandler() = default;

// The empty parentheses zero the new array, so a handler that has not scanned yet hands out
// headers of size 0, which FlashImage refuses.
FlashHdrRecord *ImageHandler::records() {
  if (!records_) records_.reset(new FlashHdrRecord[kMaxFlashHdrRecords]());
  return records_.get();
}

// Reads into a local allocation and moves it to buffer_ only when every byte has arrived, so after
// a failure the handler holds null and size 0, not part of an image.
ImageHandler::LoadStatus ImageHandler::loadFile(const char *path, uint32_t *measured) {
  buffer_.reset();
  size_ = 0;
  FileIO *io = FileIO::getInstance();
  FileHandle *file = path != nullptr ? io->openInputFile(path, kImageFileLimit) : nullptr;
  if (file == nullptr) return OPEN_FAILED;
  int32_t end = -1;
  if (io->seek(file, 0, 2) == 0) end = io->tell(file);
  // A failed seek or tell becomes size 0, which ends below as READ_FAILED; cast directly, -1 would
  // become 4294967295 bytes.
  if (end < 0 || io->seek(file, 0, 0) != 0) end = 0;
  const uint32_t size = static_cast<uint32_t>(end);
  if (measured != nullptr) *measured = size;
  if (size > kMaxImageBytes) {
    io->close(file);
    return TOO_LARGE;
  }
  std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[size > 0 ? size : 1]);
  if (!bytes) {
    io->close(file);
    return NO_MEMORY;
  }
  // Items of 1 byte make the answer a byte count, so comparing it with size catches a short read.
  const uint64_t read = size > 0 ? io->read(bytes.get(), 1, size, file) : 0;
  io->close(file);
  if (size == 0 || read != size) return READ_FAILED;
  buffer_ = std::move(bytes);
  size_ = size;
  return LOADED;
}

const uint8_t *ImageHandler::readFile2Buffer(const char *path) {
  appLog(AppLogLevel::INFO, "Entering ImageHandler::readFile2Buffer");
  uint32_t size = 0;
  const LoadStatus status = loadFile(path, &size);
  switch (status) {
    case LOADED: return buffer_.get();
    case OPEN_FAILED:
      std::fprintf(consoleNoteStream(), "Image file %s open failed \n\n", path != nullptr ? path : "");
      break;
    case TOO_LARGE:
      std::fprintf(consoleNoteStream(), "Image file %s is larger than %u bytes \n\n", path, kMaxImageBytes);
      break;
    case NO_MEMORY:
      std::fprintf(consoleNoteStream(), "Could not allocate buffer of %u bytes \n\n", size);
      break;
    case READ_FAILED:
      std::fprintf(consoleNoteStream(), "Could not read file into buffer \n\n");
      break;
  }
  std::fflush(consoleNoteStream());
  return nullptr;
}

// A signed component returns at once with its own version words. For other images the package, MPI
// header and boot block tests all run, and ir3 decides where the versions are read: at the file
// start, or in the header the boot block names.
ImageHandler::ItImage ImageHandler::itImage(bool ir3) const {
  using namespace mpi_wire;
  const FwImageBytes image = bytes();
  ItImage r;
  r.ir3 = ir3;
  if (isComponentImage(image)) {
    r.component = componentTagged(image);
    // The versions the adapter will run are the component header's, the ones the library
    // compares: not those of the firmware header inside.
    r.bounded = image.has(0, kComponentNvdataVersion + 4);
    r.firmwareWord = image.u32(kComponentFwVersion);
    r.nvdataWord = image.u32(kComponentNvdataVersion);
    return r;
  }
  r.package = isPackageImage(image);
  if (r.package) {
    r.packageWord = image.u32(kPackageVersion);
    r.components = image.u8(kPackageComponentCount);
  }
  r.mpiHeader = image.u32(kFwHeaderSignature) == kFwHeaderSignatureWord && fwHeaderWords(image, 0);
  r.bootBlock = fwHeaderMasked(image, 0);
  if (ir3) {
    r.firmwareWord = image.u32(kFwHeaderFwVersion);
    r.nvdataWord = image.u32(kFwHeaderNvdataVersion);
  } else if (r.bootBlock) {
    const uint32_t at = image.u32(kFwHeaderOffsetWord);
    r.bounded = image.has(at, kFwHeaderNvdataVersion + 4);
    // The firmware header the boot block names begins with its signature: a file of zeros, say,
    // is no image at all, whatever versions its words would spell.
    r.bootBlock = image.u32(at) == kFwHeaderSignatureWord;
    // The offset is widened before the addition: near 4294967295 a 32-bit sum would wrap and read
    // a word near the start of the file.
    r.firmwareWord = image.u32(uint64_t{at} + kFwHeaderFwVersion);
    r.nvdataWord = image.u32(uint64_t{at} + kFwHeaderNvdataVersion);
  }
  return r;
}

bool ImageHandler::ItImage::signatureAccepted() const {
  const bool taken = ir3 ? mpiHeader : bootBlock || component || package;
  return taken && bounded;
}

bool ImageHandler::checksumHolds(const ItImage &image) const {
  // A signed component carries no sum of its own: the library checks its CRC.
  if (image.component) return true;
  if (image.package) return mpi_wire::fwImageByteSum(bytes()) == 0;
  return mpi_wire::fwImageWordSum(bytes()) == 0;
}

uint32_t ImageHandler::getFlashHeadersInMem() {
  return scanHeaders(imageComponentTypes, kImageComponentTypeCount);
}

uint32_t ImageHandler::scanHeaders(const char (*types)[4], size_t typeCount) {
  FlashHdrRecord *filled = records();
  // Clears what an earlier scan left, so records past the new count are zero.
  std::memset(filled, 0, sizeof(FlashHdrRecord) * kMaxFlashHdrRecords);
  count_ = scanFlashHeadersInMem(buffer_.get(), size_, types, typeCount, filled,
                                 kMaxFlashHdrRecords, &gap_);
  return count_;
}

int32_t ImageHandler::FlashImage(FlashHdrRecord &record, CpController *controller) {
  appLog(AppLogLevel::INFO, "Entering ImageHandler::FlashImage");
  const uint32_t size = record.header.size;
  const uint32_t offset = record.offset;
  // The offset test must come first, as size_ - offset would wrap otherwise. With a 100000-byte
  // image and offset 4096, a component may have up to 95904 bytes.
  if (!buffer_ || offset >= size_ || size < kFlashHdrSize || size > size_ - offset) {
    appLog(AppLogLevel::CRITICAL, "ImageHandler::FlashImage component of %u bytes at %u does "
           "not fit the image of %u bytes", size, offset, size_);
    return kStatusSignedFailure;
  }
  Adapter *adapter = kit::adapterOf(controller);
  if (adapter == nullptr) return kStatusSignedFailure;
  adapter->closeFlash();
  int32_t status = static_cast<int32_t>(adapter->openFlash(size));
  if (status != 0) return status;
  uint8_t *component = buffer_.get() + offset;
  uint32_t sent = 0;
  // Chunk offsets count from the component, not the file: 70000 bytes go out as 32768 at 0, 32768
  // at 32768 and 4464 at 65536. A failing chunk closes the transaction and its status is the one
  // returned.
  while (sent < size) {
    const uint32_t chunk = size - sent < kChunkBytes ? size - sent : kChunkBytes;
    status = static_cast<int32_t>(adapter->downloadFlashChunk(sent, component + sent, chunk));
    if (status != 0) {
      adapter->closeFlash();
      return status;
    }
    sent += chunk;
  }
  status = static_cast<int32_t>(adapter->flashDownloaded(0, 0, 0));
  if (status != 0) {
    adapter->closeFlash();
    return status;
  }
  return 0;
}
