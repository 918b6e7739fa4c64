// What the flash commands ask of an in-house library adapter: command TL_FLASH_CTRL with an image in
// memory, the flash clean of command TL_CLEAR_CTRL_FLASH and the upload of a flash region (command TL_UPLOAD_CTRL_IMAGE).
// Statuses: 0, the library's status, or -1 without a provider for the type.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tarnlib/tarnlib.h"

// Erase options of the flash clean.
inline constexpr uint8_t kItErasePersistentPages = 3;

class ITFlash {
 public:
  // Whether the library copy of the type is up.
  static bool available(uint32_t type);
  struct Request {
    uint8_t kind = TL_FLASH_KIND_FIRMWARE;  // the library's image kinds (tarnlib.h)
    bool downgrade = false; // an older firmware may be flashed (IR3)
    bool noReset = false;
    const uint8_t *image = nullptr;
    uint32_t size = 0;
  };
  static int32_t flash(uint32_t type, uint32_t ctrlId, const Request &request);
  static int32_t erase(uint32_t type, uint32_t ctrlId, uint8_t option);
  // The size of a flash region (image type of the upload), and the region itself.
  static int32_t regionSize(uint32_t type, uint32_t ctrlId, uint8_t imageType, uint32_t *size);
  static int32_t uploadRegion(uint32_t type, uint32_t ctrlId, uint8_t imageType,
                              std::vector<uint8_t> *out, uint32_t size);
  // The name of the manufacturing-page backup file a downgrade of this adapter writes ("" when
  // manufacturing page 5 cannot be read: the fallback name).
  static std::string backupFileName(uint32_t type, uint32_t ctrlId);
  // Whether that file exists in the current directory (as a file or a link).
  static bool backupFileExists(uint32_t type, uint32_t ctrlId);
};
