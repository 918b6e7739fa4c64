// The controller's drive-security lock key (emu/vki/ctrl/ctrl_lock_key.cpp).
#pragma once

#include <string>

#include "emu/json_access.h"

namespace emu {

// The key id of the controller's key: the sealed one the key-id request stored, else the
// plain "key_id" a fixture gives; empty when none.
std::string controllerKeyId(const Json &controller);

// What an encrypted virtual drive needs: a controller that holds a lock key (or a key id)
// and drives that encrypt (security_flags bit 0). Both the configuration write and the
// make-secure request refuse one without them.
bool controllerHoldsKey(const Json &controller);
bool driveEncrypts(const Json &drive);

// {"salt": hex, "digest": hex} of the text with a fresh salt, and whether a digest of that
// form matches the text.
Json keyDigest(const std::string &text);
bool digestMatches(const Json *digest, const std::string &text);

} // namespace emu
