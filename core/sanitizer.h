// KORB_ADDRESS_SANITIZER: 1 in a build with the address sanitizer, whichever compiler made it
// (GCC says so with a macro, clang through __has_feature).
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define KORB_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORB_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef KORB_ADDRESS_SANITIZER
#define KORB_ADDRESS_SANITIZER 0
#endif
