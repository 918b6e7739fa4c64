// The driver's RTT log copied into a file: the file name made safe from the driver's name
// text, the chunks read to the last, and the driver's logging turned on again on every way
// out, after a snapdump download (one controller) and for every port (get rttdump).
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/events/rtt_dump.h"
#include "commands/events/system_get_cp.h"
#include "emu/emulator.h"
#include "emu/generated_data.h"
#include "emu/request_trace.h"
#include "tests/commands/command_run.h"
#include "wire/vki/ctrl_dumps.h"
#include "wire/vki/opcodes.h"

namespace rtt_dump_test {

namespace {

using Json = nlohmann::json;

using test_support::fileText;

// Builds the log text a dump must carry: the emulator's own generator, run with the seed and size
// that the port's rtt entry holds. Tests compare it with the file from byte 128 on, behind the
// header.
std::string logBytes(uint64_t seed, size_t size) {
  std::string log(size, '\0');
  emu::generatedBytes(seed, true, 0, reinterpret_cast<uint8_t *>(&log[0]), size);
  return log;
}

// Fixture that shapes the emulated machine's JSON before a command and looks at the dump files and
// the port's rtt entry after it. Array index 1 of "ports" is the built-in controller on port 1, so
// ports[1] and setRtt(1, ...) reach the same entry.
class RttDumpRun : public command_test::CommandRun {
 protected:
  void SetUp() override {
    CommandRun::SetUp();
    // No snapdumps: a download is the RTT dump alone.
    editController([](Json &c) { c["snapdump"]["entries"] = Json::array(); });
  }
  // Replaces the port's whole rtt object, so a member left out of the new one is gone, and an
  // erased object comes back. A port number that no entry has changes nothing.
  void setRtt(uint32_t port, const Json &rtt) {
    machine.edit([&](Json &m) {
      for (Json &p : m["ports"]) {
        if (p["port"] == port) p["rtt"] = rtt;
      }
    });
  }
  // A second RAID controller of the built-in kind on the port.
  void addController(uint32_t port, const Json &rtt) {
    machine.edit([&](Json &m) {
      // The copy is taken by value before anything is appended, since growing the array may move
      // its elements. Port 4 gets bus 44, which keeps its PCI address apart from the original's,
      // and its place at the end puts it after port 1 in the dump order.
      Json copy = m["ports"][1];
      copy["port"] = port;
      copy["pci"]["bus"] = 40 + port;
      copy["rtt"] = rtt;
      m["ports"].push_back(copy);
    });
  }
  Json rttOf(uint32_t port) {
    const Json state = machine.state();
    for (const Json &p : state["ports"]) {
      if (p["port"] == port) return p.value("rtt", Json());
    }
    return Json();
  }
  // Lists the files whose names begin with Rttdump_ in the machine's folder. A directory walk has
  // no fixed order, so the names are sorted: Rttdump_second_1_ comes before Rttdump_vxraid_0_ by
  // the letter s, not by the number.
  std::vector<std::string> dumps() {
    std::vector<std::string> names;
    for (const auto &f : std::filesystem::directory_iterator(machine.folder())) {
      const std::string name = f.path().filename().string();
      if (name.rfind("Rttdump_", 0) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  void removeDumps() {
    for (const std::string &name : dumps()) std::filesystem::remove(machine.folder() + "/" + name);
  }
  // A made-up chunk on the port: its length and flag, the payload bytes all 0x5A.
  void forgeChunk(uint32_t port, uint32_t length, uint32_t flag, int after = 0) {
    uint8_t head[8];
    std::memcpy(head, &length, 4);
    std::memcpy(head + 4, &flag, 4);
    Json fault = test_support::replyFault(port, VX_DRIVER_CTRL_RTT_LOG_READ, head, sizeof head);
    // Mailbox byte 0 tells the two uses of this opcode apart: 0 reads the header, 1 reads a chunk.
    // Matching on 1 lets the header come from the emulated driver, with the total that setRtt
    // gave.
    fault["mailbox"] = {{"0", 1}};
    fault["fill"] = 0x5A;
    // With after = 1 the first chunk is still the driver's own and the forged one follows it; 0
    // forges from the first chunk on.
    if (after > 0) fault["after"] = after;
    machine.addFault(fault);
  }
  // Counts the traced chunk reads, leaving out the header read, which has 0 in mailbox byte 0.
  // Callers ask before they stop the trace.
  static int chunkReads() {
    int reads = 0;
    for (const emu::TracedRequest &r : emu::requestTrace()) {
      if (r.opcode == VX_DRIVER_CTRL_RTT_LOG_READ && r.mailbox[0] == 1) ++reads;
    }
    return reads;
  }
};

}  // namespace

// Letters, digits, the hyphen and the underscore stay; other characters become one underscore
// apiece, so ../../x turns into six underscores and x. A zero byte ends the name early, and 80
// letters are cut to 43.
TEST(RttDumpName, KeepsOnlySafeCharactersOfItsFieldCutTo43) {
  struct Case {
    std::string field;
    std::string name;
  };
  const Case cases[] = {
      {"vxraid", "vxraid"},
      {"Drv-2_A", "Drv-2_A"},
      {"../../x", "______x"},
      {"C:\\logs\\a b.rtt", "C__logs_a_b_rtt"},
      {std::string("ok\0hidden", 9), "ok"},
      {"", ""},
      {std::string(80, 'n'), std::string(43, 'n')},
  };
  for (const Case &c : cases) {
    char field[68] = {};
    std::memcpy(field, c.field.data(), std::min(c.field.size(), sizeof field));
    EXPECT_EQ(c.name, RttDump::safeName(field, sizeof field)) << c.field;
  }
  // A field without a terminator ends at its end, never in the bytes after it.
  const char bytes[] = "abcdefghijXYZ";
  EXPECT_EQ("abcdefghij", RttDump::safeName(bytes, 10));
}

TEST_F(RttDumpRun, FollowsADownloadWithTheWholeLogAndTheLoggingBackOn) {
  emu::startRequestTrace();
  ASSERT_EQ(0, run("/c0 get snapdump id=all")) << printed;
  EXPECT_EQ(3, chunkReads()) << "32760, 32760 and 4480 bytes";
  emu::stopRequestTrace();
  const std::vector<std::string> files = dumps();
  ASSERT_EQ(1u, files.size());
  EXPECT_EQ(0u, files[0].find("Rttdump_vxraid_0_2")) << files[0];
  const std::string dump = fileText(machine.folder() + "/" + files[0]);
  ASSERT_EQ(128u + 70000u, dump.size());
  EXPECT_EQ(logBytes(11, 70000), dump.substr(128));
  RttLogHeader header;
  std::memcpy(&header, dump.data(), sizeof header);
  EXPECT_STREQ("vxraid", header.name);
  EXPECT_EQ(70000, header.total_size);
  EXPECT_GE(header.time.year, 2024);
  EXPECT_EQ(1, rttOf(1)["logging"]);
}

TEST_F(RttDumpRun, TheDriversNameNeverLeadsOutOfTheWorkingDirectory) {
  setRtt(1, {{"name", "../../x"}, {"size", 10}, {"seed", 2}});
  ASSERT_EQ(0, run("/c0 get snapdump id=all")) << printed;
  const std::vector<std::string> files = dumps();
  // dumps() looks in the machine's folder alone, so one file found here shows that the name did
  // not lead elsewhere.
  ASSERT_EQ(1u, files.size());
  EXPECT_EQ(0u, files[0].find("Rttdump_______x_0_")) << files[0];
  for (const char *bad : {"/", ":", ".."}) {
    EXPECT_EQ(std::string::npos, files[0].substr(0, files[0].size() - 4).find(bad)) << files[0];
  }
}

TEST_F(RttDumpRun, ChunksEndAtTheTotalOrTheLastFlag) {
  struct Case {
    const char *name;
    uint32_t size;       // the log's total
    uint32_t forged;     // 0: the driver's own chunks; else every chunk this long
    uint32_t flag;       // and with this flag
    int reads;
    size_t fileSize;
  };
  // File size is the 128-byte header plus the bytes read. A total of 50 with a chunk of 100 gives
  // 228: the chunk is written whole, not cut to the total. A total of 200 needs two such chunks
  // and gives 328.
  const Case cases[] = {
      {"AnEmptyLogStillTakesOneRead", 0, 0, 0, 1, 128},
      {"TheLastFlagEndsAtOnce", 70000, 100, kRttChunkLast, 1, 228},
      {"AChunkPastTheTotalEndsIt", 50, 100, 0, 1, 228},
      {"TheTotalUsedUpEndsIt", 200, 100, 0, 2, 328},
  };
  for (const Case &c : cases) {
    // A forged chunk has no count and would go on answering in the next case, so the faults are
    // cleared first.
    machine.edit([](Json &m) { m["faults"] = Json::array(); });
    setRtt(1, {{"name", "vxraid"}, {"size", c.size}, {"seed", 3}});
    if (c.forged != 0) forgeChunk(1, c.forged, c.flag);
    removeDumps();
    emu::startRequestTrace();
    EXPECT_EQ(0, run("/c0 get snapdump id=all")) << c.name << printed;
    EXPECT_EQ(c.reads, chunkReads()) << c.name;
    emu::stopRequestTrace();
    ASSERT_EQ(1u, dumps().size()) << c.name;
    EXPECT_EQ(c.fileSize, fileText(machine.folder() + "/" + dumps()[0]).size()) << c.name;
  }
}

TEST_F(RttDumpRun, EveryFailureReportsItsStepAndTurnsTheLoggingBackOn) {
  struct Case {
    const char *name;
    Json fault;   // null: a port without the log
    const char *message;
  };
  // A one-time fault that matches the opcode and mailbox byte 0. With count 1 it is used up by the
  // failing step, so a later request of the same kind, such as a further write of the parameters,
  // is answered normally.
  auto failing = [](uint32_t code, uint8_t action, int status) {
    return Json{{"opcode", code}, {"mailbox", {{"0", action}}}, {"action", "status"},
                {"status", status}, {"count", 1}};
  };
  const Case cases[] = {
      {"NoLog", Json(), "RTTdump Feature not supported"},
      {"ParamsUnwritable", failing(VX_DRIVER_CTRL_RTT_PARAMS_RW, 1, 4), "RTT Log params write error"},
      {"HeaderUnreadable", failing(VX_DRIVER_CTRL_RTT_LOG_READ, 0, 4), "RTT Log read error"},
      // The file was made before: no half of it is left.
      {"ChunkUnreadable", failing(VX_DRIVER_CTRL_RTT_LOG_READ, 1, 4), "RTT Log read error"},
  };
  for (const Case &c : cases) {
    machine.edit([](Json &m) { m["faults"] = Json::array(); });
    if (c.fault.is_null()) {
      machine.edit([](Json &m) { m["ports"][1].erase("rtt"); });
    } else {
      // Brings back the entry that the first case erased, with logging at 1 as the state the run
      // has to return to.
      setRtt(1, {{"name", "vxraid"}, {"size", 70000}, {"seed", 3}, {"logging", 1}});
      machine.addFault(c.fault);
    }
    removeDumps();
    int status = 0;
    const Json doc = runJson("/c0 get snapdump id=all", &status);
    EXPECT_EQ(255, status) << c.name;
    const Json rows = doc["Command Status"]["Detailed Status"];
    ASSERT_FALSE(rows.empty()) << c.name << printed;
    EXPECT_EQ("Get RTTdump", rows.back()["Ctrl_Prop"]) << c.name;
    EXPECT_EQ(c.message, rows.back()["ErrMsg"]) << c.name;
    EXPECT_EQ(0u, dumps().size()) << c.name;
    if (!c.fault.is_null()) {
      EXPECT_EQ(1, rttOf(1)["logging"]) << c.name;
    }
  }
}

TEST_F(RttDumpRun, ForgedChunkLengthsEndTheDumpWithoutAHang) {
  struct Case {
    const char *name;
    uint32_t length;
    uint32_t flag;
    int after;
  };
  // 40000 claims more than the 32760 bytes a full chunk brings. A length of 0 without the last
  // flag adds nothing towards the 70000 total, so a reader that just counted bytes would ask
  // forever; both must end as a read error.
  const Case cases[] = {{"PastThePayload", 40000, 0, 0},
                        {"NothingBeforeTheLast", 0, 0, 0},
                        {"NothingAfterAGoodChunk", 0, 0, 1}};
  for (const Case &c : cases) {
    machine.edit([](Json &m) { m["faults"] = Json::array(); });
    setRtt(1, {{"name", "vxraid"}, {"size", 70000}, {"seed", 3}});
    forgeChunk(1, c.length, c.flag, c.after);
    removeDumps();
    int status = 0;
    const Json doc = runJson("/c0 get snapdump id=all", &status);
    EXPECT_EQ(255, status) << c.name;
    EXPECT_EQ("RTT Log read error", doc["Command Status"]["Detailed Status"].back()["ErrMsg"])
        << c.name;
    EXPECT_TRUE(dumps().empty()) << c.name << ": no half of a dump";
    EXPECT_EQ(1, rttOf(1)["logging"]) << c.name;
  }
}

TEST_F(RttDumpRun, EveryPortIsDumpedIntoItsOwnNumberedFile) {
  // Port 4 is second in the machine and gets number 1. The two seeds and sizes show that each file
  // holds its own port's log.
  addController(4, {{"name", "second"}, {"size", 5000}, {"seed", 8}});
  emu::resetEmulatorStats();
  int status = -1;
  const Json doc = runJson("get rttdump", &status);
  EXPECT_EQ(0, status) << printed;
  EXPECT_EQ("Success", doc["Command Status"]["Status"]);
  const std::vector<std::string> files = dumps();
  ASSERT_EQ(2u, files.size());
  EXPECT_EQ(0u, files[0].find("Rttdump_second_1_")) << files[0];
  EXPECT_EQ(0u, files[1].find("Rttdump_vxraid_0_")) << files[1];
  EXPECT_EQ(logBytes(8, 5000), fileText(machine.folder() + "/" + files[0]).substr(128));
  EXPECT_EQ(logBytes(11, 70000), fileText(machine.folder() + "/" + files[1]).substr(128));
  // Ports open shared: the transport and other programs use them meanwhile.
  EXPECT_EQ(0u, emu::emulatorStats().exclusiveOpens);
  EXPECT_EQ(1, rttOf(1)["logging"]);
  EXPECT_EQ(1, rttOf(4)["logging"]);
}

TEST_F(RttDumpRun, AFailedPortIsReportedAndItsFileNeverOverwritten) {
  // Both ports carry the same name, so the name text cannot keep their files apart; the number has
  // to.
  addController(4, {{"name", "vxraid"}, {"size", 5000}, {"seed", 8}});
  // Port 1 fails after its file was made, which goes; port 4 still gets a number of its own.
  machine.addFault({{"port", 1}, {"opcode", VX_DRIVER_CTRL_RTT_LOG_READ}, {"mailbox", {{"0", 1}}},
                    {"action", "status"}, {"status", 4}});
  int status = 0;
  Json doc = runJson("get rttdump", &status);
  EXPECT_EQ(255, status);
  EXPECT_EQ("Getting rttdump at least from one controller is failed", doc["Command Status"]["Description"]);
  // Status 4 comes back as ErrCode with the firmware's text for it. The text is pasted into JSON
  // source unescaped, so it must hold no quotation mark or backslash.
  EXPECT_EQ(Json::parse(R"([{"Ctrl ID": 0, "ErrCode": 4, "Status": "Failure", "ErrMsg": ")" +
                        VWCliRootCp::getfwerrordescription(4) + R"("}])"),
            doc["Command Status"]["Detailed Status"]);
  std::vector<std::string> files = dumps();
  ASSERT_EQ(1u, files.size());
  EXPECT_EQ(0u, files[0].find("Rttdump_vxraid_1_"));
  EXPECT_EQ(logBytes(8, 5000), fileText(machine.folder() + "/" + files[0]).substr(128));
  EXPECT_EQ(1, rttOf(1)["logging"]);

  // A port without the log makes no file: the next one takes the number.
  machine.edit([](Json &m) {
    m["faults"] = Json::array();
    m["ports"][1].erase("rtt");
  });
  removeDumps();
  doc = runJson("get rttdump", &status);
  EXPECT_EQ(255, status);
  EXPECT_EQ(Json::parse(R"([{"Ctrl ID": 0, "ErrCode": 2, "Status": "Failure",
                             "ErrMsg": "RTTdump Feature not supported"}])"),
            doc["Command Status"]["Detailed Status"]);
  files = dumps();
  ASSERT_EQ(1u, files.size());
  EXPECT_EQ(0u, files[0].find("Rttdump_vxraid_0_"));
}

TEST_F(RttDumpRun, PortsThatDoNotAnswerTheProbeArePassedOver) {
  addController(4, {{"name", "second"}, {"size", 10}, {"seed", 8}});
  // A port whose probe is answered busy gives neither a failure row nor a number, unlike a port
  // without a log, which is reported with code 2.
  machine.addFault({{"port", 1}, {"opcode", VX_DRIVER_CTRL_PROBE}, {"action", "busy"}});
  int status = -1;
  const Json doc = runJson("get rttdump", &status);
  EXPECT_EQ(0, status) << printed;
  EXPECT_FALSE(doc["Command Status"].contains("Detailed Status"));
  const std::vector<std::string> files = dumps();
  ASSERT_EQ(1u, files.size());
  EXPECT_EQ(0u, files[0].find("Rttdump_second_0_"));
}

TEST_F(RttDumpRun, WithoutTheRttdumpWordNothingIsDone) {
  SystemGetCp processor(0);
  CmdObject command;
  emu::resetEmulatorStats();
  // An empty command ends with 0 and opens no device, so the null first argument is enough here.
  EXPECT_EQ(0, processor.process(nullptr, &command));
  EXPECT_EQ(0u, emu::emulatorStats().opens);
  for (uint16_t kind : {7, 15}) EXPECT_EQ(nullptr, SystemGetCp::create(kind));
  CommandProcessor *made = SystemGetCp::create(0);
  EXPECT_NE(nullptr, dynamic_cast<SystemGetCp *>(made));
  delete made;
}

}  // namespace rtt_dump_test
