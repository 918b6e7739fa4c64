// Hiding and showing a virtual drive's whole drive group: flag byte 1 of the hide requests.
#include "data/vd/vd_data_vki.h"
#include "wire/vki/opcodes.h"

namespace {

constexpr uint8_t kWholeGroup = 1;

} // namespace

uint32_t VdDataVki::HideDG() { return startVdOperations(VX_DCMD_LD_HIDE, kWholeGroup); }
uint32_t VdDataVki::UnHideDG() { return startVdOperations(VX_DCMD_LD_UNHIDE, kWholeGroup); }
