// ITCtFlshCp: "korbcli /cx download [bios|efibios|fcode|cpld|psoc] file=<image> [noverchk]
// [noreset]" (command-processor id 103) on an adapter of the in-house library (IT and IR3).
// The image is read whole and recognised (ImageHandler), its signature, sum and versions
// checked against what the adapter runs, and handed to the library in one flash command; an IR3 adapter is reset
// by this processor afterwards, an IT adapter by the library. The command is a row of steps
// (process), each ending the command with its refusal.
#pragma once

#include <cstdint>
#include <string>

#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/list.h"
#include "dispatch/root_cp.h"

class CmdObject;
class CpController;
class KeyValueList;

class ITCtFlshCp : public kit::LibraryProcessor<ITCtFlshCp, TOKEN_CPID_CTRL_FWFLASH> {
 public:
  int32_t process(CpController *controller, CmdObject *command) override;

  // The text and the response status of a library status (the result is the status, 0 for
  // the power-cycle answer, -1 for a status without a text of its own).
  static std::string flashStatusText(uint32_t status, int32_t *reportStatus, int32_t *result);

  // An image a download names: its option, the library's image kind and the text of its
  // flash. The first named of bios, efibios, fcode and cpld, else firmware (a firmware
  // download, the only one that is recognised, summed and compared).
  struct ImageKind {
    uint16_t token;
    uint8_t kind;
    const char *done;
  };
  static const ImageKind &imageKind(const KeyValueList &options);

 private:
  struct Running;
  struct Run;
  // A step that ends the command: with its report printed, or with the result alone. False.
  bool endWith(int32_t status, const std::string &text);
  bool end(int32_t status);

  // The steps of the command, in their order; each answers false once it ended the command.
  bool admit(CpController *controller, CmdObject *command, Run *run);
  bool loadImage(Run *run);
  bool readController(Run *run);
  bool programPsoc(Run *run);
  bool takeRunning(Run *run);
  bool checkImage(Run *run);
  bool decideNoReset(Run *run);
  bool checkOlder(Run *run);
  bool chooseKind(Run *run);
  bool flash(Run *run);
  int32_t finish(const Run &run);

  int32_t ended_ = 0;  // what process answers once a step ended the command
};
