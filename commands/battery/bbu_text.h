// Texts the battery views share: printf-style values, the texts of fixed fields and the
// backup charge time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>

#include "core/format_check.h"

namespace bbu_text {

// The OEM type whose controllers keep no charge time: a zero time shows "N/A".
inline constexpr uint32_t kOemNoChargeTime = 6;
// The OEM type that hides the next-learn rows.
inline constexpr uint32_t kOemNoNextLearn = 2;

// The formatted text (at most 255 characters).
std::string printed(const char *format, ...) KORB_PRINTF_LIKE(1, 2);

// The text of a character field, never read past the field (a full field has no NUL).
template <size_t N>
std::string fieldText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// The backup charge (retention) time: "N/A" for 0 on an OEM type 6 controller, "48 hours +"
// past 48, else "%d hour(s)".
std::string chargeTimeText(uint8_t hours, uint32_t oemType);

// "Yes" or "No".
inline const char *yesNo(bool flag) { return flag ? "Yes" : "No"; }

}  // namespace bbu_text
