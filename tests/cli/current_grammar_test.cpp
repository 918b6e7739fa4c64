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

TEST_F(CurrentGrammarTest, ControllerOperationForms) {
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

TEST_F(CurrentGrammarTest, ControllerOperations) {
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
