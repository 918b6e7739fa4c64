// The controller's own records as every layer reads them, each request built here once: the
// controller information (read before a command, by the data objects and by the root
// processor) and the OEM record. Each answers the request's status (0 success), or
// kStatusSignedFailure without a controller; the record is written as the controller answered.
#pragma once

#include <cstdint>

#include "access/dp_params.h"

class Controller;

namespace ctrl_records {

// VX_CTRL_INFO, at the opcode's default length.
int32_t readInfo(Controller *controller, DpBuffer info);
// The OEM record, its length and direction from the main opcode table.
int32_t readOem(Controller *controller, DpBuffer record);
// The same, its length and direction from the private table.
int32_t readOemPrivate(Controller *controller, DpBuffer record);

}  // namespace ctrl_records
