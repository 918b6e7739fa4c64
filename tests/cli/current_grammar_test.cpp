/*
 * Runs command texts through the scanner and the current-syntax parser and compares the command
 * object they leave behind. A row of a table goes through parse, which fills a CmdObject, and
 * describe, which flattens the object to one line, so a wrong root, option or order shows up as a
 * text difference. The parser takes its target from the global ParseCmdObject and the scanner
 * keeps state between texts, so the helpers set, reset and free that state around each parse.
 * Later tests look at stack depth, state left by a refused parse, and symbol names.
 */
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

// Everything a test needs is copied into plain values here, because the scanner is destroyed and
// the command object may be reused once the parse is over.
struct Parsed {
  int result;
  std::string command;   // "root R cpid C [kind K] [json] [page P] | key:text | ..."
  std::string reported;  // what went to the error printer
};

// Parts holding their default are left out: no kind for 0, no json for text output, no page for 0.
// A row without these words therefore also checks that they were not set. Options follow in the
// order of the command's list, so "/ c 0 show page = 30" reads "root 134 cpid 12 kind 1 page 30 |
// 539:0". A command object nothing was stored in reads "root 65535 cpid 0".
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
  // The grammar's actions write to this global, so it must point at the caller's object before the
  // parse starts. The scan is begun with the text before the scanner object is made.
  ParseCmdObject = &command;
  beginScan(text.c_str());
  ScannerInstance scanner = createScanner();
  Parsed parsed;
  parsed.result = parseCurrentGrammar(scanner);
  // The messages belong to the scanner, so they have to be fetched before it is destroyed.
  parsed.reported = reportedSyntaxErrors(scanner);
  destroyScanner(scanner);
  // The tokens in the list belong to whoever ran the parse: they are deleted one by one, then the
  // list itself. Both globals are cleared afterwards, so that no later code reaches freed tokens
  // or a command object that has gone out of scope.
  for (uint16_t i = 0; i < ScanTokenList->getCount(); ++i) delete ScanTokenList->get(i);
  delete ScanTokenList;
  ScanTokenList = nullptr;
  ParseCmdObject = nullptr;
  parsed.command = describe(command);
  return parsed;
}

// The local object may die here because the result carries only its description. Tests that need
// two parses into the same object call parseInto instead.
Parsed parse(const std::string &text) {
  CmdObject command;
  return parseInto(command, text);
}

class CurrentGrammarTest : public ::testing::Test {
 protected:
  // The syntax mode and the printer mode are shared by the whole process, so both are saved for
  // TearDown to put back. With printer mode 0 the expected errors of the refused rows do not
  // clutter the test output, while their text can still be read through the scanner.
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

// A row here must be accepted, so there is no column for the result, and the reported message is
// printed only to explain a failure. The scanner state is reset per row, which keeps the rows
// independent: they can be reordered or run alone.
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
  // 0 means accepted, 1 refused, and 2 that the parser's stack ran out, as is usual for a Bison
  // parser.
  int result;
  const char *command;
  const char *message;
};

// Unlike checkForms this also takes refused texts. The command is compared even then, because the
// parser stores options as it goes and a refused text leaves those it had already reached. The
// message is always compared, so an accepted row must report nothing.
void checkCases(const CaseRow *rows, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    resetScannerState();
    Parsed parsed = parse(rows[i].text);
    EXPECT_EQ(rows[i].result, parsed.result) << rows[i].text;
    if (rows[i].command != nullptr) {
      EXPECT_EQ(rows[i].command, parsed.command) << rows[i].text;
    }
    std::string message = rows[i].message;
    // The table holds the bare message; the parser reports it with one line break before and two
    // after. An empty message expects no text at all, not three bare line breaks.
    EXPECT_EQ(message.empty() ? "" : "\n" + message + "\n\n", parsed.reported) << rows[i].text;
  }
}

// The count comes from the size of the array, so rows has to be a real array in scope. With a
// pointer the division would give a meaningless count.
#define CHECK_ROWS(check, rows) check(rows, sizeof(rows) / sizeof(rows[0]))

// The root follows the verb and the cpid the area: show, set, get and delete of snapdump carry
// roots 134, 150, 151 and 154 but share cpid 110. One further word can change the area, since "set
// personality = raid" goes to cpid 27 and "set personality behavior = jbod" to cpid 78. Commands
// without a controller, such as a bare show, have no kind and no 539 option.
TEST_F(CurrentGrammarTest, SystemAndControllerPropertyForms) {
  // Options appear in the order in which the grammar stores them, which need not be the typed
  // order: "memscrubpattern = 1 force" stores 389 for force before 812:1, and "patrolread = on
  // mode = auto" stores the mode first. An option without a value has nothing after its colon. The
  // rows with an empty text check that nothing typed is accepted and leaves the object without a
  // command.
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

// Covers what surrounds a command (page length, JSON, log file), the controller lists, and the
// wording of refusals. A page option without a number gives 20. A range is stored as single
// numbers in rising order, so "3-0" and "0-3" both give 0, 1, 2, 3, and "0,2-3" gives three
// options. The word call stores 704 in place of a number.
TEST_F(CurrentGrammarTest, FramePathsAndControllerProperties) {
  // Refused rows show how far the parse came. "0,256" stores both numbers before the limit is
  // checked, so 539:256 remains, but the command itself is not set yet and the root stays 65535.
  // "set" with nothing after it already has root 150 and cpid 27. Messages are compared to the
  // last character, so the blank that ends some of the range messages counts.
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
  // Values typed as several parts give one option per part under the same key: the time 20240101
  // 12:30:00 is stored as four 279 options, and the last keeps its text 00 with both zeros.
  CHECK_ROWS(checkCases, rows);
}

// Rows for operations on a controller and on what hangs below it, such as the battery, a phy or a
// lane. The verb alone does not settle the root: "get bios" carries 150 and "get sbr" 151, while
// "compare factory" carries 150 and stores 155 as an option. A processor that tells commands apart
// must therefore look at root, cpid and options together.
TEST_F(CurrentGrammarTest, ControllerOperationForms) {
  // Some keys occur twice, and then only their place gives them meaning: with two files, 478
  // follows 918 for the first and 919 for the second, so each type belongs to the file before it.
  // One word can also store two options, as "locale = dual" gives 821 and 824. Defaults are filled
  // in by the grammar: "show termlog" leaves the same command as "show termlog type = contents".
  const FormRow rows[] = {
      {"StSetVpd 0", "/ c 0 set updatevpd file = abc locale = dual fwtype = 1",
       "root 150 cpid 91 kind 1 | 539:0 | 685:abc | 821:dual | 824:dual | 478:1 | 587: | 150:"},
      {"StSetSbr 0", "",
       "root 65535 cpid 0"},
      {"StSetSbr 1", "/ c 0 set sbr",
       "root 150 cpid 28 kind 1 | 539:0 | 532:"},
      {"StSetSbr 2", "/ c 0 set sbr file = abc locale = dual fwtype = 1",
       "root 150 cpid 28 kind 1 | 539:0 | 685:abc | 821:dual | 824:dual | 478:1 | 532:"},
      {"CtrlStart 0", "/ c 0 start patrolread",
       "root 148 cpid 10 kind 1 | 539:0 | 674:"},
      {"CtrlStop 0", "/ c 0 stop patrolread",
       "root 149 cpid 8 kind 1 | 539:0 | 674:"},
      {"CtrlResume 0", "/ c 0 resume patrolread",
       "root 152 cpid 6 kind 1 | 539:0 | 674:"},
      {"StartDiag 0", "/ c 0 start diag",
       "root 148 cpid 57 kind 1 | 539:0 | 900:"},
      {"StartDiag 1", "/ c 0 start diag duration = 1",
       "root 148 cpid 57 kind 1 | 539:0 | 746:1 | 900:"},
      {"CtrlSuspend 0", "/ c 0 pause patrolread",
       "root 153 cpid 9 kind 1 | 539:0 | 674:"},
      {"CtrlSecurity 0", "/ c 0 set securitykey = abc oldsecuritykey = abc passphrase = abc keyid = abc",
       "root 150 cpid 44 kind 1 | 539:0 | 399:abc | 397:abc | 398:abc | 396:abc"},
      {"CtrlSecurity 1", "/ c 0 set securitykey = abc passphrase = abc keyid = abc",
       "root 150 cpid 44 kind 1 | 539:0 | 399:abc | 398:abc | 396:abc"},
      {"CtrlSecurity 2", "/ c 0 set securitykey keyid = abc",
       "root 150 cpid 44 kind 1 | 539:0 | 396:abc"},
      {"CtrlSecurity 3", "/ c 0 delete securitykey",
       "root 154 cpid 44 kind 1 | 539:0"},
      {"CtrlSecurity 4", "/ c 0 compare securitykey = abc",
       "root 155 cpid 44 kind 1 | 539:0 | 399:abc"},
      {"DequeueLgShow 0", "/ c 0 show dequeuelog file = abc",
       "root 134 cpid 43 kind 1 | 539:0 | 685:abc"},
      {"TrmLgShow 0", "/ c 0 delete termlog",
       "root 154 cpid 42 kind 1 | 539:0"},
      {"TrmLgShow 1", "/ c 0 set termlog = on",
       "root 150 cpid 42 kind 1 | 539:0 | 405:on"},
      {"TrmLgShow 2", "/ c 0 show termlog",
       "root 134 cpid 42 kind 1 | 539:0 | 553:contents"},
      {"TrmLgShow 3", "/ c 0 show termlog type = contents",
       "root 134 cpid 42 kind 1 | 539:0 | 553:contents"},
      {"EvtShow 0", "/ c 0 show events type = sincereboot filter = info file = abc",
       "root 134 cpid 7 kind 1 | 539:0 | 553:sincereboot | 259: | 433:info | 685:abc | 687:"},
      {"EvtDelete 0", "/ c 0 delete events",
       "root 154 cpid 7 kind 1 | 539:0 | 687:"},
      {"CtrlBBUSet 0", "/ c 0/ bbu set learndelayinterval = 1",
       "root 150 cpid 31 kind 1 | 539:0 | 541: | 624:1"},
      {"CtrlConnectorMode 0", "/ c 0 / m 0 show",
       "root 134 cpid 23 kind 1 | 539:0 | 540:0"},
      {"CtrlConnectorMode 1", "/ c 0 / mall show",
       "root 134 cpid 23 kind 1 | 539:0 | 540:704"},
      {"CtrlConnectorMode 2", "/ c 0 / m 0 set mode = internal",
       "root 150 cpid 23 kind 1 | 539:0 | 540:0 | 411:325"},
      {"CtrlConnectorMode 3", "/ c 0 / mall set mode = internal",
       "root 150 cpid 23 kind 1 | 539:0 | 411:325 | 540:704"},
      {"ScDriveAuth 0", "/ c 0 set challengeval",
       "root 150 cpid 101 kind 1 | 539:0 | 150: | 827:"},
      {"ScDriveAuth 1", "/ c 0 verify challengeval",
       "root 168 cpid 101 kind 1 | 539:0 | 168: | 827:"},
      {"CtrlBBUMfg 0", "/ c 0/ bbu set mfg file = abc",
       "root 150 cpid 22 kind 1 | 539:0 | 541: | 685:abc | 570:"},
      {"CtrlBBUShow 0", "/ c 0/ bbu show all",
       "root 134 cpid 30 kind 1 | 539:0 | 541: | 299:"},
      {"CtrlMCBBUShow 0", "/ c 0 show energypack",
       "root 134 cpid 100 kind 1 | 539:0 | 826:"},
      {"FlashCtrlFw 0", "/ c 0 download bios file = abc locale = dual fwtype = 1 force",
       "root 156 cpid 103 kind 1 | 539:0 | 685:abc | 821:dual | 824:dual | 478:1 | 682: | 389:force"},
      {"FlashCompleteCtrlFw 0", "/ c 0 download completeflash fileone = abc fwtype = 1 filetwo = abc fwtype = 1",
       "root 156 cpid 104 kind 1 | 539:0 | 918:abc | 478:1 | 919:abc | 478:1 | 597:"},
      {"FlashCompleteCtrlFw 1", "/ c 0 download completeflash fileone = abc fwtype = 1 filetwo = abc fwtype = 1 forcehcb",
       "root 156 cpid 104 kind 1 | 539:0 | 918:abc | 478:1 | 919:abc | 478:1 | 597: | 935:"},
      {"FlashCompleteCtrlFw 2", "/ c 0 download completeflash file = abc locale = dual fwtype = 1",
       "root 156 cpid 104 kind 1 | 539:0 | 685:abc | 821:dual | 824:dual | 478:1 | 597:"},
      {"FlashCompleteCtrlFw 3", "/ c 0 download completeflash file = abc locale = dual fwtype = 1 forcehcb",
       "root 156 cpid 104 kind 1 | 539:0 | 685:abc | 821:dual | 824:dual | 478:1 | 597: | 935:"},
      {"FlashCompleteCtrlFw 4", "/ c 0 download component fileone = abc fwtype = 1 filetwo = abc fwtype = 1",
       "root 156 cpid 89 kind 1 | 539:0 | 918:abc | 478:1 | 919:abc | 478:1 | 940:"},
      {"setFactorySettings 0", "/ c 0 set factorysettings file = abc",
       "root 150 cpid 64 kind 1 | 539:0 | 685:abc"},
      {"getFactorySettings 0", "/ c 0 get factorysettings file = abc",
       "root 151 cpid 63 kind 1 | 539:0 | 685:abc"},
      {"compareFactorySettings 0", "/ c 0 compare factorysettings file = abc",
       "root 155 cpid 65 kind 1 | 539:0 | 685:abc"},
      {"compareITversion 0", "/ c 0 compare firmware ver = abc",
       "root 155 cpid 82 kind 1 | 539:0 | 582: | 679:abc"},
      {"compareITversion 1", "/ c 0 compare fwprodid ver = abc",
       "root 155 cpid 82 kind 1 | 539:0 | 583: | 679:abc"},
      {"compareITversion 2", "/ c 0 compare ssid ver = abc",
       "root 155 cpid 82 kind 1 | 539:0 | 584: | 679:abc"},
      {"compareITversion 3", "/ c 0 compare bios ver = abc",
       "root 155 cpid 82 kind 1 | 539:0 | 682: | 679:abc"},
      {"compareRawFactorySettings 0", "/ c 0 compare factorysettings raw file = abc",
       "root 155 cpid 65 kind 1 | 539:0 | 685:abc | 564:raw"},
      {"CtrlPhy 0", "/ c 0/ p 0 show all",
       "root 134 cpid 108 kind 1 | 539:0 | 884:0 | 299:"},
      {"CtrlPhy 1", "/ c 0/ p 0 compare linkspeed = 1",
       "root 155 cpid 108 kind 1 | 539:0 | 884:0 | 155: | 887:1"},
      {"CtrlPhy 2", "/ c 0/ p 0 set linkspeed = 1",
       "root 150 cpid 108 kind 1 | 539:0 | 884:0 | 887:1"},
      {"CtrlPhy 3", "/ c 0/ p 0 reset hard",
       "root 164 cpid 108 kind 1 | 539:0 | 884:0 | 867:"},
      {"CtrlLane 0", "/ c 0/ ln 0 show",
       "root 134 cpid 109 kind 1 | 539:0 | 888:0 | 889:"},
      {"CtrlLane 1", "/ c 0/ ln 0 set lanespeed = 1",
       "root 150 cpid 109 kind 1 | 539:0 | 888:0 | 891:1"},
      {"ShutDown 0", "/ c 0 shutdown",
       "root 165 cpid 56 kind 1 | 539:0"},
      {"RetentionTest 0", "/ c 0/ bbu start retentiontest",
       "root 148 cpid 66 kind 1 | 539:0 | 541: | 646:"},
      {"FlushCache 0", "/ c 0 flushcache",
       "root 140 cpid 49 kind 1 | 539:0"},
      {"FlashErase 0", "/ c 0 flasherase",
       "root 143 cpid 50 kind 1 | 539:0"},
      {"CtrlErase 0", "/ c 0 erase nvsram",
       "root 176 cpid 77 kind 1 | 539:0 | 830:"},
      {"Restart 0", "/ c 0 restart",
       "root 163 cpid 51 kind 1 | 539:0"},
      {"Transform 0", "/ c 0 transform ivx",
       "root 145 cpid 54 kind 1 | 539:0"},
      {"CtrlFac 0", "/ c 0 set factory defaults",
       "root 150 cpid 61 kind 1 | 539:0 | 843: | 844:"},
      {"CtrlFac 1", "/ c 0 set factory setpcidata file = abc",
       "root 150 cpid 62 kind 1 | 539:0 | 843: | 233: | 685:abc"},
      {"CtrlFac 2", "/ c 0 compare factory file = abc",
       "root 150 cpid 62 kind 1 | 539:0 | 685:abc | 155:"},
      {"FactoryConfigPage 0", "/ c 0 get configpage persistent pagetype = abc pagenumber = 1 pageaddress = 1 file = abc",
       "root 151 cpid 58 kind 1 | 539:0 | 838: | 341:abc | 839:1 | 840:1 | 685:abc"},
      {"FactoryConfigPage 1", "/ c 0 set configpage persistent pagetype = abc pagenumber = 1 pageaddress = 1 file = abc",
       "root 150 cpid 58 kind 1 | 539:0 | 838: | 341:abc | 839:1 | 840:1 | 685:abc"},
      {"FactoryHwDevicePage 0", "/ c 0 get hwdevice devicetype = 1 bus = 1 slaveaddress = abc offset = abc file = abc",
       "root 151 cpid 59 kind 1 | 539:0 | 462:1 | 841:abc | 179:abc | 685:abc | 461:1"},
      {"FactoryHwDevicePage 1", "/ c 0 set hwdevice devicetype = 1 bus = 1 slaveaddress = abc offset = abc file = abc",
       "root 150 cpid 59 kind 1 | 539:0 | 462:1 | 841:abc | 179:abc | 685:abc | 461:1"},
      {"SetGetVPD 0", "/ c 0 set vpd file = abc",
       "root 150 cpid 84 kind 1 | 539:0 | 685:abc | 901:"},
      {"SetGetVPD 1", "/ c 0 get vpd file = abc",
       "root 151 cpid 85 kind 1 | 539:0 | 685:abc | 901:"},
      {"GetSBR 0", "/ c 0 get sbr primary file = abc",
       "root 151 cpid 86 kind 1 | 539:0 | 685:abc | 532: | 925:"},
      {"GetSBR 1", "/ c 0 get sbr secondary file = abc",
       "root 151 cpid 86 kind 1 | 539:0 | 685:abc | 532: | 926:"},
      {"GetImage 0", "/ c 0 get bios file = abc",
       "root 150 cpid 75 kind 1 | 539:0 | 685:abc | 682:"},
      {"GetImage 1", "/ c 0 get firmware file = abc",
       "root 150 cpid 75 kind 1 | 539:0 | 685:abc | 582:"},
      {"GetImage 2", "/ c 0 get fwbackup file = abc",
       "root 150 cpid 75 kind 1 | 539:0 | 685:abc | 547:"},
      {"GetImage 3", "/ c 0 get nvdata file = abc",
       "root 150 cpid 75 kind 1 | 539:0 | 685:abc | 548:"},
      {"GetImage 4", "/ c 0 get flash file = abc",
       "root 150 cpid 75 kind 1 | 539:0 | 685:abc | 549:"},
      {"GetImage 5", "/ c 0 get mpb file = abc",
       "root 150 cpid 75 kind 1 | 539:0 | 685:abc | 550:"},
      {"GetImage 6", "/ c 0 get flash fileone = abc fwtype = 1 filetwo = abc fwtype = 1",
       "root 151 cpid 98 kind 1 | 539:0 | 918:abc | 478:1 | 919:abc | 478:1 | 549:"},
      {"PersistentPageUpdate 0", "/ c 0 set persistentpage file = abc",
       "root 150 cpid 88 kind 1 | 539:0 | 685:abc"},
      {"NvramDelete 0", "/ c 0 delete nvram",
       "root 154 cpid 71 kind 1 | 539:0"},
      {"SetGetConfig 0", "/ c 0 set config file = abc",
       "root 150 cpid 94 kind 1 | 539:0 | 685:abc"},
      {"SetGetConfig 1", "/ c 0 get config file = abc",
       "root 151 cpid 94 kind 1 | 539:0 | 685:abc"},
  };
  CHECK_ROWS(checkForms, rows);
}

// Looks at choices the grammar makes from what is present or absent. "download file=x.rom" goes to
// cpid 103 with type 0 filled in, "fwtype=2" moves it to cpid 74, and "package" to cpid 105
// without any type. "show vpd" ends with root 151, although it is typed as a show.
TEST_F(CurrentGrammarTest, ControllerOperations) {
  // A word the current syntax does not know reaches the parser as TOKEN_UNKNOWN, and this includes
  // adpallinfo, which belongs to the legacy options. At that point the controller number is stored
  // but no command, hence root 65535 together with 539:0. The connector modes are stored as token
  // numbers, not as typed: internal, external and auto give 325, 326 and 327.
  const CaseRow rows[] = {
      {"/ c 0 frobnicate", 1,
       "root 65535 cpid 0 kind 1 | 539:0",
       "syntax error, unexpected TOKEN_UNKNOWN"},
      {"/ c 0 adpallinfo", 1,
       "root 65535 cpid 0 kind 1 | 539:0",
       "syntax error, unexpected TOKEN_UNKNOWN"},
      {"/ c 0 show vpd", 0, "root 151 cpid 87 kind 1 | 539:0 | 901:", ""},
      {"/ c 0 set vpd region = 1 file = x", 0,
       "root 150 cpid 84 kind 1 | 539:0 | 685:x | 901: | 933:1",
       ""},
      {"/ c 0 get vpd region = 1 file = x", 0,
       "root 151 cpid 85 kind 1 | 539:0 | 685:x | 901: | 933:1",
       ""},
      {"/ c 0 download file=x.rom", 0, "root 156 cpid 103 kind 1 | 539:0 | 685:x.rom | 478:0", ""},
      {"/ c 0 download file=x.rom fwtype=2", 0,
       "root 156 cpid 74 kind 1 | 539:0 | 685:x.rom | 478:2",
       ""},
      {"/ c 0 download file=x.rom package", 0,
       "root 156 cpid 105 kind 1 | 539:0 | 685:x.rom | 916:package",
       ""},
      {"/ c 0 download file=x.rom nosigchk noverchk", 0,
       "root 156 cpid 103 kind 1 | 539:0 | 685:x.rom | 478:0 | 269:nosigchk | 268:noverchk",
       ""},
      {"/ c 0/ bbu set learnstarttime=sun 3", 0,
       "root 150 cpid 31 kind 1 | 539:0 | 541: | 631:sun | 631:3",
       ""},
      {"/ c 0/ bbu show", 0, "root 134 cpid 30 kind 1 | 539:0 | 541: | 628:", ""},
      {"/ c 0/ p 0 show", 0, "root 134 cpid 108 kind 1 | 539:0 | 884:0 | 885:", ""},
      {"/ c 0/ p 0 reset", 0, "root 164 cpid 108 kind 1 | 539:0 | 884:0 | 164:", ""},
      {"/ c 0/ p 0-300 show", 1, nullptr, "Invalid object range or count"},
      {"/ c 0/ pall show", 0, "root 134 cpid 108 kind 1 | 539:0 | 884:704 | 885:", ""},
      {"/ c 0/ m 0 set mode=external", 0, "root 150 cpid 23 kind 1 | 539:0 | 540:0 | 411:326", ""},
      {"/ c 0/ mall set mode=auto", 0, "root 150 cpid 23 kind 1 | 539:0 | 411:327 | 540:704", ""},
      {"/ c 0 erase all file = x", 0, "root 176 cpid 95 kind 1 | 539:0 | 685:x | 299:", ""},
  };
  CHECK_ROWS(checkCases, rows);
}

// Many commands come in pairs, one for numbered objects and one for all of them. Both must give
// the same root and cpid, with 704 as the object number for all. The place of the object option
// can differ within a pair: "v 0 expand" stores 662 before 748, "vall expand" after it. Code
// reading these commands should look options up by key and not by position.
TEST_F(CurrentGrammarTest, DriveEnclosureAndVirtualDriveForms) {
  // A drive named without an enclosure gets 65535 as its enclosure, so "drives = 1" gives 652:1
  // and 653:65535, and 656 closes the list with the number of drives. The same key carries
  // something else in other commands: for insert, 656 holds the drive group. The jbod objects come
  // with 861:1 beside their 848 option, which tells them from virtual drives in the commands they
  // share, such as root 148 with cpid 38.
  const FormRow rows[] = {
      {"AddVD 0", "/ c 0 add vd each type = raid 1 name = abc drives = 1 force",
       "root 135 cpid 2 kind 1 | 539:0 | 690:each | 553:1 | 367:abc | 652:1 | 653:65535 | 656:1 | 389:force"},
      {"AddVD 1", "/ c 0 add vd type = raid 1 size = remaining name = abc drives = 1 force",
       "root 135 cpid 2 kind 1 | 539:0 | 553:1 | 404:REMAINING | 367:abc | 652:1 | 653:65535 | 656:1 | 389:force"},
      {"AddVD 2", "/ c 0 add vd cc type = raid 1 name = abc drives = 1 wb assignvd = 0",
       "root 135 cpid 2 kind 1 | 539:0 | 129:cc | 553:1 | 367:abc | 652:1 | 653:65535 | 656:1 | 368:wb | 662:0 | 702:assignvd"},
      {"DelVD 0", "/ c 0 / v 0 del",
       "root 136 cpid 4 kind 1 | 539:0 | 662:0"},
      {"DelVD 1", "/ c 0 / vall del",
       "root 136 cpid 4 kind 1 | 539:0 | 662:704"},
      {"ShowDG 0", "/ c 0 / d 0 show",
       "root 134 cpid 3 kind 1 | 539:0 | 688:0"},
      {"ShowDG 1", "/ c 0 / dall show",
       "root 134 cpid 3 kind 1 | 539:0 | 688:704"},
      {"ShowFreeSpc 0", "/ c 0 show freespace",
       "root 134 cpid 5 kind 1 | 539:0"},
      {"ForeignCfg 0", "/ c 0 / f 1 show securitykey = abc",
       "root 134 cpid 33 kind 1 | 539:0 | 724:1 | 311:abc | 134:show"},
      {"VDExpansion 0", "/ c 0 / v 0 expand size = remaining expandarray",
       "root 135 cpid 45 kind 1 | 539:0 | 662:0 | 748:748 | 404:REMAINING"},
      {"VDExpansion 1", "/ c 0 / vall expand size = remaining expandarray",
       "root 135 cpid 45 kind 1 | 539:0 | 748:748 | 662:704 | 404:REMAINING"},
      {"DgMirror 0", "/ c 0 / d 0 add mirror src = 1",
       "root 135 cpid 73 kind 1 | 539:0 | 688:0 | 876:1"},
      {"DgMirror 1", "/ c 0 / d 0 add mirror src = 1 force",
       "root 135 cpid 73 kind 1 | 539:0 | 688:0 | 876:1 | 389:"},
      {"DgMirror 2", "/ c 0 / dall add mirror src = 1",
       "root 135 cpid 73 kind 1 | 539:0 | 688:704 | 876:1"},
      {"DgMirror 3", "/ c 0 / dall add mirror src = 1 force",
       "root 135 cpid 73 kind 1 | 539:0 | 688:704 | 876:1 | 389:"},
      {"DgMirror 4", "/ c 0 / d 0 split mirror",
       "root 173 cpid 73 kind 1 | 539:0 | 688:0"},
      {"DgMirror 5", "/ c 0 / dall split mirror",
       "root 173 cpid 73 kind 1 | 539:0 | 688:704"},
      {"EnclShow 0", "/ c 0/ e 32 show all",
       "root 134 cpid 25 kind 1 | 539:0 | 653:32 | 299:"},
      {"PdShow 0", "/ c 0/ e 32/ s 1 show all",
       "root 134 cpid 15 kind 1 | 539:0 | 653:32 | 654:1 | 299:"},
      {"PdClear 0", "/ c 0/ e 32/ s 1 clear scnvram",
       "root 240 cpid 99 kind 1 | 539:0 | 653:32 | 654:1 | 240: | 829:"},
      {"AddHSP 0", "/ c 0/ e 32/ s 1 add hotsparedrive dg = 0 enclaffinity",
       "root 135 cpid 16 kind 6 | 539:0 | 653:32 | 654:1 | 657:0 | 656: | 237:"},
      {"DeleteHSP 0", "/ c 0/ e 32/ s 1 delete hotsparedrive",
       "root 154 cpid 17 kind 1 | 539:0 | 653:32 | 654:1"},
      {"DriveOperation 0", "/ c 0/ e 32/ s 1 start rebuild",
       "root 148 cpid 19 kind 1 | 539:0 | 653:32 | 654:1 | 658:"},
      {"DriveOperation 1", "/ c 0/ e 32/ s 1 stop rebuild",
       "root 149 cpid 20 kind 1 | 539:0 | 653:32 | 654:1 | 658:"},
      {"DriveOperation 2", "/ c 0/ e 32/ s 1 pause rebuild",
       "root 153 cpid 21 kind 1 | 539:0 | 653:32 | 654:1 | 658:"},
      {"DriveOperation 3", "/ c 0/ e 32/ s 1 resume rebuild",
       "root 152 cpid 24 kind 1 | 539:0 | 653:32 | 654:1 | 658:"},
      {"DriveOperation 4", "/ c 0/ e 32/ s 1 reset phyerrorcounters",
       "root 164 cpid 52 kind 1 | 539:0 | 653:32 | 654:1 | 806:"},
      {"DriveOperation 5", "/ c 0/ e 32/ s 1 reset errorcounters type = 1",
       "root 164 cpid 52 kind 1 | 539:0 | 653:32 | 654:1 | 938: | 553:1"},
      {"VdShow 0", "/ c 0 / v 0 show all",
       "root 134 cpid 26 kind 1 | 539:0 | 662:0 | 299:"},
      {"VdShow 1", "/ c 0 / vall show all",
       "root 134 cpid 26 kind 1 | 539:0 | 662:704 | 299:"},
      {"VdShow 2", "/ c 0 / v 0 show expansion",
       "root 135 cpid 45 kind 1 | 539:0 | 662:0 | 134:134"},
      {"VdShow 3", "/ c 0 / vall show expansion",
       "root 135 cpid 45 kind 1 | 539:0 | 662:704 | 134:134"},
      {"SetDrvState 0", "/ c 0/ e 32/ s 1 set offline",
       "root 150 cpid 34 kind 1 | 539:0 | 653:32 | 654:1 | 409:"},
      {"SetDrvState 1", "/ c 0/ e 32/ s 1 del jbod force",
       "root 150 cpid 34 kind 1 | 539:0 | 653:32 | 654:1 | 389: | 154:"},
      {"ReplaceMissingDrv 0", "/ c 0/ e 32/ s 1 insert dg = 1 array = 1 row = 1",
       "root 161 cpid 35 kind 1 | 539:0 | 653:32 | 654:1 | 656:1 | 239:1 | 267:1"},
      {"SpinDrv 0", "/ c 0/ e 32/ s 1 spinup",
       "root 150 cpid 19 kind 1 | 539:0 | 653:32 | 654:1 | 713:"},
      {"SpinDrv 1", "/ c 0/ e 32/ s 1 spindown",
       "root 150 cpid 19 kind 1 | 539:0 | 653:32 | 654:1 | 714:"},
      {"VdSet 0", "/ c 0 / v 0 set wrcache = wt",
       "root 150 cpid 36 kind 1 | 539:0 | 662:0 | 555:369"},
      {"VdSet 1", "/ c 0 / vall set wrcache = wt",
       "root 150 cpid 36 kind 1 | 539:0 | 662:704 | 555:369"},
      {"DgSet 0", "/ c 0 / d 0 set security = on",
       "root 150 cpid 37 kind 1 | 539:0 | 688:0 | 743:639"},
      {"DgSet 1", "/ c 0 / dall set security = on",
       "root 150 cpid 37 kind 1 | 539:0 | 688:704 | 743:639"},
      {"VdOpStart 0", "/ c 0 / v 0 start init",
       "root 148 cpid 38 kind 1 | 539:0 | 662:0 | 400:"},
      {"VdOpStart 1", "/ c 0 / vall start init",
       "root 148 cpid 38 kind 1 | 539:0 | 662:704 | 400:"},
      {"VdOpStop 0", "/ c 0 / v 0 stop init",
       "root 149 cpid 39 kind 1 | 539:0 | 662:0 | 400:"},
      {"VdOpStop 1", "/ c 0 / vall stop init",
       "root 149 cpid 39 kind 1 | 539:0 | 662:704 | 400:"},
      {"VdOpSuspend 0", "/ c 0 / v 0 pause cc",
       "root 153 cpid 40 kind 1 | 539:0 | 662:0 | 683:"},
      {"VdOpSuspend 1", "/ c 0 / vall pause cc",
       "root 153 cpid 40 kind 1 | 539:0 | 662:704 | 683:"},
      {"VdOpResume 0", "/ c 0 / v 0 resume cc",
       "root 152 cpid 41 kind 1 | 539:0 | 662:0 | 683:"},
      {"VdOpResume 1", "/ c 0 / vall resume cc",
       "root 152 cpid 41 kind 1 | 539:0 | 662:704 | 683:"},
      {"EnclFWDwnld 0", "/ c 0 / e 1 download src = abc forceactivate mode = 1",
       "root 156 cpid 46 kind 1 | 539:0 | 653:1 | 876:abc | 456: | 411:1"},
      {"drvFWDwnld 0", "/ c 0/ e 32/ s 1 download src = abc satabridge mode = 1 parallel force",
       "root 156 cpid 46 kind 1 | 539:0 | 653:32 | 654:1 | 876:abc | 340: | 411:1 | 929: | 389:"},
      {"drvFWDwnld 1", "/ c 0/ e 32/ s 1 download src = abc mode = 1 parallel force",
       "root 156 cpid 46 kind 1 | 539:0 | 653:32 | 654:1 | 876:abc | 411:1 | 929: | 389:"},
      {"drvFWDwnld 2", "/ c 0/ e 32/ s 1 download status",
       "root 156 cpid 46 kind 1 | 539:0 | 653:32 | 654:1 | 546:"},
      {"drvFWDwnld 3", "/ c 0/ e 32/ s 1 download src = abc mode = e offline",
       "root 156 cpid 46 kind 1 | 539:0 | 653:32 | 654:1 | 876:abc | 409: | 411: | 544:"},
      {"drvFWDwnld 4", "/ c 0/ e 32/ s 1 download mode = f offline",
       "root 156 cpid 46 kind 1 | 539:0 | 653:32 | 654:1 | 409: | 411: | 545:"},
      {"drvInstSecureErase 0", "/ c 0/ e 32/ s 1 secureerase force",
       "root 148 cpid 19 kind 1 | 539:0 | 653:32 | 654:1 | 389: | 121:"},
      {"PreservedCache 0", "/ c 0 show preservedcache",
       "root 134 cpid 47 kind 1 | 539:0 | 872:"},
      {"PreservedCache 1", "/ c 0 / v 0 delete preservedcache force",
       "root 154 cpid 47 kind 1 | 539:0 | 662:0 | 389: | 872:"},
      {"PreservedCache 2", "/ c 0 / vall delete preservedcache force",
       "root 154 cpid 47 kind 1 | 539:0 | 389: | 662:704 | 872:"},
      {"VdBbmt 0", "/ c 0 / v 0 show bbmt",
       "root 134 cpid 70 kind 1 | 539:0 | 662:0 | 904:"},
      {"VdBbmt 1", "/ c 0 / vall show bbmt",
       "root 134 cpid 70 kind 1 | 539:0 | 662:704 | 904:"},
      {"VdBbmt 2", "/ c 0 / v 0 delete bbmt",
       "root 154 cpid 70 kind 1 | 539:0 | 662:0 | 904:"},
      {"VdBbmt 3", "/ c 0 / vall delete bbmt",
       "root 154 cpid 70 kind 1 | 539:0 | 662:704 | 904:"},
      {"CfgDelete 0", "/ c 0 delete config force",
       "root 154 cpid 4 kind 1 | 539:0 | 389:force | 568:"},
      {"AddJBOD 0", "/ c 0 add jbod drives = 1",
       "root 135 cpid 2 kind 1 | 539:0 | 861:1 | 848:jbod | 652:1 | 653:65535 | 656:1"},
      {"JbodOpStart 0", "/ c 0 / jbod 0 start init",
       "root 148 cpid 38 kind 1 | 539:0 | 848:0 | 861:1 | 400:"},
      {"JbodOpStart 1", "/ c 0 / jbodall start init",
       "root 148 cpid 38 kind 1 | 539:0 | 861:1 | 848:704 | 400:"},
      {"JbodOpStop 0", "/ c 0 / jbod 0 stop init",
       "root 149 cpid 39 kind 1 | 539:0 | 848:0 | 861:1 | 400:"},
      {"JbodOpStop 1", "/ c 0 / jbodall stop init",
       "root 149 cpid 39 kind 1 | 539:0 | 861:1 | 848:704 | 400:"},
      {"JbodSet 0", "/ c 0 / jbod 0 set bootdrive = on",
       "root 150 cpid 36 kind 1 | 539:0 | 848:0 | 861:1 | 676:639"},
      {"JbodSet 1", "/ c 0 / jbodall set bootdrive = on",
       "root 150 cpid 36 kind 1 | 539:0 | 861:1 | 848:704 | 676:639"},
      {"JbodShow 0", "/ c 0 / jbod 0 show all",
       "root 134 cpid 79 kind 1 | 539:0 | 848:0 | 861:1 | 299:"},
      {"JbodShow 1", "/ c 0 / jbodall show all",
       "root 134 cpid 79 kind 1 | 539:0 | 861:1 | 848:704 | 299:"},
      {"JbodShow 2", "/ c 0 / jbod 0 show init",
       "root 134 cpid 26 kind 1 | 539:0 | 848:0 | 861:1 | 400:"},
      {"JbodShow 3", "/ c 0 / jbodall show init",
       "root 134 cpid 26 kind 1 | 539:0 | 861:1 | 848:704 | 400:"},
      {"DelJBOD 0", "/ c 0 / jbod 0 del force",
       "root 136 cpid 4 kind 1 | 539:0 | 848:0 | 389:force | 861:1"},
      {"DelJBOD 1", "/ c 0 / jbodall del force",
       "root 136 cpid 4 kind 1 | 539:0 | 861:1 | 848:704 | 389:force"},
  };
  CHECK_ROWS(checkForms, rows);
}

// Covers values that are computed rather than copied. Sizes are stored in 512-byte blocks: 10GB is
// 10 * 2097152 = 20971520, 1.5gb is 3145728, and a number without a unit counts as megabytes, so
// 10 gives 10 * 2048 = 20480. "size=all" stores no size at all. Comma lists of sizes or names give
// one option per entry, and empty entries are dropped, so "a,,b," gives a and b.
TEST_F(CurrentGrammarTest, DrivesVirtualDrivesAndDriveLists) {
  // Each drive stores its slot and then its enclosure, and 656 gives the count of that list alone:
  // two lists of two drives end in 656:2 twice, not in 4. "32:1-3,5" counts four. Slots end at 255
  // and enclosures at 65535, the value that also stands for no enclosure. The range 250-260 is
  // refused when it reaches 256, after six drives were stored, and no count follows them. Spares
  // are counted under 402 instead.
  const CaseRow rows[] = {
      {"/ c 0 add vd r1 drives=32:0,1", 0,
       "root 135 cpid 2 kind 1 | 539:0 | 553:1 | 652:0 | 653:32 | 652:1 | 653:32 | 656:2",
       ""},
      {"/ c 0 add vd r10 drives=32:0-1 drives=32:2-3 pdperarray=2", 0,
       "root 135 cpid 2 kind 1 | 539:0 | 553:10 | 652:0 | 653:32 | 652:1 | 653:32 | 656:2 | 652:2 | 653:32 | 652:3 | 653:32 | 656:2 | 701:2",
       ""},
      {"/ c 0 add vd r1 size=10GB drives=32:0,1", 0,
       "root 135 cpid 2 kind 1 | 539:0 | 553:1 | 404:20971520 | 652:0 | 653:32 | 652:1 | 653:32 | 656:2",
       ""},
      {"/ c 0 add vd r1 size=10 drives=32:0,1", 0,
       "root 135 cpid 2 kind 1 | 539:0 | 553:1 | 404:20480 | 652:0 | 653:32 | 652:1 | 653:32 | 656:2",
       ""},
      {"/ c 0 add vd r1 size=1.5gb drives=32:0,1", 0,
       "root 135 cpid 2 kind 1 | 539:0 | 553:1 | 404:3145728 | 652:0 | 653:32 | 652:1 | 653:32 | 656:2",
       ""},
      {"/ c 0 add vd r1 size=all drives=32:0,1", 0,
       "root 135 cpid 2 kind 1 | 539:0 | 553:1 | 652:0 | 653:32 | 652:1 | 653:32 | 656:2",
       ""},
      {"/ c 0 add vd r1 size=1gb,2gb drives=32:0,1", 0,
       "root 135 cpid 2 kind 1 | 539:0 | 553:1 | 404:2097152 | 404:4194304 | 652:0 | 653:32 | 652:1 | 653:32 | 656:2",
       ""},
      {"/ c 0 add vd r1 name=a,b drives=32:0,1", 0,
       "root 135 cpid 2 kind 1 | 539:0 | 553:1 | 367:a | 367:b | 652:0 | 653:32 | 652:1 | 653:32 | 656:2",
       ""},
      {"/ c 0 add vd r1 name=a,,b, drives=32:0,1", 0,
       "root 135 cpid 2 kind 1 | 539:0 | 553:1 | 367:a | 367:b | 652:0 | 653:32 | 652:1 | 653:32 | 656:2",
       ""},
      {"/ c 0 add vd r1 drives=32:0,1 gw=max pdcache=on", 0,
       "root 135 cpid 2 kind 1 | 539:0 | 553:1 | 652:0 | 653:32 | 652:1 | 653:32 | 656:2 | 693:418 | 698:639",
       ""},
      {"/ c 0 add vd r1 drives=32:0,1 pdcache=default", 0,
       "root 135 cpid 2 kind 1 | 539:0 | 553:1 | 652:0 | 653:32 | 652:1 | 653:32 | 656:2 | 698:421",
       ""},
      {"/ c 0 add vd r5 drives=32:1-3,5", 0,
       "root 135 cpid 2 kind 1 | 539:0 | 553:5 | 652:1 | 653:32 | 652:2 | 653:32 | 652:3 | 653:32 | 652:5 | 653:32 | 656:4",
       ""},
      {"/ c 0 add vd r0 drives=4,5", 0,
       "root 135 cpid 2 kind 1 | 539:0 | 553:0 | 652:4 | 653:65535 | 652:5 | 653:65535 | 656:2",
       ""},
      {"/ c 0 add vd r1 drives=32:0,1 spares=32:7", 0,
       "root 135 cpid 2 kind 1 | 539:0 | 553:1 | 652:0 | 653:32 | 652:1 | 653:32 | 656:2 | 652:7 | 653:32 | 402:1",
       ""},
      {"/ c 0 add vd r1 drives=32:256", 1,
       "root 135 cpid 2 kind 1 | 539:0 | 553:1",
       "Invalid object range or count "},
      {"/ c 0 add vd r1 drives=65536:1", 1,
       "root 135 cpid 2 kind 1 | 539:0 | 553:1",
       "Invalid object range or count "},
      {"/ c 0 add vd r1 drives=65535:1", 0,
       "root 135 cpid 2 kind 1 | 539:0 | 553:1 | 652:1 | 653:65535 | 656:1",
       ""},
      {"/ c 0 add vd r1 drives=32:250-260", 1,
       "root 135 cpid 2 kind 1 | 539:0 | 553:1 | 652:250 | 653:32 | 652:251 | 653:32 | 652:252 | 653:32 | 652:253 | 653:32 | 652:254 | 653:32 | 652:255 | 653:32",
       "Invalid object range or count "},
      {"/ c 0 add vd r1 drives=d:3", 0,
       "root 135 cpid 2 kind 1 | 539:0 | 553:1 | 652:3 | 653:65535 | 656:1",
       ""},
      {"/ c 0 add vd each r0", 0, "root 135 cpid 2 kind 1 | 539:0 | 690:each | 553:0", ""},
      {"/ c 0 add jbod", 0, "root 135 cpid 2 kind 1 | 539:0 | 861:1 | 848:jbod", ""},
      {"/ c 0 add jbod drives=32:4", 0,
       "root 135 cpid 2 kind 1 | 539:0 | 861:1 | 848:jbod | 652:4 | 653:32 | 656:1",
       ""},
      {"/ c 0/ e 32/ s 1 show jbod", 0,
       "root 134 cpid 15 kind 1 | 539:0 | 653:32 | 654:1 | 611:0",
       ""},
      {"/ c 0/ e 32/ s 1 show jbod all", 0,
       "root 134 cpid 15 kind 1 | 539:0 | 653:32 | 654:1 | 611:1",
       ""},
      {"/ c 0/ e 32/ s 1 start copyback target=:5", 0,
       "root 148 cpid 19 kind 1 | 539:0 | 653:32 | 654:1 | 610: | 410:65535 | 449:5",
       ""},
      {"/ c 0/ e 32/ s 1 start copyback target=33:5", 0,
       "root 148 cpid 19 kind 1 | 539:0 | 653:32 | 654:1 | 610: | 410:33 | 449:5",
       ""},
      {"/ c 0/ e 32/ s 1 start copyback target=70000:5", 1,
       "root 65535 cpid 0 kind 1 | 539:0 | 653:32 | 654:1 | 610:",
       "Invalid object range or count "},
      {"/ c 0/ e 32/ s 1 start copyback target=33:300", 1,
       "root 65535 cpid 0 kind 1 | 539:0 | 653:32 | 654:1 | 610:",
       "Invalid object range or count "},
      {"/ c 0/ e 32/ s 1 start erase", 0,
       "root 148 cpid 19 kind 1 | 539:0 | 653:32 | 654:1 | 441: | 176:",
       ""},
      {"/ c 0/ e 32/ s 1 start erase normal patterna=1 patternb=2", 0,
       "root 148 cpid 19 kind 1 | 539:0 | 653:32 | 654:1 | 439: | 744:1 | 745:2 | 176:",
       ""},
      {"/ c 0/ vall show expansion", 0, "root 135 cpid 45 kind 1 | 539:0 | 662:704 | 134:134", ""},
      {"/ c 0/ v 255 show", 1,
       "root 65535 cpid 0 kind 1 | 539:0 | 662:255",
       "Invalid object range or count "},
      {"/ c 0/ v 254 show", 0, "root 134 cpid 26 kind 1 | 539:0 | 662:254", ""},
      {"/ c 0/ v 250-255 show", 0,
       "root 134 cpid 26 kind 1 | 539:0 | 662:250 | 662:251 | 662:252 | 662:253 | 662:254 | 662:255",
       ""},
      {"/ c 0/ v 300-310 show", 1,
       "root 65535 cpid 0 kind 1 | 539:0 | 662:300",
       "Invalid object range or count "},
      {"/ c 0/ v 1,300 show", 1,
       "root 65535 cpid 0 kind 1 | 539:0 | 662:1 | 662:300",
       "Invalid object range or count "},
      {"/ c 0/ jbod 3,3 show", 1,
       "root 65535 cpid 0 kind 1 | 539:0 | 848:3 | 848:3",
       "Duplicate objects not accepted "},
      {"/ c 0/ jbod 3-4,4 show", 1,
       "root 65535 cpid 0 kind 1 | 539:0 | 848:3 | 848:4 | 848:4",
       "Duplicate objects not accepted "},
      {"/ c 0/ e 32/ s 256 show", 1,
       "root 65535 cpid 0 kind 1 | 539:0 | 653:32",
       "Invalid object range or count "},
      {"/ c 0/ e 256 show", 1,
       "root 65535 cpid 0 kind 1 | 539:0 | 653:256",
       "Invalid object range or count "},
      {"/ c 0/ e 250-256 show", 1,
       "root 65535 cpid 0 kind 1 | 539:0 | 653:250 | 653:251 | 653:252 | 653:253 | 653:254 | 653:255 | 653:256",
       "Invalid object range or count"},
      {"/ c 0/ s 1 show", 0, "root 134 cpid 15 kind 1 | 539:0 | 654:1 | 653:65535", ""},
      {"/ c 0/ sall show", 0, "root 134 cpid 15 kind 1 | 539:0 | 653:65535 | 654:704", ""},
      {"/ c 0/ e 32/ sall show", 0, "root 134 cpid 15 kind 1 | 539:0 | 653:32 | 654:704", ""},
      {"/ c 0/ eall/ sall show", 0, "root 134 cpid 15 kind 1 | 539:0 | 653:704 | 654:704", ""},
      {"/ c 0/ e 32/ s 1 add hotsparedrive dg=0,1-2 enclaffinity nonrevertible", 0,
       "root 135 cpid 16 kind 6 | 539:0 | 653:32 | 654:1 | 657:0 | 657:1 | 657:2 | 656: | 237: | 238:",
       ""},
      {"/ c 0/ f 0 import preview securitykey=abc", 0,
       "root 166 cpid 33 kind 1 | 539:0 | 724:0 | 265:preview | 311:abc | 166:import",
       ""},
      {"/ c 0/ fall del", 0, "root 136 cpid 33 kind 1 | 539:0 | 724:704 | 136:del", ""},
      {"/ c 0/ v 0 set name=abc wrcache=wb rdcache=ra", 0,
       "root 150 cpid 36 kind 1 | 539:0 | 662:0 | 367:abc | 555:368 | 727:372",
       ""},
      {"/ c 0/ v 0 start migrate type=raid5 option=add drives=32:4", 0,
       "root 148 cpid 38 kind 1 | 539:0 | 662:0 | 553:5 | 652:4 | 653:32 | 656:1 | 807:add | 135: | 736:",
       ""},
      {"/ c 0/ v 0 expand size=10gb expandarray", 0,
       "root 135 cpid 45 kind 1 | 539:0 | 662:0 | 748:748 | 404:20971520",
       ""},
      {"/ c 0/ d 0 show all mirror", 0,
       "root 134 cpid 3 kind 1 | 539:0 | 688:0 | 299:299 | 536:536",
       ""},
  };
  // The limits depend on the object and on the form. Virtual drive 254 is accepted alone and 255
  // is not, while a controller may be 255. A jbod list that names a number twice is refused even
  // when a range hides it, as in "3-4,4".
  CHECK_ROWS(checkCases, rows);
}

// The order of the two words does not matter: "detailed help" and "help detailed" both end in
// 751:752, while plain help ends in 751:753. The word pleh adds 754:754 in front. Each of these
// commands has root 138 and no object kind.
TEST_F(CurrentGrammarTest, HelpForms) {
  // The last two rows are output options typed alone. With no command to apply to they ask for
  // help, so j does not switch the output to JSON here, whereas "help j" does.
  const FormRow rows[] = {
      {"showHelp 0", "help pleh page",
       "root 138 cpid 1 page 20 | 754:754 | 751:753"},
      {"showHelp 1", "help pleh detailed page",
       "root 138 cpid 1 page 20 | 754:754 | 751:752"},
      {"showHelp 2", "pleh help page",
       "root 138 cpid 1 page 20 | 754:754 | 751:753"},
      {"showHelp 3", "pleh detailed help page",
       "root 138 cpid 1 page 20 | 754:754 | 751:752"},
      {"showHelp 4", "help page",
       "root 138 cpid 1 page 20 | 751:753"},
      {"showHelp 5", "detailed help page",
       "root 138 cpid 1 page 20 | 751:752"},
      {"showHelp 6", "help detailed page",
       "root 138 cpid 1 page 20 | 751:752"},
      {"showHelp 7", "version",
       "root 138 cpid 1 | 123:123"},
      {"showHelp 8", "j",
       "root 138 cpid 1 | 754:754"},
      {"showHelp 9", "vxonly",
       "root 138 cpid 1 | 754:754"},
  };
  CHECK_ROWS(checkForms, rows);
}

// Help about a command names its words as 751 options, then closes with 753 or another word for
// the amount of help. The texts with cx, ex, sx and vx are what normalizeCommandText makes of a
// real path when a help word was typed: "/c0/v12" becomes "/ cx/ vx", so the grammar needs only
// one form for any number.
TEST_F(CurrentGrammarTest, HelpCommands) {
  // The whole path shape is stored as one number: 789 for a controller, 791 for a slot in an
  // enclosure, 792 for a virtual drive. "pleh ? " is the text an empty command line is turned
  // into, so its row guards what a user sees without arguments. The refused last row keeps
  // 751:753, because the help part was complete before the unknown word.
  const CaseRow rows[] = {
      {"help", 0, "root 138 cpid 1 | 751:753", ""},
      {"/ cx show help", 0, "root 138 cpid 1 | 751:789 | 751:757 | 751:753", ""},
      {"? detailed", 0, "root 138 cpid 1 | 751:752", ""},
      {"detailed help", 0, "root 138 cpid 1 | 751:752", ""},
      {"help page=30", 0, "root 138 cpid 1 page 30 | 751:753", ""},
      {"help page", 0, "root 138 cpid 1 page 20 | 751:753", ""},
      {"help j", 0, "root 138 cpid 1 json | 751:753", ""},
      {"j", 0, "root 138 cpid 1 | 754:754", ""},
      {"vxonly", 0, "root 138 cpid 1 | 754:754", ""},
      {"version", 0, "root 138 cpid 1 | 123:123", ""},
      {"clear scnvram help", 0, "root 138 cpid 1 | 751:240 | 751:829 | 751:753", ""},
      {"show scnvram help", 0, "root 138 cpid 1 | 751:134 | 751:829 | 751:753", ""},
      {"/ cx/ ex/ sx show help", 0, "root 138 cpid 1 | 751:791 | 751:757 | 751:753", ""},
      {"/ cx/ vx set help", 0, "root 138 cpid 1 | 751:792 | 751:758 | 751:753", ""},
      {"pleh ? ", 0, "root 138 cpid 1 | 754:754 | 751:753", ""},
      {"help frobnicate", 1,
       "root 138 cpid 1 | 751:753",
       "syntax error, unexpected TOKEN_UNKNOWN, expecting $end"},
  };
  CHECK_ROWS(checkCases, rows);
}

// Builds "0,1,2" for a count of 3. The numbers are distinct and start at 0, so with counts below
// 100 no range or duplicate check can refuse the list before the stack limit is met.
std::string numberList(int count) {
  std::string list;
  for (int i = 0; i < count; ++i) list += (i == 0 ? "" : ",") + std::to_string(i);
  return list;
}

// The stacks hold 200 entries: a list of controllers may have 98 numbers, not 99.
TEST_F(CurrentGrammarTest, ControllerListDepth) {
  // One number more makes the difference between 0 and 2, so the stack depth grows with the length
  // of the list. Any change to the list rules or to the entries below the list moves this border.
  // Running out of stack is reported as "memory exhausted" and must end the parse in an orderly
  // way, not write past the stacks.
  Parsed parsed = parse("/ c " + numberList(98) + " show");
  EXPECT_EQ(0, parsed.result);
  parsed = parse("/ c " + numberList(99) + " show");
  EXPECT_EQ(2, parsed.result);
  EXPECT_EQ("\nmemory exhausted\n\n", parsed.reported);
}

// Each parse starts from a clear command object and clear drive counters, so nothing of a
// refused parse reaches the processor of the next one.
TEST_F(CurrentGrammarTest, ParseStartsFromAClearState) {
  // Both parses use this one object, and neither the helper nor the test clears it, so the
  // clearing has to happen at the start of the parse. The refused text leaves root 150, cpid 27
  // and controllers 0 and 1. If anything survived, the second description would show these numbers
  // next to 539:2, and the command would reach controllers nobody named.
  CmdObject command;
  Parsed refused = parseInto(command, "/ c 0,1 set rebuildrate = abc");
  EXPECT_EQ(1, refused.result);
  EXPECT_EQ("root 150 cpid 27 kind 1 | 539:0 | 539:1", refused.command);
  resetScannerState();
  Parsed next = parseInto(command, "/ c 2 show");
  EXPECT_EQ(0, next.result);
  EXPECT_EQ("root 134 cpid 12 kind 1 | 539:2", next.command);
  // Clearing the object must not lose the mark that the command came from the current syntax,
  // which describe does not show.
  EXPECT_EQ(1, command.isNewSyntax());
  EXPECT_EQ(CmdObject::kTextOutput, command.getOutputMode());
}

// Symbol numbers have to rise along the table of terminals, starting above -1, but they need not
// be consecutive. Each name must also lead back from the token id to the entry it came from. A
// terminal inserted in the wrong place fails here with its name printed.
TEST_F(CurrentGrammarTest, SymbolsFollowTheDeclarationOrder) {
  int previous = -1;
  for (unsigned i = 0; i < kCurrentGrammarTerminalCount; ++i) {
    const TokenDeclaration &token = kCurrentGrammarTerminals[i];
    EXPECT_EQ(token.name, currentGrammarSymbolName(token.id));
    EXPECT_GT(currentGrammarSymbolNumber(token.id), previous) << token.name;
    previous = currentGrammarSymbolNumber(token.id);
  }
  // Id 0 is the end of the text and 256 the error token; the latter explains the odd message
  // "unexpected error" in the tables above. Ids without a terminal, whether they lie in a gap such
  // as 113, behind the last one such as 951, or belong to a token this grammar does not use, share
  // the name $undefined.
  EXPECT_EQ("$end", currentGrammarSymbolName(0));
  EXPECT_EQ("error", currentGrammarSymbolName(256));
  EXPECT_EQ("$undefined", currentGrammarSymbolName(113));
  EXPECT_EQ("$undefined", currentGrammarSymbolName(951));
  EXPECT_EQ("$undefined", currentGrammarSymbolName(TOKEN_ENCDEVID));
  // Two functions give names for the same ids, and messages are only consistent if they agree. The
  // loop runs to 1100 to include ids beyond the terminals.
  for (uint32_t id = 0; id <= 1100; ++id)
    EXPECT_EQ(currentGrammarTokenName(id), currentGrammarSymbolName(static_cast<int>(id))) << id;
}

// With no command object there is nowhere to store the result, so the parse returns 1, the same
// result as for a refused text, and must do so without touching the null scanner.
TEST_F(CurrentGrammarTest, NeedsACommandObjectAndAScanner) {
  ParseCmdObject = nullptr;
  EXPECT_EQ(1, parseCurrentGrammar(nullptr));
}

// A comma list of virtual drives may have 97 numbers, not 98.
TEST_F(CurrentGrammarTest, VirtualDriveListDepth) {
  // The controller part in front of the list takes room on the same stacks, so the border lies one
  // number lower than for controllers. The numbers 0 to 97 are all valid for virtual drives, which
  // leaves the depth as the only reason for a refusal.
  EXPECT_EQ(0, parse("/ c 0/ v " + numberList(97) + " show").result);
  Parsed parsed = parse("/ c 0/ v " + numberList(98) + " show");
  EXPECT_EQ(2, parsed.result);
  EXPECT_EQ("\nmemory exhausted\n\n", parsed.reported);
}

// The drive counter of a refused add-VD parse does not carry into the next one.
TEST_F(CurrentGrammarTest, DriveCountStartsAtZero) {
  // The text is refused only at its last word, after the three drives of the list have been read,
  // so the counter has been in use when the parse ends.
  CmdObject command;
  EXPECT_EQ(1, parseInto(command, "/ c 0 add vd r1 drives=32:0,1,2 frobnicate").result);
  resetScannerState();
  // One drive is named, so the list must close with 656:1. A counter that kept the three drives
  // from before would give 656:4, and the command would claim drives that are not in its list.
  Parsed next = parseInto(command, "/ c 0 add jbod drives=32:4");
  EXPECT_EQ("root 135 cpid 2 kind 1 | 539:0 | 861:1 | 848:jbod | 652:4 | 653:32 | 656:1",
            next.command);
}

// The help fallback parses into the object a refused parse has partly filled.
TEST_F(CurrentGrammarTest, HelpFallbackSeesNoStaleOption) {
  // The refused text leaves two controller numbers and object kind 1 behind. The help text then
  // goes into the same object without any clearing in between, as happens when a text no grammar
  // accepts is answered with help.
  CmdObject command;
  EXPECT_EQ(1, parseInto(command, "/ c 0,1 show frobnicate").result);
  resetScannerState();
  Parsed help = parseInto(command, "pleh ? ");
  EXPECT_EQ(0, help.result);
  EXPECT_EQ("root 138 cpid 1 | 754:754 | 751:753", help.command);
  // The kind must be back at 0, since a help command still marked as a controller command could be
  // run once for each controller named before.
  EXPECT_EQ(0u, command.getObjectKind());
}
}  // namespace
