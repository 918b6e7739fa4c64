// The operations of the drive-data interface, in slot order, as one list. The interface
// (PdData), its implementation's declarations (PdDataVki) and the forwarders of the
// PhysicalDevice facade are all expanded from it, so they cannot drift apart.
//
// Each row: OP(state, result type, name, (parameters), (arguments))
//   state      BUILT    the member's body is written in data/drive/
//              PENDING  declared only; its body answers "not supported" in the member's own
//                       result shape (DataNotSupported<result>), until the task that builds it
//                       writes the body and turns the row to BUILT
//   parameters the declaration's parameter list, names included
//   arguments  the same names, for forwarding
//
// The deleting destructor is the first slot; it is declared by hand in PdData.
//
// Conventions: a u32 result is a status (0 success, else a firmware or transport status, or
// 0xFFFFFFFF for the object's own failures); outputs are pointers, written only on success.
// Members with another result shape say so.
#pragma once

#define PD_DATA_OPERATIONS(OP)                                                                     \
  OP(BUILT, uint32_t, PdInfo, (json::Object & row), (row))                                      \
  OP(BUILT, uint32_t, pdJbodInfo, (json::Object & row), (row))                                  \
  OP(BUILT, uint32_t, PdInfoDetail, (json::Object & report), (report))                          \
  OP(BUILT, uint32_t, getSmartCarrierInfo, (json::Object & report), (report))                   \
  /* message: kPdMessageSize bytes, written on failure for the user */                            \
  OP(BUILT, uint32_t, getPDPowerOnHours, (uint64_t * hours, char *message, uint8_t skipSelfTest), \
     (hours, message, skipSelfTest))                                                              \
  /* the legend text of the drive table */                                                        \
  OP(BUILT, const char *, getLegend, (), ())                                                    \
  OP(BUILT, const char *, getJbodLegend, (), ())                                                \
  OP(BUILT, uint32_t, PdSmartInfo, (uint8_t * buffer, uint32_t length, uint8_t kind),           \
     (buffer, length, kind))                                                                      \
  OP(BUILT, uint32_t, setState, (uint8_t state), (state))                                       \
  OP(BUILT, uint32_t, getEnclIndex, (uint8_t * value), (value))                                   \
  OP(BUILT, uint32_t, getEnclDeviceId, (uint16_t * value), (value))                               \
  OP(BUILT, uint32_t, getSlotNumber, (uint8_t * value), (value))                                  \
  OP(BUILT, uint32_t, getSeqNum, (uint16_t * value), (value))                                     \
  OP(BUILT, uint32_t, getDeviceId, (uint16_t * value), (value))                                   \
  OP(BUILT, uint32_t, getEnclosurePosition, (uint8_t * position, uint8_t skipCheck),            \
     (position, skipCheck))                                                                       \
  OP(BUILT, uint32_t, getEnclosureConnectorIndex, (uint8_t * index, uint8_t skipCheck),         \
     (index, skipCheck))                                                                          \
  OP(BUILT, uint32_t, getEnclosureConnectorName, (char *name, uint8_t skipCheck),               \
     (name, skipCheck))                                                                           \
  /* truth values, false when the drive information cannot be read */                             \
  OP(BUILT, bool, isPdInEnclosure, (), ())                                                      \
  OP(BUILT, bool, isPdInBackPlaneEnclosure, (), ())                                             \
  OP(BUILT, bool, isPdWidePortCapable, (), ())                                                  \
  OP(BUILT, uint32_t, getMediaErrorCount, (uint32_t * value), (value))                            \
  OP(BUILT, uint32_t, getOtherErrorCount, (uint32_t * value), (value))                            \
  OP(BUILT, uint32_t, getPredFailCount, (uint32_t * value), (value))                              \
  OP(BUILT, uint32_t, getLastPredFailEventSeqnum, (uint32_t * value), (value))                    \
  OP(BUILT, uint32_t, getRawSize, (uint64_t * value), (value))                                    \
  OP(BUILT, uint32_t, getNonCoercedSize, (uint64_t * value), (value))                             \
  OP(BUILT, uint32_t, getCoercedSize, (uint64_t * value), (value))                                \
  OP(BUILT, uint32_t, getFwState, (uint16_t * value), (value))                                    \
  /* the two SAS addresses (one per path) inside the held drive information */                    \
  OP(BUILT, uint32_t, getPathInfoSasAddr, (const uint64_t **addresses), (addresses))              \
  /* the 96 bytes of INQUIRY data inside the held drive information */                            \
  OP(BUILT, uint32_t, getInquiryData, (const uint8_t **inquiry), (inquiry))                       \
  OP(BUILT, uint32_t, getKeyID, (char *keyId), (keyId))                                         \
  OP(BUILT, uint32_t, startRebuild, (), ())                                                     \
  OP(BUILT, uint32_t, abortRebuild, (), ())                                                     \
  OP(BUILT, uint32_t, startClear, (), ())                                                       \
  OP(BUILT, uint32_t, abortClear, (), ())                                                       \
  OP(BUILT, uint32_t, startLocate, (uint16_t value), (value))                                   \
  OP(BUILT, uint32_t, stopLocate, (), ())                                                       \
  OP(BUILT, uint32_t, spinUp, (), ())                                                             \
  OP(BUILT, uint32_t, spinDown, (), ())                                                         \
  OP(BUILT, uint32_t, markMissing, (), ())                                                      \
  OP(BUILT, uint32_t, prepareForRemoval, (), ())                                                \
  OP(BUILT, uint32_t, undoPrepareForRemoval, (), ())                                            \
  OP(BUILT, uint32_t, getProgress, (VX_PD_PROGRESS * progress), (progress))                     \
  OP(BUILT, uint32_t, getDpmDataSum, (uint32_t type, uint8_t *record), (type, record))          \
  OP(BUILT, uint32_t, getDpmDataEx, (uint32_t type, uint8_t *record), (type, record))           \
  OP(BUILT, uint32_t, getDeviceType, (uint8_t * value), (value))                                  \
  OP(BUILT, uint32_t, getSATAIdentifyData, (uint8_t * identify), (identify))                    \
  /* always 0; missing (1) when the drive information cannot be read */                           \
  OP(BUILT, uint32_t, isPdMissing, (uint8_t * missing), (missing))                                \
  OP(BUILT, uint32_t, getDeviceInterface, (uint8_t * value), (value))                             \
  OP(BUILT, uint32_t, getPhyDeviceType, (uint8_t * value), (value))                               \
  /* 0 in the record is read as 512 */                                                             \
  OP(BUILT, uint32_t, getBlockSize, (uint16_t * value), (value))                                  \
  OP(BUILT, uint32_t, getEmulatedBlockSize, (uint16_t * value), (value))                          \
  OP(BUILT, uint32_t, getPdSpeed, (uint8_t * value), (value))                                     \
  OP(BUILT, uint32_t, getCpyBkPartnerPD, (PhysicalDevice * *partner), (partner))                \
  OP(BUILT, uint32_t, getPdLinkSpeed, (uint8_t * value), (value))                                 \
  OP(BUILT, uint32_t, getPdCertfiedStatus, (uint8_t * value), (value))                            \
  OP(BUILT, uint32_t, getPdSuppordedStatus, (uint8_t * value), (value))                           \
  OP(BUILT, uint32_t, removeHsp, (), ())                                                          \
  /* a global spare for null arrays, else dedicated to them (at most 16: more are refused */     \
  /* unsent); revertible only where the controller keeps revertible spares */                    \
  OP(BUILT, uint32_t, makeSpare, (List<Array *> * arrays, uint8_t isRevertible,                    \
                                  uint8_t isEnclAffinity),                                        \
     (arrays, isRevertible, isEnclAffinity))                                                      \
  OP(BUILT, uint32_t, isConfigurable, (uint8_t * answer), (answer))                             \
  OP(BUILT, uint32_t, doesPdContainFrnCfg, (uint8_t * answer), (answer))                        \
  OP(BUILT, uint32_t, isPdValidToMakeOnLine, (uint8_t * valid), (valid))                        \
  OP(BUILT, uint32_t, isPdValidToMakeOffLine, (uint8_t * valid), (valid))                       \
  OP(BUILT, uint32_t, isPdValidToMakeFailed, (uint8_t * valid), (valid))                        \
  OP(BUILT, uint32_t, isPdValidToMakeBad, (uint8_t * valid), (valid))                           \
  OP(BUILT, uint32_t, isPdValidToMakeUnConigured, (uint8_t * valid), (valid))                   \
  OP(BUILT, uint32_t, isPdValidToMakeSpare, (uint8_t * valid), (valid))                         \
  OP(BUILT, uint32_t, isPdValidToRemoveSpare, (uint8_t * valid), (valid))                       \
  OP(BUILT, uint32_t, isPdValidToReplaceMissing, (uint8_t * valid), (valid))                    \
  OP(BUILT, uint32_t, isPdValidToMarkMising, (uint8_t * valid), (valid))                        \
  OP(BUILT, uint32_t, isPdValidToStartRebuild, (uint8_t * valid), (valid))                      \
  OP(BUILT, uint32_t, isPdValidToStopRebuild, (uint8_t * valid), (valid))                       \
  OP(BUILT, uint32_t, isPdValidToLocate, (uint8_t * valid), (valid))                            \
  OP(BUILT, uint32_t, isPdValidToClear, (uint8_t * valid), (valid))                             \
  /* the firmware state a foreign configuration records for the drive; no request */              \
  OP(BUILT, uint32_t, setFrnFwState, (uint16_t state), (state))                                   \
  OP(BUILT, uint32_t, getFrnFwState, (uint16_t * state), (state))                                 \
  /* the flag itself */                                                                           \
  OP(BUILT, uint8_t, isSeqNumZero, (), ())                                                        \
  OP(BUILT, bool, isForeign, (), ())                                                            \
  OP(BUILT, uint32_t, markSeqNumZero, (), ())                                                     \
  OP(BUILT, bool, isCommissionedSpare, (), ())                                                  \
  OP(BUILT, uint32_t, getBoxNumber, (uint16_t * value), (value))                                  \
  OP(BUILT, bool, isEmergencySpare, (), ())                                                     \
  OP(BUILT, bool, isForeignSupported, (), ())                                                   \
  OP(BUILT, uint32_t, getEnclPartnerDevId, (uint16_t * partner), (partner))                     \
  OP(BUILT, uint32_t, startCopyBack, (PhysicalDevice * target), (target))                       \
  OP(BUILT, uint32_t, abortCopyBack, (), ())                                                    \
  OP(BUILT, uint32_t, getVxPdRef, (uint32_t * reference), (reference))                            \
  OP(BUILT, uint32_t, isCopyBackAllowedToStart, (uint8_t * answer), (answer))                   \
  OP(BUILT, uint32_t, isCopyBackAllowedToStop, (uint8_t * answer), (answer))                    \
  OP(BUILT, uint32_t, isReprovisionAllowed, (uint8_t * answer), (answer))                       \
  OP(BUILT, uint32_t, isMakesystemAllowed, (uint8_t * answer), (answer))                        \
  OP(BUILT, uint32_t, isenableSecurityOnJBODAllowed, (uint8_t * answer), (answer))              \
  OP(BUILT, uint32_t, setJBODSecure, (), ())                                                    \
  OP(BUILT, uint32_t, pdReprovision, (), ())                                                    \
  OP(BUILT, uint32_t, isPdFwDownloadNotAllowed, (uint8_t * answer), (answer))                   \
  OP(BUILT, uint32_t, getPDPowerState, (uint16_t * value), (value))                               \
  OP(BUILT, uint32_t, getPDfdeState, (uint16_t * value), (value))                                 \
  OP(BUILT, uint32_t, getPDSecuredState, (uint16_t * value), (value))                             \
  /* both answer 1 (locked) when the drive information cannot be read */                          \
  OP(BUILT, uint32_t, isLockedByForeignKey, (uint8_t * answer), (answer))                       \
  OP(BUILT, uint32_t, isLocked, (uint8_t * answer), (answer))                                   \
  OP(BUILT, uint32_t, RecoverLocked, (), ())                                                    \
  OP(BUILT, uint32_t, isSatBridgeExists, (uint8_t * answer), (answer))                          \
  OP(BUILT, uint32_t, getEnclosureConnectorLocation, (uint8_t * location), (location))          \
  OP(BUILT, uint32_t, isLockedByEKM, (uint8_t * answer), (answer))                              \
  OP(BUILT, uint32_t, isPDPIEligibile, (uint16_t * answer), (answer))                           \
  OP(BUILT, uint32_t, isPdServiceable, (uint8_t * answer), (answer))                            \
  OP(BUILT, uint32_t, getPDPIType, (uint16_t * value), (value))                                   \
  OP(BUILT, uint32_t, getDpmHistDataSum, (uint8_t * record), (record))                          \
  OP(BUILT, uint32_t, getPdTemperatureValue, (uint8_t * value), (value))                          \
  OP(BUILT, uint32_t, getWidePortCapable, (uint8_t * answer), (answer))                         \
  /* truth values: the operation is allowed */                                                    \
  OP(BUILT, bool, isStartSecureEraseAllowed, (), ())                                            \
  OP(BUILT, uint32_t, startSanitize, (uint8_t type, uint8_t *flag), (type, flag))               \
  OP(BUILT, uint32_t, startSecureErase, (uint8_t type, uint8_t patternA, uint8_t patternB),     \
     (type, patternA, patternB))                                                                  \
  OP(BUILT, uint32_t, queryPdInfo, (), ())                                                      \
  OP(BUILT, bool, isStopSecureEraseAllowed, (), ())                                             \
  OP(BUILT, uint32_t, stopSecureErase, (), ())                                                  \
  OP(BUILT, uint32_t, isRebuildSuspendAllowed, (uint8_t * answer), (answer))                    \
  OP(BUILT, uint32_t, isRebuildResumeAllowed, (uint8_t * answer), (answer))                     \
  OP(BUILT, uint32_t, suspendRebuild, (), ())                                                   \
  OP(BUILT, uint32_t, resumeRebuild, (), ())                                                    \
  OP(BUILT, uint32_t, isCopyBackSuspendAllowed, (uint8_t * answer), (answer))                   \
  OP(BUILT, uint32_t, isCopyBackResumeAllowed, (uint8_t * answer), (answer))                    \
  OP(BUILT, uint32_t, suspendCopyBack, (), ())                                                  \
  OP(BUILT, uint32_t, resumeCopyBack, (), ())                                                   \
  OP(BUILT, uint32_t, checkifQUAMETdrive, (uint8_t * partner, char *fruText), (partner, fruText)) \
  OP(BUILT, uint32_t, checkifQUAMETEnclosure,                                                   \
     (uint8_t * partner, char *serial, uint8_t *three, char *fruPartNumber, char *esmSerial,      \
      uint32_t *zoningMode),                                                                      \
     (partner, serial, three, fruPartNumber, esmSerial, zoningMode))                              \
  /* value forms: the answer, or the fetch status in its place on failure */                      \
  OP(BUILT, uint32_t, isPDprepareforRemoval, (), ())                                            \
  OP(BUILT, uint32_t, isPDdisabledForRemoval, (), ())                                           \
  OP(BUILT, uint32_t, doesItNdAttn, (uint8_t * answer), (answer))                               \
  /* value forms: 0 when the drive information cannot be read */                                  \
  OP(BUILT, uint8_t, isGlobalHSP, (), ())                                                       \
  OP(BUILT, uint8_t, isDedicatedHSP, (), ())                                                    \
  OP(BUILT, uint32_t, replaceMissingDrive, (uint16_t arrayRef, uint8_t row), (arrayRef, row))   \
  OP(BUILT, bool, isPartOfVD, (), ())                                                           \
  /* 1 when the drive holds a boot or user partition */                                           \
  OP(BUILT, uint8_t, scanPdPartitions, (), ())                                                  \
  OP(BUILT, uint32_t, getDeviceInterfaceType, (uint8_t * value), (value))                         \
  OP(BUILT, uint32_t, isPdValidToMakeGHS, (uint8_t * answer), (answer))                         \
  OP(BUILT, uint32_t, getPDConnectorIndexes, (uint8_t * index0, uint8_t *index1),               \
     (index0, index1))                                                                            \
  /* a copy of the whole 512-byte drive information */                                            \
  OP(BUILT, uint32_t, getPDInfo, (VX_PD_INFO * info), (info))                                     \
  /* the unit serial number into 64 bytes; empty when the drive does not answer */                \
  OP(BUILT, void, getVPDPage80SNo, (char *serial), (serial))                                    \
  OP(BUILT, uint32_t, getDrvErrCounters, (uint8_t * *counters), (counters))                     \
  /* SMP REPORT PHY ERROR LOG to an expander PHY: the response (kSmpResponseRoom bytes, new[])  \
     goes to the caller whatever the outcome, who deletes it */                                   \
  OP(BUILT, uint32_t, getPhyEnclErrorCounters,                                                    \
     (uint64_t sasAddress, uint8_t phy, uint8_t **response), (sasAddress, phy, response))         \
  /* SES page 0x0A of the enclosure at the target into kSesAdditionalPageBuffer bytes */          \
  OP(BUILT, uint32_t, getEnclExpanderData, (uint8_t * buffer, uint8_t targetId),                  \
     (buffer, targetId))                                                                          \
  OP(BUILT, uint32_t, resetDrvErrCounters, (), ())                                              \
  OP(BUILT, uint32_t, getDiskCacheInfo, (uint8_t * writeCacheEnabled), (writeCacheEnabled))     \
  /* the status in its low 8 bits */                                                              \
  OP(BUILT, uint8_t, getDedicatedDGList, (ArrayList<uint8_t> * groups), (groups))               \
  OP(BUILT, uint32_t, makeDriveAsEPD, (), ())                                                     \
  /* the connector name(s) into 30 bytes; left as it was when none can be named */             \
  OP(BUILT, uint32_t, getPDConnectorName, (char *name), (name))                                 \
  /* the 8-character vendor identification, zero-terminated in 9 bytes */                         \
  OP(BUILT, uint32_t, getPDVendorName, (char *vendor), (vendor))                                  \
  OP(BUILT, uint32_t, isPdEpd, (uint32_t * answer), (answer))                                   \
  OP(BUILT, uint32_t, getPdVd, (VirtualDisk * *vd), (vd))                                       \
  OP(BUILT, uint32_t, getPdErrStatCounts, (uint32_t * driveCount, uint32_t *slotCount),         \
     (driveCount, slotCount))                                                                     \
  OP(BUILT, uint32_t, resetPdErrStats, (uint32_t kind), (kind))                               \
  /* a task-management function (type) to the drive */                                           \
  OP(BUILT, uint32_t, sendTaskManagement, (uint8_t type), (type))
