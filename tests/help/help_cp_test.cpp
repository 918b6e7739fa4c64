// The help command: which rows a request prints, the single-match rule, the gate rule, and
// how help texts are printed.
#include "help/help_cp.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cli/build_config.h"
#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "core/output_mode.h"
#include "core/text_sink.h"
#include "dispatch/cp_controller.h"
#include "dispatch/cp_registration.h"
#include "dispatch/root_cp.h"
#include "help/help_entry.h"
#include "help/help_text.h"
#include "tests/dispatch/dispatch_test_support.h"

namespace help_cp_test {

using dispatch_test::DispatchTest;
using dispatch_test::ScriptedCp;

namespace {

// An array, not a pointer, so that sizeof kBanner - 1 gives its length. It ends in an empty line
// of its own, which a search for "\n\n" has to step over first.
const char kBanner[] =
    "     Controller Command Line Tool  Ver 001.0100.0000.0000 December 15, 2026\n\n";

// A help text as this build prints it.
std::string shown(const char *text) {
  // Written independently of printHelpText, so the expected texts do not come from the code under
  // test.
  std::string out = text;
  for (size_t at = out.find("%s"); at != std::string::npos; at = out.find("%s", at)) {
    out.replace(at, 2, "korbcli");
    // Steps over the seven letters just put in, so the search goes on behind the name: "%s%s"
    // becomes "korbclikorbcli" in two rounds.
    at += 7;
  }
  return out;
}

// S1 to S420, V1 to V425, and "closing" for the last row.
const HelpEntry &row(const std::string &name) {
  // The reference is used after this local HelpCp is gone, so the helper relies on the table
  // outliving the object that hands it out.
  HelpCp help;
  const HelpEntry *first = help.getHelpTable();
  if (name == "closing") return first[help.getHelpEntryCount() - 1];
  const size_t n = std::stoul(name.substr(1));
  // The syntax rows come first and the detailed rows follow them: "S1" is index 0, "V1" is 420 and
  // "V325" is 420 + 325 - 1 = 744. The number is not checked against the table, so a name has to
  // be a real row.
  return first[(name[0] == 'S' ? 0 : 420) + n - 1];
}

class HelpCommand : public DispatchTest {
 protected:
  // Registers a stand-in processor under each id.
  void registerProcessors(const std::vector<uint16_t> &ids) {
    // Both lists are static state of ScriptedCp and are filled before the registration object is
    // made. That object dies at the end of this method, while the tests count on the registration
    // lasting until the registry is reset.
    ScriptedCp::ids() = ids;
    ScriptedCp::kinds() = {0};
    CpSubRegistration<ScriptedCp> registration;
  }
  // Runs the help command with the request's ids (and an item of the key, when not 0) and
  // answers what it printed.
  std::string run(const std::vector<int> &ids, uint16_t key = 0) {
    CmdObject command;
    command.setTokenId(TOKEN_HELP_VWCLI);
    command.setSubTokenId(TOKEN_CPID_HELP);
    // Each id travels as decimal text under the same key, in the order given, so repeated ids stay
    // repeated.
    for (int id : ids) command.addOption(TOKEN_HELP_TAG, std::to_string(id));
    if (key != 0) command.addOption(key, std::to_string(key));
    std::unique_ptr<CommandProcessor> help(HelpCp::create(CP_KIND_QEN_SAS_HWR));
    // Starts at a value other than 0, so the check below passes only when process() really
    // answered 0.
    int32_t result = -1;
    const std::string out = captured([&] { result = help->process(nullptr, &command); });
    EXPECT_EQ(0, result);
    // Checked here, so every request in these tests also proves that a response was printed and
    // that the mode is text afterwards, even when it was JSON before.
    EXPECT_TRUE(responsePrinted);
    EXPECT_EQ(OUTPUT_MODE_TEXT, getOutputMode());
    return out;
  }
};

// For requests answered with detailed rows, where each row is followed by "\n\n". The plain syntax
// list has no such separators and is checked piece by piece instead.
std::string rowsThenSeparators(const std::vector<const char *> &names) {
  std::string out = kBanner;
  for (const char *name : names) out += shown(row(name).text) + "\n\n";
  return out;
}

// A request without a match still gets the banner first, then the message, then the whole general
// text, so it never ends in the message alone.
const std::string kNoMatch = std::string(kBanner) +
                             "\nCould not find help for the given combination of commands\n\n" +
                             shown(kGeneralHelpText);

TEST_F(HelpCommand, RequestsAndWhatTheyPrint) {
  struct Case {
    const char *label;
    std::vector<int> ids;
    uint16_t key;
    std::vector<uint16_t> registered;
    std::string expected;
  };
  // The registered ids decide which gated rows show: the same "add, detailed" request gives only
  // V88 with an empty list, and V6, V9 and V88 once TOKEN_CPID_ADD_VD is registered.
  const Case cases[] = {
      {"a single syntax match prints its detailed row",
       {TOKEN_TAG_BBU, TOKEN_TAG_SHOW, TOKEN_MODES, TOKEN_TAG_CMDSYTX},
       0,
       {},
       rowsThenSeparators({"V325"})},
      {"the wildcard narrows nothing",
       {TOKEN_ASTERIX, TOKEN_TAG_BBU, TOKEN_TAG_SHOW, TOKEN_ASTERIX, TOKEN_MODES,
        TOKEN_TAG_CMDSYTX},
       0,
       {},
       rowsThenSeparators({"V325"})},
      {"a detailed request prints every visible detailed row",
       {TOKEN_TAG_ADD, TOKEN_TAG_DETAILED},
       0,
       {},
       rowsThenSeparators({"V88"})},
      {"registering a processor shows its rows of this edition",
       {TOKEN_TAG_ADD, TOKEN_TAG_DETAILED},
       0,
       {TOKEN_CPID_ADD_VD},
       rowsThenSeparators({"V6", "V9", "V88"})},
      {"words of hidden rows only",
       {TOKEN_TAG_CTRL, TOKEN_SNAPDUMP, TOKEN_TAG_CMDSYTX},
       0,
       {},
       kNoMatch},
      {"a single syntax match without a detailed row",
       {TOKEN_TAG_SLOT, TOKEN_TAG_IT, TOKEN_LOCATE, TOKEN_TAG_START, TOKEN_TAG_CMDSYTX},
       0,
       {},
       kNoMatch},
      {"get rttdump help without its processor", {TOKEN_TAG_GET, TOKEN_RTTDUMP}, 0, {}, kNoMatch},
      {"get rttdump help with its processor",
       {TOKEN_TAG_GET, TOKEN_RTTDUMP},
       0,
       {TOKEN_CPID_SYSTEM_GET},
       std::string(kBanner) + shown(row("S6").text) + shown(row("V420").text)},
      {"version", {}, TOKEN_CLIVERSION, {}, kBanner},
      {"the general text",
       {TOKEN_TAG_CMDSYTX},
       TOKEN_HELP_HELP,
       {},
       std::string(kBanner) + shown(kGeneralHelpText)},
  };
  for (const Case &c : cases) {
    // Without this, a processor registered for one case would still open its rows in the next, and
    // the cases would depend on their order.
    CpSubRegistry::getInstance()->reset();
    if (!c.registered.empty()) registerProcessors(c.registered);
    EXPECT_EQ(c.expected, run(c.ids, c.key)) << c.label;
  }
}

TEST_F(HelpCommand, HelpAloneListsTheSyntaxRowsThenTheClosingRow) {
  const std::string out = run({TOKEN_TAG_CMDSYTX});
  const std::string closing = shown(row("closing").text);
  // Has to stop the test on failure: the sizes are unsigned, so the subtractions below would wrap
  // around if the output were shorter than the closing row.
  ASSERT_GT(out.size(), closing.size());
  EXPECT_EQ(0u, out.find(std::string(kBanner) + shown(row("S1").text)));
  EXPECT_EQ(out.size() - closing.size(), out.rfind(closing));
  EXPECT_EQ(std::string::npos, out.find("NAME"));
  // No blank pair between rows: the first one opens the closing row.
  EXPECT_EQ(out.size() - closing.size() - 1, out.find("\n\n", sizeof kBanner - 1));
  // Gated rows stay hidden until their processor is registered.
  EXPECT_EQ(std::string::npos, out.find(shown(row("S6").text)));
  // The counterpart of the check above: S5 is listed with nothing registered, so the missing S6 is
  // due to its gate and not to a list that lacks this part.
  EXPECT_NE(std::string::npos, out.find(shown(row("S5").text)));
}

TEST_F(HelpCommand, JsonAskedForStillPrintsText) {
  // The reference is taken before the mode changes, so the second run is compared with plain text
  // output.
  const std::string asText = run({TOKEN_TAG_BBU, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX});
  setOutputMode(OUTPUT_MODE_JSON);
  // Half an object, as if a JSON answer had been started. The help command has to drop it as well
  // as switch to text, which the last check of the test confirms.
  jsonOutput = "{\"left\":";
  EXPECT_EQ(asText, run({TOKEN_TAG_BBU, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}));
  EXPECT_TRUE(jsonOutput.empty());
}

TEST_F(HelpCommand, SingleMatchRuleChangesOnlyTheFirstSyntaxMark) {
  HelpCp help;
  help.getHelpTable();
  struct Case {
    std::vector<int> request;
    std::vector<int> after;
  };
  // In the first case one syntax mark turns into the detailed mark and the second one stays, which
  // shows that a single element is replaced. The other requests must come back untouched.
  const Case cases[] = {
      // one visible syntax row: the first 753 becomes 752
      {{TOKEN_TAG_BBU, TOKEN_MODES, TOKEN_TAG_CMDSYTX, TOKEN_TAG_CMDSYTX},
       {TOKEN_TAG_BBU, TOKEN_MODES, TOKEN_TAG_DETAILED, TOKEN_TAG_CMDSYTX}},
      // several matches
      {{TOKEN_TAG_BBU, TOKEN_TAG_CMDSYTX}, {TOKEN_TAG_BBU, TOKEN_TAG_CMDSYTX}},
      // none
      {{TOKEN_SNAPDUMP, TOKEN_TAG_CMDSYTX}, {TOKEN_SNAPDUMP, TOKEN_TAG_CMDSYTX}},
      // one detailed match and no syntax mark
      {{TOKEN_TAG_BBU, TOKEN_MODES, TOKEN_TAG_DETAILED},
       {TOKEN_TAG_BBU, TOKEN_MODES, TOKEN_TAG_DETAILED}},
  };
  for (const Case &c : cases) {
    LinkedList<int> request;
    for (int id : c.request) request.pushBack(id);
    // Works on the list in place, so the outcome is read back from the same list and copied to a
    // vector for the comparison.
    help.selectDetailedOnSingleMatch(request);
    std::vector<int> after;
    for (LinkedList<int>::iterator at = request.begin(); !at.atEnd(); ++at) after.push_back(*at);
    EXPECT_EQ(c.after, after);
  }
}

TEST(HelpEntryMatch, RepeatedIdsMatchLikeSingleOnes) {
  const uint16_t once[] = {TOKEN_TAG_CTRL, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX};
  const uint16_t twice[] = {TOKEN_TAG_CTRL, TOKEN_TAG_CTRL, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX,
                            TOKEN_TAG_SHOW};
  // The first argument has to equal the number of ids in the array: 3 here and 5 for the repeated
  // one.
  const HelpEntry single(buildKeywordList(3, once), "%s /cx show\n");
  const HelpEntry repeated(buildKeywordList(5, twice), "%s /cx show\n");
  const std::vector<std::vector<int>> requests = {
      {},
      {TOKEN_TAG_CTRL},
      {TOKEN_TAG_CTRL, TOKEN_TAG_CTRL},
      {TOKEN_TAG_SHOW, TOKEN_TAG_CTRL, TOKEN_TAG_CMDSYTX},
      {TOKEN_TAG_CTRL, TOKEN_TAG_SET},
      {TOKEN_ASTERIX},
      {TOKEN_TAG_DETAILED},
  };
  // Parallel to requests by index. Every requested id has to be in the row: CTRL with SET fails
  // because SET is missing. An empty request and the wildcard ask for nothing and match.
  const bool expected[] = {true, true, true, true, false, true, false};
  for (size_t i = 0; i < requests.size(); ++i) {
    LinkedList<int> request;
    for (int id : requests[i]) request.pushBack(id);
    EXPECT_EQ(expected[i], HelpCp::entryMatches(request, single)) << i;
    EXPECT_EQ(expected[i], HelpCp::entryMatches(request, repeated)) << i;
  }
  // The repeats are still stored, so the equal answers above come from the matching itself and not
  // from a list that was shortened when it was built.
  EXPECT_EQ(5u, repeated.keywordIds.getCount());
}

// The build-configuration questions of a given block and option switch.
struct BlockBuild {
  // Offers the same two questions as LiveBuild, forVendor and optionEnabled, so isHelpRowGatedOut
  // accepts either and the rule can be tried on builds other than the running one.
  BuildConfigBlock block;
  bool option;
  bool forVendor(uint8_t code) const { return isBuildForVendor(block, code); }
  bool optionEnabled() const { return option; }
};

BlockBuild buildAccepting(std::vector<uint8_t> codes, bool option) {
  BlockBuild build{};
  build.block.mode = 2;
  size_t i = 0;
  for (uint8_t code : codes) build.block.vendorCodes[i++] = code;
  // The end mark goes right behind the last code: two codes fill slots 0 and 1 and the mark takes
  // slot 2. The block needs room for one entry more than the codes given.
  build.block.vendorCodes[i] = BUILD_VENDOR_END;
  build.option = option;
  return build;
}

struct LiveBuild {
  bool forVendor(uint8_t code) const { return isBuildForVendor(code); }
  bool optionEnabled() const { return isBuildOptionEnabled(); }
};

TEST(HelpGateRule, RegisteredCodeAndBuild) {
  const BlockBuild genericOff = buildAccepting({BUILD_VENDOR_GENERIC}, false);
  const BlockBuild genericOn = buildAccepting({BUILD_VENDOR_GENERIC}, true);
  const BlockBuild bothOff = buildAccepting({BUILD_VENDOR_GENERIC, BUILD_VENDOR_OEM}, false);
  const BlockBuild bothOn = buildAccepting({BUILD_VENDOR_GENERIC, BUILD_VENDOR_OEM}, true);
  struct Case {
    bool registered;
    uint32_t vendor;
    // hidden in: this build, generic off, generic on, generic+OEM off, generic+OEM on
    bool hidden[5];
  };
  // A row without its processor is hidden for every code. With it, code 0 always shows and 3 never
  // does; among the made-up builds 2 needs both the OEM code and the option, while 255 shows only
  // with the option off.
  const Case cases[] = {
      {false, 0, {true, true, true, true, true}},     {false, 2, {true, true, true, true, true}},
      {false, 3, {true, true, true, true, true}},     {false, 255, {true, true, true, true, true}},
      {true, 0, {false, false, false, false, false}}, {true, 2, {false, true, true, true, false}},
      {true, 3, {true, true, true, true, true}},      {true, 255, {true, false, true, false, true}},
  };
  for (const Case &c : cases) {
    // The order of the builds has to follow the columns of the case table, since the two arrays
    // are compared by index.
    const bool hidden[5] = {
        isHelpRowGatedOut(TOKEN_CPID_ADD_VD, c.vendor, c.registered, LiveBuild()),
        isHelpRowGatedOut(TOKEN_CPID_ADD_VD, c.vendor, c.registered, genericOff),
        isHelpRowGatedOut(TOKEN_CPID_ADD_VD, c.vendor, c.registered, genericOn),
        isHelpRowGatedOut(TOKEN_CPID_ADD_VD, c.vendor, c.registered, bothOff),
        isHelpRowGatedOut(TOKEN_CPID_ADD_VD, c.vendor, c.registered, bothOn),
    };
    for (int b = 0; b < 5; ++b)
      EXPECT_EQ(c.hidden[b], hidden[b])
          << "registered " << c.registered << " code " << c.vendor << " build " << b;
  }
  // Without a required processor the row is shown whatever its code.
  for (uint32_t vendor : {0u, 2u, 3u, 255u}) {
    EXPECT_FALSE(isHelpRowGatedOut(0, vendor, false, LiveBuild()));
    EXPECT_FALSE(isHelpRowGatedOut(0, vendor, false, genericOn));
  }
}

class HelpTextPrinting : public DispatchTest {};

TEST_F(HelpTextPrinting, ProgramNameAndEveryOtherCharacterAsItStands) {
  setOutputMode(OUTPUT_MODE_TEXT);
  // Kept in a variable because the case table stores only its c_str() pointer. The second name
  // stands behind 20000 characters, so a text cut short or a name missed late in it would show.
  const std::string longText = "%s " + std::string(20000, 'x') + "%s\n";
  struct Case {
    const char *text;
    std::string expected;
  };
  // Only the pair "%s" is special. In "%%s" the first percent sign is printed and the rest is the
  // name, so there is no escape as in printf, and other conversions come out unchanged.
  const Case cases[] = {
      {"%s /cx show\n", "korbcli /cx show\n"},
      {"%s%s", "korbclikorbcli"},
      {"no name here\n", "no name here\n"},
      {"100% done %d %x %n %", "100% done %d %x %n %"},
      {"%%s", "%korbcli"},
      {"", ""},
      {longText.c_str(), "korbcli " + std::string(20000, 'x') + "korbcli\n"},
  };
  for (const Case &c : cases) {
    // The flush belongs inside the captured call, so that text still held by the sink is written
    // before the capture ends.
    const std::string out = captured([&] {
      printHelpText(c.text);
      textSinkFlush();
    });
    EXPECT_EQ(c.expected, out) << c.text;
  }
  // A null text prints nothing at all, just like the empty one.
  EXPECT_EQ("", captured([] {
              printHelpText(nullptr);
              textSinkFlush();
            }));
}

}  // namespace

}  // namespace help_cp_test
