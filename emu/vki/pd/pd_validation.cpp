// VX_DCMD_PD_VALIDATION_CHECK (mailbox bytes 0-1 the device id): the drive
// operations the firmware allows now, from the drive's state. A drive's "validation" member
// replaces the computed word; "foreign_importable": false sets the no-import bit of a foreign
// drive.
#include "emu/registry.h"
#include "emu/vki/ops/bg_ops.h"
#include "emu/vki/pd/pd_address.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_pd_info.h"

namespace emu {

namespace {

// A row whose drive id is kVxNoDevice stands for a member that is gone. One such row in any array
// is enough, and the answer is false when there are no arrays.
bool arrayHasMissingDrive(const ConfigModel &m) {
  for (const CfgArray &a : m.arrays) {
    for (uint16_t id : a.drives) {
      if (id == kVxNoDevice) {
        return true;
      }
    }
  }
  return false;
}

// Starts with the two operations offered in every state, adds the ones the firmware state allows,
// then adds bits that do not depend on the state. A hot spare that is neither foreign nor being
// erased gets LOCATE, SMART and REMOVE_SPARE.
uint32_t validationWord(const Json &machine, const ConfigModel &m, const CfgDrive &d) {
  uint32_t word = VX_PD_VALID_LOCATE | VX_PD_VALID_SMART;
  switch (d.fwState) {
  case VX_PD_STATE_UNCONFIGURED_GOOD:
    word |= VX_PD_VALID_MAKE_BAD | VX_PD_VALID_MAKE_SPARE | VX_PD_VALID_CLEAR |
            VX_PD_VALID_START_SECURE_ERASE;
    // An unconfigured good drive can fill a missing row only if some array has one, so this bit
    // depends on the whole configuration and not just on this drive.
    if (arrayHasMissingDrive(m)) {
      word |= VX_PD_VALID_REPLACE_MISSING;
    }
    break;
  case VX_PD_STATE_UNCONFIGURED_BAD:
  case VX_PD_STATE_SYSTEM:
    word |= VX_PD_VALID_MAKE_UNCONFIGURED;
    break;
  case VX_PD_STATE_HOT_SPARE:
    word |= VX_PD_VALID_REMOVE_SPARE;
    break;
  case VX_PD_STATE_ONLINE:
    word |= VX_PD_VALID_MAKE_OFFLINE | VX_PD_VALID_MAKE_FAILED;
    break;
  case VX_PD_STATE_OFFLINE:
    word |= VX_PD_VALID_MAKE_ONLINE | VX_PD_VALID_MAKE_FAILED | VX_PD_VALID_MARK_MISSING |
            VX_PD_VALID_START_REBUILD;
    break;
  case VX_PD_STATE_FAILED:
    word |= VX_PD_VALID_MARK_MISSING | VX_PD_VALID_START_REBUILD;
    break;
  case VX_PD_STATE_REBUILD:
    word |= VX_PD_VALID_STOP_REBUILD;
    break;
  // A state not listed above keeps only LOCATE and SMART, plus whatever the checks below add.
  default:
    break;
  }
  // The bit is a prohibition, unlike the others. A foreign drive without the member counts as
  // importable, so the bit stays clear.
  if (d.foreign && !getBool(*d.json, "foreign_importable", true)) {
    word |= VX_PD_VALID_NO_FOREIGN_IMPORT;
  }
  // Looks at the running operation and not at the state, and only adds to the word; the bits
  // chosen above stay set.
  if (bgOperationRunning(machine, *d.json, "erase")) {
    word |= VX_PD_VALID_STOP_SECURE_ERASE;
  }
  return word;
}

uint8_t validationCheck(DcmdExchange &x) {
  // m and d refer into the model behind held, so held has to stay in scope until the reply is
  // made.
  const auto held = loadConfigModel(x.controller);
  const ConfigModel &m = *held;
  uint8_t status = 0;
  // On failure the lookup returns null and leaves the firmware status to answer in status.
  const CfgDrive *d = addressedDrive(m, x, &status);
  if (d == nullptr) {
    return status;
  }
  // The computed word is only the default. A "validation" member replaces it whole, including the
  // foreign and erase bits, and may use all 32 bits.
  uint32_t word = static_cast<uint32_t>(
      getUnsigned(*d->json, "validation", validationWord(x.machine, m, *d), UINT32_MAX));
  return x.reply(&word, sizeof word);
}

const DcmdRegistration validationRegistration(VX_DCMD_PD_VALIDATION_CHECK, validationCheck);

} // namespace

} // namespace emu
