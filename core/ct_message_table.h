#pragma once

#include <cstddef>
#include <cstdint>

struct CtMessageRow {
  uint32_t id;
  const char *text;
};

// Every numbered text; ids are unique, the last row is the end marker 0xFFFFFFFF.
extern const CtMessageRow kCtMessageTable[];
extern const size_t kCtMessageTableRows;
