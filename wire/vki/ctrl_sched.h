// The two scheduled background tasks: the consistency-check schedule (VX_DCMD_CTRL_CC_SCHED_
// PROPERTIES_GET 0x01140200 / SET 0x01140300), the patrol-read properties (VX_DCMD_CTRL_PR_GET_
// PROPERTIES 0x01070200 / SET 0x01070300) and their status records (0x01140100, 0x01070100).
//
// Each schedule record has two forms. The short form (120 bytes, mailbox byte 0 = 1) is used on
// controllers with the extended virtual-drive count and lists virtual drives as a 256-bit map;
// the long form lists target ids. Times count seconds since 2000-01-01 00:00 local time.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

inline constexpr uint32_t VX_CC_SCHEDULE_MAX_LDS = 74;
inline constexpr uint32_t VX_PR_MAX_EXCLUDED_LDS = 96;
inline constexpr uint32_t VX_LD_BITMAP_SIZE = 32; // ids 0-255

// The exec_freq of a schedule that runs without end.
inline constexpr uint32_t VX_SCHEDULE_CONTINUOUS = 0xFFFFFFFFu;

struct VX_CC_SCHEDULE {
  uint8_t mode;                        // 0: 0 = disabled
  uint8_t max_concurrent;              // 1
  uint8_t reserved_2;
  uint8_t ld_count;                    // 3
  uint16_t ld[VX_CC_SCHEDULE_MAX_LDS]; // 4
  uint32_t start_time;                 // 152
  uint32_t exec_freq;                  // 156: seconds, or VX_SCHEDULE_CONTINUOUS
  uint8_t reserved_160[8];
};

struct VX_CC_SCHEDULE_SHORT {
  uint8_t mode;                          // 0
  uint8_t max_concurrent;                // 1
  uint8_t reserved_2;
  uint8_t ld_count;                      // 3
  uint8_t reserved_4[4];
  uint8_t ld_bitmap[VX_LD_BITMAP_SIZE];  // 8: bit (id % 8) of byte 8 + id / 8
  uint8_t reserved_40[64];
  uint32_t start_time;                   // 104
  uint32_t exec_freq;                    // 108
  uint8_t reserved_112[8];
};

struct VX_PR_PROPERTIES {
  uint8_t mode;                                 // 0
  uint8_t max_concurrent_pd;                    // 1
  uint8_t epd_ssd_pr_status;                    // 2
  uint8_t excluded_ld_count;                    // 3
  uint16_t excluded_ld[VX_PR_MAX_EXCLUDED_LDS]; // 4
  uint32_t next_exec;                           // 196
  uint32_t exec_freq;                           // 200: VX_SCHEDULE_CONTINUOUS, 0 not set
  uint8_t reserved_204[4];
};

struct VX_PR_PROPERTIES_SHORT {
  uint8_t mode;                                   // 0
  uint8_t max_concurrent_pd;                      // 1
  uint8_t epd_ssd_pr_status;                      // 2
  uint8_t excluded_ld_count;                      // 3
  uint8_t reserved_4[4];
  uint8_t excluded_ld_bitmap[VX_LD_BITMAP_SIZE];  // 8
  uint8_t reserved_40[64];
  uint32_t next_exec;                             // 104
  uint32_t exec_freq;                             // 108
  uint8_t reserved_112[8];
};

// VX_CC_STATUS and VX_PR_STATUS share one layout.
struct VX_SCHED_STATUS {
  uint32_t num_iterations; // 0
  uint8_t state;           // 4: patrol read: 0 stopped, 1 ready, 2 active, 3/4 paused, 255 aborted
  uint8_t num_done;        // 5
  uint8_t reserved_6[10];
};
typedef VX_SCHED_STATUS VX_CC_STATUS;
typedef VX_SCHED_STATUS VX_PR_STATUS;

#pragma pack(pop)

static_assert(sizeof(VX_CC_SCHEDULE) == 168, "VX_CC_SCHEDULE long form is 168 bytes");
static_assert(offsetof(VX_CC_SCHEDULE, ld_count) == 3, "ld_count at 3");
static_assert(offsetof(VX_CC_SCHEDULE, ld) == 4, "ld at 4");
static_assert(offsetof(VX_CC_SCHEDULE, start_time) == 152, "start_time at 152");
static_assert(offsetof(VX_CC_SCHEDULE, exec_freq) == 156, "exec_freq at 156");
static_assert(sizeof(VX_CC_SCHEDULE_SHORT) == 120, "VX_CC_SCHEDULE short form is 120 bytes");
static_assert(offsetof(VX_CC_SCHEDULE_SHORT, ld_bitmap) == 8, "ld_bitmap at 8");
static_assert(offsetof(VX_CC_SCHEDULE_SHORT, start_time) == 104, "start_time at 104");
static_assert(offsetof(VX_CC_SCHEDULE_SHORT, exec_freq) == 108, "exec_freq at 108");
static_assert(sizeof(VX_PR_PROPERTIES) == 208, "VX_PR_PROPERTIES long form is 208 bytes");
static_assert(offsetof(VX_PR_PROPERTIES, epd_ssd_pr_status) == 2, "epd_ssd_pr_status at 2");
static_assert(offsetof(VX_PR_PROPERTIES, excluded_ld) == 4, "excluded_ld at 4");
static_assert(offsetof(VX_PR_PROPERTIES, next_exec) == 196, "next_exec at 196");
static_assert(offsetof(VX_PR_PROPERTIES, exec_freq) == 200, "exec_freq at 200");
static_assert(sizeof(VX_PR_PROPERTIES_SHORT) == 120, "VX_PR_PROPERTIES short form is 120 bytes");
static_assert(offsetof(VX_PR_PROPERTIES_SHORT, excluded_ld_bitmap) == 8, "bitmap at 8");
static_assert(offsetof(VX_PR_PROPERTIES_SHORT, next_exec) == 104, "next_exec at 104");
static_assert(offsetof(VX_PR_PROPERTIES_SHORT, exec_freq) == 108, "exec_freq at 108");
static_assert(sizeof(VX_SCHED_STATUS) == 16, "schedule status is 16 bytes");
static_assert(offsetof(VX_SCHED_STATUS, state) == 4, "state at 4");
static_assert(offsetof(VX_SCHED_STATUS, num_done) == 5, "num_done at 5");
