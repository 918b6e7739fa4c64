// The component header of controller firmware images (_FLASH_HDR) and the two scans that find
// the headers: the file scan of the controller flash (four probe offsets in every 64 KB block of
// the open file) and the in-memory scan (every 4-byte position of a buffer holding the whole
// file), whose list of accepted component types is a parameter:
//
//   FlashHdrRecord records[kMaxFlashHdrRecords];
//   uint8_t gap = 0;
//   uint32_t n = scanFlashHeadersInMem(bytes, size, imageComponentTypes,
//                                      kImageComponentTypeCount, records, 64, &gap);
//   std::string version;
//   if (n > 0 && flashHdrVersion(records[0].header, &version)) ...
//
// Image files are untrusted: the scans never read outside the file or buffer, never revisit a
// header (a component size that does not move the scan forward ends it), and the readers of
// the version text and the environment block answer "malformed" for offsets outside the
// 1084-byte header instead of reading past it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/file_io.h"
#include "core/list.h"
#include "wire/vki/vx_common.h"

#pragma pack(push, 1)

struct _FLASH_HDR {
  uint32_t check_word;        // 0: family or board code of the image
  uint8_t reserved_4[4];
  uint32_t text_size;         // 8: programming text of a "PSOC" component
  uint32_t text_offset;       // 12
  char type[8];               // 16: four characters, then zero bytes
  uint32_t size;              // 24: bytes of the component, header included
  uint32_t version_offset;    // 28: from the header start; NUL-terminated text
  uint8_t reserved_32[8];
  uint32_t env_offset;        // 40: environment block; not below size: none
  uint8_t reserved_44[4];
  uint32_t ext_marker;        // 48: "FEXP" when the extension fields below are valid
  uint8_t reserved_52[4];
  // Gas-gauge ("BQMI") extension.
  uint32_t gg_crc;            // 56
  uint8_t reserved_60[2];
  char gg_module_version[8];  // 62: model, separator, revision
  uint8_t reserved_70[8];
  uint32_t gg_flash_length;   // 78: bytes from the header start that form the firmware
  uint32_t gg_vpd_length;     // 82: VPD bytes that follow the firmware
  uint8_t reserved_86[998];
};

#pragma pack(pop)

static_assert(sizeof(_FLASH_HDR) == 1084, "_FLASH_HDR is 1084 bytes");
static_assert(offsetof(_FLASH_HDR, type) == 16, "type at 16");
static_assert(offsetof(_FLASH_HDR, size) == 24, "size at 24");
static_assert(offsetof(_FLASH_HDR, version_offset) == 28, "version offset at 28");
static_assert(offsetof(_FLASH_HDR, env_offset) == 40, "environment offset at 40");
static_assert(offsetof(_FLASH_HDR, ext_marker) == 48, "extension marker at 48");
static_assert(offsetof(_FLASH_HDR, gg_crc) == 56, "CRC at 56");
static_assert(offsetof(_FLASH_HDR, gg_module_version) == 62, "module version at 62");
static_assert(offsetof(_FLASH_HDR, gg_flash_length) == 78, "flash length at 78");
static_assert(offsetof(_FLASH_HDR, gg_vpd_length) == 82, "VPD length at 82");

constexpr uint32_t kFlashHdrSize = sizeof(_FLASH_HDR);
constexpr uint32_t kFlashBlockSize = 65536;
constexpr uint32_t kMaxFlashHdrRecords = 64;
// "FEXP" as it stands at offset 48.
constexpr uint32_t kFlashHdrExtMarker = 0x50584546u;

// Component type codes of the file scan.
enum FlashHdrType : uint8_t {
  FLASH_HDR_ANY = 0,
  FLASH_HDR_APP = 1,
  FLASH_HDR_BIOS = 2,
  FLASH_HDR_BTBL = 3,
  FLASH_HDR_CTLR = 4,
  FLASH_HDR_PCLI = 5,
  FLASH_HDR_TMMC = 6,
  FLASH_HDR_CPLD = 11,
};

// The four type characters of each code that selects a component.
inline constexpr VxCodeWord kFlashHdrTypeWords[] = {
    {FLASH_HDR_APP, "APP "},  {FLASH_HDR_BIOS, "BIOS"}, {FLASH_HDR_BTBL, "BTBL"},
    {FLASH_HDR_CTLR, "CTLR"}, {FLASH_HDR_PCLI, "PCLI"}, {FLASH_HDR_TMMC, "TMMC"},
    {FLASH_HDR_CPLD, "CPLD"},
};

// The four type characters of a code; null for 0 and for the codes that select nothing.
const char *flashHdrTypeText(uint8_t code);

extern const uint32_t *const flashHdrCheckWords;  // 19 entries
constexpr size_t kFlashHdrCheckWordCount = 19;
extern const uint32_t *const imageCheckWords;     // 22 entries
constexpr size_t kImageCheckWordCount = 22;
extern const uint16_t flashHdrProbeOffsets[4];
constexpr size_t kImageComponentTypeCount = 14;
extern const char imageComponentTypes[kImageComponentTypeCount][4];
// The component types the image inspection ("show file=") lists.
constexpr size_t kImageRegionTypeCount = 12;
extern const char imageRegionTypes[kImageRegionTypeCount][4];

bool isFlashHdrCheckWord(uint32_t word);
// The index of the word in imageCheckWords, -1 when it is none of them.
int imageCheckWordIndex(uint32_t word);

// The header's type as a NUL-terminated text of at most four characters.
std::string flashHdrType(const _FLASH_HDR &header);
bool isFlashHdrType(const _FLASH_HDR &header, const char *type);

// The version text: false when its offset lies outside the header or the text runs to the
// header's end without its terminating zero.
bool flashHdrVersion(const _FLASH_HDR &header, std::string *version);

// The value of the environment entry `name`: 1 found, 0 no block or no such entry, -1 a block
// whose offset or length lies outside the header.
int flashHdrEnvValue(const _FLASH_HDR &header, const char *name, std::string *value);
// The same over the `room` readable bytes of a component that start at its header (the header
// copy, or the component in a whole-file buffer): the block at `offset` from the header's
// start, none when the offset is not below the component's size; -1 when the block's offset or
// length runs past the room.
int flashEnvValueIn(const uint8_t *component, uint32_t room, uint32_t componentSize,
                    uint32_t offset, const char *name, std::string *value);

// The size of an image file: -1 when it cannot be opened or measured, or the regular-file
// rule refuses it (no regular file, more than kImageFileLimit bytes; the refusal is named on
// standard error).
int32_t imageFileSize(const char *path);

// --- File scan ---------------------------------------------------------------------------

// The outcome of one file search.
enum FlashScanStatus : uint8_t {
  FLASH_SCAN_FOUND = 0,
  FLASH_SCAN_NONE = 1,       // no header of the type in the range
  FLASH_SCAN_TRUNCATED = 2,  // a check word too close to the end of the file for a header
  FLASH_SCAN_READ_ERROR = 3,
};

// The first header at or after start (within length bytes, file of fileSize bytes) whose type
// matches the code: a new copy in *found, or null with the reason.
FlashScanStatus findFlashHdrInFile(FileHandle *file, uint32_t fileSize, uint32_t start,
                                   uint32_t length, uint8_t type, _FLASH_HDR **found);

// All headers of the file in file order, appended to the list (which owns the copies). 0 when
// the components chain through the file; 1 when none was found, a component size is 0 or runs
// past the end of the file, or a header is cut by the file's end.
int32_t findFlashHdrListInFile(FileHandle *file, uint32_t fileSize,
                               ArrayList<_FLASH_HDR *> *list);

// --- In-memory scan ----------------------------------------------------------------------

// One header found: its copy and where in the buffer it stands (the component starts there).
struct FlashHdrRecord {
  _FLASH_HDR header;
  uint32_t offset;
};

// Scans [buffer, buffer + size) on a 4-byte grid: after the first component only components
// with its check word; headers of other types are skipped (the scan resumes after their 1084
// bytes); a component shorter than its header, or a check word with fewer than 1084 bytes
// after it, ends the scan. Sets *gapFlag when an accepted component starts after the end of
// the one before. Answers the number of records filled (at most capacity).
uint32_t scanFlashHeadersInMem(const uint8_t *buffer, uint32_t size,
                               const char (*types)[4], size_t typeCount,
                               FlashHdrRecord *records, uint32_t capacity, uint8_t *gapFlag);
