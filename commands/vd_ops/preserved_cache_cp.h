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
#include "core/list.h"
#include "dispatch/root_cp.h"

class Adapter;
class KeyValueList;
class RaidManager;
class VirtualDisk;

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
  // The command's steps; a step that ended the command (its text printed) answers false, with
  // ended_ what process returns.
  bool admit(CpController *controller, CmdObject *command);
  void showCaches();
  bool deleteCaches(const KeyValueList &options);
  void deleteCache(int32_t id, bool all, bool force);
  void deleteOffline(int32_t id, VirtualDisk *vd, bool discarded);
  void failRow(int32_t id, int32_t code, const std::string &text);
  bool end(int32_t status, const std::string &text);

  RaidManager *manager_ = nullptr;
  Adapter *adapter_ = nullptr;
  ArrayList<VirtualDisk *> *vds_ = nullptr;
  uint8_t maxVds_ = 0;
  bool epd_ = false;
  // The last unblock's or discard's status, and whether a drive failed.
  kit::Outcome outcome_;
  std::string success_;
  int32_t ended_ = 0;

  uint8_t ldBitmapExt[32] = {};
  uint64_t ldBitmap = 0;
  uint8_t isExtBitmap = 0;
};
