// The names the reports show for the OEM identifier of a controller (VX_MFC_OEM.oem_type).
#pragma once

#include <cstdint>

// "OEM1" to "OEM10" for the identifiers 1 to 10, "Unknown" for any other.
const char *oemIdName(uint32_t oemId);
