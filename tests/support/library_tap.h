// The library's own entries with a tap on them, for the tests of the system's side on the
// emulated adapters: every block the system hands a copy is kept as it came, with the bytes of
// its data area then and the status the copy answered; the copy itself answers from the
// machine. Installing the tap drops the providers, so the copies come up again through it.
// A firmware command through the library (TL_DCMD_PASSTHRU) keeps the record its input names
// too: for a configuration page, the page's header as the system asked for it.
#pragma once

#include <cstdint>
#include <vector>

#include "access/tl_link.h"

namespace test_support {

struct TappedBlock {
  TL_LIB_CMD_PARAM_S block;
  std::vector<uint8_t> data;  // the data area as it came, dataSize bytes
  std::vector<uint8_t> dcmd;  // a firmware command's record as it came
  TL_STATUS status;
};

// A configuration page request of the system (VX_DCMD_SAS_CONFIG_PAGE through the library).
struct TappedPage {
  uint8_t action;
  uint8_t type;  // an extended page: 0x0F, and its extended type
  uint8_t extType;
  uint8_t number;
  std::vector<uint8_t> bytes;  // what followed the request's head: a page written
};

struct TappedCopy {
  std::vector<TappedBlock> blocks;

  int count(uint8_t type, uint8_t cmd) const;
  // The blocks of one command, in the order they came.
  std::vector<TappedBlock> of(uint8_t type, uint8_t cmd) const;
  // The configuration page requests, in the order they came.
  std::vector<TappedPage> pages() const;
  // The requests for one page, of any action (an extended page by its extended type).
  int pageRequests(uint8_t type, uint8_t number) const;
};

// The two copies' taps; emptied by installLibraryTap.
TappedCopy &tappedIt();
TappedCopy &tappedIr3();

void installLibraryTap();
// The library's own entries again, untapped.
void removeLibraryTap();

}  // namespace test_support
