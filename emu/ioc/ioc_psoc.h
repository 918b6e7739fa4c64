// The board's PSoC behind the two-wire channel (wire/psoc/bootloader.h): a bootloader with two
// application slots, from the adapter's "psoc" member:
//
//   "psoc": {"silicon_id": "0x2E133069", "silicon_revision": 0, "checksum_type": 0,
//            "enter_from_attempt": 1,          (the enter packet is answered from this attempt)
//            "verify_fails": false,
//            "apps": [{"valid": true, "active": true}, {"valid": true, "active": false}]}
//
// Written rows count in an application's "rows"; a board without "psoc" answers nothing.
#pragma once

#include "emu/ioc/ioc_exchange.h"

namespace emu {

// A packet written to the channel, and the read of the answer it left.
void psocChannelWrite(MpiExchange &x);
void psocChannelRead(MpiExchange &x);

} // namespace emu
