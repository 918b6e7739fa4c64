// The PHYs of a library adapter as the PHY commands read and change them, through the
// library's emulation of the firmware's page command (SAS IO unit pages 0 and 1, PCIe IO unit
// page 0, SAS PHY page 1) and its PHY reset command. Statuses: 0, the library's status
// unchanged, or -1 (kStatusSignedFailure) without a provider.
#pragma once

#include <cstdint>
#include <vector>

#include "core/json.h"

// One request of the page command: the record (the 31-byte head and the page) sent as it is.
int32_t itConfigPageRequest(uint32_t type, uint32_t ctrlId, std::vector<uint8_t> *record);

class ITPhyData {
 public:
  // Which step of a page's reading or writing failed.
  enum class Step { None, Header, Read, Write };

  // SAS IO unit page 0 or (pcie) PCIe IO unit page 0 whole: a header request, then the read
  // with the length the header gave (4 x the extended length).
  static int32_t readIoUnitPage0(uint32_t type, uint32_t ctrlId, bool pcie,
                                 std::vector<uint8_t> *page, Step *failed);
  // Sets (enable false) or clears bit 3 of the PHY's flags in SAS IO unit page 1 and writes
  // the page back (the current copy); nothing else of the page changes.
  static int32_t setPhyState(uint32_t type, uint32_t ctrlId, uint8_t phy, bool enable,
                             Step *failed);
  // The four error counters of SAS PHY page 1 (invalid dwords, running disparity, loss of
  // dword synchronisation, PHY reset problems).
  static int32_t readErrorCounters(uint32_t type, uint32_t ctrlId, uint8_t phy,
                                   uint32_t (&counters)[4]);
  // The PHY loop-back test of `duration` seconds through the library's firmware-command
  // emulation: one row per PHY that ran (data/controller/loopback_rows.h), *all12Gbps cleared
  // when one did not pass or the test failed. -1 with *noTransport set when the adapter's
  // library copy is not there.
  static int32_t phyLoopback(uint32_t type, uint32_t ctrlId, uint8_t duration, json::Array *rows,
                             uint8_t *all12Gbps, bool *noTransport);
  // A link reset (hard false) or hard reset of the PHY.
  static int32_t resetPhy(uint32_t type, uint32_t ctrlId, uint8_t phy, bool hard);
};
