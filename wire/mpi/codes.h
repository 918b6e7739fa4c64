// The MPI message functions and IOC statuses by name (wire/mpi/functions.def,
// wire/mpi/ioc_status.def), the status word of a reply and the log information the library
// tests for.
#pragma once

#include <cstdint>

#define MPI_FUNCTION(name, code, trace) inline constexpr uint8_t name = code;
#include "wire/mpi/functions.def"
#undef MPI_FUNCTION

#define MPI_IOC_STATUS(name, code, text) inline constexpr uint16_t name = code;
#include "wire/mpi/ioc_status.def"
#undef MPI_IOC_STATUS

namespace mpi_wire {

// Every MPI reply carries the IOC status at 14 and the log information at 16.
inline constexpr uint32_t kReplyIocStatusOffset = 14; // u16
inline constexpr uint32_t kReplyLogInfoOffset = 16;   // u32
inline constexpr uint16_t kIocStatusMask = 0x7FFF;    // the status without the log-info bit
inline constexpr uint16_t kIocStatusLogInfoAvailable = 0x8000;

// The log information of a configuration reply refused because the adapter is not ready yet
// (IOC status MPI_IOCSTATUS_CONFIG_INVALID_ACTION), compared under kLogInfoNotReadyMask.
inline constexpr uint32_t kLogInfoNotReadyMask = 0xFFFFF;
inline constexpr uint32_t kLogInfoNotReady = 0xF0001;

// The text of an IOC status (without the log-info bit); empty for a status without a row.
const char *iocStatusText(uint32_t status);

// The trace name of a message function, or null for a function without a row.
const char *functionTraceName(uint32_t function);

// The function of a trace name, or -1.
int functionOfTraceName(const char *name);

} // namespace mpi_wire
