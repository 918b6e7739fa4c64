// The emulated miniport driver's side of IOCTL_SCSI_MINIPORT: the SRB_IO_CONTROL header, the
// VKI frame area and the data areas of each frame command (wire/vki/frame.h).
#pragma once

#include <cstdint>

#include "emu/bytes.h"

namespace emu {

// What the driver writes over the signature of a request it has answered.
inline constexpr char kAnsweredSignature[9] = "VOLTAQEN";

// Reads the frame command and, for frame command 5, the opcode and, when asked, the 12
// mailbox bytes and the frame's data length of a miniport request; leaves -1 (the others as
// they were) where the request is too short to tell.
void peekMiniport(Bytes request, int *frameCmd, int64_t *opcode, uint8_t *mailbox = nullptr,
                  uint32_t *dataLength = nullptr);

// The addressed device of a pass-through request (frame commands 3, 4 and 8: the target byte)
// and, for a SCSI one (3, 4), the CDB's operation code; -1 where there is none.
void peekPassThrough(Bytes request, int *target, int *cdb);

// The page of a SCSI pass-through request (the CDB's byte 2: the page of INQUIRY, LOG SENSE,
// MODE SENSE and RECEIVE DIAGNOSTIC RESULTS); -1 where there is none.
void peekCdbPage(Bytes request, int *page);

// The function of an SMP request (frame command 7: request byte 1) and the PHY identifier it
// names (request byte 9); -1 where the request is too short to tell.
void peekSmp(Bytes request, int *function, int *phy);

// Marks a request answered with a status byte and no data.
void answerMiniport(Bytes request, uint8_t status);

} // namespace emu
