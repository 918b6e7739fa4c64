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

// The words in the controller report ("Unknown" for another code) and in the system overview
// ("Opt").
enum : unsigned { kHealthReportView, kHealthOverviewView };
inline constexpr VxCodeWords<2> kHealthWords[] = {
    {kHealthOptimal, {"Optimal", "Opt"}},
    {kHealthNeedsAttention, {"Needs Attention", "NdAtn"}},
    {kHealthSafeMode, {"Safe-Mode", "Safe"}},
    {kHealthFailed, {"Failed", "Fld"}},
};
