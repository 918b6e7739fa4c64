// ITShwEncCp: "korbcli /cx/ex show [all]" and "/cx/eall show [all]" (command-processor id 25)
// on the library's adapters (IT and IR3): the enclosure table, or one section per enclosure
// with its identity and inquiry strings. A partner enclosure without drives is left out of
// /eall; a named enclosure that is not there, or whose configuration page cannot be read, gets
// an error row and the others are still shown.
#pragma once

#include <cstdint>
#include <string>

#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/json.h"
#include "core/list.h"
#include "dispatch/root_cp.h"
#include "wire/vki/vx_encl_list.h"

class CmdObject;
class CpController;

class ITShwEncCp : public kit::LibraryProcessor<ITShwEncCp, TOKEN_CPID_SHOW_ENCL_INFO> {
 public:
  int32_t process(CpController *controller, CmdObject *command) override;

  // Whether the enclosure answers its configuration page; a failure is reported at once.
  int32_t GetEnclConfigInfo(uint32_t kind, uint32_t enclId, uint32_t ctrlId);
  static void buildEnclRow(uint32_t kind, uint32_t ctrlId, const VX_ENCL_INFO &encl,
                           json::Object &row);
  // "Information" and "Inquiry Data" into the section: 0, or the status of the controller
  // information, the extended enclosure list or the enclosure's record (nothing added).
  static int32_t buildEnclDetail(uint32_t kind, uint32_t ctrlId, const VX_ENCL_INFO &encl,
                                 json::Object &section);
  // {"Ctrl", "EID" (all 16 bits), "Status", "ErrCd", "ErrMsg"}.
  static void buildEnclStatusRow(uint8_t ctrl, uint32_t enclId, int32_t status,
                                 const std::string &text, json::Object &row);
  static std::string getEnclLegend();

 private:
  uint8_t enclFailed = 0;
};
