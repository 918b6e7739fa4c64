/*
 * Defines the version text; the header's extern declaration gives this const pointer external
 * linkage.
 */
#include "core/version.h"

const char *const kCliVersion = "001.0100.0000.0000 December 15, 2026";
