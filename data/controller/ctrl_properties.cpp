// Getters of the controller properties (VX_CTLR_PROP). Each row of the table is one getter:
// its output type, how the value comes out of the record, and its exiting trace line.
#include "data/controller/adapter_data_vki_impl.h"

// Value sources over a record p.
#define PROP_FIELD(field) p.field
// Folds every nonzero value to 1, so a field holding 4 is answered as 1 and callers can compare
// with 0 and 1 only.
#define PROP_NONZERO(field) (p.field != 0 ? 1 : 0)
// Each source macro names a record p that it does not declare. It compiles only where a
// VX_CTLR_PROP called p is in scope, which the lambda in PROPERTY_GETTER provides.
#define PROP_BIT(bit) bitOf(p.on_off_properties, bit)
// For bits that record the opposite of what the getter reports. The subtraction gives a proper
// flag only while bitOf answers 0 or 1: a set LD_RESTRICTION_OFF bit makes getLDRestriction answer
// 0, and a clear one makes it answer 1.
#define PROP_BIT_INVERTED(bit) (1 - bitOf(p.on_off_properties, bit))
#define PROP2_BIT(bit) bitOf(p.on_off_properties2, bit)
// The same inversion on the second flag word: with UNMAP_DISABLED set, getScsiUnmap answers 0. The
// two words are separate fields, so a bit constant has to be paired with the macro of its own word
// (PROP_ or PROP2_).
#define PROP2_BIT_INVERTED(bit) (1 - bitOf(p.on_off_properties2, bit))
// Reads one raw byte of the record by its offset, without a field name. It depends on the exact
// layout of VX_CTLR_PROP: a field inserted before the offset would silently change what is read.
// The cast binds before the index, so the offset counts bytes and not whole records.
#define PROP_BYTE(offset) reinterpret_cast<const uint8_t *>(&p)[offset]

// The columns are member name, output type, value source and the CtrlExitLine that picks the
// closing trace. The output type has to match the member's declaration. Three rows unpack
// pd_degraded_settings in place: bits 0-1 are the detection type, bit 2 the corrective action and
// bits 4-5 the error threshold. A byte of 0x35 (0011 0101) therefore gives 1, 1 and 3. Bits 3, 6
// and 7 are not reported by these rows.
#define PROPERTY_GETTERS(G)                                                                       \
  G(getRebuildRate, uint8_t, PROP_FIELD(rebuild_rate), Plain)                                     \
  G(getseqNum, uint16_t, PROP_FIELD(seq_num), Plain)                                              \
  G(getpredFailPollInterval, uint16_t, PROP_FIELD(pred_fail_poll_interval), Plain)                \
  G(getintThrottleCount, uint16_t, PROP_FIELD(intr_throttle_count), Plain)                        \
  G(getintThrottleTimeUs, uint16_t, PROP_FIELD(intr_throttle_time_us), Plain)                     \
  G(getpatrolReadRate, uint8_t, PROP_FIELD(patrol_read_rate), Plain)                              \
  G(getbgiRate, uint8_t, PROP_FIELD(bgi_rate), Plain)                                             \
  G(getccRate, uint8_t, PROP_FIELD(cc_rate), Plain)                                               \
  G(getreconRate, uint8_t, PROP_FIELD(recon_rate), Plain)                                         \
  G(getcacheFlushInterval, uint8_t, PROP_FIELD(cache_flush_interval), Plain)                      \
  G(getspinupDriveCount, uint8_t, PROP_FIELD(spinup_drive_count), Plain)                          \
  G(getspinupDelay, uint8_t, PROP_FIELD(spinup_delay), Plain)                                     \
  G(getclusterState, uint8_t, PROP_NONZERO(cluster_enable), Plain)                                \
  G(getcoercionMode, uint8_t, PROP_FIELD(coercion_mode), Plain)                                   \
  G(getautoRbldState, uint8_t, PROP_FIELD(auto_rebuild), Plain)                                   \
  G(getBatteryWarningState, uint8_t, PROP_FIELD(battery_warning), Plain)                          \
  G(getEccBucketSize, uint8_t, PROP_FIELD(ecc_bucket_size), Plain)                                \
  G(getEccBucketLeakRate, uint16_t, PROP_FIELD(ecc_bucket_leak_rate), Plain)                      \
  G(getAbortCCOnError, uint8_t, PROP_FIELD(abort_cc_on_error), Plain)                             \
  G(getautoDetectBackPlaneState, uint8_t, PROP_FIELD(auto_detect_backplane), Plain)               \
  G(getCopyBackState, uint32_t, PROP_BIT(VX_CTLR_PROP_BIT_COPYBACK), Plain)                       \
  G(getJBODState, uint32_t, PROP_BIT(VX_CTLR_PROP_BIT_JBOD), Plain)                               \
  G(getCacheBypassState, uint32_t, PROP_BIT(VX_CTLR_PROP_BIT_CACHE_BYPASS), Plain)                \
  G(getSMARTCopyBackState, uint32_t, PROP_BIT(VX_CTLR_PROP_BIT_SMART_COPYBACK), Plain)            \
  G(getSSDSMARTCopyBackState, uint32_t, PROP_BIT(VX_CTLR_PROP_BIT_SSD_SMART_COPYBACK), Plain)     \
  G(getEnableSpinDnUnconfState, uint32_t, PROP_BIT(VX_CTLR_PROP_BIT_SPIN_DOWN_UNCONF), Plain)     \
  G(getDisableSpinDnHSState, uint32_t, PROP_BIT(VX_CTLR_PROP_BIT_HS_SPIN_DOWN_DISABLED), Plain)   \
  G(getSpinDownTime, uint16_t, PROP_FIELD(spin_down_time), WithStatus)                            \
  G(getLoadBalanceState, uint32_t, PROP_FIELD(load_balance_mode), Plain)                          \
  G(getUseFDEOnlyEncrypt, uint32_t, PROP_BIT(VX_CTLR_PROP_BIT_FDE_ONLY_ENCRYPT), Plain)           \
  G(getNCQState, uint32_t, PROP_BIT(VX_CTLR_PROP_BIT_NCQ), Plain)                                 \
  G(getMaintPDFailHistState, uint8_t, PROP_FIELD(maint_pd_fail_history), Plain)                   \
  G(getSSDPatrolReadState, uint8_t, PROP_BIT(VX_CTLR_PROP_BIT_SSD_PATROL_READ), Plain)            \
  G(getAutoEnhancedImportState, uint32_t, PROP_BIT(VX_CTLR_PROP_BIT_AUTO_ENHANCED_IMPORT), Plain) \
  G(getPrCorrectUncfgdAreas, uint32_t, PROP_BIT(VX_CTLR_PROP_BIT_PR_CORRECT_UNCFGD), Plain)       \
  G(getRestoreHotSpareOnInsertState, uint8_t, PROP_FIELD(restore_hot_spare_on_insert), Plain)     \
  G(getOnlineCtrlResetState, uint8_t, PROP_BIT(VX_CTLR_PROP_BIT_OCR_DISABLED), Plain)             \
  G(getBootWithPinnedCacheState, uint8_t, PROP_BIT(VX_CTLR_PROP_BIT_BOOT_WITH_PINNED_CACHE), Plain) \
  G(getImmediateIO, uint8_t, PROP_BIT(VX_CTLR_PROP_BIT_IMMEDIATE_IO), Plain)                      \
  G(getDriveActivityLED, uint8_t, PROP_BIT(VX_CTLR_PROP_BIT_DRIVE_ACTIVITY_LED), Plain)           \
  G(getFlushWriteVerify, uint8_t, PROP_BIT(VX_CTLR_PROP_BIT_FLUSH_WRITE_VERIFY), Plain)           \
  G(getLargeIOSupport, uint8_t, PROP2_BIT(VX_CTLR_PROP2_BIT_LARGE_IO), Plain)                     \
  G(getExposeEnclDevicesState, uint8_t, PROP_FIELD(expose_encl_devices), Plain)                   \
  G(getDefaultSnapshotSpace, uint8_t, PROP_FIELD(default_snapshot_space), Plain)                  \
  G(getDefaultViewSpace, uint8_t, PROP_BYTE(36), Plain)                                           \
  G(getAutoSnapshotSpace, uint8_t, PROP_BYTE(36), Plain)                                          \
  G(getPreventPIImport, uint8_t, PROP_BIT(VX_CTLR_PROP_BIT_PREVENT_PI_IMPORT), Plain)             \
  G(getPreventEnablePI, uint8_t, PROP_BIT(VX_CTLR_PROP_BIT_PREVENT_ENABLE_PI), Plain)             \
  G(getfailPdOnSmartError, uint8_t, PROP_BIT(VX_CTLR_PROP_BIT_FAIL_PD_ON_SMART_ERROR), Plain)     \
  G(getConfigAutoBalance, uint32_t, PROP_BIT(VX_CTLR_PROP_BIT_CONFIG_AUTO_BALANCE), Plain)        \
  G(getUseGlobalSparesForEmergency, uint8_t, PROP_BIT(VX_CTLR_PROP_BIT_GLOBAL_SPARES_EMERGENCY), Plain) \
  G(getUseUnconfGoodForEmergency, uint8_t, PROP_BIT(VX_CTLR_PROP_BIT_UGOOD_EMERGENCY), Plain)     \
  G(getUseEmergencySparesForSMARTer, uint8_t, PROP_BIT(VX_CTLR_PROP_BIT_EMERGENCY_FOR_SMARTER), Plain) \
  G(getDefaultLDPSPolicy, uint8_t, PROP_FIELD(default_ld_ps_policy), Plain)                       \
  G(getDisableLDPSInterval, uint8_t, PROP_FIELD(disable_ld_ps_interval), Plain)                   \
  G(getDisableLdPsTime, uint16_t, PROP_FIELD(disable_ld_ps_time), Plain)                          \
  G(getSpinUpEncDrvCnt, uint8_t, PROP_FIELD(spinup_encl_drive_count), Plain)                      \
  G(getSpinUpEncDelay, uint8_t, PROP_FIELD(spinup_encl_delay), Plain)                             \
  G(getForceSGPIO, uint8_t, PROP_BIT(VX_CTLR_PROP_BIT_FORCE_SGPIO), Plain)                        \
  G(getLDRestriction, uint8_t, PROP_BIT_INVERTED(VX_CTLR_PROP_BIT_LD_RESTRICTION_OFF), Plain)     \
  G(getOnOffProperties2Bit3, uint8_t, PROP2_BIT(VX_CTLR_PROP2_BIT_3), None)                       \
  G(getDisableSESMonitoring, uint8_t, PROP_BIT(VX_CTLR_PROP_BIT_SES_MONITORING_DISABLED), Plain)  \
  G(getLimitMaxRateSATA3G, uint8_t, PROP_BIT(VX_CTLR_PROP_BIT_LIMIT_SATA_3G), Plain)              \
  G(getHDDThermalPollInterval, uint16_t, PROP_FIELD(hdd_thermal_poll_interval), Plain)            \
  G(getSSDThermalPollInterval, uint16_t, PROP_FIELD(ssd_thermal_poll_interval), Plain)            \
  G(getJbodWriteCache, uint8_t, PROP_FIELD(jbod_write_cache), Plain)                              \
  G(getPDDgdDetectionType, uint8_t, (p.pd_degraded_settings & 3), Plain)                          \
  G(getPDDgdCorrectiveAction, uint8_t, ((p.pd_degraded_settings >> 2) & 1), Plain)                \
  G(getPDDgdErrorThreshold, uint8_t, ((p.pd_degraded_settings >> 4) & 3), Plain)                  \
  G(getLargeQDepth, uint8_t, PROP2_BIT(VX_CTLR_PROP2_BIT_LARGE_QD), Plain)                        \
  G(getEnableSnapDump, uint8_t, PROP2_BIT(VX_CTLR_PROP2_BIT_SNAPDUMP), Plain)                     \
  G(getScsiUnmap, uint8_t, PROP2_BIT_INVERTED(VX_CTLR_PROP2_BIT_UNMAP_DISABLED), Plain)           \
  G(getFirmwareBasedDeviceOrdering, uint8_t, PROP2_BIT(VX_CTLR_PROP2_BIT_FW_DEVICE_ORDERING), Plain) \
  G(getSesMultiPathCfg, uint8_t, PROP2_BIT(VX_CTLR_PROP2_BIT_SES_MULTIPATH), None)

// Turns one row into one member. The row for getRebuildRate becomes uint32_t
// AdapterDataVki::getRebuildRate(uint8_t *out), with the name also passed as text for tracing. The
// work is left to answer, which receives the loader getVxCtlrProp, the held record ctlrProp_, the
// caller's pointer and a lambda that extracts the value. The lambda's parameter must stay named p,
// since the value sources refer to it by that name. It captures nothing, so a value source can use
// only the record and constants.
#define PROPERTY_GETTER(name, type, value, exitLine)                                              \
  uint32_t AdapterDataVki::name(type *out) {                                                      \
    return answer(#name, &AdapterDataVki::getVxCtlrProp, ctlrProp_, out,                          \
                  [](const VX_CTLR_PROP &p) { return value; }, CtrlExitLine::exitLine);           \
  }
// Defines all the getters of the table at this point. A new getter needs a row above and a
// matching declaration in the class; without the declaration the expansion does not compile. The
// generating macro is dropped straight after, so it cannot be used further down.
PROPERTY_GETTERS(PROPERTY_GETTER)
#undef PROPERTY_GETTER

uint32_t AdapterDataVki::getSecureAllPDs() {
  // Hands back no property value: it has no output parameter, and its result is just the status of
  // loading the controller properties.
  CTRL_ENTER("getSecureAllPDs");
  return getVxCtlrProp();
}

uint32_t AdapterDataVki::setEnableSnapDump(uint8_t value) {
  // The edit is passed as a function, so changeProperties decides on which record and when it
  // runs. The value is captured by copy and does not depend on this call's argument staying alive.
  return changeProperties("setEnableSnapDump", [value](VX_CTLR_PROP &p) {
    // Replaces the one bit and keeps the rest of the word, which holds unrelated settings such as
    // large IO and device ordering. It is the same bit that getEnableSnapDump reads, so the two
    // must keep using the same constant.
    p.on_off_properties2 = withBit(p.on_off_properties2, VX_CTLR_PROP2_BIT_SNAPDUMP, value);
  });
}

// No property of the record answers it yet: the member only makes sure the record is held.
uint32_t AdapterDataVki::getSecurityKeyPerPD(uint8_t *) {
  // The output parameter is unnamed and never written, not even when the status is 0, so a caller
  // must not read a value from it after the call.
  CTRL_ENTER("getSecurityKeyPerPD");
  const uint32_t status = getVxCtlrProp();
  CTRL_EXIT_RC("getSecurityKeyPerPD", status);
  return status;
}
