/*
 * Translates MPI status and function codes to text, and trace names back to codes, by linear
 * search of constant tables expanded from the .def files.
 */
#include "wire/mpi/codes.h"

#include <cstring>
#include <iterator>

namespace mpi_wire {
namespace {

struct FunctionRow {
  uint8_t code;
  const char *trace;
};

constexpr FunctionRow kFunctions[] = {
#define MPI_FUNCTION(name, code, trace) {code, trace},
#include "wire/mpi/functions.def"
#undef MPI_FUNCTION
};

struct StatusRow {
  uint16_t code;
  const char *text;
};

constexpr StatusRow kStatuses[] = {
#define MPI_IOC_STATUS(name, code, text) {code, text},
#include "wire/mpi/ioc_status.def"
#undef MPI_IOC_STATUS
};

template <typename Row, size_t N>
constexpr bool inCodeOrder(const Row (&rows)[N]) {
  // Strict comparison of neighbours makes a repeated code fail too: 3, 3 stops the build.
  for (size_t i = 1; i < N; ++i) {
    if (rows[i - 1].code >= rows[i].code) return false;
  }
  return true;
}
static_assert(inCodeOrder(kFunctions), "functions.def rows stand in code order, each once");
static_assert(inCodeOrder(kStatuses), "ioc_status.def rows stand in code order, each once");

} // namespace

const char *iocStatusText(uint32_t status) {
  // All 32 bits are compared, so callers mask with kIocStatusMask first: 0x8001 does not match a
  // row coded 0x0001.
  for (const StatusRow &row : kStatuses) {
    if (row.code == status) return row.text;
  }
  return "";
}

const char *functionTraceName(uint32_t function) {
  for (const FunctionRow &row : kFunctions) {
    if (row.code == function) return row.trace;
  }
  return nullptr;
}

int functionOfTraceName(const char *name) {
  if (name == nullptr) return -1;
  for (const FunctionRow &row : kFunctions) {
    // Case-sensitive, and the first match wins: the asserts keep codes unique, not trace names.
    if (std::strcmp(row.trace, name) == 0) return row.code;
  }
  return -1;
}

} // namespace mpi_wire
