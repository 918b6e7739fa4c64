// ITStCtPrCp: "korbcli /cx set" of an IT or IR3 adapter's manufacturing data (command-processor
// id 28): the assembly and tracer numbers (manufacturing page 0), the PHYs' SAS addresses and
// device names followed by a reset (page 5), the SBR refresh (page 2 written back when its two
// copies differ) and the host trace buffer sizes (page 11). One property per command; every
// text is checked before anything is written.
#pragma once

#include <cstdint>
#include <string>

#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/json.h"
#include "core/list.h"
#include "dispatch/root_cp.h"

class CmdObject;
class Controller;
class CpController;
class KeyValueList;

class ITStCtPrCp : public kit::LibraryProcessor<ITStCtPrCp, TOKEN_CPID_IT_SET_CTRL_PROPS> {
 public:
  int32_t process(CpController *controller, CmdObject *command) override;

  // A SAS address text of at most 16 characters up to the first blank or the end, an optional
  // 0x among them: past 8 characters its first 8 digits are the high word and the rest the low
  // word; of 8 or fewer all digits are the low word and the high word is left alone. False
  // for a longer text or a character that is not a hexadecimal digit.
  static bool ConvertHex(const char *text, uint32_t *low, uint32_t *high);
  // 1 when the first `length` bytes agree, else 0.
  static int ComparePageData(const uint8_t *first, const uint8_t *second, size_t length);
  // The per-PHY SAS addresses of manufacturing page 5 from a base address: by PHY index (the
  // low 36 bits count on, wrapping within them), or base plus each PHY's port number
  // (`ports`, null for the index method); device names, when asked, carry the base's low
  // word under the high word reached so far. Entries past the page's end are not touched.
  static void fillSasAddresses(uint8_t *page, size_t size, uint64_t base, bool deviceNames,
                               const uint8_t *ports, size_t portCount);

 private:
  int32_t SetManufacturingPage0(const KeyValueList &options);
  int32_t SetManufacturingPage5(const KeyValueList &options);
  int32_t updateSbr(uint8_t *updated);
  int32_t setHostTraceBuffer(const KeyValueList &options);
  std::string getSASaddress(const KeyValueList &options) const;
  void buildPropertyRow(json::Array &rows, int32_t status, const std::string &name,
                        const std::string &value);

  Controller *controller_ = nullptr;
  uint32_t type_ = 0;
  uint32_t ctrlId_ = 0;
  bool sasAddHiLow_ = false;
  bool setDeviceName_ = false;
  bool methodPort_ = false;
  bool validationFailed_ = false;
  json::Array validation_;
  std::string description_;
};
