// PCI ids of the controller family: build settings shared by the controller classes and the
// emulated machine.
#pragma once

#include <cstdint>

#include "wire/product/mpi_product.h" // kFamilyPciVendorId

// The OEM PCI vendor id the build is configured for, and its one OEM device id. Controllers
// made for this OEM carry it as their PCI subsystem vendor id.
inline constexpr uint16_t kOemPciVendorId = 0x1FC5;
inline constexpr uint16_t kOemPciDeviceId = 0x0A10;

// The controller chips of the firmware-frame (RAID) family.
inline constexpr uint16_t kRaidChipDeviceIds[14] = {0x0010, 0x0011, 0x0012, 0x0013, 0x0014,
                                                    0x0015, 0x0016, 0x0017, 0x0020, 0x0021,
                                                    0x0022, 0x0023, 0x0024, 0x0025};

// The IT-adapter chips of the family.
inline constexpr uint16_t kItChipDeviceIds[2] = {0x0090, 0x0091};
