/*
 * Builds each record request on the stack, sends it through the controller and hands back the
 * status unchanged; without a controller it returns before building a request.
 */
#include "access/ctrl_records.h"

#include "access/controller.h"
#include "access/vki_requests.h"
#include "core/status.h"
#include "wire/vki/opcodes.h"

namespace ctrl_records {

// The opcode's row fixes the length at 2384 bytes, so info must have room for all of them.
int32_t readInfo(Controller *controller, DpBuffer info) {
  if (controller == nullptr) return kStatusSignedFailure;
  DcmdVkiDpParams request(VX_DCMD_CTRL_GET_INFO, 0, 0, 0, info, 0, 0, 0);
  return controller->sendCommand(&request);
}

// Both tables give this opcode 24 bytes from the device, so record needs that room here and in
// readOemPrivate.
int32_t readOem(Controller *controller, DpBuffer record) {
  if (controller == nullptr) return kStatusSignedFailure;
  DcmdVkiDpParams request(VX_DCMD_CTRL_OEM_GET, 0, 0, 0, record, 0, 0, 0);
  return controller->sendCommand(&request);
}

int32_t readOemPrivate(Controller *controller, DpBuffer record) {
  if (controller == nullptr) return kStatusSignedFailure;
  DcmdVkiDpPrvParams request(VX_DCMD_CTRL_OEM_GET, 0, 0, 0, record, 0, 0, 0);
  return controller->sendCommand(&request);
}

}  // namespace ctrl_records
