// The drive-security lock-key requests (VX_DCMD_CTRL_LOCK_KEY_*): the texts a request carries,
// each zero-terminated inside its field.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// VX_DCMD_CTRL_LOCK_KEY_CREATE (0x01150100); mailbox byte 0 the mode (VX_LOCK_KEY_MODE_*).
struct VX_LOCK_KEY_PARAMS {
  char security_key[36]; // 0
  char pass_phrase[72];  // 36
  char key_id[256];      // 108
};

// VX_DCMD_CTRL_LOCK_KEY_REKEY, _FROM_ESCROW and _VERIFY.
struct VX_LOCK_KEY {
  char key[104];
};

// VX_DCMD_CTRL_LOCK_KEY_KEYID_SET (0x01150302), mailbox u16 0 = 0xFFFF.
struct VX_LOCK_KEY_ID {
  char key_id[256];
};

#pragma pack(pop)

// Modes of the create request.
enum : uint8_t {
  VX_LOCK_KEY_MODE_CREATE = 0,
  VX_LOCK_KEY_MODE_STAGE = 4,   // a new key that the next re-key makes current
  VX_LOCK_KEY_MODE_EKMS = 16,   // held by the external key manager
  VX_LOCK_KEY_MODE_EKMS_STAGE = 20,
};

// VX_CTRL_INFO.key_mgmt_mode of a key bound to the external key manager.
inline constexpr uint8_t VX_LOCK_KEY_BINDING_EKMS = 4;

static_assert(sizeof(VX_LOCK_KEY_PARAMS) == 364, "VX_LOCK_KEY_PARAMS is 364 bytes");
static_assert(offsetof(VX_LOCK_KEY_PARAMS, pass_phrase) == 36, "pass_phrase at 36");
static_assert(offsetof(VX_LOCK_KEY_PARAMS, key_id) == 108, "key_id at 108");
static_assert(sizeof(VX_LOCK_KEY) == 104, "VX_LOCK_KEY is 104 bytes");
static_assert(sizeof(VX_LOCK_KEY_ID) == 256, "VX_LOCK_KEY_ID is 256 bytes");
