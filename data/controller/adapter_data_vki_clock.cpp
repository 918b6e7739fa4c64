// The controller's clock read in seconds and set, and the manufacturing defaults written from
// the caller's copy (the held copy stays as it is).
#include "access/dp_params.h"
#include "core/status.h"
#include "data/controller/adapter_data_vki_impl.h"
#include "wire/vki/opcodes.h"

uint32_t AdapterDataVki::readCtrlSeconds(uint32_t *seconds) {
  return readRecord("readCtrlSeconds", VX_DCMD_CTRL_TIME_SECS_GET, seconds);
}

uint32_t AdapterDataVki::setCtrlTime(VX_CTRL_TIME *time) {
  CTRL_ENTER("setCtrlTime");
  if (time == nullptr) return kStatusFailure;
  return sendDcmd(VX_DCMD_CTRL_TIME_SET, DpBuffer(*time), 0);
}

uint32_t AdapterDataVki::writeMfcDefaults(VX_MFC_DEFAULTS *defaults) {
  CTRL_ENTER("writeMfcDefaults");
  if (defaults == nullptr) return kStatusFailure;
  return sendDcmd(VX_DCMD_CTRL_MFC_DEFAULTS_SET, DpBuffer(*defaults), 0);
}
