/*
 * Checks how commands find the processor that serves them. Processor classes register a creator
 * under token ids in one of two shared registries, and a lookup asks the creators of an id in
 * registration order until one accepts the controller's kind. Tagged processors with adjustable
 * kinds and ids make the chosen creator visible as a number. The remaining tests cover the limits
 * per id, the real RAID and IT sets with their protection against double registration, and the
 * order in which the sets are built.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "cli/token_ids.h"
#include "dispatch/cp_controller.h"
#include "dispatch/cp_registration.h"
#include "dispatch/cp_registry.h"
#include "dispatch/processor_sets.h"
#include "dispatch/root_cp.h"
#include "tests/dispatch/dispatch_test_support.h"

namespace registry_test {

using dispatch_test::DispatchTest;
using dispatch_test::FakeController;
using dispatch_test::makeCommand;
using dispatch_test::ScriptedCp;

namespace {

// Processors that tell which creator made them.
template <int N>
class TaggedCp : public CommandProcessor {
 public:
  // Each tag N is a class of its own and so has its own static lists. They must be static because
  // the registry calls create and the id functions without an object.
  static std::vector<uint16_t> &kinds() {
    static std::vector<uint16_t> list;
    return list;
  }
  static std::vector<uint16_t> &ids() {
    static std::vector<uint16_t> list;
    return list;
  }
  static CommandProcessor *create(uint16_t kind) {
    // A null answer means "not for this kind", and the registry then goes on to the next creator
    // registered under the id.
    if (std::find(kinds().begin(), kinds().end(), kind) == kinds().end()) return nullptr;
    return new TaggedCp<N>();
  }
  static ArrayList<unsigned short> *getSubTokenIdList() {
    // A new list on each call, filled from the current ids, so a test must set the ids before it
    // registers the class.
    ArrayList<unsigned short> *list = new ArrayList<unsigned short>(4);
    for (uint16_t id : ids()) list->add(id);
    return list;
  }
  static ArrayList<unsigned short> *getTokenIdList() { return getSubTokenIdList(); }
  int32_t process(CpController *, CmdObject *) override { return N; }
};

// The tag of the processor the registry answers, 0 for none.
template <class Registry>
int lookup(Registry *registry, CpController *cp, uint16_t token, uint16_t cpid) {
  // The command outlives both the creation and the call. Null arguments to process are fine here
  // because a tagged processor ignores them and returns its tag; tags start at 1, which leaves 0
  // free for "none".
  std::unique_ptr<CmdObject> command(makeCommand(token, cpid, 0));
  std::unique_ptr<CommandProcessor> processor(registry->create(cp, command.get()));
  return processor ? processor->process(nullptr, nullptr) : 0;
}

class Registries : public DispatchTest {
 protected:
  void SetUp() override {
    DispatchTest::SetUp();
    // The lists are static and survive from test to test, so kinds and ids are both set again
    // here.
    TaggedCp<1>::kinds() = {7};
    TaggedCp<2>::kinds() = {15};
    TaggedCp<3>::kinds() = {0, 7, 15};
    TaggedCp<1>::ids() = TaggedCp<2>::ids() = TaggedCp<3>::ids() = {};
  }
  FakeController raid{0, 7};
  FakeController it{15, 15};
  // Built from two null pointers, this controller is looked up as kind 0, which of the three tags
  // only TaggedCp<3> accepts.
  CpController none{nullptr, nullptr};
};

TEST_F(Registries, SubRegistryChoosesByKindInRegistrationOrder) {
  // Under id 12 the creators stand in the order 1, 2, 3. Kind 7 is accepted by 1 at once; kind 15
  // is refused by 1 and accepted by 2; kind 0 gets as far as 3. Under id 20 the order is 2, 3, so
  // kind 7 falls through to 3.
  TaggedCp<1>::ids() = {12};
  TaggedCp<2>::ids() = {12, 20};
  TaggedCp<3>::ids() = {20, 12};
  { CpSubRegistration<TaggedCp<1>> r; }
  { CpSubRegistration<TaggedCp<2>> r; }
  { CpSubRegistration<TaggedCp<3>> r; }
  std::unique_ptr<CpController> raidCp(QenSasHwrCpController::create(&raid, nullptr));
  std::unique_ptr<CpController> itCp(ITCpController::create(&it, nullptr));
  CpSubRegistry *sub = CpSubRegistry::getInstance();
  EXPECT_EQ(1, lookup(sub, raidCp.get(), TOKEN_SHOW, 12));
  EXPECT_EQ(2, lookup(sub, itCp.get(), TOKEN_SHOW, 12));
  EXPECT_EQ(3, lookup(sub, &none, TOKEN_SHOW, 12));
  EXPECT_EQ(2, lookup(sub, itCp.get(), TOKEN_SHOW, 20));   // the first registered wins
  EXPECT_EQ(3, lookup(sub, raidCp.get(), TOKEN_SHOW, 20));
  // Id 22 has no creator and 300 lies beyond the ids a registry stores; both lookups answer
  // nothing.
  EXPECT_EQ(0, lookup(sub, raidCp.get(), TOKEN_SHOW, 22));
  EXPECT_EQ(0, lookup(sub, raidCp.get(), TOKEN_SHOW, 300));
  EXPECT_EQ(3u, sub->getCount(12));
  EXPECT_FALSE(sub->isEmpty(20));
  EXPECT_TRUE(sub->isEmpty(22));
}

TEST_F(Registries, RootRegistryAlwaysAsksKindZero) {
  TaggedCp<1>::ids() = {TOKEN_SHOW};
  TaggedCp<3>::ids() = {TOKEN_SHOW};
  { CpRegistration<TaggedCp<1>> r; }  // kind 7 only: never answers in the root registry
  { CpRegistration<TaggedCp<3>> r; }
  std::unique_ptr<CpController> raidCp(QenSasHwrCpController::create(&raid, nullptr));
  // The controller is of kind 7 and TaggedCp<1> was registered first, yet 3 answers, because the
  // root registry passes kind 0 to the creators whatever the controller is.
  EXPECT_EQ(3, lookup(CpRegistry::getInstance(), raidCp.get(), TOKEN_SHOW, 0));
  EXPECT_EQ(0, lookup(CpRegistry::getInstance(), raidCp.get(), TOKEN_SET, 0));
}

TEST_F(Registries, EntryLimitsAndRange) {
  struct {
    bool root;
    uint16_t id;
    int registrations;
    uint8_t stored;
    std::string printed;
  } cases[] = {
      {true, TOKEN_SHOW, 21, 20, "Count 20 exceeded for token id 134\n"},
      {false, 12, 5, 4, "Count 4 exceeded for token id 12\n"},
      {false, 255, 1, 0, "TokenID 255 exceeded MAX_FIRST_OPTION_TOKENS\n"},
      {true, 300, 1, 0, "TokenID 300 exceeded MAX_FIRST_OPTION_TOKENS\n"},  // never stored
  };
  for (const auto &c : cases) {
    // Both registries are shared single instances, so they are emptied for each case; otherwise
    // the stored count could include earlier registrations.
    CpRegistry::getInstance()->reset();
    CpSubRegistry::getInstance()->reset();
    TaggedCp<3>::ids() = {c.id};
    std::string printed = capturedNotes([&] {
      for (int i = 0; i < c.registrations; ++i) {
        if (c.root) {
          // The constructor does the registering, and the entry stays after the object has gone
          // out of scope, as the count read after the loop shows.
          CpRegistration<TaggedCp<3>> r;
        } else {
          CpSubRegistration<TaggedCp<3>> r;
        }
      }
    });
    // An exact match: of 21 root registrations the first 20 are stored silently and the last gives
    // one message, just as the fifth does in the sub registry with its limit of 4.
    EXPECT_EQ(c.printed, printed) << c.id;
    // For 255 and 300 the count must be 0, so getCount has to answer for ids that cannot be
    // stored.
    EXPECT_EQ(c.stored, c.root ? CpRegistry::getInstance()->getCount(c.id)
                               : CpSubRegistry::getInstance()->getCount(c.id));
  }
  // Lookups still answer from the stored creators.
  CpRegistry::getInstance()->reset();
  TaggedCp<3>::ids() = {TOKEN_SHOW};
  captured([] {
    for (int i = 0; i < 21; ++i) CpRegistration<TaggedCp<3>> r;
  });
  EXPECT_EQ(3, lookup(CpRegistry::getInstance(), &none, TOKEN_SHOW, 0));
}

TEST_F(Registries, EmptyBeforeAnySet) {
  // Stops at 254, the last id a registry accepts; 255 is refused with a message in the test above.
  for (uint16_t id = 0; id < 255; ++id) EXPECT_TRUE(CpSubRegistry::getInstance()->isEmpty(id));
}

TEST_F(Registries, RootProcessorServesItsWordsOncePerSet) {
  registerRaidProcessorSet();
  registerRaidProcessorSet();
  std::unique_ptr<ArrayList<unsigned short>> words(VWCliRootCp::getTokenIdList());
  ASSERT_EQ(27, words->getCount());
  for (uint16_t i = 0; i < words->getCount(); ++i) {
    // One entry per word after two calls: the second registerRaidProcessorSet adds nothing.
    EXPECT_EQ(1u, CpRegistry::getInstance()->getCount(words->get(i))) << words->get(i);
  }
  std::unique_ptr<CmdObject> show(makeCommand(TOKEN_SHOW, 12, 0));
  std::unique_ptr<CommandProcessor> root(CpRegistry::getInstance()->create(&none, show.get()));
  EXPECT_NE(nullptr, dynamic_cast<VWCliRootCp *>(root.get()));
  // The root processor answers TOKEN_HELP_VWCLI but not TOKEN_HELP, for which the registry finds
  // no creator with this set.
  std::unique_ptr<CmdObject> help(makeCommand(TOKEN_HELP, 1, 0));
  EXPECT_EQ(nullptr, CpRegistry::getInstance()->create(&none, help.get()));
  std::unique_ptr<CmdObject> fullHelp(makeCommand(TOKEN_HELP_VWCLI, 1, 0));
  root.reset(CpRegistry::getInstance()->create(&none, fullHelp.get()));
  EXPECT_NE(nullptr, dynamic_cast<VWCliRootCp *>(root.get()));

  registerITProcessorSet();
  registerITProcessorSet();
  for (uint16_t i = 0; i < words->getCount(); ++i) {
    // The IT set has its own once-only guard and brings the root processor along too, so each word
    // goes from one entry to two and no further.
    EXPECT_EQ(2u, CpRegistry::getInstance()->getCount(words->get(i)));
  }
  // The root processor refuses the controller kinds 7 and 15. It is reachable because the root
  // registry asks for kind 0.
  EXPECT_EQ(nullptr, VWCliRootCp::create(7));
  EXPECT_EQ(nullptr, VWCliRootCp::create(15));
}

TEST_F(Registries, ResettingTheSetsRegistersAgain) {
  registerRaidProcessorSet();
  resetProcessorSets();
  registerRaidProcessorSet();
  // resetProcessorSets forgets that the set was registered but leaves the registry's entries, so
  // the second registration comes on top of the first.
  EXPECT_EQ(2u, CpRegistry::getInstance()->getCount(TOKEN_SHOW));
}

TEST(ProcessorSetTables, ConstructionOrder) {
  const std::vector<std::string> it = getProcessorSetTable(CP_SET_IT);
  const std::vector<std::string> raid = getProcessorSetTable(CP_SET_RAID);
  // The sizes are asserted, not just expected, because the checks below index into the tables and
  // read their ends.
  ASSERT_EQ(20u, it.size());
  ASSERT_EQ(66u, raid.size());
  EXPECT_EQ("ShowSystemCp", it.front());
  EXPECT_EQ("VWCliRootCp", it[1]);
  EXPECT_EQ("HelpCp", it.back());
  EXPECT_EQ("VWCliRootCp", raid[3]);
  EXPECT_EQ("GetVPDCp", raid.back());
  // On an IT adapter id 20 is served by ITStopDrCp, which comes before ITDrlocateCp.
  auto at = [&](const char *name) { return std::find(it.begin(), it.end(), name) - it.begin(); };
  EXPECT_LT(at("ITStopDrCp"), at("ITDrlocateCp"));
  // A class stands at most once in a set.
  for (const auto *table : {&it, &raid}) {
    // Sorts a copy: adjacent_find sees only neighbours, and the table itself must keep its
    // construction order.
    std::vector<std::string> sorted = *table;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted.end(), std::adjacent_find(sorted.begin(), sorted.end()));
  }
  EXPECT_EQ(std::vector<std::string>{"AppVersionCp"}, getProcessorSetTable(CP_SET_VERSION));
}

TEST(ProcessorSetTables, EveryJoinedMemberHasItsPlace) {
  // A member joining under a name or registry its set's table does not have would be left
  // out of the run without a word; the build must have none.
  EXPECT_EQ(std::vector<std::string>{}, getUnplacedSetMembers());
}

}  // namespace

}  // namespace registry_test
