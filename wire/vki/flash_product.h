// Product data of the firmware images this build accepts: the image check words that name
// the controller families and boards, and the gas-gauge module models that a controller with
// more memory takes in place of the fitted one. The values are the build's own invented codes;
// the system's checks and the emulator's fixtures both read them from here, so a fixture image
// is only as valid as the build says.
#pragma once

#include <cstddef>
#include <cstdint>

namespace flash_product {

// Four ASCII characters read as a little-endian u32, as they stand in an image.
constexpr uint32_t fourCc(const char (&text)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) |
         static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[3])) << 24;
}

// The first word of a signed image (42 00 00 EB), accepted like a family code.
constexpr uint32_t kSignedImageWord = 0xEB000042u;

// The family and board codes of the file scan, in its order.
constexpr uint32_t kFlashHdrCheckWords[19] = {
    fourCc("VXR1"), fourCc("VXR2"), fourCc("VXR3"), fourCc("VXR4"), fourCc("VXR5"),
    fourCc("VXR6"), fourCc("VXR7"), fourCc("VXR8"), fourCc("VXR9"), fourCc("VXB1"),
    fourCc("VXB2"), fourCc("VXB3"), fourCc("VXB4"), fourCc("VXB5"), fourCc("VXB6"),
    fourCc("VXB7"), fourCc("VXB8"), fourCc("VXB9"), kSignedImageWord,
};

// The codes of the in-memory scans: the same nineteen in another order and three more.
constexpr uint32_t kImageCheckWords[22] = {
    kSignedImageWord, fourCc("VXB1"), fourCc("VXB2"), fourCc("VXB3"), fourCc("VXB4"),
    fourCc("VXB5"),   fourCc("VXB6"), fourCc("VXB7"), fourCc("VXB8"), fourCc("VXB9"),
    fourCc("VXR1"),   fourCc("VXR2"), fourCc("VXR3"), fourCc("VXR4"), fourCc("VXR5"),
    fourCc("VXR6"),   fourCc("VXR7"), fourCc("VXR8"), fourCc("VXR9"), fourCc("VXN1"),
    fourCc("VXN2"),   fourCc("VXN3"),
};

// The check word of the family the built-in emulated controller belongs to, and one of
// another family (a foreign package).
constexpr uint32_t kEmulatedFamilyWord = fourCc("VXR4");
constexpr uint32_t kForeignFamilyWord = fourCc("VXB7");

// Gas-gauge module models: a model text of five characters and its short form, the last
// four. On a controller with more than kSubstitutionMemoryMb of memory, a fitted module of the
// installed group takes only images made for the replacement group.
struct ModuleModelGroup {
  const char *model;
  const char *shortForm;
};
constexpr ModuleModelGroup kInstalledModules = {"K3301", "3301"};
constexpr ModuleModelGroup kReplacementModules = {"K3302", "3302"};
constexpr uint32_t kSubstitutionMemoryMb = 1024;

}  // namespace flash_product
