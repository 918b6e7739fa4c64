// A scripted stand-in for the two entries of the in-house library, for the tests of the
// system's side (the transport, discovery, the overview rows, the restart): each copy answers
// its initialisation, list, controller information, PCI record, reset and version commands
// from the script and keeps every block it saw. Installing it drops the providers, so the
// copies come up again from the script.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "access/tl_link.h"

namespace test_support {

struct FakeAdapter {
  uint32_t id;
  uint32_t infoStatus = 0;
  uint32_t pciStatus = 0;
  uint32_t bus = 0;
  uint8_t device = 0;
  uint8_t function = 0;
  uint16_t subVendor = 0x1FC5;
  uint16_t deviceId = 0x00A2;
  std::string productName = "VX-9300-8i";
  std::string revision = "C0";
  uint32_t resetStatus = 0;
};

struct FakeCopy {
  uint32_t initStatus = 0;
  uint32_t exitStatus = 0;
  uint32_t versionStatus = 0;
  uint32_t listedCount = 0;  // the count the list claims; 0: the number of adapters
  std::vector<FakeAdapter> adapters;
  std::vector<TL_LIB_CMD_PARAM_S> blocks;
  // Answers the adapter commands the script above does not (drives, pages, pass-through):
  // true when it answered, with the status in *status.
  std::function<bool(TL_LIB_CMD_PARAM_S *block, TL_STATUS *status)> more;

  int count(uint8_t type, uint8_t cmd) const;
  TL_STATUS answer(TL_LIB_CMD_PARAM_S *block);
};

// The two scripts; reset by installFakeLibrary.
FakeCopy &fakeIt();
FakeCopy &fakeIr3();

// Both copies answer from their scripts (emptied) from now on.
void installFakeLibrary();
// The library's own entries again.
void removeFakeLibrary();

}  // namespace test_support
