// GetVPDCp: /cx get vpd [region=0|1] file=<name> (command-processor id 85) reads the
// controller's vital product data (region 0 the PCI VPD, region 1 the copy in the MPB area)
// and saves it as a text report, or as the raw 256 bytes when the data does not follow the
// layout the report reads.
#pragma once

#include <cstdint>
#include <string>

#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/list.h"
#include "dispatch/root_cp.h"

class CmdObject;
class CpController;

class GetVPDCp : public kit::RaidProcessor<GetVPDCp, TOKEN_CPID_GET_VPD> {
 public:
  static constexpr size_t kImageSize = 256;
  // Longest value text of region 0, and longest identifier of region 1.
  static constexpr size_t kMaxValue = 99;
  static constexpr size_t kMaxIdentifier = 252;

  explicit GetVPDCp(uint16_t kind);
  ~GetVPDCp() override;

  // 0, the read's firmware status, or -1.
  int32_t process(CpController *controller, CmdObject *command) override;

  // Fills report from the 256-byte image of the region. *writeFile becomes false when the
  // file gets nothing (region 1 not programmed, another region). Answers true when the file
  // gets the raw image instead of the text. Every read stays inside the image.
  bool writeReport(const uint8_t *vpd, uint32_t region, uint8_t *writeFile);
  // Appends one line per keyword of a keyword list of `length` bytes.
  void printKeywords(uint16_t length, const uint8_t *list);

  const std::string &reportText() const { return report; }

 private:
  std::string report;
};
