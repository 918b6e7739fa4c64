// Controller time on the host's local calendar. A controller counts its clock in seconds since
// 2000-01-01 00:00:00 local time; the conversions here go through the C runtime's local time,
// as the time stamps of events and battery learn cycles are shown.
#pragma once

#include <cstdint>
#include <ctime>

// 2000-01-01 00:00:00 local time with the daylight-saving flag given (0 off, 1 on).
time_t firmwareEpoch(int isDst);
// The local daylight-saving offset in seconds: the distance between the two epochs; 0 in a
// zone that keeps no summer time.
int32_t localDaylightOffset();
// The broken-down local time of epoch + stamp; with dstCorrection, a time in daylight saving
// is taken again with the offset subtracted. False when the runtime cannot convert it.
bool firmwareStampToLocal(uint32_t stamp, bool dstCorrection, struct tm &out);
