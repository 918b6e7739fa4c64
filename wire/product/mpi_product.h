// Product data of the family's MPI adapters, shared by the library and the emulated machine:
// neutral values of this build, not a real product's.
#pragma once

#include <cstdint>

// The family's PCI vendor id.
inline constexpr uint16_t kFamilyPciVendorId = 0x1FC4;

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

// Chip ids a firmware image may name for one another: the family of plain images and the
// family of component (signed) images, the last id of which joined the family later.
inline constexpr uint16_t kFlashFamilyPlain[4] = {0x00A0, 0x00A2, 0x00A4, 0x00A6};
inline constexpr uint16_t kFlashFamilyComponent[10] = {0x00B0, 0x00B1, 0x00B2, 0x00B4, 0x00B6,
                                                       0x00C0, 0x00C2, 0x00C4, 0x00C8, 0x00D0};

// Chip ids whose BIOS-region images fit one another: the IT copy's group of nine and its four
// ids that only fit themselves, and the IR3 copy's group of sixteen.
inline constexpr uint16_t kBiosFamilyIt[9] = {0x00A0, 0x00A2, 0x00A4, 0x00A6, 0x00A8,
                                              0x00AA, 0x00AC, 0x00B0, 0x00B2};
inline constexpr uint16_t kBiosSinglesIt[4] = {0x00B4, 0x00B6, 0x00C0, 0x00C2};
inline constexpr uint16_t kBiosFamilyIr3[16] = {0x0090, 0x0091, 0x0092, 0x0094, 0x0096, 0x0097,
                                                0x0098, 0x009A, 0x009C, 0x009D, 0x00A0, 0x00A2,
                                                0x00A4, 0x00A6, 0x00AA, 0x00AC};

// The one board model whose CPLD the IT flash command writes.
inline constexpr const char kCpldBoardName[] = "VX-9400-16i";

} // namespace mpi_product
