// PreservedCacheCp: the write data a controller keeps (pins) for virtual drives that went
// offline or missing, on the firmware-frame RAID controllers:
//
//   /cx show preservedcache                    the pinned target ids: number, size, state
//   /cx/vx delete preservedcache [force]       discards it; with force an offline drive is
//                                              then deleted
//
// A blocked drive is unblocked instead, which writes its data out. The delete handles every
// named drive and prints once at the end.
#pragma once

#include <cstdint>
#include <string>

#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/json.h"
#include "dispatch/root_cp.h"

class Adapter;

class PreservedCacheCp : public kit::RaidProcessor<PreservedCacheCp, TOKEN_CPID_PRESERVED_CACHE> {
 public:
  int32_t process(CpController *controller, CmdObject *command) override;

  // Reads the 32-byte map (extended VD count) or the 8-byte one: the read's status.
  uint32_t getPrsrvdCacheBitmap(Adapter *adapter);
  bool isPrsrvdCacheEmpty() const;
  // Whether the target id's bit is set; ids the map in use cannot hold have none.
  bool isLDinBitMap(int targetId) const;
  void buildVdStatusRow(uint8_t ctrl, uint8_t targetId, int32_t code, const std::string &text,
                        json::Object &row);

 private:
  uint8_t ldBitmapExt[32] = {};
  uint64_t ldBitmap = 0;
  uint8_t isExtBitmap = 0;
};
