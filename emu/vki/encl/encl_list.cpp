// VX_DCMD_ENCL_GET_LIST: the plain list of enclosure records, or with mailbox byte 0 = 1 the
// extended list of variable-length records.
#include <cstring>
#include <vector>

#include "emu/registry.h"
#include "emu/vki/cfg/cfg_model.h"
#include "emu/vki/encl/encl_ses.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_common.h"
#include "wire/vki/vx_encl_list.h"

namespace emu {

namespace {

uint8_t byteOf(const Json &o, const char *key, uint64_t fallback) {
  // The bound of 255 handed to getUnsigned is what lets the cast to a byte keep the whole value.
  return static_cast<uint8_t>(getUnsigned(o, key, fallback, 255));
}

// The fields both record forms share.
template <class Record>
void putCommon(const CfgEnclosure &e, uint16_t drives, Record &r) {
  // One template fills both record types, so a field assigned here has to exist under the same
  // name in each of them.
  const Json &j = *e.json;
  r.device_id = e.deviceId;
  r.slot_count = e.slots;
  // The element counts agree with what the enclosure's SES pages list.
  r.psu_count = sesElementCount(j, SesKind::PowerSupply);
  r.fan_count = sesElementCount(j, SesKind::Fan);
  r.temp_sensor_count = sesElementCount(j, SesKind::Temperature);
  r.alarm_count = sesElementCount(j, SesKind::Alarm);
  r.sim_count = sesElementCount(j, SesKind::ServicesElectronics);
  r.status = e.status;
  r.encl_type = e.type;
  r.encl_subtype = byteOf(j, "subtype", 0);
  r.connector = e.connector;
  // The cast takes its type from the record itself, so the template serves whatever width each
  // form gives pd_count.
  r.pd_count = static_cast<decltype(r.pd_count)>(drives);
}

// The device in each slot, 0xFFFF for an empty one, and how many drives the enclosure holds.
std::vector<uint16_t> slotDevices(const ConfigModel &m, const CfgEnclosure &e, uint16_t *drives) {
  std::vector<uint16_t> slots(e.slots, kVxNoDevice);
  *drives = 0;
  for (const CfgDrive &d : m.drives) {
    // A drive whose slot number is not below the enclosure's slot count is neither listed nor
    // counted. Without the bound the write below would run past the vector.
    if (d.enclosure == e.deviceId && d.slot < e.slots) {
      slots[d.slot] = d.deviceId;
      ++*drives;
    }
  }
  return slots;
}

uint8_t plainList(DcmdExchange &x, const ConfigModel &m) {
  VX_ENCL_LIST list = {};
  list.count = static_cast<uint32_t>(m.enclosures.size());
  for (size_t i = 0; i < m.enclosures.size() && i < kVxEnclListMaxEntries; ++i) {
    const CfgEnclosure &e = m.enclosures[i];
    VX_ENCL_INFO &r = list.encl[i];
    uint16_t drives = 0;
    std::vector<uint16_t> slots = slotDevices(m, e, &drives);
    putCommon(e, drives, r);
    r.encl_level = e.level;
    for (size_t s = 0; s < kVxEnclMaxSlots; ++s) {
      // The table has a fixed length, so the places past the enclosure's last slot are marked
      // empty too. Left at zero they would read as device 0.
      r.slot_device_id[s] = s < slots.size() ? slots[s] : kVxNoDevice;
    }
  }
  return x.reply(&list, sizeof list);
}

uint8_t extendedList(DcmdExchange &x, const ConfigModel &m) {
  std::vector<uint8_t> list(kVxEnclExtListHeaderSize, 0);
  for (const CfgEnclosure &e : m.enclosures) {
    uint16_t drives = 0;
    std::vector<uint16_t> slots = slotDevices(m, e, &drives);
    // The record grows by two bytes per slot: 24 slots add 48 bytes to the fixed part. An
    // enclosure without slots takes 32 bytes.
    uint32_t size = slots.empty() ? 32 : kVxEnclExtInfoFixedSize + 2 * uint32_t(slots.size());
    VX_ENCL_EXT_INFO r = {};
    putCommon(e, drives, r);
    r.size = size;
    r.position = e.position;
    r.position_kind = byteOf(*e.json, "position_kind", 0);
    // The offset is noted before the resize, which may move the storage. The copies below
    // therefore start again from list.data().
    size_t at = list.size();
    list.resize(at + size, 0);
    std::memcpy(list.data() + at, &r, sizeof r);
    for (size_t s = 0; s < slots.size(); ++s) {
      std::memcpy(list.data() + at + kVxEnclExtInfoFixedSize + 2 * s, &slots[s], 2);
    }
  }
  // Padding comes before the header is built, so the size the header reports includes it.
  if (list.size() < kVxEnclExtListFirstReadSize) {
    list.resize(kVxEnclExtListFirstReadSize, 0);
  }
  // The total is known only now, so the header goes last into the bytes reserved for it at the
  // start.
  VX_ENCL_EXT_LIST header = {static_cast<uint32_t>(list.size()),
                             static_cast<uint32_t>(m.enclosures.size())};
  std::memcpy(list.data(), &header, sizeof header);
  return x.reply(list.data(), list.size());
}

uint8_t getEnclosureList(DcmdExchange &x) {
  // The handle must outlive m, which only refers to the model it holds.
  const auto held = loadConfigModel(x.controller);
  const ConfigModel &m = *held;
  return x.mailbox.u8(0) == 1 ? extendedList(x, m) : plainList(x, m);
}

const DcmdRegistration enclosureListRegistration(VX_DCMD_ENCL_GET_LIST, getEnclosureList);

} // namespace

} // namespace emu
