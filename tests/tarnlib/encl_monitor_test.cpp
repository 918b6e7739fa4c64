// The enclosure-fault monitor against the emulated IT adapter's enclosure: each change of a
// supply, fan or temperature sensor between two scans becomes its library event, once
// (temperature conditions at every scan while they last), and a failed read keeps the baseline.
// The scans run directly, and on the monitor's own thread as the emulated clock moves on.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "tarnlib/copy_trait.h"
#include "tarnlib/encl_monitor.h"
#include "tarnlib/library.h"
#include "tarnlib/tarnlib.h"
#include "tests/core/output_test_support.h"
#include "tests/support/emulated_machine.h"
#include "tests/tarnlib/fake_adapter_support.h"
#include "wire/vki/vx_evt.h"

namespace encl_monitor_test {

namespace {

using nlohmann::json;
using tarnlib::Ir3Copy;
using tarnlib::ItCopy;

using tarnlib_test::kIt;

// One raised event cut down to what the tables below compare: its code, and the element number
// taken from bytes 4 to 7 of its arguments. Elements count from 0 within their own kind, so a
// supply and a sensor can both be element 0.
struct Seen {
  uint32_t code;
  uint32_t element;
};

// Changes the SES elements of an enclosure of the IT adapter (port 2).
void editSesOf(test_support::EmulatedMachine &machine, size_t enclosure, const std::function<void(json &)> &change) {
  // The json operator[] on a mutable value creates what is missing, so a wrong enclosure index or
  // key adds an entry instead of failing. The change gets the live "ses" object, and assigning a
  // key there replaces that whole list of elements.
  machine.edit([&](json &m) {
    for (json &p : m["ports"]) {
      if (p.value("port", -1) == 2) change(p["adapter"]["enclosures"][enclosure]["ses"]);
    }
  });
}

// When no port or drive matches, nothing changes and nothing is reported; the test then fails
// later, on the event that does not come.
void setDriveRevision(test_support::EmulatedMachine &machine, int port, int deviceId, const char *revision) {
  machine.edit([&](json &m) {
    for (json &p : m["ports"]) {
      if (p.value("port", -1) != port) continue;
      for (json &d : p["adapter"]["drives"]) {
        if (d.value("device_id", 0) == deviceId) d["revision"] = revision;
      }
    }
  });
}

// The four bytes are copied out because args is a byte array with no promise of alignment for a
// uint32_t. The same bytes are read whatever the event's argument type, so a microcode event also
// yields an element, which the thread test expects to be 0.
std::vector<Seen> seenOf(const std::vector<VX_EVT_DETAIL> &records) {
  std::vector<Seen> out;
  for (const VX_EVT_DETAIL &r : records) {
    uint32_t element;
    std::memcpy(&element, r.args + 4, sizeof element);
    out.push_back({r.code, element});
  }
  return out;
}

// Compares number, order, code and element. The ASSERT leaves just this helper, not the test that
// called it, so a test that goes on to index the records must assert their count itself.
void expectSeenIn(const std::vector<Seen> &expected, const std::vector<VX_EVT_DETAIL> &records, const std::string &what) {
  const std::vector<Seen> got = seenOf(records);
  ASSERT_EQ(expected.size(), got.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(expected[i].code, got[i].code) << what << " #" << i;
    EXPECT_EQ(expected[i].element, got[i].element) << what << " #" << i;
  }
}

// Runs the scans on the test's own thread. The fixture writes no ini file, and without one the IT
// copy starts no monitor thread that could scan in between. The machine is a member, so it is
// built before SetUp and still stands while TearDown closes the library.
class EnclosureMonitor : public ::testing::Test {
 protected:
  void SetUp() override {
    TL_CTRL_LIST_S list = {};
    // Discovery makes the baselines and the disks' firmware records.
    ASSERT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(ProcessLibCommandIT, &list));
  }
  void TearDown() override { tarnlib_test::exitLibrary(ProcessLibCommandIT); }
  void editSes(const std::function<void(json &)> &change) { editSesOf(machine, 0, change); }
  // One scan; the events it raised.
  std::vector<VX_EVT_DETAIL> scan() {
    tarnlib::scanEnclosureFaults<ItCopy>();
    // The buffer has room for a controller's full list and is then cut to the number copied. A
    // scan without changes is expected to come back empty even right after one that raised events,
    // so the list holds the latest scan's events and not a growing history.
    std::vector<VX_EVT_DETAIL> records(tarnlib::TL_LIB_EVENTS_PER_CTRL);
    const uint32_t n = tarnlib::copyLibraryEvents<ItCopy>(0, records.data(), tarnlib::TL_LIB_EVENTS_PER_CTRL, nullptr);
    records.resize(n);
    return records;
  }
  static void expectSeen(const std::vector<Seen> &expected, const std::vector<VX_EVT_DETAIL> &records,
                         const char *what) {
    expectSeenIn(expected, records, what);
  }

  test_support::EmulatedMachine machine;
};

}  // namespace

TEST_F(EnclosureMonitor, AnUnchangedEnclosureRaisesNothing) {
  // The first scan compares with the baseline that discovery made, the second with what the first
  // scan left behind; a difference stored by either would show up as an event.
  EXPECT_TRUE(scan().empty());
  EXPECT_TRUE(scan().empty());
}

TEST_F(EnclosureMonitor, ASupplyFailureRaisesOneCriticalEvent) {
  // The assignment replaces the whole list, so the healthy second supply is written out as an
  // empty object. Without it the number of supplies would change as well.
  editSes([](json &s) { s["power_supplies"] = json::array({json{{"fail", true}}, json::object()}); });
  const std::vector<VX_EVT_DETAIL> first = scan();
  expectSeen({{171, 0}}, first, "failed");
  ASSERT_EQ(1u, first.size());
  const VX_EVT_DETAIL &r = first[0];
  EXPECT_EQ(2, r.eventClass);
  EXPECT_EQ(0x0004, r.locale);
  EXPECT_EQ(23, r.argType);
  char expected[64];
  // The expected text is built from the record's own args[2], the enclosure index, so this checks
  // that description and arguments agree without fixing the index itself.
  std::snprintf(expected, sizeof expected, "Enclosure %x power supply 0 failed", r.args[2]);
  EXPECT_STREQ(expected, r.description);
  uint16_t enclDeviceId;
  // The first two argument bytes hold the enclosure's device id.
  std::memcpy(&enclDeviceId, r.args, sizeof enclDeviceId);
  EXPECT_NE(0xFFFF, enclDeviceId);
  EXPECT_TRUE(scan().empty()) << "a lasting failure is reported once";
}

TEST_F(EnclosureMonitor, EachChangeRaisesItsEvent) {
  // The cases run in order on one machine, and each starts from the state the one before left, so
  // they cannot be reordered. The machine starts with three fans: a list of two removes element 2
  // (170), and the next list of three brings it back (169).
  struct Case {
    const char *what;
    std::function<void(json &)> change;
    std::vector<Seen> expected;
  };
  const Case cases[] = {
      {"a fan pulled out", [](json &s) { s["fans"] = json::array({json::object(), json::object()}); }, {{170, 2}}},
      {"the fan back, switched off", [](json &s) {
         // A fan that comes back already switched off raises just the insertion event; its off
         // state becomes part of the baseline that the next case is compared with.
         s["fans"] = json::array({json::object(), json::object(), json{{"off", true}}});
       }, {{169, 2}}},
      {"the fan on again at another speed", [](json &s) {
         // Two things change on one fan between two scans, so one scan raises two events for
         // element 2, and their order is checked too.
         s["fans"] = json::array({json::object(), json::object(), json{{"speed", 6}}});
       }, {{208, 2}, {243, 2}}},
      {"a supply switched off and its cable pulled", [](json &s) {
         // Both conditions start in one scan and give 204 and 206; when the next case clears them
         // together, 205 and 207 follow in the same order.
         s["power_supplies"] = json::array({json::object(), json{{"off", true}, {"ac_fail", true}}});
       }, {{204, 1}, {206, 1}}},
      {"the supply back", [](json &s) { s["power_supplies"] = json::array({json::object(), json::object()}); },
       {{205, 1}, {207, 1}}},
      {"a third supply", [](json &s) {
         s["power_supplies"] = json::array({json::object(), json::object(), json::object()});
       }, {{172, 2}}},
  };
  for (const Case &c : cases) {
    editSes(c.change);
    expectSeen(c.expected, scan(), c.what);
  }
}

TEST_F(EnclosureMonitor, ALastingTemperatureConditionRepeatsUntilItEnds) {
  editSes([](json &s) {
    s["temperature_sensors"] = json::array({json::object(), json{{"celsius", 55}, {"ot_warning", true}}});
  });
  // The sensor is not edited between these two scans, yet 179 comes both times, unlike a failed
  // supply, which is reported once. The end of the condition gives a single 233, and after that
  // the scans are quiet.
  expectSeen({{179, 1}}, scan(), "first scan");
  expectSeen({{179, 1}}, scan(), "second scan");
  editSes([](json &s) { s["temperature_sensors"] = json::array({json::object(), json::object()}); });
  expectSeen({{233, 1}}, scan(), "back to normal");
  EXPECT_TRUE(scan().empty());
}

TEST_F(EnclosureMonitor, SequenceNumbersRiseByOnePerEventAcrossScans) {
  uint32_t next = 0;
  VX_EVT_DETAIL none[1];
  // With room for zero records the call copies nothing and just fills next, the number that the
  // next event will get.
  tarnlib::copyLibraryEvents<ItCopy>(0, none, 0, &next);
  editSes([](json &s) { s["power_supplies"] = json::array({json{{"fail", true}}, json{{"fail", true}}}); });
  const std::vector<VX_EVT_DETAIL> a = scan();
  // Three fans become one, so elements 1 and 2 both go missing and this scan raises two events.
  // With the two failed supplies before, that makes four numbers in a row, next to next + 3, over
  // two scans.
  editSes([](json &s) { s["fans"] = json::array({json::object()}); });
  const std::vector<VX_EVT_DETAIL> b = scan();
  ASSERT_EQ(2u, a.size());
  ASSERT_EQ(2u, b.size());
  EXPECT_EQ(next, a[0].seqNum);
  EXPECT_EQ(next + 1, a[1].seqNum);
  EXPECT_EQ(next + 2, b[0].seqNum);
  EXPECT_EQ(next + 3, b[1].seqNum);
}

TEST_F(EnclosureMonitor, AFailedReadKeepsTheBaseline) {
  // The first request of the scan, the enclosure's configuration page, fails.
  machine.addFault({{"port", 2}, {"action", "os_error"}, {"count", 1}});
  EXPECT_TRUE(scan().empty());
  // The fault is used up by the request it hits. An empty fault list proves that the scan really
  // ran into the error; otherwise the empty result above would say nothing.
  EXPECT_EQ(0u, machine.state()["faults"].size()) << "the read failed";
  // Had the failed read stored an empty baseline, this scan would see every supply, fan and sensor
  // as new.
  EXPECT_TRUE(scan().empty()) << "nothing is reported inserted once the enclosure answers again";
}

TEST_F(EnclosureMonitor, ABaselineIndexBeyondTheTableIsRefused) {
  // The last argument is the index. The two functions refuse the same index 32 with different
  // codes: a bad parameter when a baseline is to be made, a null data pointer when one is to be
  // compared.
  EXPECT_EQ(TL_ERR_INVALID_PARAM, tarnlib::initEnclosureStatus<ItCopy>(kIt, 0, 32));
  EXPECT_EQ(TL_ERR_NULL_DATA_PTR, tarnlib::getEnclosureFault<ItCopy>(kIt, 0, 32));
}

TEST_F(EnclosureMonitor, ADriveFirmwareChangeRaisesOneMicrocodeEvent) {
  EXPECT_TRUE(scan().empty()) << "discovery recorded the revisions";
  setDriveRevision(machine, 2, 11, "V200");
  const std::vector<VX_EVT_DETAIL> changed = scan();
  ASSERT_EQ(1u, changed.size());
  const VX_EVT_DETAIL &r = changed[0];
  EXPECT_EQ(300u, r.code);
  EXPECT_EQ(2, r.locale);
  EXPECT_EQ(0, r.eventClass);
  EXPECT_EQ(10, r.argType);
  VX_EVT_ARGS_PD pd;
  // For this argument type the bytes are laid out as a drive record, not as the enclosure id,
  // index and element of the enclosure events.
  std::memcpy(&pd, r.args, sizeof pd);
  EXPECT_EQ(0, pd.slot);
  char expected[64];
  // The text has slot 0 written in, which the check above has confirmed; device id and enclosure
  // index come from the record. The id is printed in hex, so a device id of 11 would read 0b.
  std::snprintf(expected, sizeof expected, "Microcode update completed on PD %02x(e%d/s0)", pd.device_id,
                pd.encl_index);
  EXPECT_STREQ(expected, r.description);
  EXPECT_TRUE(scan().empty()) << "the next pass finds the revision it stored";
}

TEST_F(EnclosureMonitor, IR3VolumeMembersRecordTheirRevisionWithoutAnEvent) {
  // The IR3 copy's own monitor thread runs too: on a clock that stands still it never scans.
  machine.edit([](json &m) { m["clock"] = {{"pinned_ms", 1709548215000}, {"offset_ms", 0}}; });
  TL_CTRL_LIST_S list = {};
  ASSERT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(ProcessLibCommandIR3, &list));
  // The same steps as the fixture's scan, on the IR3 copy. The template argument picks the library
  // copy, and each keeps its own events and revisions, so the IT copy opened by the fixture does
  // not disturb the counts here.
  const auto scanIr3 = [] {
    tarnlib::scanEnclosureFaults<Ir3Copy>();
    std::vector<VX_EVT_DETAIL> records(tarnlib::TL_LIB_EVENTS_PER_CTRL);
    records.resize(tarnlib::copyLibraryEvents<Ir3Copy>(0, records.data(), tarnlib::TL_LIB_EVENTS_PER_CTRL, nullptr));
    return records;
  };
  // Disk 9 is a member of the volume, disk 11 stands alone.
  setDriveRevision(machine, 3, 9, "V300");
  EXPECT_TRUE(scanIr3().empty()) << "a member's new microcode raises nothing";
  setDriveRevision(machine, 3, 11, "V301");
  const std::vector<VX_EVT_DETAIL> records = scanIr3();
  ASSERT_EQ(1u, records.size());
  EXPECT_EQ(300u, records[0].code);
  EXPECT_TRUE(scanIr3().empty()) << "both new revisions were recorded";
  tarnlib_test::exitLibrary(ProcessLibCommandIR3);
}

// A stored revision that the next pass compares: one debug line in the IT copy, two in the IR3
// copy.
TEST_F(EnclosureMonitor, EachCopyLogsTheRevisionsItCompares) {
  // The clock is pinned before the IR3 copy starts, so that copy's monitor thread does not scan
  // and the log lines come from the two direct scans below.
  machine.edit([](json &m) { m["clock"] = {{"pinned_ms", 1709548215000}, {"offset_ms", 0}}; });
  TL_CTRL_LIST_S list = {};
  ASSERT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(ProcessLibCommandIR3, &list));
  testsupport::TempDir dir;
  ASSERT_EQ(TL_SUCCESS, tarnlib::CTLDebug_SetDebugDir<ItCopy>(dir.path().c_str()));
  ASSERT_EQ(TL_SUCCESS, tarnlib::CTLDebug_SetDebugDir<Ir3Copy>(dir.path().c_str()));
  tarnlib::CTLDebug_SetDebugLevel<ItCopy>(1);
  tarnlib::CTLDebug_SetDebugLevel<Ir3Copy>(1);
  // Each copy drives its own adapter, the IT copy port 2 and the IR3 copy port 3, so both need a
  // changed disk to have something to log.
  setDriveRevision(machine, 2, 11, "V200");
  setDriveRevision(machine, 3, 11, "V301");
  tarnlib::scanEnclosureFaults<ItCopy>();
  tarnlib::scanEnclosureFaults<Ir3Copy>();
  tarnlib::CTLDebug_SetDebugLevel<ItCopy>(0);
  tarnlib::CTLDebug_SetDebugLevel<Ir3Copy>(0);
  tarnlib_test::exitLibrary(ProcessLibCommandIR3);
  const std::string it = testsupport::readFile(dir.file("tarnlibdebugit.txt"));
  const std::string ir3 = testsupport::readFile(dir.file("tarnlibdebugir-3.txt"));
  // The function prefix is part of the search because the wordings overlap: "Firmware Revision
  // stored" alone would be found in both logs, and what follows the colon tells them apart.
  EXPECT_NE(std::string::npos, it.find("monitorPdFwRev: Drive Firmware Revision stored ")) << it;
  EXPECT_NE(std::string::npos, it.find("   From INQ cmd V200 ")) << it;
  EXPECT_EQ(std::string::npos, it.find("Firmware Revision from INQ cmd")) << it;
  EXPECT_NE(std::string::npos, ir3.find("monitorPdFwRev: Firmware Revision stored ")) << ir3;
  EXPECT_NE(std::string::npos, ir3.find("monitorPdFwRev: Firmware Revision from INQ cmd V301")) << ir3;
  // The search depends on letter case: the IT copy writes "From INQ cmd", the IR3 copy "from INQ
  // cmd". Ignoring case would make this check and the one on the IT log fail.
  EXPECT_EQ(std::string::npos, ir3.find("From INQ cmd")) << ir3;
}

// What the monitor thread's scans delivered, in order: each controller's library events as
// they stood when its scan ended.
struct Delivery {
  uint32_t ctrlId;
  std::vector<VX_EVT_DETAIL> events;
};

// Shared by the monitor thread, which appends, and the test thread, which waits and reads; the
// lock guards deliveries.
struct ScanSink {
  std::mutex lock;
  std::condition_variable arrived;
  std::vector<Delivery> deliveries;
};

// The listener receives nothing but a controller id, so it reaches its storage through this
// function. The object outlives each test, which is why SetUp empties it.
ScanSink &sink() {
  static ScanSink s;
  return s;
}

// Runs on the monitor thread. The records are copied before the lock is taken, so the lock covers
// just the append, and the id is turned into an index because copyLibraryEvents takes the
// controller's index.
void deliver(uint32_t ctrlId) {
  std::vector<VX_EVT_DETAIL> records(tarnlib::TL_LIB_EVENTS_PER_CTRL);
  records.resize(tarnlib::copyLibraryEvents<ItCopy>(tarnlib::GetCtrlIndex<ItCopy>(ctrlId), records.data(),
                                                     tarnlib::TL_LIB_EVENTS_PER_CTRL, nullptr));
  ScanSink &s = sink();
  {
    std::lock_guard<std::mutex> guard(s.lock);
    s.deliveries.push_back({ctrlId, records});
  }
  s.arrived.notify_all();
}

// The IT copy with the monitor on (ENCLOSUREPOLLING in its ini file, in a folder of the test's
// own) on a machine whose clock stands still unless the test moves it.
class MonitorThread : public ::testing::Test {
 protected:
  explicit MonitorThread(const std::string &fixture = "") : machine(fixture) {}

  void SetUp() override {
    // The library finds its ini file through the working directory, which belongs to the whole
    // process; the old one is kept so that TearDown can restore it.
    ASSERT_NE(nullptr, ::getcwd(oldDirectory, sizeof oldDirectory));
    ASSERT_EQ(0, ::chdir(machine.folder().c_str()));
    // The stream is a temporary, so the file is closed and complete at the end of this statement,
    // before the library starts and reads it.
    std::ofstream(machine.folder() + "/tarnlibconfit.ini") << "ENCLOSUREPOLLING=300\n";
    // Pinned before the library starts, so that the wait for the first scan begins on a clock that
    // stands still.
    machine.edit([](json &m) { m["clock"] = {{"pinned_ms", 1709548215000}, {"offset_ms", 0}}; });
    {
      std::lock_guard<std::mutex> guard(sink().lock);
      sink().deliveries.clear();
    }
    TL_CTRL_LIST_S list = {};
    ASSERT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(ProcessLibCommandIT, &list));
    ASSERT_TRUE(tarnlib::enclosureFaultMonitorRunning<ItCopy>());
    // In place of the event delivery the library hands the scans to (the clock stands still:
    // no scan has run yet).
    tarnlib::setEnclosureScanListener<ItCopy>(deliver);
    // One scan makes one delivery for each controller; nextScan uses this number to tell when a
    // scan is complete.
    controllers = list.count;
  }
  void TearDown() override {
    // The exit comes first because it joins the monitor thread; after that no scan can be using
    // the listener when it is taken away. The working directory is restored while the machine
    // still exists.
    tarnlib_test::exitLibrary(ProcessLibCommandIT);
    tarnlib::setEnclosureScanListener<ItCopy>(nullptr);
    EXPECT_EQ(0, ::chdir(oldDirectory));
  }

  // Moves the clock on by one scan period and waits for the scan of every controller; the
  // deliveries of that scan.
  std::vector<Delivery> nextScan() {
    ScanSink &s = sink();
    std::unique_lock<std::mutex> lock(s.lock);
    // The count is taken before the clock moves, and the wait compares against it, so a scan that
    // finishes before the wait begins is not missed. With 3 deliveries so far and 2 controllers,
    // it waits for 5.
    const size_t before = s.deliveries.size();
    // The lock is let go while the clock is moved, so that the monitor thread can deliver in the
    // meantime.
    lock.unlock();
    machine.stepClock(tarnlib::TL_ENCL_MONITOR_SCAN_EVERY_MS);
    lock.lock();
    // The 30 seconds are real time, a limit for a scan that does not come; the emulated clock has
    // already moved.
    const bool scanned = s.arrived.wait_for(lock, std::chrono::seconds(30),
                                            [&] { return s.deliveries.size() >= before + controllers; });
    EXPECT_TRUE(scanned) << "no scan after the clock moved on";
    return std::vector<Delivery>(s.deliveries.begin() + static_cast<std::ptrdiff_t>(before), s.deliveries.end());
  }
  std::vector<VX_EVT_DETAIL> nextScanEvents() {
    const std::vector<Delivery> d = nextScan();
    // Takes the first delivery, which is the whole scan when there is one controller. After a
    // timeout the list may be empty, but nextScan has then already marked the test as failed, so
    // the empty result cannot pass as a quiet scan.
    return d.empty() ? std::vector<VX_EVT_DETAIL>() : d[0].events;
  }
  size_t deliveries() {
    std::lock_guard<std::mutex> guard(sink().lock);
    return sink().deliveries.size();
  }

  test_support::EmulatedMachine machine;
  char oldDirectory[4096] = {};
  uint32_t controllers = 0;
};

TEST_F(MonitorThread, EachFaultIsReportedOnTheScansOfTheClock) {
  // One scan: the edit made before it and the events it must raise. A step without an edit shows
  // whether a lasting condition is repeated.
  struct Step {
    std::function<void(test_support::EmulatedMachine &)> change; // before the scan; null: none
    std::vector<Seen> expected;
  };
  struct Case {
    const char *what;
    std::vector<Step> steps;
  };
  // The machine is not reset between cases. The supply stays failed and the fan stays out through
  // all later scans, so those also show that neither is reported again.
  const Case cases[] = {
      {"a supply fails",
       {{[](test_support::EmulatedMachine &m) {
           editSesOf(m, 0, [](json &s) { s["power_supplies"] = json::array({json{{"fail", true}}, json::object()}); });
         }, {{171, 0}}},
        {nullptr, {}}}},
      {"a fan is pulled out",
       {{[](test_support::EmulatedMachine &m) {
           editSesOf(m, 0, [](json &s) { s["fans"] = json::array({json::object(), json::object()}); });
         }, {{170, 2}}},
        {nullptr, {}}}},
      {"a sensor stays over its warning threshold",
       {{[](test_support::EmulatedMachine &m) {
           editSesOf(m, 0, [](json &s) {
             s["temperature_sensors"] = json::array({json{{"celsius", 56}, {"ot_warning", true}}, json::object()});
           });
         }, {{179, 0}}},
        {nullptr, {{179, 0}}},
        {[](test_support::EmulatedMachine &m) {
           editSesOf(m, 0, [](json &s) { s["temperature_sensors"] = json::array({json::object(), json::object()}); });
         }, {{233, 0}}},
        {nullptr, {}}}},
      {"a disk's microcode is replaced",
       {{[](test_support::EmulatedMachine &m) { setDriveRevision(m, 2, 12, "V210"); }, {{300, 0}}},
        {nullptr, {}}}},
  };
  for (const Case &c : cases) {
    for (size_t i = 0; i < c.steps.size(); ++i) {
      // An empty std::function tests as false, so a step made with nullptr goes straight to its
      // scan.
      if (c.steps[i].change) c.steps[i].change(machine);
      expectSeenIn(c.steps[i].expected, nextScanEvents(), std::string(c.what) + ", scan " + std::to_string(i + 1));
    }
  }
}

TEST_F(MonitorThread, ItWaitsForTheClockWithoutSpinning) {
  // std::clock counts the CPU time of the whole process, not elapsed time. Sleeping costs almost
  // nothing, while a thread spinning through the 0.3 s would use about that much and exceed the
  // limit of 0.1.
  const std::clock_t cpu = std::clock();
  ::usleep(300000);
  EXPECT_EQ(0u, deliveries()) << "the clock stands still: no scan";
  EXPECT_LT(double(std::clock() - cpu) / CLOCKS_PER_SEC, 0.1) << "the waiting thread spins";
  // Stops 3 seconds short of the first scan: with the 300 s named below, the clock moves on by 297
  // s. The full period added by nextScan then passes the mark and brings exactly one delivery.
  machine.stepClock(tarnlib::TL_ENCL_MONITOR_FIRST_SCAN_MS - 3000);
  ::usleep(100000);
  EXPECT_EQ(0u, deliveries()) << "the first scan comes 300 s after the start";
  EXPECT_EQ(1u, nextScan().size());
}

TEST_F(MonitorThread, ExitStopsAndJoinsTheThreadAtOnce) {
  // Measured in real time, since the emulated clock stands still here; a thread that slept until
  // its next scan would hold up the exit.
  const auto start = std::chrono::steady_clock::now();
  tarnlib_test::exitLibrary(ProcessLibCommandIT);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_FALSE(tarnlib::enclosureFaultMonitorRunning<ItCopy>());
  EXPECT_LT(seconds, 0.5) << "the monitor's wait did not end with the stop flag";
  // The listener is still set, so a thread that had survived the exit would deliver once the clock
  // passes two whole periods.
  machine.stepClock(2 * tarnlib::TL_ENCL_MONITOR_SCAN_EVERY_MS);
  ::usleep(100000);
  EXPECT_EQ(0u, deliveries());
}

// One adapter with two enclosures, so the events of both arrive in the same delivery.
class TwoEnclosures : public MonitorThread {
 protected:
  TwoEnclosures() : MonitorThread("it_two_enclosures.json") {}
};

TEST_F(TwoEnclosures, EachEnclosureKeepsItsOwnBaseline) {
  editSesOf(machine, 1, [](json &s) { s["power_supplies"] = json::array({json{{"fail", true}}, json::object()}); });
  const std::vector<VX_EVT_DETAIL> second = nextScanEvents();
  expectSeenIn({{171, 0}}, second, "the second enclosure's supply");
  ASSERT_EQ(1u, second.size());
  // The second enclosure's supply is still failed during this scan. That just the fan is reported
  // shows that the two baselines do not overwrite each other.
  editSesOf(machine, 0, [](json &s) { s["fans"] = json::array({json::object(), json::object()}); });
  const std::vector<VX_EVT_DETAIL> first = nextScanEvents();
  expectSeenIn({{170, 2}}, first, "the first enclosure's fan");
  ASSERT_EQ(1u, first.size());
  EXPECT_NE(second[0].args[2], first[0].args[2]) << "each event names its own enclosure index";
  uint16_t secondId, firstId;
  std::memcpy(&secondId, second[0].args, sizeof secondId);
  std::memcpy(&firstId, first[0].args, sizeof firstId);
  EXPECT_NE(secondId, firstId) << "and its own enclosure device id";
  // Both enclosures belong to one controller and share its sequence numbers.
  EXPECT_EQ(second[0].seqNum + 1, first[0].seqNum);
  EXPECT_TRUE(nextScanEvents().empty());
}

// Two IT adapters: the scan of the second leaves the first one's events for the delivery.
class TwoAdapters : public MonitorThread {
 protected:
  void SetUp() override {
    json m = machine.state();
    json second;
    for (const json &p : m["ports"]) {
      if (p.value("port", -1) == 2) second = p;
    }
    // The copy keeps the drives and enclosures of port 2, but needs its own port, PCI bus and SAS
    // address to count as a separate adapter. It is added after the loop, because growing the list
    // inside it would invalidate the iteration.
    second["port"] = 4;
    second["pci"]["bus"] = 0x44;
    second["adapter"]["sas_address"] = "0x500605B0090A4400";
    m["ports"].push_back(second);
    machine.setState(m);
    // Runs last, because it starts the library, whose discovery must find both adapters.
    MonitorThread::SetUp();
  }
};

TEST_F(TwoAdapters, AScanClearsOnlyItsOwnControllersEvents) {
  ASSERT_EQ(2u, controllers);
  // The edit goes to port 2, so the copied adapter on port 4 stays without faults.
  editSesOf(machine, 0, [](json &s) { s["power_supplies"] = json::array({json{{"fail", true}}, json::object()}); });
  const std::vector<Delivery> scan = nextScan();
  ASSERT_EQ(2u, scan.size());
  expectSeenIn({{171, 0}}, scan[0].events, "the first adapter");
  EXPECT_TRUE(scan[1].events.empty());
  std::vector<VX_EVT_DETAIL> records(tarnlib::TL_LIB_EVENTS_PER_CTRL);
  // scan[0] was copied before the second adapter was scanned and cannot show a later loss, so the
  // library's list is read again now that both scans are over.
  EXPECT_EQ(1u, tarnlib::copyLibraryEvents<ItCopy>(0, records.data(), tarnlib::TL_LIB_EVENTS_PER_CTRL, nullptr))
      << "the second adapter's scan kept the first one's events";
}

// Which copies start a monitor: the IT copy only when its ini file asks for polling.
TEST(MonitorStart, TheITCopyPollsOnlyWhenItsIniFileAsks) {
  struct Case {
    const char *ini; // null: no ini file
    bool running;
  };
  // The key must be present and its value must not be 0. An empty value also turns polling on.
  const Case cases[] = {{nullptr, false}, {"ENCLOSUREPOLLING=0\n", false}, {"DEBUGLEVEL=0\n", false},
                        {"ENCLOSUREPOLLING=5\n", true}, {"ENCLOSUREPOLLING=\n", true}};
  for (const Case &c : cases) {
    // A new machine for each case brings its own folder, so the ini file of one case is not found
    // by the next.
    test_support::EmulatedMachine machine;
    char oldDirectory[4096] = {};
    ASSERT_NE(nullptr, ::getcwd(oldDirectory, sizeof oldDirectory));
    ASSERT_EQ(0, ::chdir(machine.folder().c_str()));
    if (c.ini != nullptr) std::ofstream(machine.folder() + "/tarnlibconfit.ini") << c.ini;
    TL_CTRL_LIST_S list = {};
    // EXPECT rather than ASSERT, so that a failure still reaches the exit and the return to the
    // old directory.
    EXPECT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(ProcessLibCommandIT, &list));
    EXPECT_EQ(c.running, tarnlib::enclosureFaultMonitorRunning<ItCopy>()) << (c.ini != nullptr ? c.ini : "no ini");
    tarnlib_test::exitLibrary(ProcessLibCommandIT);
    EXPECT_FALSE(tarnlib::enclosureFaultMonitorRunning<ItCopy>());
    EXPECT_EQ(0, ::chdir(oldDirectory));
  }
  test_support::EmulatedMachine machine;
  TL_CTRL_LIST_S list = {};
  EXPECT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(ProcessLibCommandIR3, &list));
  EXPECT_TRUE(tarnlib::enclosureFaultMonitorRunning<Ir3Copy>()) << "the IR3 copy always polls";
  tarnlib_test::exitLibrary(ProcessLibCommandIR3);
  EXPECT_FALSE(tarnlib::enclosureFaultMonitorRunning<Ir3Copy>());
}

}  // namespace encl_monitor_test
