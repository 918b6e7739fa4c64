// Virtual-drive show, progress, JBOD views and property set over the emulated controller:
// the views' rows and orders, the progress estimate, every property's write and refusal,
// and what a refused or failed request leaves behind.
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cli/token_ids.h"
#include "commands/vd/set_vd_prop_cp.h"
#include "commands/vd/show_epd_info_cp.h"
#include "commands/vd/show_vd_info_cp.h"
#include "core/resource.h"
#include "data/vd/vd_data_vki.h"
#include "emu/request_trace.h"
#include "model/vd_id.h"
#include "tests/commands/command_run.h"
#include "wire/vki/vx_ld_info.h"

namespace vd_views_test {

namespace {

using nlohmann::json;

// A processor run by itself on a RAID manager that has read the controller, as the dispatcher
// leaves it.
template <class Cp>
class OnReadController : public Cp {
 public:
  // The manager is initialized before the base class runs because a processor started directly has
  // no dispatcher to do it. Only this step is added; the result is the base class's own.
  int32_t process(CpController *controller, CmdObject *command) override {
    RaidManager::getInstance(controller->getController())->initialize();
    return Cp::process(controller, command);
  }
};

// Fixture for the view and property tests. Commands run against the emulated machine, and the
// helpers below turn a run into the three things the tests compare: the response document, the
// properties blocks sent, and the drive's entry in the machine's state.
class VdViews : public command_test::CommandRun {
 protected:
  // A document without the member gives an empty object, so contains() checks on a failed command
  // work without a separate test. A member that is present but null comes back as null.
  json response(const json &doc) { return doc.value("Response Data", json::object()); }
  // The command's document, with the properties blocks it wrote.
  json runWriting(const std::string &line, int *status, std::vector<VX_LD_PROP> *written) {
    // Tracing covers exactly one command, so blocks sent while a test prepares the machine are not
    // counted. The blocks are copied out before tracing stops and do not depend on what stopping
    // does to the trace.
    emu::startRequestTrace();
    json doc = runJson(line, status);
    *written = writes(emu::requestTrace());
    emu::stopRequestTrace();
    return doc;
  }
  // The properties blocks the command wrote, in order.
  std::vector<VX_LD_PROP> writes(const std::vector<emu::TracedRequest> &trace) {
    std::vector<VX_LD_PROP> out;
    for (const emu::TracedRequest &r : trace) {
      // The size test keeps the copy below from reading past the end of a short request. Such a
      // request is passed over, so the result holds complete blocks only.
      if (r.opcode != VX_DCMD_LD_SET_PROPERTIES || r.sent.size() < sizeof(VX_LD_PROP)) continue;
      VX_LD_PROP p;
      // Copied byte by byte into a real structure: the request's bytes need not be aligned for
      // VX_LD_PROP, so reading them through a cast pointer would be undefined.
      std::memcpy(&p, r.sent.data(), sizeof p);
      out.push_back(p);
    }
    return out;
  }
  // A show processor run by itself on the drives the options name, with the keywords.
  template <class Cp>
  json runView(std::vector<std::pair<uint16_t, std::string>> options, const std::vector<uint16_t> &keys) {
    // A keyword is an option with no value, so it joins the list as a token with an empty text,
    // after the options that name the drives.
    for (uint16_t key : keys) options.push_back({key, ""});
    OnReadController<Cp> processor;
    // Starts at a failing value, so a processor whose result never arrives cannot pass the check
    // for 0.
    int32_t result = -1;
    const json doc = runDirect(processor, options, &result);
    EXPECT_EQ(0, result) << doc.dump();
    return doc;
  }
  // The drive's entry as the machine holds it, found by target id and not by position in the list.
  // It shows what was really stored, whatever the command reported. An unknown id gives a null
  // value.
  json ld(uint8_t target) {
    // Kept in a local because the loop refers to entries inside this document, which must stay
    // alive until the loop ends.
    const json state = machine.state();
    for (const json &l : state["ports"][1]["controller"]["config"]["lds"]) {
      // An entry without a target id reads as -1, which no uint8_t argument can equal.
      if (l.value("target_id", -1) == int(target)) return l;
    }
    return json();
  }
};

TEST_F(VdViews, Registration) {
  command_test::expectRaidProcessor<ShowVdInfoCp>(26);
  command_test::expectRaidProcessor<SetVdPropCp>(36);
  command_test::expectRaidProcessor<ShowEpdInfoCp>(79);
}

TEST_F(VdViews, SummaryListsTheDrivesWithTheirLegend) {
  // The start value is one the check below would reject, so a status that is never set cannot
  // pass. Tests that expect a failure start from 0 for the same reason.
  int status = -1;
  const json doc = runJson("/c0/vall show", &status);
  EXPECT_EQ(0, status);
  const json rows = response(doc)["Virtual Drives"];
  // ASSERT and not EXPECT: the rows are indexed next, and a const JSON array does not check its
  // bounds.
  ASSERT_EQ(2u, rows.size());
  EXPECT_EQ("0/0", rows[0]["DG/VD"]);
  EXPECT_EQ("RAID5", rows[0]["TYPE"]);
  EXPECT_EQ("Data", rows[0]["Name"]);
  EXPECT_EQ("1/1", rows[1]["DG/VD"]);
  EXPECT_EQ("RAID1", rows[1]["TYPE"]);
  EXPECT_EQ("Fast", rows[1]["Name"]);
  // Runs the command again in its text form, because the legend is looked for in the printed
  // output and not in the JSON document.
  EXPECT_EQ(0, run("/c0/vall show"));
  EXPECT_NE(std::string::npos, printed.find("Virtual Drives :"));
  EXPECT_NE(std::string::npos, printed.find("sCC=Scheduled"));
}

TEST_F(VdViews, FullReportInItsOrder) {
  int status = -1;
  // An ordered document is needed here: the plain json type sorts its keys, which would hide the
  // order in which the report wrote its sections and rows.
  const nlohmann::ordered_json doc = runOrdered("/c0/v0 show all", &status);
  EXPECT_EQ(0, status);
  std::vector<std::string> sections;
  for (auto it = doc["Response Data"].begin(); it != doc["Response Data"].end(); ++it) {
    sections.push_back(it.key());
  }
  EXPECT_EQ((std::vector<std::string>{"/c0/v0", "PDs for VD 0", "VD0 Properties"}), sections);
  std::vector<std::string> drives;
  for (const auto &row : doc["Response Data"]["PDs for VD 0"]) drives.push_back(row["EID:Slt"]);
  EXPECT_EQ((std::vector<std::string>{"252:0", "252:1", "252:2"}), drives);
  std::vector<std::string> labels;
  const auto &p = doc["Response Data"]["VD0 Properties"];
  for (auto it = p.begin(); it != p.end(); ++it) labels.push_back(it.key());
  // The whole list is compared, so a row that is added, dropped or moved fails the test. A change
  // to the report's rows has to be repeated here.
  EXPECT_EQ((std::vector<std::string>{
                "Strip Size", "Number of Blocks", "VD has Emulated PD", "Span Depth",
                "Number of Drives Per Span", "Write Cache(initial setting)", "Disk Cache Policy",
                "Encryption", "Data Protection", "Active Operations", "Exposed to OS",
                "OS Drive Name", "Creation Date", "Creation Time", "Emulation type",
                "Cachebypass size", "Cachebypass Mode", "Is LD Ready for OS Requests",
                "SCSI NAA Id", "Unmap Enabled"}),
            labels);
  EXPECT_EQ("None", p["Active Operations"]);
  EXPECT_NE("N/A", p["Creation Date"]);
  EXPECT_EQ(32u, p["SCSI NAA Id"].get<std::string>().size());
  EXPECT_EQ(0, run("/c0/v0 show all"));
  EXPECT_EQ(1u, occurrences(printed, "Check Consistency\n")) << "the VD legend once";
  EXPECT_NE(std::string::npos, printed.find("SeSz=Sector Size")) << "and the drive legend";
}

TEST_F(VdViews, TwoNodeControllerShowsHostAccessAndGuid) {
  patch("vd_two_node.json");
  // The expected GUID has 46 digits, two for each of 23 bytes. Its length therefore depends on how
  // many bytes are 0xFF and must not be taken as fixed.
  const json p0 = response(runJson("/c0/v0 show all"))["VD0 Properties"];
  EXPECT_EQ("Shared", p0["Host Access Policy"]);
  EXPECT_EQ("YES", p0["Peer Has Access"]);
  // 0xFF bytes add nothing, bytes below 0x10 get their leading zero.
  EXPECT_EQ("0123456789abcdef00112233445566778899aabbccddee", p0["VD GUID"]);
  const json p1 = response(runJson("/c0/v1 show all"))["VD1 Properties"];
  EXPECT_EQ("Exclusive to peer Controller", p1["Host Access Policy"]);
  // For a drive that belongs to the peer alone the row is left out altogether; it is not shown
  // with a negative value.
  EXPECT_FALSE(p1.contains("Peer Has Access"));
  const json single = response(runJson("/c0/v0 show all"));
  (void)single;
}

TEST_F(VdViews, SingleNodeControllerHasNoHostAccessRows) {
  const json p = response(runJson("/c0/v0 show all"))["VD0 Properties"];
  // These labels are missing, not shown as "N/A", so a reader of the JSON has to test for the
  // member first.
  for (const char *label : {"Host Access Policy", "Peer Has Access", "VD GUID"}) {
    EXPECT_FALSE(p.contains(label)) << label;
  }
}

TEST_F(VdViews, ConsistencyCheckProgress) {
  // Percentage and estimate are given only while the check runs. A paused or ended check shows "-"
  // for both, which makes "Progress%" a number in one row and a string in the others.
  struct Case {
    const char *fixture;
    json row;
  } cases[] = {
      {"vd_cc_running.json",
       {{"VD", 0}, {"Operation", "CC"}, {"Progress%", 25}, {"Status", "In progress"},
        {"Estimated Time Left", "29 Minutes"}}},
      {"vd_cc_paused.json",
       {{"VD", 0}, {"Operation", "CC"}, {"Progress%", "-"}, {"Status", "Paused"},
        {"Estimated Time Left", "-"}}},
      {"vd_cc_over.json",
       {{"VD", 0}, {"Operation", "CC"}, {"Progress%", "-"}, {"Status", "Not in progress"},
        {"Estimated Time Left", "-"}}},
  };
  for (const Case &c : cases) {
    patch(c.fixture);
    int status = -1;
    const json doc = runJson("/c0/v0 show cc", &status);
    EXPECT_EQ(0, status) << c.fixture;
    EXPECT_EQ(json::array({c.row}), response(doc)["VD Operation Status"]) << c.fixture;
    // Takes the operation out again so the next fixture is applied to a drive without one. Erasing
    // a key that is not there does nothing.
    editController([](json &ctrl) { ctrl["config"]["lds"][0].erase("operations"); });
  }
  // The loop removed the operation, so the running check has to be put back before the full report
  // is asked for.
  patch("vd_cc_running.json");
  EXPECT_EQ("Consistency Check (25%)",
            response(runJson("/c0/v0 show all"))["VD0 Properties"]["Active Operations"]);
}

TEST_F(VdViews, EstimateBoundaries) {
  // Progress counts up to 65535. Without the point-in-time form the estimate scales the elapsed
  // time: 16384 after 600 seconds gives a total of about 2399.96, less the 600 already spent
  // leaves 1799 whole seconds, shown as 29 Minutes. Progress 0 gives no rate to scale by, and the
  // result is 0 Seconds.
  struct Case {
    uint32_t progress;
    uint32_t time;
    bool pointInTime;
    const char *text;
  } cases[] = {
      // point-in-time: seconds = (100 - done) x time; progress 0 leaves 100 % x time
      {0, 1, true, "1 Minutes"},
      {16384, 600, false, "29 Minutes"},    {32767, 10, true, "8 Minutes"},
      {0, 600, false, "0 Seconds"},         {0, 0, false, "0 Seconds"},
      {1, 65535, false, "24855 Days 3 Hours 14 Minutes"},
  };
  // Neither formatting call is told the buffer's size, so the caller must provide enough room. The
  // longest text expected here has 29 characters.
  char buffer[128];
  for (const Case &c : cases) {
    // The time goes in twice, as elapsed seconds and as seconds for each per cent, and the flag
    // picks one. The cast loses nothing, as no time in the table exceeds 65535. Point-in-time
    // 32767 with 10 is 49 % done, so 51 x 10 = 510 seconds, or 8 Minutes. Progress 1 after 65535
    // seconds would need over four billion seconds; the expected text is that of 2147483647, the
    // largest int32_t.
    ShowVdInfoCp::formatEstimatedTimeLeft(c.progress, c.time, buffer, static_cast<uint16_t>(c.time),
                                          c.pointInTime);
    EXPECT_STREQ(c.text, buffer) << c.progress << " " << c.time;
  }
  // Values on both sides of each change of unit. From one minute on the seconds are dropped
  // without rounding, so 3599 is 59 Minutes; from one hour on the smaller units stay even when
  // zero, as in 1 Hours 0 Minutes.
  struct Exact {
    int32_t seconds;
    const char *text;
  } exact[] = {{59, "59 Seconds"},           {60, "1 Minutes"},
               {3599, "59 Minutes"},         {3600, "1 Hours 0 Minutes"},
               {86399, "23 Hours 59 Minutes"}, {86400, "1 Days 0 Hours 0 Minutes"}};
  for (const Exact &e : exact) {
    ShowVdInfoCp::formatSeconds(e.seconds, buffer);
    EXPECT_STREQ(e.text, buffer) << e.seconds;
  }
}

TEST_F(VdViews, ProgressRows) {
  // Builds one row from a progress block made by hand, without a controller. Only the
  // consistency-check pair gets values and the other operations' pairs stay zero, so a figure in a
  // row shows which pair was read.
  auto rowOf = [](uint32_t active, uint32_t paused, uint16_t cc, uint8_t op, bool vd, bool epd) {
    VX_LD_PROGRESS p = {};
    p.active = active;
    // Narrowed to one byte, so a paused flag handed in must lie in the low eight bits or it is
    // lost here.
    p.paused = static_cast<uint8_t>(paused);
    p.cc.progress = cc;
    p.cc.elapsed = 10;
    ::json::Object row;
    // The last two flags choose the name of the id column: vd gives "VD" even when epd is set too,
    // epd alone gives "EPD", and neither gives "JBOD".
    ShowVdInfoCp::showVdOpProgress(3, p, op, row, false, vd, epd);
    return command_test::toJson(row);
  };
  // Full progress wins over the active flag: the operation is still marked active, but 65535 is
  // 100 % and the row says Completed, with no time left to estimate.
  EXPECT_EQ((json{{"VD", 3}, {"Operation", "CC"}, {"Progress%", 100}, {"Status", "Completed"},
                  {"Estimated Time Left", "-"}}),
            rowOf(VX_LD_ACTIVE_CC, 0, 65535, ShowVdInfoCp::kOpCc, true, true));
  // 32767 x 100 / 65535 is 49.999, and the percentage is cut, not rounded, to 49.
  const json erase = rowOf(VX_LD_ACTIVE_ERASE, 0, 32767, ShowVdInfoCp::kOpErase, false, false);
  EXPECT_EQ(49, erase["Progress%"]) << "the erase reads the consistency-check pair";
  EXPECT_EQ(3, erase["JBOD"]);
  EXPECT_EQ("Not in progress",
            rowOf(0, 0xFF, 0, ShowVdInfoCp::kOpInit, false, true)["Status"])
      << "an initialisation is never paused";
  EXPECT_EQ(3, rowOf(0, 0, 0, ShowVdInfoCp::kOpInit, false, true)["EPD"]);
  EXPECT_EQ("Paused", rowOf(0, VX_LD_ACTIVE_BGI, 0, ShowVdInfoCp::kOpBgi, true, true)["Status"]);
}

TEST_F(VdViews, UnknownNumberFailsTheCommand) {
  int status = 0;
  const json doc = runJson("/c0/v7 show", &status);
  EXPECT_NE(0, status);
  EXPECT_EQ("Failure", doc["Command Status"]["Status"]);
  const json rows = statusRows(doc);
  ASSERT_EQ(1u, rows.size());
  EXPECT_EQ(7, rows[0]["VD"]);
  EXPECT_EQ("Failed", rows[0]["Status"]);
  EXPECT_EQ("Invalid VD number", rows[0]["ErrMsg"]);
  // A failure before a success still fails the run.
  EXPECT_NE(0, run("/c0/v7,0 show"));
}

TEST_F(VdViews, AutoBgiAndUnmapViews) {
  // The stored flag is the negative of the shown word: no_bgi set to 1 reads as AutoBGI OFF. Drive
  // 1 is not edited and reads as ON.
  editController([](json &c) { c["config"]["lds"][0]["no_bgi"] = 1; });
  const json rows = response(runJson("/c0/vall show autobgi"))["VD Operation Status"];
  ASSERT_EQ(2u, rows.size());
  EXPECT_EQ("OFF", rows[0]["AutoBGI"]);
  EXPECT_EQ("ON", rows[1]["AutoBGI"]);
  EXPECT_EQ("No", response(runJson("/c0/v0 show unmap"))["VD Operation Status"][0]["Unmap Enabled"]);
}

TEST_F(VdViews, WriteCacheSetAndShown) {
  int status = -1;
  json doc = runJson("/c0/v0 set wrcache=wt", &status);
  EXPECT_EQ(0, status);
  json rows = statusRows(doc);
  ASSERT_EQ(1u, rows.size());
  EXPECT_EQ("wrCache", rows[0]["Property"]);
  EXPECT_EQ("WT", rows[0]["Value"]);
  EXPECT_EQ("Success", rows[0]["Status"]);
  EXPECT_EQ("WriteThrough",
            response(runJson("/c0/v0 show all"))["VD0 Properties"]["Write Cache(initial setting)"]);

  // State and trace are both taken around the refused command: an empty trace shows nothing was
  // sent, and the equal state shows nothing changed by another way.
  const std::string before = stateText();
  emu::startRequestTrace();
  doc = runJson("/c0/v0 set wrcache=awb", &status);
  const auto trace = emu::requestTrace();
  emu::stopRequestTrace();
  EXPECT_EQ(255, status);
  EXPECT_EQ("Unsupported writecache option", doc["Command Status"]["Description"]);
  EXPECT_TRUE(writes(trace).empty());
  EXPECT_EQ(before, stateText());

  doc = runJson("/c0/v0 set wrcache=fwb", &status);
  EXPECT_EQ(0, status);
  EXPECT_EQ("AWB", statusRows(doc)[0]["Value"]);
  // The mask is compared with the integer 0x11 itself, so both bits must be set. A cache value
  // holding only 0x01 or only 0x10 would fail.
  EXPECT_EQ(0x11, ld(0)["default_cache"].get<int>() & 0x11);
}

TEST_F(VdViews, EachOptionWritesTheBlockWithTheEarlierChanges) {
  emu::startRequestTrace();
  int status = -1;
  const json doc = runJson("/c0/v0 set name=db01 pdcache=off", &status);
  const auto trace = emu::requestTrace();
  emu::stopRequestTrace();
  EXPECT_EQ(0, status);
  ASSERT_EQ(2u, statusRows(doc).size());
  const auto w = writes(trace);
  // Two options make two writes, each with a full properties block. The second must still carry
  // the new name, or it would put the old one back.
  ASSERT_EQ(2u, w.size());
  EXPECT_STREQ("db01", w[0].name);
  EXPECT_STREQ("db01", w[1].name);
  EXPECT_EQ(2, w[1].disk_cache_policy);
  // The first block was sent before the second option was applied, so its disk cache policy still
  // has the old value 0, while "off" appears as 2 in the second.
  EXPECT_EQ(0, w[0].disk_cache_policy);

  // Exactly 15 characters, the longest name accepted. The refused one below has 16, so the two sit
  // on either side of the limit.
  EXPECT_EQ(0, run("/c0/v0 set name=fifteen-letters"));
  EXPECT_EQ("fifteen-letters", ld(0)["name"]);
  const std::string before = stateText();
  const json refused = runJson("/c0/v0 set name=sixteen-letters!", &status);
  EXPECT_NE(0, status);
  EXPECT_EQ("VD name cannot exceed 15 characters", statusRows(refused)[0]["ErrMsg"]);
  EXPECT_EQ("-", statusRows(refused)[0]["Value"]);
  EXPECT_EQ(before, stateText());
}

// The firmware keeps a name and every report shows it again: one that holds a control
// character (an escape, a bell, DEL) is refused, and the machine stays as it was.
TEST_F(VdViews, ANameWithAControlCharacterIsRefused) {
  ASSERT_EQ(0, run("/c0/v0 show"));  // the machine's file made
  // A hex escape takes in every hex digit that follows it, so each one here is followed by a
  // character that is not a hex digit or by the end of the string. Keep to that when adding names.
  for (const char *name : {"E\x1b[31mSC\x07", "A\x7f", "\x01x", "x\x1b]0;title\x07"}) {
    SCOPED_TRACE(name);
    const std::string before = stateText();
    int status = 0;
    const json refused = runJson(std::string("/c0/v0 set name=") + name, &status);
    EXPECT_NE(0, status);
    EXPECT_EQ("VD name cannot hold control characters", statusRows(refused)[0]["ErrMsg"]);
    EXPECT_EQ("-", statusRows(refused)[0]["Value"]);
    // Compared inside EXPECT_TRUE so that a failure prints this short message and not two complete
    // state texts, which hold the whole machine.
    EXPECT_TRUE(before == stateText()) << "the machine changed";
  }
}

// A name the controller holds reaches the terminal printable or blank; the JSON output keeps
// it as it is, escaped.
TEST_F(VdViews, AControllersNameIsShownPrintableOrBlank) {
  // Written straight into the controller's configuration, because the set command would refuse
  // this name.
  editController([](json &ctrl) { ctrl["config"]["lds"][0]["name"] = "E\x1b[31mSC\x07"; });
  EXPECT_EQ(0, run("/c0/v0 show"));
  EXPECT_EQ(std::string::npos, printed.find('\x1b')) << printed;
  // Each control character turns into one blank and the rest stays: the escape before "[31m" and
  // the bell after "SC" become spaces, and "[31m" is then ordinary text.
  EXPECT_NE(std::string::npos, printed.find("E [31mSC ")) << printed;
  int status = -1;
  const json doc = runJson("/c0/v0 show", &status);
  EXPECT_EQ("E\x1b[31mSC\x07", response(doc)["Virtual Drives"][0]["Name"]);
}

TEST_F(VdViews, RefusedWriteDoesNotRideAlongWithTheNext) {
  // The count of 1 makes the fault hit only the first properties write, so the second option's
  // write goes through to the firmware.
  machine.addFault({{"port", 1}, {"opcode", "0x03040000"}, {"action", "status"}, {"status", 3}, {"count", 1}});
  emu::startRequestTrace();
  int status = 0;
  const json doc = runJson("/c0/v0 set pdcache=off rdcache=nora", &status);
  const auto trace = emu::requestTrace();
  emu::stopRequestTrace();
  EXPECT_NE(0, status) << "a printed failure is never a success";
  const json rows = statusRows(doc);
  ASSERT_EQ(2u, rows.size());
  EXPECT_EQ("Failed", rows[0]["Status"]);
  EXPECT_EQ("Success", rows[1]["Status"]);
  const auto w = writes(trace);
  // The trace holds the refused write as well, since it was sent before it was answered. The first
  // block is the refused one and the second belongs to rdcache.
  ASSERT_EQ(2u, w.size());
  EXPECT_EQ(0, w[1].disk_cache_policy) << "the refused change is not sent again";
  // Read with a default because the machine's entry may have no disk_cache member while the policy
  // has never been set.
  EXPECT_EQ(0, ld(0).value("disk_cache", 0));
}

TEST_F(VdViews, WriteBackWithoutCacheProtection) {
  patch("vd_no_cache_protection.json");
  run("/c0/v0 set wrcache=wt");
  int status = -1;
  const json doc = runJson("/c0/v0 set wrcache=wb", &status);
  EXPECT_EQ(0, status);
  EXPECT_EQ("VD is currently operating in WT mode.\n", doc["Command Status"]["Description"]);
  // The two cache values part here: the default records the requested write-back, while the
  // current one keeps bit 0 clear because the drive still runs in write-through. The command
  // succeeds and tells the difference in its description.
  EXPECT_EQ(1, ld(0)["default_cache"].get<int>() & 1);
  EXPECT_EQ(0, ld(0)["current_cache"].get<int>() & 1);
}

TEST_F(VdViews, UnmapAnsweredRebootNeededSucceeds) {
  // Makes the firmware answer the unmap change with 116. That code counts as success, yet the row
  // keeps the code and its text, so success cannot be recognised by ErrCd being 0.
  editController([](json &c) { c["unmap_change_status"] = 116; });
  int status = -1;
  const json doc = runJson("/c0/v0 set unmap=on", &status);
  EXPECT_EQ(0, status);
  const json row = statusRows(doc)[0];
  EXPECT_EQ("Success", row["Status"]);
  EXPECT_EQ(116, row["ErrCd"]);
  EXPECT_EQ("Status ok and reboot is required to take effect", row["ErrMsg"]);
  EXPECT_EQ("Yes", response(runJson("/c0/v0 show unmap"))["VD Operation Status"][0]["Unmap Enabled"]);
}

TEST_F(VdViews, CacheBypassRefusalsWriteNothing) {
  // In the second case the size is valid and only the mode is out of range, and still no block is
  // sent. Size and mode must therefore both be checked before the first write.
  struct Case {
    const char *line;
    const char *message;
  } cases[] = {
      {"/c0/v0 set cbsize=3 cbmode=1", "range 0<=val<=2"},
      {"/c0/v0 set cbsize=1 cbmode=8", "range 0<=val<=7"},
  };
  run("/c0/vall show");  // the first run may settle the file
  for (const Case &c : cases) {
    const std::string before = stateText();
    int status = 0;
    std::vector<VX_LD_PROP> written;
    const json doc = runWriting(c.line, &status, &written);
    const json rows = statusRows(doc);
    ASSERT_FALSE(rows.empty()) << c.line;
    // A controller without cache bypass refuses with this text before any range is looked at, so
    // the checks below apply only where the feature is supported.
    if (rows[0]["ErrMsg"] == "Cachebypass is not supported on the Controller..") continue;
    EXPECT_NE(0, status) << c.line;
    EXPECT_EQ(c.message, rows[0]["ErrMsg"]) << c.line;
    EXPECT_EQ(1u, rows.size()) << "the drive's later options are skipped";
    EXPECT_TRUE(written.empty()) << c.line;
    EXPECT_EQ(before, stateText()) << c.line;
  }
}

TEST_F(VdViews, TwoNamesAreRefusedBeforeAnyDriveIsTouched) {
  // The row names the first drive of the command (of the list, for every drive) and the
  // second name; the exit status is the failure byte.
  const struct {
    const char *line;
    int vd;
  } cases[] = {{"/c0/v1 set name=a name=b", 1}, {"/c0/vall set name=a name=b", 0}};
  run("/c0/vall show");  // the first run may settle the file
  for (const auto &c : cases) {
    const std::string before = stateText();
    int status = 0;
    std::vector<VX_LD_PROP> written;
    const json doc = runWriting(c.line, &status, &written);
    EXPECT_EQ(255, status) << c.line;
    EXPECT_EQ("None", doc["Command Status"]["Description"]) << c.line;
    const json rows = statusRows(doc);
    ASSERT_EQ(1u, rows.size()) << c.line;
    EXPECT_EQ(c.vd, rows[0]["VD"]) << c.line;
    EXPECT_EQ("Name", rows[0]["Property"]) << c.line;
    EXPECT_EQ("b", rows[0]["Value"]) << c.line;
    EXPECT_EQ("Multiple names not accepted.", rows[0]["ErrMsg"]) << c.line;
    EXPECT_TRUE(written.empty()) << c.line;
    EXPECT_EQ(before, stateText()) << c.line;
  }
}

TEST_F(VdViews, BootDriveDoesNotSwallowOtherOptions) {
  emu::startRequestTrace();
  int status = -1;
  const json doc = runJson("/c0/v0 set bootdrive=on emulationtype=3", &status);
  emu::stopRequestTrace();
  std::vector<std::string> properties;
  for (const json &row : statusRows(doc)) properties.push_back(row["Property"]);
  // Both options must give a row, in the order of the command line. The second one's value is
  // invalid, and its error row shows that it was really processed after the boot drive.
  EXPECT_EQ((std::vector<std::string>{"Boot Drive", "Emulation Type"}), properties);
  EXPECT_EQ("Invalid Emulation Type.", statusRows(doc)[1]["ErrMsg"]);
  // The limit of one boot drive is an error of the whole command: it stands in the command's
  // description with exit status 255.
  const json refused = runJson("/c0/vall set bootdrive=on", &status);
  EXPECT_EQ(255, status);
  EXPECT_EQ("Only one VD can be set as Boot Drive.", refused["Command Status"]["Description"]);
}

TEST_F(VdViews, HideUnhideSecureAndPi) {
  int status = -1;
  json doc = runJson("/c0/v1 set hidden=on", &status);
  EXPECT_EQ(0, status);
  // A dash stands for "no error" in the message column; it is never left empty on this success.
  EXPECT_EQ("-", statusRows(doc)[0]["ErrMsg"]);
  EXPECT_EQ("HD", response(runJson("/c0/v1 show"))["Virtual Drives"][0]["Access"]);
  EXPECT_EQ("No", response(runJson("/c0/v1 show all"))["VD1 Properties"]["Exposed to OS"]);
  EXPECT_EQ(0, run("/c0/v1 set hidden=off"));
  EXPECT_EQ("RW", response(runJson("/c0/v1 show"))["Virtual Drives"][0]["Access"]);

  doc = runJson("/c0/v0 set pi=off", &status);
  EXPECT_NE(0, status) << "PI is off already: the firmware refuses";
  // The first attempt failed because there was nothing to turn off. The patch gives the drive
  // protection information, so the same command line now succeeds.
  patch("vd_pi.json");
  EXPECT_EQ("Enabled", response(runJson("/c0/v0 show all"))["VD0 Properties"]["Data Protection"]);
  doc = runJson("/c0/v0 set pi=off", &status);
  EXPECT_EQ(0, status) << printed;
  EXPECT_EQ("Disabled", response(runJson("/c0/v0 show all"))["VD0 Properties"]["Data Protection"]);
}

TEST_F(VdViews, MakeSecureNeedsKeyAndSelfEncryptingDrives) {
  int status = 0;
  json doc = runJson("/c0/v0 set security=on", &status);
  EXPECT_NE(0, status);
  EXPECT_EQ(66, statusRows(doc)[0]["ErrCd"]) << "no key: the firmware refuses";
  patch("vd_sed_key.json");
  doc = runJson("/c0/v0 set security=on", &status);
  EXPECT_EQ(0, status) << printed;
  EXPECT_EQ("FDE", response(runJson("/c0/v0 show all"))["VD0 Properties"]["Encryption"]);
  // Refused even though key and drives are in place and security is on: this command can secure a
  // drive but not undo it.
  doc = runJson("/c0/v0 set security=off", &status);
  EXPECT_NE(0, status);
}

TEST_F(VdViews, RemoveBlockedAccess) {
  int status = 0;
  json doc = runJson("/c0/v1 set accesspolicy=rmvblkd", &status);
  EXPECT_NE(0, status);
  EXPECT_EQ("No Offline SSCD or NO VD with blkdaccess", statusRows(doc)[0]["ErrMsg"]);
  patch("vd_blocked.json");
  EXPECT_EQ("B", response(runJson("/c0/v1 show"))["Virtual Drives"][0]["Access"]);
  // The same command line that failed above now succeeds, since the drive is blocked. The access
  // column going from B to RW confirms the change through a fresh read.
  doc = runJson("/c0/v1 set accesspolicy=rmvblkd", &status);
  EXPECT_EQ(0, status) << printed;
  EXPECT_EQ("RW", response(runJson("/c0/v1 show"))["Virtual Drives"][0]["Access"]);
}

TEST_F(VdViews, JbodViews) {
  patch("vd_jbod.json");
  int status = -1;
  json doc = runJson("/c0/jbodall show", &status);
  EXPECT_EQ(0, status);
  ASSERT_EQ(1u, response(doc)["JBOD List"].size());
  EXPECT_EQ("252:10", response(doc)["JBOD List"][0]["EID:Slt"]);
  EXPECT_EQ(0, run("/c0/jbodall show"));
  EXPECT_NE(std::string::npos, printed.find("ID=JBOD ID|EID=Enclosure Device ID|Slt=Slot No."));

  doc = runJson("/c0/jbod2 show all", &status);
  EXPECT_EQ(0, status);
  // The titles are built from controller, enclosure and slot. The JBOD number used in the command,
  // 2, does not appear in them.
  EXPECT_TRUE(response(doc).contains("JBOD /c0/e252/s10"));
  EXPECT_TRUE(response(doc).contains("JBOD /c0/e252/s10 Properties"));

  // Number 0 belongs to a virtual drive and is invalid for a JBOD command. The last check of this
  // test is the mirror image: number 2 is the JBOD and is invalid as a virtual drive.
  doc = runJson("/c0/jbod0 show", &status);
  EXPECT_NE(0, status);
  EXPECT_EQ("Invalid JBOD number", statusRows(doc)[0]["ErrMsg"]);

  // The VD commands over all drives leave the EPD volume alone.
  doc = runJson("/c0/vall show", &status);
  EXPECT_EQ(2u, response(doc)["Virtual Drives"].size());
  emu::startRequestTrace();
  doc = runJson("/c0/vall set rdcache=nora", &status);
  const auto trace = emu::requestTrace();
  emu::stopRequestTrace();
  EXPECT_EQ(0, status);
  EXPECT_EQ(2u, statusRows(doc).size());
  for (const VX_LD_PROP &p : writes(trace)) EXPECT_NE(2, p.ld_ref.target_id);
  doc = runJson("/c0/v2 show", &status);
  EXPECT_EQ("Invalid VD number", statusRows(doc)[0]["ErrMsg"]);
}

TEST_F(VdViews, FailedReadsShowTheirRows) {
  // No count is given, so the fault stays in force for both commands of this test.
  machine.addFault({{"port", 1}, {"opcode", "0x03080000"}, {"action", "status"}, {"status", 12}});
  int status = 0;
  json doc = runJson("/c0/v0 show cc", &status);
  EXPECT_NE(0, status);
  EXPECT_EQ("device does not exist", statusRows(doc)[0]["ErrMsg"]);
  // A failed read leaves the table out completely instead of adding an empty one; the error is
  // found in the status rows.
  EXPECT_FALSE(response(doc).contains("VD Operation Status"));
  doc = runJson("/c0/v0 show all", &status);
  EXPECT_NE(0, status);
  EXPECT_FALSE(response(doc).contains("VD0 Properties")) << "the progress is needed for them";
}

TEST_F(VdViews, FailedFactoryDefaultsLeaveTheEmulationRowsOut) {
  machine.addFault({{"port", 1}, {"opcode", "0x010E0201"}, {"action", "status"}, {"status", 1}});
  int status = 0;
  json doc = runJson("/c0/v0 show all", &status);
  EXPECT_NE(0, status) << "reported although the report is complete";
  const json p = response(doc)["VD0 Properties"];
  // Only the rows that need the factory defaults are dropped. A later row of the same section is
  // still there, so the report goes on after the failed read.
  EXPECT_FALSE(p.contains("Emulation type"));
  EXPECT_FALSE(p.contains("Cachebypass size"));
  EXPECT_TRUE(p.contains("Is LD Ready for OS Requests"));
  // Without the defaults the 512e option reads as disabled.
  doc = runJson("/c0/v0 set emulationtype=0", &status);
  EXPECT_NE(0, status);
  EXPECT_EQ("512E Emulation is disabled on this Controller.", statusRows(doc)[0]["ErrMsg"]);
}

TEST_F(VdViews, AlternateTermsWordings) {
  // The legend texts need no controller, which is why a null one will do here.
  VdDataVki data(nullptr, new VdIdVki(0, 2, 5));
  const char *legend = nullptr;
  altTerminology = true;
  ASSERT_EQ(0u, data.getEPDLegend(&legend, true));
  EXPECT_NE(nullptr, std::strstr(legend, "Slt=Drive Bay No."));
  // The alternate wording also changes the sign: these abbreviations are joined to their meaning
  // by a dash, where the standard legend checked below uses an equals sign.
  EXPECT_NE(nullptr, std::strstr(legend, "Offln-Offline|Intf-Interface"));
  ASSERT_EQ(0u, data.getEPDLegend(&legend, false));
  EXPECT_NE(nullptr, std::strstr(legend, "ID=JBOD ID|EID=Enclosure Device ID|Slt=Drive Bay No."));
  // Switched back both to check the standard legend and so that the alternate words expected
  // further down come from the OEM number the controller reports, not from this setting.
  altTerminology = false;
  ASSERT_EQ(0u, data.getEPDLegend(&legend, true));
  EXPECT_NE(nullptr, std::strstr(legend, "Offln=Offline|Intf=Interface"));

  // Replaces the whole machine, so reportOem has to come after it or its change would be
  // overwritten.
  machine.setState(test_support::fixtureJson("prop_vd_recon.json"));
  reportOem(3);
  int status = -1;
  const json doc = runJson("/c0/v1 show all", &status);
  EXPECT_EQ(0, status) << printed;
  const json p = response(doc)["VD1 Properties"];
  EXPECT_EQ("Transformation (20%)", p["Active Operations"]) << printed;
  EXPECT_TRUE(p.contains("Data Integrity"));
  EXPECT_TRUE(response(doc).contains("/c0/v1"));

}

TEST_F(VdViews, SsdCachingAndTheCacheDrivesReport) {
  machine.setState(test_support::fixtureJson("cfg_sscd.json"));
  int status = -1;
  json doc = runJson("/c0/v1 set ssdcaching=on", &status);
  EXPECT_EQ(0, status) << printed;
  EXPECT_EQ("SSDCaching", statusRows(doc)[0]["Property"]);
  EXPECT_EQ("On", statusRows(doc)[0]["Value"]);
  doc = runJson("/c0/v1 set ssdcaching=on", &status);
  EXPECT_NE(0, status);
  EXPECT_EQ("SSD Caching is already enabled", statusRows(doc)[0]["ErrMsg"]);
  EXPECT_EQ("Failure", doc["Command Status"]["Status"]);
  const json p = response(runJson("/c0/v2 show all"))["VD2 Properties"];
  // The cache drive's report is not the ordinary one: it has no strip size and lists the drives it
  // serves instead.
  EXPECT_FALSE(p.contains("Strip Size"));
  EXPECT_EQ("No", p["Exposed to OS"]);
  // Drive 0 was associated from the start and drive 1 joined through the command above. The order
  // of these steps matters: after drive 0 is switched off, only 1 remains.
  EXPECT_EQ("0,1", p["Target ID of associated VDs"]);
  EXPECT_EQ(0, run("/c0/v0 set ssdcaching=off"));
  EXPECT_EQ("1", response(runJson("/c0/v2 show all"))["VD2 Properties"]["Target ID of associated VDs"]);
}

// The first view whose keyword the command carries decides, and the progress keyword first
// in init, cc, bgi, migrate, erase its operation; "all" beside another view's keyword keeps
// that view's rows out of the response.
TEST_F(VdViews, TheFirstViewTheCommandNamesDecides) {
  // Where two keywords compete they are listed against their precedence, as in erase before cc.
  // The winner is thus shown to come from the processor's own order and not from the command's.
  struct Case {
    std::vector<uint16_t> keys;
    const char *table;  // the response's member; null: the response holds neither table
    const char *member;
    json value;  // of the member in the table's first row (null: the member is there)
  } cases[] = {
      {{TOKEN_ERASE, TOKEN_CC}, "VD Operation Status", "Operation", "CC"},
      {{TOKEN_MIGRATE, TOKEN_BGI}, "VD Operation Status", "Operation", "BGI"},
      {{TOKEN_AUTOBGI, TOKEN_INIT}, "VD Operation Status", "Operation", "INIT"},
      {{TOKEN_UNMAP, TOKEN_AUTOBGI}, "VD Operation Status", "AutoBGI", "ON"},
      {{TOKEN_ALL, TOKEN_UNMAP}, nullptr, nullptr, nullptr},
      {{TOKEN_ALL}, "VD0 Properties", "Strip Size", nullptr},
      {{}, "Virtual Drives", "DG/VD", "0/0"},
  };
  for (const Case &c : cases) {
    // The processor is run directly, so combinations of keywords can be tried whether or not the
    // command line's grammar would accept them.
    const json doc = runView<ShowVdInfoCp>({{TOKEN_OBJ_VD, "0"}}, c.keys);
    SCOPED_TRACE(doc.dump());
    EXPECT_EQ("Success", doc["Command Status"]["Status"]);
    const json r = response(doc);
    if (c.table == nullptr) {
      for (const char *table : {"VD Operation Status", "Virtual Drives", "VD0 Properties"}) {
        EXPECT_FALSE(r.contains(table)) << table;
      }
      continue;
    }
    ASSERT_TRUE(r.contains(c.table));
    // Operation and drive tables are arrays of rows, while the properties section is one object;
    // this lets the same checks serve both. The contains() test above must come first, because
    // reading a missing key of a const document is undefined.
    const json &first = r[c.table].is_array() ? r[c.table][0] : r[c.table];
    ASSERT_TRUE(first.contains(c.member));
    if (!c.value.is_null()) {
      EXPECT_EQ(c.value, first[c.member]);
    }
  }
}

// The JBOD views: the full report before the unmap setting, the drive table otherwise.
TEST_F(VdViews, TheFirstJbodViewTheCommandNamesDecides) {
  patch("vd_jbod.json");
  const struct {
    // Unmap is listed before all and the full report still wins. This differs from the
    // virtual-drive views, where the same pair shows neither table.
    std::vector<uint16_t> keys;
    const char *table;  // how the response's member ends
  } cases[] = {
      {{TOKEN_UNMAP, TOKEN_ALL}, "/e252/s10 Properties"},
      {{TOKEN_UNMAP}, "JBOD Operation Status"},
      {{}, "JBOD List"},
  };
  for (const auto &c : cases) {
    const json doc = runView<ShowEpdInfoCp>({{TOKEN_OBJ_JBOD, "1"}, {TOKEN_OBJ_EPD, "2"}}, c.keys);
    // Titles end alike whatever the controller's number.
    bool found = false;
    // Held in a local because items() only refers to the object; called on a temporary it would
    // leave the loop with a dangling reference.
    const json r = response(doc);
    for (const auto &member : r.items()) {
      const std::string &title = member.key();
      const std::string end = c.table;
      // The length is compared first: for a title shorter than the ending the unsigned subtraction
      // would wrap and compare() would throw std::out_of_range.
      found = found || (title.size() >= end.size() &&
                        title.compare(title.size() - end.size(), end.size(), end) == 0);
    }
    EXPECT_TRUE(found) << c.table;
  }
}

// Both unmap views read the capability, the controller's setting and the drive's in turn, and
// show where the reading ended: their own rows, ids and texts.
TEST_F(VdViews, UnmapReadingInBothViews) {
  // Status 3 is what the firmware answers, and the same number is expected as ErrCd in the row, so
  // a failed read passes its code on unchanged.
  const json propertiesFault = {{"port", 1}, {"opcode", "0x01020100"}, {"action", "status"}, {"status", 3}};
  // Either a word or a code with a message is expected, never both: a reading that gets as far as
  // a setting gives a view row, and one that stops earlier gives a status row.
  struct Case {
    const char *name;
    std::function<void(json &)> change;
    json fault;        // null: none
    const char *word;  // the row's "Unmap Enabled"; null: the drive's status row tells
    int code;
    const char *message;
  } cases[] = {
      {"drive off", [](json &) {}, nullptr, "No", 0, nullptr},
      {"drive on", [](json &c) { for (json &l : c["config"]["lds"]) l["flags"] = 16; }, nullptr, "Yes", 0,
       nullptr},
      {"controller off", [](json &c) { c["properties"]["on_off_properties2"] = 32; }, nullptr, "N/A", 0,
       nullptr},
      {"not supported", [](json &c) { c["ld_operations"] = "0x0001F23F"; }, nullptr, nullptr, 255,
       "SCSI Unmap not supported."},
      {"controller's unread", [](json &) {}, propertiesFault, nullptr, 3, "invalid arguments "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    for (const char *line : {"/c0/v0 show unmap", "/c0/jbod2 show unmap"}) {
      SCOPED_TRACE(line);
      // Each command starts from the default machine again. Otherwise the edits of earlier cases
      // would add up, and flags set for "drive on" would still be there in the cases after it.
      useFixture("default_machine.json");
      patch("vd_jbod.json");
      // Applied after the patch so that the case which loops over the drives also reaches the JBOD
      // volume, whose own setting the second command reads.
      editController(c.change);
      if (!c.fault.is_null()) machine.addFault(c.fault);
      int status = -1;
      const json doc = runJson(line, &status);
      // Index 4 is the first letter after "/c0/", so this tells v0 from jbod2 only while the
      // controller's number has a single digit.
      const bool vd = line[4] == 'v';
      const json r = response(doc);
      if (c.word != nullptr) {
        EXPECT_EQ(0, status);
        const json row = r[vd ? "VD Operation Status" : "JBOD Operation Status"][0];
        EXPECT_EQ(vd ? 0 : 2, row[vd ? "VD" : "JBOD"]);
        EXPECT_EQ(c.word, row["Unmap Enabled"]);
        continue;
      }
      EXPECT_NE(0, status);
      // Both a null member and an empty object count as "no rows"; what matters is that no partial
      // table is shown beside the error.
      EXPECT_TRUE(r.is_null() || r.empty()) << r.dump();
      const json row = statusRows(doc)[0];
      EXPECT_EQ(c.code, row["ErrCd"]);
      // The whole text is compared, including the blank at the end of "invalid arguments ".
      EXPECT_EQ(c.message, row["ErrMsg"]);
      if (!vd) {
        EXPECT_EQ("Show", row["Operation"]);
      }
    }
  }
}

TEST_F(VdViews, UpdateProtocolOnAnUnreadDrive) {
  // No controller: anything sent would fail, so a 0 from endUpdate means nothing was sent.
  VdDataVki data(nullptr, new VdIdVki(0, 0, 3));
  EXPECT_EQ(0u, data.endUpdate()) << "nothing changed, nothing sent";
  EXPECT_EQ(kStatusFailure, data.setName("sixteen-letters!"));
  EXPECT_EQ(0u, data.endUpdate()) << "a refused name marks nothing";
  EXPECT_EQ(kStatusFailure, data.setDsblPIInfo(1)) << "the parameters are never written";
  // Fails because there is no properties block to change, but unlike the refused name it still
  // marks the drive as changed, as the next call shows.
  EXPECT_EQ(kStatusFailure, data.setNoBgi(1)) << "no block held";
  EXPECT_EQ(kStatusFailure, data.endUpdate()) << "marked, but there is nothing to send";
  // A failed update is dropped, not kept for later. A caller that wants to try again has to set
  // the value anew before calling endUpdate.
  EXPECT_EQ(0u, data.endUpdate()) << "the mark is gone after one try";
}

}  // namespace

}  // namespace vd_views_test
