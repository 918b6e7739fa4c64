// The controller-level requests of the command layer, built in one place: a processor says
// what it asks (the opcode, the mailbox, where the answer goes) and never builds a request
// object itself. A data length of 0 asks for the opcode's default. Each answers the request's
// status (0 success), or kStatusFailure without a controller.
#pragma once

#include <cstdint>

#include "access/dp_params.h"

class Controller;
class ControllerId;

namespace ctrl_request {

// A DCMD whose mailbox holds the words mbox0 and mbox1.
int32_t dcmd(Controller *controller, uint32_t opcode, DpBuffer data, uint32_t length = 0,
             uint32_t mbox0 = 0, uint32_t mbox1 = 0);
// A DCMD with the 12 mailbox bytes (null: an empty mailbox); the mailbox the controller
// answered is copied into answered (12 bytes) when it is given.
int32_t dcmdMailbox(Controller *controller, uint32_t opcode, const uint8_t *mailbox,
                    DpBuffer data, uint32_t length = 0, uint8_t *answered = nullptr);
// A DCMD whose data length and direction come from the private table.
int32_t privateDcmd(Controller *controller, uint32_t opcode, const uint8_t *mailbox,
                    DpBuffer data, uint32_t length = 0);
// A command to the miniport driver, its mailbox word 0 the action.
int32_t driverCommand(Controller *controller, uint32_t code, uint32_t action, DpBuffer data,
                      uint32_t length = 0);
// The same to a controller the transport knows only by its id (no Controller object yet).
int32_t driverCommandTo(ControllerId *id, uint32_t code, uint32_t action, DpBuffer data,
                        uint32_t length = 0);

}  // namespace ctrl_request
