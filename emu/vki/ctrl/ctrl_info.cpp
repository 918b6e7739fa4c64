/*
 * Builds the controller information record afresh from the JSON state whenever it is asked for.
 * buildCtrlInfo clears the record, writes the numbers and texts of two tables, then the image
 * lists and the clock, and finally runs the parts other areas registered. getInfo replies with the
 * result, while the load check does the same build and discards it, so a state value that would
 * throw in a reply throws at load instead. The list of parts is the one piece of shared state, and
 * a part has to be registered before a build to count in it.
 */
#include "emu/vki/ctrl/ctrl_info.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "emu/clock.h"
#include "emu/device_validation.h"
#include "emu/registry.h"
#include "wire/vki/opcodes.h"

namespace emu {

namespace {

struct NumberField {
  const char *key;
  size_t offset;
  size_t width;
};

#define NUMBER(field) {#field, offsetof(VX_CTRL_INFO, field), sizeof(VX_CTRL_INFO::field)}
// These names are also the ones ctrlInfoNumber accepts. A record member in neither table stays 0
// unless the image lists, the clock or a contribution sets it.
const NumberField kNumbers[] = {
    NUMBER(pci_vendor_id),        NUMBER(pci_device_id),
    NUMBER(pci_sub_vendor_id),    NUMBER(pci_sub_device_id),
    NUMBER(host_interface),       NUMBER(pcie_link_speed),
    NUMBER(front_end_port_count), NUMBER(device_interface),
    NUMBER(back_end_port_count),  NUMBER(image_check_word),
    NUMBER(max_arms),             NUMBER(max_spans),
    NUMBER(max_arrays),           NUMBER(max_lds),
    NUMBER(hw_present),           NUMBER(max_concurrent_cmds),
    NUMBER(max_sge_count),        NUMBER(max_data_transfer_size),
    NUMBER(ld_present_count),     NUMBER(pd_present_count),
    NUMBER(nvram_size),           NUMBER(memory_size),
    NUMBER(flash_size),           NUMBER(mem_correctable_error_count),
    NUMBER(mem_uncorrectable_error_count), NUMBER(max_ha_nodes),
    NUMBER(cluster_active),       NUMBER(max_strips_per_io),
    NUMBER(raid_levels),          NUMBER(adapter_operations),
    NUMBER(ld_operations),        NUMBER(stripe_size_min),
    NUMBER(stripe_size_max),      NUMBER(pd_operations),
    NUMBER(pd_mix_support),       NUMBER(ecc_bucket_count),
    NUMBER(status_flags),         NUMBER(fw_forward_compat_version),
    NUMBER(fw_backward_compat_version), NUMBER(adapter_operations2),
    NUMBER(capability_flags),     NUMBER(auto_ld_power_saving),
    NUMBER(perf_mode),            NUMBER(max_array_drives),
    NUMBER(ddf_size),             NUMBER(max_lds_per_array),
    NUMBER(partitions_in_ddf),    NUMBER(key_mgmt_mode),
    NUMBER(max_configurable_ssc_size), NUMBER(current_ssc_size),
    NUMBER(fw_cache_size),        NUMBER(adapter_operations3),
    NUMBER(direct_spinup_per_min), NUMBER(roc_temperature),
    NUMBER(ctrl_temperature),     NUMBER(max_configurable_pds),
    NUMBER(max_transportable_dgs), NUMBER(cluster_status),
    NUMBER(num_vfs_enabled),      NUMBER(adapter_operations4),
    NUMBER(adapter_operations5),  NUMBER(adapter_operations6),
    NUMBER(cpld_flags),
    NUMBER(shutdown_required),    NUMBER(secure_boot_key_slots),
    NUMBER(secure_boot_flags),
};
#undef NUMBER

struct TextField {
  const char *key;
  size_t offset;
  size_t size;
  bool terminated; // keeps a terminating zero inside the field
};

#define TEXT(field, terminated)                                                                 \
  {#field, offsetof(VX_CTRL_INFO, field), sizeof(VX_CTRL_INFO::field), terminated}
// chip_revision may use its whole field; the others give up the last byte, so a text as long as
// the field loses its last character.
const TextField kTexts[] = {
    TEXT(chip_revision, false), TEXT(product_name, true), TEXT(serial_no, true),
    TEXT(package_version, true), TEXT(cpld_version, true),
};
#undef TEXT

// Copies the characters only and writes no terminator: the caller must have zeroed the
// destination, and the byte held back then ends the text. With terminated set, size must be at
// least 1, or size - 1 wraps around.
void putText(uint8_t *at, size_t size, const std::string &text, bool terminated) {
  size_t n = text.size();
  size_t room = terminated ? size - 1 : size;
  std::memcpy(at, text.data(), n < room ? n : room);
}

} // namespace

void putImageName(char (&name)[sizeof(VX_IMAGE_COMPONENT::name)], const std::string &text) {
  constexpr size_t kPadded = 4;
  std::memset(name, 0, sizeof name);
  const size_t n = text.size() < sizeof name ? text.size() : sizeof name;
  std::memcpy(name, text.data(), n);
  // Starts at the end of the copied text: "APP" gets one blank at index 3, an empty name gets
  // four, and a name of four or more characters gets none.
  for (size_t i = n; i < kPadded; ++i) name[i] = ' ';
}

void putImageVersion(VX_IMAGE_COMPONENT &component, const std::string &text) {
  constexpr size_t kAt = offsetof(VX_IMAGE_COMPONENT, version);
  // The pointer is taken from the start of the component, not from its version member, because the
  // text may run on through the rest of the entry.
  uint8_t *at = reinterpret_cast<uint8_t *>(&component) + kAt;
  std::memset(at, 0, sizeof component - kAt);
  putText(at, sizeof component - kAt, text, true);
}

namespace {

// Fills the slots in list order and returns how many were used, which becomes the record's count.
// An absent list gives 0 and leaves the slots as the caller cleared them.
uint32_t putImages(const Json &controller, const char *key, VX_IMAGE_COMPONENT *images) {
  const Json *list = findArray(controller, key);
  if (list == nullptr) {
    return 0;
  }
  uint32_t count = 0;
  for (const Json &image : *list) {
    // Checked before the slot is taken, so a ninth image throws and images[8] is never touched.
    if (count == 8) {
      throw StateError(std::string("\"") + key + "\" holds more than 8 images");
    }
    VX_IMAGE_COMPONENT &c = images[count++];
    putImageName(c.name, getString(image, "name"));
    putImageVersion(c, getString(image, "version"));
  }
  return count;
}

uint64_t numberOf(const Json &controller, const NumberField &f) {
  // The largest value the field can hold, 255 for one byte. Width 8 is separate because a 64-bit
  // shift by 64 is undefined.
  uint64_t max = f.width == 8 ? UINT64_MAX : (uint64_t{1} << (8 * f.width)) - 1;
  return getUnsigned(controller, f.key, 0, max);
}

// The list is created on first call, because contributions register from static objects in other
// files, whose construction order relative to this file is not fixed.
std::vector<CtrlInfoPart> &contributions() {
  static std::vector<CtrlInfoPart> list;
  return list;
}

// Seconds from 1970-01-01 to 2000-01-01, the epoch of the controller's clock.
constexpr uint64_t kFirmwareEpoch = 946684800;

uint8_t getInfo(DcmdExchange &x) {
  // Left uninitialised on purpose: buildCtrlInfo clears it first.
  VX_CTRL_INFO info;
  buildCtrlInfo(x.machine, x.controller, info);
  return x.reply(&info, sizeof info);
}

const DcmdRegistration getInfoRegistration(VX_DCMD_CTRL_GET_INFO, getInfo);

// The load check: the record every command reads first.
void checkCtrlInfo(const Json &machine, const Json &, const Json &controller) {
  VX_CTRL_INFO info;
  buildCtrlInfo(machine, controller, info);
}

const DeviceValidationRegistration ctrlInfoValidation(PortKind::RaidController, checkCtrlInfo);

} // namespace

CtrlInfoContribution::CtrlInfoContribution(CtrlInfoPart part) {
  // Parts run in the order they were added, which across files is not defined, so one part must
  // not rely on another's result.
  contributions().push_back(part);
}

uint64_t ctrlInfoNumber(const Json &controller, const char *field) {
  for (const NumberField &f : kNumbers) {
    if (std::strcmp(f.key, field) == 0) return numberOf(controller, f);
  }
  // Text members such as "product_name" end here too, as only kNumbers is searched.
  throw StateError(std::string("the controller record has no number field ") + field);
}

void buildCtrlInfo(const Json &machine, const Json &controller, VX_CTRL_INFO &info) {
  // Clears padding as well as members, and supplies the zeros putText and putImages count on.
  std::memset(&info, 0, sizeof info);
  uint8_t *bytes = reinterpret_cast<uint8_t *>(&info);
  for (const NumberField &f : kNumbers) {
    uint64_t v = numberOf(controller, f);
    for (size_t i = 0; i < f.width; ++i) {
      bytes[f.offset + i] = static_cast<uint8_t>(v >> (8 * i));
    }
  }
  for (const TextField &f : kTexts) {
    putText(bytes + f.offset, f.size, getString(controller, f.key), f.terminated);
  }
  info.image_component_count = putImages(controller, "images", info.image_component);
  info.pending_image_component_count =
      putImages(controller, "pending_images", info.pending_image_component);
  // The controller's clock runs on the host's local time, as the driver sets it at start.
  int64_t unixSeconds = static_cast<int64_t>(clockMilliseconds(machine) / 1000) +
                        getSigned(controller, "time_offset_s", 0);
  // The zone offset is asked for this very moment, after time_offset_s has been added.
  uint64_t seconds = static_cast<uint64_t>(unixSeconds + localOffsetSeconds(unixSeconds));
  // One hour east of UTC, Unix second 946688400 becomes 946692000 local and is reported as 7200,
  // two in the morning of 2000-01-01. A local time from 1970 up to 2000 gives 0 instead of
  // wrapping below zero.
  info.current_fw_time = static_cast<uint32_t>(seconds > kFirmwareEpoch ? seconds - kFirmwareEpoch : 0);
  // Runs last, so a derived value replaces what the controller object supplied for the same field,
  // and each part sees the tables, images and clock already filled in.
  for (CtrlInfoPart part : contributions()) {
    part(machine, controller, info);
  }
}

} // namespace emu
