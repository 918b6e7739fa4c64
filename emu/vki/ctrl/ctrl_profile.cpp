// The built-in RAID controller's capabilities and controller-level records: a 16-port
// controller with 8 GB cache, a cache-protection module, patrol read and a weekly consistency
// check. Other areas add their drives, enclosures and volumes to it.
#include "emu/default_machine.h"

namespace emu {

namespace {

// raid_level_limits entries: minimum in bits 0-3 (bits 1-3 for the spanned levels), maximum
// drives in bits 4-15.
uint32_t limit(uint32_t minimum, uint32_t maximum) { return (maximum << 4) | minimum; }
// The extra shift puts the minimum in bits 1-3 and leaves bit 0 clear: spannedLimit(2, 16) is 256
// + 4 = 0x104, where limit(2, 16) would give 0x102. A minimum above 7 would run into the maximum's
// bits.
uint32_t spannedLimit(uint32_t minimum, uint32_t maximum) {
  return (maximum << 4) | (minimum << 1);
}

// Writes through the reference that defaultRaidController returns; with a copy of the controller
// the settings would be lost. Masks are given as hex strings because JSON numbers have no hex
// form.
void addControllerData(Json &machine) {
  Json &c = defaultRaidController(machine);
  c["hw_present"] = "0x00000C12";          // alarm, cache memory, both temperature sensors
  c["raid_levels"] = "0x00000CF7";         // 0, 1, 5, 6, 10, 50, 60, 00; PRL 11
  // Bit 26 is set and this function adds no "security" member, so the lock-key code falls back to
  // this mask and takes drive security as enabled. It sets no "status_flags" either, the fallback
  // that would report an assigned key.
  c["adapter_operations"] = "0x3FF7FFDF";
  c["ld_operations"] = "0x0011F23F";
  c["pd_operations"] = "0x001FEF07";
  c["pd_mix_support"] = "0x0000006B";
  c["adapter_operations2"] = "0x00002000";
  c["adapter_operations3"] = "0x3133EBCF";
  c["adapter_operations4"] = "0x5C5F3B0C";
  c["adapter_operations5"] = "0x0401";
  // Bits 1-2, the profile support level, are 0. That agrees with there being no "profiles" member
  // set here, without which the profile query answers that the command is unsupported.
  c["adapter_operations6"] = "0x00007111";  // with secure boot (bit 12)
  c["secure_boot_flags"] = "0x04";          // secure boot enabled, no secure mode
  c["secure_boot_key_slots"] = 3;
  c["capability_flags"] = "0x10";           // snapdump
  c["direct_spinup_per_min"] = 8;
  c["stripe_size_min"] = 7;
  c["stripe_size_max"] = 11;
  c["max_configurable_ssc_size"] = 512;
  c["max_transportable_dgs"] = 1;
  c["ddf_size"] = 8192;
  c["roc_temperature"] = 54;
  c["ctrl_temperature"] = 41;
  c["max_configurable_pds"] = 240;
  c["max_array_drives"] = 240;
  c["ecc_bucket_count"] = 0;
  // This is the value the controller information reports; a write of the properties replaces its
  // low two bits.
  c["perf_mode"] = 0;
  c["current_ssc_size"] = 0;
  // Ten entries fill the field, and putList throws on an eleventh. Each must fit 16 bits, which
  // caps a maximum at 4095. The first is (32 << 4) | 1 = 0x201 and the last (240 << 4) | 4 =
  // 0xF04, its 240 being the same drive count as "max_array_drives".
  c["raid_level_limits"] = Json::array({limit(1, 32), limit(2, 2), limit(3, 32), limit(3, 32),
                                        limit(3, 32), spannedLimit(2, 16), spannedLimit(3, 32),
                                        spannedLimit(3, 32), limit(2, 32), limit(4, 240)});
  c["pci_slot"] = 3;

  // The keys are the field names of the table in ctrl_properties.cpp, which serves both the
  // properties read and the copy inside the controller information. Fields such as cluster_enable
  // and auto_rebuild are not given here.
  c["properties"] = {
      {"seq_num", 12},          {"pred_fail_poll_interval", 300}, {"intr_throttle_count", 16},
      {"intr_throttle_time_us", 50}, {"rebuild_rate", 30},        {"patrol_read_rate", 30},
      {"bgi_rate", 30},         {"cc_rate", 30},                  {"recon_rate", 30},
      {"cache_flush_interval", 4}, {"spinup_drive_count", 4},     {"spinup_delay", 6},
      {"coercion_mode", 2},     {"alarm_enable", 1},              {"ecc_bucket_size", 15},
      {"ecc_bucket_leak_rate", 1440}, {"restore_hot_spare_on_insert", 0},
      {"expose_encl_devices", 1}, {"maint_pd_fail_history", 1},
      {"on_off_properties", "0x00C00011"}, {"on_off_properties2", "0x0013"},
      {"spin_down_time", 30},   {"default_ld_ps_policy", 255},    {"spinup_encl_drive_count", 2},
      {"spinup_encl_delay", 12}, {"hdd_thermal_poll_interval", 300},
      {"ssd_thermal_poll_interval", 300}};
  c["mfc_defaults"] = {
      {"sas_address", "0x500605B00A1B2C30"}, {"default_strip_size", 7},
      {"default_write_policy", 1}, {"default_read_policy", 1}, {"cache_when_bbu_bad", 0},
      {"cached_io", 0}, {"coercion_mode", 2}, {"allow_mix_in_encl", 1},
      {"allow_hdd_sas_sata_mix", 1}, {"allow_ssd_sas_sata_mix", 1}, {"allow_ssd_hdd_mix", 0},
      {"max_chained_enclosures", 16}, {"deck_rom_enable", 1}, {"bios_enumerate_vds", 1},
      {"expose_encl_devices", 1}, {"maintain_pd_fail_history", 1}, {"enable_ld_bbm", 1},
      {"uncertified_hdd_policy", 1}, {"power_saving_options", 255}, {"cme_detect_time", 0}};
  c["mfg"] = {{"mfg_date", 0x2A33}, {"serial_no", "SKC4012345"}, {"rework_date", 0},
              {"revision_no", "A04"}};
  c["bios"] = {{"boot_target_id", 0}, {"bios_disable", 0}, {"continue_on_error", 0},
               {"device_exposure", 0}, {"boot_device_is_pd", 0}, {"ekm_boot_agent", 0}};
  // The charge figures agree with each other: 4096 remaining of 4096 is the 100 percent given as
  // the relative state. Change them together.
  c["battery"] = {
      {"type", 6},
      {"sub_type", 0},
      {"temperature", 28},
      {"fw_status", "0x00000000"},
      {"capacity",
       {{"relative_state_of_charge", 100}, {"remaining_capacity", 4096},
        {"full_charge_capacity", 4096}, {"average_time_to_empty", 65535}}},
      {"design", {{"device_name", "VX-CPM2"}, {"transparent_learn_support", 1}}},
      {"properties",
       {{"auto_learn_period", 2419200}, {"next_learn_time", 825000000}, {"auto_learn_mode", 0}}}};
  // The phys below refer to these by position through "connector_index", so their number and order
  // matter.
  c["connectors"] = Json::array({{{"location", 1}, {"name", "C0"}},
                                 {{"location", 1}, {"name", "C1"}},
                                 {{"location", 1}, {"name", "C2"}},
                                 {{"location", 1}, {"name", "C3"}}});
  Json phys = Json::array();
  // Sixteen phys, four to a connector. The first four are attached and share port 0; the others
  // carry their own number as port but are marked invalid. Phy 5, for example, gets address 0x0,
  // connector 1, port 5 and link speed 0.
  for (int p = 0; p < 16; ++p) {
    bool attached = p < 4;
    // The prefix has 15 hex digits and the phy number supplies the sixteenth, so this works for
    // attached phys 0 to 9; a two-digit number would make the address too long.
    phys.push_back({{"sas_address", attached ? "0x500605B00A1B2C4" + std::to_string(p) : "0x0"},
                    {"connector_index", p / 4},
                    {"port", attached ? 0 : p},
                    {"port_valid", attached},
                    {"link_speed", attached ? 8 : 0},
                    {"counters", Json::array({0, 0, 0, 0})}});
  }
  c["phys"] = phys;
  c["mux"] = Json::array();
  // The frequency is in seconds: 604800 is 7 × 86400, the weekly check. The start time lies 86400
  // after the patrol read's "next_exec" below, so the two are a day apart.
  c["cc_schedule"] = {{"mode", 1}, {"max_concurrent", 4}, {"lds", Json::array()},
                      {"start_time", 825192000}, {"exec_freq", 604800}};
  c["cc_status"] = {{"num_iterations", 14}, {"state", 0}, {"num_done", 0}};
  c["patrol_read"] = {{"mode", 1}, {"max_concurrent_pd", 8}, {"epd_ssd_pr_status", 0},
                      {"excluded_lds", Json::array()}, {"next_exec", 825105600},
                      {"exec_freq", 604800}};
  c["pr_status"] = {{"num_iterations", 52}, {"state", 1}, {"num_done", 0}};
  // The markers lie between oldest and newest and keep their order: shutdown 5198, boot 5199 right
  // after it, clear 5230, newest 5241.
  c["event_log"] = {{"newest", 5241}, {"oldest", 1}, {"clear", 5230}, {"shutdown", 5198},
                    {"boot", 5199}};
  c["allowed_ops"] = 3;
  c["alarm"] = 1;
  c["personality"] = 1;
  // No option bit is valid now (auto_cfg_options2 bit 3 clear); the controller could take them.
  c["auto_config"] = {{"auto_pd_cache", 0},
                      {"auto_cfg_options", 0},
                      {"auto_cfg_options2", 0},
                      {"supported", {{"auto_pd_cache", 0},
                                     {"auto_cfg_options", "0x07FF"},
                                     {"auto_cfg_options2", "0x000E"}}}};
  c["power_mw"] = 14250;
  c["iov_flags"] = 1;
}

// Nothing else in this file calls addControllerData, so this object is what makes it part of the
// default machine.
const DefaultMachinePart part(10, addControllerData);

} // namespace

} // namespace emu
