/*
 * Holds the elements of one configuration snapshot and controls when they are deleted. Setters
 * replace a whole list, the add methods grow one, and the destructor takes the elements down in an
 * order that keeps each partner alive while others unlink from it.
 */
#include "model/rm_cfg.h"

#include "model/array.h"
#include "model/disk_group.h"
#include "model/element_lists.h"
#include "model/physical_device.h"
#include "model/spare.h"
#include "model/virtual_disk.h"

RmCfg::~RmCfg() {
  // Arrays go first because they unlink from their spares and hold the missing-drive element,
  // which must both still exist.
  model_lists::deleteAll(arrays_);
  model_lists::deleteAll(dgs_);
  model_lists::deleteAll(vds_);
  // Only the list is deleted: global spares also stand in spares_, and deleting them here would
  // delete them twice.
  delete hsps_;
  hsps_ = nullptr;
  model_lists::deleteAll(spares_);
  delete missingPd_;
}

void RmCfg::setMissingPd(PhysicalDevice *pd) {
  // Setting the same element again must not delete it.
  if (pd != missingPd_) delete missingPd_;
  missingPd_ = pd;
}

uint32_t RmCfg::setDgList(ArrayList<DiskGroup *> *list) {
  // The placement index was worked out from the old lists, so it is dropped before they change.
  placements_.reset();
  if (list != dgs_) model_lists::deleteAll(dgs_);
  dgs_ = list;
  return 0;
}

uint32_t RmCfg::setArrayList(ArrayList<Array *> *list) {
  placements_.reset();
  if (list != arrays_) model_lists::deleteAll(arrays_);
  arrays_ = list;
  return 0;
}

uint32_t RmCfg::setVdList(ArrayList<VirtualDisk *> *list) {
  placements_.reset();
  if (list != vds_) model_lists::deleteAll(vds_);
  vds_ = list;
  return 0;
}

uint32_t RmCfg::setHspList(ArrayList<Spare *> *list) {
  if (list != hsps_) delete hsps_;
  hsps_ = list;
  return 0;
}

uint32_t RmCfg::addDg(DiskGroup *group) {
  placements_.reset();
  return model_lists::appendTo(dgs_, group);
}
uint32_t RmCfg::addArray(Array *array) {
  placements_.reset();
  return model_lists::appendTo(arrays_, array);
}
uint32_t RmCfg::addVd(VirtualDisk *vd) { return model_lists::appendTo(vds_, vd); }
uint32_t RmCfg::addSpare(Spare *spare) { return model_lists::appendTo(spares_, spare); }

uint32_t RmCfg::addGlobalSpare(Spare *spare) {
  uint32_t status = model_lists::appendTo(hsps_, spare);
  if (status != 0) return status;
  status = addSpare(spare);
  // The caller keeps the spare on failure, so the entry just appended, the last one, is taken out
  // again; otherwise the hot-spare list could point at a deleted spare.
  if (status != 0) hsps_->remove(static_cast<uint16_t>(hsps_->getCount() - 1));
  return status;
}

uint32_t RmCfg::setRawConfig(uint8_t *buffer, uint32_t length) {
  raw_.reset(buffer);
  // A null buffer forces the length to 0, so the length never describes bytes that are not there.
  rawLength_ = buffer != nullptr ? length : 0;
  return 0;
}

uint32_t RmCfg::setForeign(uint8_t foreign) {
  foreign_ = foreign;
  return 0;
}

uint32_t RmCfg::removeVd(VdId *, uint8_t, uint8_t, uint8_t) { return 0; }
