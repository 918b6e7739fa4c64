// VX_DCMD_CFG_READ: the whole configuration in one image, with the arrays in the extended
// layout when the request asks for it (bit 1 of mailbox byte 0, the value 2) and the
// controller keeps it.
#include <cstring>
#include <vector>

#include "emu/registry.h"
#include "emu/vki/ld/ld_info.h"
#include "emu/vki/pd/pd_info.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_cfg_data.h"

namespace emu {

namespace {

// Answers the read by loading the controller's model, choosing the array layout and replying with
// one flat image. configImage adds up the size first, then writes the header and, back to back,
// the arrays, virtual drives and spares. The header gives the count and record size of each kind,
// which is what locates a record. putArray fills either array layout from the same model entry,
// one row per member drive.
template <class Array>
void putArray(const ConfigModel &m, const CfgArray &a, uint8_t *at) {
  Array record;
  std::memset(&record, 0, sizeof record);
  record.size = a.size;
  record.num_drives = static_cast<decltype(record.num_drives)>(a.drives.size());
  record.array_ref = a.ref;
  for (size_t i = 0; i < a.drives.size() && i < kVxArrayMaxDrives; ++i) {
    record.pd[i].device_id = a.drives[i];
    // A missing row keeps kVxNoDevice as its id, with sequence number and state 0; a drive the
    // model does not find gets the same zeros under its own id.
    const CfgDrive *d = a.drives[i] == kVxNoDevice ? nullptr : m.drive(a.drives[i]);
    record.pd[i].seq_num = d != nullptr ? d->seqNum : 0;
    record.pd[i].fw_state = d != nullptr ? d->fwState : 0;
  }
  std::memcpy(at, &record, sizeof record);
}

uint8_t readConfig(DcmdExchange &x) {
  const auto held = loadConfigModel(x.controller);
  // m refers to what held points at, so held stays in scope until the image is built.
  const ConfigModel &m = *held;
  bool extended = m.extendedArrays && (x.mailbox.u8(0) & kVxCfgReadExtendedArrays) != 0;
  std::vector<uint8_t> image = configImage(m, extended, sscLdBlocks(m));
  return x.reply(image.data(), image.size());
}

const DcmdRegistration readConfigRegistration(VX_DCMD_CFG_READ, readConfig);

} // namespace

std::vector<uint8_t> configImage(const ConfigModel &m, bool extended, uint64_t sscSize) {
  // This one value sizes the buffer, goes out as header.array_size and advances the write
  // position, so it must match the type given to putArray.
  uint16_t arraySize = extended ? sizeof(VX_ARRAY_EXT) : sizeof(VX_ARRAY);
  // The sum leaves no slack, so a record kind added below must be added here too. With 2 arrays, 3
  // virtual drives and 1 spare, the spare starts after the header, 2 * arraySize and 3 *
  // sizeof(VX_LD_CONFIG).
  size_t size = sizeof(VX_CONFIG_DATA) + m.arrays.size() * arraySize +
                m.lds.size() * sizeof(VX_LD_CONFIG) + m.spares.size() * sizeof(VX_SPARE);
  std::vector<uint8_t> image(size, 0);
  VX_CONFIG_DATA header = {};
  header.size = static_cast<uint32_t>(size);
  header.array_count = static_cast<uint16_t>(m.arrays.size());
  header.array_size = arraySize;
  header.ld_count = static_cast<uint16_t>(m.lds.size());
  header.ld_size = sizeof(VX_LD_CONFIG);
  header.spare_count = static_cast<uint16_t>(m.spares.size());
  header.spare_size = sizeof(VX_SPARE);
  header.ssc_size = sscSize;
  std::memcpy(image.data(), &header, sizeof header);
  uint8_t *at = image.data() + sizeof header;
  for (const CfgArray &a : m.arrays) {
    if (extended) {
      putArray<VX_ARRAY_EXT>(m, a, at);
    } else {
      putArray<VX_ARRAY>(m, a, at);
    }
    at += arraySize;
  }
  for (const CfgLd &l : m.lds) {
    VX_LD_CONFIG record;
    buildLdConfig(m, l, record);
    std::memcpy(at, &record, sizeof record);
    at += sizeof record;
  }
  for (const CfgSpare &s : m.spares) {
    VX_SPARE spare = {};
    spare.device_id = s.deviceId;
    spare.seq_num = m.drive(s.deviceId)->seqNum;
    spare.spare_type = s.type;
    spare.array_count = static_cast<uint8_t>(s.arrays.size());
    for (size_t i = 0; i < s.arrays.size() && i < kVxSpareMaxArrays; ++i) {
      spare.array_ref[i] = s.arrays[i];
    }
    std::memcpy(at, &spare, sizeof spare);
    at += sizeof spare;
  }
  return image;
}

} // namespace emu
