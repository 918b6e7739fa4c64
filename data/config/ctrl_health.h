// The controller's health code, as the configuration data works it out
// (RmData::getControllerStatus), and the words the views print for it.
#pragma once

#include <cstdint>

#include "wire/vki/vx_common.h"

enum : uint8_t {
  kHealthOptimal = 0,
  kHealthNeedsAttention = 1,
  kHealthSafeMode = 2,
  kHealthFailed = 3,
};

// The controller report's words ("Unknown" for another code).
inline constexpr VxCodeWord kHealthWords[] = {
    {kHealthOptimal, "Optimal"},
    {kHealthNeedsAttention, "Needs Attention"},
    {kHealthSafeMode, "Safe-Mode"},
    {kHealthFailed, "Failed"},
};

// The system overview's words ("Opt" for another code).
inline constexpr VxCodeWord kHealthShortWords[] = {
    {kHealthNeedsAttention, "NdAtn"},
    {kHealthSafeMode, "Safe"},
    {kHealthFailed, "Fld"},
};
