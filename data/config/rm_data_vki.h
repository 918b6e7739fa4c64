// RmDataVki: the configuration data object of one firmware-frame controller. It answers the
// RmData operations with DCMDs sent through Controller::sendCommand, builds the element
// facades through RaidElementFactory, and shares the controller's reply caches (VkiData).
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "data/config/array_data_vki.h"
#include "data/config/vki_data.h"
#include "model/rm_data.h"

class Array;
class CfgView;
class UnConfiguredVd;
class PdIdVki;
class PdListView;
class Spare;
class Span;
class VdIdVki;
struct VX_ARRAY;
struct VX_CTRL_INFO;
struct VX_ARRAY_EXT;
struct VX_LD_CONFIG;
struct VX_LD_SPAN;
struct VX_SPARE;

// The automatic configuration's tables, by device id (drives with larger ids take no part).
inline constexpr uint16_t kAutoConfigDevices = 256;
struct AutoConfigTables {
  uint8_t state[kAutoConfigDevices] = {};   // 0 candidate, 0x18 placed or online, 0xFF not usable
  uint64_t size[kAutoConfigDevices] = {};   // coerced blocks
  AutoConfigTables() { for (uint8_t &s : state) s = 0xFF; }
};

class RmDataVki : public RmData {
 public:
  // RmDataFactory's creator: a new object for any controller; null only when memory runs out.
  static RmData *create(Controller *controller);

  explicit RmDataVki(Controller *controller);
  ~RmDataVki() override;

#define RM_DATA_DECLARE_OVERRIDE(state, result, name, params, args) result name params override;
  RM_DATA_OPERATIONS(RM_DATA_DECLARE_OVERRIDE)
#undef RM_DATA_DECLARE_OVERRIDE

  VkiData *vkiData() const { return vkiData_; }
  // The object's own drive list (null until initialize or getPd built it).
  ArrayList<PhysicalDevice *> *ownPdList() const { return pdListPtr_; }

  // A drive element over a new PdDataVki (id: owned by it); null on failure.
  PhysicalDevice *createPd(PdIdVki *id);
  // The first drive of the own list with that device id; null when none is. Looked up in an
  // index of the list, made again whenever the list was replaced or grew.
  PhysicalDevice *searchPd(uint16_t deviceId);
  // The first disk or tape of the own list at that enclosure and slot; null when none is.
  PhysicalDevice *searchPd(EnclSlotId *slot);

  // Element builders: the element around a new data object (id: owned by it), or null (the
  // id is deleted then). Records are copied, except the virtual drive's, which it keeps
  // pointing into (the configuration snapshot's own copy of the record).
  uint32_t createVd(VdIdVki *id, VX_LD_CONFIG *record, VirtualDisk **vd);
  Array *createArray(ArrayIdVki *id, const VX_ARRAY *record);
  Array *createArrayExt(ArrayIdVki *id, const VX_ARRAY_EXT *record);
  DiskGroup *createDiskGroup(uint8_t index);
  Span *createSpan(const VX_LD_SPAN *record);
  Spare *createSpare(const VX_SPARE *record);
  // The element of a missing drive position (device id 0xFFFF); it reports itself missing.
  PhysicalDevice *createMissingPd();
  // The array of the list whose id carries the reference; null when none does.
  static Array *searchArrayList(ArrayList<Array *> *arrays, uint16_t arrayRef);

  // Builds a snapshot of a configuration record of `length` bytes; the snapshot takes the
  // buffer (allocated with new[]) in every case. 0, or 0xFFFFFFFF (nothing handed out).
  uint32_t createRmCfg(uint8_t *buffer, uint32_t length, RmCfg **cfg, uint8_t foreign);
  // Appends the drives of the array record to the array in row order and links them to it;
  // a position without a listed drive holds the snapshot's missing-drive element.
  uint32_t assignPdToArray(const CfgView &config, uint16_t arrayRef, Array *array,
                           uint8_t foreign, RmCfg *snapshot);
  // A new list (the caller's, with its arrays) of one unlinked array per array record of
  // the held configuration.
  uint32_t getReArrayList(ArrayList<Array *> **arrays);

  // The configuration writes of the planners (the buffer is the caller's; VX_CONFIG_DATA with
  // the new arrays, or the group's arrays restated, one LD record and the dedicated spares).
  uint32_t fillWrCfgStructForFreshPds(UnCfgdVdOnFreshPd *plan, HeldReply &buffer);
  uint32_t fillWrCfgStructForFreeSpOnPds(UnCfgdVdOnFreeSpOnPd *plan, HeldReply &buffer);
  // The lowest target id below the controller's limit that no virtual drive of the
  // configuration (read afresh), of a peer or of the pinned list holds: 0; kStatusFailure with
  // the limit in *targetId when none is left.
  uint32_t getAvailableTargetId(uint8_t *targetId);
  // The cache-policy byte of the planner's policies on this controller.
  uint32_t getCachePolicy(UnConfiguredVd *plan, uint8_t *policy);
  // True when the controller keeps the id back; also when its list cannot be read.
  bool isTargetIdPinned(uint8_t targetId);

  // The automatic configuration's steps, over the write in a buffer of `room` bytes whose
  // header names the array layout. AddToArray: a new array of the drives (candidates of the
  // tables), the number placed (0: none). GetNextLdParams: level, raw and usable size of a
  // virtual drive on the next array without one, and its target id (-1: none free).
  // AddLogicalDrive: its LD record (0, or -1 when it does not fit).
  uint16_t AddToArray(uint8_t *config, uint32_t room, const VX_CTRL_INFO &info, AutoConfigTables &tables,
                      const std::vector<uint16_t> &ids, uint8_t *mismatch);
  int32_t GetNextLdParams(uint8_t *config, const VX_CTRL_INFO &info, uint8_t *level, uint64_t *rawSize,
                          uint64_t *ldSize);
  uint32_t AddLogicalDrive(uint8_t *config, uint32_t room, uint8_t targetId, uint8_t level, uint8_t drives,
                           uint8_t strip, uint8_t access, uint8_t cache, uint8_t diskCache, uint8_t init,
                           uint64_t size, uint32_t encryption, uint8_t powerSaving, uint32_t pi);

 private:
  uint32_t countLockedForeign(uint16_t *count, bool ekmOnly);
  void retirePdList();
  uint32_t needEnclList();
  uint32_t heldPdList(PdListView *view);
  static void deletePdList(ArrayList<PhysicalDevice *> *list);

  VkiData *vkiData_;
  ArrayList<PhysicalDevice *> *pdListPtr_ = nullptr;
  // The own list by device id, first drive of each id; made for indexedList_ when it held
  // indexedCount_ drives.
  std::unordered_map<uint16_t, PhysicalDevice *> byDeviceId_;
  const ArrayList<PhysicalDevice *> *indexedList_ = nullptr;
  uint16_t indexedCount_ = 0;
  // Drive lists of earlier initializations, kept (with their drives) until the object goes.
  ArrayList<ArrayList<PhysicalDevice *> *> retiredPdLists_{4};
  std::unique_ptr<VX_ENCL_LIST> enclList_;
};
