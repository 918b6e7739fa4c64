// The enclosure views over the emulated controller: the summary and full views with their
// connector texts, the SES status form (run on a controller that reports OEM 1, which the
// status form serves), and the PHY error counters found by the topology walk; what failing
// pages, SMP requests and garbled pages change, and that nothing here changes the machine.
#include <fstream>
#include <sstream>
#include <string>

#include "commands/enclosure/show_encl_info_cp.h"
#include "emu/emulator.h"
#include "tests/commands/command_run.h"
#include "tests/data/pd_test_support.h"
#include "wire/scsi/sas_smp.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_mfc_oem.h"

namespace show_encl_test {

namespace {

using nlohmann::json;

// Sends enclosure command lines through the inherited runner and checks exit status, document and,
// for SMP, the number of requests the command caused. The larger table-driven tests share one
// routine: save the starting state, then per case restore it, apply the fixture and edits, report
// an OEM or add a fault where needed, and run. Restoring has to come first, since it replaces the
// whole machine state, faults included. Request counts come from the emulator's own statistics,
// which `counted` resets ahead of a run and `smpCount` reads afterwards.
const char kBothSlotKinds[] = "Both Array Device and Device Elements were found!!";

class ShowEncl : public command_test::CommandRun {
 protected:
  static uint64_t smpCount(uint8_t function) {
    const auto &by = emu::emulatorStats().bySmpFunction;
    // A function that was not sent has no entry, and the lookup turns that into 0 without adding
    // one, so a test can assert that a request was not made.
    const auto it = by.find(function);
    return it != by.end() ? it->second : 0;
  }
  // The command's JSON with the emulator's counters started afresh.
  json counted(const std::string &line, int *status) {
    // The reset has to precede the run: the counts then cover this one command, its discovery
    // included, whatever tests ran before.
    emu::resetEmulatorStats();
    return runJson(line, status);
  }
};

TEST_F(ShowEncl, Registration) { command_test::expectRaidProcessor<ShowEncInfoCp>(25); }

TEST_F(ShowEncl, ReadingChangesNothingOnTheMachine) {
  patch("encl_cascade.json");
  run("/c0 show");  // the first run may settle the file
  const std::string before = stateText();
  for (const char *line : {"/c0/eall show", "/c0/eall show all J", "/c0/e252 show status",
                           "/c0/eall show phyerrorcounters", "/c0/e70 show phyerrorcounters J"}) {
    run(line);
    EXPECT_EQ(before, stateText()) << line;
  }
}

TEST_F(ShowEncl, SummaryRowOfTheDefaultMachine) {
  int status = -1;
  const json doc = runJson("/c0/eall show", &status);
  EXPECT_EQ(0, status);
  EXPECT_EQ("Success", doc["Command Status"]["Status"]);
  // The product text is no typo: at 16 characters it fills the product field of INQUIRY data, so
  // nothing longer fits.
  const json expected = {{"EID", 252}, {"State", "OK"}, {"Slots", 12}, {"PD", 8},
                         {"PS", 2},    {"Fans", 3},     {"TSs", 2},    {"Alms", 1},
                         {"SIM", 1},   {"Port#", "C0 x4"}, {"ProdID", "VXB-12G Backplan"},
                         {"VendorSpecific", "EB51FC"}};
  // Comparing with a whole array also fails on a second row or an extra member. The order of
  // members does not count, as nlohmann::json sorts them by key.
  EXPECT_EQ(json::array({expected}), doc["Response Data"]["Properties"]) << doc;
  EXPECT_FALSE(doc["Response Data"].contains("Legacy Message")) << "the legend is text only";
  run("/c0/eall show");
  EXPECT_NE(std::string::npos, printed.find("EID=Enclosure Device ID |PD=Physical drive count"));
}

TEST_F(ShowEncl, FullViewMembersInTheirOrder) {
  int status = -1;
  const json doc = runJson("/c0/e252 show all", &status);
  EXPECT_EQ(0, status);
  // The section's name ends in a blank, and a lookup without it would miss.
  const json section = doc["Response Data"]["Enclosure /c0/e252 "];
  EXPECT_EQ(1u, section["Properties"].size());
  EXPECT_EQ((json{{"Vendor Identification", "VANTORIX"}, {"Product Identification", "VXB-12G Backplan"},
                  {"Product Revision Level", "0205"}}),
            section["Inquiry Data"]);
  EXPECT_EQ((json{{"Device ID", 252}, {"Position", "1"}, {"Connector Name", "C0 x4"},
                  {"Enclosure Type", "SES"}, {"Status", "OK"}, {"FRU Part Number", "N/A"},
                  {"Enclosure Serial Number", "EB51FC"}, {"Enclosure Zoning Mode", "N/A"},
                  {"Partner Device ID", "Unavailable"}, {"Device Type", "Enclosure"}}),
            section["Information"]);
  // The members' order shows in the text output.
  run("/c0/e252 show all");
  // The parsed document has lost the order, since its objects are sorted by name, so positions in
  // the printed text are compared instead.
  const size_t info = printed.find("Information :"), inquiry = printed.find("Inquiry Data :"),
               properties = printed.find("Properties :");
  EXPECT_TRUE(info < inquiry && inquiry < properties) << printed;
  const size_t device = printed.find("Device ID = 252"), type = printed.find("Enclosure Type = SES"),
               partner = printed.find("Partner Device ID"), kind = printed.find("Device Type");
  EXPECT_TRUE(device < type && type < partner && partner < kind) << printed;
}

TEST_F(ShowEncl, AMissingEnclosureGetsItsRowAndFailsTheCommand) {
  int status = -1;
  // 252 exists and 9 does not. The good enclosure keeps its row in Properties and gets no status
  // row; the missing one gets just the status row. The exit status is 1 although the row's ErrCd
  // is 255.
  const json doc = runJson("/c0/e252,9 show", &status);
  EXPECT_EQ(1, status) << "a printed failure never exits 0";
  EXPECT_EQ("Failure", doc["Command Status"]["Status"]);
  EXPECT_EQ(1u, doc["Response Data"]["Properties"].size());
  EXPECT_EQ((json::array({{{"Ctrl", 0}, {"EID", 9}, {"Status", "Failed"}, {"ErrCd", 255},
                           {"ErrMsg", "Enclosure not found"}}})),
            statusRows(doc));
}

TEST_F(ShowEncl, AnEnclosureListThatCannotBeReadEndsTheCommand) {
  // Otherwise the tables would still hold what an earlier controller listed.
  machine.addFault({{"opcode", "0x09010000"}, {"action", "status"}, {"status", 0x0C}});
  int status = -1;
  // A failing list leaves no enclosure to blame, so the error stands in the description and there
  // is no row, unlike the missing enclosure above; the exit status is 255 here, not 1.
  const json doc = runJson("/c0/eall show", &status);
  EXPECT_EQ(255, status);
  EXPECT_EQ("Failure", doc["Command Status"]["Status"]);
  EXPECT_EQ("Failed to get Enclosure Information", doc["Command Status"]["Description"]);
  EXPECT_FALSE(doc.contains("Response Data"));
}

TEST_F(ShowEncl, NoEnclosures) {
  editController([](json &c) {
    c["enclosures"] = json::array();
    // The drives name their enclosure, so that link is removed along with the list; otherwise they
    // would refer to one that no longer exists.
    for (json &d : c["drives"]) d.erase("enclosure");
  });
  int status = -1;
  const json doc = runJson("/c0/eall show", &status);
  EXPECT_EQ(0, status);
  EXPECT_EQ("No Enclosure Found!", doc["Command Status"]["Description"]);
}

TEST_F(ShowEncl, ConnectorTextsAndKinds) {
  struct Case {
    const char *what;
    const char *fixture;       // a controller patch, or null
    // Applied with merge_patch: named members replace those of the controller, and an empty object
    // changes nothing.
    json controller;           // merged over the controller
    uint8_t oem;               // reported to the command; 2 as discovery sees it
    const char *line;
    // A JSON pointer, in which ~1 stands for a slash inside a key: "Enclosure ~1c0~1e252 " finds
    // "Enclosure /c0/e252 ". The blank at the end of that key belongs to it.
    const char *pointer;       // into the controller's document
    // The type counts too: a partner is the number 70, not a text. In the /eall case, 70 is the
    // other path of 252, so the second row has to be enclosure 60.
    json expected;
  } cases[] = {
      {"a multipath enclosure", "encl_multipath.json", json::object(), 2, "/c0/e252 show",
       "/Response Data/Properties/0/Port#", "Multipath"},
      {"its connector texts joined, the lower port first", "encl_multipath.json", json::object(), 2,
       "/c0/e252 show all", "/Response Data/Enclosure ~1c0~1e252 /Information/Connector Name",
       "C0 x4 & C1 x2"},
      {"its partner", "encl_multipath.json", json::object(), 2, "/c0/e252 show all",
       "/Response Data/Enclosure ~1c0~1e252 /Information/Partner Device ID", 70},
      {"the other path is left out of /eall", "encl_multipath.json", json::object(), 2,
       "/c0/eall show", "/Response Data/Properties/1/EID", 60},
      {"a backplane without connector", "encl_multipath.json", json::object(), 2, "/c0/e60 show",
       "/Response Data/Properties/0/Port#", "-"},
      {"its connector name", "encl_multipath.json", json::object(), 2, "/c0/e60 show all",
       "/Response Data/Enclosure ~1c0~1e60 /Information/Connector Name", "N/A"},
      {"its device type", "encl_multipath.json", json::object(), 2, "/c0/e60 show all",
       "/Response Data/Enclosure ~1c0~1e60 /Information/Device Type", "Backplane"},
      {"no more than 8 or 16 PHYs: internal", nullptr,
       {{"adapter_operations", "0x3FF3FFDF"}, {"adapter_operations4", "0x585F3B0C"}}, 2,
       "/c0/e252 show", "/Response Data/Properties/0/Port#", "Internal"},
      {"alternate terminology: no PHY count", nullptr, json::object(), 3, "/c0/e252 show",
       "/Response Data/Properties/0/Port#", "C0 "},
      {"a partner-programme enclosure", "pd_partner.json", json::object(), 2, "/c0/e252 show all",
       "/Response Data/Enclosure ~1c0~1e252 /Information/FRU Part Number", "VX81Y243"},
      {"its ESM serial", "pd_partner.json", json::object(), 2, "/c0/e252 show all",
       "/Response Data/Enclosure ~1c0~1e252 /Information/ESM Serial Number", "ES0252"},
      {"a non-printable zoning byte shows a blank", "pd_partner.json", json::object(), 2,
       "/c0/e252 show all",
       "/Response Data/Enclosure ~1c0~1e252 /Information/Enclosure Zoning Mode", "    "},
      {"enumeration not supported", nullptr, {{"adapter_operations", "0x3FD7FFDF"}}, 2,
       "/c0/e252 show all", "/Response Data/Enclosure ~1c0~1e252 /Information/Position",
       "Unavailable"},
  };
  const json pristine = machine.state();
  for (const Case &c : cases) {
    machine.setState(pristine);
    if (c.fixture != nullptr) patch(c.fixture);
    editController([&c](json &ctrl) { ctrl.merge_patch(c.controller); });
    if (c.oem != 2) reportOem(c.oem);
    int status = -1;
    const json doc = runJson(c.line, &status);
    EXPECT_EQ(0, status) << c.what;
    const json::json_pointer pointer(c.pointer);
    // Guards the lookup below, which needs an existing path. Being an ASSERT, it leaves the whole
    // test, so later cases do not run; hence the document and the text in the message.
    ASSERT_TRUE(doc.contains(pointer)) << c.what << "\n" << doc.dump(1) << printed;
    EXPECT_EQ(c.expected, doc[pointer]) << c.what;
  }
}

TEST_F(ShowEncl, CarrierEnclosureKinds) {
  struct Case {
    uint8_t positionKind;
    const char *typeText;
  } cases[] = {{4, "Zarne"}, {0, "Smart Carrier"}};
  for (const Case &c : cases) {
    // Both rounds write the same two members, so nothing has to be restored between them. Type 4
    // stays fixed and the position kind picks the text: 4 gives "Zarne", 0 gives "Smart Carrier".
    editController([&c](json &ctrl) {
      ctrl["enclosures"][0]["type"] = 4;
      ctrl["enclosures"][0]["position_kind"] = c.positionKind;
    });
    int status = -1;
    const json doc = runJson("/c0/e252 show all", &status);
    const json &section = doc["Response Data"]["Enclosure /c0/e252 "];
    EXPECT_EQ(c.typeText, section["Information"]["Enclosure Type"]) << doc;
    EXPECT_TRUE(section["Information"].contains("Box")) << c.typeText;
    EXPECT_FALSE(section["Properties"][0].contains("ProdID")) << c.typeText;
    EXPECT_TRUE(section["Inquiry Data"].contains("Name")) << c.typeText;
  }
}

// --- The status form ---------------------------------------------------------------------------

TEST_F(ShowEncl, StatusIsRefusedOnOem2) {
  int status = -1;
  const json doc = runJson("/c0/e252 show status", &status);
  EXPECT_EQ(255, status);
  EXPECT_EQ("Unsupported command", doc["Command Status"]["Description"]);
  EXPECT_FALSE(doc.contains("Response Data"));
}

TEST_F(ShowEncl, PlainStatusOnOem1) {
  patch("encl_status_cases.json");
  reportOem(1);
  int status = -1;
  const json doc = runJson("/c0/e252,70 show status", &status);
  EXPECT_EQ(0, status) << doc.dump(1);
  const json e252 = doc["Response Data"]["Enclosure /c0/e252 "];
  EXPECT_EQ(12u, e252["Slot Info"].size());
  EXPECT_EQ("Critical", e252["Slot Info"][2]["Status"]) << "slot 2 holds a failed drive";
  EXPECT_EQ("Missing", e252["Slot Info"][8]["Status"]);
  // State and status are separate: supply 0 reports an over voltage and still has status OK.
  EXPECT_EQ((json::array({{{"Power Supply", 0}, {"State", "DC Over Voltage"}, {"Status", "OK"}},
                          {{"Power Supply", 1}, {"State", "DC Failed"}, {"Status", "Critical"}}})),
            e252["Power Supply Info"]);
  // Fan 0 has no speed member at all. The comparison covers whole objects, so an empty or
  // placeholder speed would fail it.
  EXPECT_EQ((json::array({{{"Fan", 0}, {"Status", "OK"}},
                          {{"Fan", 1}, {"Fan Speed", "High Speed"}, {"Status", "OK"}}})),
            e252["Fan Info"]);
  EXPECT_EQ(25, e252["Temperature Sensor Info"][0]["Temperature"]);
  EXPECT_EQ("INVALID STATUS VALUE", e252["Temperature Sensor Info"][1]["Status"]);
  EXPECT_EQ("Alarm Muted", e252["Alarm Info"][0]["State"]);
  EXPECT_EQ("Yes", e252["SIM Info"][0]["Report Set"]);
  EXPECT_FALSE(e252["SIM Info"][1].contains("Report Set"));
  EXPECT_FALSE(e252.contains("Voltage Sensor Info")) << "extended only";
  const json e70 = doc["Response Data"]["Enclosure /c0/e70 "];
  EXPECT_FALSE(e70.contains("Power Supply Info")) << "the second enclosure has no power supply";
  EXPECT_EQ("Low Speed", e70["Fan Info"][0]["Fan Speed"]);
}

TEST_F(ShowEncl, ExtendedStatusOnOem1) {
  patch("encl_status_cases.json");
  reportOem(1);
  int status = -1;
  const json doc = runJson("/c0/e252 show status extended", &status);
  EXPECT_EQ(0, status);
  const json e = doc["Response Data"]["Enclosure /c0/e252 "];
  // Two labels are expected: "Voltage (in mV)" in the row that has a state and "Voltage(in mV)",
  // without the blank, in the row that has none. The -100 shows that readings are signed.
  EXPECT_EQ((json::array({{{"Voltage Sensor", 0}, {"State", "Crit Under"}, {"Status", "OK"},
                           {"Voltage (in mV)", -100}},
                          {{"Voltage Sensor", 1}, {"Status", "OK"}, {"Voltage(in mV)", 12000}}})),
            e["Voltage Sensor Info"]);
  EXPECT_EQ((json::array({{{"Power Supply", 0}, {"State", "DC Over Voltage"}, {"Status", "OK"}},
                          {{"Power Supply", 1}, {"State", "DC Failed"}, {"Status", "Critical"}}})),
            e["Power Supply Info"]);
  EXPECT_EQ(25, e["Temperature Sensor Info"][0]["Temperature"]);
  EXPECT_EQ((json::array({{{"Chassis", 0}, {"Status", "OK"}}})), e["Chassis Info"]);
  EXPECT_EQ((json::array({{{"Door Lock", 0}, {"Status", "Non Critical"}}})), e["Door Lock Info"]);
  // This key ends in a blank. The muted state, which the plain form lists for the same fixture,
  // does not appear here, so the row has just its number and status.
  EXPECT_EQ((json::array({{{"Alarm ", 0}, {"Status", "OK"}}})), e["Alarm Info"]);
  EXPECT_EQ(2u, e["SES Ctrl Elec Info"].size());
  EXPECT_FALSE(e.contains("Slot Info"));
  EXPECT_FALSE(e.contains("SCC Ctrl Elec Info"));
}

TEST_F(ShowEncl, BothSlotKindsWarnOnceAndDeviceSlotsWin) {
  patch("encl_status_cases.json");
  reportOem(1);
  EXPECT_EQ(0, run("/c0/e252 show status"));
  EXPECT_EQ(1u, occurrences(printed, kBothSlotKinds)) << printed;
  reportOem(1);
  const json doc = runJson("/c0/e252 show status");
  // Twelve is the enclosure's slot count in the summary row, so the two kinds of element are not
  // added up.
  EXPECT_EQ(12u, doc["Response Data"]["Enclosure /c0/e252 "]["Slot Info"].size())
      << "the warning stays out of JSON output";
}

TEST_F(ShowEncl, StatusFailures) {
  struct Case {
    const char *what;
    // The injected status 0x0C comes back in hexadecimal in the expected description, as rval 0xC,
    // and that text ends in a line break.
    json fault;       // added before the run
    json ses;         // merged over enclosure 252's "ses"
    const char *line;
    // -1 marks a case whose outcome is open: what a garbled page gives is not foreseen, and the
    // test asks just that the command returns with a document.
    int exit;
    const char *description;  // null: not looked at
    json row;                 // the status row of enclosure 252 (null: none)
  } cases[] = {
      {"page 1 fails", {{"cdb", 0x1C}, {"page", 1}, {"action", "status"}, {"status", 0x0C}},
       json::object(), "/c0/e252 show status", 1,
       "Receive Diagnostic for page code 1 failed!!! Encl Dev Id 252, rval 0xC\n",
       {{"Ctrl", 0}, {"EID", 252}, {"Status", "Failed"}, {"ErrCd", 12},
        {"ErrMsg", "device does not exist"}}},
      {"page 2 fails", {{"cdb", 0x1C}, {"page", 2}, {"action", "status"}, {"status", 0x0C}},
       json::object(), "/c0/e252 show status extended", 1,
       "Receive Diagnostic for page code 2 failed!!! Encl Dev Id 252, rval 0xC\n",
       {{"Ctrl", 0}, {"EID", 252}, {"Status", "Failed"}, {"ErrCd", 12},
        {"ErrMsg", "device does not exist"}}},
      {"a descriptor shorter than the standard one", json(), {{"descriptor_length", 20}},
       "/c0/e252 show status", 1, "None",
       {{"Ctrl", 0}, {"EID", 252}, {"Status", "Failed"}, {"ErrCd", 255},
        {"ErrMsg", "Failed to get Enclosure status Information"}}},
      {"more headers than the page holds", json(), {{"header_count", 250}},
       "/c0/e252 show status extended", 1, "None",
       {{"Ctrl", 0}, {"EID", 252}, {"Status", "Failed"}, {"ErrCd", 255},
        {"ErrMsg", "Failed to get Enclosure status Information"}}},
      {"a garbled page 2", {{"cdb", 0x1C}, {"page", 2}, {"action", "garble"}, {"seed", 7}},
       json::object(), "/c0/e252 show status", -1, nullptr, json()},
  };
  const json pristine = machine.state();
  for (const Case &c : cases) {
    machine.setState(pristine);
    // Assigns the member whole: what the enclosure had under "ses" is gone, and an empty object
    // leaves it without settings.
    editController([&c](json &ctrl) { ctrl["enclosures"][0]["ses"] = c.ses; });
    reportOem(1);
    if (!c.fault.is_null()) machine.addFault(c.fault);
    int status = -1;
    const json doc = runJson(c.line, &status);
    if (c.exit < 0) continue;  // whatever the bytes say, nothing is read past them
    EXPECT_EQ(c.exit, status) << c.what;
    EXPECT_EQ("Failure", doc["Command Status"]["Status"]) << c.what << "\n" << doc.dump(1);
    if (c.description != nullptr) {
      EXPECT_EQ(c.description, doc["Command Status"]["Description"]) << c.what;
    }
    // "None" means the description gives no reason, so the status row has to carry it and is
    // compared; the failed page requests are judged by their description.
    if (!c.row.is_null() && doc["Command Status"]["Description"] == "None") {
      EXPECT_EQ(json::array({c.row}), statusRows(doc)) << c.what;
    }
  }
}

TEST_F(ShowEncl, StatusRefusalsSendNoPageRequest) {
  patch("encl_status_cases.json");
  editController([](json &c) {
    // An id above 255 is needed here: cut to one byte, 300 becomes 300 - 256 = 44, which is the
    // target the second fault waits for.
    c["enclosures"].push_back({{"device_id", 300}, {"slots", 2}, {"connector", 0}, {"type", 2}});
  });
  reportOem(1);
  // Either page request would use these up: the backplane's target, and 300's low byte.
  for (int target : {60, 300 & 0xFF}) {
    // With a count of 1, a fault is spent by the first request it matches. Both still being in the
    // state after the run proves that neither target got a page request.
    machine.addFault({{"cdb", 0x1C}, {"target", target}, {"action", "status"}, {"status", 3},
                      {"count", 1}});
  }
  int status = -1;
  // The command line takes ids below 255 only; the controller's list brings 300.
  const json doc = runJson("/c0/eall show status", &status);
  EXPECT_EQ(1, status);
  EXPECT_EQ(2u, machine.state()["faults"].size()) << "neither page fault was used";
  const json rows = statusRows(doc);
  ASSERT_EQ(2u, rows.size()) << doc;
  EXPECT_EQ(60, rows[0]["EID"]);
  EXPECT_EQ("Invalid command for requested device type", rows[0]["ErrMsg"]);
  EXPECT_EQ(300, rows[1]["EID"]) << "the refused id in full";
}

// --- PHY error counters ------------------------------------------------------------------------

TEST_F(ShowEncl, PhyCountersOfAnEnclosureOnTheControllersOwnPhys) {
  int status = -1;
  const json doc = counted("/c0/e252 show phyerrorcounters", &status);
  EXPECT_EQ(1, status);
  EXPECT_EQ((json::array({{{"Ctrl", 0}, {"EID", 252}, {"Status", "Failed"}, {"ErrCd", 255},
                           {"ErrMsg", "Failed to get Enclosure Phy Information"}}})),
            statusRows(doc));
  // The failure is found without asking: no error log request goes out, so the row does not stem
  // from a failed one.
  EXPECT_EQ(0u, smpCount(kSmpReportPhyErrorLog));
}

TEST_F(ShowEncl, PhyCountersOfACascade) {
  patch("encl_cascade.json");
  int status = -1;
  const json doc = counted("/c0/eall show phyerrorcounters", &status);
  EXPECT_EQ(0, status);
  const json rows = doc["Response Data"]["Detailed Status"];
  // Enclosure 252 comes first with 24 PHYs, then 70 with 16, so row 2 is PHY 2 of 252 and row 24 +
  // 5 = 29 is PHY 5 of 70.
  ASSERT_EQ(24u + 16u, rows.size()) << "every PHY of each enclosure's own expander";
  EXPECT_EQ((json{{"EID", 252}, {"PNO", 2}, {"InDwdCnt", 1}, {"RnDiErCnt", 0}, {"LsDwSyCnt", 3},
                  {"PRstPrbCnt", 0}}),
            rows[2]);
  // 4294967295 is the largest unsigned 32-bit value; handled as signed it would come out as -1.
  EXPECT_EQ((json{{"EID", 70}, {"PNO", 5}, {"InDwdCnt", 4294967295u}, {"RnDiErCnt", 16909060},
                  {"LsDwSyCnt", 0}, {"PRstPrbCnt", 7}}),
            rows[24 + 5]);
  EXPECT_EQ(2u, smpCount(kSmpReportGeneral)) << "each expander once";
  // 20 + 12 = 32 requests: four PHYs of each expander are already known when the walk reaches it.
  EXPECT_EQ((24u - 4) + (16u - 4), smpCount(kSmpDiscover)) << "no known PHY asked again";
  EXPECT_EQ(40u, smpCount(kSmpReportPhyErrorLog));
  run("/c0/e70 show phyerrorcounters");
  EXPECT_NE(std::string::npos, printed.find("PRstPrbCnt=Phy reset prob count")) << printed;
}

TEST_F(ShowEncl, PhyCountersOfA36PhyExpander) {
  patch("encl_wide36.json");
  int status = -1;
  const json doc = counted("/c0/e252 show phyerrorcounters", &status);
  EXPECT_EQ(0, status);
  const json rows = doc["Response Data"]["Detailed Status"];
  ASSERT_EQ(36u, rows.size());
  for (int p = 0; p < 36; ++p) EXPECT_EQ(p, rows[p]["PNO"]);
  // 16909060 is 0x01020304, the bytes 1, 2, 3, 4 in wire order; read the other way round they
  // would give 67305985.
  EXPECT_EQ(16909060, rows[0]["InDwdCnt"]) << "read high byte first";
  EXPECT_EQ(9, rows[35]["PRstPrbCnt"]);
  EXPECT_EQ(32u, smpCount(kSmpDiscover)) << "four PHYs known from the controller";
}

TEST_F(ShowEncl, PhyCounterFailures) {
  struct Case {
    const char *what;
    json fault;
    int exit;
    size_t counterRows;
    size_t statusRows;
    // In the first case PHYs 0 to 4 answer, giving 5 rows, and PHY 5 fails. That makes 6 requests;
    // PHYs 6 to 35 are not asked any more, yet with PHY 5 they make up the 31 status rows.
    uint64_t errorLogRequests;
    // In the second case 36 requests bring 35 rows, no status row and exit status 0. A failed
    // DISCOVER stops the command before the first error log request, and its status 0x0C becomes
    // exit status 12.
    const char *description;
  } cases[] = {
      {"REPORT PHY ERROR LOG fails from PHY 5",
       {{"smp", kSmpReportPhyErrorLog}, {"phy_from", 5}, {"action", "status"}, {"status", 0x0C}},
       1, 5, 36 - 5, 6, "None"},
      {"a non-zero function result adds no row",
       {{"smp", kSmpReportPhyErrorLog}, {"phy", 3}, {"action", "reply"}, {"data", "41111000"}},
       0, 35, 0, 36, "None"},
      {"DISCOVER fails", {{"smp", kSmpDiscover}, {"phy", 9}, {"action", "status"}, {"status", 0x0C}},
       12, 0, 0, 0, "Failed to retrieve Phy Error Counters "},
  };
  const json pristine = machine.state();
  for (const Case &c : cases) {
    machine.setState(pristine);
    patch("encl_wide36.json");
    machine.addFault(c.fault);
    int status = -1;
    const json doc = counted("/c0/e252 show phyerrorcounters", &status);
    EXPECT_EQ(c.exit, status) << c.what;
    EXPECT_EQ(c.description, doc["Command Status"]["Description"]) << c.what;
    // A failed DISCOVER leaves no response data; the null json used instead has size 0, which
    // matches the expected row count.
    const json rows = doc.contains("Response Data") ? doc["Response Data"]["Detailed Status"] : json();
    EXPECT_EQ(c.counterRows, rows.size()) << c.what;
    EXPECT_EQ(c.statusRows, statusRows(doc).size()) << c.what;
    EXPECT_EQ(c.errorLogRequests, smpCount(kSmpReportPhyErrorLog)) << c.what;
  }
  machine.setState(pristine);
  patch("encl_wide36.json");
  // The DISCOVER case is picked by its position, so a case inserted before it changes which fault
  // is tested. It runs again as text because the return code is looked for in the printed output.
  machine.addFault(cases[2].fault);
  run("/c0/e252 show phyerrorcounters");
  EXPECT_NE(std::string::npos, printed.find("Return Code:12 ")) << printed;
}

}  // namespace

}  // namespace show_encl_test
