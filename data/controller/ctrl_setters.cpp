// Setters of the controller data. Batched setters change the held controller properties or
// BIOS data and mark them changed (end...Update writes them); the others send their own
// request at once. A setter whose record cannot be fetched answers the fetch's status and
// changes nothing.
#include <cstddef>
#include <cstring>

#include "core/list.h"
#include "data/controller/adapter_data_vki_impl.h"
#include "model/physical_device.h"
#include "model/vd_id.h"
#include "model/virtual_disk.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_ld_list.h"

namespace {

// Changes one bit and keeps the rest: word 5 with bit 1 on gives 7, and 7 with bit 0 off gives 6.
// The bit number must be below 32 for the shift to be defined.
inline uint32_t withBit(uint32_t word, unsigned bit, bool on) {
  return on ? (word | (1u << bit)) : (word & ~(1u << bit));
}

// The work is done in 32 bits and then narrowed, so a bit number of 16 or more would be lost
// without notice.
inline uint16_t withBit16(uint16_t word, unsigned bit, bool on) {
  return static_cast<uint16_t>(withBit(word, bit, on));
}

// Byte 36 is the low byte of on_off_properties2: the snapshot spaces share it with the switch
// bits 0-7 there, as the getters read it.
void putByte36(VX_CTLR_PROP &p, uint32_t value) {
  // Writes the whole byte through the field's offset, so all eight low bits are replaced at once
  // while the other byte of the word is kept.
  uint8_t *bytes = reinterpret_cast<uint8_t *>(&p);
  bytes[offsetof(VX_CTLR_PROP, on_off_properties2)] = static_cast<uint8_t>(value);
}

}  // namespace

// The common path of the batched property setters: make sure the record is held, let the given
// function change it in place, then mark it. The change is a plain function pointer, so a lambda
// passed here cannot capture anything, and whatever it needs has to fit into the one 32-bit value.
uint32_t AdapterDataVki::changeProperties(const char *name, void (*change)(VX_CTLR_PROP &, uint32_t),
                                          uint32_t value) {
  CTRL_ENTER(name);
  const uint32_t status = getVxCtlrProp();
  if (status != 0) return status;
  // A fetch can answer 0 and still leave no record to change, so this is tested separately before
  // the dereference.
  if (!ctlrProp_.held()) return kStatusFailure;
  change(*ctlrProp_.get(), value);
  // Set only after the change has been made. The earlier returns leave the mark as it was, so a
  // failed setter does not cause a write, nor does it cancel one already due.
  propertiesChanged_ = 1;
  CTRL_EXIT_RC(name, 0);
  return 0;
}

// The same path for the BIOS data, with its own record and its own mark, so that changes to one
// record do not cause a write of the other.
uint32_t AdapterDataVki::changeBiosData(const char *name, void (*change)(VX_BIOS_DATA &, uint32_t),
                                        uint32_t value) {
  CTRL_ENTER(name);
  const uint32_t status = getBIOSData();
  if (status != 0) return status;
  if (!biosData_.held()) return kStatusFailure;
  change(*biosData_.get(), value);
  biosChanged_ = 1;
  CTRL_EXIT_RC(name, 0);
  return 0;
}

// Whole fields of the properties: (member, argument type, field). The value is stored as given.
#define FIELD_SETTERS_BY_POINTER(S)                                                               \
  S(setRebuildRate, uint8_t, rebuild_rate)                                                        \
  S(setseqNum, uint16_t, seq_num)                                                                 \
  S(setpredFailPollInterval, uint16_t, pred_fail_poll_interval)                                   \
  S(setintThrottleCount, uint16_t, intr_throttle_count)                                           \
  S(setintThrottleTimeUs, uint16_t, intr_throttle_time_us)                                        \
  S(setpatrolReadRate, uint8_t, patrol_read_rate)                                                 \
  S(setbgiRate, uint8_t, bgi_rate)                                                                \
  S(setccRate, uint8_t, cc_rate)                                                                  \
  S(setreconRate, uint8_t, recon_rate)                                                            \
  S(setcacheFlushInterval, uint8_t, cache_flush_interval)                                         \
  S(setspinupDriveCount, uint8_t, spinup_drive_count)                                             \
  S(setspinupDelay, uint8_t, spinup_delay)                                                        \
  S(setcoercionMode, uint8_t, coercion_mode)                                                      \
  S(setautoRbldState, uint8_t, auto_rebuild)                                                      \
  S(setExposeEnclDevicesState, uint8_t, expose_encl_devices)                                      \
  S(setMaintPDFailHistState, uint8_t, maint_pd_fail_history)                                      \
  S(setautoDetectBackPlaneState, uint8_t, auto_detect_backplane)                                  \
  S(setHDDThermalPollInterval, uint16_t, hdd_thermal_poll_interval)                               \
  S(setSSDThermalPollInterval, uint16_t, ssd_thermal_poll_interval)                               \
  S(setJbodWriteCache, uint8_t, jbod_write_cache)

// These take the argument by value and so have no null case; otherwise they work like the list
// above. Both lists share the path through changeProperties, and only the member, the type and the
// field differ.
#define FIELD_SETTERS_BY_VALUE(S)                                                                 \
  S(setclusterState, uint8_t, cluster_enable)                                                     \
  S(setBatteryWarningState, uint8_t, battery_warning)                                             \
  S(setEccBucketSize, uint8_t, ecc_bucket_size)                                                   \
  S(setEccBucketLeakRate, uint16_t, ecc_bucket_leak_rate)                                         \
  S(setRestoreHotSpareOnInsertState, uint8_t, restore_hot_spare_on_insert)                        \
  S(setAbortCCOnError, uint8_t, abort_cc_on_error)                                                \
  S(setDefaultSnapshotSpace, uint8_t, default_snapshot_space)                                     \
  S(setSpinDownTime, uint16_t, spin_down_time)                                                    \
  S(setDefaultLDPSPolicy, uint8_t, default_ld_ps_policy)                                          \
  S(setDisableLDPSInterval, uint8_t, disable_ld_ps_interval)                                      \
  S(setDisableLdPsTime, uint16_t, disable_ld_ps_time)                                             \
  S(setSpinUpEncDrvCnt, uint8_t, spinup_encl_drive_count)                                         \
  S(setSpinUpEncDelay, uint8_t, spinup_encl_delay)

// Generates one setter for each row of the list. The pointer is tested and read before the record
// is fetched, so a null argument changes nothing. The value travels as 32 bits and is cast back to
// the type of the argument, which loses nothing for the 8 and 16-bit types listed.
#define FIELD_SETTER_BY_POINTER(name, type, field)                                                \
  uint32_t AdapterDataVki::name(type *value) {                                                    \
    if (value == nullptr) return kStatusFailure;                                                  \
    return changeProperties(                                                                      \
        #name, [](VX_CTLR_PROP &p, uint32_t v) { p.field = static_cast<type>(v); }, *value);      \
  }
// The lambda names the field directly and captures nothing, which is what lets it convert to the
// function pointer that changeProperties takes.
#define FIELD_SETTER_BY_VALUE(name, type, field)                                                  \
  uint32_t AdapterDataVki::name(type value) {                                                     \
    return changeProperties(                                                                      \
        #name, [](VX_CTLR_PROP &p, uint32_t v) { p.field = static_cast<type>(v); }, value);       \
  }
// The definitions come into being here. A new whole-field setter needs one row in the list that
// fits its argument, and its declaration in the class.
FIELD_SETTERS_BY_POINTER(FIELD_SETTER_BY_POINTER)
FIELD_SETTERS_BY_VALUE(FIELD_SETTER_BY_VALUE)
#undef FIELD_SETTER_BY_POINTER
#undef FIELD_SETTER_BY_VALUE

// One bit of on_off_properties from the argument's lowest bit: (member, argument type, bit).
#define BIT_SETTERS_BY_POINTER(S)                                                                 \
  S(setCopyBackState, uint32_t, VX_CTLR_PROP_BIT_COPYBACK)                                        \
  S(setSMARTCopyBackState, uint32_t, VX_CTLR_PROP_BIT_SMART_COPYBACK)                             \
  S(setPrCorrectUncfgdAreas, uint32_t, VX_CTLR_PROP_BIT_PR_CORRECT_UNCFGD)                        \
  S(setUseFDEOnlyEncrypt, uint32_t, VX_CTLR_PROP_BIT_FDE_ONLY_ENCRYPT)                            \
  S(setSSDSMARTCopyBackState, uint32_t, VX_CTLR_PROP_BIT_SSD_SMART_COPYBACK)                      \
  S(setJBODState, uint32_t, VX_CTLR_PROP_BIT_JBOD)                                                \
  S(setCacheBypassState, uint32_t, VX_CTLR_PROP_BIT_CACHE_BYPASS)                                 \
  S(setPreventEnablePI, uint8_t, VX_CTLR_PROP_BIT_PREVENT_ENABLE_PI)                              \
  S(setPreventPIImport, uint8_t, VX_CTLR_PROP_BIT_PREVENT_PI_IMPORT)                              \
  S(setUseGlobalSparesForEmergency, uint8_t, VX_CTLR_PROP_BIT_GLOBAL_SPARES_EMERGENCY)            \
  S(setUseUnconfGoodForEmergency, uint8_t, VX_CTLR_PROP_BIT_UGOOD_EMERGENCY)                      \
  S(setUseEmergencySparesForSMARTer, uint8_t, VX_CTLR_PROP_BIT_EMERGENCY_FOR_SMARTER)             \
  S(setForceSGPIO, uint8_t, VX_CTLR_PROP_BIT_FORCE_SGPIO)                                         \
  S(setfailPdOnSmartError, uint8_t, VX_CTLR_PROP_BIT_FAIL_PD_ON_SMART_ERROR)

#define BIT_SETTERS_BY_VALUE(S)                                                                   \
  S(setNCQState, uint32_t, VX_CTLR_PROP_BIT_NCQ)                                                  \
  S(setSSDPatrolReadState, uint8_t, VX_CTLR_PROP_BIT_SSD_PATROL_READ)                             \
  S(setEnableSpinDnUnconfState, uint32_t, VX_CTLR_PROP_BIT_SPIN_DOWN_UNCONF)                      \
  S(setAutoEnhancedImportState, uint32_t, VX_CTLR_PROP_BIT_AUTO_ENHANCED_IMPORT)                  \
  S(setOnlineCtrlResetState, uint8_t, VX_CTLR_PROP_BIT_OCR_DISABLED)                              \
  S(setBootWithPinnedCacheState, uint8_t, VX_CTLR_PROP_BIT_BOOT_WITH_PINNED_CACHE)                \
  S(setDisableSpinDnHSState, uint32_t, VX_CTLR_PROP_BIT_HS_SPIN_DOWN_DISABLED)                    \
  S(setUseDiskActivityForLocate, uint8_t, VX_CTLR_PROP_BIT_DISK_ACTIVITY_LOCATE)                  \
  S(setConfigAutoBalance, uint32_t, VX_CTLR_PROP_BIT_CONFIG_AUTO_BALANCE)                         \
  S(setFlushWriteVerify, uint8_t, VX_CTLR_PROP_BIT_FLUSH_WRITE_VERIFY)                            \
  S(setImmediateIO, uint8_t, VX_CTLR_PROP_BIT_IMMEDIATE_IO)                                       \
  S(setLimitMaxRateSATA3G, uint8_t, VX_CTLR_PROP_BIT_LIMIT_SATA_3G)                               \
  S(setDriveActivityLED, uint8_t, VX_CTLR_PROP_BIT_DRIVE_ACTIVITY_LED)                            \
  S(setDisableSESMonitoring, uint8_t, VX_CTLR_PROP_BIT_SES_MONITORING_DISABLED)

#define BIT_SETTER_BY_POINTER(name, type, bit)                                                    \
  uint32_t AdapterDataVki::name(type *value) {                                                    \
    if (value == nullptr) return kStatusFailure;                                                  \
    return changeProperties(                                                                      \
        #name,                                                                                    \
        [](VX_CTLR_PROP &p, uint32_t v) { p.on_off_properties = withBit(p.on_off_properties, bit, (v & 1) != 0); }, \
        *value);                                                                                  \
  }
#define BIT_SETTER_BY_VALUE(name, type, bit)                                                      \
  uint32_t AdapterDataVki::name(type value) {                                                     \
    return changeProperties(                                                                      \
        #name,                                                                                    \
        [](VX_CTLR_PROP &p, uint32_t v) { p.on_off_properties = withBit(p.on_off_properties, bit, (v & 1) != 0); }, \
        value);                                                                                   \
  }
BIT_SETTERS_BY_POINTER(BIT_SETTER_BY_POINTER)
BIT_SETTERS_BY_VALUE(BIT_SETTER_BY_VALUE)
#undef BIT_SETTER_BY_POINTER
#undef BIT_SETTER_BY_VALUE

// One bit of on_off_properties2 from the argument's lowest bit.
#define BIT2_SETTERS(S)                                                                           \
  S(setLargeIOSupport, VX_CTLR_PROP2_BIT_LARGE_IO)                                                \
  S(setLargeQDepth, VX_CTLR_PROP2_BIT_LARGE_QD)                                                   \
  S(setSesMultiPathCfg, VX_CTLR_PROP2_BIT_SES_MULTIPATH)                                          \
  S(setOnOffProperties2Bit3, VX_CTLR_PROP2_BIT_3)                                                 \
  S(setFirmwareBasedDeviceOrdering, VX_CTLR_PROP2_BIT_FW_DEVICE_ORDERING)
#define BIT2_SETTER(name, bit)                                                                    \
  uint32_t AdapterDataVki::name(uint8_t value) {                                                  \
    return changeProperties(                                                                      \
        #name,                                                                                    \
        [](VX_CTLR_PROP &p, uint32_t v) { p.on_off_properties2 = withBit16(p.on_off_properties2, bit, (v & 1) != 0); }, \
        value);                                                                                   \
  }
BIT2_SETTERS(BIT2_SETTER)
#undef BIT2_SETTER

// The bit means "limited": MAX (0) sets it.
uint32_t AdapterDataVki::setLDRestriction(uint8_t value) {
  return changeProperties("setLDRestriction", [](VX_CTLR_PROP &p, uint32_t v) {
    // The sense is reversed and the whole value counts: 0 sets the bit, while 1, 2 or any other
    // value clears it.
    p.on_off_properties = withBit(p.on_off_properties, VX_CTLR_PROP_BIT_LD_RESTRICTION_OFF, v == 0);
  }, value);
}

// The bit means "unmap disabled".
uint32_t AdapterDataVki::setScsiUnmap(uint8_t value) {
  return changeProperties("setScsiUnmap", [](VX_CTLR_PROP &p, uint32_t v) {
    // Reversed in the same way: 0 sets the "disabled" bit, and any other value clears it and so
    // allows unmap.
    p.on_off_properties2 = withBit16(p.on_off_properties2, VX_CTLR_PROP2_BIT_UNMAP_DISABLED, v == 0);
  }, value);
}

// Moves three bits with one argument. The general copyback bit goes opposite to the two SMART
// ones: 1 clears the first and sets the others, 0 does the reverse. Any nonzero value counts as
// on, whereas the single-bit setters look at the lowest bit only, so 2 is on here and off there.
uint32_t AdapterDataVki::setAllCopyback(uint32_t *value) {
  if (value == nullptr) return kStatusFailure;
  return changeProperties("setAllCopyback", [](VX_CTLR_PROP &p, uint32_t v) {
    // Each step works on the result of the one before, and the record is assigned once at the end,
    // so the other bits of the word are kept.
    uint32_t word = withBit(p.on_off_properties, VX_CTLR_PROP_BIT_COPYBACK, v == 0);
    word = withBit(word, VX_CTLR_PROP_BIT_SMART_COPYBACK, v != 0);
    p.on_off_properties = withBit(word, VX_CTLR_PROP_BIT_SSD_SMART_COPYBACK, v != 0);
  }, *value);
}

// 1 is load balancing on (field 0), 0 off (field 1); another value leaves the field but still
// marks the record changed.
uint32_t AdapterDataVki::setLoadBalanceState(uint32_t *value) {
  if (value == nullptr) return kStatusFailure;
  return changeProperties("setLoadBalanceState", [](VX_CTLR_PROP &p, uint32_t v) {
    // The field holds the opposite of the argument, so both cases are spelled out and other values
    // fall through both tests.
    if (v == 1) p.load_balance_mode = 0;
    if (v == 0) p.load_balance_mode = 1;
  }, *value);
}

uint32_t AdapterDataVki::setPDDgdDetectionType(uint8_t value) {
  return changeProperties("setPDDgdDetectionType", [](VX_CTLR_PROP &p, uint32_t v) {
    // Three settings share this byte, so each setter clears only its own bits. This one owns bits
    // 0 and 1: a byte of 0x35 with type 2 becomes 0x36.
    p.pd_degraded_settings = static_cast<uint8_t>((p.pd_degraded_settings & ~0x03u) | (v & 3));
  }, value);
}

uint32_t AdapterDataVki::setPDDgdCorrectiveAction(uint8_t value) {
  return changeProperties("setPDDgdCorrectiveAction", [](VX_CTLR_PROP &p, uint32_t v) {
    // Owns bit 2 alone, and only the lowest bit of the argument is used: a byte of 0x31 with
    // action 1 becomes 0x35.
    p.pd_degraded_settings = static_cast<uint8_t>((p.pd_degraded_settings & ~0x04u) | ((v & 1) << 2));
  }, value);
}

uint32_t AdapterDataVki::setPDDgdErrorThreshold(uint8_t value) {
  return changeProperties("setPDDgdErrorThreshold", [](VX_CTLR_PROP &p, uint32_t v) {
    // Owns bits 4 and 5: a byte of 0x05 with threshold 3 becomes 0x35. A larger argument is cut to
    // its two low bits, so 4 is stored as 0.
    p.pd_degraded_settings = static_cast<uint8_t>((p.pd_degraded_settings & ~0x30u) | ((v & 3) << 4));
  }, value);
}

uint32_t AdapterDataVki::setPerfMode(uint8_t mode) {
  return changeProperties("setPerfMode", [](VX_CTLR_PROP &p, uint32_t v) {
    // The mode takes the two low bits and the other six are carried over, so they must not be
    // overwritten by a plain assignment.
    p.perf_mode = static_cast<uint8_t>((p.perf_mode & ~0x03u) | (v & 3));
  }, mode);
}

// Four modes have a pair of tuning bytes; a mode beyond them has no room in the record.
uint32_t AdapterDataVki::setPerfTunerValue(uint8_t mode, uint8_t first, uint8_t second) {
  // Tested before the packing, because the unpacking below masks the mode with 3 and would
  // otherwise turn mode 4 into mode 0.
  if (mode > 3) return kStatusFailure;
  // Three bytes go through the single 32-bit value: mode 2 with 0x10 and 0x20 packs to 0x00021020,
  // and the function below writes 0x10 to byte 4 and 0x20 to byte 5 of the table.
  const uint32_t packed = static_cast<uint32_t>(mode) << 16 | static_cast<uint32_t>(first) << 8 | second;
  return changeProperties("setPerfTunerValue", [](VX_CTLR_PROP &p, uint32_t v) {
    const unsigned m = (v >> 16) & 3;
    p.perf_tuner_value[2 * m] = static_cast<uint8_t>(v >> 8);
    p.perf_tuner_value[2 * m + 1] = static_cast<uint8_t>(v);
  }, packed);
}

// Shares its byte with setDefaultViewSpace and with the low switch bits of on_off_properties2, so
// the last of these setters to run before the write decides what the byte holds.
uint32_t AdapterDataVki::setAutoSnapshotSpace(uint8_t value) {
  return changeProperties("setAutoSnapshotSpace", putByte36, value);
}

uint32_t AdapterDataVki::setDefaultViewSpace(uint8_t value) {
  return changeProperties("setDefaultViewSpace", putByte36, value);
}

// No field holds them: the held record is marked, so that the next write carries it.
uint32_t AdapterDataVki::setAutoSnapshotSupport() {
  // The empty function makes no change, but going through changeProperties still fetches the
  // record and sets its mark.
  return changeProperties("setAutoSnapshotSupport", [](VX_CTLR_PROP &, uint32_t) {}, 0);
}

uint32_t AdapterDataVki::setAutoDeleteLastSnapshotSupport() {
  return changeProperties("setAutoDeleteLastSnapshotSupport", [](VX_CTLR_PROP &, uint32_t) {}, 0);
}

// They send nothing of their own: the held properties are made sure of, the fetch's status is
// the answer.
uint32_t AdapterDataVki::setSecureAllPDs() {
  CTRL_ENTER("setSecureAllPDs");
  // The mark is not touched, so this call alone does not lead to a write of the properties.
  const uint32_t status = getVxCtlrProp();
  CTRL_EXIT_RC("setSecureAllPDs", status);
  return status;
}

uint32_t AdapterDataVki::setSecurityKeyPerPD() {
  CTRL_ENTER("setSecurityKeyPerPD");
  const uint32_t status = getVxCtlrProp();
  CTRL_EXIT_RC("setSecurityKeyPerPD", status);
  return status;
}

// BIOS data.
uint32_t AdapterDataVki::setBIOSBootMode(uint8_t mode) {
  // This setter and the four after it write the same continue_on_error field, so they are
  // alternatives: the last one called before the write wins. Here the mode is stored as given.
  return changeBiosData("setBIOSBootMode", [](VX_BIOS_DATA &b, uint32_t v) {
    b.continue_on_error = static_cast<uint8_t>(v);
  }, mode);
}

uint32_t AdapterDataVki::setbiosBEStatus(uint8_t value) {
  return changeBiosData("setbiosBEStatus", [](VX_BIOS_DATA &b, uint32_t v) {
    // Any nonzero value is stored as 1, so the result is 0 or 1 whatever the caller passes.
    b.continue_on_error = v != 0 ? 1 : 0;
  }, value);
}

uint32_t AdapterDataVki::setbiosSOEStatus(uint8_t value) {
  return changeBiosData("setbiosSOEStatus", [](VX_BIOS_DATA &b, uint32_t v) {
    // The reverse of setbiosBEStatus for the values 0 and 1: a 1 stores 0. Every value other than
    // 1 stores 1, including 2 and 3.
    b.continue_on_error = v == 1 ? 0 : 1;
  }, value);
}

uint32_t AdapterDataVki::setbiosHCOEStatus(uint8_t value) {
  return changeBiosData("setbiosHCOEStatus", [](VX_BIOS_DATA &b, uint32_t v) {
    // Only the exact value 2 selects this mode; anything else, 1 included, puts the field back to
    // 0 and does not leave it as it was.
    b.continue_on_error = v == 2 ? 2 : 0;
  }, value);
}

uint32_t AdapterDataVki::setbiosHSMStatus(uint8_t value) {
  return changeBiosData("setbiosHSMStatus", [](VX_BIOS_DATA &b, uint32_t v) {
    // Works as above with 3 as the selecting value: 3 stores 3, and all else stores 0.
    b.continue_on_error = v == 3 ? 3 : 0;
  }, value);
}

uint32_t AdapterDataVki::setbiosStatus(uint8_t value) {
  return changeBiosData("setbiosStatus", [](VX_BIOS_DATA &b, uint32_t v) {
    // The field says "disabled" while the argument says "enabled", so the value is turned round: 1
    // stores 0, and 0 stores 1.
    b.bios_disable = v != 0 ? 0 : 1;
  }, value);
}

// Byte 10 reads 1 as automatic boot selection on (the boot view shows it so); the setter
// stores it the same way, so that a set is what the next show reports.
uint32_t AdapterDataVki::setbiosABS(uint8_t value) {
  return changeBiosData("setbiosABS", [](VX_BIOS_DATA &b, uint32_t v) {
    b.auto_select_boot_disabled = v != 0 ? 1 : 0;
  }, value);
}

uint32_t AdapterDataVki::setbiosDeviceExposure(uint8_t value) {
  return changeBiosData("setbiosDeviceExposure", [](VX_BIOS_DATA &b, uint32_t v) {
    b.device_exposure = static_cast<uint8_t>(v);
  }, value);
}

uint32_t AdapterDataVki::setBootVd(PhysicalDevice *pd) {
  appLog(AppLogLevel::INFO, "Entering AdapterDataVki::setBootVd with pdPtr");
  uint16_t deviceId = 0;
  // A null drive and a failed id lookup both end with an error status here, and the BIOS data is
  // then neither fetched nor changed.
  uint32_t status = pd != nullptr ? pd->getDeviceId(&deviceId) : kStatusFailure;
  if (status == 0) {
    status = changeBiosData("setBootVd", [](VX_BIOS_DATA &b, uint32_t v) {
      // The number alone does not say what it refers to, as a drive and a virtual disk could have
      // the same one. The flag tells them apart, so the two fields must be set together.
      b.boot_target_id = static_cast<uint16_t>(v);
      b.boot_device_is_pd = 1;
    }, deviceId);
  }
  appLog(AppLogLevel::INFO, "Exiting AdapterDataVki::setBootVd with pdPtr retCode = %d",
         static_cast<int>(status));
  return status;
}

uint32_t AdapterDataVki::setBootVd(VirtualDisk *vd) {
  appLog(AppLogLevel::INFO, "Entering AdapterDataVki::setBootVd with vdPtr");
  // The cast answers null for an id of another kind as well as for no id at all, so one test below
  // covers a null disk, a missing id and a foreign one.
  const VdId *id = vd != nullptr ? dynamic_cast<const VdId *>(vd->getId()) : nullptr;
  uint32_t status = kStatusFailure;
  if (id != nullptr) {
    status = changeBiosData("setBootVd", [](VX_BIOS_DATA &b, uint32_t v) {
      b.boot_target_id = static_cast<uint16_t>(v);
      b.boot_device_is_pd = 0;
    }, id->getValue());
  }
  appLog(AppLogLevel::INFO, "Exiting AdapterDataVki::setBootVd with vdPtr retCode = %d",
         static_cast<int>(status));
  return status;
}

uint32_t AdapterDataVki::unsetBootVd() {
  return changeBiosData("unsetBootVd", [](VX_BIOS_DATA &b, uint32_t) {
    // 0xFFFF stands for "no boot device", and the drive flag is cleared with it so that no trace
    // of an earlier physical boot drive remains.
    b.boot_target_id = 0xFFFF;
    b.boot_device_is_pd = 0;
  }, 0);
}

// Requests of their own.
uint32_t AdapterDataVki::setalarmState(uint8_t state) {
  CTRL_ENTER("setalarmState");
  // Indexed by the state: 0 disables the alarm, 1 enables it, 2 silences it. The order of the
  // entries is part of the interface.
  static const uint32_t kOpcodes[] = {VX_DCMD_CTRL_ALARM_DISABLE, VX_DCMD_CTRL_ALARM_ENABLE,
                                      VX_DCMD_CTRL_ALARM_SILENCE};
  // Guards the table lookup below, which has entries for 0 to 2 only.
  if (state > 2) return kStatusFailure;
  DcmdMailbox mailbox;
  const uint32_t status = sendDcmd(kOpcodes[state], &mailbox, DpBuffer(), 0);
  // Brings the held copy in line with what the controller has just accepted; otherwise a later
  // batched write would send the old alarm setting back. Silencing does not alter the enable
  // setting, so state 2 is left out. The changed mark is not set, since nothing remains to be
  // written.
  if (status == 0 && state < 2 && ctlrProp_.held()) ctlrProp_->alarm_enable = state;
  CTRL_EXIT_RC("setalarmState", status);
  return status;
}

uint32_t AdapterDataVki::setControllerHA(uint8_t mode) {
  DcmdMailbox mailbox;
  mailbox.setByte(0, mode);
  return sendDcmd(VX_DCMD_CTRL_HA_SET, &mailbox, DpBuffer(), 0);
}

uint32_t AdapterDataVki::setDPMState(uint8_t state, uint8_t extra) {
  // A state of 3 or more is ignored and answered with 0, so success does not prove that a request
  // was sent.
  if (state >= 3) return 0;
  DcmdMailbox mailbox;
  mailbox.setWord(0, state);
  // The extra value goes only with state 2; for states 0 and 1 the word is 0 whatever the caller
  // passed.
  mailbox.setWord(1, state == 2 ? extra : 0);
  return sendDcmd(VX_DCMD_DPM_SET_STATE, &mailbox, DpBuffer(), 0);
}

uint32_t AdapterDataVki::setFirmwareDebug(uint16_t code, uint8_t action, uint64_t value) {
  CTRL_ENTER("setFirmwareDebug");
  // The block is laid out by hand: the code in bytes 4 and 5, the action in byte 6, a 1 in byte 7
  // and the value in bytes 8 to 15. The other bytes stay 0. memcpy stores the wider values without
  // needing the byte array to be aligned for them.
  uint8_t block[80] = {0};
  std::memcpy(block + 4, &code, 2);
  block[6] = action;
  block[7] = 1;
  std::memcpy(block + 8, &value, 8);
  DcmdMailbox mailbox;
  const uint32_t status = sendDcmd(VX_DCMD_CTRL_FW_DEBUG_SET, &mailbox, DpBuffer(block, sizeof block),
                                   sizeof block);
  CTRL_EXIT_RC("setFirmwareDebug", status);
  return status;
}

uint32_t AdapterDataVki::setLinkSpeed(uint8_t phy, uint8_t speed) {
  DcmdMailbox mailbox;
  // Everything fits into the mailbox, the phy in byte 0 and the speed in byte 1, so no data buffer
  // goes along.
  mailbox.setByte(0, phy);
  mailbox.setByte(1, speed);
  return sendDcmd(VX_DCMD_SAS_CONFIG_SET_LINK_SPEED, &mailbox, DpBuffer(), 0);
}

uint32_t AdapterDataVki::setMaintenanceMode(uint8_t mode) {
  CTRL_ENTER("setMaintenanceMode");
  DcmdMailbox mailbox;
  mailbox.setByte(0, mode);
  const uint32_t status = sendDcmd(VX_DCMD_CTRL_MAINTENANCE_MODE_SET, &mailbox, DpBuffer(), 0);
  CTRL_EXIT_RC("setMaintenanceMode", status);
  return status;
}

uint32_t AdapterDataVki::setMemScrubPattern(int32_t pattern, uint8_t mode) {
  DcmdMailbox mailbox;
  mailbox.setByte(0, mode);
  // The pattern number becomes a one-bit mask: 5 gives 0x20. The mask with 31 keeps the shift
  // defined for any argument, so 33 selects the same bit as 1, and -1 selects bit 31.
  mailbox.setWord(1, 1u << (static_cast<uint32_t>(pattern) & 31u));
  return sendDcmd(VX_DCMD_CTRL_MEM_SCRUB_PATTERN_SET, &mailbox, DpBuffer(), 0);
}

uint32_t AdapterDataVki::setOOBInfo(uint8_t flag, uint16_t first, uint16_t second) {
  // Bytes 0 and 1 hold the first value, bytes 2 and 3 the second and byte 4 the flag; the last
  // three bytes are sent as 0.
  uint8_t info[8] = {0};
  std::memcpy(info, &first, 2);
  std::memcpy(info + 2, &second, 2);
  info[4] = flag;
  return sendDcmd(VX_DCMD_OOB_SET_INFO, DpBuffer(info, sizeof info), 0);
}

uint32_t AdapterDataVki::setPersonality(uint16_t personality, uint16_t profile) {
  CTRL_ENTER("setPersonality");
  DcmdMailbox mailbox;
  // Both values share one word, the profile in the upper half: personality 2 with profile 3 gives
  // 0x00030002. The cast comes before the shift so that it is done in unsigned 32 bits.
  mailbox.setWord(0, static_cast<uint32_t>(profile) << 16 | personality);
  const uint32_t status = sendDcmd(VX_DCMD_CTRL_PERSONALITY_SET, &mailbox, DpBuffer(), 0);
  CTRL_EXIT_RC("setPersonality", status);
  return status;
}

uint32_t AdapterDataVki::setPersonality(uint16_t personality) {
  CTRL_ENTER("setPersonality");
  DcmdMailbox mailbox;
  // The upper half stays 0, so this sends the same word as the two-argument form with profile 0.
  mailbox.setWord(0, personality);
  const uint32_t status = sendDcmd(VX_DCMD_CTRL_PERSONALITY_SET, &mailbox, DpBuffer(), 0);
  CTRL_EXIT_RC("setPersonality", status);
  return status;
}

// The list's first u32 is its size in bytes: the count's ids from offset 11, bounded by the
// list's own room before it is sent. The whole status is answered (a status of 256 is no
// success).
uint32_t AdapterDataVki::setSscdTargetIds(uint8_t *list) {
  CTRL_ENTER("setSscdTargetIds");
  if (list == nullptr || !haveVkiProvider()) return kStatusFailure;
  VX_SSCD_TARGETID_LIST header;
  // The header is copied out, as the byte pointer need not be aligned for it. The copy comes
  // before the size is known, so the caller's buffer must hold at least a whole header.
  std::memcpy(&header, list, sizeof header);
  const uint32_t size = header.size;
  // 11 is a list without ids and 267 one with 256 of them. The check must come before the send,
  // which uses this size as the length of the caller's buffer.
  if (size < 11 || size > 11 + 256) return kStatusFailure;
  DcmdMailbox mailbox;
  mailbox.setByte(0, 255);
  const uint32_t status = sendDcmd(VX_DCMD_LD_SSC_TARGET_IDS_SET, &mailbox, DpBuffer(list, size), size);
  CTRL_EXIT_RC("setSscdTargetIds", status);
  return status;
}

uint32_t AdapterDataVki::setAutoConfigParam(VX_AUTO_CONFIG_PARAMS *params, uint8_t persist) {
  if (params == nullptr) return kStatusFailure;
  DcmdMailbox mailbox;
  // Word 0 tells whether the parameters are to persist: 2 when they are, 1 when not. Any nonzero
  // persist counts as yes.
  mailbox.setWord(0, persist != 0 ? 2 : 1);
  return sendDcmd(VX_DCMD_CFG_AUTO_CONFIG_PARAMS, &mailbox, DpBuffer(*params), 0);
}

uint32_t AdapterDataVki::setAutoPDCache(uint8_t *policy, uint8_t persist) {
  if (policy == nullptr) return kStatusFailure;
  VX_AUTO_CONFIG_PARAMS params = {};
  DcmdMailbox mailbox;
  // Reads the current parameters first, with the same opcode but without the mailbox word that
  // setAutoConfigParam fills in. The write sends the whole record, so starting from a zeroed one
  // would reset the other parameters.
  uint32_t status = sendDcmd(VX_DCMD_CFG_AUTO_CONFIG_PARAMS, &mailbox, DpBuffer(params), 0);
  if (status == 0) {
    // Only this field is replaced, and the record goes back through setAutoConfigParam. When the
    // read has failed nothing is written, and its status is the answer.
    params.auto_pd_cache = *policy;
    status = setAutoConfigParam(&params, persist);
  }
  appLog(AppLogLevel::INFO, "Exiting AdapterDataVki::setAutoPDCache = %d", static_cast<int>(status));
  return status;
}
