// The event-log command run as the program runs it: the information, the clear, the listings
// and where they start, their files, the newest events, the consistency-check listing, the
// media-error export and its CSV file, and the firmware's failures.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/events/sw_evt_cp.h"
#include "core/run_flags.h"
#include "dispatch/cp_controller.h"
#include "emu/request_trace.h"
#include "tests/commands/command_run.h"
#include "tests/data/data_test_support.h"
#include "wire/vki/opcodes.h"

namespace events_cmd_test {

namespace {

using Json = nlohmann::json;

// An event entry of the machine's log.
Json entry(uint32_t seq, uint32_t code, int eventClass, int locale, int form = 0,
           const std::string &args = "", uint32_t time = 850000000) {
  return {{"seq", seq},     {"time", time},   {"code", code}, {"class", eventClass},
          {"locale", locale}, {"arg_type", form}, {"args", args}, {"text", "event " + std::to_string(seq)}};
}

std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeText(const std::string &path, const std::string &text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The sequence numbers printed, in order.
std::vector<uint32_t> printedSeqs(const std::string &text) {
  std::vector<uint32_t> seqs;
  const std::string mark = "seqNum: 0x";
  for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) {
    seqs.push_back(static_cast<uint32_t>(std::strtoul(text.c_str() + at + mark.size(), nullptr, 16)));
  }
  return seqs;
}

// Mailbox word 0 of each traced request of the opcode.
std::vector<uint32_t> startsOf(const std::vector<emu::TracedRequest> &trace, uint32_t opcode) {
  std::vector<uint32_t> starts;
  for (const emu::TracedRequest &r : trace) {
    if (r.opcode != opcode || r.mailbox.size() < 4) continue;
    uint32_t word = 0;
    std::memcpy(&word, r.mailbox.data(), 4);
    starts.push_back(word);
  }
  return starts;
}

const char kSas[] = "500605b00a1b2c30";
const char kHeader[] =
    "SeqNum,EventTime,Vendor,Model,SerialNo,Capacity,GB/TB,NumBadMedia,Region0,Err0,Region1,Err1,"
    "Region2,Err2,Region3,Err3,Region4,Err4,Region5,Err5,Region6,Err6,Region7,Err7,Region8,Err8,"
    "Region9,Err9,Region10,Err10,Region11,Err11,Region12,Err12,Region13,Err13,Region14,Err14,"
    "Region15,Err15,Device ID,Enclosure ID,Slot Number";

class EventsCommand : public command_test::CommandRun {
 protected:
  void TearDown() override {
    emu::stopRequestTrace();
    CommandRun::TearDown();
  }
  void useFixture(const std::string &name) {
    std::ifstream in(test_support::fixturePath(name));
    machine.setState(Json::parse(in));
  }
  void setLog(const Json &log) {
    editController([&](Json &c) { c["event_log"] = log; });
  }
  Json log() { return machine.state()["ports"][1]["controller"]["event_log"]; }
  // The console output before the status document.
  std::string listing() const {
    const size_t at = printed.find("CLI Version = ");
    return at == std::string::npos ? printed : printed.substr(0, at);
  }
};

} // namespace

TEST_F(EventsCommand, ProcessorServesTheRaidControllers) {
  command_test::expectRaidProcessor<SwEvtCp>(TOKEN_CPID_CTRL_EVNT_INFO);
}

TEST_F(EventsCommand, EventLogInformationIsJson) {
  int status = -1;
  Json doc = runJson("/c0 show eventloginfo", &status);
  EXPECT_EQ(0, status);
  const Json &data = doc["Response Data"];
  EXPECT_EQ("0x00001479", data["Newest Sequence Number"]);
  EXPECT_EQ("0x00000001", data["Oldest Sequence Number"]);
  EXPECT_EQ("0x0000146e", data["Clear Sequence Number"]);
  EXPECT_EQ("0x0000144e", data["Shutdown Sequence Number"]);
  EXPECT_EQ("0x0000144f", data["Reboot Sequence Number"]);
  EXPECT_EQ(Json({{"Ctrl", 0}, {"Status", "Success"}, {"Method", "EventLogInfo"}, {"Value", "Events"}}),
            data["Controller Properties"][0]);
  // Failing: the row with its text; the command fails.
  machine.addFault({{"port", 1}, {"opcode", "0x01040100"}, {"action", "status"}, {"status", 12}});
  doc = runJson("/c0 show eventloginfo", &status);
  EXPECT_EQ(255, status);
  EXPECT_EQ("GetEventLog failed", doc["Command Status"]["Detailed Status"][0]["ErrMsg"]);
}

// The clear: the row, the clear number past the newest, the next listing shows only the
// clear's own event, and the cleared records stay readable.
TEST_F(EventsCommand, DeleteThenListAgain) {
  EXPECT_EQ(0, run("/c0 delete events")) << printed;
  EXPECT_NE(std::string::npos, printed.find("DeleteEvents Events")) << printed;
  EXPECT_EQ(5242, log()["clear"]);
  EXPECT_EQ(0, run("/c0 show events"));
  EXPECT_EQ(std::vector<uint32_t>({5242}), printedSeqs(listing()));
  EXPECT_NE(std::string::npos, listing().find("Event Description: Event log cleared\n"));
  EXPECT_EQ(0, run("/c0 show events type=includedeleted"));
  const std::vector<uint32_t> all = printedSeqs(listing());
  ASSERT_GT(all.size(), 4000u);
  EXPECT_EQ(1u, all.front());
  EXPECT_EQ(5242u, all.back());
}

// Where the type listing starts, and that it leaves out the debug class.
TEST_F(EventsCommand, TypeListingsStartWhereTheirNumberSays) {
  struct Case {
    const char *command;
    uint32_t oldest, clear, shutdown, boot;
    uint32_t start;
  } cases[] = {{"/c0 show events", 100, 150, 120, 121, 150},
               {"/c0 show events type=sincereboot", 100, 150, 120, 121, 121},
               {"/c0 show events type=sinceshutdown", 100, 150, 120, 121, 120},
               {"/c0 show events type=includedeleted", 100, 150, 120, 121, 100},
               {"/c0 show events type=sincereboot", 100, 150, 20, 21, 100},
               {"/c0 show events", 100, 0, 20, 21, 100}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.command);
    setLog({{"newest", 400}, {"oldest", c.oldest}, {"clear", c.clear}, {"shutdown", c.shutdown},
            {"boot", c.boot}, {"entries", {entry(400, 1, 0, 0x20)}}});
    emu::startRequestTrace();
    EXPECT_EQ(0, run(c.command));
    const std::vector<emu::TracedRequest> trace = emu::requestTrace();
    const std::vector<uint32_t> starts = startsOf(trace, VX_DCMD_CTRL_EVENT_GET);
    ASSERT_FALSE(starts.empty());
    EXPECT_EQ(c.start, starts.front());
    for (const emu::TracedRequest &r : trace) {
      if (r.opcode == VX_DCMD_CTRL_EVENT_GET) {
        EXPECT_EQ(VX_EVT_BATCH_SIZE, r.dataLength);
      }
    }
    const std::vector<uint32_t> seqs = printedSeqs(listing());
    ASSERT_FALSE(seqs.empty());
    EXPECT_EQ(400u, seqs.back());
    EXPECT_EQ(std::string::npos, listing().find("Class: -2\n")) << "no debug records";
  }
}

// Each listing adds its response member before it runs and answers with its own row; a
// failed one with its own error text, the member still shown.
TEST_F(EventsCommand, EachListingHasItsMemberAndRow) {
  useFixture("events_cc_incon.json");
  struct Case {
    const char *command;
    const char *member;
    const char *row;
  } cases[] = {
      {"/c0 show events", "Events = GETEVENTS", "0 Success handleSuboption Events"},
      {"/c0 show events type=sincereboot", "Events = SINCEREBOOT", "0 Success handleSuboption Events"},
      {"/c0 show events type=sinceshutdown", "Events = SINCESHUTDOWN", "0 Success handleSuboption Events"},
      {"/c0 show events type=includedeleted", "Events = INCLUDEDELETED", "0 Success handleSuboption Events"},
      {"/c0 show events type=latest=3", "Latest Event: = 3", "0 Success GetLatest Latest Event"},
      {"/c0 show events type=ccincon vd=0,1", "CCINCON: = Event with Included VDs", "0 Success GetCCIncon CCINCON"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(0, run(c.command));
    EXPECT_NE(std::string::npos, printed.find(c.member)) << printed;
    EXPECT_NE(std::string::npos, printed.find(c.row)) << printed;
  }
  const Case failing[] = {
      {"/c0 show events type=sinceshutdown", "Events = SINCESHUTDOWN", "handleSuboption failed"},
      {"/c0 show events type=latest=3", "Latest Event: = 3", "Latest failed"},
      {"/c0 show events type=ccincon vd=0,1", "CCINCON: = Event with Included VDs",
       "handleGetCCInconSuboption failed"},
  };
  for (const Case &c : failing) {
    SCOPED_TRACE(c.command);
    machine.addFault({{"port", 1}, {"opcode", "0x01040100"}, {"action", "status"}, {"status", 12}, {"count", 1}});
    EXPECT_EQ(12, run(c.command));
    EXPECT_NE(std::string::npos, printed.find(c.member)) << printed;
    EXPECT_NE(std::string::npos, printed.find(c.row)) << printed;
  }
}

// A class filter keeps the classes named; the listing into a file leaves the console alone.
TEST_F(EventsCommand, FilterAndFile) {
  setLog({{"newest", 6}, {"oldest", 1}, {"clear", 1},
          {"entries", {entry(1, 1, 0, 1), entry(2, 2, 1, 1), entry(3, 3, 2, 1), entry(4, 4, 3, 1),
                       entry(5, 5, -1, 1), entry(6, 6, -2, 1)}}});
  EXPECT_EQ(0, run("/c0 show events filter=warning,fatal"));
  EXPECT_EQ(std::vector<uint32_t>({2, 4}), printedSeqs(listing()));
  EXPECT_EQ(0, run("/c0 show events"));
  EXPECT_EQ(std::vector<uint32_t>({1, 2, 3, 4, 5}), printedSeqs(listing()));

  EXPECT_EQ(0, run("/c0 show events type=sincereboot file=ev.txt"));
  EXPECT_EQ(std::string::npos, printed.find("seqNum")) << printed;
  const std::string once = readFile(machine.folder() + "/ev.txt");
  EXPECT_EQ(0u, once.find("\nAdapter: 0 - Number of Events : 5\n\n\n\nseqNum: 0x00000001\n")) << once;
  EXPECT_EQ(0, run("/c0 show events type=sincereboot file=ev.txt"));
  EXPECT_EQ(once + once, readFile(machine.folder() + "/ev.txt"));
  // A file that cannot be opened fails the listing.
  EXPECT_EQ(255, run("/c0 show events file=no/such/folder/ev.txt"));
  EXPECT_NE(std::string::npos, printed.find("handleSuboption failed")) << printed;
}

// The newest events, newest first, read backwards in batches of 128.
TEST_F(EventsCommand, LatestWalksBackwardsInBatches) {
  useFixture("events_300_fatal.json");
  struct Case {
    const char *command;
    std::vector<uint32_t> printed;  // empty: checked by count below
    size_t count;
    std::vector<uint32_t> starts;
  } cases[] = {
      {"/c0 show events type=latest=5 filter=fatal", {288, 199, 40}, 3, {173, 45, 1}},
      {"/c0 show events type=latest=0", {}, 0, {}},
      {"/c0 show events type=latest=2", {300, 299}, 2, {173}},
      {"/c0 show events type=latest=1000", {}, 300, {173, 45, 1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.command);
    emu::startRequestTrace();
    EXPECT_EQ(0, run(c.command)) << printed;
    EXPECT_EQ(c.starts, startsOf(emu::requestTrace(), VX_DCMD_CTRL_EVENT_GET));
    const std::vector<uint32_t> seqs = printedSeqs(listing());
    EXPECT_EQ(c.count, seqs.size());
    if (!c.printed.empty()) {
      EXPECT_EQ(c.printed, seqs);
    }
    if (c.printed.empty()) {
      for (size_t i = 1; i < seqs.size(); ++i) EXPECT_EQ(seqs[i - 1] - 1, seqs[i]);
    }
    EXPECT_NE(std::string::npos, printed.find("GetLatest Latest Event")) << printed;
  }
  // A log whose oldest is far above 128 is walked back to its oldest.
  setLog({{"newest", 1300}, {"oldest", 1000}, {"boot", 1000}});
  emu::startRequestTrace();
  EXPECT_EQ(0, run("/c0 show events type=latest=1000"));
  EXPECT_EQ(std::vector<uint32_t>({1173, 1045, 1000}), startsOf(emu::requestTrace(), VX_DCMD_CTRL_EVENT_GET));
  const std::vector<uint32_t> seqs = printedSeqs(listing());
  ASSERT_EQ(301u, seqs.size());
  EXPECT_EQ(1000u, seqs.back());
}

// Consistency-check inconsistencies: the heading, then each chosen drive's records, or the
// no-errors line; no virtual-drive record since the boot gives its own line.
TEST_F(EventsCommand, ConsistencyCheckListing) {
  useFixture("events_cc_incon.json");
  EXPECT_EQ(0, run("/c0 show events type=ccincon vd=3"));
  EXPECT_EQ("Adapter #0\n\nThere are no CC errors logged. \n\n", listing());
  setLog({{"newest", 50}, {"oldest", 1}, {"boot", 50}, {"entries", {entry(50, 1, 0, 0x20)}}});
  EXPECT_EQ(0, run("/c0 show events type=ccincon vd=0"));
  EXPECT_EQ("Adapter 0: No VD related event logged.\n", listing());
}

// Every virtual drive, as the all-value of the drive key selects them, in target-id order.
TEST_F(EventsCommand, ConsistencyCheckOfAllDrives) {
  useFixture("events_cc_incon.json");
  test_support::TestController controller;
  QenSasHwrCpController cp{controller.get(), nullptr};
  RaidManager::getInstance(controller.get())->initialize();
  CmdObject command;
  command.setTokenId(TOKEN_SHOW);
  command.addOption(TOKEN_OBJ_VD, std::to_string(TOKEN_OBJ_ALL));
  command.addOption(TOKEN_RAID_TYPE, "ccincon");
  SwEvtCp *events = SwEvtCp::create(7);
  ASSERT_NE(nullptr, events);
  testing::internal::CaptureStdout();
  EXPECT_EQ(0, events->handleGetCCInconSuboption(&cp, &command));
  std::fflush(stdout);
  const std::string text = testing::internal::GetCapturedStdout();
  delete events;
  EXPECT_EQ(0u, text.find("Adapter #0\n\n")) << text;
  // VD 0's records since the boot (not the one before it), then VD 1's; VD 3 has none.
  EXPECT_EQ(std::vector<uint32_t>({5210, 5212, 5211}), printedSeqs(text));
  EXPECT_NE(std::string::npos, text.find("Target Id: 1\nStrip: 10880\n")) << text;
}

// The media-error export into a new file, a second run, and the files it refuses.
TEST_F(EventsCommand, MediaErrorExport) {
  useFixture("events_media_errors.json");
  const std::string path = machine.folder() + "/pd.csv";
  EXPECT_EQ(0, run("/c0 show pdfailevents file=pd.csv")) << printed;
  const std::string first = readFile(path);
  EXPECT_EQ(0u, first.find(std::string(kSas) + "\n" + kHeader + "\n0x00001451,")) << first;
  EXPECT_EQ(6u, occurrences(first, "\n"));
  EXPECT_EQ(0, run("/c0 show pdfailevents file=pd.csv"));
  EXPECT_EQ(first, readFile(path)) << "nothing new, the last row not twice";
  // A new report after the last row is added on the next run.
  editController([](Json &c) {
    Json report = c["event_log"]["entries"][0];
    report["seq"] = 5250;
    c["event_log"]["entries"].push_back(report);
  });
  EXPECT_EQ(0, run("/c0 show pdfailevents file=pd.csv"));
  const std::string second = readFile(path);
  EXPECT_EQ(first, second.substr(0, first.size()));
  EXPECT_EQ(first.size(), second.find("0x00001482,", first.size()));

  struct Refusal {
    const char *name;
    std::string file;
    const char *command;
    const char *message;
  } refusals[] = {
      {"another controller", "500605b00a1b2c99\n" + std::string(kHeader) + "\n", "/c0 show pdfailevents file=pd.csv",
       "SasAddress present in the file is different"},
      {"an address this one only begins", std::string(kSas) + "0\n" + kHeader + "\n",
       "/c0 show pdfailevents file=pd.csv", "SasAddress present in the file is different"},
      {"no header", std::string(kSas) + "\n", "/c0 show pdfailevents file=pd.csv", "GetEventLog failed"},
      {"seven lines before the header", std::string(kSas) + "\na\nb\nc\nd\ne\nf\n" + kHeader + "\n",
       "/c0 show pdfailevents file=pd.csv", "File read Error"},
      {"sequence number past the newest", "", "/c0 show pdfailevents lastseqnum=5251",
       "Error in the SeqNum input"},
  };
  for (const Refusal &r : refusals) {
    SCOPED_TRACE(r.name);
    writeText(path, r.file);
    EXPECT_EQ(25, run(r.command)) << printed;
    EXPECT_NE(std::string::npos, printed.find(r.message)) << printed;
    EXPECT_EQ(r.file, readFile(path)) << "the file is left as it was";
  }
}

// Resuming: the last row's number in a long file, a file holding only its head, a lastseqnum
// over rows already there, and a file made on a controller with nothing to report.
TEST_F(EventsCommand, MediaErrorResume) {
  useFixture("events_media_errors.json");
  const std::string path = machine.folder() + "/pd.csv";
  std::string head = std::string(kSas) + "\n" + kHeader + "\n";
  writeText(path, head);
  EXPECT_EQ(0, run("/c0 show pdfailevents file=pd.csv"));
  EXPECT_EQ(4u, occurrences(readFile(path), "\n0x0000")) << "from the oldest";

  // Rows older than the log's, padding the file past 1024 bytes: the resume reads its tail.
  std::string old = head;
  for (int i = 0; i < 20; ++i) old += "0x00000010,x" + std::string(150, ',') + "\n";
  old += "0x0000146e,x" + std::string(150, ',') + "\n";
  writeText(path, old);
  EXPECT_EQ(0, run("/c0 show pdfailevents file=pd.csv"));
  const std::string resumed = readFile(path).substr(old.size());
  EXPECT_EQ(2u, occurrences(resumed, "0x0000")) << resumed;
  EXPECT_EQ(0u, resumed.find("0x00001478,")) << resumed;

  // lastseqnum over rows already there: from that number, nothing left out.
  writeText(path, old);
  EXPECT_EQ(0, run("/c0 show pdfailevents lastseqnum=5230 file=pd.csv"));
  EXPECT_EQ(0u, readFile(path).substr(old.size()).find("0x0000146e,"));

  // Nothing to report: the file still gets its head, and the next run takes it.
  editController([](Json &c) {
    for (Json &e : c["event_log"]["entries"]) e["code"] = 544;
  });
  std::remove(path.c_str());
  EXPECT_EQ(0, run("/c0 show pdfailevents file=pd.csv"));
  EXPECT_EQ(head + "There are no Drive Media errors logged. \n\n", readFile(path));
  EXPECT_EQ(0, run("/c0 show pdfailevents file=pd.csv")) << printed;
}

// A report numbered 0 is exported: no number counts as already written in a new file.
TEST_F(EventsCommand, ReportNumberedZeroIsExported) {
  useFixture("events_media_errors.json");
  editController([](Json &c) {
    Json report = c["event_log"]["entries"][0];
    report["seq"] = 0;
    c["event_log"] = {{"newest", 3}, {"oldest", 0}, {"entries", {report}}};
  });
  EXPECT_EQ(0, run("/c0 show pdfailevents file=pd.csv"));
  EXPECT_NE(std::string::npos, readFile(machine.folder() + "/pd.csv").find("\n0x00000000,")) << printed;
}

// lastoneday keeps the reports of the last 86400 seconds and those stamped since the boot.
TEST_F(EventsCommand, MediaErrorsOfTheLastDay) {
  useFixture("events_media_errors.json");
  // The controller clock of now, as the host's local time counts it.
  time_t now = std::time(nullptr);
  struct tm local = *std::localtime(&now);
  struct tm base = {};
  base.tm_year = 100;
  base.tm_mday = 1;
  const uint32_t stampNow = static_cast<uint32_t>(std::mktime(&local) - std::mktime(&base));
  editController([&](Json &c) {
    Json &entries = c["event_log"]["entries"];
    entries[0]["time"] = stampNow - 86400 - 3600;  // too old
    entries[1]["time"] = stampNow - 86400 + 3600;
    entries[2]["time"] = stampNow - 60;
  });
  EXPECT_EQ(0, run("/c0 show pdfailevents lastoneday"));
  EXPECT_EQ(std::vector<uint32_t>({5230, 5240, 5249}), printedSeqs(listing()));
}

// The CSV file reads back with a real CSV reader: 43 columns a row, the drive's comma kept in
// its cell and its formula neutralised.
TEST_F(EventsCommand, CsvReadsBackWithPython) {
  useFixture("events_media_errors.json");
  EXPECT_EQ(0, run("/c0 show pdfailevents file=pd.csv"));
  if (std::system("python3 -c 'import csv' 2>/dev/null") != 0) GTEST_SKIP() << "no python3";
  const std::string script =
      "import csv,sys\n"
      "rows=list(csv.reader(open(sys.argv[1],newline='')))\n"
      "print(len(rows[0]), ' '.join(str(len(r)) for r in rows[2:]))\n"
      "r=[r for r in rows[2:] if r[0]=='0x00001478'][0]\n"
      "print(r[2]+'|'+r[3]+'|'+r[4])\n";
  writeText(machine.folder() + "/read.py", script);
  const std::string command = "python3 " + machine.folder() + "/read.py " + machine.folder() + "/pd.csv";
  FILE *pipe = popen(command.c_str(), "r");
  ASSERT_NE(nullptr, pipe);
  std::string out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  EXPECT_EQ(0, pclose(pipe));
  EXPECT_EQ("1 43 43 43 43\n'=SUM|VX-HD,4000 \"Q\"|7RG0A00Q\n", out);
}

// The firmware's answers: a count with status 35 still counts, a list claiming more records
// than it holds is taken for what it holds, and each failing request fails its listing.
TEST_F(EventsCommand, FirmwareFaults) {
  useFixture("events_300_fatal.json");
  // A count answered with status 35 is no failure; the transport hands back no data with a
  // status other than 0, so the count stays as it was set before the request (0).
  machine.addFault({{"port", 1}, {"opcode", "0x01040400"}, {"action", "reply"}, {"status", 35},
                    {"data", "2c010000"}, {"count", 2}});
  EXPECT_EQ(0, run("/c0 show events type=includedeleted file=ev.txt")) << printed;
  const std::string file = readFile(machine.folder() + "/ev.txt");
  EXPECT_EQ(0u, file.find("\nAdapter: 0 - Number of Events : 0\n\n")) << file;
  EXPECT_GT(occurrences(file, "seqNum"), 200u);
  EXPECT_EQ(0, run("/c0 show events type=latest=2"));
  EXPECT_TRUE(printedSeqs(listing()).empty());
  // A batch claiming 200 records in a 128-record reply: 128 of them.
  machine.addFault({{"port", 1}, {"opcode", "0x01040300"}, {"action", "reply"}, {"fill", 0},
                    {"data", "c8000000"}, {"count", 1}});
  EXPECT_EQ(0, run("/c0 show events type=includedeleted"));
  EXPECT_EQ(128u, printedSeqs(listing()).size())
      << "the made-up batch's 128 empty records; a batch that does not move on ends the walk";
  // A reply cut after two records: those two, then the walk ends where the rest reads empty.
  machine.addFault({{"port", 1}, {"opcode", "0x01040300"}, {"action", "short"},
                    {"length", 8 + 2 * 256}, {"count", 1}});
  EXPECT_EQ(0, run("/c0 show events type=includedeleted"));
  const std::vector<uint32_t> cut = printedSeqs(listing());
  ASSERT_EQ(128u, cut.size());
  EXPECT_EQ(1u, cut[0]);
  EXPECT_EQ(0u, cut[2]);
  struct Case {
    const char *command;
    const char *opcode;
    int status;
  } cases[] = {{"/c0 show events", "0x01040100", 12},
               {"/c0 show events", "0x01040400", 255},
               {"/c0 show events", "0x01040300", 12},
               {"/c0 show events type=latest=3", "0x01040300", 12},
               {"/c0 show events type=ccincon vd=0", "0x01040300", 12},
               {"/c0 show pdfailevents", "0x01040300", 25},
               {"/c0 show pdfailevents", "0x01040400", 25},
               {"/c0 delete events", "0x01040200", 12}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.opcode);
    machine.addFault({{"port", 1}, {"opcode", c.opcode}, {"action", "status"}, {"status", 12}, {"count", 1}});
    EXPECT_EQ(c.status, run(c.command)) << printed;
    EXPECT_NE(std::string::npos, printed.find("Status = Failure")) << printed;
  }
}

// A count the firmware inflates never sizes the collected list beyond the log.
TEST_F(EventsCommand, InflatedCountIsBounded) {
  useFixture("events_media_errors.json");
  machine.addFault({{"port", 1}, {"opcode", "0x01040400"}, {"action", "reply"}, {"data", "ffffff7f"},
                    {"count", 1}});
  emu::startRequestTrace();
  EXPECT_EQ(0, run("/c0 show pdfailevents"));
  size_t asked = 0;
  for (const emu::TracedRequest &r : emu::requestTrace()) {
    if (r.opcode == VX_DCMD_CTRL_EVENT_GET) asked += (r.dataLength - 8) / 256;
  }
  EXPECT_LE(asked, 151u) << "the 151 records from 5100 to 5250";
  EXPECT_EQ(4u, printedSeqs(listing()).size());
}

namespace {

// The processor with its response data in reach.
class OpenEvtCp : public SwEvtCp {
 public:
  OpenEvtCp() : SwEvtCp(7) {}
  ::json::Object &data() { return *responseData; }
};

} // namespace

// Under the OEM terms the sequence numbers read as eight decimal digits, and a CSV file with
// the "Bay Number" header an earlier run wrote is taken again (and the other header is not).
TEST_F(EventsCommand, OemTermsInformationAndCsvHeader) {
  useFixture("events_media_errors.json");
  test_support::TestController controller;
  QenSasHwrCpController cp{controller.get(), nullptr};
  CmdObject command;
  command.setTokenId(TOKEN_SHOW);
  command.addOption(TOKEN_FILEPATH, machine.folder() + "/pd.csv");
  std::string bayHeader = kHeader;
  bayHeader.replace(bayHeader.size() - std::strlen("Slot Number"), std::string::npos, "Bay Number");
  writeText(machine.folder() + "/pd.csv", std::string(kSas) + "\n" + bayHeader + "\n");

  altTerminology = true;
  OpenEvtCp events;
  const int32_t info = events.handleGetEventLogSuboption(&cp, &command);
  const Json data = command_test::toJson(events.data());
  OpenEvtCp exporter;
  const int32_t exported = exporter.handleGetPDFailEventLogSuboption(&cp, &command);
  altTerminology = false;
  OpenEvtCp plain;
  const int32_t refused = plain.handleGetPDFailEventLogSuboption(&cp, &command);

  EXPECT_EQ(0, info);
  EXPECT_EQ("00005250", data["Newest Sequence Number"]);
  EXPECT_EQ("00005100", data["Oldest Sequence Number"]);
  EXPECT_EQ(0, exported);
  EXPECT_EQ(4u, occurrences(readFile(machine.folder() + "/pd.csv"), "\n0x0000"));
  EXPECT_EQ(-1, refused) << "the header of the other wording is no header";
}

}  // namespace events_cmd_test
