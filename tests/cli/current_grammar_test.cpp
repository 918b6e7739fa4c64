#include "cli/current_grammar.h"

#include <gtest/gtest.h>

#include <string>

#include "cli/grammar_actions.h"
#include "cli/parsed_command.h"
#include "cli/scanner.h"
#include "cli/token.h"
#include "cli/token_names.h"
#include "core/ct_print.h"
#include "core/list.h"

namespace {

struct Parsed {
  int result;
  std::string command;   // "root R cpid C [kind K] [json] [page P] | key:text | ..."
  std::string reported;  // what went to the error printer
};

std::string describe(const CmdObject &command) {
  std::string text = "root " + std::to_string(command.getTokenId()) + " cpid " +
                     std::to_string(command.getSubTokenId());
  if (command.getObjectKind() != 0) text += " kind " + std::to_string(command.getObjectKind());
  if (command.getOutputMode() != CmdObject::kTextOutput) text += " json";
  if (command.getPageSize() != 0) text += " page " + std::to_string(command.getPageSize());
  KeyValueList options(command);
  for (uint32_t i = 0; i < options.size(); ++i)
    text += " | " + std::to_string(options.itemAt(i)->getKey()) + ":" + options.itemAt(i)->getValue();
  return text;
}

// One current-syntax pass over the text into the command object.
Parsed parseInto(CmdObject &command, const std::string &text) {
  ParseCmdObject = &command;
  beginScan(text.c_str());
  ScannerInstance scanner = createScanner();
  Parsed parsed;
  parsed.result = parseCurrentGrammar(scanner);
  parsed.reported = reportedSyntaxErrors(scanner);
  destroyScanner(scanner);
  for (uint16_t i = 0; i < ScanTokenList->getCount(); ++i) delete ScanTokenList->get(i);
  delete ScanTokenList;
  ScanTokenList = nullptr;
  ParseCmdObject = nullptr;
  parsed.command = describe(command);
  return parsed;
}

Parsed parse(const std::string &text) {
  CmdObject command;
  return parseInto(command, text);
}

class CurrentGrammarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedMode = NewSyntaxMode;
    savedPrintMode = CtPrint::getInstance()->getMode();
    CtPrint::getInstance()->setMode(0);  // the messages are checked through the scanner
    resetScannerState();
    NewSyntaxMode = 1;
  }
  void TearDown() override {
    resetScannerState();
    NewSyntaxMode = savedMode;
    CtPrint::getInstance()->setMode(savedPrintMode);
  }
  uint8_t savedMode = 0;
  uint8_t savedPrintMode = 0;
};

// A command form of the command tables, with the sample text that exercises it.
struct FormRow {
  const char *form;  // command nonterminal and alternative
  const char *text;
  const char *command;
};

void checkForms(const FormRow *rows, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    resetScannerState();
    Parsed parsed = parse(rows[i].text);
    EXPECT_EQ(0, parsed.result) << rows[i].form << ": " << rows[i].text << parsed.reported;
    EXPECT_EQ(rows[i].command, parsed.command) << rows[i].form << ": " << rows[i].text;
  }
}

// A command text, the parse result, the command it gives (null: not compared) and the message
// the parse reports (empty: none).
struct CaseRow {
  const char *text;
  int result;
  const char *command;
  const char *message;
};

void checkCases(const CaseRow *rows, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    resetScannerState();
    Parsed parsed = parse(rows[i].text);
    EXPECT_EQ(rows[i].result, parsed.result) << rows[i].text;
    if (rows[i].command != nullptr) {
      EXPECT_EQ(rows[i].command, parsed.command) << rows[i].text;
    }
    std::string message = rows[i].message;
    EXPECT_EQ(message.empty() ? "" : "\n" + message + "\n\n", parsed.reported) << rows[i].text;
  }
}

#define CHECK_ROWS(check, rows) check(rows, sizeof(rows) / sizeof(rows[0]))

TEST_F(CurrentGrammarTest, SystemAndControllerPropertyForms) {
  const FormRow rows[] = {
      {"SasAddSet 0", "/ c 0 set sasaddress = abc",
       "root 150 cpid 55 kind 1 | 539:0 | 581:abc"},
      {"PciLinkSpeed 0", "/ c 0 set pcilinkspeed = 1",
       "root 150 cpid 69 kind 1 | 539:0 | 147:1"},
      {"CtrlSet 0", "/ c 0 set gw = on type = 1",
       "root 150 cpid 27 kind 1 | 539:0 | 693:on | 553:1"},
      {"ItCtrlSet 0", "/ c 0 set assemblynumber = abc",
       "root 150 cpid 28 kind 1 | 539:0 | 593:abc"},
      {"CtrlShow 0", "/ c 0 show gw",
       "root 134 cpid 12 kind 1 | 539:0 | 693:gw"},
      {"SetSchd 0", "/ c 0 set patrolread = on mode = auto",
       "root 150 cpid 27 kind 1 | 539:0 | 411:auto | 674:"},
      {"SystemShow 0", "show",
       "root 134 cpid 14"},
      {"SystemShow 1", "show file = abc",
       "root 134 cpid 14 | 685:abc"},
      {"SystemShow 2", "show file = abc help",
       "root 65535 cpid 0 | 685:abc"},
      {"SystemShow 3", "show file help",
       "root 138 cpid 1 | 751:685 | 751:757"},
      {"SystemShow 4", "show file = abc detailed help",
       "root 65535 cpid 0 | 685:abc"},
      {"SystemShow 5", "show file detailed help",
       "root 138 cpid 1 | 751:757 | 751:685 | 751:752"},
      {"SystemShow 6", "show all",
       "root 134 cpid 14 | 299:"},
      {"SystemShow 7", "show all help",
       "root 138 cpid 1 | 751:299 | 751:757"},
      {"SystemShow 8", "show all detailed help",
       "root 138 cpid 1 | 751:299 | 751:757 | 751:752"},
      {"SystemShow 9", "show ctrlcount",
       "root 134 cpid 14 | 650:"},
      {"SystemShow 10", "show ctrlcount help",
       "root 138 cpid 1 | 751:650 | 751:757"},
      {"SystemShow 11", "show ctrlcount detailed help",
       "root 138 cpid 1 | 751:650 | 751:757 | 751:752"},
      {"SasCtrlOpt 0", "",
       "root 65535 cpid 0"},
      {"SasCtrlOpt 1", "/ c 0 set sasadd = abc",
       "root 150 cpid 28 kind 1 | 539:0 | 588:abc"},
      {"SasCtrlOpt 2", "/ c 0 set sasadd = abc devicename",
       "root 150 cpid 28 kind 1 | 539:0 | 588:abc | 595:"},
      {"SasCtrlOpt 3", "/ c 0 set sasadd = abc methodport",
       "root 150 cpid 28 kind 1 | 539:0 | 588:abc | 594:"},
      {"oobCtrlOpt 0", "/ c 0 set oob mode = pcie maxpayloadsize = 1 maxpacketsize = 1",
       "root 150 cpid 96 kind 1 | 539:0 | 150:pcie | 601:1 | 602:1"},
      {"oobCtrlOpt 1", "/ c 0 set oob mode = i 2 c maxpayloadsize = 1 maxpacketsize = 1",
       "root 150 cpid 96 kind 1 | 539:0 | 599:2 | 150:i | 601:1 | 602:1"},
      {"oobCtrlOpt 2", "/ c 0 show oob",
       "root 134 cpid 96 kind 1 | 539:0 | 134:"},
      {"SashiCtrlOpt 0", "",
       "root 65535 cpid 0"},
      {"SashiCtrlOpt 1", "/ c 0 set sasaddhi = abc sasaddlow = abc",
       "root 150 cpid 28 kind 1 | 539:0 | 589:abc | 590:abc"},
      {"SashiCtrlOpt 2", "/ c 0 set sasaddhi = abc sasaddlow = abc devicename",
       "root 150 cpid 28 kind 1 | 539:0 | 589:abc | 590:abc | 595:"},
      {"SashiCtrlOpt 3", "/ c 0 set sasaddhi = abc sasaddlow = abc methodport",
       "root 150 cpid 28 kind 1 | 539:0 | 589:abc | 590:abc | 594:"},
      {"SubOEMId 0", "/ c 0 show suboemid",
       "root 134 cpid 60 kind 1 | 539:0 | 134: | 903:"},
      {"SubOEMId 1", "/ c 0 set suboemid = 1",
       "root 150 cpid 60 kind 1 | 539:0 | 150: | 903:1"},
      {"FwRegion 0", "/ c 0 show fwbootregion",
       "root 134 cpid 102 kind 1 | 539:0 | 134: | 828:"},
      {"FwRegion 1", "/ c 0 set fwbootregion = primary",
       "root 150 cpid 102 kind 1 | 539:0 | 150: | 828:primary"},
      {"colInfo 0", "/ c 0 show colinfo",
       "root 134 cpid 80 kind 1 | 539:0 | 134:"},
      {"colInfo 1", "/ c 0 delete colinfo",
       "root 154 cpid 80 kind 1 | 539:0 | 154:"},
      {"SetMFG 0", "/ c 0 set mfg file = abc",
       "root 150 cpid 67 kind 1 | 539:0 | 685:abc"},
      {"ShowMFG 0", "/ c 0 show mfg",
       "root 134 cpid 83 kind 1 | 539:0 | 134: | 570:"},
      {"SetPNPID 0", "/ c 0 set pnpid file = abc",
       "root 150 cpid 68 kind 1 | 539:0 | 685:abc"},
      {"PrflShow 0", "/ c 0 show profile",
       "root 134 cpid 92 kind 1 | 539:0 | 920:"},
      {"PrflSet 0", "/ c 0 set profile profileid = 1",
       "root 150 cpid 92 kind 1 | 539:0 | 921:1"},
      {"CtrlMemScrubOper 0", "/ c 0 set memscrubpattern = 1 force",
       "root 150 cpid 72 kind 1 | 539:0 | 389: | 812:1"},
      {"CtrlMemScrubOper 1", "/ c 0 show memscrubpatterns",
       "root 134 cpid 72 kind 1 | 539:0 | 813:"},
      {"VwAliLgShow 0", "/ c 0 show alilog",
       "root 134 cpid 93 kind 1 | 539:0 | 923:"},
      {"PersonalityEPDOpts 0", "/ c 0 set personality = raid",
       "root 150 cpid 27 kind 1 | 539:0 | 774:raid"},
      {"PersonalityEPDOpts 1", "/ c 0 set personality behavior = jbod",
       "root 150 cpid 78 kind 1 | 539:0 | 850:jbod"},
      {"PersonalityEPDOpts 2", "/ c 0 set personality behavior multipath = on immediate",
       "root 150 cpid 78 kind 1 | 539:0 | 865:on | 262:"},
      {"PersonalityEPDOpts 3", "/ c 0 set personality behavior = jbod multipath = on immediate",
       "root 150 cpid 78 kind 1 | 539:0 | 865:on | 262: | 850:jbod"},
      {"CtrlDump 0", "/ c 0 show snapdump",
       "root 134 cpid 110 kind 1 | 539:0"},
      {"CtrlDump 1", "/ c 0 set snapdump state = on",
       "root 150 cpid 110 kind 1 | 539:0 | 700:on"},
      {"CtrlDump 2", "/ c 0 set snapdump savecount = 1",
       "root 150 cpid 110 kind 1 | 539:0 | 869:1"},
      {"CtrlDump 3", "/ c 0 get snapdump id = 1 file = abc norttdump",
       "root 151 cpid 110 kind 1 | 539:0 | 685:abc | 936:norttdump | 871:1"},
      {"CtrlDump 4", "/ c 0 get snapdump id = all norttdump",
       "root 151 cpid 110 kind 1 | 539:0 | 936:norttdump | 299:"},
      {"CtrlDump 5", "/ c 0 get snapdump norttdump",
       "root 151 cpid 110 kind 1 | 539:0 | 936:norttdump"},
      {"CtrlDump 6", "/ c 0 delete snapdump force",
       "root 154 cpid 110 kind 1 | 539:0 | 389:"},
      {"SystemGet 0", "get rttdump",
       "root 151 cpid 97 | 937:"},
      {"SystemGet 1", "get rttdump help",
       "root 138 cpid 1 | 751:759 | 751:937"},
      {"SystemGet 2", "get rttdump detailed help",
       "root 138 cpid 1 | 751:759 | 751:752 | 751:937"},
  };
  CHECK_ROWS(checkForms, rows);
}

TEST_F(CurrentGrammarTest, FramePathsAndControllerProperties) {
  const CaseRow rows[] = {
      {"", 0, "root 65535 cpid 0", ""},
      {"page", 0, "root 65535 cpid 0 page 20", ""},
      {"/ c 0 show page = 30", 0, "root 134 cpid 12 kind 1 page 30 | 539:0", ""},
      {"/ c 0 show j", 0, "root 134 cpid 12 kind 1 json | 539:0", ""},
      {"/ c 0 show logfile", 0, "root 134 cpid 12 kind 1 | 539:0 | 922:ArvoSAS.log", ""},
      {"/ c 0 show logfile=out.txt", 0, "root 134 cpid 12 kind 1 | 539:0 | 922:out.txt", ""},
      {"/ c 0 show vxonly", 0, "root 134 cpid 12 kind 1 | 539:0 | 928:", ""},
      {"/ c 0 show vxonly j", 0, "root 134 cpid 12 kind 1 json | 539:0 | 928:", ""},
      {"/ c 0-3 show", 0, "root 134 cpid 12 kind 1 | 539:0 | 539:1 | 539:2 | 539:3", ""},
      {"/ c 3-0 show", 0, "root 134 cpid 12 kind 1 | 539:0 | 539:1 | 539:2 | 539:3", ""},
      {"/ c 0,2-3 show", 0, "root 134 cpid 12 kind 1 | 539:0 | 539:2 | 539:3", ""},
      {"/ c 0-255 show", 1, nullptr, "Invalid object range or count"},
      {"/ c 0,256 show", 1,
       "root 65535 cpid 0 kind 1 | 539:0 | 539:256",
       "Invalid object range or count "},
      {"/ c 255 show", 0, "root 134 cpid 12 kind 1 | 539:255", ""},
      {"/ call show", 0, "root 134 cpid 12 kind 1 | 539:704", ""},
      {"/ c 0 show a", 1,
       "root 134 cpid 12 kind 1 | 539:0",
       "syntax error, unexpected $undefined, expecting $end"},
      {"/ c 0 set", 1, "root 150 cpid 27 kind 1 | 539:0", "syntax error, unexpected $end"},
      {"/ c 0 set enblauto", 1,
       "root 150 cpid 27 kind 1 | 539:0",
       "syntax error, unexpected error"},
      {"/ c 0 set rebuildrate = abc", 1,
       "root 150 cpid 27 kind 1 | 539:0",
       "syntax error, unexpected TOKEN_UNKNOWN, expecting TOKEN_NUMBER"},
      {"/ c 0 set copyback = x", 1,
       "root 150 cpid 27 kind 1 | 539:0",
       "syntax error, unexpected TOKEN_UNKNOWN, expecting TOKEN_ON or TOKEN_OFF"},
      {"/ c 0 set name=x", 1,
       "root 150 cpid 27 kind 1 | 539:0",
       "syntax error, unexpected TOKEN_NAME"},
      {"/ c 0 set rebuildrate=30 ccrate=20", 0,
       "root 150 cpid 27 kind 1 | 539:0 | 480:30 | 519:20",
       ""},
      {"/ c 0 set autoconfig=r 1", 1, "root 150 cpid 27 kind 1 | 539:0 | 912:", "Invalid type"},
      {"/ c 0 set autoconfig=r 0", 0, "root 150 cpid 27 kind 1 | 539:0 | 912: | 845:", ""},
      {"/ c 0 set time=20240101 12:30:00", 0,
       "root 150 cpid 27 kind 1 | 539:0 | 279:20240101 | 279:12 | 279:30 | 279:00",
       ""},
      {"/ c 0 set time=systemtime", 0, "root 150 cpid 27 kind 1 | 539:0 | 279:systemtime", ""},
      {"/ c 0 set copyback=on type=ctrl", 0,
       "root 150 cpid 27 kind 1 | 539:0 | 610:on | 553:ctrl",
       ""},
      {"/ c 0 show all", 0, "root 134 cpid 48 kind 1 | 539:0", ""},
      {"/ c 0 show gw all", 0, "root 134 cpid 48 kind 1 | 539:0 | 693:gw", ""},
      {"/ c 0 set oob mode = i 3 c maxpayloadsize = 1 maxpacketsize = 1", 1,
       "root 65535 cpid 0 kind 1 | 539:0 | 599:3",
       "Invalid object range or count "},
  };
  CHECK_ROWS(checkCases, rows);
}

std::string numberList(int count) {
  std::string list;
  for (int i = 0; i < count; ++i) list += (i == 0 ? "" : ",") + std::to_string(i);
  return list;
}

// The stacks hold 200 entries: a list of controllers may have 98 numbers, not 99.
TEST_F(CurrentGrammarTest, ControllerListDepth) {
  Parsed parsed = parse("/ c " + numberList(98) + " show");
  EXPECT_EQ(0, parsed.result);
  parsed = parse("/ c " + numberList(99) + " show");
  EXPECT_EQ(2, parsed.result);
  EXPECT_EQ("\nmemory exhausted\n\n", parsed.reported);
}

// Each parse starts from a clear command object and clear drive counters, so nothing of a
// refused parse reaches the processor of the next one.
TEST_F(CurrentGrammarTest, ParseStartsFromAClearState) {
  CmdObject command;
  Parsed refused = parseInto(command, "/ c 0,1 set rebuildrate = abc");
  EXPECT_EQ(1, refused.result);
  EXPECT_EQ("root 150 cpid 27 kind 1 | 539:0 | 539:1", refused.command);
  resetScannerState();
  Parsed next = parseInto(command, "/ c 2 show");
  EXPECT_EQ(0, next.result);
  EXPECT_EQ("root 134 cpid 12 kind 1 | 539:2", next.command);
  EXPECT_EQ(1, command.isNewSyntax());
  EXPECT_EQ(CmdObject::kTextOutput, command.getOutputMode());
}

TEST_F(CurrentGrammarTest, SymbolsFollowTheDeclarationOrder) {
  int previous = -1;
  for (unsigned i = 0; i < kCurrentGrammarTerminalCount; ++i) {
    const TokenDeclaration &token = kCurrentGrammarTerminals[i];
    EXPECT_EQ(token.name, currentGrammarSymbolName(token.id));
    EXPECT_GT(currentGrammarSymbolNumber(token.id), previous) << token.name;
    previous = currentGrammarSymbolNumber(token.id);
  }
  EXPECT_EQ("$end", currentGrammarSymbolName(0));
  EXPECT_EQ("error", currentGrammarSymbolName(256));
  EXPECT_EQ("$undefined", currentGrammarSymbolName(113));
  EXPECT_EQ("$undefined", currentGrammarSymbolName(951));
  EXPECT_EQ("$undefined", currentGrammarSymbolName(TOKEN_ENCDEVID));
  for (uint32_t id = 0; id <= 1100; ++id)
    EXPECT_EQ(currentGrammarTokenName(id), currentGrammarSymbolName(static_cast<int>(id))) << id;
}

TEST_F(CurrentGrammarTest, NeedsACommandObjectAndAScanner) {
  ParseCmdObject = nullptr;
  EXPECT_EQ(1, parseCurrentGrammar(nullptr));
}
}  // namespace
