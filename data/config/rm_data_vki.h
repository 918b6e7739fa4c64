// RmDataVki: the configuration data object of one firmware-frame controller. It answers the
// RmData operations with DCMDs sent through Controller::sendCommand, builds the element
// facades through RaidElementFactory, and shares the controller's reply caches (VkiData).
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "data/config/rm_data.h"
#include "data/config/vki_data.h"
#include "model/array_data.h"

class Array;
class CfgView;
class UnConfiguredVd;
class PdIdVki;
class PdListView;
class Spare;
class Span;
class VdIdVki;
struct VX_ARRAY;
struct VX_ARRAY_EXT;
struct VX_LD_CONFIG;
struct VX_LD_SPAN;
struct VX_SPARE;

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

 private:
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
