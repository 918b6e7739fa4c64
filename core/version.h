#pragma once

// The version text shown in every status block and in the version banner.
extern const char *const kCliVersion;
