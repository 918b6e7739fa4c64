/*
 * Decides whether the build serves a vendor code, by a mode byte and a code list in a constant
 * block. The one-argument query copies those bytes out and leaves the decision to the two-argument
 * one; the program name follows from it.
 */
#include "cli/build_config.h"

#define KORB_BUILD_MARKER                                                                  \
  {'6', 'b', '6', 'f', '7', '2', '6', '2', '6', '3', '6', 'c', '6', '9', '6', '3', '6', 'f', \
   '6', 'e', '6', '6', '6', '9', '6', '7', '6', '2', '6', 'c', '6', 'b'}

__attribute__((used)) const BuildConfigBlock buildConfigBlock = {
    KORB_BUILD_MARKER,
    2,
    {BUILD_VENDOR_OEM, BUILD_VENDOR_END, ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
     ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '},
    KORB_BUILD_MARKER,
    0,
};

bool isBuildOptionEnabled() { return false; }

bool isBuildForVendor(const BuildConfigBlock &block, uint8_t vendorCode) {
  if (block.mode == BUILD_MODE_ALL) return true;
  bool found = false;
  for (size_t i = 0; i < sizeof(block.vendorCodes); ++i) {
    uint8_t code = block.vendorCodes[i];
    // Tested first, so asking for 0xFF itself finds nothing.
    if (code == BUILD_VENDOR_END) break;
    if (code == vendorCode) {
      found = true;
      break;
    }
  }
  // With the shipped mode 2 and list {2, 0xFF}, code 2 is found and served and code 1 is not; mode
  // 3 turns both answers round.
  return found ? block.mode != BUILD_MODE_DENY_LIST : block.mode == BUILD_MODE_DENY_LIST;
}

bool isBuildForVendor(uint8_t vendorCode) {
  // Read through a volatile view, byte by byte, so the stored bytes decide.
  const volatile BuildConfigBlock &stored = buildConfigBlock;
  // The markers stay unset here, so the query that gets this copy may read only mode and
  // vendorCodes.
  BuildConfigBlock copy;
  copy.mode = stored.mode;
  for (size_t i = 0; i < sizeof(copy.vendorCodes); ++i) copy.vendorCodes[i] = stored.vendorCodes[i];
  return isBuildForVendor(copy, vendorCode);
}

const char *getProgramName(bool mixedCase) {
  if (isBuildForVendor(BUILD_VENDOR_GENERIC)) return mixedCase ? "ArvoCli" : "arvocli";
  return mixedCase ? "KorbCli" : "korbcli";
}
