// Whether a drive holds a RAID physical disk number, as the emulated IR3 adapter answers it on
// every SCSI request and every drive's page: the quick answer and the whole numbering agree,
// whatever the adapter's volumes and spares say (a member written as text, one beyond what a
// volume may hold, a drive named twice, an IT adapter, an entry that is not as it should be).
#include <gtest/gtest.h>

#include <string>

#include "emu/ioc/ioc_raid_model.h"
#include "emu/json_access.h"

namespace ioc_raid_numbers_test {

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

}  // namespace

}  // namespace ioc_raid_numbers_test
