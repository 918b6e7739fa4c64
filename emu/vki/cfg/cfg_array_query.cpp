// VX_DCMD_CFG_ARRAY_QUERY with an array record: the array takes the record's size, which must
// not be below the array's present size nor above the smallest of its drives.
#include <cstring>

#include "emu/registry.h"
#include "emu/vki/cfg/cfg_model.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_cfg_data.h"

namespace emu {

namespace {

uint8_t resizeArray(DcmdExchange &x) {
  const bool extended = x.data.size() >= sizeof(VX_ARRAY_EXT);
  if (!extended && x.data.size() < sizeof(VX_ARRAY)) return kFwInvalidArguments;
  const uint64_t size = x.data.u64(0);
  const uint16_t ref = x.data.u16(extended ? 12 : 10);
  const auto held = loadConfigModel(x.controller);
  const ConfigModel &m = *held;
  const CfgArray *array = m.array(ref);
  if (array == nullptr) return kFwNoObject;
  uint64_t smallest = UINT64_MAX;
  for (uint16_t id : array->drives) {
    const CfgDrive *d = id == kVxNoDevice ? nullptr : m.drive(id);
    if (d != nullptr && d->coercedBlocks < smallest) smallest = d->coercedBlocks;
  }
  if (size < array->size) return kFwInvalidArguments;
  if (smallest == UINT64_MAX || size > smallest) return kFwNoCapacity;
  ConfigChange change(x);
  if (uint8_t refused = change.setArraySize(ref, size)) return refused;
  change.commit();
  return 0;
}

const DcmdRegistration registration(VX_DCMD_CFG_ARRAY_QUERY, resizeArray);

} // namespace

} // namespace emu
