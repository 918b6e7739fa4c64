/*
 * Finds the headers of the components in a firmware image and reads their type, version and
 * environment values. The file scan probes a few offsets in each block and returns a heap copy of
 * the header it finds; the list builder calls it again and again, moving on by each component's
 * size. The memory scan walks a buffer word by word and copies headers into records the caller
 * supplies. Both recognise a header by a check word, each from its own table, and every size or
 * offset taken from an image is untrusted input.
 */
#include "commands/firmware/flash_hdr.h"

#include <array>
#include <cstring>
#include <new>

#include "core/regular_file.h"
#include "wire/vki/flash_product.h"

const uint32_t *const flashHdrCheckWords = flash_product::kFlashHdrCheckWords;
const uint32_t *const imageCheckWords = flash_product::kImageCheckWords;

// The lookups below run to these constants, not to the tables' real lengths, so a table that
// changes size has to stop the build.
static_assert(sizeof flash_product::kFlashHdrCheckWords / sizeof(uint32_t) ==
                  kFlashHdrCheckWordCount,
              "the file scan's table has 19 words");
static_assert(sizeof flash_product::kImageCheckWords / sizeof(uint32_t) == kImageCheckWordCount,
              "the in-memory table has 22 words");

// Offsets from the start of a block: for a block at 0x10000 the words at 0x10000, 0x10020, 0x12020
// and 0x1FF80 are read. They must stay in ascending order, since the scan gives up on a block at
// the first probe past the end of the file.
const uint16_t flashHdrProbeOffsets[4] = {0x0000, 0x0020, 0x2020, 0xFF80};

// Each entry is exactly four bytes without a guaranteed terminator, so compare with memcmp over 4
// bytes and not as a C string.
const char imageComponentTypes[kImageComponentTypeCount][4] = {
    {'S', 'B', 'R', '\0'}, {'A', 'P', 'P', ' '}, {'C', 'T', 'L', 'R'}, {'B', 'C', 'O', 'N'},
    {'B', 'I', 'O', 'S'},  {'H', 'I', 'I', 'M'}, {'P', 'C', 'L', 'I'}, {'B', 'O', 'O', 'T'},
    {'N', 'V', 'D', 'T'},  {'C', 'B', 'B', ' '}, {'B', 'Q', 'M', 'I'}, {'T', 'M', 'M', 'C'},
    {'T', 'M', 'M', 'B'},  {'C', 'B', 'B', ' '},
};

// The first nine entries match the component table, but the order differs after them: CBB is at
// index 9 there and 11 here. An index from one table must not be used in the other.
const char imageRegionTypes[kImageRegionTypeCount][4] = {
    {'S', 'B', 'R', '\0'}, {'A', 'P', 'P', ' '}, {'C', 'T', 'L', 'R'}, {'B', 'C', 'O', 'N'},
    {'B', 'I', 'O', 'S'},  {'H', 'I', 'I', 'M'}, {'P', 'C', 'L', 'I'}, {'B', 'O', 'O', 'T'},
    {'N', 'V', 'D', 'T'},  {'B', 'T', 'B', 'L'}, {'P', 'S', 'I', 'C'}, {'C', 'B', 'B', ' '},
};

namespace {

// Builds the value byte by byte as little-endian, so the address need not be aligned: 78 56 34 12
// gives 0x12345678.
uint32_t readU32(const uint8_t *at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
         static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

const uint8_t *bytesOf(const _FLASH_HDR &header) {
  return reinterpret_cast<const uint8_t *>(&header);
}

// A NUL-terminated text inside the header from offset: false when it is not terminated there.
bool headerText(const _FLASH_HDR &header, uint32_t offset, uint32_t end, std::string *text) {
  if (offset >= end || end > kFlashHdrSize) return false;
  const char *start = reinterpret_cast<const char *>(bytesOf(header)) + offset;
  // The search stops at end, so a text without a terminator gives false instead of running on past
  // the header.
  const void *terminator = std::memchr(start, '\0', end - offset);
  if (terminator == nullptr) return false;
  text->assign(start, static_cast<const char *>(terminator) - start);
  return true;
}

bool readAt(FileHandle *file, uint32_t offset, void *buffer, uint32_t size) {
  FileIO *io = FileIO::getInstance();
  // seek takes a signed 32-bit offset; a larger one would turn negative in the cast.
  if (offset > 0x7FFFFFFFu) return false;
  if (io->seek(file, static_cast<int32_t>(offset), 0) != 0) return false;
  return io->read(buffer, 1, size, file) == size;
}

}  // namespace

const char *flashHdrTypeText(uint8_t code) { return vxWordOf(kFlashHdrTypeWords, code, nullptr); }

bool isFlashHdrCheckWord(uint32_t word) {
  for (size_t i = 0; i < kFlashHdrCheckWordCount; ++i) {
    if (flashHdrCheckWords[i] == word) return true;
  }
  return false;
}

// Returns the position and not just a yes, because the memory scan remembers which word it met
// first.
int imageCheckWordIndex(uint32_t word) {
  for (size_t i = 0; i < kImageCheckWordCount; ++i) {
    if (imageCheckWords[i] == word) return static_cast<int>(i);
  }
  return -1;
}

// The type field need not be terminated, so at most four characters are taken. "SBR" loses its
// NUL, but "APP " keeps its blank, and isFlashHdrType must be given that blank as well.
std::string flashHdrType(const _FLASH_HDR &header) {
  return std::string(header.type, strnlen(header.type, 4));
}

bool isFlashHdrType(const _FLASH_HDR &header, const char *type) {
  return flashHdrType(header) == type;
}

bool flashHdrVersion(const _FLASH_HDR &header, std::string *version) {
  if (version == nullptr) return false;
  return headerText(header, header.version_offset, kFlashHdrSize, version);
}

// The room is the header alone, so an environment that reaches beyond it gives -1 even where the
// component is larger.
int flashHdrEnvValue(const _FLASH_HDR &header, const char *name, std::string *value) {
  return flashEnvValueIn(bytesOf(header), kFlashHdrSize, header.size, header.env_offset, name,
                         value);
}

// Returns 1 when the value is found, 0 when there is none and -1 for bad arguments or a block that
// does not fit. The block is a 4-byte length followed by NUL-terminated NAME=value entries; an
// empty entry ends it.
int flashEnvValueIn(const uint8_t *component, uint32_t room, uint32_t componentSize,
                    uint32_t offset, const char *name, std::string *value) {
  if (component == nullptr || name == nullptr || value == nullptr) return -1;
  if (offset >= componentSize) return 0;
  // Each check makes the next subtraction possible without wrapping. With room 100 and offset 96
  // the length word just fits, start is 100 and only a length of 0 passes.
  if (room < 4 || offset > room - 4) return -1;
  const uint32_t length = readU32(component + offset);
  const uint32_t start = offset + 4;
  if (length > room - start) return -1;
  const uint32_t end = start + length;
  // The "=" belongs to the comparison, so asking for VER does not match an entry VERSION=2.
  const std::string wanted = std::string(name) + "=";
  uint32_t at = start;
  while (at < end) {
    const char *entry = reinterpret_cast<const char *>(component) + at;
    const size_t size = strnlen(entry, end - at);
    if (size == 0) break;
    if (size >= wanted.size() && std::memcmp(entry, wanted.data(), wanted.size()) == 0) {
      value->assign(entry + wanted.size(), size - wanted.size());
      return 1;
    }
    // The extra 1 steps over the terminator. If the last entry has none, at lands just past end
    // and the loop stops.
    at += static_cast<uint32_t>(size) + 1;
  }
  return 0;
}

int32_t imageFileSize(const char *path) {
  FileIO *io = FileIO::getInstance();
  FileHandle *file = path != nullptr ? io->openInputFile(path, kImageFileLimit) : nullptr;
  if (file == nullptr) return -1;
  int32_t size = -1;
  // The size is the position after seeking to the end; an empty file gives 0, and a failure of any
  // step gives -1.
  if (io->seek(file, 0, 2) == 0) size = io->tell(file);
  io->close(file);
  return size < 0 ? -1 : size;
}

FlashScanStatus findFlashHdrInFile(FileHandle *file, uint32_t fileSize, uint32_t start,
                                   uint32_t length, uint8_t type, _FLASH_HDR **found) {
  if (found == nullptr) return FLASH_SCAN_NONE;
  *found = nullptr;
  const char *wanted = flashHdrTypeText(type);
  // Only FLASH_HDR_ANY may go without a type text; any other code without one finds nothing, and
  // wanted is never null in the comparison below.
  if (type != FLASH_HDR_ANY && wanted == nullptr) return FLASH_SCAN_NONE;
  // Kept in 64 bits, since start plus length can exceed 32: 0xFFFFF000 + 0x2000 would wrap to
  // 0x1000 and end the scan early.
  const uint64_t end = uint64_t{start} + length;
  for (uint64_t block = start; block < end && block < fileSize; block += kFlashBlockSize) {
    uint64_t at = 0;
    bool matched = false;
    for (uint16_t probe : flashHdrProbeOffsets) {
      at = block + probe;
      if (at + 4 > fileSize) break;
      uint8_t word[4];
      if (!readAt(file, static_cast<uint32_t>(at), word, 4)) return FLASH_SCAN_READ_ERROR;
      if (isFlashHdrCheckWord(readU32(word))) {
        matched = true;
        break;
      }
    }
    if (!matched) continue;
    if (at + kFlashHdrSize > fileSize) return FLASH_SCAN_TRUNCATED;
    _FLASH_HDR *copy = new (std::nothrow) _FLASH_HDR;
    // Running out of memory is reported as a read error; there is no status of its own for it.
    if (copy == nullptr) return FLASH_SCAN_READ_ERROR;
    if (!readAt(file, static_cast<uint32_t>(at), copy, kFlashHdrSize)) {
      delete copy;
      return FLASH_SCAN_READ_ERROR;
    }
    // On a match the copy passes to the caller, who must delete it. A header of another type is
    // dropped and the scan moves to the next block without trying the remaining probes of this
    // one.
    if (type == FLASH_HDR_ANY || std::memcmp(copy->type, wanted, 4) == 0) {
      *found = copy;
      return FLASH_SCAN_FOUND;
    }
    delete copy;
  }
  return FLASH_SCAN_NONE;
}

// Returns 0 for a complete list and 1 for any failure. After a failure the list may already hold
// headers, and they are still the caller's to delete.
int32_t findFlashHdrListInFile(FileHandle *file, uint32_t fileSize,
                               ArrayList<_FLASH_HDR *> *list) {
  if (file == nullptr || list == nullptr) return 1;
  uint32_t pos = 0;
  uint32_t remaining = fileSize;
  while (pos < fileSize) {
    _FLASH_HDR *header = nullptr;
    const FlashScanStatus status = findFlashHdrInFile(file, fileSize, pos, remaining,
                                                      FLASH_HDR_ANY, &header);
    if (status == FLASH_SCAN_NONE) break;
    if (status != FLASH_SCAN_FOUND) return 1;
    // A size that does not move the scan forward, or one that runs past the file, makes the
    // file invalid: a component must hold its own header and lie inside the file.
    const uint32_t size = header->size;
    // Whether add worked is seen only from the count; if it did not grow, the list does not own
    // the header and it is deleted here.
    const uint16_t before = list->getCount();
    list->add(header);
    if (list->getCount() == before) {
      delete header;
      return 1;
    }
    // The header is already in the list at this point, so even the one that makes the file invalid
    // is released with it.
    if (size < kFlashHdrSize || size > remaining) return 1;
    // pos + remaining stays equal to fileSize: in a file of 0x30000, a first component of 0x10000
    // leaves pos 0x10000 and remaining 0x20000.
    pos += size;
    remaining -= size;
  }
  return list->getCount() == 0 ? 1 : 0;
}

uint32_t scanFlashHeadersInMem(const uint8_t *buffer, uint32_t size,
                               const char (*types)[4], size_t typeCount,
                               FlashHdrRecord *records, uint32_t capacity, uint8_t *gapFlag) {
  if (gapFlag != nullptr) *gapFlag = 0;
  if (buffer == nullptr || records == nullptr) return 0;
  // The first byte of a word rules out most positions before the table is searched: images
  // are mostly code, data and erased flash.
  static const std::array<bool, 256> firstBytes = [] {
    // The lowest byte of a check word comes first in the buffer, in line with readU32. The table
    // is built once, on the first call.
    std::array<bool, 256> bytes{};
    for (size_t i = 0; i < kImageCheckWordCount; ++i) bytes[imageCheckWords[i] & 0xFF] = true;
    return bytes;
  }();
  uint32_t count = 0;
  // Index of the check word of the first accepted header. From then on only that same word counts,
  // so other check words that turn up in the data are passed over.
  int locked = -1;
  uint64_t previousEnd = 0;
  uint64_t cursor = 0;
  while (cursor + 4 <= size && count < capacity) {
    if (!firstBytes[buffer[cursor]]) {
      cursor += 4;
      continue;
    }
    const uint32_t word = readU32(buffer + cursor);
    int index = -1;
    if (locked >= 0) {
      if (word == imageCheckWords[locked]) index = locked;
    } else {
      index = imageCheckWordIndex(word);
    }
    if (index < 0) {
      cursor += 4;
      continue;
    }
    // No header fits behind this word, nor behind any later one.
    if (cursor + kFlashHdrSize > size) break;
    // The record is filled before its type is checked; a rejected one is overwritten by the next
    // candidate, so only the first count records are valid.
    FlashHdrRecord &record = records[count];
    std::memcpy(&record.header, buffer + cursor, kFlashHdrSize);
    bool accepted = false;
    for (size_t t = 0; t < typeCount && types != nullptr; ++t) {
      if (std::memcmp(record.header.type, types[t], 4) == 0) accepted = true;
    }
    if (!accepted) {
      cursor += kFlashHdrSize;
      continue;
    }
    record.offset = static_cast<uint32_t>(cursor);
    const uint32_t componentSize = record.header.size;
    // A component at 0 with size 0x1000 followed by one at 0x1200 sets the flag. Bytes before the
    // first component do not.
    if (count > 0 && cursor > previousEnd && gapFlag != nullptr) *gapFlag = 1;
    if (locked < 0) locked = index;
    ++count;
    // A component shorter than its header would bring the scan back to itself.
    if (componentSize < kFlashHdrSize) break;
    // The size is not compared with the buffer: a component running past the end is still counted,
    // and the loop then stops because cursor is beyond size.
    previousEnd = cursor + componentSize;
    cursor = previousEnd;
  }
  return count;
}
