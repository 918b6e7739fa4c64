// The operations of the virtual-drive-data interface, in slot order, as one list. The
// interface (VdData), its implementation's declarations (VdDataVki) and the forwarders of the
// VirtualDisk facade are all expanded from it.
//
// Each row: OP(state, result type, name, (parameters), (arguments)), as in
// model/pd_data_ops.h: BUILT rows have their bodies in data/vd/, PENDING rows answer
// "not supported" in their result shape until the task that builds them turns them to BUILT.
// The deleting destructor is the first slot; it is declared by hand in VdData.
//
// Conventions: a u32 result is a status (0 success, else a firmware or transport status, or
// 0xFFFFFFFF for a missing record or allocation failure); outputs are pointers, written only
// on success. Members with another result shape say so.
#pragma once

// Expands the macro passed as OP once per row, so one list yields matching declarations and
// forwarders. Parentheses keep each parameter and argument list a single macro argument despite
// its commas: getNumSpanBlocks becomes a pure virtual taking (uint64_t * blocks, uint8_t span) in
// VdData, and VD_DATA_FORWARDER turns it into a call with (blocks, span). Both lists must
// therefore name the same parameters in the same order. Moving a row moves its virtual slot, so
// everything using VdData must be rebuilt together. Rows are joined by trailing backslashes, so
// notes between them must be block comments; a line comment would swallow the rows after it.
#define VD_DATA_OPERATIONS(OP)                                                                     \
  OP(BUILT, uint32_t, VdInfo, (json::Object & info), (info))                                    \
  OP(BUILT, uint32_t, getVdInfo, (json::Object & row), (row))                                   \
  OP(BUILT, uint32_t, getVDOverAllHealth, (uint32_t * health, uint32_t *reason), (health, reason)) \
  OP(BUILT, uint32_t, getForeignVdInfo, (json::Object & row), (row))                            \
  OP(BUILT, uint32_t, getVdDetldInfo, (json::Object & report), (report))                        \
  OP(BUILT, uint32_t, getJbodDetldInfo, (json::Object & report), (report))                      \
  OP(BUILT, uint32_t, getLegend, (const char **legend, uint32_t oemId), (legend, oemId))        \
  OP(BUILT, uint32_t, getEPDLegend, (const char **legend, bool epd), (legend, epd))             \
  OP(BUILT, uint32_t, getVdEPDInfo, (json::Object & row), (row))                                  \
  /* the name, zero-terminated (at most 15 characters) */                                         \
  OP(BUILT, uint32_t, getName, (const char **name), (name))                                       \
  OP(BUILT, uint32_t, getDefaultCachePolicy, (uint8_t * value), (value))                          \
  OP(BUILT, uint32_t, getAccessPolicy, (uint8_t * value), (value))                                \
  OP(BUILT, uint32_t, getDiskCachePolicy, (uint8_t * value), (value))                             \
  OP(BUILT, uint32_t, getCurrentCachePolicy, (uint8_t * value), (value))                          \
  /* the primary RAID level as recorded (0x11 stays 0x11) */                                      \
  OP(BUILT, uint32_t, getPrlR1E, (uint8_t * value), (value))                                      \
  /* the primary RAID level, 0x11 reported as 1 (as 0 for the R1-EC SSD cache) */                 \
  OP(BUILT, uint32_t, getPrl, (uint8_t * value), (value))                                         \
  OP(BUILT, uint32_t, getRLQ, (uint8_t * value), (value))                                         \
  OP(BUILT, uint32_t, getSrl, (uint8_t * value), (value))                                         \
  OP(BUILT, uint32_t, getStripeSize, (uint8_t * code), (code))                                    \
  OP(BUILT, uint32_t, getNumDrivesPerSpan, (uint8_t * value), (value))                            \
  OP(BUILT, uint32_t, getSpanDepth, (uint8_t * value), (value))                                   \
  OP(BUILT, uint32_t, getState, (uint8_t * value), (value))                                       \
  OP(BUILT, uint32_t, getConsistentState, (uint8_t * value), (value))                             \
  OP(BUILT, uint32_t, setConsistentState, (uint32_t state), (state))                            \
  OP(BUILT, uint32_t, getNoBgi, (uint8_t * value), (value))                                       \
  OP(BUILT, uint32_t, getScsiUnmapConfig, (uint8_t * value), (value))                             \
  OP(BUILT, uint32_t, getProgress, (VX_LD_PROGRESS * progress), (progress))                     \
  OP(BUILT, uint32_t, getVdAllowedOps, (uint32_t * ops), (ops))                                 \
  OP(BUILT, uint32_t, getDataAndParitySize, (uint64_t * data, uint64_t *parity), (data, parity))  \
  OP(BUILT, uint32_t, getUsableSize, (uint64_t * blocks), (blocks))                               \
  OP(BUILT, uint32_t, getSpanList, (ArrayList<Span *> * *spans), (spans))                         \
  OP(BUILT, uint32_t, getStartBlock, (uint64_t * block), (block))                                 \
  OP(BUILT, uint32_t, getNumSpanBlocks, (uint64_t * blocks, uint8_t span), (blocks, span))        \
  OP(BUILT, uint32_t, getEncryptionType, (uint8_t * value), (value))                              \
  OP(BUILT, uint32_t, getBadBlockStatus, (uint8_t * value), (value))                              \
  /* a new buffer the caller owns and frees with delete[] */                              \
  OP(BUILT, uint32_t, getSscdTargetIdsList, (uint8_t * *list), (list))                            \
  OP(BUILT, uint32_t, clearVdBadBlock, (), ())                                                  \
  OP(BUILT, uint32_t, setName, (const char *name), (name))                                      \
  OP(BUILT, uint32_t, setdefaultCachePolicy, (uint8_t policy), (policy))                        \
  OP(BUILT, uint32_t, setAccessPolicy, (uint8_t policy), (policy))                              \
  OP(BUILT, uint32_t, setRemoveBlockedAccess, (bool all), (all))                                \
  OP(BUILT, uint32_t, setDiskCachePolicy, (uint8_t policy), (policy))                           \
  OP(BUILT, uint32_t, setCurrentCachePolicy, (uint8_t policy), (policy))                        \
  OP(BUILT, uint32_t, setNoBgi, (uint8_t noBgi), (noBgi))                                       \
  OP(BUILT, uint32_t, beginUpdate, (), ())                                                      \
  OP(BUILT, uint32_t, endUpdate, (), ())                                                        \
  OP(BUILT, uint32_t, startCC, (), ())                                                          \
  OP(BUILT, uint32_t, abortCC, (), ())                                                          \
  OP(BUILT, uint32_t, startFastInit, (), ())                                                    \
  OP(BUILT, uint32_t, startFullInit, (), ())                                                    \
  OP(BUILT, uint32_t, abortInit, (), ())                                                        \
  OP(BUILT, uint32_t, startRecons,                                                              \
     (uint8_t level, uint8_t type, List<PhysicalDevice *> *drives, uint8_t perCent),              \
     (level, type, drives, perCent))                                                              \
  OP(BUILT, uint32_t, addSpan, (Span * span), (span))                                             \
  OP(BUILT, uint32_t, isVdValidToStartInit, (uint8_t * valid), (valid))                         \
  OP(BUILT, uint32_t, isVdValidToFullFGInit, (uint8_t * valid), (valid))                        \
  OP(BUILT, uint32_t, isVdValidToStopInit, (uint8_t * valid), (valid))                          \
  OP(BUILT, uint32_t, isVdValidToStartCC, (uint8_t * valid), (valid))                           \
  OP(BUILT, uint32_t, isVdValidToStopCC, (uint8_t * valid), (valid))                            \
  OP(BUILT, uint32_t, isVdValidToStartRecon, (uint8_t * valid), (valid))                        \
  OP(BUILT, uint32_t, isVdValidToDelete, (uint8_t * valid), (valid))                            \
  OP(BUILT, uint32_t, isVdValidToMakeSecure, (uint8_t * valid), (valid))                        \
  /* writes nothing */                                                                            \
  OP(BUILT, uint32_t, getAuxInfo, (void **info), (info))                                          \
  /* from now on a held LD information is kept and a failed read gives a zeroed one */            \
  OP(BUILT, uint32_t, keepLdInfo, (), ())                                                         \
  OP(BUILT, uint32_t, LdMakeSecure, (), ())                                                     \
  OP(BUILT, uint32_t, HideVD, (), ())                                                           \
  OP(BUILT, uint32_t, UnHideVD, (), ())                                                         \
  OP(BUILT, uint32_t, HideDG, (), ())                                                           \
  OP(BUILT, uint32_t, UnHideDG, (), ())                                                         \
  OP(BUILT, uint32_t, setNonShared, (uint8_t nonShared), (nonShared))                           \
  OP(BUILT, uint32_t, getNonShared, (uint8_t * value), (value))                                   \
  /* 1 or 0; the fetch status in its place when the LD information cannot be read */              \
  OP(BUILT, uint32_t, isSnapshotEnabled, (), ())                                                  \
  /* true also when the parameters cannot be read */                                              \
  OP(BUILT, bool, isVdSSCD, (), ())                                                               \
  OP(BUILT, uint8_t, isJoinMirrorSet, (), ())                                                   \
  OP(BUILT, uint8_t, isBreakMirrorSet, (), ())                                                  \
  OP(BUILT, uint32_t, VdBreakMirror, (), ())                                                    \
  OP(BUILT, uint32_t, VdMirrorQuery, (uint8_t * *config), (config))                             \
  OP(BUILT, uint32_t, VdJoinMirror, (uint8_t option), (option))                                 \
  OP(BUILT, uint32_t, getLdSize, (uint64_t * blocks), (blocks))                                   \
  OP(BUILT, uint32_t, canBeAsstdToSSC, (uint8_t * answer), (answer))                            \
  OP(BUILT, uint32_t, isDisassociatedSSC, (uint8_t * answer), (answer))                         \
  OP(BUILT, uint32_t, getPowerPolicy, (uint8_t * value), (value))                                 \
  OP(BUILT, uint32_t, setPowerPolicy, (uint8_t policy), (policy))                               \
  OP(BUILT, uint32_t, getCurrentPowerSavingsPolicy, (uint8_t * value), (value))                   \
  /* answers: 1 allowed */                                                                        \
  OP(BUILT, uint8_t, isStartSecureEraseAllowed, (), ())                                         \
  OP(BUILT, uint32_t, startSecureErase,                                                         \
     (uint8_t type, uint8_t patternA, uint8_t patternB, uint8_t option),                          \
     (type, patternA, patternB, option))                                                          \
  OP(BUILT, uint8_t, isStopSecureEraseAllowed, (), ())                                          \
  OP(BUILT, uint32_t, stopSecureErase, (), ())                                                  \
  OP(BUILT, uint32_t, disablePI, (), ())                                                        \
  OP(BUILT, uint8_t, isDisablePIAllowed, (), ())                                                \
  OP(BUILT, uint32_t, suspendCCBGI, (), ())                                                     \
  OP(BUILT, uint32_t, resumeCCBGI, (), ())                                                      \
  OP(BUILT, uint32_t, suspendRecon, (), ())                                                     \
  OP(BUILT, uint32_t, resumeRecon, (), ())                                                      \
  OP(BUILT, uint32_t, getDsblPIInfo, (uint8_t * value), (value))                                  \
  OP(BUILT, uint32_t, setDsblPIInfo, (uint8_t value), (value))                                  \
  OP(BUILT, uint32_t, getCurrentAccessPolicy, (uint8_t * value), (value))                         \
  OP(BUILT, uint32_t, getAccessPolicyStatus, (uint8_t * value), (value))                          \
  /* count blocks of the drive's block size into the buffer (room for all of them), one */       \
  /* READ(10) each; -1 outside the drive (the LD information must be held) */                    \
  OP(BUILT, uint32_t, readSector, (uint8_t * buffer, int32_t firstBlock, int32_t count),          \
     (buffer, firstBlock, count))                                                                 \
  /* the scan's failing status, else 1 when it found such a partition, else 0 */                  \
  OP(BUILT, uint32_t, hasBootPartition, (), ())                                                   \
  OP(BUILT, uint32_t, hasUserPartition, (), ())                                                   \
  OP(BUILT, uint32_t, isPartitioned, (), ())                                                      \
  OP(BUILT, uint32_t, getPowerSavingsOptions, (uint8_t * value), (value))                         \
  OP(BUILT, uint32_t, isFGIInProgress, (uint8_t * answer), (answer))                            \
  OP(BUILT, uint32_t, isCCInProgress, (uint8_t * answer), (answer))                             \
  OP(BUILT, uint32_t, isBGIInProgress, (uint8_t * answer), (answer))                            \
  OP(BUILT, uint32_t, isERASEInProgress, (uint8_t * answer), (answer))                          \
  OP(BUILT, uint32_t, isReconInProgress, (uint8_t * answer), (answer))                          \
  OP(BUILT, uint32_t, validToSuspendCCBGI, (uint8_t * answer), (answer))                        \
  OP(BUILT, uint32_t, validToSuspendRecon, (uint8_t * answer), (answer))                        \
  OP(BUILT, uint32_t, validToResumeCCBGI, (uint8_t * answer), (answer))                         \
  OP(BUILT, uint32_t, validToResumeRecon, (uint8_t * answer), (answer))                         \
  OP(BUILT, uint32_t, getBlockSizeOfVd, (uint16_t * blockSize), (blockSize))                      \
  OP(BUILT, uint32_t, isVdEmulated, (uint16_t * emulated), (emulated))                            \
  OP(BUILT, uint32_t, IntToDateTime, (uint32_t seconds, VdDateTime *dateTime), (seconds, dateTime)) \
  /* date into 11 bytes, time into 12; -1 when no time is recorded */                             \
  OP(BUILT, uint32_t, getVdCreatedDateTime, (char *date, char *time), (date, time))              \
  OP(BUILT, uint32_t, getEmulationType, (uint8_t * value), (value))                               \
  OP(BUILT, uint32_t, getCachebypassType, (uint8_t * size, uint8_t *mode), (size, mode))          \
  OP(BUILT, uint32_t, getForceEmulation, (uint8_t * value), (value))                              \
  OP(BUILT, uint32_t, setEmulationType, (uint8_t type), (type))                                 \
  OP(BUILT, uint32_t, setCachebypassType, (uint8_t size, uint8_t mode), (size, mode))           \
  OP(BUILT, uint32_t, setForceEmulation, (uint8_t value), (value))                              \
  OP(BUILT, uint32_t, setScsiUnmap, (uint8_t value), (value))                                   \
  /* false when the LD information cannot be read */                                              \
  OP(BUILT, bool, isPeerExclusive, (), ())                                                        \
  OP(BUILT, bool, isPeerNoAccess, (), ())                                                         \
  OP(BUILT, uint8_t, isAllowedOp29, (), ())                                                     \
  OP(BUILT, uint8_t, isAllowedOp30, (), ())                                                     \
  /* true also when the parameters cannot be read */                                              \
  OP(BUILT, bool, isVolumeEPD, (), ())                                                            \
  OP(BUILT, uint32_t, TransportDG, (uint32_t options), (options))                               \
  OP(BUILT, uint32_t, TransportClear, (), ())                                                   \
  OP(BUILT, uint8_t, isExtAllowedOp32, (), ())                                                  \
  OP(BUILT, uint8_t, isExtAllowedOp34, (), ())                                                  \
  /* the virtual drive's bad-block log into length bytes */                                      \
  OP(BUILT, uint32_t, readBbmLog, (uint8_t * log, uint32_t length), (log, length))
