// Factory records: the manufacturing defaults (VX_DCMD_CTRL_MFC_DEFAULTS_GET, "mfc_defaults")
// and the controller's manufacturing page (VX_DCMD_CTRL_MFC_MFG_GET page 0, "mfg").
#include "emu/registry.h"
#include "emu/vki/ctrl/ctrl_fields.h"
#include "emu/vki/events/event_log.h"
#include "wire/vki/ctrl_mfc.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/opcodes.h"

namespace emu {

namespace {

// Rows made with F are Number entries, keyed in the state by the member's own name.
#define F(field) EMU_FIELD(VX_MFC_DEFAULTS, field)
// Both directions use this table: a record member without a row would read 0 in a reply and be
// dropped from a write.
const RecordField kDefaults[] = {
    F(sas_address), F(phy_polarity), F(default_strip_size), F(default_write_policy),
    F(default_read_policy), F(cache_when_bbu_bad), F(cached_io), F(smart_mode),
    F(coercion_mode), F(zcr_config), F(dirty_led_shows_activity), F(spin_down_mode),
    F(allow_mix_in_encl), F(allow_hdd_sas_sata_mix), F(max_chained_enclosures),
    F(disable_ctrl_r), F(deck_rom_enable), F(phy_polarity_split), F(direct_pd_mapping),
    F(bios_enumerate_vds), F(restore_hot_spare_on_insert), F(expose_encl_devices),
    F(maintain_pd_fail_history), F(disable_puncturing), F(zero_based_encl_enum),
    F(disable_preboot_cli), F(led_show_drive_activity), F(enable_led_header),
    F(allow_ssd_sas_sata_mix), F(allow_ssd_hdd_mix), F(post_delay), F(enable_crash_dump),
    F(enable_ld_bbm), F(uncertified_hdd_policy), F(treat_r1e_as_r10),
    F(disable_online_ctrl_reset), F(power_saving_options), F(mfc_options), F(cme_detect_time),
};
#undef F

// Only the get handler uses this table; nothing here writes "mfg" back. A text as long as its
// field goes out without a terminating zero.
const RecordField kMfg[] = {
    EMU_FIELD(VX_MFC_MFG, mfg_date),
    EMU_TEXT(VX_MFC_MFG, serial_no),
    EMU_FIELD(VX_MFC_MFG, rework_date),
    EMU_TEXT(VX_MFC_MFG, revision_no),
};

uint8_t getDefaults(DcmdExchange &x) {
  VX_MFC_DEFAULTS record = {};
  // Without an "mfc_defaults" object the reply is the zeroed record, not an error.
  fillRecord(findObject(x.controller, "mfc_defaults"), kDefaults, record);
  return x.reply(&record, sizeof record);
}

// The record written back whole; the write takes effect at the next start, as the firmware's.
uint8_t setDefaults(DcmdExchange &x) {
  VX_MFC_DEFAULTS record = {};
  // A short request is refused before the state is touched, so the stored defaults are replaced as
  // a set or not at all. Bytes beyond the record are ignored.
  if (!takeWritten(x.data, record)) return kFwInvalidArguments;
  // The state changes at once, so the next get already replies with these values. Members of
  // "mfc_defaults" that have no row in the table stay as they were.
  storeRecord(objectMember(x.controller, "mfc_defaults"), kDefaults, record);
  logSettingChange(x, "Manufacturing defaults changed");
  return 0;
}

// Page 0 is the controller's own; the emulated boards carry no other page.
uint8_t getMfg(DcmdExchange &x) {
  // The page number is byte 0 of the mailbox.
  if (x.mailbox.u8(0) != 0) {
    return kFwInvalidArguments;
  }
  VX_MFC_MFG record = {};
  fillRecord(findObject(x.controller, "mfg"), kMfg, record);
  return x.reply(&record, sizeof record);
}

const DcmdRegistration defaultsRegistration(VX_DCMD_CTRL_MFC_DEFAULTS_GET, getDefaults);
const DcmdRegistration defaultsSetRegistration(VX_DCMD_CTRL_MFC_DEFAULTS_SET, setDefaults);
const DcmdRegistration mfgRegistration(VX_DCMD_CTRL_MFC_MFG_GET, getMfg);

} // namespace

} // namespace emu
