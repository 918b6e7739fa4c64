// Building a configuration write (VX_CONFIG_DATA for VX_DCMD_CFG_ADD): the header, array
// records of either layout, the LD records and the spare records, back to back. The writers of
// new virtual drives (VkiData, RmDataVki) share it, and the reads around it: the header of the
// controller's configuration (which tells the array layout) and the target-id lists.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "data/config/cfg_view.h"
#include "data/config/vki_data.h"
#include "wire/vki/vx_cfg_data.h"

class Controller;

// The controller's configuration header, read into a zeroed buffer of the first read's size
// (mailbox byte 0 = 2 for the extended layout): 0 or the request's status.
uint32_t readCfgHeader(Controller *controller, bool extended, VX_CONFIG_DATA *header);

// A write of `arrays` array records of `arraySize` bytes (288 or 544), `lds` LD records and
// `spares` spare records, zeroed, with its header: false when memory runs out or the record
// size is neither layout's.
class CfgImage {
 public:
  bool start(HeldReply &buffer, uint16_t arrays, uint16_t arraySize, uint16_t lds, uint16_t spares);

  // Array record i: its ref, usable blocks per drive and drive entries.
  void putArray(uint16_t i, uint16_t ref, uint64_t size, const std::vector<CfgArrayDrive> &rows);
  // Copies a record of the controller's configuration, of the same layout, into slot i.
  void copyArray(uint16_t i, const CfgArrayView &record);
  VX_LD_CONFIG *ld(uint16_t i) const;
  VX_SPARE *spare(uint16_t i) const;
  uint32_t size() const { return size_; }

 private:
  uint8_t *bytes_ = nullptr;
  uint32_t size_ = 0;
  uint16_t arrays_ = 0, arraySize_ = 0, lds_ = 0;
};

// The smallest array ref that no array of the configuration and none of `taken` holds; it
// joins `taken`.
uint16_t nextFreeArrayRef(const CfgView &config, std::set<uint16_t> &taken);

// Sends the write with VX_DCMD_CFG_ADD: the request's status.
uint32_t sendCfgAdd(Controller *controller, const HeldReply &buffer);

// A target-id list (VX_LD_TARGETID_LIST, VX_SSCD_TARGETID_LIST) read in two steps: the first
// 16 bytes, then, when they state ids, the whole list. A new buffer the caller frees with
// delete[]; 0 or the status. The count it holds never exceeds the ids the buffer holds.
uint32_t fetchTargetIdList(Controller *controller, uint32_t opcode, uint32_t mbox0, uint8_t **list);
// Whether such a list holds the id.
bool targetIdListHolds(const uint8_t *list, uint8_t targetId);
