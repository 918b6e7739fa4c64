#pragma once

// The build-configuration block: which vendors this build serves. It lives in the
// program's read-only data, where patching tools find it by its marker, and is read at
// every call, never folded into constants.

#include <cstddef>
#include <cstdint>

struct BuildConfigBlock {
  char marker[32];          // 32 lower-case hexadecimal digits, no terminator
  uint8_t mode;             // 1 all vendors; 3 the list is refused; else the list is accepted
  uint8_t vendorCodes[24];  // ended by 0xFF, the rest blanks
  char markerCopy[32];
  char terminator;          // 0
};
static_assert(sizeof(BuildConfigBlock) == 90, "the block is 90 bytes");
static_assert(offsetof(BuildConfigBlock, mode) == 32, "mode at 32");
static_assert(offsetof(BuildConfigBlock, vendorCodes) == 33, "vendor codes at 33");
static_assert(offsetof(BuildConfigBlock, markerCopy) == 57, "marker copy at 57");

enum : uint8_t {
  BUILD_VENDOR_GENERIC = 1,  // the maker's own generic build
  BUILD_VENDOR_OEM = 2,      // the OEM build
  BUILD_VENDOR_END = 0xFF,
};
enum : uint8_t { BUILD_MODE_ALL = 1, BUILD_MODE_DENY_LIST = 3 };

// The block this program ships with: it serves the OEM code only.
extern const BuildConfigBlock buildConfigBlock;

bool isBuildOptionEnabled();
bool isBuildForVendor(uint8_t vendorCode);
// The same question put to a given block.
bool isBuildForVendor(const BuildConfigBlock &block, uint8_t vendorCode);

// "ArvoCli"/"arvocli" for a build that serves the generic code, else "KorbCli"/"korbcli".
const char *getProgramName(bool mixedCase);
