// A command whose change the emulated machine cannot save fails as the firmware answers it: the
// failure shown, an exit status other than 0, no success text, and the state file as it was.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/commands/command_run.h"
#include "tests/support/fw_images.h"

namespace unkept_change_test {

namespace {

using nlohmann::json;

class UnkeptChange : public command_test::CommandRun {
 protected:
  // The names of save temporaries left in the machine's folder.
  std::vector<std::string> temporaries() {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(machine.folder())) {
      const std::string name = entry.path().filename().string();
      if (name.find(".tmp.") != std::string::npos) names.push_back(name);
    }
    return names;
  }
};

} // namespace

TEST_F(UnkeptChange, EachCommandFailsAndTheStateFileKeepsItsBytes) {
  struct Command {
    const char *name;
    const char *line;
    const char *failure;
    std::vector<const char *> success;
    const char *show;  // then in the same process: the machine as it was
    const char *shown;
  };
  const Command commands[] = {
      {"RAID set", "/c0 set rebuildrate=61", "Description = flash error",
       {"Status = Success", "Rebuildrate 61%"}, "/c0 show rebuildrate", "Rebuildrate 30%"},
      {"RAID add vd", "/c0 add vd r0 drives=252:6", "Description = flash error",
       {"Status = Success", "Add VD Succeeded"}, "/c0 show", "Virtual Drives = 2\n"},
      {"IT flash", "/c1 download file=it.bin", "Description = Flash failed.",
       {"Status = Success", "Flash Successful"}, "/c1 show", "FW Version = 16.00.03.00\n"},
      {"IR3 flash", "/c2 download file=ir3.bin", "Description = Flash failed.",
       {"Status = Success", "Flash Successful"}, "/c2 show", "FW Version = 16.00.03.00\n"},
  };
  const std::string folder = machine.folder();
  fw_images::writeFile(folder + "/it.bin", fw_images::flashImage(fw_images::FlashImageParts()));
  fw_images::writeFile(folder + "/ir3.bin", fw_images::flashImage(fw_images::ir3FlashParts()));
  std::string reasons; // each distinct one is printed once a process
  for (const char *step : {"open", "write", "close", "rename"}) {
    for (const Command &c : commands) {
      SCOPED_TRACE(std::string(c.name) + ", " + step);
      // Every save fails at the step: the command's own and the machine's at its end.
      const json fault = {{"action", "save_error"}, {"step", step}};
      machine.writeFile(json({{"extends", "default"}, {"faults", json::array({fault})}}).dump());
      const std::string before = stateText();
      const int status = run(c.line);
      resetAll();
      EXPECT_NE(0, status);
      EXPECT_NE(std::string::npos, printed.find("Status = Failure")) << printed;
      EXPECT_NE(std::string::npos, printed.find(c.failure)) << printed;
      for (const char *text : c.success) {
        EXPECT_EQ(std::string::npos, printed.find(text)) << printed;
      }
      reasons += noted;
      EXPECT_EQ(before, stateText());
      EXPECT_EQ(std::vector<std::string>(), temporaries());
      EXPECT_EQ(0, run(c.show));
      EXPECT_NE(std::string::npos, printed.find(c.shown)) << printed;
    }
  }
  for (const char *why : {"cannot be written: No space left on device",
                          "cannot be replaced: No space left on device"}) {
    EXPECT_NE(std::string::npos, reasons.find(std::string("\": ") + why)) << reasons;
  }
}

}  // namespace unkept_change_test
