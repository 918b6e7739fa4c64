// Texts from outside the program (drive data, a controller's or an adapter's fields, what a
// user types) as they may be shown on a terminal or kept by a device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The printable characters 0x20-0x7E kept, every other byte a blank: no byte that a terminal
// takes for a command (an escape, a bell, a clear) reaches it.
std::string printableOrBlank(const uint8_t *bytes, size_t count);
std::string printableOrBlank(const std::string &text);

// Whether the text holds a control character (0x00-0x1F or 0x7F): a text a user sets for a
// device to keep and show again is refused with one.
bool holdsControlCharacter(const std::string &text);
