// RmDataVki: the number of foreign configurations the controller finds, and their snapshot.
#include <new>

#include "access/controller.h"
#include "access/dcmd_opcodes.h"
#include "access/vki_requests.h"
#include "core/status.h"
#include "data/config/rm_data_vki.h"
#include "data/config/cfg_view.h"
#include "data/config/vki_data.h"
#include "data/config/rm_data_vki_support.h"
#include "data/records/vx_cfg_data.h"
#include "data/records/vx_cfg_lists.h"

using rm_data_vki::Trace;

int32_t RmDataVki::getFrnCfgCount(uint8_t *status) {
  Trace t("getFrnCfgCount");
  if (getController() == nullptr) return -1;
  VX_FRN_CFG_INFO info = {};
  DcmdVkiDpParams request(VX_DCMD_CFG_FOREIGN_SCAN, 0, 0, 0, DpBuffer(info), 0, 0, 0);
  const uint32_t result = static_cast<uint32_t>(getController()->sendCommand(&request));
  if (status != nullptr) *status = statusByte(result);
  if (result != 0) return -1;
  // The count of a 196-byte record: never more than one byte can number.
  const uint32_t count = info.count < 255 ? info.count : 255;
  t.exit(0);
  return static_cast<int32_t>(count);
}

// Read twice: the head at the opcode's own length, then the whole image its counts give
// (bounded like the controller's own configuration).
uint32_t RmDataVki::getFrnRmCfg(RmCfg **cfg, uint8_t index, uint8_t mode) {
  Trace t("getFrnRmCfg");
  Controller *controller = getController();
  if (cfg == nullptr || controller == nullptr) return kStatusFailure;
  const uint32_t opcode =
      mode != 0 ? VX_DCMD_CFG_FOREIGN_READ_AFTER_IMPORT : VX_DCMD_CFG_FOREIGN_READ;
  uint8_t head[kVxCfgFirstReadSize] = {};
  DcmdVkiDpParams first(opcode, index, 0, 0, DpBuffer(head), 0, 0, 0);
  uint32_t status = static_cast<uint32_t>(controller->sendCommand(&first));
  if (status != 0) return status;
  const VX_CONFIG_DATA *h = reinterpret_cast<const VX_CONFIG_DATA *>(head);
  const uint64_t needed = CfgView::sizeFor(h->array_count, h->array_size, h->ld_count,
                                           h->ld_size, h->spare_count, h->spare_size);
  if (needed > kVxCfgMaxSize || needed < sizeof(VX_CONFIG_DATA)) {
    appLog(AppLogLevel::WARNING, "RmDataVki::getFrnRmCfg: configuration of %llu bytes refused",
           static_cast<unsigned long long>(needed));
    return kStatusFailure;
  }
  const uint32_t length = static_cast<uint32_t>(needed);
  uint8_t *buffer = new (std::nothrow) uint8_t[length]();
  if (buffer == nullptr) return kStatusFailure;
  DcmdVkiDpParams whole(opcode, index, 0, 0, DpBuffer(buffer, length), length, 0, 0);
  status = static_cast<uint32_t>(controller->sendCommand(&whole));
  if (status != 0) {
    delete[] buffer;
    return status;
  }
  return t.exit(createRmCfg(buffer, length, cfg, 1));
}
