// RmDataVki: the configuration data object of one firmware-frame controller. It answers the
// RmData operations with DCMDs sent through Controller::sendCommand, builds the element
// facades through RaidElementFactory, and shares the controller's reply caches (VkiData).
#pragma once

#include <cstdint>
#include <memory>

#include "data/config/rm_data.h"
#include "data/config/vki_data.h"

class PdIdVki;
class PdListView;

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
  PhysicalDevice *searchPd(uint16_t deviceId);

 private:
  uint32_t needEnclList();
  uint32_t heldPdList(PdListView *view);
  static void deletePdList(ArrayList<PhysicalDevice *> *list);

  VkiData *vkiData_;
  ArrayList<PhysicalDevice *> *pdListPtr_ = nullptr;
  std::unique_ptr<VX_ENCL_LIST> enclList_;
};
