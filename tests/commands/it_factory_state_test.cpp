// The library's adapters in the states they leave the factory in (an IR3 adapter without
// volumes and spares, or with spares alone) and without drives: each comes up, and the
// machine's summary, the adapter's summary and report and its drive views succeed.
#include <string>

#include "tests/support/adapter_command_test.h"

namespace it_factory_state_test {

namespace {

class FactoryStates : public test_support::AdapterCommandTest {};

}  // namespace

TEST_F(FactoryStates, EveryViewOfTheAdaptersSucceeds) {
  struct Case {
    const char *fixture;
    const char *ir3Drives;  // the IR3 summary's "Physical Drives", null: no drive table
  };
  const Case cases[] = {
      {"ir3_factory.json", "Physical Drives = 4"},
      {"ir3_spares_only.json", "Physical Drives = 4"},
      {"adapters_no_drives.json", nullptr},
  };
  for (const Case &c : cases) {
    useFixture(c.fixture);
    for (const char *line : {"show", "show all", "/c1 show", "/c2 show", "/c1 show all", "/c2 show all",
                             "/c1/eall/sall show all", "/c2/sall show", "/c2/sall show all", "/call show"}) {
      SCOPED_TRACE(std::string(c.fixture) + ": " + line);
      EXPECT_EQ(0, run(line)) << printed;
      EXPECT_EQ(std::string::npos, printed.find("Status = Failure")) << printed;
      EXPECT_EQ(std::string::npos, printed.find("could not bring the adapter up")) << printed;
    }
    run("/c2 show");
    if (c.ir3Drives != nullptr) {
      EXPECT_NE(std::string::npos, printed.find(c.ir3Drives)) << printed;
    } else {
      EXPECT_EQ(std::string::npos, printed.find("Physical Drives")) << printed;
    }
  }
}

}  // namespace it_factory_state_test
