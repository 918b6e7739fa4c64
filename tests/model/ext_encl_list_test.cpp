// The enclosure tables of the emulated controller, in both list formats: every record in the
// enclosure table, one path per dual-ported enclosure in the extracted table.
#include <functional>

#include <gtest/gtest.h>

#include "model/ext_encl_list.h"
#include "tests/model/model_test_support.h"

namespace ext_encl_list_test {

using namespace model_test;
using Ids = std::vector<uint16_t>;

namespace {

// Bit 28 of the third operations word: the controller delivers the extended list.
const char *const kPlainFormat = "0x2133EBCF";
// The two words differ in bit 28 alone: the top hex digit goes from 2 (0010) to 3 (0011).
const char *const kExtendedFormat = "0x3133EBCF";

class EnclosureTables : public ModelTest {
 protected:
  EnclosureTables() : ModelTest("model_dual_path_enclosures.json") {}
  // The override points at a member of this fixture. The destructor body runs before the members
  // are destroyed, so the pointer is withdrawn while own_ still exists; otherwise it would dangle
  // into the next test.
  ~EnclosureTables() override { ExtEnclList::overrideInstance(nullptr); }

  // A fresh object for each test: the process-wide one keeps its healthy flag.
  ExtEnclList *tables() {
    // Repeated calls within one test install the same own_, so the tables and the health flag
    // carry over between the rounds of a loop over both formats.
    ExtEnclList::overrideInstance(&own_);
    return ExtEnclList::getInstance(controller.get());
  }
  void useFormat(const char *operations3) {
    // The word is patched first and the managers dropped after it, so the next manager is created
    // under the new format.
    patchController(machine, {{"adapter_operations3", operations3}});
    RaidManager::deleteInstances();
  }

  // The device ids of a table, read through its getter.
  static Ids ids(uint8_t count, const std::function<int32_t(uint8_t, uint16_t *)> &get) {
    Ids out;
    for (uint8_t i = 0; i < count; ++i) {
      // Reset for each index, so a getter that fails leaves a 0 in the list and shows at which
      // position it went wrong.
      uint16_t id = 0;
      EXPECT_EQ(0, get(i, &id));
      out.push_back(id);
    }
    return out;
  }
  static Ids extracted(ExtEnclList *list) {
    return ids(list->getExtEnclCount(),
               [list](uint8_t i, uint16_t *id) { return list->getExtEnclDevId(i, id); });
  }
  static Ids all(ExtEnclList *list) {
    return ids(list->getEnclCount(),
               [list](uint8_t i, uint16_t *id) { return list->getEnclDevId(i, id); });
  }

 private:
  ExtEnclList own_;
};

// 70 (connector 1) and 20 (connector 0) are one enclosure: the smaller connector stays.
// 30 and 40 share connector 2: the smaller level (40) stays. 50 and 60 tie: the later stays.
TEST_F(EnclosureTables, DualPathEnclosuresListedOnce) {
  for (const char *format : {kPlainFormat, kExtendedFormat}) {
    useFormat(format);
    ExtEnclList *list = tables();
    ASSERT_EQ(0, list->buildEnclList(controller.get())) << format;
    // Seven records in the controller's order, both paths of the dual-ported enclosures included.
    EXPECT_EQ((Ids{252, 70, 20, 30, 40, 50, 60}), all(list)) << format;
    ASSERT_EQ(0, list->extractEnclosureList(controller.get(), 0)) << format;
    // Of the pairs 70/20, 30/40 and 50/60 one path each is left, so seven records shrink to four,
    // still in table order.
    EXPECT_EQ((Ids{252, 20, 40, 60}), extracted(list)) << format;
    EXPECT_EQ(format == kExtendedFormat, list->isExtended());
    uint16_t connector = 0, type = 0;
    // Index 1 of the extracted table is enclosure 20, the path on connector 0 that won over 70 on
    // connector 1.
    ASSERT_EQ(0, list->getExtEnclConnector(1, &connector));
    EXPECT_EQ(0, connector);
    ASSERT_EQ(0, list->getExtEnclType(0, &type));
    EXPECT_EQ(2, type);
    const ExtEnclEntry *entry = nullptr;
    ASSERT_EQ(0, list->getExtEnclInfo(0, &entry));
    EXPECT_EQ(12, entry->slotCount);
    EXPECT_EQ(8, entry->pdCount) << "the backplane holds every drive";

    // With 1 as the second argument no path is dropped. The same object is extracted again, so
    // seven ids, not eleven, also show that the table is replaced and not appended to.
    ASSERT_EQ(0, list->extractEnclosureList(controller.get(), 1)) << format;
    EXPECT_EQ((Ids{252, 70, 20, 30, 40, 50, 60}), extracted(list)) << "keep every path";
    EXPECT_TRUE(list->isEnclHealthy());
  }
}

TEST_F(EnclosureTables, IndexPastTheCountAnswersNothing) {
  ExtEnclList *list = tables();
  // Only the extracted table is filled here, which shows that extraction works without
  // buildEnclList and leaves the other table empty.
  ASSERT_EQ(0, list->extractEnclosureList(controller.get(), 0));
  uint16_t id = 77;
  const ExtEnclEntry *entry = nullptr;
  // The count itself is the first index out of range: with four entries, 0 to 3 are valid.
  EXPECT_NE(0, list->getExtEnclDevId(list->getExtEnclCount(), &id));
  EXPECT_NE(0, list->getExtEnclInfo(200, &entry));
  EXPECT_NE(0, list->getEnclDevId(0, &id)) << "the enclosure table is not built yet";
  EXPECT_EQ(77, id);
  EXPECT_EQ(nullptr, entry);
  EXPECT_FALSE(list->isExtEnclFaulty(200));
}

TEST_F(EnclosureTables, CriticalEnclosureClearsHealthForGood) {
  machine.edit([](nlohmann::json &m) {
    // Position 4 of the machine's list is enclosure 40; after extraction the same enclosure sits
    // at index 2.
    test_support::raidController(m)["enclosures"][4]["status"] = 1;
  });
  ExtEnclList *list = tables();
  ASSERT_EQ(0, list->extractEnclosureList(controller.get(), 0));
  EXPECT_FALSE(list->isEnclHealthy());
  EXPECT_TRUE(list->isExtEnclFaulty(2)) << "enclosure 40";
  EXPECT_FALSE(list->isExtEnclFaulty(1));
  machine.edit([](nlohmann::json &m) {
    test_support::raidController(m)["enclosures"][4]["status"] = 0;
  });
  RaidManager::deleteInstances();
  // The machine reports the enclosure as good again and the managers are new, so a flag that is
  // still false can only come from the state kept in own_.
  ASSERT_EQ(0, list->buildEnclList(controller.get()));
  EXPECT_FALSE(list->isEnclHealthy()) << "never set back for the same controller";
}

TEST_F(EnclosureTables, NoEnclosures) {
  machine.edit([](nlohmann::json &m) {
    nlohmann::json &c = test_support::raidController(m);
    c["enclosures"] = nlohmann::json::array();
    // The drives are detached as well, so that none of them names an enclosure that is no longer
    // listed.
    for (nlohmann::json &d : c["drives"]) d["enclosure"] = 65535;
  });
  for (const char *format : {kPlainFormat, kExtendedFormat}) {
    useFormat(format);
    ExtEnclList *list = tables();
    ASSERT_EQ(0, list->buildEnclList(controller.get())) << format;
    ASSERT_EQ(0, list->extractEnclosureList(controller.get(), 0)) << format;
    EXPECT_EQ(0, list->getEnclCount());
    EXPECT_EQ(0, list->getExtEnclCount());
  }
}

TEST_F(EnclosureTables, FailedListReadKeepsTheTables) {
  ExtEnclList *list = tables();
  ASSERT_EQ(0, list->buildEnclList(controller.get()));
  // The fault comes after one good build, and without a count it meets both of the reads below.
  machine.addFault({{"port", 1}, {"opcode", "0x09010000"}, {"action", "status"}, {"status", 12}});
  EXPECT_NE(0, list->buildEnclList(controller.get()));
  EXPECT_NE(0, list->extractEnclosureList(controller.get(), 0));
  // Seven is left from the first build; the extracted table was not filled before the fault, so it
  // stays at 0.
  EXPECT_EQ(7, list->getEnclCount());
  EXPECT_EQ(0, list->getExtEnclCount());
}

} // namespace

}  // namespace ext_encl_list_test
