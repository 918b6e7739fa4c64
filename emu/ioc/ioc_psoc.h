// The board's PSoC behind the two-wire channel (wire/psoc/bootloader.h): a bootloader with two
// application slots, from the adapter's "psoc" member:
//
//   "psoc": {"silicon_id": "0x2E133069", "silicon_revision": 0, "checksum_type": 0,
//            "enter_from_attempt": 1,          (the enter packet is answered from this attempt)
//            "verify_fails": false,
//            "apps": [{"valid": true, "active": true}, {"valid": true, "active": false}]}
//
// Written rows count in an application's "rows"; the bus reservations of the board's two-wire
// bus count in "bus_reserves" and "bus_releases". A board with one application slot lets its
// bootloader write that application (it runs in the application's place); with two, the
// active one is never written. A board without "psoc" answers nothing.
#pragma once

#include "emu/ioc/ioc_exchange.h"

namespace emu {

// A packet written to the channel, and the read of the answer it left.
void psocChannelWrite(MpiExchange &x);
void psocChannelRead(MpiExchange &x);
// The two-wire bus reserved (or released) by the host.
void psocBusReservation(MpiExchange &x, bool reserve);

} // namespace emu
