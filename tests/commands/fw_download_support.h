// What the firmware download command tests share: image files written into the test's own
// folder, the result document of a text or JSON run whose console lines come first, and the
// state file's bytes for "nothing changed" checks.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/commands/command_run.h"
#include "tests/support/fw_images.h"

namespace fw_test {

class DownloadRun : public command_test::CommandRun {
 protected:
  // Writes an image into the machine's folder (the working folder of the runs): its name.
  std::string image(const std::string &name, const std::vector<uint8_t> &bytes) {
    fw_images::writeFile(machine.folder() + "/" + name, bytes);
    return name;
  }

  // The JSON document of a run, which is its standard output whole: the console lines it
  // prints beside it go to standard error, into console.
  nlohmann::json runDocument(const std::string &line, int *status = nullptr) {
    const int exit = run(line + " J");
    if (status != nullptr) *status = exit;
    console = noted;
    nlohmann::json document = nlohmann::json::parse(printed, nullptr, false);
    EXPECT_FALSE(document.is_discarded()) << printed;
    if (document.is_discarded()) return nlohmann::json::object();
    return document["Controllers"][0];
  }

  std::string stateBytes() const {
    std::ifstream in(machine.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  nlohmann::json controller() const { return machine.state()["ports"][1]["controller"]; }

  static size_t occurrences(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

  std::string console;  // what a runDocument printed beside its document
};

}  // namespace fw_test
