// What the emulated IR3 adapter works out on every exchange: whether a drive holds a RAID
// physical disk number (every SCSI request and every drive's page ask), the quick answer and
// the whole numbering agreeing whatever the adapter's volumes and spares say (a member written
// as text, one beyond what a volume may hold, a drive named twice, an IT adapter, an entry
// that is not as it should be); and a volume's operation ended at the first exchange after its
// time, whether the document held it from the start, gained it later or reached its time
// between two exchanges.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "emu/ioc/ioc_raid_model.h"
#include "emu/json_access.h"
#include "tests/emu/ioc/ioc_exchange_support.h"
#include "tests/support/emulated_machine.h"
#include "wire/mpi/messages.h"

namespace ioc_raid_engine_test {

namespace {

using emu::Json;

TEST(IocRaidNumbers, TheQuickAnswerIsTheNumberings) {
  struct Case {
    const char *name;
    const char *adapter;
  };
  const Case cases[] = {
      {"a volume and a spare", R"({"family":"ir3","volumes":[{"handle":288,"members":[9,10]}],"hot_spares":[12]})"},
      {"a member written as text", R"({"family":"ir3","volumes":[{"handle":288,"members":["9",10]}]})"},
      {"a drive in two volumes and a spare",
       R"({"family":"ir3","volumes":[{"handle":288,"members":[9,10]},{"handle":287,"members":[10,11]}],"hot_spares":[10]})"},
      {"more members than a volume holds",
       R"({"family":"ir3","volumes":[{"handle":288,"members":[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31,32,33,34]}]})"},
      {"kept numbers with a hole", R"({"family":"ir3","volumes":[{"handle":288,"members":[9,10]}],"phys_disk_numbers":[null,10,9]})"},
      {"an IT adapter", R"({"family":"it","volumes":[{"handle":288,"members":[9,10]}]})"},
      {"no volumes", R"({"family":"ir3"})"},
  };
  for (const Case &c : cases) {
    const Json adapter = Json::parse(c.adapter);
    for (unsigned id = 0; id < 40; ++id) {
      const bool numbered =
          emu::raidPhysDiskNumber(emu::raidPhysDisks(adapter), static_cast<uint16_t>(id)) != 0xFF;
      EXPECT_EQ(numbered, emu::raidPhysDisk(adapter, static_cast<uint16_t>(id))) << c.name << ", drive " << id;
    }
  }
}

TEST(IocRaidNumbers, ADamagedEntryIsNamedAsTheNumberingNamesIt) {
  for (const char *text : {R"({"family":"ir3","volumes":[7]})",
                           R"({"family":"ir3","volumes":[{"handle":288,"members":[70000]}]})",
                           R"({"family":"ir3","hot_spares":[-1]})"}) {
    const Json adapter = Json::parse(text);
    EXPECT_THROW(emu::raidPhysDisk(adapter, 3), emu::StateError) << text;
  }
}

// One exchange with the IR3 adapter (the engine runs before any request's answer).
void exchange() {
  ioc_support::OpenPort port(ioc_support::kIr3);
  MPI_IOC_FACTS_REQUEST f = {};
  f.function = MPI_FUNCTION_IOC_FACTS;
  std::vector<uint8_t> b = ioc_support::mpiRequest({ioc_support::frameOf(f)});
  ASSERT_EQ(0u, ioc_support::sendRequest(port, b));
}

TEST(IocRaidEngine, AVolumesOperationEndsAtTheFirstExchangeAfterItsTime) {
  constexpr uint64_t kNow = 10000000;
  test_support::EmulatedMachine machine;
  auto volume = [&machine]() { return machine.state()["ports"][3]["adapter"]["volumes"][0]; };
  auto operation = [](uint64_t started, uint64_t seconds) {
    return Json{{"kind", "cc"}, {"started_ms", started}, {"seconds", seconds}};
  };
  machine.edit([&](Json &m) { m["clock"] = {{"pinned_ms", kNow}, {"offset_ms", 0}}; });
  ASSERT_TRUE(volume().is_object());

  // Held from the start, its time passed.
  machine.edit([&](Json &m) { m["ports"][3]["adapter"]["volumes"][0]["operation"] = operation(kNow - 9000, 5); });
  exchange();
  EXPECT_FALSE(volume().contains("operation")) << "held from the start";

  // Gained after an exchange that found none.
  exchange();
  machine.edit([&](Json &m) { m["ports"][3]["adapter"]["volumes"][0]["operation"] = operation(kNow - 9000, 5); });
  exchange();
  EXPECT_FALSE(volume().contains("operation")) << "gained later";

  // Its time reached between two exchanges.
  machine.edit([&](Json &m) { m["ports"][3]["adapter"]["volumes"][0]["operation"] = operation(kNow, 5); });
  exchange();
  EXPECT_TRUE(volume().contains("operation")) << "before its time";
  machine.edit([&](Json &m) { m["clock"]["pinned_ms"] = kNow + 6000; });
  exchange();
  EXPECT_FALSE(volume().contains("operation")) << "after its time";
}

}  // namespace

}  // namespace ioc_raid_engine_test
