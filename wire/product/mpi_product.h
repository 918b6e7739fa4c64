// Product data of the family's MPI adapters, shared by the library and the emulated machine:
// neutral values of this build, not a real product's.
#pragma once

#include <cstdint>

namespace mpi_product {

// The reset request's signature (wire/mpi/driver_request.h, kResetCode).
inline constexpr char kMpiResetSignature[8] = {'V', 'X', 'R', 'E', 'S', 'E', 'T', '0'};

// PCI device ids of the IT and IR3 chips, in the groups that name their revisions
// (the chip revision label of the controller information).
inline constexpr uint16_t kChipGroupA[6] = {0x0090, 0x0091, 0x0092, 0x0093, 0x0094, 0x0095};
inline constexpr uint16_t kChipGroupB[10] = {0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4,
                                             0x00A5, 0x00A6, 0x00A7, 0x00A8, 0x00A9};
inline constexpr uint16_t kChipGroupC[3] = {0x00B0, 0x00B1, 0x00B2};
inline constexpr uint16_t kChipGroupD[6] = {0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF};

// The chips whose boards carry a PSoC microcontroller.
inline constexpr uint16_t kPsocChipIds[3] = {0x00B0, 0x00B1, 0x00B2};

} // namespace mpi_product
