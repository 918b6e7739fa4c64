/*
 * Each function builds a request object on the stack, sends it while the object is alive and
 * answers the status of the send. Those given a Controller send through it and stop early when it
 * is null; the one given an id puts that id into the request and goes through the shared transport
 * instead. The request types differ in how the mailbox and the data length are supplied, while the
 * flow stays the same.
 */
#include "data/controller/ctrl_request.h"

#include <cstring>

#include "access/controller.h"
#include "access/vki_data_provider.h"
#include "access/vki_requests.h"
#include "core/status.h"

namespace ctrl_request {

int32_t dcmd(Controller *controller, uint32_t opcode, DpBuffer data, uint32_t length,
             uint32_t mbox0, uint32_t mbox1) {
  if (controller == nullptr) return kStatusSignedFailure;
  DcmdVkiDpParams request(opcode, mbox0, mbox1, 0, data, length, 0, 0);
  return controller->sendCommand(&request);
}

int32_t dcmdMailbox(Controller *controller, uint32_t opcode, const uint8_t *mailbox,
                    DpBuffer data, uint32_t length, uint8_t *answered) {
  if (controller == nullptr) return kStatusSignedFailure;
  DcmdVkiDpParams request(opcode, mailbox, data, length, 0, 0);
  const int32_t status = controller->sendCommand(&request);
  // The copy is made whatever the status is, so a caller gets the answered mailbox after a failed
  // command too. It must provide room for 12 bytes.
  if (answered != nullptr) std::memcpy(answered, request.getAnsweredMbox(), 12);
  return status;
}

int32_t privateDcmd(Controller *controller, uint32_t opcode, const uint8_t *mailbox,
                    DpBuffer data, uint32_t length) {
  if (controller == nullptr) return kStatusSignedFailure;
  DcmdVkiDpPrvParams request(opcode, mailbox, data, length, 0, 0);
  return controller->sendCommand(&request);
}

int32_t driverCommand(Controller *controller, uint32_t code, uint32_t action, DpBuffer data,
                      uint32_t length) {
  if (controller == nullptr) return kStatusSignedFailure;
  DriverVkiDPParams request(code, action, 0, 0, data, length, 0, 0);
  return controller->sendCommand(&request);
}

int32_t driverCommandTo(ControllerId *id, uint32_t code, uint32_t action, DpBuffer data,
                        uint32_t length) {
  WindowsVkiDataProvider *transport = WindowsVkiDataProvider::getInstance();
  if (transport == nullptr) return kStatusSignedFailure;
  DriverVkiDPParams request(code, action, 0, 0, data, length, 0, 0);
  // The id has to be set before process() runs, since no Controller is there to route the request.
  request.setCtrlId(id);
  return static_cast<int32_t>(transport->process(&request));
}

}  // namespace ctrl_request
