// The content of the help catalogue: its size, its keyword ids, its gates and the layout of
// its texts, checked against the catalogue's own description of itself.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cli/token_ids.h"
#include "help/help_cp.h"
#include "help/help_entry.h"

namespace help_table_test {

namespace {

// The catalogue is laid out as 420 syntax rows, then 425 detailed rows, then one closing row that
// belongs to neither group: 420 + 425 + 1 = 846. The row helpers turn row numbers into positions
// from these two constants, so a row added to either group must change its constant as well as the
// counts expected below.
const size_t kSyntaxRows = 420;
const size_t kDetailedRows = 425;

// The catalogue as a vector of rows (the table lives for the whole process).
std::vector<const HelpEntry *> table() {
  HelpCp help;
  const HelpEntry *first = help.getHelpTable();
  std::vector<const HelpEntry *> rows;
  for (size_t i = 0; i < help.getHelpEntryCount(); ++i) rows.push_back(first + i);
  return rows;
}

// Row numbers start at 1, so syntaxRow(1) is position 0 and syntaxRow(420) is position 419.
// Nothing checks the range, and 0 would wrap around to a huge index. The reference outlives the
// temporary vector because the vector holds only pointers.
const HelpEntry &syntaxRow(size_t n) { return *table()[n - 1]; }
// Detailed rows are numbered from 1 again after the syntax rows: detailedRow(1) is position 420
// and detailedRow(425) is position 844. The next position, 845, is the closing row.
const HelpEntry &detailedRow(size_t n) { return *table()[kSyntaxRows + n - 1]; }

// Keeps the list's order and any repeated ids, so comparing two results also compares the order of
// the words.
std::vector<int> idsOf(const HelpEntry &row) {
  std::vector<int> ids;
  for (LinkedList<int>::const_iterator at = row.keywordIds.begin(); !at.atEnd(); ++at)
    ids.push_back(*at);
  return ids;
}

bool holds(const HelpEntry &row, int id) { return row.keywordIds.find(id) != row.keywordIds.end(); }

// The search resumes one character after each hit, so overlapping hits count too: "aa" occurs
// twice in "aaa". For "%s", which can't overlap itself, this is the plain number of occurrences.
size_t occurrences(const std::string &text, const std::string &what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(HelpTable, SizeKeywordsAndGateForms) {
  const std::vector<const HelpEntry *> rows = table();
  // A wrong size ends the test here, since every total below is tied to this number of rows.
  ASSERT_EQ(846u, rows.size());
  size_t ids = 0, neither = 0, subTokenOnly = 0, both = 0;
  std::set<int> distinct;
  std::map<uint32_t, size_t> byVendor;
  for (const HelpEntry *row : rows) {
    ids += row->keywordIds.getCount();
    for (int id : idsOf(*row)) distinct.insert(id);
    // Each row falls into one of three classes, and a vendor without a required sub-token is
    // reported as an error. The classes must add up to the table: 598 + 138 + 110 = 846.
    if (row->requiredSubTokenId == 0) {
      ++neither;
      EXPECT_EQ(0u, row->buildVendor) << row->text;
    } else if (row->buildVendor == 0) {
      ++subTokenOnly;
    } else {
      ++both;
      // Counts only rows that have both gates, so the vendor figures add up to that class: 26 + 47
      // + 37 = 110.
      ++byVendor[row->buildVendor];
    }
  }
  EXPECT_EQ(3484u, ids);
  EXPECT_EQ(243u, distinct.size());
  EXPECT_EQ(598u, neither);
  EXPECT_EQ(138u, subTokenOnly);
  EXPECT_EQ(110u, both);
  EXPECT_EQ((std::map<uint32_t, size_t>{{2, 26}, {3, 47}, {255, 37}}), byVendor);
  EXPECT_EQ(0u, distinct.count(TOKEN_ASTERIX)) << "the wildcard is the user's, never a row's";
}

TEST(HelpTable, RowsPerRequiredProcessor) {
  // Sub-token id to number of rows. The counts add up to 248, which matches the 138 rows gated by
  // sub-token alone plus the 110 gated by vendor as well; a gate added to or removed from a row
  // changes both tests.
  const std::map<uint32_t, size_t> expected = {
      {2, 15},  {3, 8},   {4, 4},    {5, 2},   {12, 11}, {15, 3},  {18, 3},  {19, 2},
      {22, 2},  {23, 4},  {27, 28},  {31, 1},  {33, 6},  {36, 13}, {42, 4},  {45, 2},
      {47, 1},  {55, 2},  {56, 2},   {57, 2},  {59, 4},  {60, 4},  {61, 2},  {62, 4},
      {63, 2},  {64, 2},  {65, 4},   {66, 4},  {67, 2},  {69, 2},  {70, 4},  {71, 2},
      {72, 4},  {73, 4},  {77, 9},   {80, 4},  {83, 2},  {84, 2},  {85, 2},  {88, 2},
      {89, 2},  {94, 2},  {95, 2},   {96, 4},  {97, 2},  {98, 2},  {99, 4},  {100, 2},
      {101, 4}, {102, 4}, {103, 12}, {104, 2}, {105, 2}, {107, 2}, {110, 22}};
  std::map<uint32_t, size_t> counted;
  for (const HelpEntry *row : table()) {
    // Ungated rows are skipped because indexing would create a key 0 that the expected map lacks.
    // Comparing whole maps also catches an id that is missing or new, not just a wrong count.
    if (row->requiredSubTokenId != 0) ++counted[row->requiredSubTokenId];
  }
  EXPECT_EQ(expected, counted);
}

TEST(HelpTable, HelpMarksAndTheClosingRow) {
  const std::vector<const HelpEntry *> rows = table();
  // Stops before the last row, which carries both marks and would fail the either-or check.
  for (size_t i = 0; i < rows.size() - 1; ++i) {
    const bool syntax = i < kSyntaxRows;
    // The two checks together require exactly one mark per row, decided by its position, and so
    // confirm the boundary between the groups at 420.
    EXPECT_EQ(syntax, holds(*rows[i], TOKEN_TAG_CMDSYTX)) << i;
    EXPECT_EQ(!syntax, holds(*rows[i], TOKEN_TAG_DETAILED)) << i;
  }
  const HelpEntry &closing = *rows.back();
  EXPECT_EQ((std::vector<int>{TOKEN_HELP, TOKEN_Q_MARK, TOKEN_HELP_SHT, TOKEN_TAG_CMDSYTX,
                              TOKEN_TAG_DETAILED}),
            idsOf(closing));
  EXPECT_EQ(0u, closing.requiredSubTokenId);
  EXPECT_STREQ(
      "\n\nNote:Use 'page[=x]'as the last option in all the commands to set the page break.\n"
      "      X=lines per page. E.g. '%s help page=10'\n\n",
      closing.text);
}

TEST(HelpTable, TextsGivenWhole) {
  // The texts are compared as stored, with "%s" still in place of the program name.
  EXPECT_STREQ("%s -v \n%s [verbose] -h| -help| ? \n", syntaxRow(1).text);
  EXPECT_STREQ(
      "%s /cx add vd r[0|1|5|6|10|50|60]\n\t[Size=<VD1_Sz>,<VD2_Sz>,..|all] [name=<VDNAME1>,..] \n"
      "\tdrives=e:s|e:s-x|e:s-x,y,e:s-x,y,z [PDperArray=x][SED]\n"
      "\t[pdcache=on|off|default][pi][GlowDial(gw)=default|automatic(auto)|\n"
      "\tnone|maximum(max)|MaximumWithoutCaching(maxnocache)][wt|wb|fwb][nora|ra]\n"
      "\t[direct|cached] [cachevd][unmap]\n"
      "\t[Strip=<64|128|256|512|1024>] [AfterVd=X] [EmulationType=0|1|2]\n"
      "\t[Spares = [e:]s|[e:]s-x|[e:]s-x,y] [force][ExclusiveAccess]\n"
      "   [Cbsize=0|1|2 Cbmode=0|1|2|3|4|5|6|7] \n",
      syntaxRow(8).text);
  EXPECT_STREQ(
      "NAME: Set jbod on controller\n\nSYNTAX: %s /cx set jbod=<on|off> [force]\n\n"
      "DESCRIPTION: Enables or Disables JBOD mode. If Enabled, by default drives become system "
      "drives\nOPTIONS: \nforce - It is used when the system has any JBOD with OS/FS on it.\n\n"
      "CONVENTION:\n/cx - specifies the controller where X is the controller index\n"
      "Note: This property change is applicable only on selected controllers.\n",
      detailedRow(177).text);
}

TEST(HelpTable, EveryTextHoldsNoConversionButTheProgramName) {
  for (const HelpEntry *row : table()) {
    const std::string text = row->text;
    // Moves on by two to pass both the percent sign and the character after it. A percent sign at
    // the very end of a text yields '\0' and fails, and so does "%%", because its second character
    // isn't 's'.
    for (size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at + 2))
      EXPECT_EQ('s', at + 1 < text.size() ? text[at + 1] : '\0') << text;
  }
}

TEST(HelpTable, SyntaxRowLayouts) {
  size_t oneName = 0, severalForms = 0, tabbed = 0, spaced = 0;
  for (size_t n = 1; n <= kSyntaxRows; ++n) {
    const std::string text = syntaxRow(n).text;
    // Position 0 means the text starts with the program name, so each syntax row has at least one
    // "%s" and the two name counts below cover all the rows: 413 + 7 = 420.
    EXPECT_EQ(0u, text.find("%s ")) << "S" << n;
    EXPECT_EQ('\n', text.back()) << "S" << n;
    const size_t names = occurrences(text, "%s");
    if (names == 1) ++oneName;
    if (names > 1) {
      ++severalForms;
      // each form on a line of its own
      EXPECT_EQ(names, occurrences("\n" + text, "\n%s")) << "S" << n;
    }
    // The tab and space counts are independent: row 8 continues some lines with a tab and its last
    // one with spaces, so it is in both.
    if (text.find("\n\t") != std::string::npos) ++tabbed;
    if (text.find("\n ") != std::string::npos) ++spaced;
  }
  // The erase rows of virtual and physical drives and the BIOS row give each form the
  // grammar takes a line of its own.
  EXPECT_EQ(413u, oneName);
  EXPECT_EQ(7u, severalForms);
  EXPECT_EQ(15u, tabbed);
  EXPECT_EQ(7u, spaced);
}

TEST(HelpTable, DetailedRowLayouts) {
  // One layout variant: a label for the failure message, the number of detailed rows expected to
  // show it, and the test for it. The lambdas capture nothing, so they convert to plain function
  // pointers. A row may show several variants, so the expected numbers aren't meant to add up.
  struct Count {
    const char *variant;
    size_t expected;
    bool (*has)(const std::string &);
  };
  const Count counts[] = {
      {"NAME : title", 13, [](const std::string &t) { return t.compare(0, 7, "NAME : ") == 0; }},
      {"description before syntax", 7,
       [](const std::string &t) {
         // The presence check is needed because a failed find gives npos, the largest value, and a
         // row without a syntax section would otherwise count as having its description first.
         return t.find("SYNTAX:") != std::string::npos &&
                t.find("DESCRIPTION:") < t.find("SYNTAX:");
       }},
      {"options after convention", 3,
       [](const std::string &t) {
         // Without this check, a row that has a convention but no options would count, as npos is
         // greater than any position.
         return t.find("OPTIONS:") != std::string::npos &&
                t.find("CONVENTION:") != std::string::npos &&
                t.find("CONVENTION:") < t.find("OPTIONS:");
       }},
      {"no convention", 17,
       [](const std::string &t) { return t.find("CONVENTION:") == std::string::npos; }},
      {"no syntax", 1, [](const std::string &t) { return t.find("SYNTAX:") == std::string::npos; }},
      {"syntax without the program name", 2,
       [](const std::string &t) {
         const size_t at = t.find("SYNTAX:");
         // Skips the seven characters of "SYNTAX:" and any blanks or newlines, then asks whether
         // the next "%s" starts right there. Row 177 continues with "%s /cx", so the positions
         // agree and it isn't counted.
         return at != std::string::npos && t.find("%s", at) != t.find_first_not_of(" \n", at + 7);
       }},
      {"no final newline", 3, [](const std::string &t) { return t.back() != '\n'; }},
      {"syntax on the next line", 31,
       [](const std::string &t) { return t.find("SYNTAX:\n") != std::string::npos; }},
      {"options", 82, [](const std::string &t) { return t.find("OPTIONS:") != std::string::npos; }},
      {"notes", 36, [](const std::string &t) { return t.find("\nNote:") != std::string::npos; }},
      {"no program name at all", 2,
       [](const std::string &t) { return t.find("%s") == std::string::npos; }},
  };
  for (const Count &count : counts) {
    size_t found = 0;
    for (size_t n = 1; n <= kDetailedRows; ++n) {
      const std::string text = detailedRow(n).text;
      if (count.has(text)) ++found;
    }
    EXPECT_EQ(count.expected, found) << count.variant;
  }
  for (size_t n = 1; n <= kDetailedRows; ++n) {
    const std::string text = detailedRow(n).text;
    // The character after "NAME" selects which of the two title forms the text must start with: a
    // space for "NAME : ", anything else for "NAME: ".
    EXPECT_EQ(0u, text.find(text[4] == ' ' ? "NAME : " : "NAME: ")) << "V" << n;
    EXPECT_NE(std::string::npos, text.find("\nDESCRIPTION: ")) << "V" << n;
  }
}

// Gates that differ between a command's syntax row and its detailed row stay as they are.
TEST(HelpTable, GatesOfSingleRows) {
  // Expected gates of one row. The flag selects the group, n is the row number within it starting
  // at 1, and 0 stands for no gate of that kind.
  struct Gate {
    bool syntax;
    size_t n;
    uint32_t subToken;
    uint32_t vendor;
  };
  const Gate gates[] = {
      {true, 6, TOKEN_CPID_SYSTEM_GET, 0},
      {false, 420, TOKEN_CPID_SYSTEM_GET, 0},
      {true, 69, TOKEN_CPID_SHOW_DRV_OPER_STAT, 0},
      {false, 72, TOKEN_CPID_SHOW_DRIVE_INFO, 0},
      {true, 359, TOKEN_CPID_LD_VFMAP, 0},
      {true, 360, TOKEN_CPID_LD_VFMAP, 0},
      {false, 397, 0, 0},
      {false, 398, TOKEN_CPID_SET_VD_PROPERTY, 0},
      {true, 147, TOKEN_CPID_PRESERVED_CACHE, 0},
      {false, 153, 0, 0},
      {true, 386, 0, 0},
      {false, 194, TOKEN_CPID_CTRL_ERASE, 0},
      {true, 7, TOKEN_CPID_ADD_VD, 255},
      {true, 8, TOKEN_CPID_ADD_VD, 2},
      {true, 9, TOKEN_CPID_ADD_VD, 3},
      {true, 315, TOKEN_CPID_CTRL_SHUTDOWN, 2},
      {true, 258, TOKEN_CPID_SET_CTRL_PROPS, 255},
      {true, 259, TOKEN_CPID_SET_CTRL_PROPS, 3},
      {true, 260, TOKEN_CPID_SET_CTRL_PROPS, 2},
      {false, 177, TOKEN_CPID_SET_CTRL_PROPS, 0},
  };
  for (const Gate &gate : gates) {
    const HelpEntry &row = gate.syntax ? syntaxRow(gate.n) : detailedRow(gate.n);
    EXPECT_EQ(gate.subToken, row.requiredSubTokenId) << (gate.syntax ? "S" : "V") << gate.n;
    EXPECT_EQ(gate.vendor, row.buildVendor) << (gate.syntax ? "S" : "V") << gate.n;
  }
  // The members of an edition group share their words.
  EXPECT_EQ(idsOf(syntaxRow(7)), idsOf(syntaxRow(8)));
  // With the comparison before it, this makes rows 7, 8 and 9 equal in words and word order,
  // though their vendors are 255, 2 and 3.
  EXPECT_EQ(idsOf(syntaxRow(8)), idsOf(syntaxRow(9)));
}

TEST(HelpTable, IsBuiltOnceAndReturnedAgain) {
  HelpCp first, second;
  const HelpEntry *table = first.getHelpTable();
  // Read after the first getHelpTable call, so the count is 1 whether this test runs alone or
  // after others that have already fetched the table.
  const uint32_t builds = getHelpTableBuildCount();
  EXPECT_EQ(1u, builds);
  // The same address from another object shows that both share one table, which the helpers above
  // rely on when they fetch it anew on each call.
  EXPECT_EQ(table, second.getHelpTable());
  EXPECT_EQ(table, first.getHelpTable());
  EXPECT_EQ(builds, getHelpTableBuildCount());
  EXPECT_EQ(first.getHelpEntriesSize(), second.getHelpEntriesSize());
  // This size is in bytes, unlike getHelpEntryCount, which gives rows.
  EXPECT_EQ(846 * sizeof(HelpEntry), second.getHelpEntriesSize());
}

}  // namespace

}  // namespace help_table_test
