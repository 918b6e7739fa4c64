// A setter command with several options or targets stands or falls option by option: each row
// it shows as done is stored, each refused one changes nothing, and the command fails.
#include <string>
#include <utility>
#include <vector>

#include "tests/commands/command_run.h"

namespace option_outcome_test {

using Json = nlohmann::json;

struct OutcomeCase {
  const char *command;
  std::vector<std::string> done;     // the option (or VD) of each row shown as done
  std::vector<std::string> refused;  // of each failure row
  std::vector<std::pair<std::string, Json>> stored;  // members of the controller afterwards
  std::vector<std::string> kept;                     // members that must not change
};

class OptionOutcome : public command_test::CommandRun {
 protected:
  void SetUp() override {
    command_test::CommandRun::SetUp();
    ASSERT_EQ(0, run("/c0 show rebuildrate"));
  }
  Json member(const std::string &pointer) {
    const Json controller = machine.state()["ports"][1]["controller"];
    const Json::json_pointer at(pointer);
    return controller.contains(at) ? controller[at] : Json();
  }
};

// The rows of a result: done or refused, each by its option or its VD.
void sortRows(const Json &document, std::vector<std::string> *done,
              std::vector<std::string> *refused) {
  auto label = [](const Json &row) {
    return row.contains("VD") ? std::to_string(row["VD"].get<int>())
                              : row.value("Ctrl_Prop", std::string());
  };
  const Json none = Json::array();
  const Json::json_pointer shown("/Response Data/Controller Properties");
  const Json::json_pointer detailed("/Command Status/Detailed Status");
  for (const Json &row : document.contains(shown) ? document[shown] : none) done->push_back(label(row));
  for (const Json &row : document.contains(detailed) ? document[detailed] : none)
    (row.value("Status", "") == "Success" ? done : refused)->push_back(label(row));
}

TEST_F(OptionOutcome, EachOptionIsStoredAsItsRowSays) {
  const OutcomeCase cases[] = {
      {"/c0 set rebuildrate=50 prrate=101", {"Rebuildrate"}, {"Patrol Read Rate"},
       {{"/properties/rebuild_rate", 50}}, {"/properties/patrol_read_rate"}},
      {"/c0 set cc=seq delay=24 starttime=2024/02/30 02", {"CC Mode", "CC delay"},
       {"CC Starttime"}, {{"/cc_schedule/exec_freq", 24 * 3600}}, {"/cc_schedule/start_time"}},
      {"/c0 set patrolread=on mode=auto maxconcurrentpd=999", {"Patrol Read Mode"},
       {"PR MaxConcurrentPd"}, {{"/patrol_read/mode", 0}}, {"/patrol_read/max_concurrent_pd"}},
      {"/c0/v0,9 set wrcache=wt", {"0"}, {"9"}, {{"/config/lds/0/default_cache", 4}},
       {"/config/lds/1/default_cache"}},
  };
  for (const OutcomeCase &c : cases) {
    SCOPED_TRACE(c.command);
    std::vector<Json> before;
    for (const std::string &pointer : c.kept) before.push_back(member(pointer));
    int status = 0;
    const Json document = runJson(c.command, &status);
    EXPECT_NE(0, status);
    EXPECT_EQ("Failure", document["Command Status"].value("Status", ""));
    std::vector<std::string> done, refused;
    sortRows(document, &done, &refused);
    EXPECT_EQ(c.done, done);
    EXPECT_EQ(c.refused, refused);
    for (const auto &stored : c.stored) EXPECT_EQ(stored.second, member(stored.first)) << stored.first;
    for (size_t i = 0; i < c.kept.size(); ++i) EXPECT_EQ(before[i], member(c.kept[i])) << c.kept[i];
  }
}

}  // namespace option_outcome_test
