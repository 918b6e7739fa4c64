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
  // What one run shows: the adapter, the mode, and the table rows and whether a row was built.
  struct Showing {
    uint32_t kind = 0;
    uint32_t ctrlId = 0;
    uint8_t ctrl = 0;
    bool detailed = false;
    json::Array properties;
    bool rowBuilt = false;
  };
  // The /eall listing: the list's enclosures, partner copies without drives left out (SGPIO
  // ones never); -1 with an error row when a drive count fails.
  int32_t listEnclosures(const Showing &s, VX_ENCL_LIST &list, ArrayList<VX_ENCL_INFO *> &listing);
  // One enclosure into the response: its row into the table, or its section.
  void show(Showing &s, const VX_ENCL_INFO &encl);
  // A selected enclosure shown; false with an error row when the list does not hold it or its
  // configuration page cannot be read.
  bool showSelected(Showing &s, const VX_ENCL_LIST &list, int32_t id);
  void addErrorRow(uint8_t ctrl, uint32_t enclId, int32_t status, const std::string &message);

  uint8_t enclFailed = 0;
};
