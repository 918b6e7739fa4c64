// The operations of the configuration-data interface (RmData), in slot order, as one list:
// the interface, the declarations of RmDataVki and the forwarders of the RAID manager can be
// expanded from it. Rows as in model/pd_data_ops.h: OP(state, result, name, (parameters),
// (arguments)); PENDING rows answer "not supported" in their result shape until the task that
// builds them turns them to BUILT. The deleting destructor is declared by hand in RmData.
//
// Results: a u32 status (0 success, a firmware or transport status, 0xFFFFFFFF for the
// object's own failures) unless the row says otherwise; outputs are written only on success.
#pragma once

#define RM_DATA_OPERATIONS(OP)                                                                     \
  /* the drive of the object's own drive list, made and added when absent; null when the */        \
  /* controller lists no such device (no element is ever made for an unknown id) */                \
  OP(BUILT, PhysicalDevice *, getPd, (uint16_t deviceId), (deviceId))                              \
  /* the listed drive at that enclosure and slot (disks and tapes); null when none is */           \
  OP(BUILT, PhysicalDevice *, getPd, (EnclSlotId * slot), (slot))                                  \
  OP(BUILT, uint32_t, getPdCount, (uint16_t * count), (count))                                     \
  OP(BUILT, uint32_t, getLockedForeignPDCount, (uint16_t * count), (count))                      \
  OP(BUILT, uint32_t, getEKMLockedFrgPDCnt, (uint16_t * count), (count))                         \
  /* completes the id's sequence number from the virtual-drive list; makes no element */           \
  OP(BUILT, uint32_t, getVd, (VdId * id, VirtualDisk *unused, uint8_t flag), (id, unused, flag))   \
  /* a new element (the caller's) for a listed virtual drive */                                    \
  OP(BUILT, uint32_t, getVd, (VdId * id, VirtualDisk **vd), (id, vd))                              \
  OP(BUILT, uint32_t, getVdCount, (uint8_t * count), (count))                                      \
  /* spins up the drives of the span lists that are spun down (first those whose request */        \
  /* failed before): how many the firmware spun up, how many needed it */                          \
  OP(BUILT, uint32_t, SpinUpPds,                                                                   \
     (List<ArrayList<PhysicalDevice *> *> * spans, uint32_t *spunUp, uint32_t *needed),            \
     (spans, spunUp, needed))                                                                      \
  OP(BUILT, uint32_t, initialize, (), ())                                                          \
  /* -2 (kStatusOsStillUses): cleared while the operating system uses a disk */                  \
  OP(BUILT, uint32_t, clearConfiguration, (uint8_t force), (force))                                \
  OP(BUILT, uint32_t, saveConfiguration, (const char *fileName), (fileName))                     \
  OP(BUILT, uint32_t, restoreConfiguration, (const char *fileName), (fileName))                  \
  OP(BUILT, uint32_t, createAdapter, (Adapter * *adapter), (adapter))                              \
  /* a new list the caller owns, with its drives */                                                \
  OP(BUILT, uint32_t, getPdList, (ArrayList<PhysicalDevice *> * *list), (list))                    \
  /* new lists (the caller's) of drives of the object's own list: disks and tapes in no array */   \
  /* and in no system or shielded state; the system drives (state 0x40) */                         \
  OP(BUILT, uint32_t, getUncfgPdList, (ArrayList<PhysicalDevice *> * *list), (list))               \
  OP(BUILT, uint32_t, getEnclCount, (uint32_t * count), (count))                                   \
  OP(BUILT, uint32_t, getEnclDevId, (uint32_t position, uint16_t *deviceId), (position, deviceId)) \
  OP(BUILT, uint32_t, getEnclConnId, (uint16_t enclDeviceId, uint8_t *connector),                  \
     (enclDeviceId, connector))                                                                    \
  /* a new configuration snapshot (the caller's) of the held configuration */                      \
  OP(BUILT, uint32_t, getRmCfg, (RmCfg * *cfg), (cfg))                                             \
  /* addressed by the virtual-drive list read now; -2 deleted while the operating system */     \
  /* uses it; skipOsCheck: an SSD-cache drive, which no operating system sees */                 \
  OP(BUILT, uint32_t, deleteVd, (VdId * id, uint8_t skipOsCheck, uint8_t option4,                  \
                                   uint8_t option6),                                               \
     (id, skipOsCheck, option4, option6))                                                          \
  OP(BUILT, uint32_t, addVd, (VdCreateParams * params), (params))                                  \
  OP(BUILT, uint32_t, CreateSvd,                                                                   \
     (VirtualDisk * templateVd, List<ArrayList<PhysicalDevice *> *> *spans,                        \
      VdCreateParams *params),                                                                     \
     (templateVd, spans, params))                                                                  \
  /* a new element (the caller's) for a virtual drive still to be created */                       \
  OP(BUILT, uint32_t, getEmptyVd,                                                                  \
     (VirtualDisk * *vd, uint8_t prl, uint8_t strip, uint8_t currentCache, uint8_t defaultCache,   \
      uint8_t encryption),                                                                         \
     (vd, prl, strip, currentCache, defaultCache, encryption))                                     \
  /* the number of foreign configurations, -1 when the scan fails */                               \
  OP(BUILT, int32_t, getFrnCfgCount, (uint8_t * status), (status))                                 \
  OP(BUILT, uint32_t, getFrnRmCfg, (RmCfg * *cfg, uint8_t index, uint8_t mode),                    \
     (cfg, index, mode))                                                                           \
  /* -2 (kStatusOsStillUses): imported, the operating system could not take the drives */       \
  OP(BUILT, uint32_t, importFrnCfg, (uint8_t index), (index))                                    \
  OP(BUILT, uint32_t, clearFrnCfg, (uint8_t index), (index))                                     \
  OP(BUILT, uint32_t, getOrphanPdList, (ArrayList<PhysicalDevice *> * list), (list))             \
  /* this family sets no limit beyond the RAID manager's own checks: 1 */                          \
  OP(BUILT, uint32_t, isConfigOnFreshPdAllowed, (uint8_t * allowed), (allowed))                    \
  OP(BUILT, uint32_t, isConfigOnFreeSpaceAllowed, (DiskGroup * group, uint8_t *allowed),           \
     (group, allowed))                                                                             \
  /* the planned virtual drive written to the controller; -2 when it was written but the */        \
  /* operating system could not take it */                                                         \
  OP(BUILT, uint32_t, commitConfig, (UnCfgdVdOnFreeSpOnPd * plan), (plan))                         \
  OP(BUILT, uint32_t, commitConfig, (UnCfgdVdOnFreshPd * plan), (plan))                            \
  OP(BUILT, uint32_t, getSystemPdList, (ArrayList<PhysicalDevice *> * *list), (list))              \
  OP(BUILT, uint32_t, snapshotQuery, (uint32_t word, uint8_t *buffer, uint32_t length),            \
     (word, buffer, length))                                                                       \
  OP(BUILT, uint32_t, getSnapshotInfo, (uint8_t targetId, uint8_t **info), (targetId, info))       \
  OP(BUILT, uint32_t, getViewInfo, (uint8_t viewId, VX_VIEW_INFO *info), (viewId, info))           \
  OP(BUILT, uint32_t, getViewList, (uint8_t * *list), (list))                                      \
  /* the target-id list of kind 2: a new buffer the caller frees with delete[] */                  \
  OP(BUILT, uint32_t, getPinnedTargetIdsList, (uint8_t * *list), (list))                           \
  /* a virtual drive of the configuration (read afresh with refresh 1) has the target id */        \
  OP(BUILT, bool, isTargetIdUsed, (uint8_t targetId, uint8_t refresh), (targetId, refresh))        \
  /* in place, by target id */                                                                     \
  OP(BUILT, uint32_t, sortVdList, (ArrayList<VirtualDisk *> * list), (list))                       \
  /* a new snapshot (the caller's) of a configuration record of `length` bytes, copied */          \
  OP(BUILT, uint32_t, setVxCfgData, (uint8_t * config, uint32_t length, RmCfg **cfg),              \
     (config, length, cfg))                                                                        \
  /* appends the drives of a virtual drive, in configuration order, to the caller's list */        \
  OP(BUILT, uint32_t, getPdListInLd, (ArrayList<PhysicalDevice *> * list, uint8_t targetId),       \
     (list, targetId))                                                                             \
  OP(BUILT, uint32_t, getEnclPDInfo, (uint16_t deviceId, VX_PD_INFO *info), (deviceId, info))      \
  OP(BUILT, uint32_t, getEnclListInfo, (VX_ENCL_LIST * list), (list))                              \
  /* plans into the caller's buffer of `size` bytes (zeroed first): 0 when a virtual drive */    \
  /* was planned */                                                                               \
  OP(BUILT, uint32_t, createAutoConfig,                                                            \
     (uint8_t * config, uint32_t size, uint8_t redundant, uint8_t secure, uint8_t pi),             \
     (config, size, redundant, secure, pi))                                                        \
  /* sends the planned write and frees the buffer (new[]) */                                      \
  OP(BUILT, uint32_t, commitAutoConfig, (uint8_t * config), (config))                              \
  /* the controller health code: 0 optimal, 1 needs attention, 2 safe mode, 3 failed */            \
  OP(BUILT, uint8_t, getControllerStatus, (), ())                                                  \
  OP(BUILT, uint32_t, getSKVdCount, (uint8_t * count), (count))                                    \
  OP(BUILT, uint32_t, getSwiftkeepState, (uint8_t * state), (state))                               \
  OP(BUILT, uint32_t, getSscdTargetIdsList, (uint8_t * *list, uint8_t targetId),                   \
     (list, targetId))                                                                             \
  OP(BUILT, uint32_t, setSscdTargetIdsList, (uint8_t targetId, uint8_t operation),                 \
     (targetId, operation))                                                                        \
  OP(BUILT, uint32_t, getSSDCachingStatus, (uint8_t targetId, uint8_t *status),                    \
     (targetId, status))                                                                           \
  /* the first non-zero VirtualDisk::isPartitioned of the sorted virtual drives, or 0 */         \
  OP(BUILT, uint32_t, isAnyVDhasOS, (), ())                                                        \
  OP(BUILT, uint32_t, isVdOptimal, (uint8_t * optimal), (optimal))                                 \
  OP(BUILT, uint32_t, isPdOptimal, (), ())                                                         \
  OP(BUILT, uint32_t, isEnclFaulty, (uint8_t * faulty), (faulty))                                  \
  OP(BUILT, uint32_t, getNonOptVdCount, (uint16_t * count), (count))                               \
  /* the row of the array with that ref is empty; true when nothing can be read */              \
  OP(BUILT, bool, isDriveMissing, (uint16_t array, uint8_t row), (array, row))                     \
  /* the held configuration; the caller must not free it */                                        \
  OP(BUILT, uint32_t, getVxCfgData, (uint8_t * *config), (config))                                 \
  /* a new buffer the caller owns and frees with delete[] */                                       \
  OP(BUILT, uint32_t, getVxExtEnclList, (uint8_t * *list), (list))                                 \
  OP(BUILT, uint32_t, getVxLDVFMapAffiliationList, (uint8_t * *list, uint8_t count),               \
     (list, count))                                                                                \
  OP(BUILT, uint32_t, setVxLDVFMapAffiliationList, (uint8_t * list), (list))                       \
  OP(BUILT, uint32_t, getLdVfMap, (uint8_t * map, uint8_t option), (map, option))                  \
  OP(BUILT, uint32_t, setLdVfMap, (uint8_t * map, uint8_t option, uint16_t value),                 \
     (map, option, value))
