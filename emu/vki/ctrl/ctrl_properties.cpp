// VX_DCMD_CTRL_GET_PROPERTIES / SET_PROPERTIES: the controller properties, kept in the
// controller's "properties" member; a write replaces every field.
#include <cstring>

#include "emu/registry.h"
#include "emu/vki/ctrl/ctrl_fields.h"
#include "emu/vki/ctrl/ctrl_info.h"
#include "emu/vki/events/event_log.h"
#include "wire/vki/ctrl_prop.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/opcodes.h"

namespace emu {

namespace {

// Translates between the controller's "properties" JSON and the binary property record, using one
// field table for both directions. A read fills a zeroed record from the JSON and replies with it;
// a write takes the record from the request and stores it back field by field. The controller
// information gets the start of the same record, so both views agree. A field missing from the
// table would be neither reported nor kept.
#define F(field) EMU_FIELD(VX_CTLR_PROP, field)
const RecordField kFields[] = {
    F(seq_num), F(pred_fail_poll_interval), F(intr_throttle_count), F(intr_throttle_time_us),
    F(rebuild_rate), F(patrol_read_rate), F(bgi_rate), F(cc_rate), F(recon_rate),
    F(cache_flush_interval), F(spinup_drive_count), F(spinup_delay), F(cluster_enable),
    F(coercion_mode), F(alarm_enable), F(auto_rebuild), F(battery_warning), F(ecc_bucket_size),
    F(ecc_bucket_leak_rate), F(restore_hot_spare_on_insert), F(expose_encl_devices),
    F(maint_pd_fail_history), F(disable_host_req_reorder), F(abort_cc_on_error),
    F(load_balance_mode), F(auto_detect_backplane), F(default_snapshot_space),
    F(on_off_properties), F(on_off_properties2), F(spin_down_time), F(default_ld_ps_policy),
    F(disable_ld_ps_interval), F(disable_ld_ps_time), F(spinup_encl_drive_count),
    F(spinup_encl_delay), F(perf_mode), EMU_BYTES(VX_CTLR_PROP, perf_tuner_value),
    F(hdd_thermal_poll_interval), F(ssd_thermal_poll_interval), F(jbod_write_cache),
    F(pd_degraded_settings),
};
#undef F

uint8_t getProperties(DcmdExchange &x) {
  VX_CTLR_PROP record = {};
  fillRecord(findObject(x.controller, "properties"), kFields, record);
  return x.reply(&record, sizeof record);
}

uint8_t setProperties(DcmdExchange &x) {
  VX_CTLR_PROP record = {};
  // Checked before anything is stored, so a refused request leaves the properties and the
  // performance mode as they were.
  if (!takeWritten(x.data, record)) {
    return kFwInvalidArguments;
  }
  storeRecord(objectMember(x.controller, "properties"), kFields, record);
  // The controller information reports the performance mode in force.
  const uint64_t shown = getUnsigned(x.controller, "perf_mode", 0, 255);
  // The low two bits come from the write and the higher bits keep their value: 21 shown and 2
  // written gives 20 | 2 = 22.
  x.controller["perf_mode"] = (shown & ~uint64_t{3}) | (record.perf_mode & 3u);
  logSettingChange(x, "Controller properties changed");
  return 0;
}

// The controller information carries the first 32 bytes of the properties from offset 1536.
void propertiesInInfo(const Json &, const Json &controller, VX_CTRL_INFO &info) {
  VX_CTLR_PROP record = {};
  fillRecord(findObject(controller, "properties"), kFields, record);
  // Keeps the copy below from reading past the end of the record should either structure change
  // size.
  static_assert(sizeof info.properties_copy <= sizeof record, "the copy fits the properties");
  std::memcpy(info.properties_copy, &record, sizeof info.properties_copy);
}

// Adds the copy whenever the controller information is built, so it follows a properties write
// without a second stored value.
const CtrlInfoContribution propertiesContribution(propertiesInInfo);

const DcmdRegistration getRegistration(VX_DCMD_CTRL_GET_PROPERTIES, getProperties);
const DcmdRegistration setRegistration(VX_DCMD_CTRL_SET_PROPERTIES, setProperties);

} // namespace

} // namespace emu
