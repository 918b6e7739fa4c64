#include "dispatch/oem_flag.h"

uint8_t oemType3Present = 0;

void resetOemType3Present() { oemType3Present = 0; }
