// VdCreateParams: a virtual drive to be created as the callers of RmData::addVd and
// RmData::CreateSvd describe it (the writer of data/config/vki_data.h reads it).
#pragma once

#include <cstdint>

#include "core/list.h"

class EnclSlotId;
class VdIdVki;

struct VdCreateParams {
  uint8_t raid_level = 0;      // addVd: 0, 1, 5 or 6; CreateSvd takes the template's level
  uint8_t strip_size = 7;      // strip code: log2 of the strip in blocks
  uint8_t read_policy = 0;     // 0 read ahead, 1 adaptive read ahead, other no read ahead
  uint8_t write_policy = 0;    // 0 write back, other write through
  uint8_t io_policy = 0;       // 0 cached I/O, other direct I/O
  uint8_t disk_cache_policy = 0;
  uint8_t bad_bbu_cache = 0;   // 1 keeps write caching with a bad battery
  uint8_t power_savings = 0;
  uint8_t create_option = 0;   // encryption type
  uint8_t ld_flags = 0;        // protection information
  uint8_t create_mode = 0;     // SSD-cache kind
  uint8_t prop_flag = 0;       // bit 0: exclusive access
  uint8_t init_option = 0;     // no background initialisation
  uint8_t force_emulation = 0; // 0, 1 or 2
  uint64_t start_block = 0;    // first block of the new span
  uint64_t size = 0;           // requested blocks
  uint64_t max_size = 0;       // the largest size possible (CreateSvd)
  List<EnclSlotId *> *drives = nullptr; // addVd: the drives by enclosure and slot (the caller's)
  VdIdVki *vdId = nullptr;     // out (addVd): the new drive's id, the caller's to delete
};
