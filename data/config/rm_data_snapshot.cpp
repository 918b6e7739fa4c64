// RmDataVki: the configuration snapshot. Virtual drives, their spans, the arrays the spans
// lie on, the drive groups those arrays form and the hot spares are built from one
// configuration record, which the snapshot keeps as its own copy; every count of the record
// is bounded by the bytes held (CfgView).
#include <cstring>
#include <new>

#include "core/status.h"
#include "data/config/cfg_view.h"
#include "data/config/rm_data_vki.h"
#include "data/config/rm_data_vki_support.h"
#include "data/vd/vd_data_vki.h"
#include "model/array.h"
#include "model/disk_group.h"
#include "model/physical_device.h"
#include "model/rm_cfg.h"
#include "model/span.h"
#include "model/spare.h"
#include "model/vd_id.h"
#include "model/virtual_disk.h"

using rm_data_vki::makeElement;
using rm_data_vki::Trace;

// The id comes straight from a nothrow new in addVd, so a null id is an expected input and stands
// for memory running out there. An id refused here is deleted, otherwise it passes to the data
// object. *vd is written only on success, so the caller must look at the status first.
uint32_t RmDataVki::createVd(VdIdVki *id, VX_LD_CONFIG *record, VirtualDisk **vd) {
  if (id == nullptr || vd == nullptr) {
    delete id;
    return kStatusFailure;
  }
  VdDataVki *data = new (std::nothrow) VdDataVki(getController(), id);
  if (data == nullptr) {
    delete id;
    return kStatusFailure;
  }
  // The data object keeps these addresses, so the record has to outlive the virtual drive. addVd
  // meets this by passing a record that lies inside the snapshot's own buffer.
  if (record != nullptr) {
    data->setLdProperties(&record->properties);
    data->setLdParameters(&record->parameters);
  }
  VirtualDisk *made = makeElement<VirtualDisk>(RAID_ELEMENT_VD, data, getController());
  if (made == nullptr) return kStatusFailure;
  *vd = made;
  return 0;
}

// A null record is allowed and is handed on to setRecord. arrayFor relies on this when the
// configuration has no record for a reference: the array then exists with its id alone.
Array *RmDataVki::createArray(ArrayIdVki *id, const VX_ARRAY *record) {
  if (id == nullptr) return nullptr;
  ArrayDataVki *data = new (std::nothrow) ArrayDataVki(getController(), id);
  if (data == nullptr) {
    delete id;
    return nullptr;
  }
  data->setRecord(record);
  return makeElement<Array>(RAID_ELEMENT_ARRAY, data, getController());
}

// Same steps as createArray for the extended layout. The layout is not checked here, so the caller
// has to choose by CfgArrayView::extended(), as arrayFor does before its cast.
Array *RmDataVki::createArrayExt(ArrayIdVki *id, const VX_ARRAY_EXT *record) {
  if (id == nullptr) return nullptr;
  ArrayDataVki *data = new (std::nothrow) ArrayDataVki(getController(), id);
  if (data == nullptr) {
    delete id;
    return nullptr;
  }
  data->setExtRecord(record);
  return makeElement<Array>(RAID_ELEMENT_ARRAY, data, getController());
}

// No configuration record stands behind a group. Its index is the only input, and SnapshotBuild
// hands the indexes out from 0 in the order in which groups are made.
DiskGroup *RmDataVki::createDiskGroup(uint8_t index) {
  DiskGroupId *id = new (std::nothrow) DiskGroupId(index);
  if (id == nullptr) return nullptr;
  DgData *data = new (std::nothrow) DgData(getController(), id);
  if (data == nullptr) {
    delete id;
    return nullptr;
  }
  return makeElement<DiskGroup>(RAID_ELEMENT_DISK_GROUP, data, getController());
}

Span *RmDataVki::createSpan(const VX_LD_SPAN *record) {
  SpanDataVki *data = new (std::nothrow) SpanDataVki(getController(), record);
  return data != nullptr ? makeElement<Span>(RAID_ELEMENT_SPAN, data, getController()) : nullptr;
}

Spare *RmDataVki::createSpare(const VX_SPARE *record) {
  SpareDataVki *data = new (std::nothrow) SpareDataVki(getController(), record);
  return data != nullptr ? makeElement<Spare>(RAID_ELEMENT_SPARE, data, getController())
                         : nullptr;
}

// Linear search in which the first match wins. A null list, null entries and ids of another type
// than ArrayIdVki are passed over, so callers may pass the list of a snapshot without testing it.
Array *RmDataVki::searchArrayList(ArrayList<Array *> *arrays, uint16_t arrayRef) {
  for (uint16_t i = 0; arrays != nullptr && i < arrays->getCount(); ++i) {
    const ArrayIdVki *id =
        arrays->get(i) != nullptr ? dynamic_cast<const ArrayIdVki *>(arrays->get(i)->getId())
                                  : nullptr;
    if (id != nullptr && id->getArrayRef() == arrayRef) return arrays->get(i);
  }
  return nullptr;
}

namespace {

// The array element over a record of either layout (or none: the array then reports its
// record missing).
Array *arrayFor(RmDataVki *rm, const CfgArrayView &record, uint16_t arrayRef) {
  // A failed allocation is not tested here: both builders answer a null id with null, so callers
  // of arrayFor need to test only its result.
  ArrayIdVki *id = new (std::nothrow) ArrayIdVki(arrayRef);
  if (!record.present()) return rm->createArray(id, nullptr);
  return record.extended()
             ? rm->createArrayExt(id, reinterpret_cast<const VX_ARRAY_EXT *>(record.record()))
             : rm->createArray(id, reinterpret_cast<const VX_ARRAY *>(record.record()));
}

} // namespace

uint32_t RmDataVki::assignPdToArray(const CfgView &config, uint16_t arrayRef, Array *array,
                                    uint8_t foreign, RmCfg *snapshot) {
  if (array == nullptr || snapshot == nullptr) return kStatusFailure;
  CfgArrayView record = config.findArray(arrayRef);
  // A reference without a record counts as success. The array keeps no drives and the build of the
  // snapshot goes on.
  if (!record.present()) return 0;
  for (uint8_t k = 0; k < record.driveCount(); ++k) {
    CfgArrayDrive entry = record.drive(k);
    // Two cases end in a null drive: the position is marked missing, or it names a device that
    // getPd does not find. Only the second is logged, since the first is a state the record itself
    // declares.
    PhysicalDevice *pd = entry.isMissing() ? nullptr : getPd(entry.deviceId);
    if (pd == nullptr) {
      if (!entry.isMissing()) {
        appLog(AppLogLevel::WARNING,
               "RmDataVki::assignPdToArray: array %u names device %u, which is not listed",
               arrayRef, entry.deviceId);
      }
      // One missing-drive element serves the whole snapshot. It is made at the first gap and used
      // again for later ones, and it is not linked back with assignArray because it can stand in
      // several arrays at once.
      if (snapshot->getMissingPd() == nullptr) snapshot->setMissingPd(createMissingPd());
      if (snapshot->getMissingPd() == nullptr) return kStatusFailure;
      // The gap has to be filled to keep the row order. A record with device 8, a missing position
      // and device 10 gives three entries, so device 10 stays at index 2 instead of moving to
      // index 1.
      if (array->addPd(snapshot->getMissingPd()) != 0) return kStatusFailure;
      continue;
    }
    // The firmware state and sequence number of the record are noted on the drive only for a
    // foreign configuration. These drives come from getPd and are not made for this snapshot, so
    // an ordinary build leaves those fields alone.
    if (foreign != 0) {
      pd->setFrnFwState(entry.fwState);
      if (entry.seqNum == 0) pd->markSeqNumZero();
    }
    if (array->addPd(pd) != 0) return kStatusFailure;
    // The link back is made only after the array has accepted the drive, so a failed addPd does
    // not leave the drive pointing at an array that does not list it.
    pd->assignArray(array);
  }
  return 0;
}

namespace {

// The array of a reference for the virtual drive being built: the existing one, or a new one
// with its drives, put into the group of the virtual drive (made when it has none).
struct SnapshotBuild {
  RmDataVki *rm;
  // Held by reference, so the view has to outlive the builder. Both are locals of createRmCfg,
  // with the view declared first.
  const CfgView &config;
  RmCfg *snapshot;
  uint8_t foreign;
  // Index for the next new group. It moves on only after the snapshot has accepted a group, so the
  // indexes have no gaps.
  uint8_t nextGroup = 0;

  // group is read and written: null asks for a new group when the array is new, and the caller
  // then passes the same variable for its later spans, which puts their new arrays into that
  // group. *out is set only on success.
  uint32_t arrayOf(uint16_t arrayRef, DiskGroup *&group, Array **out) {
    Array *array = RmDataVki::searchArrayList(snapshot->getArrayList(), arrayRef);
    // An array already in the snapshot has its drives and group from an earlier span, so neither
    // is added again. group is left as it was, which is why addVd looks for a known group
    // beforehand.
    if (array != nullptr) {
      *out = array;
      return 0;
    }
    array = arrayFor(rm, config.findArray(arrayRef), arrayRef);
    if (array == nullptr) return kStatusFailure;
    // Until addArray succeeds the array belongs to this method and must be deleted here.
    // Afterwards the snapshot holds it, so the later failures just return and createRmCfg deletes
    // the snapshot.
    if (snapshot->addArray(array) != 0) {
      delete array;
      return kStatusFailure;
    }
    uint32_t status = rm->assignPdToArray(config, arrayRef, array, foreign, snapshot);
    if (status != 0) return status;
    if (group == nullptr) {
      group = rm->createDiskGroup(nextGroup);
      if (group == nullptr) return kStatusFailure;
      if (snapshot->addDg(group) != 0) {
        delete group;
        // group refers to the caller's variable, so it is cleared to keep the deleted group from
        // being seen there.
        group = nullptr;
        return kStatusFailure;
      }
      ++nextGroup;
    }
    if (group->addArray(array) != 0) return kStatusFailure;
    array->setDiskGroup(group);
    *out = array;
    return 0;
  }

  uint32_t addVd(VX_LD_CONFIG *ld) {
    VirtualDisk *vd = nullptr;
    uint32_t status = rm->createVd(
        new (std::nothrow) VdIdVki(0, ld->properties.ld_ref.target_id, ld->properties.ld_ref.seq_num),
        ld, &vd);
    if (status != 0) return status;
    // The same handover as for arrays: the virtual drive is deleted here only while the snapshot
    // has not taken it.
    if (snapshot->addVd(vd) != 0) {
      delete vd;
      return kStatusFailure;
    }
    const uint8_t spans = CfgView::spanCount(*ld);
    // A virtual drive whose spans reach an array of an existing group joins that group, so
    // the arrays of one virtual drive always share one group.
    DiskGroup *group = nullptr;
    // The search has to finish before the first arrayOf call. Take spans on arrays 5 and 2, where
    // only array 2 is known and lies in group 0: without this pass, array 5 would come first and
    // open a new group.
    for (uint8_t s = 0; s < spans && group == nullptr; ++s) {
      Array *known = RmDataVki::searchArrayList(snapshot->getArrayList(), ld->span[s].array_ref);
      if (known != nullptr) known->getDiskGroup(&group);
    }
    for (uint8_t s = 0; s < spans; ++s) {
      Array *array = nullptr;
      status = arrayOf(ld->span[s].array_ref, group, &array);
      if (status != 0) return status;
      if (array->addVd(vd) != 0) return kStatusFailure;
      // The span record is passed by address from the snapshot's buffer. The span gets its array
      // before it joins the virtual drive, so a listed span has its array set.
      Span *span = rm->createSpan(&ld->span[s]);
      if (span == nullptr) return kStatusFailure;
      span->setArray(array);
      if (vd->addSpan(span) != 0) {
        delete span;
        return kStatusFailure;
      }
    }
    return 0;
  }

  // A spare whose drive is not listed is left out, and so is a dedication to an array no
  // virtual drive uses: one inconsistent record must not keep every command away from the
  // controller.
  uint32_t addSpare(const VX_SPARE *record) {
    // The drive is looked up before anything is made, so an unlisted spare leaves nothing to undo.
    PhysicalDevice *pd = rm->getPd(record->device_id);
    if (pd == nullptr) {
      appLog(AppLogLevel::WARNING, "RmDataVki::createRmCfg: hot spare %u is not listed",
             record->device_id);
      return 0;
    }
    Spare *spare = rm->createSpare(record);
    if (spare == nullptr) return kStatusFailure;
    const bool dedicated = (record->spare_type & VX_SPARE_DEDICATED) != 0;
    // The type bit decides the list: dedicated spares and global spares are kept apart in the
    // snapshot. Whichever list accepts the spare takes it over, so it is deleted here only when
    // the add fails.
    if ((dedicated ? snapshot->addSpare(spare) : snapshot->addGlobalSpare(spare)) != 0) {
      delete spare;
      return kStatusFailure;
    }
    pd->setSpare(spare);
    spare->setPd(pd);
    // The loop does not run for a global spare, whatever its array references hold. For a
    // dedicated one, each array found is linked in both directions, and a reference that is not
    // found skips only that array.
    for (uint8_t k = 0; dedicated && k < CfgView::spareArrayCount(*record); ++k) {
      Array *array = RmDataVki::searchArrayList(snapshot->getArrayList(), record->array_ref[k]);
      if (array == nullptr) {
        appLog(AppLogLevel::WARNING,
               "RmDataVki::createRmCfg: hot spare %u names array %u, which is not in use",
               record->device_id, record->array_ref[k]);
        continue;
      }
      if (array->addSpare(spare) != 0 || spare->addArray(array) != 0) return kStatusFailure;
    }
    return 0;
  }
};

// Virtual drives on an array holding a present drive with a foreign configuration keep
// their information as the configuration gives it. A drive that cannot answer leaves its
// virtual drive unmarked (read as usual): the probe must not cost the whole snapshot.
void markForeignVds(RmCfg *snapshot) {
  ArrayList<VirtualDisk *> *vds = snapshot->getVdList();
  for (uint16_t i = 0; vds != nullptr && i < vds->getCount(); ++i) {
    VirtualDisk *vd = vds->get(i);
    uint8_t contains = 0;
    const uint32_t status = vd->doesVdContainFrnCfg(&contains);
    if (status != 0) {
      appLog(AppLogLevel::INFO, "RmDataVki::createRmCfg: foreign check of a VD answered %u",
             status);
      continue;
    }
    if (contains != 0) vd->keepLdInfo();
  }
}

} // namespace

// The steps depend on each other: the raw buffer is handed over first, then the lists are made,
// then virtual drives, spares and foreign marks. *cfg is written at the very end, so a caller does
// not see a half-built snapshot.
uint32_t RmDataVki::createRmCfg(uint8_t *buffer, uint32_t length, RmCfg **cfg, uint8_t foreign) {
  Trace t("createRmCfg");
  RmCfg *snapshot = new (std::nothrow) RmCfg();
  if (snapshot == nullptr) {
    delete[] buffer;
    return kStatusFailure;
  }
  // Done before any check, so that from here on deleting the snapshot also disposes of the buffer.
  // The view below reads the same bytes, with length 0 if the buffer is null.
  snapshot->setRawConfig(buffer, length);
  CfgView config(buffer, buffer != nullptr ? length : 0);
  if (cfg == nullptr || !config.valid()) {
    delete snapshot;
    return kStatusFailure;
  }
  // A short record is not refused. If it states 10 virtual drives and holds 8, the 8 are built and
  // the difference is logged.
  if (!config.complete()) {
    appLog(AppLogLevel::WARNING,
           "RmDataVki::createRmCfg: %u arrays, %u LDs, %u spares stated, %u, %u, %u held",
           config.statedArrayCount(), config.statedLdCount(), config.statedSpareCount(),
           config.arrayCount(), config.ldCount(), config.spareCount());
  }
  snapshot->setDgList(new (std::nothrow) ArrayList<DiskGroup *>(4));
  snapshot->setArrayList(new (std::nothrow) ArrayList<Array *>(config.arrayCount()));
  snapshot->setVdList(new (std::nothrow) ArrayList<VirtualDisk *>(config.ldCount()));
  snapshot->setHspList(new (std::nothrow) ArrayList<Spare *>(4));
  // The four allocations are tested together, and a failure is carried in status. Both loops below
  // are then skipped and the common failure path deletes the snapshot.
  uint32_t status = snapshot->getDgList() != nullptr && snapshot->getArrayList() != nullptr &&
                            snapshot->getVdList() != nullptr && snapshot->getHspList() != nullptr
                        ? 0
                        : kStatusFailure;
  SnapshotBuild build{this, config, snapshot, foreign};
  for (uint16_t i = 0; status == 0 && i < config.ldCount(); ++i) {
    status = build.addVd(const_cast<VX_LD_CONFIG *>(config.ld(i)));
  }
  // Spares have to follow the virtual drives: arrays enter the snapshot only through addVd, and a
  // dedicated spare looks for its arrays there.
  for (uint16_t j = 0; status == 0 && j < config.spareCount(); ++j) {
    status = build.addSpare(config.spare(j));
  }
  if (status != 0) {
    delete snapshot;
    return status;
  }
  markForeignVds(snapshot);
  snapshot->setForeign(foreign);
  *cfg = snapshot;
  return t.exit(0);
}

namespace {

// A copy of `length` bytes for a snapshot to own; null when memory runs out.
uint8_t *copyOf(const uint8_t *bytes, uint32_t length) {
  // At least one byte is allocated, so null means only that memory ran out. With length 0 the
  // source is not read and may be null.
  uint8_t *copy = new (std::nothrow) uint8_t[length > 0 ? length : 1];
  if (copy != nullptr && length > 0) std::memcpy(copy, bytes, length);
  return copy;
}

} // namespace

uint32_t RmDataVki::getRmCfg(RmCfg **cfg) {
  Trace t("getRmCfg");
  if (cfg == nullptr || vkiData_ == nullptr) return kStatusFailure;
  uint8_t *raw = nullptr;
  uint32_t length = 0;
  const uint32_t status = vkiData_->getVxCfgData(&raw, 0, &length);
  if (status != 0) return status;
  // The reply stays with VkiData, while createRmCfg takes over its buffer and the elements point
  // into it. The snapshot therefore needs bytes of its own.
  uint8_t *copy = copyOf(raw, length);
  if (copy == nullptr) return kStatusFailure;
  return t.exit(createRmCfg(copy, length, cfg, 0));
}

// Builds a snapshot from bytes the caller supplies instead of the held reply. The caller keeps its
// buffer, since a copy goes to createRmCfg, and the result is built as not foreign.
uint32_t RmDataVki::setVxCfgData(uint8_t *config, uint32_t length, RmCfg **cfg) {
  Trace t("setVxCfgData");
  if (config == nullptr || cfg == nullptr) return kStatusFailure;
  uint8_t *copy = copyOf(config, length);
  if (copy == nullptr) return kStatusFailure;
  return t.exit(createRmCfg(copy, length, cfg, 0));
}

uint32_t RmDataVki::getReArrayList(ArrayList<Array *> **arrays) {
  Trace t("getReArrayList");
  if (arrays == nullptr || vkiData_ == nullptr) return kStatusFailure;
  uint8_t *raw = nullptr;
  uint32_t length = 0;
  const uint32_t status = vkiData_->getVxCfgData(&raw, 0, &length);
  if (status != 0) return status;
  CfgView config(raw, length);
  ArrayList<Array *> *list = new (std::nothrow) ArrayList<Array *>(4);
  if (list == nullptr) return kStatusFailure;
  for (uint16_t i = 0; i < config.arrayCount(); ++i) {
    CfgArrayView record = config.array(i);
    Array *array = arrayFor(this, record, record.arrayRef());
    const uint16_t before = list->getCount();
    if (array != nullptr) list->add(array);
    // An unchanged count covers both failures, an array that could not be made and a list that
    // could not grow. The arrays listed so far are then deleted with the list, and *arrays is not
    // written.
    if (list->getCount() == before) {
      delete array;
      for (uint16_t k = 0; k < list->getCount(); ++k) delete list->get(k);
      delete list;
      return kStatusFailure;
    }
  }
  *arrays = list;
  return t.exit(0);
}
