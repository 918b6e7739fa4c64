// korbemu: debug commands of the emulator itself (not of the system), on the machine of
// $ARVOCLI_EMULATOR as every run of the system sees it.
//
//   korbemu ses-pages <port> <EID>   the SES pages 1, 2 and 0x0A of an enclosure device as it
//                                    serves them, in hex (16 bytes a line, a '#' line before each)
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "emu/machine.h"
#include "emu/state.h"
#include "emu/vki/cfg/cfg_model.h"
#include "emu/vki/encl/encl_ses.h"

namespace {

void printHex(const char *title, const std::vector<uint8_t> &page) {
  std::printf("# %s\n", title);
  for (size_t i = 0; i < page.size(); ++i) {
    std::printf("%02x%c", page[i], (i % 16 == 15 || i + 1 == page.size()) ? '\n' : ' ');
  }
}

bool number(const char *text, unsigned long max, unsigned long *out) {
  char *end = nullptr;
  *out = std::strtoul(text, &end, 10);
  return end != text && *end == '\0' && *out <= max;
}

int sesPages(const char *portText, const char *eidText) {
  unsigned long port = 0, eid = 0;
  if (!number(portText, emu::kMaxPortNumber, &port) || !number(eidText, 0xFFFE, &eid)) {
    std::fprintf(stderr, "korbemu: the port and the EID are numbers\n");
    return 2;
  }
  std::string why;
  std::vector<uint8_t> config, status, additional;
  const bool ok = emu::withMachine([&](emu::Json &machine) {
    emu::Json *p = emu::findPort(machine, static_cast<uint32_t>(port));
    emu::Json *controller = p != nullptr ? emu::portController(*p) : nullptr;
    if (controller == nullptr) {
      why = "port " + std::to_string(port) + " has no controller of the family";
      return false;
    }
    const auto model = emu::loadConfigModel(*controller);
    const emu::CfgEnclosure *e = model->enclosure(static_cast<uint16_t>(eid));
    if (e == nullptr) {
      why = "the controller has no enclosure " + std::to_string(eid);
      return false;
    }
    config = emu::sesConfigPage(*model, *e);
    status = emu::sesStatusPage(*model, *e);
    additional = emu::sesAdditionalStatusPage(*model, *e);
    return false;
  });
  if (!ok || !why.empty()) {
    std::fprintf(stderr, "korbemu: %s\n", ok ? why.c_str() : emu::stateError().c_str());
    return 1;
  }
  printHex("configuration page (1)", config);
  printHex("enclosure status page (2)", status);
  printHex("additional element status page (0x0A)", additional);
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  if (argc == 4 && std::string(argv[1]) == "ses-pages") return sesPages(argv[2], argv[3]);
  std::fprintf(stderr, "usage: korbemu ses-pages <port> <EID>\n");
  return 2;
}
