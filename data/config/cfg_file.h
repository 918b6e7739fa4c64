// The saved-configuration file: an 88-byte header, the configuration (VX_CONFIG_DATA, S bytes
// as the controller gave it), the controller properties (VX_CTLR_PROP, 64 bytes) and, when it
// could be read, the SSD cache's target-id list (L bytes, its own size field):
//
//   0 header | 88 configuration | 88 + S properties | 152 + S list
//
// The checksum makes the configuration's S / 4 words and itself sum to 0 (modulo 2^32).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#pragma pack(push, 1)

struct CfgFileHeader {
  char version[8];     // 0: "1.00.00"
  char signature[32];  // 8: "QENSASCONFIGSTRUCT"
  uint32_t cfg_size;   // 40: S
  uint32_t checksum;   // 44
  uint64_t total_size; // 48: 152 + S + L
  uint8_t reserved_56[32];
};

#pragma pack(pop)

static_assert(sizeof(CfgFileHeader) == 88, "the file header is 88 bytes");
static_assert(offsetof(CfgFileHeader, cfg_size) == 40, "cfg_size at 40");
static_assert(offsetof(CfgFileHeader, checksum) == 44, "checksum at 44");
static_assert(offsetof(CfgFileHeader, total_size) == 48, "total_size at 48");

inline constexpr char kCfgFileVersion[] = "1.00.00";
inline constexpr char kCfgFileSignature[] = "QENSASCONFIGSTRUCT";
inline constexpr uint32_t kCfgFilePropertiesSize = 64;
// Header and properties: the file's bytes beside the configuration and the list.
inline constexpr uint32_t kCfgFileFixedSize = sizeof(CfgFileHeader) + kCfgFilePropertiesSize;

// The two's complement of the 32-bit sum of the configuration's whole words.
uint32_t cfgFileChecksum(const uint8_t *config, uint32_t size);

// The parts of a file whose every count, size and offset was checked against its length and
// the configuration's layout; pointers into the file's bytes.
struct CfgFileParts {
  const uint8_t *config = nullptr;
  uint32_t configSize = 0;
  const uint8_t *properties = nullptr;
  const uint8_t *sscList = nullptr; // null when the file holds none
  uint32_t sscListSize = 0;
};

// The largest file restore reads: the largest configuration a controller gives, plus the
// header and the properties.
uint64_t cfgFileMaxSize();

// Checks a whole file image: the header (total size, signature), the checksum, the
// configuration's header against its size and record sizes, each array's drive count, each
// virtual drive's spans and the arrays they take, each spare's arrays, and the list's size
// field. True and the parts when the file can be restored.
bool checkCfgFileImage(const uint8_t *file, uint64_t length, CfgFileParts *parts);

// The properties block lies outside the file's checksum: the first field its setter would
// refuse (a rate above 100, a coercion mode above 2, a backplane setting above 3), as the text
// that names it and its value; empty when every field is within its bounds.
std::string cfgFilePropertyRefusal(const uint8_t *properties);

// What the last restore of the process refused in its file's properties, or empty: the
// command's description names the field.
const std::string &lastCfgFileRefusal();
