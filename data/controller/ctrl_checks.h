// The capability and state checks that answer one bit of the controller information.
//
// Each row: C(member, word of VX_CTRL_INFO, bit, shape). The shape is the member's result
// form and with it its answer when the information cannot be read:
//   FLAG              uint32_t member(uint8_t *flag): 0 and the bit; the fetch status, flag kept
//   FLAG32            uint32_t member(uint32_t *flag): the same with a u32 flag
//   FALSE_ON_FAILURE  bool member(): the bit; false when the information cannot be read
//   TRUE_ON_FAILURE   bool member(): the bit; true when the information cannot be read
//   HELD_ONLY         bool member(): the bit of the information already held; false when none
//                     is held (sends nothing)
#pragma once

// Rows are data for a macro: whoever expands the table passes a C that turns each row into code,
// so a check's word, bit and result form are stated once here. With hw_present at 0x12, bits 1 and
// 4 are set, so isAlarmPresent and isMemoryPresent give 1 and isExpanderPresent gives 0. A wrong
// word or bit still compiles and only shows as a wrong answer. With the bool shapes a caller
// cannot tell a failed read from a real bit; the flag shapes report the status separately. Each
// row but the last needs its trailing backslash, and a note between rows must use the block form,
// as a line comment would swallow the rows after it.
#define CTRL_INFO_BIT_CHECKS(C)                                                                   \
  C(isBatteryHWPresent, hw_present, 0, FALSE_ON_FAILURE)                                          \
  C(isAlarmPresent, hw_present, 1, FLAG)                                                          \
  C(isMemoryPresent, hw_present, 4, FLAG)                                                         \
  C(isExpanderPresent, hw_present, 7, FLAG)                                                       \
  C(isCtrlFlaxoVantorix, hw_present, 12, FALSE_ON_FAILURE)                                        \
  C(isupgradableCPLD, hw_present, 14, FLAG32)                                                     \
  C(isSupportRaid5, raid_levels, 2, FLAG)                                                         \
  C(isSupportRaid6, raid_levels, 4, FLAG)                                                         \
  C(isSSCSupportRaid1, raid_levels, 13, FLAG)                                                     \
  C(isSSCSupportRaid5, raid_levels, 14, FLAG)                                                     \
  C(isSSCSupportRaid1E, raid_levels, 15, FLAG)                                                    \
  C(isForeignImportSupported, adapter_operations, 11, FALSE_ON_FAILURE)                           \
  C(moreThan8Phys, adapter_operations, 18, FLAG)                                                  \
  C(isNewFrnCfgAPISupported, adapter_operations, 20, FLAG)                                        \
  C(isEnclEnumSupported, adapter_operations, 21, FLAG)                                            \
  C(doesFWSupportAllowedOpValdation, adapter_operations, 22, FLAG)                                \
  C(isEnclPartnerDevIdSupported, adapter_operations, 24, FLAG)                                    \
  C(isSecurityEnabled, adapter_operations, 26, FLAG)                                              \
  C(isGen2Card, adapter_operations, 27, FLAG)                                                     \
  C(isOCEwithNoDriveAdditionSupported, adapter_operations, 28, FLAG)                              \
  C(isEKMSupported, adapter_operations, 29, FLAG)                                                 \
  C(isSnapshotSupported, adapter_operations, 30, FLAG)                                            \
  C(isDskCachePlChnglb, ld_operations, 4, FLAG)                                                   \
  C(isBBMSupported, ld_operations, 9, FLAG)                                                       \
  C(isQuicklineEnabled, ld_operations, 10, FLAG)                                                  \
  C(isPsSupportedOnVDs, ld_operations, 12, FLAG)                                                  \
  C(isBreakMirrorSupported, ld_operations, 14, FLAG)                                              \
  C(isSSCWriteBackEnabled, ld_operations, 15, FLAG)                                               \
  C(isManualSSCAssociation, ld_operations, 16, FLAG)                                              \
  C(isUnmapVDSupported, ld_operations, 20, FLAG)                                                  \
  C(isLDHideSupported, ld_operations, 21, FALSE_ON_FAILURE)                                       \
  C(isSupportExtLDAllowedOps, ld_operations, 25, FALSE_ON_FAILURE)                                \
  C(isPowerStateSupported, pd_operations, 8, FLAG)                                                \
  C(isSpinUprequiredForCfg, pd_operations, 9, FLAG)                                               \
  C(isPDTempSupported, pd_operations, 11, FLAG)                                                   \
  C(isWCESupported, pd_operations, 13, TRUE_ON_FAILURE)                                           \
  C(isNCQSupported, pd_operations, 14, TRUE_ON_FAILURE)                                           \
  C(isSupportLimitMaxRateSATA, pd_operations, 15, TRUE_ON_FAILURE)                                \
  C(isSupportDegradedMedia, pd_operations, 16, TRUE_ON_FAILURE)                                   \
  C(isParallelPDFwUpdateSupported, pd_operations, 17, FALSE_ON_FAILURE)                           \
  C(isSSDWearInfoSupported, pd_operations, 20, FLAG)                                              \
  C(isAllowMixInLd, pd_mix_support, 3, FLAG)                                                      \
  C(isAllowSSDMixInLd, pd_mix_support, 5, FLAG)                                                   \
  C(isAllowHDDSSDMix, pd_mix_support, 6, FLAG)                                                    \
  C(isLockKeyAssigned, status_flags, 1, FLAG)                                                     \
  C(isLockKeyFailed, status_flags, 2, FLAG)                                                       \
  C(isSSCPolicyWB, status_flags, 9, FLAG)                                                         \
  C(isCtrlInSafeModeBoot, status_flags, 10, TRUE_ON_FAILURE)                                      \
  C(isPISupported, adapter_operations3, 0, FLAG)                                                  \
  C(isfailPdOnSmartErrorSupported, adapter_operations3, 0, FLAG)                                  \
  C(isBlockSSDWriteCacheChange, adapter_operations3, 6, FLAG)                                     \
  C(isSuspendResumeBGOpsSupported, adapter_operations3, 7, FLAG)                                  \
  C(isSupportEmergencySpares, adapter_operations3, 8, FLAG)                                       \
  C(isSetLinkSpeedSupported, adapter_operations3, 9, FLAG)                                        \
  C(isJBODSupported, adapter_operations3, 11, FLAG32)                                             \
  C(isSupportRealTimeScheduler, adapter_operations3, 15, FALSE_ON_FAILURE)                        \
  C(isEmulatedDrivesSupported, adapter_operations3, 17, FLAG)                                     \
  C(isSupportEmulatedDrives, adapter_operations3, 17, FLAG)                                       \
  C(isEnhancedRaid1Esupported, adapter_operations3, 20, FLAG)                                     \
  C(isPointInTimeProgressSupported, adapter_operations3, 21, HELD_ONLY)                           \
  C(isAutoBalanceSupported, adapter_operations3, 24, FLAG)                                        \
  C(isSupportEnclExt, adapter_operations3, 28, HELD_ONLY)                                         \
  C(isMaintenanceModeSupported, adapter_operations3, 29, FLAG)                                    \
  C(isHwIncompatible, cluster_status, 2, FLAG32)                                                  \
  C(isFwVersionMismatch, cluster_status, 3, FLAG32)                                               \
  C(isCtrlPropIncompatible, cluster_status, 4, FLAG32)                                            \
  C(isExclusiveLDNotSupported, cluster_status, 7, FLAG32)                                         \
  C(isSecurityKeyMismatch, cluster_status, 8, FLAG32)                                             \
  C(isSupportThermalPollInterval, adapter_operations4, 2, TRUE_ON_FAILURE)                        \
  C(isLDExtensionSupported, adapter_operations4, 5, FALSE_ON_FAILURE)                             \
  C(isDeqLogSupported, adapter_operations4, 8, FLAG32)                                            \
  C(isSupportNVCacheErase, adapter_operations4, 9, TRUE_ON_FAILURE)                               \
  C(isForceEmulationSupported, adapter_operations4, 10, FLAG)                                     \
  C(isHOQRebuildsupported, adapter_operations4, 11, FALSE_ON_FAILURE)                             \
  C(isSupportAllowedOpsforDrvRemoval, adapter_operations4, 12, FLAG32)                            \
  C(isCbsupported, adapter_operations4, 17, FLAG)                                                 \
  C(isSecurityOnJBODSupported, adapter_operations4, 18, FLAG32)                                   \
  C(isDiscardcacheSupported, adapter_operations4, 19, FLAG)                                       \
  C(isCpldSupported, adapter_operations4, 21, FLAG)                                               \
  C(isDiskCachesupported, adapter_operations4, 22, FALSE_ON_FAILURE)                              \
  C(isSupportExtendedSSCSize, adapter_operations4, 23, TRUE_ON_FAILURE)                           \
  C(moreThan16Phys, adapter_operations4, 26, FLAG)                                                \
  C(isCacheFlushWVSupported, adapter_operations4, 27, FLAG)                                       \
  C(isLargeQDSupported, adapter_operations4, 28, FLAG32)                                          \
  C(isLargeIOSupported, adapter_operations4, 30, FLAG32)                                          \
  C(isEncryptAlgorithmAES, adapter_operations5, 2, FALSE_ON_FAILURE)                              \
  C(isEncryptedMfcSupported, adapter_operations5, 3, FALSE_ON_FAILURE)                            \
  C(isImageUploadSupported, adapter_operations5, 4, FALSE_ON_FAILURE)                             \
  C(supportsDualImage, adapter_operations5, 11, FLAG)                                             \
  C(isPCIESupported, adapter_operations6, 4, FLAG)                                                \
  C(isExtMfgVPDFlashSupported, adapter_operations6, 5, FALSE_ON_FAILURE)                          \
  C(isSnapDumpSupported, adapter_operations6, 8, FALSE_ON_FAILURE)                                \
  C(isOnDemandSnapDumpSupported, adapter_operations6, 13, FALSE_ON_FAILURE)                       \
  C(isClearSnapDumpSupported, adapter_operations6, 14, FALSE_ON_FAILURE)
