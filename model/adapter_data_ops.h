// The operations of the controller-data interface, in slot order, as one list. The interface
// (AdapterData), its implementation's declarations (AdapterDataVki) and the forwarders of the
// Adapter facade are all expanded from it, so they cannot drift apart.
//
// Each row: OP(state, result type, name, (parameters), (arguments))
//   state      BUILT    the member's body is written in data/controller/
//              PENDING  declared only; its body answers "not supported" in the member's own
//                       result shape (AdapterDataNotSupported<result>), until the task that
//                       builds it writes the body and turns the row to BUILT
//   parameters the declaration's parameter list, names included
//   arguments  the same names, for forwarding
//
// The destructor is the first operation; it is declared by hand in AdapterData.
//
// Conventions: a u32 result is a status (0 success, else a firmware or transport status, or
// 0xFFFFFFFF for the object's own failures); outputs are pointers and are written only on
// success unless the member says otherwise. Members with another result shape say so below.
#pragma once

// Expands to one OP call per row with nothing between them, so OP must supply its own semicolon or
// body. Parameters and arguments are parenthesized to keep their commas inside one macro argument,
// and are pasted straight after the name: the getMuxMode row forwards as adapterData()->getMuxMode
// (mode, index). Row order is the declaration order of the virtual methods, so inserting or moving
// a row shifts those after it. Overloads such as setBootVd take one row per signature. Every row
// but the last needs its trailing backslash, and notes must be block comments, because a line
// comment would swallow the rows after it.
#define ADAPTER_DATA_OPERATIONS(OP)                                                               \
  OP(BUILT, uint32_t, getRebuildRate, (uint8_t * value), (value))                                 \
  OP(BUILT, uint32_t, getseqNum, (uint16_t * value), (value))                                     \
  OP(BUILT, uint32_t, getpredFailPollInterval, (uint16_t * value), (value))                       \
  OP(BUILT, uint32_t, getintThrottleCount, (uint16_t * value), (value))                           \
  OP(BUILT, uint32_t, getintThrottleTimeUs, (uint16_t * value), (value))                          \
  OP(BUILT, uint32_t, getpatrolReadRate, (uint8_t * value), (value))                              \
  OP(BUILT, uint32_t, getbgiRate, (uint8_t * value), (value))                                     \
  OP(BUILT, uint32_t, getccRate, (uint8_t * value), (value))                                      \
  OP(BUILT, uint32_t, getreconRate, (uint8_t * value), (value))                                   \
  OP(BUILT, uint32_t, getcacheFlushInterval, (uint8_t * value), (value))                          \
  OP(BUILT, uint32_t, getspinupDriveCount, (uint8_t * value), (value))                            \
  OP(BUILT, uint32_t, getspinupDelay, (uint8_t * value), (value))                                 \
  OP(BUILT, uint32_t, getclusterState, (uint8_t * value), (value))                                \
  OP(BUILT, uint32_t, getcoercionMode, (uint8_t * value), (value))                                \
  OP(BUILT, uint32_t, getalarmState, (uint8_t * state), (state))                                  \
  OP(BUILT, uint32_t, getautoRbldState, (uint8_t * value), (value))                               \
  OP(BUILT, uint32_t, getBatteryWarningState, (uint8_t * value), (value))                         \
  OP(BUILT, uint32_t, getEccBucketSize, (uint8_t * value), (value))                               \
  OP(BUILT, uint32_t, getEccBucketLeakRate, (uint16_t * value), (value))                          \
  OP(BUILT, uint32_t, getEccBucketCount, (uint16_t * value), (value))                             \
  OP(BUILT, uint32_t, getAbortCCOnError, (uint8_t * value), (value))                              \
  OP(BUILT, uint32_t, getautoDetectBackPlaneState, (uint8_t * value), (value))                    \
  OP(BUILT, uint32_t, getCopyBackState, (uint32_t * value), (value))                              \
  OP(BUILT, uint32_t, getJBODState, (uint32_t * value), (value))                                  \
  OP(BUILT, uint32_t, isJBODSupported, (uint32_t * flag), (flag))                                 \
  OP(BUILT, uint32_t, isSecurityOnJBODSupported, (uint32_t * flag), (flag))                       \
  OP(BUILT, uint32_t, isSupportAllowedOpsforDrvRemoval, (uint32_t * flag), (flag))                \
  OP(BUILT, uint32_t, getCacheBypassState, (uint32_t * value), (value))                           \
  OP(BUILT, uint32_t, getSMARTCopyBackState, (uint32_t * value), (value))                         \
  OP(BUILT, uint32_t, getSSDSMARTCopyBackState, (uint32_t * value), (value))                      \
  OP(BUILT, uint32_t, getEnableSpinDnUnconfState, (uint32_t * value), (value))                    \
  OP(BUILT, uint32_t, getDisableSpinDnHSState, (uint32_t * value), (value))                       \
  OP(BUILT, uint32_t, getSpinDownTime, (uint16_t * value), (value))                               \
  OP(BUILT, uint32_t, getddfSize, (uint16_t * value), (value))                                    \
  OP(BUILT, uint32_t, getLoadBalanceState, (uint32_t * value), (value))                           \
  OP(BUILT, uint32_t, getUseFDEOnlyEncrypt, (uint32_t * value), (value))                          \
  /* the whole power-saving options byte, not a flag (255 = power saving disabled) */            \
  OP(BUILT, uint32_t, isPowerSavingsSupported, (uint8_t * options), (options))                    \
  OP(BUILT, uint32_t, getKeyID, (std::string * keyId, uint8_t selector), (keyId, selector))       \
  OP(BUILT, uint32_t, getPCISlotNumber, (uint8_t * slot), (slot))                                 \
  OP(BUILT, uint32_t, getNCQState, (uint32_t * value), (value))                                   \
  OP(BUILT, uint32_t, getMaintPDFailHistState, (uint8_t * value), (value))                        \
  OP(BUILT, uint32_t, getSSDPatrolReadState, (uint8_t * value), (value))                          \
  OP(BUILT, uint32_t, getRevertibleHotSparesState, (uint16_t * value), (value))                   \
  OP(BUILT, uint32_t, getAutoEnhancedImportState, (uint32_t * value), (value))                    \
  OP(BUILT, uint32_t, getPrCorrectUncfgdAreas, (uint32_t * value), (value))                       \
  OP(BUILT, uint32_t, getRestoreHotSpareOnInsertState, (uint8_t * value), (value))                \
  OP(BUILT, uint32_t, getOnlineCtrlResetState, (uint8_t * value), (value))                        \
  OP(BUILT, uint32_t, getSesMultiPathCfg, (uint8_t * value), (value))                             \
  OP(BUILT, uint32_t, getBootWithPinnedCacheState, (uint8_t * value), (value))                    \
  OP(BUILT, uint32_t, getImmediateIO, (uint8_t * value), (value))                                 \
  OP(BUILT, uint32_t, getDriveActivityLED, (uint8_t * value), (value))                            \
  OP(BUILT, uint32_t, getFlushWriteVerify, (uint8_t * value), (value))                            \
  OP(BUILT, uint32_t, isLargeIOSupported, (uint32_t * flag), (flag))                              \
  OP(BUILT, uint32_t, getLargeIOSupport, (uint8_t * value), (value))                              \
  OP(BUILT, uint32_t, getExposeEnclDevicesState, (uint8_t * value), (value))                      \
  /* only makes sure the properties are held; the output is never written */                    \
  OP(BUILT, uint32_t, getSecurityKeyPerPD, (uint8_t * value), (value))                            \
  /* only makes sure the properties are held; the fetch status */                                 \
  OP(BUILT, uint32_t, getSecureAllPDs, (), ())                                                    \
  OP(BUILT, uint32_t, getDPMCfg, (uint8_t * state, VX_DPM_CONFIG * config), (state, config))     \
  OP(BUILT, uint32_t, setDPMState, (uint8_t state, uint8_t extra), (state, extra))              \
  OP(BUILT, bool, isExtMfgVPDFlashSupported, (), ()) /* false on failure */                       \
  OP(BUILT, uint32_t, setRebuildRate, (uint8_t * value), (value))                               \
  OP(BUILT, uint32_t, setseqNum, (uint16_t * value), (value))                                   \
  OP(BUILT, uint32_t, setpredFailPollInterval, (uint16_t * value), (value))                     \
  OP(BUILT, uint32_t, setintThrottleCount, (uint16_t * value), (value))                         \
  OP(BUILT, uint32_t, setintThrottleTimeUs, (uint16_t * value), (value))                        \
  OP(BUILT, uint32_t, setpatrolReadRate, (uint8_t * value), (value))                            \
  OP(BUILT, uint32_t, setbgiRate, (uint8_t * value), (value))                                   \
  OP(BUILT, uint32_t, setccRate, (uint8_t * value), (value))                                    \
  OP(BUILT, uint32_t, setreconRate, (uint8_t * value), (value))                                 \
  OP(BUILT, uint32_t, setcacheFlushInterval, (uint8_t * value), (value))                        \
  OP(BUILT, uint32_t, setspinupDriveCount, (uint8_t * value), (value))                          \
  OP(BUILT, uint32_t, setspinupDelay, (uint8_t * value), (value))                               \
  OP(BUILT, uint32_t, setclusterState, (uint8_t value), (value))                                \
  OP(BUILT, uint32_t, setcoercionMode, (uint8_t * value), (value))                              \
  OP(BUILT, uint32_t, setalarmState, (uint8_t state), (state))                                  \
  OP(BUILT, uint32_t, setautoRbldState, (uint8_t * value), (value))                             \
  OP(BUILT, uint32_t, setBatteryWarningState, (uint8_t value), (value))                         \
  OP(BUILT, uint32_t, setEccBucketSize, (uint8_t value), (value))                               \
  OP(BUILT, uint32_t, setEccBucketLeakRate, (uint16_t value), (value))                          \
  OP(BUILT, uint32_t, setAbortCCOnError, (uint8_t value), (value))                              \
  OP(BUILT, uint32_t, setautoDetectBackPlaneState, (uint8_t * value), (value))                  \
  OP(BUILT, uint32_t, setCopyBackState, (uint32_t * value), (value))                            \
  OP(BUILT, uint32_t, setJBODState, (uint32_t * value), (value))                                \
  OP(BUILT, uint32_t, setFlushWriteVerify, (uint8_t value), (value))                            \
  OP(BUILT, uint32_t, setCacheBypassState, (uint32_t * value), (value))                         \
  OP(BUILT, uint32_t, setSMARTCopyBackState, (uint32_t * value), (value))                       \
  OP(BUILT, uint32_t, setSSDSMARTCopyBackState, (uint32_t * value), (value))                    \
  OP(BUILT, uint32_t, setEnableSpinDnUnconfState, (uint32_t value), (value))                    \
  OP(BUILT, uint32_t, setDisableSpinDnHSState, (uint32_t value), (value))                       \
  OP(BUILT, uint32_t, setSpinDownTime, (uint16_t value), (value))                               \
  OP(BUILT, uint32_t, setLoadBalanceState, (uint32_t * value), (value))                         \
  OP(BUILT, uint32_t, setUseFDEOnlyEncrypt, (uint32_t * value), (value))                        \
  OP(BUILT, uint32_t, setKeyID, (const std::string &keyId), (keyId))                            \
  OP(BUILT, uint32_t, setNCQState, (uint32_t value), (value))                                   \
  OP(BUILT, uint32_t, setConfigAutoBalance, (uint32_t value), (value))                          \
  OP(BUILT, uint32_t, setMaintPDFailHistState, (uint8_t * value), (value))                      \
  OP(BUILT, uint32_t, setSSDPatrolReadState, (uint8_t value), (value))                          \
  OP(BUILT, uint32_t, setAutoEnhancedImportState, (uint32_t value), (value))                    \
  OP(BUILT, uint32_t, setPrCorrectUncfgdAreas, (uint32_t * value), (value))                     \
  OP(BUILT, uint32_t, setSecurityKeyPerPD, (), ())                                                \
  OP(BUILT, uint32_t, setSecureAllPDs, (), ())                                                    \
  OP(BUILT, uint32_t, beginCtlrPropUpdate, (), ())                                                \
  OP(BUILT, uint32_t, endCtlrPropUpdate, (), ())                                                  \
  OP(BUILT, uint32_t, setRestoreHotSpareOnInsertState, (uint8_t value), (value))                \
  OP(BUILT, uint32_t, setOnlineCtrlResetState, (uint8_t value), (value))                        \
  OP(BUILT, uint32_t, setSesMultiPathCfg, (uint8_t value), (value))                             \
  OP(BUILT, uint32_t, setBootWithPinnedCacheState, (uint8_t value), (value))                    \
  OP(BUILT, uint32_t, setImmediateIO, (uint8_t value), (value))                                 \
  OP(BUILT, uint32_t, setDriveActivityLED, (uint8_t value), (value))                            \
  OP(BUILT, uint32_t, setLargeIOSupport, (uint8_t value), (value))                              \
  OP(BUILT, uint32_t, getProfileList, (void *buffer, uint16_t length), (buffer, length))          \
  OP(BUILT, uint32_t, setExposeEnclDevicesState, (uint8_t * value), (value))                    \
  OP(BUILT, uint32_t, getProfileMgmtSupport, (uint8_t * value), (value))                          \
  OP(BUILT, uint32_t, getShowBasic, (json::Object & section), (section))                        \
  OP(BUILT, uint32_t, getShowVersion, (json::Object & section), (section))                      \
  OP(BUILT, uint32_t, getShowBus, (json::Object & section), (section))                          \
  OP(BUILT, uint32_t, getShowPendingImages, (json::Object & section), (section))                \
  OP(BUILT, uint32_t, getShowStatus, (json::Object & section), (section))                       \
  OP(BUILT, uint32_t, getShowSupportedAdpOperations, (json::Object & section), (section))       \
  OP(BUILT, uint32_t, getShowSupportedPDOperations, (json::Object & section), (section))        \
  OP(BUILT, uint32_t, getSecurityCapabilityInfo, (json::Object & section), (section))           \
  OP(BUILT, uint32_t, getShowSupportedVDOperations, (json::Object & section), (section))        \
  OP(BUILT, uint32_t, getShowHwConfig, (json::Object & section), (section))                     \
  OP(BUILT, uint32_t, getShowPolicies, (json::Object & section), (section))                     \
  OP(BUILT, uint32_t, getShowBoot, (json::Object & section), (section))                         \
  OP(BUILT, uint32_t, getShowClusterInfo, (json::Object & section), (section))                  \
  OP(BUILT, uint32_t, getShowDefaults, (json::Object & section), (section))                     \
  OP(BUILT, uint32_t, getShowCapabilities, (json::Object & section), (section))                 \
  OP(BUILT, uint32_t, getShowNextSchdTask, (json::Object & section), (section))                 \
  OP(BUILT, uint32_t, getBasicCtrlInfo, (json::Object & block), (block))                          \
  /* i32 status: 0, the fetch status, or -1 when a list that must be present is missing */        \
  OP(BUILT, int32_t, getShowDualImageInfo, (json::Object & target), (target))                   \
  OP(BUILT, uint32_t, showSSCDFlush, (json::Array * results), (results))                        \
  OP(BUILT, uint32_t, startDiagPhyLoopBackTest,                                                 \
     (uint8_t duration, json::Array * results, uint8_t * all12Gbps), (duration, results, all12Gbps)) \
  OP(BUILT, uint32_t, getbiosStatus, (uint8_t * value), (value))                                  \
  OP(BUILT, uint32_t, setbiosStatus, (uint8_t value), (value))                                  \
  OP(BUILT, uint32_t, getbiosBEStatus, (uint8_t * value), (value))                                \
  OP(BUILT, uint32_t, setbiosBEStatus, (uint8_t value), (value))                                \
  OP(BUILT, uint32_t, getbiosSOEStatus, (uint8_t * value), (value))                               \
  OP(BUILT, uint32_t, setbiosSOEStatus, (uint8_t value), (value))                               \
  OP(BUILT, uint32_t, getbiosHCOEStatus, (uint8_t * value), (value))                              \
  OP(BUILT, uint32_t, setbiosHCOEStatus, (uint8_t value), (value))                              \
  OP(BUILT, uint32_t, getbiosHSMStatus, (uint8_t * value), (value))                               \
  OP(BUILT, uint32_t, setbiosHSMStatus, (uint8_t value), (value))                               \
  OP(BUILT, uint32_t, setbiosABS, (uint8_t value), (value))                                     \
  OP(BUILT, uint32_t, getbiosABS, (uint8_t * value), (value))                                     \
  OP(BUILT, uint32_t, setbiosDeviceExposure, (uint8_t value), (value))                          \
  OP(BUILT, uint32_t, getbiosDeviceExposure, (uint8_t * value), (value))                          \
  OP(BUILT, uint32_t, setBootVd, (PhysicalDevice * pd), (pd))                                   \
  OP(BUILT, uint32_t, setBootVd, (VirtualDisk * vd), (vd))                                      \
  OP(BUILT, uint32_t, unsetBootVd, (), ())                                                      \
  /* stores null first; a new id (the caller deletes it) when a virtual drive boots */            \
  OP(BUILT, uint32_t, getBootVdId, (VdId * *vdId), (vdId))                                        \
  OP(BUILT, uint32_t, getBootPdDevId, (uint16_t * deviceId), (deviceId))                          \
  OP(BUILT, uint32_t, getFwVersion, (std::string * version), (version))                           \
  /* the backup package version into buffer (size bytes, always terminated) */                    \
  OP(BUILT, uint32_t, getImagePackageVersion, (char *buffer, uint32_t size), (buffer, size))      \
  OP(BUILT, uint32_t, getBIOSVersion, (std::string * version), (version))                         \
  OP(BUILT, uint32_t, getProductName, (std::string * name), (name))                               \
  OP(BUILT, uint32_t, getPackageVersion, (std::string * version), (version))                      \
  OP(BUILT, uint32_t, getBootBlkVersion, (std::string * version), (version))                      \
  OP(BUILT, uint32_t, beginBIOSDataUpdate, (), ())                                                \
  OP(BUILT, uint32_t, endBIOSDataUpdate, (), ())                                                  \
  OP(BUILT, uint32_t, setfactoryDefaults, (), ())                                               \
  /* the controller's clock: its seconds since 2000-01-01 read afresh, its time written; */       \
  /* the manufacturing defaults written from the caller's copy */                                 \
  OP(BUILT, uint32_t, readCtrlSeconds, (uint32_t * seconds), (seconds))                           \
  OP(BUILT, uint32_t, setCtrlTime, (VX_CTRL_TIME * time), (time))                                 \
  OP(BUILT, uint32_t, writeMfcDefaults, (VX_MFC_DEFAULTS * defaults), (defaults))                 \
  OP(BUILT, uint32_t, flushCache, (), ())                                                       \
  OP(BUILT, uint32_t, clearEventLog, (), ())                                                      \
  /* points *info at the object's own buffer, valid until the next call */                       \
  OP(BUILT, uint32_t, getEventLogInfo, (VX_EVT_LOG_INFO * *info), (info))                         \
  OP(BUILT, uint32_t, getEventCnt, (uint32_t * count, uint32_t word0, uint32_t word1),            \
     (count, word0, word1))                                                                       \
  OP(BUILT, uint32_t, getEventList, (uint32_t word0, void *buffer, uint32_t length, uint32_t word1), \
     (word0, buffer, length, word1))                                                              \
  /* -- logs and dumps -- */                                                                     \
  /* the TTY log from offset into buffer (length bytes, never 0); kind selects the log */         \
  OP(BUILT, uint32_t, readTtyLog, (uint32_t offset, uint32_t kind, void *buffer, uint32_t length), \
     (offset, kind, buffer, length))                                                              \
  /* whether the battery keeps the TTY history (the setting byte), and its change */             \
  OP(BUILT, uint32_t, getTtyBbuHistory, (uint8_t * setting), (setting))                           \
  OP(BUILT, uint32_t, setTtyBbuHistory, (TtyBbuHistory history), (history))                     \
  OP(BUILT, uint32_t, clearTtyLog, (), ())                                                        \
  OP(BUILT, uint32_t, triggerSnapdump, (), ())                                                    \
  OP(BUILT, uint32_t, deleteSnapdumps, (), ())                                                    \
  /* the miniport driver's records read afresh, zeroed first and again on failure */            \
  OP(BUILT, uint32_t, getDriverVersion, (VX_DRV_VERSION_INFO * version), (version))               \
  OP(BUILT, uint32_t, getDriverPciInfo, (VX_DRV_PCI_INFO * info), (info))                         \
  /* the drive list into buffer, length bytes asked for (the list's header first, then the */   \
  /* whole list); the virtual-drive list and one virtual drive's record, read afresh */          \
  OP(BUILT, uint32_t, readPdList, (uint8_t * buffer, uint32_t length), (buffer, length))          \
  OP(BUILT, uint32_t, readLdList, (VX_LD_LIST * list), (list))                                    \
  OP(BUILT, uint32_t, readLdInfo, (uint8_t targetId, VX_LD_INFO * info), (targetId, info))        \
  /* the bad-block logs of every virtual drive, into length bytes */                              \
  OP(BUILT, uint32_t, readBbmLogList, (uint8_t * buffer, uint32_t length), (buffer, length))      \
  /* the controller's PHY connections read afresh, zeroed first */                                \
  OP(BUILT, uint32_t, readPhyConnections, (VX_SAS_PHY_CONNECTIONS * phys), (phys))                \
  /* -- images -- */                                                                              \
  /* the flash session of a controller image: open for size bytes, the chunks at their */         \
  /* offsets, the flash itself (online: the new image runs at once; mode 1 forced, 2 the */       \
  /* package's second image kind; target: the image slot, 0 the default) and the close */        \
  OP(BUILT, uint32_t, openFlash, (uint32_t size), (size))                                         \
  OP(BUILT, uint32_t, downloadFlashChunk, (uint32_t offset, uint8_t * data, uint32_t length),     \
     (offset, data, length))                                                                      \
  OP(BUILT, uint32_t, flashDownloaded, (uint8_t online, uint8_t mode, uint8_t target),            \
     (online, mode, target))                                                                      \
  OP(BUILT, uint32_t, closeFlash, (), ())                                                         \
  /* the battery gauge's VPD: data holds total bytes, the VPD's vpdLength after its header */     \
  OP(BUILT, uint32_t, writeGasGaugeVpd, (uint8_t * data, uint32_t total, uint32_t vpdLength),     \
     (data, total, vpdLength))                                                                    \
  /* the VPD image of a region (0 or 1) into length bytes */                                      \
  OP(BUILT, uint32_t, readVpd, (uint8_t region, uint8_t * image, uint32_t length),                \
     (region, image, length))                                                                     \
  /* a drive or enclosure firmware download: the preparation of one device or of the */          \
  /* parallel update of the drives (force: over an update the drives refuse), its record of */   \
  /* length bytes; the offline mode on or off; the record of the drives' download status */      \
  OP(BUILT, uint32_t, prepareDeviceFwDownload, (uint16_t deviceId, uint8_t * record, uint32_t length), \
     (deviceId, record, length))                                                                  \
  OP(BUILT, uint32_t, prepareParallelFwDownload, (uint8_t force, uint8_t * record, uint32_t length), \
     (force, record, length))                                                                     \
  OP(BUILT, uint32_t, setDeviceFwOffline, (uint8_t flag), (flag))                                 \
  OP(BUILT, uint32_t, readDeviceFwDownloadStatus, (uint8_t * record, uint32_t length),            \
     (record, length))                                                                            \
  OP(BUILT, uint32_t, startPr, (), ())                                                          \
  OP(BUILT, uint32_t, stopPr, (), ())                                                           \
  OP(BUILT, uint32_t, setPrMode, (uint8_t mode), (mode))                                        \
  OP(BUILT, uint32_t, setPRSchedExcludedLdList, (List<uint16_t> * lds), (lds))                  \
  OP(BUILT, uint32_t, setSSDPrStatus, (uint8_t value), (value))                                 \
  /* value results: the value, or 0 when the record cannot be read (getPrState: 3) */            \
  OP(BUILT, uint8_t, getPrMode, (), ())                                                           \
  OP(BUILT, uint32_t, setPrExecDelay, (uint32_t value), (value))                                \
  OP(BUILT, uint32_t, getPrExecDelay, (), ())                                                     \
  OP(BUILT, uint8_t, getPrState, (), ())                                                          \
  OP(BUILT, uint32_t, getPrNumIteration, (), ())                                                  \
  OP(BUILT, uint8_t, getPrConcurrentPd, (), ())                                                   \
  OP(BUILT, uint8_t, getPrNumPdComplete, (), ())                                                  \
  OP(BUILT, uint32_t, getSSDPrStatus, (uint8_t * value), (value))                                 \
  OP(BUILT, uint32_t, setPrStartTime, (std::tm * start), (start))                               \
  OP(BUILT, uint32_t, setMaxConcurrentPD, (uint8_t count), (count))                             \
  OP(BUILT, uint32_t, getMaxConcurrentPD, (uint8_t * value), (value))                             \
  OP(BUILT, uint32_t, getPRSchedExcludedLdList, (List<uint16_t> * lds), (lds))                    \
  OP(BUILT, bool, ccSchedSupported, (), ())                                                       \
  OP(BUILT, uint32_t, setCcSchedMode,                                                           \
     (uint8_t mode, List<uint16_t> * lds, std::tm * start, int32_t interval),                     \
     (mode, lds, start, interval))                                                                \
  OP(BUILT, uint32_t, setCcScStartTime, (std::tm * start), (start))                             \
  OP(BUILT, uint32_t, setCcScExecDelay, (uint32_t interval), (interval))                        \
  OP(BUILT, uint32_t, getCcSchedMode, (uint8_t * value), (value))                                 \
  OP(BUILT, uint32_t, getCcSchedExecDelay, (uint32_t * value), (value))                           \
  OP(BUILT, uint32_t, getCcSchedStartTime, (std::tm * start), (start))                            \
  OP(BUILT, uint32_t, getCcSchedState, (uint8_t * value), (value))                                \
  OP(BUILT, uint32_t, getCcSchedNumIteration, (uint32_t * value), (value))                        \
  OP(BUILT, uint32_t, getCcSchedNumLdDone, (uint8_t * value), (value))                            \
  OP(BUILT, uint32_t, getCcSchedExcludedLdList, (List<uint16_t> * lds), (lds))                    \
  OP(BUILT, uint32_t, startDiag, (uint32_t duration, json::Array * results), (duration, results)) \
  OP(BUILT, uint32_t, adpBBUTest, (), ())                                                       \
  OP(BUILT, uint32_t, isAllowHDDSSDMix, (uint8_t * flag), (flag))                                 \
  OP(BUILT, uint32_t, isAllowSSDMixInLd, (uint8_t * flag), (flag))                                \
  OP(BUILT, uint32_t, isGen2Card, (uint8_t * flag), (flag))                                       \
  OP(BUILT, uint32_t, isAllowMixInLd, (uint8_t * flag), (flag))                                   \
  OP(BUILT, uint32_t, isSRL03Supported, (uint8_t * flag), (flag))                                 \
  OP(BUILT, uint32_t, isPRL11Supported, (uint8_t * flag), (flag))                                 \
  OP(BUILT, uint32_t, isSlicingSupportedWithSpanning, (uint8_t * flag), (flag))                   \
  OP(BUILT, uint32_t, isDskCachePlChnglb, (uint8_t * flag), (flag))                               \
  OP(BUILT, uint32_t, getDefaultWrPolicy, (uint8_t * policy), (policy))                           \
  OP(BUILT, uint32_t, getDefaultRdPolicy, (uint8_t * policy), (policy))                           \
  OP(BUILT, uint32_t, getDefaultCachePolicy, (uint8_t * policy), (policy))                        \
  OP(BUILT, uint32_t, getDefaultWriteCacheBadBBU, (uint8_t * value), (value))                     \
  OP(BUILT, uint32_t, getDefaultStrpSz, (uint8_t * code), (code))                                 \
  OP(BUILT, uint32_t, getDiskCertificationPolicy, (uint8_t * policy), (policy))                   \
  OP(BUILT, uint32_t, getMinStrpSz, (uint8_t * code), (code))                                     \
  OP(BUILT, uint32_t, getMaxStrpSz, (uint8_t * code), (code))                                     \
  OP(BUILT, uint32_t, getDefaultDiskCachePolicy, (uint8_t * policy), (policy))                    \
  /* list getters hand out a new list (capacity 4) that the caller deletes */                     \
  OP(BUILT, uint32_t, getSupportedRaidLevels, (ArrayList<unsigned char> * *levels), (levels))     \
  OP(BUILT, bool, isMultiSpanRaidLevel, (uint8_t level), (level))                                 \
  OP(BUILT, uint32_t, getMinPdPerSpan, (uint8_t * count, uint8_t level), (count, level))          \
  OP(BUILT, uint32_t, getMaxPdPerSpan, (uint8_t * count, uint8_t level), (count, level))          \
  OP(BUILT, uint32_t, getMinSpanCount, (uint8_t * count, uint8_t level), (count, level))          \
  OP(BUILT, uint32_t, getMaxSpanCount, (uint8_t * count, uint8_t level), (count, level))          \
  OP(BUILT, uint32_t, getValidStrpSzLst, (ArrayList<unsigned char> * *codes), (codes))            \
  OP(BUILT, uint32_t, getValidWrPolicyLst, (ArrayList<unsigned char> * *codes), (codes))          \
  OP(BUILT, uint32_t, getValidRdPolicyLst, (ArrayList<unsigned char> * *codes), (codes))          \
  OP(BUILT, uint32_t, getValidCachePolicy, (ArrayList<unsigned char> * *codes), (codes))          \
  OP(BUILT, uint32_t, getMaxAllowedVd, (uint8_t * count), (count))                                \
  OP(BUILT, uint32_t, getOem, (uint32_t * oemType), (oemType))                                    \
  OP(BUILT, uint32_t, moreThan8Phys, (uint8_t * flag), (flag))                                    \
  OP(BUILT, uint32_t, moreThan16Phys, (uint8_t * flag), (flag))                                   \
  OP(BUILT, uint32_t, adpShutDown, (uint8_t shutdown), (shutdown))                              \
  OP(BUILT, uint32_t, adpRestart, (uint8_t restart), (restart))                                   \
  OP(BUILT, uint32_t, doesFWSupportAllowedOpValdation, (uint8_t * flag), (flag))                  \
  OP(BUILT, uint32_t, isClearConfigAllowed, (uint8_t * flag), (flag))                             \
  OP(BUILT, uint32_t, isAddConfigAllowed, (uint8_t * flag), (flag))                               \
  OP(BUILT, uint32_t, isAlarmPresent, (uint8_t * flag), (flag))                                   \
  OP(BUILT, uint32_t, isMemoryPresent, (uint8_t * flag), (flag))                                  \
  OP(BUILT, uint32_t, isNewFrnCfgAPISupported, (uint8_t * flag), (flag))                          \
  OP(BUILT, uint32_t, isEnclEnumSupported, (uint8_t * flag), (flag))                              \
  OP(BUILT, uint32_t, isEnclPartnerDevIdSupported, (uint8_t * flag), (flag))                      \
  OP(BUILT, uint32_t, isExpanderPresent, (uint8_t * flag), (flag))                                \
  OP(BUILT, uint32_t, getMuxCount, (uint8_t * count), (count))                                    \
  OP(BUILT, uint32_t, getMuxMode, (uint8_t * mode, uint8_t index), (mode, index))                 \
  OP(BUILT, uint32_t, setMuxMode, (uint8_t mode, uint8_t index), (mode, index))                   \
  OP(BUILT, uint32_t, beginMuxInfoUpdate, (), ())                                                 \
  OP(BUILT, uint32_t, endMuxInfoUpdate, (), ())                                                   \
  OP(BUILT, uint32_t, getConnectorCount, (uint8_t * count), (count))                              \
  OP(BUILT, uint32_t, getConnectorLocation, (uint8_t index, uint8_t * location), (index, location)) \
  /* a new text (delete[]) or null */                                                             \
  OP(BUILT, uint32_t, getConnectorName, (uint8_t index, char **name), (index, name))              \
  OP(BUILT, uint32_t, getConnectorsValue, (VX_SAS_CONNECTORS * connectors), (connectors))         \
  OP(BUILT, uint32_t, doesAppNeedToBeUpdated, (uint8_t * needed, uint16_t * fwVersion, uint16_t * appVersion), \
     (needed, fwVersion, appVersion))                                                             \
  OP(BUILT, uint32_t, doesFwNeedToBeUpdated, (uint8_t * needed, uint16_t * fwVersion, uint16_t * appVersion), \
     (needed, fwVersion, appVersion))                                                             \
  OP(BUILT, uint32_t, getPhyCount, (uint32_t * count), (count))                                   \
  OP(BUILT, uint32_t, getConfigPageInfo, (uint32_t phy, uint8_t * page), (phy, page))             \
  OP(BUILT, uint32_t, getConfigPageInfoMPI2, (uint32_t phy, uint8_t * page), (phy, page))         \
  /* a new page buffer (delete[]) and its size */                                                 \
  OP(BUILT, uint32_t, getConfigPageGeneric,                                                       \
     (uint8_t pageType, uint8_t extPageType, uint8_t pageNumber, uint32_t pageAddress,            \
      uint8_t nonVolatile, uint8_t * *page, uint32_t * size),                                     \
     (pageType, extPageType, pageNumber, pageAddress, nonVolatile, page, size))                   \
  OP(BUILT, uint32_t, readManufacturingPage,                                                    \
     (uint32_t pageType, uint64_t unused, uint32_t pageNumber, uint32_t pageAddress,              \
      uint8_t nonVolatile, uint8_t * *body, int32_t * length),                                    \
     (pageType, unused, pageNumber, pageAddress, nonVolatile, body, length))                      \
  OP(BUILT, uint32_t, writeManufacturingPage,                                                   \
     (uint32_t pageType, uint64_t extPageType, uint32_t pageNumber, uint32_t pageAddress,         \
      uint8_t nonVolatile, uint8_t * *body, uint32_t * length),                                   \
     (pageType, extPageType, pageNumber, pageAddress, nonVolatile, body, length))                 \
  OP(BUILT, uint32_t, getPhyConnection, (), ())                                                   \
  OP(BUILT, uint32_t, getPhySASAddress, (int32_t phy, uint64_t * address), (phy, address))        \
  OP(BUILT, uint32_t, getSASPortNumber, (int32_t phy, uint32_t * port), (phy, port))              \
  OP(BUILT, uint32_t, getSASPortNumberValid, (int32_t phy, uint32_t * valid), (phy, valid))       \
  OP(BUILT, uint32_t, getConnectorIndex, (int32_t phy, uint8_t * index), (phy, index))            \
  OP(BUILT, uint32_t, getLinkSpeed, (int32_t phy, uint32_t * speed), (phy, speed))                \
  OP(BUILT, uint32_t, setLinkSpeed, (uint8_t phy, uint8_t speed), (phy, speed))                 \
  OP(BUILT, uint32_t, getAllLaneConnectionInfo, (VX_PCIE_LANE_CONNECTIONS * lanes), (lanes))      \
  OP(BUILT, uint32_t, getLaneConnectionInfo, (VX_PCIE_LANE_CONNECTION * entry, uint8_t lane),     \
     (entry, lane))                                                                               \
  /* the PHY table, the PCIe link configuration and the lanes' speed: read afresh (the */         \
  /* caller's copies zeroed first) or written; nothing is held */                                 \
  OP(BUILT, uint32_t, readPcieLinkConfigHead, (VX_PCIE_LINK_CONFIG * head), (head))               \
  /* the whole reply, size bytes (the head's count of entries) */                                 \
  OP(BUILT, uint32_t, readPcieLinkConfig, (uint8_t * reply, uint32_t size), (reply, size))        \
  OP(BUILT, uint32_t, setPcieLinkConfig, (uint8_t pcieSwitch, uint8_t configId),                  \
     (pcieSwitch, configId))                                                                      \
  OP(BUILT, uint32_t, setPcieLaneSpeed, (uint8_t lane, uint8_t speed), (lane, speed))             \
  OP(BUILT, uint32_t, isPhyDisable, (int32_t phy, uint8_t * flag), (phy, flag))                   \
  OP(BUILT, uint32_t, getMaxLdPerArray, (uint8_t * count), (count))                               \
  OP(BUILT, uint32_t, getPartitionsInDDF, (uint8_t * count), (count))                             \
  OP(BUILT, uint32_t, destroyLockKey, (), ())                                                   \
  OP(BUILT, uint32_t, isLockKeyAssigned, (uint8_t * flag), (flag))                                \
  OP(BUILT, uint32_t, isLockKeyFailed, (uint8_t * flag), (flag))                                  \
  OP(BUILT, uint32_t, isSecurityEnabled, (uint8_t * flag), (flag))                                \
  OP(BUILT, uint32_t, isSanitizeSupported, (uint32_t * flag), (flag))                             \
  OP(BUILT, uint32_t, isOCEwithNoDriveAdditionSupported, (uint8_t * flag), (flag))                \
  OP(BUILT, uint32_t, createLockKey,                                                            \
     (const std::string &securityKey, const std::string &passPhrase, const std::string &keyId,    \
      uint8_t mode),                                                                              \
     (securityKey, passPhrase, keyId, mode))                                                      \
  OP(BUILT, uint32_t, rekeyLock, (const std::string &currentKey), (currentKey))                 \
  OP(BUILT, uint32_t, lockKeyFromEscrow, (const std::string &escrowKey), (escrowKey))           \
  OP(BUILT, uint32_t, verifyLockKey, (const std::string &key, uint8_t flag), (key, flag))       \
  OP(BUILT, uint32_t, isPowerStateSupported, (uint8_t * flag), (flag))                            \
  OP(BUILT, uint32_t, isSpinUprequiredForCfg, (uint8_t * flag), (flag))                           \
  OP(BUILT, uint32_t, isPassPhraseError, (uint8_t * flag), (flag))                                \
  OP(BUILT, uint32_t, getSuggestedSecurityKey, (std::string * key), (key))                        \
  OP(BUILT, uint32_t, getPreservedCacheVDBits, (uint8_t * map8), (map8))                          \
  OP(BUILT, uint32_t, getPreservedCacheVDBitsExt, (uint8_t * map32), (map32))                     \
  OP(BUILT, uint32_t, clearPreservedCacheData, (uint8_t targetId), (targetId))                  \
  OP(BUILT, uint32_t, isBBMSupported, (uint8_t * flag), (flag))                                   \
  OP(BUILT, uint32_t, isTreatR1EAsR10, (uint8_t * flag), (flag))                                  \
  /* make sure the properties are held; the output is never written */                          \
  OP(BUILT, uint32_t, isAutoSnapshotSupported, (uint8_t * flag), (flag))                          \
  OP(BUILT, uint32_t, setAutoSnapshotSupport, (), ())                                             \
  OP(BUILT, uint32_t, isAutoDeleteLastSnapshotSupported, (uint8_t * flag), (flag))                \
  OP(BUILT, uint32_t, setAutoDeleteLastSnapshotSupport, (), ())                                   \
  OP(BUILT, uint32_t, getDefaultSnapshotSpace, (uint8_t * value), (value))                        \
  OP(BUILT, uint32_t, getDefaultViewSpace, (uint8_t * value), (value))                            \
  OP(BUILT, uint32_t, getAutoSnapshotSpace, (uint8_t * value), (value))                           \
  OP(BUILT, uint32_t, setDefaultSnapshotSpace, (uint8_t value), (value))                        \
  OP(BUILT, uint32_t, setDefaultViewSpace, (uint8_t value), (value))                              \
  OP(BUILT, uint32_t, setAutoSnapshotSpace, (uint8_t value), (value))                             \
  OP(BUILT, uint32_t, isSnapshotSupported, (uint8_t * flag), (flag))                              \
  OP(BUILT, uint32_t, isSSCSupported, (uint8_t * flag), (flag))                                   \
  OP(BUILT, uint32_t, getSnapshotState, (uint32_t * value), (value))                              \
  OP(BUILT, uint32_t, isEKMSupported, (uint8_t * flag), (flag))                                   \
  OP(BUILT, uint32_t, getbiosEKMStatus, (uint8_t * value), (value))                               \
  OP(BUILT, uint32_t, islockKeyRebootRequired, (uint8_t * flag), (flag))                          \
  OP(BUILT, uint32_t, createLockKeyUseEKMS, (uint8_t mode), (mode))                             \
  OP(BUILT, uint32_t, RekeyLockKeyinEKMS, (), ())                                               \
  OP(BUILT, uint32_t, getlockKeyBinding, (uint8_t * mode), (mode))                                \
  OP(BUILT, uint32_t, startAEC, (uint32_t value), (value))                                      \
  OP(BUILT, uint32_t, stopAEC, (), ())                                                          \
  OP(BUILT, uint32_t, disableAEC, (), ())                                                       \
  OP(BUILT, uint32_t, setAECCaptureMode, (uint8_t mode), (mode))                                \
  OP(BUILT, uint32_t, getAEC, (VX_AEC_BUFFER * buffer, uint8_t selector, uint32_t * word),        \
     (buffer, selector, word))                                                                    \
  OP(BUILT, uint32_t, showAECSettings, (uint8_t * settings40), (settings40))                    \
  OP(BUILT, uint32_t, filterAECMask, (int32_t mask, uint8_t value), (mask, value))              \
  OP(BUILT, uint32_t, getPreventPIImport, (uint8_t * value), (value))                             \
  OP(BUILT, uint32_t, setPreventPIImport, (uint8_t * value), (value))                           \
  OP(BUILT, uint32_t, getPreventEnablePI, (uint8_t * value), (value))                             \
  OP(BUILT, uint32_t, setPreventEnablePI, (uint8_t * value), (value))                           \
  OP(BUILT, uint32_t, setfailPdOnSmartError, (uint8_t * value), (value))                        \
  OP(BUILT, uint32_t, getfailPdOnSmartError, (uint8_t * value), (value))                          \
  OP(BUILT, uint32_t, isPISupported, (uint8_t * flag), (flag))                                    \
  OP(BUILT, uint32_t, isfailPdOnSmartErrorSupported, (uint8_t * flag), (flag))                    \
  OP(BUILT, uint32_t, isAutoBalanceSupported, (uint8_t * flag), (flag))                           \
  OP(BUILT, uint32_t, getConfigAutoBalance, (uint32_t * value), (value))                          \
  OP(BUILT, uint32_t, isSetLinkSpeedSupported, (uint8_t * flag), (flag))                          \
  OP(BUILT, uint32_t, getUseGlobalSparesForEmergency, (uint8_t * value), (value))                 \
  OP(BUILT, uint32_t, getUseUnconfGoodForEmergency, (uint8_t * value), (value))                   \
  OP(BUILT, uint32_t, getUseEmergencySparesForSMARTer, (uint8_t * value), (value))                \
  OP(BUILT, uint32_t, getBatteryState, (uint32_t * state), (state))                               \
  OP(BUILT, uint32_t, getBatteryTemperature, (uint8_t * temperature), (temperature))              \
  OP(BUILT, uint32_t, getBatteryTemperatureStatus, (uint32_t * high), (high))                     \
  OP(BUILT, uint32_t, getBatteryType, (uint8_t * type), (type))                                   \
  OP(BUILT, uint32_t, getBatterySubType, (uint8_t * subType), (subType))                          \
  /* points into the held design record, valid while the object lives */                         \
  OP(BUILT, uint32_t, getBatteryDeviceName, (const char **name), (name))                          \
  OP(BUILT, uint32_t, isBBUTransparentLearnSet, (uint8_t * flag), (flag))                         \
  OP(BUILT, uint32_t, getBatteryDesignInfoTransparentLearnsSupport, (uint8_t * value), (value))   \
  OP(BUILT, uint32_t, isI2cErrorsDetected, (uint8_t * flag), (flag))                              \
  OP(BUILT, uint32_t, getBatteryFullCapacity, (uint16_t * value), (value))                        \
  OP(BUILT, uint32_t, getBatteryRemainingCapacity, (uint16_t * value), (value))                   \
  OP(BUILT, uint32_t, getBattRelativeStateOfCharge, (uint16_t * value), (value))                  \
  OP(BUILT, uint32_t, getBattAvgTimeToEmpty, (uint16_t * value), (value))                         \
  OP(BUILT, uint32_t, getBatteryAutoLearnMode, (uint8_t * value), (value))                        \
  OP(BUILT, uint32_t, getBatteryAutoLearnPeriod, (uint32_t * value), (value))                     \
  OP(BUILT, uint32_t, getBatteryNextLearnTime, (uint32_t * value), (value))                       \
  OP(BUILT, uint32_t, setBatteryAutoLearnMode, (uint8_t * mode), (mode))                        \
  OP(BUILT, uint32_t, getWritePolicyChngReason, (uint8_t * reason), (reason))                     \
  OP(BUILT, uint32_t, setUseGlobalSparesForEmergency, (uint8_t * value), (value))               \
  OP(BUILT, uint32_t, setUseUnconfGoodForEmergency, (uint8_t * value), (value))                 \
  OP(BUILT, uint32_t, setUseEmergencySparesForSMARTer, (uint8_t * value), (value))              \
  OP(BUILT, uint32_t, clearAECMask, (int32_t mask, uint8_t value), (mask, value))               \
  OP(BUILT, uint32_t, isDiskActivityUsedForLocate, (uint8_t * flag), (flag))                      \
  OP(BUILT, uint32_t, setUseDiskActivityForLocate, (uint8_t value), (value))                    \
  OP(BUILT, uint32_t, isBreakMirrorSupported, (uint8_t * flag), (flag))                           \
  OP(BUILT, uint32_t, isDeqLogSupported, (uint32_t * flag), (flag))                               \
  OP(BUILT, uint32_t, isPDTempSupported, (uint8_t * flag), (flag))                                \
  OP(BUILT, uint32_t, isSSDWearInfoSupported, (uint8_t * flag), (flag))                           \
  OP(BUILT, uint32_t, getDefaultLDPSPolicy, (uint8_t * value), (value))                           \
  OP(BUILT, uint32_t, getDisableLDPSInterval, (uint8_t * value), (value))                         \
  OP(BUILT, uint32_t, getDisableLdPsTime, (uint16_t * value), (value))                            \
  OP(BUILT, uint32_t, getSpinUpEncDrvCnt, (uint8_t * value), (value))                             \
  OP(BUILT, uint32_t, getSpinUpEncDelay, (uint8_t * value), (value))                              \
  OP(BUILT, uint32_t, getSupportPSMaxWithCache, (uint8_t * value), (value))                       \
  OP(BUILT, uint32_t, isUnmapVDSupported, (uint8_t * flag), (flag))                               \
  OP(BUILT, uint32_t, setDefaultLDPSPolicy, (uint8_t value), (value))                           \
  OP(BUILT, uint32_t, setDisableLDPSInterval, (uint8_t value), (value))                         \
  OP(BUILT, uint32_t, setDisableLdPsTime, (uint16_t value), (value))                            \
  OP(BUILT, uint32_t, setSpinUpEncDrvCnt, (uint8_t value), (value))                             \
  OP(BUILT, uint32_t, setSpinUpEncDelay, (uint8_t value), (value))                              \
  OP(BUILT, uint32_t, isPsSupportedOnVDs, (uint8_t * flag), (flag))                               \
  OP(BUILT, uint32_t, isJoinMirrorSupported, (uint8_t * flag), (flag))                            \
  OP(BUILT, uint32_t, is512EmulMFCSupported, (uint8_t * flag), (flag))                            \
  OP(BUILT, uint32_t, isEmulatedDrivesSupported, (uint8_t * flag), (flag))                        \
  OP(BUILT, uint32_t, isForceEmulationSupported, (uint8_t * flag), (flag))                        \
  OP(BUILT, uint32_t, isCpldSupported, (uint8_t * flag), (flag))                                  \
  /* 0 (not the status) when the information cannot be read */                                    \
  OP(BUILT, uint32_t, isupgradableCPLD, (uint32_t * flag), (flag))                                \
  OP(BUILT, uint32_t, isDiscardcacheSupported, (uint8_t * flag), (flag))                          \
  OP(BUILT, uint32_t, isCbsupported, (uint8_t * flag), (flag))                                    \
  OP(BUILT, uint32_t, istempSensorCtrlSpt, (uint8_t * present, uint8_t * temperature),            \
     (present, temperature))                                                                      \
  OP(BUILT, uint32_t, istempSensorRocSpt, (uint8_t * present, uint8_t * temperature),             \
     (present, temperature))                                                                      \
  OP(BUILT, uint32_t, isBlockSSDWriteCacheChange, (uint8_t * flag), (flag))                       \
  OP(BUILT, uint32_t, isSuspendResumeBGOpsSupported, (uint8_t * flag), (flag))                    \
  OP(BUILT, uint32_t, suspendPr, (), ())                                                        \
  OP(BUILT, uint32_t, resumePr, (), ())                                                         \
  OP(BUILT, uint32_t, isSupportEmergencySpares, (uint8_t * flag), (flag))                         \
  OP(BUILT, uint32_t, isSupportEmulatedDrives, (uint8_t * flag), (flag))                          \
  OP(BUILT, uint32_t, getPerfMode, (uint8_t * mode), (mode))                                      \
  OP(BUILT, uint32_t, setPerfMode, (uint8_t mode), (mode))                                      \
  OP(BUILT, uint32_t, getPerfTunerValue, (uint8_t index, uint8_t * first, uint8_t * second),      \
     (index, first, second))                                                                      \
  OP(BUILT, uint32_t, setPerfTunerValue, (uint8_t mode, uint8_t first, uint8_t second),         \
     (mode, first, second))                                                                       \
  OP(BUILT, uint32_t, startManualLearnCycle, (), ())                                            \
  /* the battery module's own requests: sleep, seal, its mode list, its component pages */        \
  /* and the gas gauge's EEPROM; the reads zero the caller's copy first */                        \
  OP(BUILT, uint32_t, bbuSleep, (), ())                                                           \
  OP(BUILT, uint32_t, bbuSeal, (), ())                                                            \
  OP(BUILT, uint32_t, readBbuModeHead, (VX_BBU_MODES * head), (head))                             \
  /* the whole list, size bytes (the head and the entries wanted) */                              \
  OP(BUILT, uint32_t, readBbuModeList, (uint8_t * list, uint32_t size), (list, size))             \
  OP(BUILT, uint32_t, readBbuModeData, (uint8_t page, VX_BBU_MODE_DATA * record), (page, record)) \
  /* the word at the offset; count is what the firmware is told to read */                        \
  OP(BUILT, uint32_t, readGasGaugeWord, (uint16_t offset, int32_t count, uint16_t * word),        \
     (offset, count, word))                                                                       \
  OP(BUILT, uint32_t, readGasGaugeTable, (VX_GG_EEPROM_PRIVATE_TABLE * table), (table))           \
  /* a new text (delete[]) or null */                                                             \
  OP(BUILT, uint32_t, getCtrlManfactureSno, (char **serial, uint8_t page), (serial, page))        \
  OP(BUILT, uint32_t, GetExpanderNumPhy, (uint64_t sasAddress, uint8_t * count), (sasAddress, count)) \
  OP(BUILT, uint32_t, getControllerInfo, (VX_CTRL_INFO * info), (info))                           \
  /* a new list buffer (delete[]) */                                                              \
  OP(BUILT, uint32_t, getSscdTargetIds, (uint8_t * *list, uint8_t selector), (list, selector))    \
  OP(BUILT, uint32_t, setSscdTargetIds, (uint8_t * list), (list))                               \
  OP(BUILT, uint32_t, getForceSGPIO, (uint8_t * value), (value))                                  \
  OP(BUILT, uint32_t, setForceSGPIO, (uint8_t * value), (value))                                \
  OP(BUILT, uint32_t, getMaxConfigurableSSCSize, (uint16_t * gigabytes), (gigabytes))             \
  OP(BUILT, uint32_t, getCurrentSSCSize, (uint16_t * gigabytes), (gigabytes))                     \
  OP(BUILT, uint32_t, isSSCPolicyWB, (uint8_t * flag), (flag))                                    \
  OP(BUILT, uint32_t, isSSCWriteBackEnabled, (uint8_t * flag), (flag))                            \
  OP(BUILT, uint32_t, isSSCSupportRaid5, (uint8_t * flag), (flag))                                \
  OP(BUILT, uint32_t, isSSCSupportRaid1, (uint8_t * flag), (flag))                                \
  OP(BUILT, uint32_t, isSSCSupportRaid1E, (uint8_t * flag), (flag))                               \
  OP(BUILT, uint32_t, isManualSSCAssociation, (uint8_t * flag), (flag))                           \
  OP(BUILT, uint32_t, getMaxConfigurablePDs, (uint16_t * count), (count))                         \
  /* bool checks: the tag in the comment says which answer a failed fetch gives */                \
  OP(BUILT, bool, isSupportRealTimeScheduler, (), ()) /* false on failure */                      \
  OP(BUILT, uint32_t, downgrade, (), ())                                                        \
  OP(BUILT, bool, isBatteryHWPresent, (), ()) /* false on failure */                              \
  OP(BUILT, uint32_t, isSupportRaid5, (uint8_t * flag), (flag))                                   \
  OP(BUILT, uint32_t, isSupportRaid6, (uint8_t * flag), (flag))                                   \
  OP(BUILT, uint32_t, isQuicklineEnabled, (uint8_t * flag), (flag))                               \
  OP(BUILT, uint32_t, getmemUnCorrectableErrorCount, (uint16_t * count), (count))                 \
  OP(BUILT, uint32_t, getBbuStatus, (VX_BBU_STATUS * status), (status))                           \
  OP(BUILT, uint32_t, isBBUPresent, (uint8_t * flag), (flag))                                     \
  OP(BUILT, uint32_t, isBbuPackPresent, (uint8_t * flag), (flag))                                 \
  OP(BUILT, uint32_t, getBbuFwStatus, (uint32_t * fwStatus), (fwStatus))                          \
  OP(BUILT, uint32_t, getBbuOverallStatus, (uint8_t * status), (status))                          \
  OP(BUILT, uint32_t, getPortCount, (uint8_t * count), (count))                                   \
  OP(BUILT, uint32_t, getPdCount, (uint16_t * count), (count))                                    \
  OP(BUILT, uint32_t, getVdCount, (uint16_t * count), (count))                                    \
  OP(BUILT, uint32_t, setAllCopyback, (uint32_t * value), (value))                              \
  /* a new record (delete[] of its bytes) */                                                      \
  OP(BUILT, uint32_t, getMemScrubPatterns, (VX_MEM_SCRUB_PATTERNS * *patterns), (patterns))       \
  OP(BUILT, uint32_t, setMemScrubPattern, (int32_t pattern, uint8_t mode), (pattern, mode))     \
  /* erase 0 reads the flash's size and bad blocks and changes nothing; any other value */      \
  /* erases the flash */                                                                          \
  OP(BUILT, uint32_t, adpFlashErase, (uint64_t * badBlocks, uint8_t erase, uint64_t * flashSize), \
     (badBlocks, erase, flashSize))                                                               \
  OP(BUILT, uint32_t, adpSetSASAdd, (uint64_t sasAddress, uint8_t gen2), (sasAddress, gen2))    \
  OP(BUILT, uint32_t, isEnhancedRaid1Esupported, (uint8_t * flag), (flag))                        \
  OP(BUILT, uint32_t, getLDSpanList, (uint8_t * *buffer), (buffer))                               \
  OP(BUILT, uint32_t, getMaxHANodes, (uint8_t * count), (count))                                  \
  OP(BUILT, uint32_t, getBIOSBootMode, (uint8_t * mode), (mode))                                  \
  OP(BUILT, uint32_t, setBIOSBootMode, (uint8_t mode), (mode))                                  \
  OP(BUILT, bool, isPointInTimeProgressSupported, (), ()) /* false when nothing is held */        \
  OP(BUILT, bool, isCtrlFlaxoVantorix, (), ()) /* false on failure */                             \
  OP(BUILT, bool, getSupportedRaidLevelsForBV, (uint8_t level), (level))                          \
  OP(BUILT, bool, isCtrlASD, (), ()) /* false on failure */                                       \
  OP(BUILT, uint32_t, getAutoPDCache, (uint8_t * policy), (policy))                               \
  OP(BUILT, uint32_t, setAutoPDCache, (uint8_t * policy, uint8_t persist), (policy, persist))   \
  OP(BUILT, bool, isSupportEnclExt, (), ()) /* false when nothing is held */                      \
  /* stores the reply byte also on failure (then 0) */                                            \
  OP(BUILT, uint32_t, getControllerHA, (uint8_t * mode), (mode))                                  \
  OP(BUILT, uint32_t, setControllerHA, (uint8_t mode), (mode))                                  \
  OP(BUILT, uint32_t, getPeerIsPresent, (uint32_t * flag), (flag))                                \
  OP(BUILT, uint32_t, getPeerIsIncompatible, (uint32_t * flag), (flag))                           \
  OP(BUILT, uint32_t, isHwIncompatible, (uint32_t * flag), (flag))                                \
  OP(BUILT, uint32_t, isFwVersionMismatch, (uint32_t * flag), (flag))                             \
  OP(BUILT, uint32_t, isCtrlPropIncompatible, (uint32_t * flag), (flag))                          \
  OP(BUILT, uint32_t, isExclusiveLDNotSupported, (uint32_t * flag), (flag))                       \
  OP(BUILT, bool, isCtrlInSafeModeBoot, (), ()) /* true on failure */                             \
  /* 1 when a target id of 64 or more exists, and on any failure */                               \
  OP(BUILT, uint8_t, isCtrlhas64VDLimit, (), ())                                                  \
  OP(BUILT, uint32_t, getDomainId, (std::string * domainId), (domainId))                          \
  OP(BUILT, uint32_t, isSecurityKeyMismatch, (uint32_t * flag), (flag))                           \
  OP(BUILT, bool, isNCQSupported, (), ()) /* true on failure */                                   \
  OP(BUILT, bool, isWCESupported, (), ()) /* true on failure */                                   \
  OP(BUILT, uint32_t, getPatrolReadSchedStartTime, (std::tm * start), (start))                    \
  OP(BUILT, bool, isLDExtensionSupported, (), ()) /* false on failure */                          \
  OP(BUILT, uint32_t, setLDRestriction, (uint8_t value), (value))                               \
  OP(BUILT, uint32_t, getLDRestriction, (uint8_t * value), (value))                               \
  OP(BUILT, uint32_t, isDualFwImageSupported, (uint8_t * flag), (flag))                           \
  OP(BUILT, uint32_t, supportsDualImage, (uint8_t * flag), (flag))                                \
  OP(BUILT, uint32_t, isMaintenanceModeSupported, (uint8_t * flag), (flag))                       \
  OP(BUILT, uint32_t, getOnOffProperties2Bit3, (uint8_t * value), (value))                        \
  OP(BUILT, uint32_t, getMaintenanceMode, (uint8_t * mode), (mode))                               \
  OP(BUILT, uint32_t, setMaintenanceMode, (uint8_t mode), (mode))                               \
  OP(BUILT, uint32_t, setOnOffProperties2Bit3, (uint8_t value), (value))                        \
  OP(BUILT, uint32_t, getCtrlMemorySize, (uint16_t * megabytes), (megabytes))                     \
  /* the bit as the result; a failed fetch answers its status */                                  \
  OP(BUILT, uint32_t, isSupportDisableSESMonitoring, (), ())                                      \
  OP(BUILT, uint32_t, getDisableSESMonitoring, (uint8_t * value), (value))                        \
  OP(BUILT, uint32_t, setDisableSESMonitoring, (uint8_t value), (value))                        \
  OP(BUILT, bool, isSupportLimitMaxRateSATA, (), ()) /* true on failure */                        \
  OP(BUILT, uint32_t, getLimitMaxRateSATA3G, (uint8_t * value), (value))                          \
  OP(BUILT, uint32_t, setLimitMaxRateSATA3G, (uint8_t value), (value))                          \
  OP(BUILT, bool, isSupportThermalPollInterval, (), ()) /* true on failure */                     \
  OP(BUILT, uint32_t, setHDDThermalPollInterval, (uint16_t * value), (value))                   \
  OP(BUILT, uint32_t, getHDDThermalPollInterval, (uint16_t * value), (value))                     \
  OP(BUILT, uint32_t, setSSDThermalPollInterval, (uint16_t * value), (value))                   \
  OP(BUILT, uint32_t, getSSDThermalPollInterval, (uint16_t * value), (value))                     \
  OP(BUILT, uint32_t, setJbodWriteCache, (uint8_t * value), (value))                            \
  OP(BUILT, uint32_t, getJbodWriteCache, (uint8_t * value), (value))                              \
  OP(BUILT, uint32_t, sscForceFlush, (uint8_t all, uint16_t value), (all, value))               \
  OP(BUILT, bool, isSupportNVCacheErase, (), ()) /* true on failure */                            \
  OP(BUILT, uint32_t, getsupportPersonalityChange, (uint8_t * value), (value))                    \
  OP(BUILT, uint32_t, getPersonality, (VX_PERSONALITY_INFO * info), (info))                       \
  OP(BUILT, uint32_t, setPersonality, (uint16_t personality, uint16_t profile),                 \
     (personality, profile))                                                                      \
  OP(BUILT, uint32_t, setPersonality, (uint16_t personality), (personality))                    \
  OP(BUILT, bool, isForeignImportSupported, (), ()) /* false on failure */                        \
  OP(BUILT, bool, isLDHideSupported, (), ()) /* false on failure */                               \
  OP(BUILT, bool, isHOQRebuildsupported, (), ()) /* false on failure */                           \
  OP(BUILT, uint32_t, getIOVPrivateInfo, (VX_IOV_PRIVATE_INFO * info), (info))                    \
  OP(BUILT, bool, isDiskCachesupported, (), ()) /* false on failure */                            \
  OP(BUILT, uint32_t, getCurrentConfigSSCSize, (uint64_t * size), (size))                         \
  OP(BUILT, bool, isSupportExtendedSSCSize, (), ()) /* true on failure */                         \
  OP(BUILT, bool, isSupportVxArrayExt, (), ()) /* true on failure */                              \
  OP(BUILT, bool, isSupportDegradedMedia, (), ()) /* true on failure */                           \
  OP(BUILT, uint32_t, setPDDgdDetectionType, (uint8_t value), (value))                          \
  OP(BUILT, uint32_t, getPDDgdDetectionType, (uint8_t * value), (value))                          \
  OP(BUILT, uint32_t, setPDDgdCorrectiveAction, (uint8_t value), (value))                       \
  OP(BUILT, uint32_t, getPDDgdCorrectiveAction, (uint8_t * value), (value))                       \
  OP(BUILT, uint32_t, setPDDgdErrorThreshold, (uint8_t value), (value))                         \
  OP(BUILT, uint32_t, getPDDgdErrorThreshold, (uint8_t * value), (value))                         \
  OP(BUILT, uint32_t, getAdpSASAddress, (uint64_t * address), (address))                          \
  OP(BUILT, bool, isEncryptAlgorithmAES, (), ()) /* false on failure */                           \
  OP(BUILT, bool, isEncryptedMfcSupported, (), ()) /* false on failure */                         \
  OP(BUILT, bool, isImageUploadSupported, (), ()) /* false on failure */                          \
  OP(BUILT, uint32_t, isCacheFlushWVSupported, (uint8_t * flag), (flag))                          \
  OP(BUILT, uint32_t, getCtrlInfoBbu, (uint8_t * supported), (supported))                         \
  OP(BUILT, uint32_t, getWrPolicyDefaultChng, (uint8_t * policy), (policy))                       \
  OP(BUILT, uint32_t, getValidWrPolicyLstChng, (ArrayList<unsigned char> * *codes), (codes))      \
  OP(BUILT, uint32_t, isWritePolicy, (uint8_t * flag), (flag))                                    \
  OP(BUILT, bool, isTransportReadySupported, (), ()) /* false on failure */                       \
  OP(BUILT, uint32_t, isLargeQDSupported, (uint32_t * flag), (flag))                              \
  OP(BUILT, uint32_t, getLargeQDepth, (uint8_t * value), (value))                                 \
  OP(BUILT, uint32_t, setLargeQDepth, (uint8_t value), (value))                                 \
  OP(BUILT, uint32_t, setFirmwareDebug, (uint16_t code, uint8_t action, uint64_t value),        \
     (code, action, value))                                                                       \
  OP(BUILT, bool, isParallelPDFwUpdateSupported, (), ()) /* false on failure */                   \
  OP(BUILT, bool, isSDSsupported, (), ())                                                         \
  OP(BUILT, bool, isJBODPersonalitysupported, (), ())                                             \
  OP(BUILT, uint32_t, getAutoConfigParam, (VX_AUTO_CONFIG_PARAMS * params, uint8_t a, uint8_t b), \
     (params, a, b))                                                                              \
  OP(BUILT, uint32_t, setAutoConfigParam, (VX_AUTO_CONFIG_PARAMS * params, uint8_t persist),    \
     (params, persist))                                                                           \
  OP(BUILT, uint32_t, setEPDPrStatus, (uint8_t value), (value))                                 \
  OP(BUILT, uint32_t, getNumVFsEnabled, (uint8_t * count), (count))                               \
  OP(BUILT, uint32_t, getOOBInfo, (uint8_t * flag, uint16_t * first, uint16_t * second, uint8_t selector), \
     (flag, first, second, selector))                                                             \
  OP(BUILT, uint32_t, setOOBInfo, (uint8_t flag, uint16_t first, uint16_t second),              \
     (flag, first, second))                                                                       \
  OP(BUILT, bool, isSupportExtLDAllowedOps, (), ()) /* false on failure */                        \
  OP(BUILT, bool, isSnapDumpSupported, (), ()) /* false on failure */                             \
  OP(BUILT, uint32_t, getEnableSnapDump, (uint8_t * value), (value))                              \
  OP(BUILT, uint32_t, setEnableSnapDump, (uint8_t value), (value))                                \
  OP(BUILT, uint32_t, getSnapDumpInfo, (uint8_t * saveCount, uint8_t * delayOcr), (saveCount, delayOcr)) \
  OP(BUILT, uint32_t, setSnapDumpInfo, (uint8_t saveCount, uint8_t delayOcr), (saveCount, delayOcr)) \
  OP(BUILT, uint32_t, getSnapDumpHDR, (void *buffer, uint32_t length), (buffer, length))          \
  OP(BUILT, uint32_t, getSnapDumpData, (void *buffer, uint8_t id, uint32_t offset, uint32_t length), \
     (buffer, id, offset, length))                                                                \
  OP(BUILT, uint32_t, getScsiUnmap, (uint8_t * value), (value))                                   \
  OP(BUILT, uint32_t, setScsiUnmap, (uint8_t value), (value))                                   \
  OP(BUILT, uint32_t, getSecureBootDetails, (json::Object & section), (section))                \
  OP(BUILT, bool, isClearSnapDumpSupported, (), ()) /* false on failure */                        \
  OP(BUILT, bool, isOnDemandSnapDumpSupported, (), ()) /* false on failure */                     \
  OP(BUILT, uint32_t, isPCIESupported, (uint8_t * flag), (flag))                                  \
  OP(BUILT, uint32_t, setFirmwareBasedDeviceOrdering, (uint8_t value), (value))                 \
  OP(BUILT, uint32_t, getFirmwareBasedDeviceOrdering, (uint8_t * value), (value))                 \
  /* the cache-protection flash's bad-block count and size (MB), asked in the form that */      \
  /* erases nothing: the one way a show command reaches the flash */                          \
  OP(BUILT, uint32_t, queryCacheFlash, (uint64_t * badBlocks, uint64_t * flashSize),              \
     (badBlocks, flashSize))                                                                      \
  /* the manufacturing defaults into the caller's copy, zeroed when they cannot be had */       \
  OP(BUILT, uint32_t, copyMfcDefaults, (VX_MFC_DEFAULTS * copy), (copy))                          \
  /* the controller information, held once read, into the caller's copy (zeroed when it */      \
  /* cannot be had) */                                                                          \
  OP(BUILT, uint32_t, copyCtrlInfo, (VX_CTRL_INFO * copy), (copy))                                \
  /* the battery's records read afresh into the caller's (zeroed first), and its properties */  \
  /* written; the held copies stay as they are */                                              \
  OP(BUILT, uint32_t, readBbuDesignInfo, (VX_BBU_DESIGN_INFO * info), (info))                     \
  OP(BUILT, uint32_t, readBbuProperties, (VX_BBU_PROPERTIES * properties), (properties))          \
  OP(BUILT, uint32_t, readBbuCapacityInfo, (VX_BBU_CAPACITY_INFO * info), (info))                 \
  OP(BUILT, uint32_t, writeBbuProperties, (VX_BBU_PROPERTIES * properties), (properties))          \
  /* the extended manufacturing page (board and battery data) read afresh, zeroed first */      \
  OP(BUILT, uint32_t, readMfgPageExt, (VX_MFC_MFG_2 * page), (page))                              \
  /* the controller's records read afresh into the caller's (zeroed first); the held copies */  \
  /* stay as they are */                                                                       \
  OP(BUILT, uint32_t, readMfcDefaults, (VX_MFC_DEFAULTS * defaults), (defaults))                  \
  OP(BUILT, uint32_t, readCtrlProperties, (VX_CTLR_PROP * properties), (properties))              \
  OP(BUILT, uint32_t, readCtrlTime, (VX_CTRL_TIME * time), (time))                                \
  OP(BUILT, uint32_t, readPowerMonitor, (VX_CTRL_POWER * power), (power))                      \
  /* the devices behind the controller, through the pass-through frames (target ids above */    \
  /* 255 are refused, nothing sent): an expander PHY's SMP DISCOVER response into room bytes, */ \
  /* a device's RECEIVE DIAGNOSTIC RESULTS page into allocation bytes, the entries its primary */ \
  /* or grown defect list counts (written on success), and one SCSI command of a device's */     \
  /* firmware download, its CDB the caller's */                                                   \
  OP(BUILT, uint32_t, discoverExpanderPhy,                                                        \
     (uint64_t sasAddress, uint8_t phy, uint8_t * response, uint32_t room),                       \
     (sasAddress, phy, response, room))                                                           \
  OP(BUILT, uint32_t, readDiagnosticPage,                                                         \
     (uint16_t deviceId, uint8_t page, uint16_t allocation, uint8_t * data),                      \
     (deviceId, page, allocation, data))                                                          \
  OP(BUILT, uint32_t, readDefectCount, (uint16_t deviceId, bool grown, uint32_t * defects),      \
     (deviceId, grown, defects))                                                                  \
  OP(BUILT, uint32_t, deviceFirmwareCommand,                                                      \
     (uint16_t deviceId, bool toDevice, const uint8_t *cdb, uint8_t cdbLength, uint8_t *data,     \
      uint32_t length),                                                                           \
     (deviceId, toDevice, cdb, cdbLength, data, length))
