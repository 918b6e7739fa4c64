// VX_DCMD_PD_GET_LIST (all devices), the system-drive list, VX_DCMD_PD_GET_INFO (drives and
// enclosure devices), VX_DCMD_PD_GET_INFO_EXT and VX_DCMD_PD_GET_SMART_INFO.
#include "emu/vki/pd/pd_info.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "emu/registry.h"
#include "emu/vki/pd/pd_scsi.h"
#include "emu/vki/ops/bg_ops.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/pd_progress.h"
#include "wire/vki/vx_ld_info.h"
#include "wire/vki/vx_pd_list.h"

namespace emu {

namespace {

// Shifts run from 56 down to 0, so the most significant byte lands first, as SCSI pages want.
// Writing single bytes also means the target needs no alignment.
void putU64BigEndian(uint8_t *at, uint64_t v) {
  for (int i = 0; i < 8; ++i) {
    at[i] = static_cast<uint8_t>(v >> (56 - 8 * i));
  }
}

// Standard INQUIRY data of 96 bytes.
void putInquiry(uint8_t *inq, uint8_t deviceType, const std::string &vendor,
                const std::string &product, const std::string &revision, const std::string &serial) {
  // Bytes not set here keep what the caller left there, so the record must be zeroed first, as
  // makePdInfo and buildEnclosurePdInfo both do.
  inq[0] = deviceType;
  inq[2] = 0x06;
  inq[3] = 0x12;
  // The additional length counts the bytes after this one: 5 + 91 = 96.
  inq[4] = 91;
  inq[7] = 0x02;
  // driveIdentity reads these four text fields back from the finished record and strips the
  // trailing blanks, so a change of offset, width or padding here also changes the identity texts.
  putPadded(inq + kVxInquiryVendorOffset, 8, vendor, ' ');
  putPadded(inq + kVxInquiryProductOffset, 16, product, ' ');
  putPadded(inq + kVxInquiryRevisionOffset, 4, revision, ' ');
  putPadded(inq + kVxInquirySerialOffset, 20, serial, ' ');
}

// The 128-byte device-identification page image, split over the two fields of the record.
void putIdentificationPage(VX_PD_INFO &info, uint8_t deviceType, uint64_t naa, uint64_t port) {
  // The page starts zeroed, which supplies the reserved bytes and the padding. The variable at
  // holds the offset of the next descriptor, starting behind the four header bytes.
  uint8_t page[128] = {};
  page[0] = deviceType;
  page[1] = 0x83;
  size_t at = 4;
  page[at] = 0x01; // binary
  page[at + 1] = 0x03; // logical unit, NAA
  page[at + 3] = 8;
  putU64BigEndian(page + at + 4, naa);
  at += 12;
  // Zero stands for a device without a SAS port address. makePdInfo passes it for SATA and NVMe
  // drives, whose page then ends after the logical unit descriptor.
  if (port != 0) {
    page[at] = 0x61; // SAS, binary
    page[at + 1] = 0x93; // target port, NAA
    page[at + 3] = 8;
    putU64BigEndian(page + at + 4, port);
    at += 12;
    // The logical unit's SCSI name string, "naa." and the NAA in hexadecimal, zero-padded to
    // a multiple of four.
    std::string name = "naa." + hexText(naa, 16).substr(2);
    page[at] = 0x03; // UTF-8
    page[at + 1] = 0x08; // logical unit, SCSI name string
    // The four characters of the prefix and sixteen digits make 20 bytes; a length of 24 leaves
    // four zero bytes from the cleared page behind the name.
    page[at + 3] = 24;
    std::memcpy(page + at + 4, name.data(), name.size());
    at += 28;
  }
  // The length leaves out the four header bytes: 16 - 4 = 12 with the logical unit alone, 56 - 4 =
  // 52 with the port and the name string as well.
  page[3] = static_cast<uint8_t>(at - 4);
  // The descriptors end at byte 56 at the latest, so they all fit in the first field and the
  // second receives zeros. A longer descriptor would run on into the second.
  std::memcpy(info.vpd_page83, page, 64);
  std::memcpy(info.vpd_page83_ext, page + 64, 64);
}

// Used when the drive has no "speed" member. The SAS default of 4 also reaches protocolPortPage
// through link_speed, where sasRate turns it into 0x08 + 4 - 1 = 0x0B.
uint8_t defaultSpeed(uint8_t interface) {
  switch (interface) {
  case VX_PD_INTERFACE_SATA: return 3; // 6.0Gb/s
  case VX_PD_INTERFACE_NVME: return 131; // 16.0GT/s
  default: return 4; // 12.0Gb/s
  }
}

// The default that makePdInfo uses when the drive has no "allowed_ops" member. It follows from the
// drive's standing state alone; getPdInfo adds what running operations allow.
uint32_t defaultAllowedOps(const CfgDrive &d) {
  // A secured drive that holds no configuration may be reprovisioned.
  const bool secured = (getUnsigned(*d.json, "security_flags", 0, 0xFFFF) & VX_PD_SECURITY_SECURED) != 0;
  // A negative index means that the drive belongs to no array or is no spare, so both must be
  // negative here.
  const uint32_t reprovision = secured && d.arrayIndex < 0 && d.spareIndex < 0 ? uint32_t(VX_PD_ALLOWED_REPROVISION) : 0u;
  if (d.fwState == VX_PD_STATE_UNCONFIGURED_GOOD) {
    return VX_PD_ALLOWED_MAKE_GHS | VX_PD_ALLOWED_MAKE_SYSTEM | reprovision;
  }
  if (d.fwState == VX_PD_STATE_SYSTEM) {
    return VX_PD_ALLOWED_SECURE_JBOD | reprovision;
  }
  // Online and copyback drives get this one operation, without the reprovision bit.
  if (d.fwState == VX_PD_STATE_ONLINE) return VX_PD_ALLOWED_COPYBACK_START;
  if (d.fwState == VX_PD_STATE_COPYBACK) return VX_PD_ALLOWED_COPYBACK_STOP;
  return reprovision;
}

// What a running rebuild or copyback allows: pausing it, or resuming it once paused.
uint32_t runningOpsAllowed(const VX_PD_PROGRESS &p) {
  // A paused operation still counts as active, so the active bit decides whether anything is
  // offered and the paused bit decides which way. Active and paused rebuild gives resume, active
  // alone gives suspend, and paused without active gives nothing. Rebuild and copyback are judged
  // separately and can both add a bit.
  const uint32_t active = vxPdProgressActive(p);
  const uint32_t paused = vxPdProgressPaused(p);
  uint32_t ops = 0;
  if (active & VX_PD_ACTIVE_REBUILD) ops |= (paused & VX_PD_ACTIVE_REBUILD) ? uint32_t(VX_PD_ALLOWED_REBUILD_RESUME) : uint32_t(VX_PD_ALLOWED_REBUILD_SUSPEND);
  if (active & VX_PD_ACTIVE_COPYBACK) {
    ops |= (paused & VX_PD_ACTIVE_COPYBACK) ? uint32_t(VX_PD_ALLOWED_COPYBACK_RESUME) : uint32_t(VX_PD_ALLOWED_COPYBACK_SUSPEND);
  }
  return ops;
}

std::string defaultSerial(const CfgDrive &d) {
  // The 16-bit device id fills the low half of the number, so device 9 gives the digits of
  // 0x7A310009 and no two ids share a serial within one medium kind. makePdInfo and buildPdInfoExt
  // both fall back to this text, which keeps their serials equal.
  return std::string(d.medium ? "SS" : "HD") + hexText(0x7A310000u + d.deviceId, 8).substr(2);
}

// Every device of the drive list: enclosures and drives, by device id.
struct ListedDevice {
  uint16_t deviceId;
  // One of the two pointers is set and the other is null; putAddress tests the enclosure pointer
  // to tell them apart. Both point into the ConfigModel, so a list must not outlive the model it
  // was made from.
  const CfgDrive *drive;
  const CfgEnclosure *enclosure;
};

std::vector<ListedDevice> listedDevices(const ConfigModel &m) {
  std::vector<ListedDevice> all;
  for (const CfgEnclosure &e : m.enclosures) {
    all.push_back({e.deviceId, nullptr, &e});
  }
  for (const CfgDrive &d : m.drives) {
    all.push_back({d.deviceId, &d, nullptr});
  }
  // Enclosures and drives are collected apart, so the sort is what mixes them into one sequence by
  // device id.
  std::sort(all.begin(), all.end(),
            [](const ListedDevice &a, const ListedDevice &b) { return a.deviceId < b.deviceId; });
  return all;
}

void putAddress(const ConfigModel &m, const ListedDevice &dev, VX_PD_ADDRESS &a) {
  a.device_id = dev.deviceId;
  if (dev.enclosure != nullptr) {
    // An enclosure names itself as its own enclosure, and it sits in no slot, which 0xFF says.
    // buildEnclosurePdInfo reports the same values.
    a.encl_device_id = dev.enclosure->deviceId;
    a.encl_index = dev.enclosure->index;
    a.slot_number = 0xFF;
    a.scsi_dev_type = kEnclosureDeviceType;
    a.sas_address = dev.enclosure->sasAddress;
    a.sas_address2 = dev.enclosure->secondSasAddress;
  } else {
    a.encl_device_id = dev.drive->enclosure;
    a.encl_index = dev.drive->enclIndex;
    a.slot_number = dev.drive->slot;
    a.scsi_dev_type = static_cast<uint8_t>(getUnsigned(*dev.drive->json, "scsi_dev_type", 0, 255));
    a.sas_address = dev.drive->sasAddress;
    a.sas_address2 = dev.drive->secondSasAddress;
  }
  (void)m;
}

// The list as the firmware lays it out: size and count, then one entry per device.
uint8_t replyList(DcmdExchange &x, const std::vector<ListedDevice> &devices, const ConfigModel &m) {
  // The size field covers the header as well as the entries. With no devices the reply is the
  // header alone, with a count of 0.
  std::vector<uint8_t> list(kVxPdListHeaderSize + devices.size() * sizeof(VX_PD_ADDRESS), 0);
  uint32_t size = static_cast<uint32_t>(list.size());
  uint32_t count = static_cast<uint32_t>(devices.size());
  std::memcpy(list.data(), &size, 4);
  std::memcpy(list.data() + 4, &count, 4);
  for (size_t i = 0; i < devices.size(); ++i) {
    // The entry starts zeroed so that fields putAddress does not set go out as 0 and not as stray
    // stack bytes.
    VX_PD_ADDRESS a = {};
    putAddress(m, devices[i], a);
    std::memcpy(list.data() + kVxPdListHeaderSize + i * sizeof a, &a, sizeof a);
  }
  return x.reply(list.data(), list.size());
}

uint8_t getPdList(DcmdExchange &x) {
  // The handle has to stay in scope until the reply is built, because m and the pointers in the
  // device list refer to the model behind it.
  const auto held = loadConfigModel(x.controller);
  const ConfigModel &m = *held;
  return replyList(x, listedDevices(m), m);
}

uint8_t getSystemPdList(DcmdExchange &x) {
  const auto held = loadConfigModel(x.controller);
  const ConfigModel &m = *held;
  std::vector<ListedDevice> jbods;
  for (const ListedDevice &dev : listedDevices(m)) {
    // The null test must come first, since enclosures are in this list too and have no drive to
    // read a state from. Filtering keeps the order by device id.
    if (dev.drive != nullptr && dev.drive->fwState == VX_PD_STATE_SYSTEM) {
      jbods.push_back(dev);
    }
  }
  return replyList(x, jbods, m);
}

uint16_t mailboxDeviceId(const DcmdExchange &x) { return x.mailbox.u16(0); }

// The named property bits a drive object may set beside its raw "properties".
struct NamedBit {
  const char *member;
  // A bit number, not a mask: 7 becomes 1u << 7, which is 0x80 in the properties word.
  uint32_t bit;
};
// These members can add a bit but not take one away: false leaves a bit that the raw "properties"
// value already set.
const NamedBit kPropertyFlags[] = {
    {"commissioned_spare", 7}, {"emergency_spare", 8}, {"crypto_erase", 16},
    {"unmap_for_lds", 22},     {"pi_eligible", 4},
};
const NamedBit kSanitizeKinds[] = {{"crypto", 17}, {"overwrite", 18}, {"block", 19}};

// Everything the detailed drive report reads beyond the drive list row:
//   "shield_counter", "bbm_errors" (a count: the record marks it valid), "last_pred_fail_seq",
//   "diag_time" [year, month, day, hour, minute, second], "fde_type" (1 TCG Enterprise,
//   2 TCG Opal), "pi_eligible", "pi_type" (1-7: eligible and formatted with that type),
//   "sanitize" ["crypto", "overwrite", "block"], "commissioned_spare", "emergency_spare",
//   "write_cache", "crypto_erase", "unmap_for_lds", "ssd_life_days" (solid-state drives report
//   their wear), "second_path" {"sas_address", "link_speed", "passive"}, "wide_port",
//   "connected_ports" (bitmap), "bridge" {"vendor", "product", "revision"} (a SAS-SATA bridge).
void addReportFields(const Json &j, const CfgDrive &d, VX_PD_INFO &info) {
  // This runs on a record makePdInfo has mostly filled: it adds bits to properties and
  // security_flags, and takes link_speed, the connector, the port number and the port bitmap as
  // defaults. Calling it earlier would lose those bits or read zeros.
  info.shield_counter = static_cast<uint8_t>(getUnsigned(j, "shield_counter", 0, 255));
  if (j.contains("bbm_errors")) {
    // The count moves up one bit to make room for the valid mark in bit 0: 5 errors give 11, and a
    // stated count of 0 gives 1, while an absent member leaves 0. The limit of 0x7FFFFFFF keeps
    // the shifted value within 32 bits.
    info.bbm_error_count =
        static_cast<uint32_t>(getUnsigned(j, "bbm_errors", 0, 0x7FFFFFFF) << 1 | 1u);
  }
  info.last_pred_fail_event_seq_num =
      static_cast<uint32_t>(getUnsigned(j, "last_pred_fail_seq", 0, UINT32_MAX));
  if (const Json *t = findArray(j, "diag_time")) {
    const uint64_t limits[6] = {65535, 12, 31, 23, 59, 59};
    uint64_t v[6] = {};
    // Elements past the sixth are ignored, and a shorter list leaves the remaining parts at 0.
    for (size_t i = 0; i < 6 && i < t->size(); ++i) {
      v[i] = asUnsigned((*t)[i], "diag_time", limits[i]);
    }
    // The year takes two bytes, low byte first, which moves the other five parts up by one. [2021,
    // 4, 9, 10, 30, 0] is stored as E5 07 04 09 0A 1E 00.
    info.diag_completion_time[0] = static_cast<uint8_t>(v[0]);
    info.diag_completion_time[1] = static_cast<uint8_t>(v[0] >> 8);
    for (size_t i = 1; i < 6; ++i) {
      info.diag_completion_time[i + 1] = static_cast<uint8_t>(v[i]);
    }
  }
  // The type goes into bits 6 to 8 beside the raw flags, so type 1 adds 0x40 and type 2 adds 0x80.
  info.security_flags = static_cast<uint16_t>(info.security_flags |
                                              getUnsigned(j, "fde_type", 0, 7) << 6);
  for (const NamedBit &flag : kPropertyFlags) {
    if (getBool(j, flag.member, false)) {
      info.properties |= 1u << flag.bit;
    }
  }
  // The caching mode page and word 85 of the ATA identify data ask the same helper, so one drive
  // member drives all three reports.
  if (driveWriteCache(d)) info.properties |= VX_PD_PROP_WRITE_CACHE;
  const uint32_t piType = static_cast<uint32_t>(getUnsigned(j, "pi_type", 0, 7));
  // The type itself occupies the low three bits of the properties word, next to the eligible and
  // formatted flags. Type 0 means no protection information and adds nothing.
  if (piType != 0) {
    info.properties |= VX_PD_PROP_PI_ELIGIBLE | VX_PD_PROP_PI_FORMATTED | piType;
  }
  if (const Json *kinds = findArray(j, "sanitize")) {
    for (const Json &kind : *kinds) {
      // An entry that is not a string becomes an empty name, matches no kind and ends in the same
      // StateError as a misspelt one.
      const std::string name = kind.is_string() ? kind.get<std::string>() : std::string();
      bool known = false;
      for (const NamedBit &k : kSanitizeKinds) {
        if (name == k.member) {
          info.properties |= 1u << k.bit;
          known = true;
        }
      }
      if (!known) {
        throw StateError("unknown sanitize kind \"" + name + "\"");
      }
    }
  }
  // The valid bit follows the medium and not the member, so a solid-state drive without
  // "ssd_life_days" reports 0 days.
  if (d.medium != 0) {
    info.properties |= VX_PD_PROP_SSD_WEAR_VALID;
    info.ssd_life_remaining_days =
        static_cast<uint16_t>(getUnsigned(j, "ssd_life_days", 0, 0xFFFF));
  }
  // The presence of the object makes the second path; its address comes from the model. Speed,
  // connector and port number follow the first path, replacing the 0xFF marks that makePdInfo put
  // in for an absent path.
  if (const Json *second = findObject(j, "second_path")) {
    info.path_count = 2;
    info.sas_address[1] = d.secondSasAddress;
    info.second_link_speed =
        static_cast<uint8_t>(getUnsigned(*second, "link_speed", info.link_speed, 255));
    if (getBool(*second, "passive", false)) {
      info.path_flags |= 0x02;
    }
    info.connector_index[1] = info.connector_index[0];
    info.port_number[1] = info.port_number[0];
  }
  if (getBool(j, "wide_port", false)) {
    info.path_flags |= 0x80;
  }
  // A given bitmap replaces the single connector bit that makePdInfo derived; it is not merged
  // with it.
  info.connected_port_bitmap =
      static_cast<uint8_t>(getUnsigned(j, "connected_ports", info.connected_port_bitmap, 255));
  if (const Json *bridge = findObject(j, "bridge")) {
    // Set whatever "sat_bridge" says. supportedLogPages looks at this field to decide whether the
    // drive lists the bridge version page.
    info.sat_bridge_exists = 1;
    putPadded(reinterpret_cast<uint8_t *>(info.bridge_vendor_id), sizeof info.bridge_vendor_id,
              getString(*bridge, "vendor", "VANTORIX"), ' ');
    putPadded(reinterpret_cast<uint8_t *>(info.bridge_product_id), sizeof info.bridge_product_id,
              getString(*bridge, "product", "VX-SATB-12G"), ' ');
    putPadded(reinterpret_cast<uint8_t *>(info.bridge_revision), sizeof info.bridge_revision,
              getString(*bridge, "revision", "0101"), ' ');
  }
}

uint8_t getPdInfo(DcmdExchange &x) {
  const auto held = loadConfigModel(x.controller);
  const ConfigModel &m = *held;
  VX_PD_INFO info;
  uint16_t id = mailboxDeviceId(x);
  // Drives and enclosures are looked up by the same id, drives first; an id that is neither gets
  // the no-device status.
  if (const CfgDrive *d = m.drive(id)) {
    buildPdInfo(m, *d, info);
    // The record carries the running operations from 260 as the progress record lays them
    // out: the active bits, then rebuild, patrol read and clear.
    VX_PD_PROGRESS progress;
    // Progress needs the machine and the controller, which buildPdInfo does not receive, so it is
    // laid over this request's own copy of the record afterwards.
    buildPdProgress(x.machine, x.controller, m, *d, progress);
    std::memcpy(info.progress.data, progress.data, 16);
    // An explicit "allowed_ops" member is final. Without it, the pause or resume bits join the
    // default for the drive's state.
    if (!d->json->contains("allowed_ops")) info.allowed_ops |= runningOpsAllowed(progress);
  } else if (const CfgEnclosure *e = m.enclosure(id)) {
    buildEnclosurePdInfo(m, *e, info);
  } else {
    return kFwNoDevice;
  }
  return x.reply(&info, sizeof info);
}

// A per-drive record that only drives have (an enclosure device is refused).
template <class Record, void (*build)(const ConfigModel &, const CfgDrive &, Record &)>
uint8_t replyDriveRecord(DcmdExchange &x) {
  const auto held = loadConfigModel(x.controller);
  const ConfigModel &m = *held;
  uint16_t id = mailboxDeviceId(x);
  const CfgDrive *d = m.drive(id);
  if (d == nullptr) {
    // An enclosure id exists but has no such record, so it gets a different status from an id that
    // nothing answers to.
    return m.enclosure(id) != nullptr ? kFwWrongState : kFwNoDevice;
  }
  // Left uninitialised here because the builder clears the whole record first. A new builder used
  // with this template must do the same, or stack bytes reach the reply.
  Record record;
  build(m, *d, record);
  return x.reply(&record, sizeof record);
}

uint8_t getPdInfoExt(DcmdExchange &x) { return replyDriveRecord<VX_PD_INFO_EXT, buildPdInfoExt>(x); }
uint8_t getPdSmartInfo(DcmdExchange &x) {
  return replyDriveRecord<VX_PD_SMART_INFO, buildPdSmartInfo>(x);
}

const DcmdRegistration pdListRegistration(VX_DCMD_PD_GET_LIST, getPdList);
const DcmdRegistration systemPdListRegistration(VX_DCMD_PD_LIST_QUERY, getSystemPdList);
const DcmdRegistration pdInfoRegistration(VX_DCMD_PD_GET_INFO, getPdInfo);
const DcmdRegistration pdSmartInfoRegistration(VX_DCMD_PD_GET_SMART_INFO, getPdSmartInfo);
const DcmdRegistration pdInfoExtRegistration(VX_DCMD_PD_GET_INFO_EXT, getPdInfoExt);

} // namespace

uint64_t driveLogicalUnitName(const CfgDrive &d) {
  // Clearing the two low bits gives one name to port addresses that differ just there: addresses
  // ending in 1 and 2 both give a name ending in 0.
  if (d.interface == VX_PD_INTERFACE_SAS) return d.sasAddress & ~uint64_t(3);
  constexpr uint64_t kNaaRegistered = 5;
  constexpr uint64_t kCompanyId = 0x001FC4;
  constexpr uint64_t kVendorPart = (uint64_t(1) << 36) - 1;
  // Other drives get a composed name: 5 in the top four bits, the company id in the next 24 and
  // the low 36 bits of the address below. Each such name therefore starts with the hexadecimal
  // digits 5001FC4, followed by the last nine digits of the address.
  return kNaaRegistered << 60 | kCompanyId << 36 | (d.sasAddress & kVendorPart);
}

namespace {

// Declared ahead because buildPdInfo calls it before its definition further down.
void makePdInfo(const ConfigModel &m, const CfgDrive &d, VX_PD_INFO &info);

} // namespace

void buildPdInfo(const ConfigModel &m, const CfgDrive &d, VX_PD_INFO &info) {
  // The drive may lie outside the model's array, and std::less gives a total order for unrelated
  // pointers, which the built-in comparison does not promise.
  const std::less<const CfgDrive *> before;
  const CfgDrive *first = m.drives.data();
  // A drive that is not an element of m.drives has no index and is built directly. The test must
  // come before the subtraction below, which is defined within one array alone. With four drives,
  // first + 2 gives index 2, while first + 4 is already outside.
  if (m.drives.empty() || before(&d, first) || !before(&d, first + m.drives.size())) {
    makePdInfo(m, d, info);
    return;
  }
  // The index selects the drive's record in the model, and the lambda builds it on demand.
  // makePdInfo should depend on nothing but the model and the drive; values that move with time
  // belong in the caller, as with the progress in getPdInfo.
  m.pdInfos.get(static_cast<size_t>(&d - first), &info, sizeof info,
                [&](void *out) { makePdInfo(m, d, *static_cast<VX_PD_INFO *>(out)); });
}

namespace {

void makePdInfo(const ConfigModel &m, const CfgDrive &d, VX_PD_INFO &info) {
  // Later code relies on the zeros: fields without a value here report 0, and addReportFields adds
  // bits to path_flags without setting it first.
  std::memset(&info, 0, sizeof info);
  const Json &j = *d.json;
  info.device_id = d.deviceId;
  info.seq_num = d.seqNum;
  bool sata = d.interface == VX_PD_INTERFACE_SATA;
  uint8_t deviceType = static_cast<uint8_t>(getUnsigned(j, "scsi_dev_type", 0, 255));
  putInquiry(info.inquiry_data, deviceType, getString(j, "vendor", sata ? "ATA" : "VANTORIX"),
             getString(j, "product", d.medium ? "VX-SSD-960" : "VX-HDD-1000"),
             getString(j, "revision", "V100"), getString(j, "serial", defaultSerial(d)));
  const uint64_t sas = d.sasAddress;
  putIdentificationPage(info, deviceType, driveLogicalUnitName(d), d.interface == VX_PD_INTERFACE_SAS ? sas : 0);
  info.not_supported = static_cast<uint8_t>(getUnsigned(j, "not_supported", 0, 255));
  info.scsi_dev_type = deviceType;
  const CfgEnclosure *e = m.enclosure(d.enclosure);
  // A drive whose enclosure is not in the model falls back to connector 0, and further down to
  // position 0.
  uint8_t connector = e != nullptr ? e->connector : 0;
  // The mask keeps the bit inside the one-byte bitmap: connector 9 gives 9 & 7 = 1, so 0x02.
  info.connected_port_bitmap = static_cast<uint8_t>(1u << (connector & 7));
  info.device_speed = static_cast<uint8_t>(getUnsigned(j, "speed", defaultSpeed(d.interface), 255));
  info.media_err_count = static_cast<uint32_t>(getUnsigned(j, "media_errors", 0, UINT32_MAX));
  info.other_err_count = static_cast<uint32_t>(getUnsigned(j, "other_errors", 0, UINT32_MAX));
  info.pred_fail_count = static_cast<uint32_t>(getUnsigned(j, "pred_fail", 0, UINT32_MAX));
  info.fw_state = d.fwState;
  info.disabled_for_removal = static_cast<uint8_t>(getUnsigned(j, "disabled_for_removal", 0, 255));
  // The defaults chain: "speed" falls back to the interface's speed and "link_speed" to the
  // result, so setting "speed" alone changes both.
  info.link_speed = static_cast<uint8_t>(getUnsigned(j, "link_speed", info.device_speed, 255));
  info.ddf_type = d.ddfType;
  info.path_count = 1;
  info.connector_index[0] = connector;
  info.connector_index[1] = 0xFF;
  info.port_number[0] = connector;
  info.port_number[1] = 0xFF;
  info.sas_address[0] = sas;
  info.raw_size = d.rawBlocks;
  info.non_coerced_size = d.nonCoercedBlocks;
  info.coerced_size = d.coercedBlocks;
  info.encl_device_id = d.enclosure;
  info.encl_index = d.enclIndex;
  info.slot_number = d.slot;
  info.power_state = static_cast<uint8_t>(getUnsigned(j, "power_state", 0, 255));
  info.encl_position = e != nullptr ? e->position : 0;
  info.allowed_ops = static_cast<uint32_t>(getUnsigned(j, "allowed_ops", defaultAllowedOps(d), UINT32_MAX));
  info.copyback_partner_id = static_cast<uint16_t>(getUnsigned(j, "copyback_partner", kVxNoDevice, 0xFFFF));
  info.encl_partner_device_id = kVxNoDevice;
  info.security_flags = static_cast<uint16_t>(getUnsigned(j, "security_flags", 0, 0xFFFF));
  info.phy_device_type = d.medium;
  info.certified = static_cast<uint8_t>(getUnsigned(j, "certified", 0, 255));
  info.sat_bridge_exists = static_cast<uint8_t>(getUnsigned(j, "sat_bridge", 0, 255));
  info.interface_type = d.interface;
  // The default spreads over 30 to 37 by device id: device 13 gives 30 + 5 = 35.
  info.temperature = static_cast<uint8_t>(getUnsigned(j, "temperature", 30 + d.deviceId % 8, 255));
  info.emulated_block_size = d.emulatedShift;
  // "reported_block_size" changes what is reported here and in readCapacityData, while the model
  // keeps its own block size.
  info.block_size = static_cast<uint16_t>(getUnsigned(j, "reported_block_size", d.blockSize, 0xFFFF));
  uint32_t properties = sata ? uint32_t(VX_PD_PROP_NCQ) : 0u;
  if (d.medium) {
    properties |= VX_PD_PROP_UNMAP;
  }
  // A raw "properties" value replaces the defaults gathered above. The volume bit and the named
  // flags are added after this assignment, which would otherwise wipe them out.
  info.properties = static_cast<uint32_t>(getUnsigned(j, "properties", properties, UINT32_MAX));
  // A drive under an EPD volume (an LD of volume flag bit 2) reports itself as one.
  for (const CfgLd &ld : m.lds) {
    for (const CfgSpan &span : ld.spans) {
      // The check for a non-negative index keeps a drive outside all arrays from matching a span,
      // and the volume flags are read just for spans on the drive's own array.
      if (span.arrayIndex == d.arrayIndex && d.arrayIndex >= 0 &&
          (getUnsigned(*ld.json, "volume_flags", 0, 0xFF) & VX_LD_VOLUME_EPD) != 0) {
        info.properties |= 1u << 15;
      }
    }
  }
  info.box_number = static_cast<uint8_t>(getUnsigned(j, "box", 0, 255));
  info.ssd_percent_used = static_cast<uint8_t>(getUnsigned(j, "ssd_percent_used", 0, 255));
  // Comes before the path count is settled, because a second path raises the count to 2 and
  // "path_count" may then override it.
  addReportFields(j, d, info);
  // A drive whose paths are all down reports "path_count": 0.
  info.path_count = static_cast<uint8_t>(getUnsigned(j, "path_count", info.path_count, 2));
}

} // namespace

uint8_t driveLogTemperature(const ConfigModel &m, const CfgDrive &d) {
  VX_PD_INFO info;
  buildPdInfo(m, d, info);
  // A temperature of 255 means no reading, so the log pages show 0 in its place. A
  // "log_temperature" member overrides either value, and both the temperature page and the
  // informational-exceptions page get their number here.
  const uint8_t fallback = info.temperature == 255 ? 0 : info.temperature;
  return static_cast<uint8_t>(getUnsigned(*d.json, "log_temperature", fallback, 255));
}

bool driveWriteCache(const CfgDrive &d) { return getBool(*d.json, "write_cache", false); }

std::vector<uint8_t> readCapacityData(const CfgDrive &d, bool sixteen) {
  // READ CAPACITY gives the address of the last block, not the count: 1000 blocks give 999. The
  // test keeps an empty drive at 0 where the subtraction would wrap to the largest 64-bit number.
  const uint64_t last = d.rawBlocks > 0 ? d.rawBlocks - 1 : 0;
  const uint64_t length = getUnsigned(*d.json, "reported_block_size", d.blockSize, UINT32_MAX);
  std::vector<uint8_t> data(sixteen ? 32 : 8, 0);
  Bytes out(data.data(), data.size());
  if (sixteen) {
    putBigEndian(out, 0, last, 8);
    putBigEndian(out, 8, length, 4);
    // The low four bits hold the power of two of logical blocks per physical block: a shift of 3
    // means 8, or 4096 bytes with 512-byte blocks. buildAtaIdentify puts the same shift in word
    // 106.
    data[13] = d.emulatedShift & 0x0F;
  } else {
    // A last address that does not fit is capped at 0xFFFFFFFF, which tells a SCSI host to ask
    // again with the 16-byte command.
    putBigEndian(out, 0, std::min<uint64_t>(last, UINT32_MAX), 4);
    putBigEndian(out, 4, length, 4);
  }
  return data;
}

void buildEnclosurePdInfo(const ConfigModel &m, const CfgEnclosure &e, VX_PD_INFO &info) {
  std::memset(&info, 0, sizeof info);
  const Json &j = *e.json;
  info.device_id = e.deviceId;
  info.seq_num = 0;
  putInquiry(info.inquiry_data, kEnclosureDeviceType, getString(j, "vendor", "VANTORIX"),
             getString(j, "product", "VXB-12G Backplane"), getString(j, "revision", "0205"),
             getString(j, "serial", "EB" + hexText(0x5100u + e.deviceId, 4).substr(2)));
  const uint64_t sas = e.sasAddress;
  // The one address serves as both logical unit name and port name, with its low bits kept, unlike
  // a SAS drive's logical unit name.
  putIdentificationPage(info, kEnclosureDeviceType, sas, sas);
  info.scsi_dev_type = kEnclosureDeviceType;
  info.connected_port_bitmap = static_cast<uint8_t>(1u << (e.connector & 7));
  info.device_speed = 4;
  info.link_speed = 4;
  info.ddf_type = static_cast<uint16_t>(VX_PD_INTERFACE_SAS << kVxPdDdfInterfaceShift);
  info.path_count = 1;
  info.connector_index[0] = e.connector;
  info.connector_index[1] = 0xFF;
  info.port_number[0] = e.connector;
  info.port_number[1] = 0xFF;
  info.sas_address[0] = sas;
  info.sas_address[1] = e.secondSasAddress;
  // Here the second address alone makes the second path; enclosures have no "second_path" member
  // to ask for it.
  if (info.sas_address[1] != 0) info.path_count = 2;
  info.encl_device_id = e.deviceId;
  info.encl_index = e.index;
  info.slot_number = 0xFF;
  info.encl_position = e.position;
  info.copyback_partner_id = kVxNoDevice;
  info.encl_partner_device_id = e.partner;
  info.interface_type = VX_PD_INTERFACE_SAS;
  // 255 marks that an enclosure device has no temperature of its own.
  info.temperature = 255;
  info.box_number = static_cast<uint8_t>(getUnsigned(j, "box", 0, 255));
  (void)m;
}

void buildPdInfoExt(const ConfigModel &m, const CfgDrive &d, VX_PD_INFO_EXT &ext) {
  std::memset(&ext, 0, sizeof ext);
  static const Json kEmpty = Json::object();
  const Json *c = findObject(*d.json, "carrier");
  // Without a "carrier" object the getters work on an empty one and return their defaults. It is
  // static so that the reference stays valid.
  const Json &carrier = c != nullptr ? *c : kEmpty;
  ext.record_version = static_cast<uint8_t>(getUnsigned(carrier, "record_version", 1, 255));
  ext.carrier_fw_version = static_cast<uint8_t>(getUnsigned(carrier, "fw_version", 0, 255));
  ext.drive_status = static_cast<uint8_t>(getUnsigned(carrier, "drive_status", 4, 255));
  ext.discovery_status = static_cast<uint8_t>(getUnsigned(carrier, "discovery_status", 0, 255));
  // These text defaults repeat those in makePdInfo and must change together with them, or the two
  // records describe one drive differently.
  putPadded(reinterpret_cast<uint8_t *>(ext.device_model), sizeof ext.device_model,
            getString(*d.json, "product", d.medium ? "VX-SSD-960" : "VX-HDD-1000"), ' ');
  putPadded(reinterpret_cast<uint8_t *>(ext.device_fw_revision), sizeof ext.device_fw_revision,
            getString(*d.json, "revision", "V100"), ' ');
  std::string serial = getString(*d.json, "serial", defaultSerial(d));
  // One byte less than the field is filled, so the last stays zero from the clearing and ends the
  // text. The model and revision above fill their whole fields with blanks and have no such end
  // mark.
  putPadded(reinterpret_cast<uint8_t *>(ext.device_serial), sizeof ext.device_serial - 1, serial, '\0');
  ext.box_number = static_cast<uint8_t>(getUnsigned(*d.json, "box", 0, 255));
  ext.bay_number = d.slot;
  const CfgEnclosure *e = m.enclosure(d.enclosure);
  ext.backplane_id = e != nullptr ? e->deviceId : 0;
}

void buildPdSmartInfo(const ConfigModel &m, const CfgDrive &d, VX_PD_SMART_INFO &smart) {
  (void)m;
  std::memset(&smart, 0, sizeof smart);
  static const Json kEmpty = Json::object();
  const Json *s = findObject(*d.json, "smart");
  const Json &j = s != nullptr ? *s : kEmpty;
  // The medium picks this default and that of life_left: 2 and 97 for a solid-state drive, 0 and 0
  // for a disk. A "smart" member overrides either.
  smart.flash_type = static_cast<uint8_t>(getUnsigned(j, "flash_type", d.medium ? 2 : 0, 255));
  smart.temp_warning_threshold = static_cast<uint8_t>(getUnsigned(j, "temp_warning", 60, 255));
  smart.temp_error_threshold = static_cast<uint8_t>(getUnsigned(j, "temp_error", 70, 255));
  smart.life_left = static_cast<uint8_t>(getUnsigned(j, "life_left", d.medium ? 97 : 0, 255));
  // Remaining life counts down, so the warning default of 10 lies above the error default of 5,
  // the reverse of the temperature pair of 60 and 70.
  smart.life_left_warning_threshold = static_cast<uint8_t>(getUnsigned(j, "life_warning", 10, 255));
  smart.life_left_error_threshold = static_cast<uint8_t>(getUnsigned(j, "life_error", 5, 255));
  smart.life_left_fraction = static_cast<uint8_t>(getUnsigned(j, "life_fraction", 0, 255));
  smart.flags = static_cast<uint16_t>(getUnsigned(j, "flags", 0, 0xFFFF));
}

} // namespace emu
