// RmDataVki: the number of foreign configurations the controller finds.
#include "access/controller.h"
#include "access/dcmd_opcodes.h"
#include "access/vki_requests.h"
#include "data/config/rm_data_vki.h"
#include "data/config/rm_data_vki_support.h"
#include "data/records/vx_cfg_lists.h"

using rm_data_vki::Trace;

int32_t RmDataVki::getFrnCfgCount(uint8_t *status) {
  Trace t("getFrnCfgCount");
  if (getController() == nullptr) return -1;
  VX_FRN_CFG_INFO info = {};
  DcmdVkiDpParams request(VX_DCMD_CFG_FOREIGN_SCAN, 0, 0, 0, DpBuffer(info), 0, 0, 0);
  const uint32_t result = static_cast<uint32_t>(getController()->sendCommand(&request));
  if (status != nullptr) *status = static_cast<uint8_t>(result & 0xFF);
  if (result != 0) return -1;
  // The count of a 196-byte record: never more than one byte can number.
  const uint32_t count = info.count < 255 ? info.count : 255;
  t.exit(0);
  return static_cast<int32_t>(count);
}
