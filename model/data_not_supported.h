// The answer of a data-object operation whose body is not built yet, in the operation's own
// result shape, never a success: a status of 0xFFFFFFFF (-1 for signed results), false, 0 for
// a one-byte answer, null for a pointer, an empty text.
#pragma once

#include <cstdint>

template <class Result>
struct DataNotSupported {
  static Result value() { return static_cast<Result>(-1); }
};
template <>
struct DataNotSupported<bool> {
  static bool value() { return false; }
};
template <>
struct DataNotSupported<uint8_t> {
  static uint8_t value() { return 0; }
};
template <>
struct DataNotSupported<const char *> {
  static const char *value() { return ""; }
};
template <class T>
struct DataNotSupported<T *> {
  static T *value() { return nullptr; }
};
template <>
struct DataNotSupported<void> {
  static void value() {}
};

// Swallows the arguments of a body that does not use them.
template <class... Args>
void ignoreDataArgs(Args &&...) {}

// The body of a PENDING row: OP(PENDING, ...) expands to it, OP(BUILT, ...) to nothing.
#define DATA_PENDING_BODY_PENDING(cls, result, name, params, args)                                \
  result cls::name params {                                                                       \
    ignoreDataArgs args;                                                                          \
    return DataNotSupported<result>::value();                                                     \
  }
#define DATA_PENDING_BODY_BUILT(cls, result, name, params, args)
