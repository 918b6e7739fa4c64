// ExpandVdCp: /cx/vx show expansion and /cx/vx expand size=<xx> [expandarray], online capacity
// expansion of a virtual drive without new drives. The show form tells how far each selected
// drive can grow, in the free space of its array (NoArrExp) and with the array grown to its
// smallest drive (WithArrExp); the expand form checks the request against that space, grows
// the array first when asked, and starts one reconstruction in place per virtual drive with
// the share of the available space the request takes.
#pragma once

#include <cstdint>
#include <string>

#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/json.h"
#include "core/list.h"
#include "dispatch/root_cp.h"

class ArrayHmg;
class CmdObject;
class CpController;
class KeyValueList;
class VirtualDisk;

// The arithmetic of an expansion, in blocks of the drive's own block size.
namespace expansion {

// a - b, or 0 when b is larger (the capacity of one span against a drive of several).
inline uint64_t minus(uint64_t a, uint64_t b) { return a > b ? a - b : 0; }

// The blocks a share of max gives: max x p / 100, exactly, without overflowing.
inline uint64_t sharedBlocks(uint64_t max, uint64_t p) { return max / 100 * p + max % 100 * p / 100; }

// The share in hundredths of max that size takes, rounded up (the smallest p whose share
// holds size), at most 100; 0 for max 0.
inline uint8_t share(uint64_t size, uint64_t max) {
  if (max == 0) return 0;
  for (uint8_t p = 0; p < 100; ++p) {
    if (size <= sharedBlocks(max, p)) return p;
  }
  return 100;
}

// What one span of a drive offers.
struct SpanSpace {
  ArrayHmg *array = nullptr;
  uint64_t start = 0;
  uint64_t blocks = 0;
};

// What an expansion of one span can take: the usable free space before (free0) and after
// (free1) it, what growing the array adds (with), the request in the drive's blocks (size)
// and the most it may take (max).
struct Growth {
  uint32_t freeStatus = 0;
  uint64_t free0 = 0;
  uint64_t free1 = 0;
  bool grows = false;
  uint64_t with = 0;
  uint64_t size = 0;
  uint64_t max = 0;
};

} // namespace expansion

class ExpandVdCp : public kit::RaidProcessor<ExpandVdCp, TOKEN_CPID_VD_EXPANSION> {
 public:
  ExpandVdCp() {}
  ~ExpandVdCp() override {}

  int32_t process(CpController *controller, CmdObject *command) override;
  int32_t process_show(CmdObject *command);
  int32_t process_expand(CmdObject *command);
  // The status with its description: "expansion operation succeeded" for 0 without a text,
  // the firmware's text of a failure first, "expansion operation failed" last.
  int32_t setExpandStatus(int32_t status, std::string text);
  static void deleteArrSpInfoList(ArrayList<class ArraySpaceInfo *> *list);

 private:
  // The common start of both forms: 0, or the command's result (already set).
  int32_t commonStart(bool expand, KeyValueList &options, bool *stop);
  // "Not Found" rows for requested numbers no drive has; true when any was added.
  bool reportMissing(KeyValueList &options);
  json::Object presetRow(VirtualDisk *vd, bool expand);
  bool selected(VirtualDisk *vd, KeyValueList &options, CmdObject *command);
  void statusRow(VirtualDisk *vd, const char *text);
  void showDrive(VirtualDisk *vd, json::Object row, json::Array &table, int32_t *result);
  void expandDrive(VirtualDisk *vd, json::Object row, uint64_t request, bool expandArray,
                   json::Array &table, int32_t *result);
  // The steps over one span of an expanded drive. The free space and the growth of the
  // span's array (kEnd: the drive ends with *result; kSkip: the span adds nothing).
  enum class SpanStep { kGo, kSkip, kEnd };
  SpanStep measureSpan(VirtualDisk *vd, const expansion::SpanSpace &s, bool expandArray, uint16_t blockSize,
                       json::Object &row, expansion::Growth *g, int32_t *result);
  // The request against that space, the array grown when asked: false with the drive's
  // refusal row and *result.
  bool takeSpan(VirtualDisk *vd, const expansion::SpanSpace &s, uint64_t request, bool expandArray,
                uint16_t blockSize, expansion::Growth *g, int32_t *result);
};
