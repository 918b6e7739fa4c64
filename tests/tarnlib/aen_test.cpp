// Event registration and delivery through the library's entries against the emulated machine:
// registration ids, refusals, the callback's sources, the emulator's timeline of drive changes
// as records and cache rebuilds, the mapping of single driver events, and the clear of the log.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "emu/emulator.h"
#include "emu/ioc/ioc_defaults.h"
#include "emu/ioc/ioc_driver_events.h"
#include "emu/request_trace.h"
#include "platform/clock.h"
#include "platform/events.h"
#include "platform/sync.h"
#include "tarnlib/aen.h"
#include "tarnlib/copy_trait.h"
#include "tarnlib/encl_monitor.h"
#include "tarnlib/events.h"
#include "tarnlib/tarnlib.h"
#include "tests/support/emulated_machine.h"
#include "tests/tarnlib/fake_adapter_support.h"
#include "wire/mpi/event_messages.h"
#include "wire/mpi/codes.h"
#include "wire/mpi/messages.h"
#include "wire/mpi/pages.h"
#include "wire/vki/vx_evt.h"
#include "wire/vki/vx_pd_list.h"

namespace aen_test {

namespace {

using nlohmann::json;
using tarnlib_test::block;

using tarnlib_test::kIt;
using tarnlib_test::kIr3;
constexpr uint32_t kItPort = emu::kDefaultItPort;

// What the callbacks received, for the test that runs.
struct Received {
  std::mutex lock;
  std::vector<TL_AEN_CALLBACK_DATA_S> events;
  std::function<void(const TL_AEN_CALLBACK_DATA_S &)> during;
};
Received &received() {
  static Received r;
  return r;
}

uint32_t collect(TL_AEN_CALLBACK_DATA_S *data) {
  Received &r = received();
  std::function<void(const TL_AEN_CALLBACK_DATA_S &)> during;
  {
    std::lock_guard<std::mutex> guard(r.lock);
    r.events.push_back(*data);
    during = r.during;
  }
  if (during) during(*data);
  return 0;
}

std::vector<TL_AEN_CALLBACK_DATA_S> events() {
  std::lock_guard<std::mutex> guard(received().lock);
  return received().events;
}

std::vector<std::string> texts(uint8_t source = TL_AEN_SOURCE_DRIVER) {
  std::vector<std::string> out;
  for (const TL_AEN_CALLBACK_DATA_S &e : events()) {
    if (e.source == source) out.push_back(e.evtDetail.description);
  }
  return out;
}

TL_REG_AEN_ENTRY_S entry(uint32_t ctrlId, uint16_t locale = 0xFFFF, int8_t eventClass = -2, uint32_t start = 0) {
  TL_REG_AEN_ENTRY_S e = {};
  e.ctrlId = ctrlId;
  e.locale = locale;
  e.eventClass = eventClass;
  e.startSeqNum = start;
  return e;
}

TL_STATUS registerFor(const std::vector<TL_REG_AEN_ENTRY_S> &entries, TL_REG_AEN_OUTPUT_S *out,
                      TL_AEN_CALLBACK callback = collect, TL_ENTRY lib = ProcessLibCommandIT) {
  TL_REG_AEN_INPUT_S in = {};
  in.count = static_cast<uint32_t>(entries.size());
  for (size_t i = 0; i < entries.size() && i < TL_MAX_CONTROLLERS; ++i) in.entry[i] = entries[i];
  in.pFunc = callback;
  TL_LIB_CMD_PARAM_S b = block(TL_SYSTEM_CMD_TYPE, TL_REGISTER_AEN, 0, out, sizeof *out);
  b.cmdParam_ptr = &in;
  return lib(&b);
}

TL_STATUS unregister(uint32_t regId, TL_ENTRY lib = ProcessLibCommandIT) {
  TL_LIB_CMD_PARAM_S b = block(TL_SYSTEM_CMD_TYPE, TL_UNREGISTER_AEN);
  b.cmdParam_4b[0] = regId;
  return lib(&b);
}

// Lets the emulated clock run (the command thread's waits move it, and the library's threads
// do all it makes due before each returns) until the condition holds: within 20 s of the clock.
bool waitUntil(const std::function<bool()> &done, uint32_t stepMs = 50) {
  for (int i = 0; i < 400; ++i) {
    if (done()) return true;
    platform::sleepMilliseconds(stepMs);
  }
  return done();
}

std::vector<uint8_t> deviceStatus(uint8_t reason, uint16_t handle) {
  std::vector<uint8_t> d(28, 0);
  d[mpi_wire::kDevStatusReasonAt] = reason;
  std::memcpy(&d[mpi_wire::kDevStatusHandleAt], &handle, sizeof handle);
  return d;
}

// A topology change list of one PHY entry.
std::vector<uint8_t> phyChange(uint8_t port, uint8_t phy, uint16_t handle, uint8_t rate, uint8_t reason) {
  std::vector<uint8_t> d(mpi_wire::kTclEntriesAt + mpi_wire::kTclEntrySize, 0);
  d[mpi_wire::kTclEntryCountAt] = 1;
  d[mpi_wire::kTclStartPhyAt] = phy;
  d[mpi_wire::kTclPhysicalPortAt] = port;
  std::memcpy(&d[mpi_wire::kTclEntriesAt], &handle, sizeof handle);
  d[mpi_wire::kTclEntriesAt + 2] = rate;
  d[mpi_wire::kTclEntriesAt + 3] = reason;
  return d;
}

json drive(uint16_t id, uint8_t slot) {
  char address[24];
  std::snprintf(address, sizeof address, "0x5000C500D4F%05X", id);
  return {{"device_id", id},         {"enclosure", 10},        {"slot", slot},
          {"interface", "SAS"},      {"medium", "HDD"},        {"sas_address", address},
          {"blocks", 1953525168},    {"vendor", "VANTORIX"},   {"product", "VX-HD1T-12S"},
          {"serial", "VXH1T" + std::to_string(id)}};
}

// The walks of SAS device page 0 from its first handle: one per drive-cache rebuild.
int rebuilds() {
  int n = 0;
  for (const emu::TracedRequest &r : emu::requestTrace()) {
    if (r.port != kItPort || r.mpiFunction != MPI_FUNCTION_CONFIG ||
        r.configAction != mpi_wire::kMpiConfigActionReadCurrent || r.pageType != mpi_wire::kMpiExtPageTypeSasDevice ||
        r.sent.size() < sizeof(MPI_CONFIG_REQUEST)) {
      continue;
    }
    uint32_t address;
    std::memcpy(&address, &r.sent[offsetof(MPI_CONFIG_REQUEST, pageAddress)], sizeof address);
    n += address == (mpi_wire::kMpiPgadSasDeviceGetNextHandle | 0xFFFF);
  }
  return n;
}

std::vector<VX_PD_ADDRESS> driveList(TL_ENTRY lib = ProcessLibCommandIT, uint32_t ctrlId = kIt) {
  std::vector<uint8_t> raw(8 + 256 * sizeof(VX_PD_ADDRESS), 0);
  TL_LIB_CMD_PARAM_S b = block(TL_CTRL_CMD_TYPE, TL_GET_PD_LIST, ctrlId, raw.data(), static_cast<uint32_t>(raw.size()));
  EXPECT_EQ(TL_SUCCESS, lib(&b));
  uint32_t count;
  std::memcpy(&count, &raw[4], sizeof count);
  std::vector<VX_PD_ADDRESS> out(count);
  if (count > 0) std::memcpy(out.data(), &raw[8], count * sizeof(VX_PD_ADDRESS));
  return out;
}

std::optional<VX_PD_ADDRESS> inSlot(const std::vector<VX_PD_ADDRESS> &list, uint8_t slot) {
  for (const VX_PD_ADDRESS &a : list) {
    if (a.device_id != a.encl_device_id && a.encl_device_id != 0xFFFF && a.slot_number == slot) return a;
  }
  return std::nullopt;
}

class Delivery : public ::testing::Test {
 protected:
  void SetUp() override {
    {
      std::lock_guard<std::mutex> guard(received().lock);
      received().events.clear();
      received().during = nullptr;
    }
    // The driver has recorded an event since it started, so that every reader's last event is
    // still in the ring when the next one comes.
    editAdapter([](json &a) {
      a["driver_events"]["ring"] = {{{"sequence", 0}, {"code", mpi_wire::kMpiEventSasDiscovery}, {"data", "00"}}};
      a["driver_events"]["next_sequence"] = 1;
    });
    // A session another test left open (the tool's managers start the library and keep it)
    // would keep its registrations: each case starts the library afresh.
    tarnlib_test::exitLibrary(ProcessLibCommandIT);
    TL_CTRL_LIST_S list = {};
    ASSERT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(ProcessLibCommandIT, &list));
  }
  void TearDown() override {
    tarnlib_test::exitLibrary(ProcessLibCommandIT);
    emu::stopRequestTrace();
  }

  void editAdapter(const std::function<void(json &)> &change) {
    machine.edit([&](json &m) {
      for (json &p : m["ports"]) {
        if (p.value("port", -1) == static_cast<int>(kItPort)) change(p["adapter"]);
      }
    });
  }
  json adapter() {
    const json state = machine.state();
    for (const json &p : state["ports"]) {
      if (p.value("port", -1) == static_cast<int>(kItPort)) return p["adapter"];
    }
    return json::object();
  }
  void post(uint32_t code, const std::vector<uint8_t> &data) {
    bool kept = false;
    ASSERT_TRUE(emu::postDriverEvent(kItPort, code, data, &kept));
    EXPECT_TRUE(kept) << "type 0x" << std::hex << code << " enabled";
  }
  // A timeline whose changes are due `after` ms from now.
  void schedule(json changes) {
    editAdapter([&](json &a) { a["timeline"] = {{"changes", changes}}; });
  }

  test_support::EmulatedMachine machine;
};

}  // namespace

TEST(EventMask, LocalesAndClassesTheLibraryServes) {
  struct Case {
    uint32_t mask;
    bool valid;
  };
  const Case cases[] = {{0x0000FFFF, true},  {0x000000FF, true}, {0x00000100, false}, {0x0000FFFE, false},
                        {0x04000002, true},  {0x05000002, false}, {0xFE000002, true},  {0xFD000002, false}};
  for (const Case &c : cases) EXPECT_EQ(c.valid, tarnlib::IsEventMaskValid(c.mask)) << std::hex << c.mask;
}

TEST_F(Delivery, ClientIdsCountUpAndFreeOnesAreReused) {
  TL_REG_AEN_OUTPUT_S out;
  // The clock, not the sum of the sleeps: the clock also moves with the host's time, so the
  // sleep that ends the settling may be a millisecond short of 5 s.
  const uint64_t began = platform::waitClockMilliseconds();
  ASSERT_EQ(TL_SUCCESS, registerFor({entry(kIt)}, &out));
  EXPECT_EQ(0u, out.regId);
  EXPECT_EQ(1u, out.regCtrlCount);
  EXPECT_EQ(kIt, out.ctrlId[0]);
  EXPECT_GE(platform::waitClockMilliseconds() - began, 5000u) << "a client registration settles 5 s";
  ASSERT_EQ(TL_SUCCESS, registerFor({entry(kIt)}, &out));
  EXPECT_EQ(1u, out.regId);
  ASSERT_EQ(TL_SUCCESS, unregister(0));
  ASSERT_EQ(TL_SUCCESS, registerFor({entry(kIt)}, &out));
  EXPECT_EQ(2u, out.regId) << "the id chosen before the unregistration";
  ASSERT_EQ(TL_SUCCESS, registerFor({entry(kIt)}, &out));
  EXPECT_EQ(0u, out.regId) << "then the smallest free one";
  EXPECT_EQ(TL_ERR_AEN_INVALID_ID, unregister(7));

  // A client cannot pass itself off as the library's own registration.
  TL_REG_AEN_INPUT_S in = {};
  in.count = 1;
  in.entry[0] = entry(kIt);
  in.pFunc = collect;
  out = {};
  out.regId = TL_INTERNAL_REG_ID;
  TL_LIB_CMD_PARAM_S b = block(TL_SYSTEM_CMD_TYPE, TL_REGISTER_AEN, 0, &out, sizeof out);
  b.cmdParam_ptr = &in;
  ASSERT_EQ(TL_SUCCESS, ProcessLibCommandIT(&b));
  EXPECT_EQ(3u, out.regId);
}

TEST_F(Delivery, RequestsWithNothingToServeAreRefused) {
  struct Case {
    const char *what;
    std::vector<TL_REG_AEN_ENTRY_S> entries;
  };
  const Case cases[] = {
      {"unknown controllers", {entry(0x05000033), entry(kIr3)}},
      {"locale 0x0100", {entry(kIt, 0x0100)}},
      {"locale 0xFFFE", {entry(kIt, 0xFFFE)}},
      {"class 5", {entry(kIt, 0xFFFF, 5)}},
      {"class -3", {entry(kIt, 0xFFFF, -3)}},
      {"none", {}},
  };
  for (const Case &c : cases) {
    TL_REG_AEN_OUTPUT_S out;
    EXPECT_EQ(TL_ERR_INVALID_CTRL, registerFor(c.entries, &out)) << c.what;
    EXPECT_EQ(0u, out.regCtrlCount) << c.what;
  }
  TL_REG_AEN_OUTPUT_S out;
  ASSERT_EQ(TL_SUCCESS, registerFor({entry(0x05000033), entry(kIt, 0x0100), entry(kIt, 0x0002, 1)}, &out));
  EXPECT_EQ(1u, out.regCtrlCount) << "only the entry that can be served";
  EXPECT_EQ(kIt, out.ctrlId[0]);
  EXPECT_EQ(0u, out.ctrlId[1]);

  // The block's own checks.
  TL_REG_AEN_INPUT_S in = {};
  in.count = 1;
  in.entry[0] = entry(kIt);
  TL_LIB_CMD_PARAM_S b = block(TL_SYSTEM_CMD_TYPE, TL_REGISTER_AEN, 0, &out, sizeof out);
  b.cmdParam_ptr = &in;
  EXPECT_EQ(TL_ERR_NULL_DATA_PTR, ProcessLibCommandIT(&b)) << "the IT copy needs a callback";
  in.pFunc = collect;
  b.dataSize = sizeof out - 1;
  EXPECT_EQ(TL_ERR_INCORRECT_DATA_SIZE, ProcessLibCommandIT(&b));
  b.dataSize = sizeof out;
  b.cmdParam_ptr = nullptr;
  EXPECT_EQ(TL_ERR_NULL_DATA_PTR, ProcessLibCommandIT(&b));
  b.cmdParam_ptr = &in;
  b.pData = nullptr;
  EXPECT_EQ(TL_ERR_NULL_DATA_PTR, ProcessLibCommandIT(&b));
}

TEST_F(Delivery, AFullTableRefusesTheNextRegistration) {
  // The library's own registration holds one of the 128 places.
  TL_REG_AEN_OUTPUT_S out;
  for (uint32_t i = 0; i + 1 < tarnlib::TL_MAX_AEN_REGISTRATIONS; ++i) {
    ASSERT_EQ(TL_SUCCESS, registerFor({entry(kIt)}, &out)) << i;
    ASSERT_EQ(i, out.regId);
  }
  EXPECT_EQ(TL_ERR_AEN_REGISTER, registerFor({entry(kIt)}, &out));
  EXPECT_EQ(0u, out.regCtrlCount);
  ASSERT_EQ(TL_SUCCESS, unregister(5));
  ASSERT_EQ(TL_SUCCESS, registerFor({entry(kIt)}, &out));
  EXPECT_EQ(127u, out.regId);
}

TEST_F(Delivery, TheCallbackHearsEachSource) {
  // Firmware-log entries beyond the client's start are there at registration.
  editAdapter([](json &a) {
    a["firmware_log"] = {{"entries", {{{"sequence", 7}, {"timestamp", 0}, {"code", 4}},
                                      {{"sequence", 8}, {"timestamp", 0}, {"code", 2}}}}};
  });
  TL_REG_AEN_OUTPUT_S out;
  ASSERT_EQ(TL_SUCCESS, registerFor({entry(kIt, 0xFFFF, -2, 8)}, &out));
  ASSERT_TRUE(waitUntil([] { return texts(TL_AEN_SOURCE_FIRMWARE_LOG).size() == 1; }));
  EXPECT_EQ(std::vector<std::string>{"Flash error"}, texts(TL_AEN_SOURCE_FIRMWARE_LOG));

  // A driver event wakes the retrieval at once.
  post(mpi_wire::kMpiEventSasDeviceStatusChange, deviceStatus(mpi_wire::kDevStatusSmartData, 11));
  ASSERT_TRUE(waitUntil([] { return !texts(TL_AEN_SOURCE_DRIVER).empty(); }));
  const std::string predictive = texts(TL_AEN_SOURCE_DRIVER)[0];
  EXPECT_EQ(0u, predictive.find("Predictive failure: PD ")) << predictive;

  // The library's own events come with the next retrieval, every record of the list.
  VX_EVT_DETAIL r = {};
  for (uint32_t i = 0; i < 3; ++i) {
    tarnlib::fillEnclEvent<tarnlib::ItCopy>(0, &r, 171, 2, 2, 10);
    ASSERT_TRUE(tarnlib::addLibraryEvent<tarnlib::ItCopy>(0, r));
  }
  tarnlib::RetrieveNewAens<tarnlib::ItCopy>();
  ASSERT_TRUE(waitUntil([] { return texts(TL_AEN_SOURCE_LIBRARY).size() == 3; }));
  for (const TL_AEN_CALLBACK_DATA_S &e : events()) {
    EXPECT_EQ(kIt, e.ctrlId);
    EXPECT_EQ(out.regId, e.regId);
    EXPECT_EQ(0, e.status);
  }
}

// A client that registers and lets the clock run once finds every event that came within that
// wait delivered, and the registration free to go: the library's threads waited on the clock the
// client moved, and did all of it before the client's wait returned.
TEST_F(Delivery, OneWaitOfTheClientDeliversWhatCameWithinIt) {
  struct Case {
    const char *what;
    bool postAtOnce;        // a predictive failure of drive 11 posted after the registration
    bool insertOnTimeline;  // a drive inserted 5 s after the registration
    std::vector<std::string> starts; // the texts, by their start
  };
  const Case cases[] = {
      {"an event posted at once", true, false, {"Predictive failure: PD "}},
      {"a drive inserted on the clock", false, true, {"Inserted: PD "}},
      {"both", true, true, {"Predictive failure: PD ", "Inserted: PD "}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    {
      std::lock_guard<std::mutex> guard(received().lock);
      received().events.clear();
    }
    TL_REG_AEN_OUTPUT_S out;
    ASSERT_EQ(TL_SUCCESS, registerFor({entry(kIt)}, &out));
    if (c.postAtOnce) post(mpi_wire::kMpiEventSasDeviceStatusChange, deviceStatus(mpi_wire::kDevStatusSmartData, 11));
    if (c.insertOnTimeline) schedule({{{"at_ms", 5000}, {"action", "insert_drive"}, {"drive", drive(20, 5)}}});
    platform::sleepMilliseconds(10000);
    const std::vector<std::string> got = texts();
    ASSERT_EQ(c.starts.size(), got.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(0u, got[i].find(c.starts[i])) << got[i];
    EXPECT_EQ(TL_SUCCESS, unregister(out.regId)) << "no event thread runs any more";
    if (c.insertOnTimeline) {
      schedule({{{"at_ms", 0}, {"action", "remove_drive"}, {"device_id", 20}}});
      platform::sleepMilliseconds(10000);
    }
  }
}

TEST_F(Delivery, UnregisteringDuringACallbackIsRefused) {
  TL_REG_AEN_OUTPUT_S out;
  ASSERT_EQ(TL_SUCCESS, registerFor({entry(kIt)}, &out));
  std::atomic<uint32_t> during{0};
  {
    std::lock_guard<std::mutex> guard(received().lock);
    received().during = [&](const TL_AEN_CALLBACK_DATA_S &data) { during = unregister(data.regId); };
  }
  post(mpi_wire::kMpiEventSasDeviceStatusChange, deviceStatus(mpi_wire::kDevStatusSmartData, 11));
  ASSERT_TRUE(waitUntil([&] { return during.load() != 0; }));
  EXPECT_EQ(TL_ERR_AEN_INVALID_ID, during.load());
  {
    std::lock_guard<std::mutex> guard(received().lock);
    received().during = nullptr;
  }
  // Once the thread has ended, the registration goes.
  ASSERT_TRUE(waitUntil([&] { return unregister(out.regId) == TL_SUCCESS; }));
}

TEST_F(Delivery, ADriveInsertedOnTheTimelineIsReportedAndListed) {
  TL_REG_AEN_OUTPUT_S out;
  ASSERT_EQ(TL_SUCCESS, registerFor({entry(kIt)}, &out));
  ASSERT_FALSE(inSlot(driveList(), 5));
  emu::startRequestTrace();
  schedule({{{"at_ms", 5000}, {"action", "insert_drive"}, {"drive", drive(20, 5)}}});
  ASSERT_TRUE(waitUntil([] { return !texts().empty(); }));
  const std::vector<std::string> got = texts();
  ASSERT_EQ(1u, got.size());
  const std::optional<VX_PD_ADDRESS> d = inSlot(driveList(), 5);
  ASSERT_TRUE(d) << "the drive is in the list";
  char expected[64];
  std::snprintf(expected, sizeof expected, "Inserted: PD %02x(e%d/s5)", d->device_id, d->encl_index);
  EXPECT_EQ(expected, got[0]);
  EXPECT_EQ(1, rebuilds());
  EXPECT_TRUE(adapter()["timeline"]["changes"].empty()) << "the change is applied once";
}

TEST_F(Delivery, ThreeDrivesOfOneListRebuildTheCacheOnce) {
  TL_REG_AEN_OUTPUT_S out;
  ASSERT_EQ(TL_SUCCESS, registerFor({entry(kIt)}, &out));
  emu::startRequestTrace();
  schedule({{{"at_ms", 1000}, {"action", "insert_drive"}, {"drives", {drive(20, 5), drive(21, 6), drive(22, 7)}}}});
  ASSERT_TRUE(waitUntil([] { return texts().size() >= 3; }));
  const std::vector<std::string> got = texts();
  ASSERT_EQ(3u, got.size());
  for (const std::string &t : got) EXPECT_EQ(0u, t.find("Inserted: PD ")) << t;
  EXPECT_EQ(1, rebuilds());
  const std::vector<VX_PD_ADDRESS> list = driveList();
  for (uint8_t slot : {5, 6, 7}) EXPECT_TRUE(inSlot(list, slot)) << int(slot);
  EXPECT_EQ(1, rebuilds()) << "the list comes from the cache";
}

TEST_F(Delivery, ARemovedDriveIsReportedAndDropped) {
  const std::optional<VX_PD_ADDRESS> before = inSlot(driveList(), 1);
  ASSERT_TRUE(before);
  const VX_PD_ADDRESS gone = *before;
  TL_REG_AEN_OUTPUT_S out;
  ASSERT_EQ(TL_SUCCESS, registerFor({entry(kIt)}, &out));
  schedule({{{"at_ms", 1000}, {"action", "remove_drive"}, {"device_id", 12}}});
  ASSERT_TRUE(waitUntil([] { return !texts().empty(); }));
  char expected[64];
  std::snprintf(expected, sizeof expected, "Removed: PD ffff(e%d/s1)", gone.encl_index);
  EXPECT_EQ(std::vector<std::string>{expected}, texts());
  EXPECT_FALSE(inSlot(driveList(), 1));
}

TEST_F(Delivery, AFailedReadDuringARetrievalLeavesTheTableFree) {
  TL_REG_AEN_OUTPUT_S out;
  ASSERT_EQ(TL_SUCCESS, registerFor({entry(kIt)}, &out));
  machine.addFault({{"port", kItPort}, {"driver_function", 12}, {"action", "os_error"}, {"error", 31}, {"count", 1}});
  // Run as the notification would, on a thread of its own: a table mutex it kept would block
  // the unregistration below.
  std::thread([] { tarnlib::RetrieveNewAens<tarnlib::ItCopy>(); }).join();
  std::atomic<bool> finished{false};
  std::thread waiter([&] {
    EXPECT_EQ(TL_SUCCESS, unregister(out.regId));
    finished = true;
  });
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!finished.load() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(finished.load()) << "the retrieval kept the table mutex";
  waiter.join();
}

// The registration reads both sources once and, the log holding a new entry, starts its event
// thread at once; the fault lets that first read pass and fails the thread's, so nothing else
// reaches it. The client hears the failure with its status and the other source goes on.
TEST_F(Delivery, AFailedReadOfTheEventThreadIsToldToTheClient) {
  struct Case {
    const char *what;
    json fault;
    std::vector<uint8_t> sources;  // of the records after the failure
  };
  const Case cases[] = {
      {"the driver's events",
       {{"driver_function", 12}},
       {TL_AEN_SOURCE_FIRMWARE_LOG}},
      {"the firmware log",
       {{"mpi_function", "config"}, {"page", mpi_wire::kMpiExtPageTypeLog},
        {"config_action", mpi_wire::kMpiConfigActionReadCurrent}},
       {}},
  };
  editAdapter([](json &a) {
    a["firmware_log"] = {{"entries", {{{"sequence", 7}, {"timestamp", 0}, {"code", 4}},
                                      {{"sequence", 8}, {"timestamp", 0}, {"code", 2}}}}};
  });
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    {
      std::lock_guard<std::mutex> guard(received().lock);
      received().events.clear();
    }
    json fault = c.fault;
    fault.update({{"port", kItPort}, {"action", "os_error"}, {"error", 31}, {"after", 1}, {"count", 1}});
    machine.addFault(fault);
    TL_REG_AEN_OUTPUT_S out;
    ASSERT_EQ(TL_SUCCESS, registerFor({entry(kIt, 0xFFFF, -2, 8)}, &out));
    // The registration goes once its event thread has ended.
    ASSERT_TRUE(waitUntil([&] { return unregister(out.regId) == TL_SUCCESS; }));
    EXPECT_TRUE(machine.state()["faults"].empty()) << "the thread's read failed";
    const std::vector<TL_AEN_CALLBACK_DATA_S> got = events();
    ASSERT_EQ(1 + c.sources.size(), got.size());
    EXPECT_EQ(TL_ERR_IOCTL_FAILED, got[0].status);
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(kIt, got[i].ctrlId);
      EXPECT_EQ(out.regId, got[i].regId);
      if (i > 0) {
        EXPECT_EQ(0, got[i].status);
        EXPECT_EQ(c.sources[i - 1], got[i].source);
      }
    }
  }
}

TEST_F(Delivery, TheDriverRecordsTheLibrarysTypesOnly) {
  // A driver that records nothing yet is told the library's types by its first registration.
  tarnlib_test::exitLibrary(ProcessLibCommandIT);
  editAdapter([](json &a) { a.erase("driver_events"); });
  TL_CTRL_LIST_S list = {};
  ASSERT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(ProcessLibCommandIT, &list));
  const json types = adapter()["driver_events"]["types"];
  EXPECT_EQ((json{emu::hexText(0x30408000), emu::hexText(0x000F0000), emu::hexText(0), emu::hexText(0x00004000)}),
            types);
  bool kept = true;
  ASSERT_TRUE(emu::postDriverEvent(kItPort, 0x17, std::vector<uint8_t>(8, 0), &kept));
  EXPECT_FALSE(kept);
}

TEST_F(Delivery, ALogClearedByTheCommandIsReadAgainFromZero) {
  json entries = json::array();
  for (int i = 100; i < 140; ++i) entries.push_back({{"sequence", i}, {"timestamp", 0}, {"code", 4}});
  editAdapter([&](json &a) { a["firmware_log"] = {{"entries", entries}}; });
  TL_REG_AEN_OUTPUT_S out;
  ASSERT_EQ(TL_SUCCESS, registerFor({entry(kIt, 0xFFFF, -2, 140)}, &out));
  TL_LIB_CMD_PARAM_S clear = block(TL_EVENT_CMD_TYPE, TL_CLEAR_EVENT_LOG, kIt);
  ASSERT_EQ(TL_SUCCESS, ProcessLibCommandIT(&clear));
  editAdapter([](json &a) {
    a["firmware_log"] = {{"entries", {{{"sequence", 0}, {"timestamp", 0}, {"code", 2}},
                                      {{"sequence", 1}, {"timestamp", 0}, {"code", 4}}}}};
  });
  tarnlib::RetrieveNewAens<tarnlib::ItCopy>();
  ASSERT_TRUE(waitUntil([] { return texts(TL_AEN_SOURCE_FIRMWARE_LOG).size() >= 2; }));
  std::vector<uint32_t> seqs;
  for (const TL_AEN_CALLBACK_DATA_S &e : events()) {
    if (e.source == TL_AEN_SOURCE_FIRMWARE_LOG) seqs.push_back(e.evtDetail.seqNum);
  }
  EXPECT_EQ((std::vector<uint32_t>{0, 1}), seqs);
}

TEST_F(Delivery, EnclosureChangesOnTheTimelineReachTheMonitor) {
  TL_REG_AEN_OUTPUT_S out;
  ASSERT_EQ(TL_SUCCESS, registerFor({entry(kIt)}, &out));
  schedule({{{"at_ms", 1000}, {"action", "fail_power_supply"}, {"enclosure", 10}, {"element", 0}},
            {{"at_ms", 1000}, {"action", "remove_fan"}, {"enclosure", 10}, {"element", 1}},
            {{"at_ms", 1000}, {"action", "raise_temperature"}, {"enclosure", 10}, {"element", 0}, {"celsius", 55}}});
  ASSERT_TRUE(waitUntil([&] { return adapter()["timeline"]["changes"].empty(); }));
  const json ses = adapter()["enclosures"][0]["ses"];
  EXPECT_TRUE(ses["power_supplies"][0].value("fail", false));
  EXPECT_EQ(2u, ses["fans"].size()) << "three fans, one removed";
  EXPECT_TRUE(ses["temperature_sensors"][0].value("ot_warning", false));
  EXPECT_FALSE(ses["temperature_sensors"][0].value("ot_failure", true)) << "55 is below the critical 60";
  tarnlib::scanEnclosureFaults<tarnlib::ItCopy>();
  tarnlib::RetrieveNewAens<tarnlib::ItCopy>();
  ASSERT_TRUE(waitUntil([] { return texts(TL_AEN_SOURCE_LIBRARY).size() >= 3; }));
  std::vector<uint32_t> codes;
  for (const TL_AEN_CALLBACK_DATA_S &e : events()) {
    if (e.source == TL_AEN_SOURCE_LIBRARY) codes.push_back(e.evtDetail.code);
  }
  std::sort(codes.begin(), codes.end());
  EXPECT_EQ((std::vector<uint32_t>{170, 171, 179}), codes);
}

TEST_F(Delivery, TheIr3CopyMapsVolumeProgressAndTakesNoCallback) {
  TL_CTRL_LIST_S list = {};
  ASSERT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(ProcessLibCommandIR3, &list));
  TL_REG_AEN_OUTPUT_S out;
  EXPECT_EQ(TL_SUCCESS, registerFor({entry(kIr3)}, &out, nullptr, ProcessLibCommandIR3)) << "a registration that only maps";
  // A consistency check of the volume (handle 0x120) at half way, 90 s in.
  std::vector<uint8_t> status(12, 0);
  const uint16_t handle = 0x120;
  std::memcpy(&status[mpi_wire::kIrOpVolumeHandleAt], &handle, sizeof handle);
  status[mpi_wire::kIrOpOperationAt] = mpi_wire::kIrOpConsistencyCheck;
  status[mpi_wire::kIrOpPercentAt] = 50;
  status[mpi_wire::kIrOpElapsedAt] = 90;
  std::vector<uint8_t> ring(200 * 200, 0);
  ASSERT_EQ(TL_SUCCESS, tarnlib::GetDriverEventsWithMutex<tarnlib::Ir3Copy>(kIr3, ring.data(), 200 * 200));
  const tarnlib::CCircularQueue before(tarnlib::CCircularQueue::kDriverEvents, ring.data(), 200);
  const uint32_t first = before.count() == 0 ? 0 : before.seqAt(before.GetNewestElementIndex()) + 1;
  bool kept = false;
  ASSERT_TRUE(emu::postDriverEvent(3, mpi_wire::kMpiEventIrOperationStatus, status, &kept));
  ASSERT_TRUE(emu::postDriverEvent(3, mpi_wire::kMpiEventIrOperationStatus, status, &kept));
  ASSERT_TRUE(kept);
  ASSERT_EQ(TL_SUCCESS, tarnlib::GetDriverEventsWithMutex<tarnlib::Ir3Copy>(kIr3, ring.data(), 200 * 200));
  const tarnlib::CCircularQueue queue(tarnlib::CCircularQueue::kDriverEvents, ring.data(), 200);
  std::vector<VX_EVT_DETAIL> records(4);
  // From the second event: the reader saw the first.
  tarnlib::TL_EVT_MAP_CONTEXT_S context = {&queue, kIr3, 0xFFFF, -2, first + 1, 4};
  ASSERT_EQ(TL_SUCCESS, tarnlib::MapDriverEventsWithMutex<tarnlib::Ir3Copy>(kIr3, &context, records.data()));
  ASSERT_EQ(1u, context.count);
  EXPECT_EQ(65u, records[0].code);
  EXPECT_STREQ("Consistency Check progress on LD 01 is 49.99%(90s)", records[0].description);
  uint16_t progress;
  std::memcpy(&progress, records[0].args + 4, sizeof progress);
  EXPECT_EQ(32767, progress);
  // Its event thread may still be mapping the two events.
  EXPECT_TRUE(waitUntil([&] { return unregister(out.regId, ProcessLibCommandIR3) == TL_SUCCESS; }));
  tarnlib_test::exitLibrary(ProcessLibCommandIR3);
}

// --- The enclosure monitor's events ------------------------------------------------------------

// The IT copy with its enclosure monitor on (ENCLOSUREPOLLING in an ini file of the test's own
// folder), on a clock that stands still unless the test moves it.
class MonitoredDelivery : public Delivery {
 protected:
  void SetUp() override {
    ASSERT_NE(nullptr, ::getcwd(oldDirectory, sizeof oldDirectory));
    ASSERT_EQ(0, ::chdir(machine.folder().c_str()));
    std::ofstream(machine.folder() + "/tarnlibconfit.ini") << "ENCLOSUREPOLLING=300\n";
    machine.edit([](json &m) { m["clock"] = {{"pinned_ms", 1709548215000}, {"offset_ms", 0}}; });
    Delivery::SetUp();
    ASSERT_TRUE(tarnlib::enclosureFaultMonitorRunning<tarnlib::ItCopy>());
  }
  void TearDown() override {
    Delivery::TearDown();
    EXPECT_EQ(0, ::chdir(oldDirectory));
  }
  std::vector<TL_AEN_CALLBACK_DATA_S> libraryEvents() {
    std::vector<TL_AEN_CALLBACK_DATA_S> out;
    for (const TL_AEN_CALLBACK_DATA_S &e : events()) {
      if (e.source == TL_AEN_SOURCE_LIBRARY) out.push_back(e);
    }
    return out;
  }

  char oldDirectory[4096] = {};
};

uint32_t elementOf(const VX_EVT_DETAIL &r) {
  uint32_t element;
  std::memcpy(&element, r.args + 4, sizeof element);
  return element;
}

TEST_F(MonitoredDelivery, ASupplyFailureOnTheClockReachesTheClientOnce) {
  TL_REG_AEN_OUTPUT_S out;
  ASSERT_EQ(TL_SUCCESS, registerFor({entry(kIt)}, &out));
  schedule({{{"at_ms", 1000}, {"action", "fail_power_supply"}, {"enclosure", 10}, {"element", 0}}});
  // The monitor's first scan comes 300 s after its start, and hands its events on.
  ASSERT_TRUE(waitUntil([&] { return !libraryEvents().empty(); }, 3000));
  std::vector<TL_AEN_CALLBACK_DATA_S> got = libraryEvents();
  ASSERT_EQ(1u, got.size());
  const VX_EVT_DETAIL &failed = got[0].evtDetail;
  EXPECT_EQ(171u, failed.code);
  EXPECT_EQ(2, failed.eventClass);
  EXPECT_EQ(0x0004, failed.locale);
  EXPECT_EQ(0u, elementOf(failed));
  const std::string text = failed.description;
  EXPECT_EQ(0u, text.find("Enclosure ")) << text;
  EXPECT_NE(std::string::npos, text.find(" power supply 0 failed")) << text;
  EXPECT_EQ(out.regId, got[0].regId);
  EXPECT_EQ(kIt, got[0].ctrlId);

  // The next scan finds the supply failed still, which is no news; a fan pulled out is.
  schedule({{{"at_ms", 1000}, {"action", "remove_fan"}, {"enclosure", 10}, {"element", 1}}});
  ASSERT_TRUE(waitUntil([&] { return libraryEvents().size() >= 2; }, 3000));
  got = libraryEvents();
  ASSERT_EQ(2u, got.size()) << "the failed supply came once";
  EXPECT_EQ(171u, got[0].evtDetail.code);
  EXPECT_EQ(170u, got[1].evtDetail.code);
  EXPECT_EQ(2u, elementOf(got[1].evtDetail)) << "three fans, the last index gone";
}

void retrieveOnce(void *done) {
  tarnlib::RetrieveNewAens<tarnlib::ItCopy>();
  static_cast<std::atomic<bool> *>(done)->store(true);
}

// A retrieval waits 2 s before it reads each controller, and holds the registration table while
// it waits. The shut-down ends that wait at once: on the fast clock, which the retrieval's
// thread waits for without moving it (nobody moves a pinned clock while the program exits), and
// on the host's clock.
TEST_F(MonitoredDelivery, ExitEndsARetrievalsWaitAtOnce) {
  struct Case {
    const char *what;
    bool fastClock;
    bool onMonitor; // the monitor's retrieval after its scan, else one of a thread of the library's
  };
  const Case cases[] = {
      {"a thread's retrieval, fast clock", true, false},
      {"a thread's retrieval, host clock", false, false},
      {"the monitor's retrieval after its scan", true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.fastClock) {
      // The library's threads start again on the host's clock.
      tarnlib_test::exitLibrary(ProcessLibCommandIT);
      ::unsetenv("ARVOCLI_EMULATOR_FAST_CLOCK");
      TL_CTRL_LIST_S list = {};
      ASSERT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(ProcessLibCommandIT, &list));
    }
    std::atomic<bool> done{false};
    platform::ThreadHandle thread = nullptr;
    if (c.onMonitor) {
      TL_REG_AEN_OUTPUT_S out;
      ASSERT_EQ(TL_SUCCESS, registerFor({entry(kIt)}, &out));
      editAdapter([](json &a) {
        a["enclosures"][0]["ses"]["power_supplies"] = json::array({json{{"fail", true}}, json::object()});
      });
      // A second at a time until the scan has raised the failure: the retrieval it then runs
      // waits for the clock, a second of its wait at most gone.
      VX_EVT_DETAIL r = {};
      for (uint64_t waited = 0; tarnlib::copyLibraryEvents<tarnlib::ItCopy>(0, &r, 1, nullptr) == 0 &&
                                waited <= tarnlib::TL_ENCL_MONITOR_SCAN_EVERY_MS;
           waited += 1000) {
        machine.stepClock(1000);
      }
      ASSERT_EQ(171u, r.code);
    } else {
      int error = 0;
      thread = platform::startJoinableThread(retrieveOnce, &done, &error);
      ASSERT_NE(nullptr, thread) << error;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(done.load()) << "the retrieval waits";
    EXPECT_TRUE(texts(TL_AEN_SOURCE_LIBRARY).empty()) << "the retrieval waits";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(TL_SUCCESS, tarnlib_test::exitLibrary(ProcessLibCommandIT));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 0.5);
    EXPECT_FALSE(tarnlib::enclosureFaultMonitorRunning<tarnlib::ItCopy>());
    if (thread != nullptr) {
      platform::joinThread(thread);
      EXPECT_TRUE(done.load());
    }
    ::setenv("ARVOCLI_EMULATOR_FAST_CLOCK", "1", 1);
    TL_CTRL_LIST_S list = {};
    ASSERT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(ProcessLibCommandIT, &list));
  }
}

// --- Single driver events through the mapping ------------------------------------------------

class Mapping : public Delivery {
 protected:
  // Posts the events, then maps what follows the reader's position and answers the texts.
  std::vector<VX_EVT_DETAIL> map(const std::vector<std::pair<uint32_t, std::vector<uint8_t>>> &posted,
                                 uint16_t locale = 0xFFFF, int8_t eventClass = -2, uint32_t capacity = 16) {
    const uint32_t first = adapter()["driver_events"].value("next_sequence", 0u);
    for (const auto &p : posted) post(p.first, p.second);
    std::vector<uint8_t> ring(200 * 200, 0);
    EXPECT_EQ(TL_SUCCESS, tarnlib::GetDriverEventsWithMutex<tarnlib::ItCopy>(kIt, ring.data(), 200 * 200));
    const tarnlib::CCircularQueue queue(tarnlib::CCircularQueue::kDriverEvents, ring.data(), 200);
    std::vector<VX_EVT_DETAIL> records(capacity);
    tarnlib::TL_EVT_MAP_CONTEXT_S context = {&queue, kIt, locale, eventClass, first, capacity};
    EXPECT_EQ(TL_SUCCESS, tarnlib::MapDriverEventsWithMutex<tarnlib::ItCopy>(kIt, &context, records.data()));
    records.resize(context.count);
    return records;
  }
};

TEST_F(Mapping, PhyLinkChangesGiveLostAndRestoredLinks) {
  const std::vector<VX_EVT_DETAIL> r =
      map({{mpi_wire::kMpiEventSasTopologyChangeList, phyChange(1, 4, 16, 0x19, mpi_wire::kTclPhyChanged)},
           {mpi_wire::kMpiEventSasTopologyChangeList, phyChange(1, 4, 16, 0xA9, mpi_wire::kTclPhyChanged)},
           {mpi_wire::kMpiEventSasTopologyChangeList, phyChange(1, 4, 16, 0x91, mpi_wire::kTclPhyChanged)}});
  ASSERT_EQ(2u, r.size()) << "9 to A is no change of the link";
  EXPECT_STREQ("SAS wide port 1 lost link on PHY 4", r[0].description);
  EXPECT_EQ(223u, r[0].code);
  EXPECT_EQ(vx_evt_args::VX_EVT_ARGS_PORT_PHY, r[0].argType);
  EXPECT_STREQ("SAS wide port 1 restored link on PHY 4", r[1].description);
}

TEST_F(Mapping, DiscoveryErrorsAndUnmappedEvents) {
  std::vector<uint8_t> discovery(8, 0);
  const uint32_t status = 0x18;
  std::memcpy(&discovery[mpi_wire::kDiscoveryStatusAt], &status, sizeof status);
  std::vector<uint8_t> trigger(12, 0);
  trigger[0] = 0x5A;
  trigger[8] = 0x07;
  editAdapter([](json &a) { a["driver_events"]["types"] = {"0xffffffff", "0xffffffff", "0xffffffff", "0xffffffff"}; });
  const std::vector<VX_EVT_DETAIL> r = map({{0x17, std::vector<uint8_t>(8, 0)},
                                            {mpi_wire::kMpiEventSasDiscovery, discovery},
                                            {mpi_wire::kMpiEventDiagnosticTrigger, trigger}});
  ASSERT_EQ(2u, r.size()) << "0x17 is not mapped and leaves its slot to the next";
  EXPECT_EQ(123u, r[0].code) << "0x10 comes before 0x8, which no error has";
  EXPECT_STREQ("SAS topology error: SMP timeout", r[0].description);
  EXPECT_EQ(0xFFFFu, r[1].code);
  EXPECT_STREQ("Diagnostic trigger fired", r[1].description);
  EXPECT_EQ(0x5A, r[1].args[0]);
  EXPECT_EQ(0x07, r[1].args[8]);
}

TEST_F(Mapping, TheReadersMaskChoosesTheRecords) {
  // Predictive failure is a warning, an insertion information.
  const std::vector<VX_EVT_DETAIL> r =
      map({{mpi_wire::kMpiEventSasDeviceStatusChange, deviceStatus(mpi_wire::kDevStatusSmartData, 11)},
           {mpi_wire::kMpiEventSasTopologyChangeList, phyChange(0, 0, 11, 0xB0, mpi_wire::kTclPhyTargetAdded)}},
          0x0002, 1);
  ASSERT_EQ(1u, r.size());
  EXPECT_EQ(96u, r[0].code);
}

TEST_F(Mapping, APcieDeviceResetNamesItsType) {
  const std::vector<VX_EVT_DETAIL> r =
      map({{mpi_wire::kMpiEventPcieDeviceStatusChange, deviceStatus(mpi_wire::kDevStatusInternalReset, 17)}});
  ASSERT_EQ(1u, r.size());
  EXPECT_EQ(268u, r[0].code);
  const std::string text = r[0].description;
  EXPECT_NE(std::string::npos, text.find(" reset (Type 08)")) << text;
  EXPECT_EQ(0u, text.find("PD ")) << text;
}

TEST_F(Mapping, TheCapacityBoundsTheRecordsOfAList) {
  std::vector<uint8_t> list = phyChange(1, 0, 0, 0x19, mpi_wire::kTclPhyChanged);
  list[mpi_wire::kTclEntryCountAt] = 3;
  list.resize(mpi_wire::kTclEntriesAt + 3 * mpi_wire::kTclEntrySize, 0);
  for (int i = 1; i < 3; ++i) {
    list[mpi_wire::kTclEntriesAt + i * 4 + 2] = 0x19;
    list[mpi_wire::kTclEntriesAt + i * 4 + 3] = mpi_wire::kTclPhyChanged;
  }
  const std::vector<VX_EVT_DETAIL> r = map({{mpi_wire::kMpiEventSasTopologyChangeList, list}}, 0xFFFF, -2, 2);
  ASSERT_EQ(2u, r.size());
  EXPECT_STREQ("SAS wide port 1 lost link on PHY 1", r[1].description);
}

TEST(DriverEventWalk, CountsStayWithinTheValidEvents) {
  // Two valid events (a list of three entries and a status change), then an empty slot and a
  // stale event: a walk wraps within the two.
  std::vector<uint8_t> ring(4 * 200, 0);
  const uint32_t heads[][2] = {{mpi_wire::kMpiEventSasTopologyChangeList, 5},
                               {mpi_wire::kMpiEventSasDeviceStatusChange, 6}};
  for (int i = 0; i < 2; ++i) std::memcpy(&ring[i * 200], heads[i], 8);
  ring[mpi_wire::kDriverEventDataAt + mpi_wire::kTclEntryCountAt] = 3;
  ring[2 * 200 + 0] = 0;
  ring[3 * 200 + 0] = 0x0F; // beyond the first empty slot: not an event of the snapshot
  const tarnlib::CCircularQueue q(tarnlib::CCircularQueue::kDriverEvents, ring.data(), 4);
  ASSERT_EQ(2, q.count());
  EXPECT_EQ(4u, tarnlib::driverRecordCount(q, 5, 2));
  EXPECT_EQ(4u, tarnlib::driverRecordCount(q, 6, 2)) << "from the second it wraps to the first, not to slot 2";
  EXPECT_EQ(1u, tarnlib::driverRecordCount(q, 6, 1));
}

// --- The host build's notifications -----------------------------------------------------------

TEST(DriverEventNotifications, AChangeSavedByAnotherRunWakesTheWatcher) {
  test_support::EmulatedMachine machine;
  machine.state(); // the file exists
  std::atomic<int> wakes{0};
  platform::EventSubscribeResult result;
  auto notify = [](void *arg) { ++*static_cast<std::atomic<int> *>(arg); };
  platform::EventSubscription s = platform::subscribeDriverEvents(false, notify, &wakes, &result);
  ASSERT_NE(nullptr, s);
  // Written as another program would: the state file is saved, no event is counted here.
  machine.edit([](json &m) {
    for (json &p : m["ports"]) {
      if (p.value("port", -1) == static_cast<int>(kItPort)) {
        p["adapter"]["driver_events"] = {{"next_sequence", 1},
                                         {"ring", {{{"sequence", 0}, {"code", 0x16}, {"data", "00"}}}}};
      }
    }
  });
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (wakes.load() == 0 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(1, wakes.load());
  // An edit that leaves the rings alone wakes nobody.
  machine.edit([](json &m) { m["clock"]["offset_ms"] = 1; });
  std::this_thread::sleep_for(std::chrono::milliseconds(1300));
  EXPECT_EQ(1, wakes.load());
  const auto cancelled = std::chrono::steady_clock::now();
  EXPECT_EQ(0, platform::cancelDriverEvents(s));
  EXPECT_LT(std::chrono::steady_clock::now() - cancelled, std::chrono::milliseconds(500)) << "the cancel is prompt";
}

// An enclosure the adapter reports added is named by its own device; one it does not know, an
// enclosure handle of 0 and other reasons give no record.
TEST_F(Mapping, AnEnclosureAddedIsNamedByItsOwnDevice) {
  std::optional<VX_PD_ADDRESS> sep;
  for (const VX_PD_ADDRESS &a : driveList()) {
    if (a.device_id == a.encl_device_id) sep = a;
  }
  ASSERT_TRUE(sep) << "the adapter has an enclosure";
  const auto status = [](uint16_t handle, uint8_t reason) {
    std::vector<uint8_t> d(12, 0);
    std::memcpy(&d[mpi_wire::kEnclStatusHandleAt], &handle, sizeof handle);
    d[mpi_wire::kEnclStatusReasonAt] = reason;
    return d;
  };
  const uint32_t code = mpi_wire::kMpiEventSasEnclDeviceStatusChange;
  const std::vector<VX_EVT_DETAIL> r = map({{code, status(sep->encl_index, mpi_wire::kEnclStatusAdded)},
                                            {code, status(0, mpi_wire::kEnclStatusAdded)},
                                            {code, status(0x7F, mpi_wire::kEnclStatusAdded)},
                                            {code, status(sep->encl_index, 7)}});
  ASSERT_EQ(1u, r.size());
  EXPECT_EQ(164u, r[0].code);
  char expected[64];
  std::snprintf(expected, sizeof expected, "Enclosure (SES) discovered on PD %02x(e%d/s%d)", sep->device_id,
                sep->encl_index, sep->slot_number);
  EXPECT_STREQ(expected, r[0].description);
}

// A PCIe topology change list names the NVMe drive it adds or loses, and no other change.
TEST_F(Mapping, APcieTopologyChangeNamesTheDriveAddedOrGone) {
  const auto change = [](uint16_t handle, uint8_t portStatus) {
    std::vector<uint8_t> d(mpi_wire::kPcieTclEntriesAt + mpi_wire::kPcieTclEntrySize, 0);
    d[mpi_wire::kPcieTclEntryCountAt] = 1;
    std::memcpy(&d[mpi_wire::kPcieTclEntriesAt], &handle, sizeof handle);
    d[mpi_wire::kPcieTclEntriesAt + mpi_wire::kPcieTclPortStatusAt] = portStatus;
    return d;
  };
  const uint32_t code = mpi_wire::kMpiEventPcieTopologyChangeList;
  const std::vector<VX_EVT_DETAIL> r = map({{code, change(17, mpi_wire::kPciePortDeviceAdded)},
                                            {code, change(17, 4)}, // no change
                                            {code, change(17, mpi_wire::kPciePortNotResponding)}});
  ASSERT_EQ(2u, r.size());
  EXPECT_EQ(91u, r[0].code);
  EXPECT_EQ(0u, std::string(r[0].description).find("Inserted: PD ")) << r[0].description;
  EXPECT_EQ(std::string::npos, std::string(r[0].description).find("PD ffff")) << "the drive is known";
  EXPECT_EQ(112u, r[1].code);
  EXPECT_EQ(0u, std::string(r[1].description).find("Removed: PD ")) << r[1].description;
}

constexpr uint32_t kIr3Port = emu::kDefaultIr3Port;

// The IR3 copy's mapping of its adapter's driver events (port 3), as its readers map them.
class Ir3Mapping : public Delivery {
 protected:
  void SetUp() override {
    Delivery::SetUp();
    TL_CTRL_LIST_S list = {};
    ASSERT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(ProcessLibCommandIR3, &list));
  }
  void TearDown() override {
    tarnlib_test::exitLibrary(ProcessLibCommandIR3);
    Delivery::TearDown();
  }
  std::vector<VX_EVT_DETAIL> map(const std::vector<std::pair<uint32_t, std::vector<uint8_t>>> &posted) {
    std::vector<uint8_t> ring(200 * 200, 0);
    EXPECT_EQ(TL_SUCCESS, tarnlib::GetDriverEventsWithMutex<tarnlib::Ir3Copy>(kIr3, ring.data(), 200 * 200));
    const tarnlib::CCircularQueue before(tarnlib::CCircularQueue::kDriverEvents, ring.data(), 200);
    const uint32_t first = before.count() == 0 ? 0 : before.seqAt(before.GetNewestElementIndex()) + 1;
    for (const auto &p : posted) {
      bool kept = false;
      EXPECT_TRUE(emu::postDriverEvent(kIr3Port, p.first, p.second, &kept));
      EXPECT_TRUE(kept);
    }
    EXPECT_EQ(TL_SUCCESS, tarnlib::GetDriverEventsWithMutex<tarnlib::Ir3Copy>(kIr3, ring.data(), 200 * 200));
    const tarnlib::CCircularQueue queue(tarnlib::CCircularQueue::kDriverEvents, ring.data(), 200);
    std::vector<VX_EVT_DETAIL> records(16);
    tarnlib::TL_EVT_MAP_CONTEXT_S context = {&queue, kIr3, 0xFFFF, -2, first, 16};
    EXPECT_EQ(TL_SUCCESS, tarnlib::MapDriverEventsWithMutex<tarnlib::Ir3Copy>(kIr3, &context, records.data()));
    records.resize(context.count);
    return records;
  }
  // The IR3 copy's device id of a drive by its SAS address.
  uint16_t ir3Device(uint64_t sas) {
    for (const VX_PD_ADDRESS &a : driveList(ProcessLibCommandIR3, kIr3)) {
      if (a.sas_address == sas) return a.device_id;
    }
    return 0xFFFF;
  }
};

std::vector<uint8_t> irOperation(uint8_t operation, uint8_t percent) {
  std::vector<uint8_t> status(12, 0);
  const uint16_t handle = 0x120; // the IR3 adapter's volume
  std::memcpy(&status[mpi_wire::kIrOpVolumeHandleAt], &handle, sizeof handle);
  status[mpi_wire::kIrOpOperationAt] = operation;
  status[mpi_wire::kIrOpPercentAt] = percent;
  return status;
}

// A resynchronisation's progress names the member being rebuilt; with none, there is no record.
TEST_F(Ir3Mapping, AResyncNamesTheMemberBeingRebuilt) {
  const uint32_t code = mpi_wire::kMpiEventIrOperationStatus;
  EXPECT_TRUE(map({{code, irOperation(mpi_wire::kIrOpResync, 25)}}).empty()) << "no member is rebuilt";
  const uint16_t member = ir3Device(0x5000C500A1B20001);
  TL_LIB_CMD_PARAM_S b = block(TL_PD_CMD_TYPE, TL_START_PD_REBUILD, kIr3);
  b.devId = member;
  ASSERT_EQ(TL_SUCCESS, ProcessLibCommandIR3(&b));
  const std::vector<VX_EVT_DETAIL> r = map({{code, irOperation(mpi_wire::kIrOpResync, 25)}});
  ASSERT_EQ(1u, r.size());
  EXPECT_EQ(103u, r[0].code);
  char expected[32];
  std::snprintf(expected, sizeof expected, "Rebuild progress on PD %02x(", member);
  EXPECT_EQ(0u, std::string(r[0].description).find(expected)) << r[0].description;
}

// A drive the adapter no longer finds is named from the drive cache's removed list: its
// enclosure and slot, no device id.
TEST_F(Ir3Mapping, ADriveGoneIsNamedFromTheRemovedList) {
  machine.edit([](json &m) {
    for (json &p : m["ports"]) {
      if (p.value("port", -1) != static_cast<int>(kIr3Port)) continue;
      json &drives = p["adapter"]["drives"];
      for (size_t i = 0; i < drives.size(); ++i) {
        if (drives[i].value("device_id", 0) == 12) drives.erase(i);
      }
    }
  });
  const std::vector<VX_EVT_DETAIL> r =
      map({{mpi_wire::kMpiEventSasTopologyChangeList, phyChange(0, 3, 12, 0x00, mpi_wire::kTclPhyTargetNotResponding)}});
  ASSERT_EQ(1u, r.size());
  EXPECT_EQ(112u, r[0].code);
  EXPECT_EQ(0u, std::string(r[0].description).find("Removed: PD ffff(")) << r[0].description;
  EXPECT_EQ(0xFFFF, ir3Device(0x5000C500A1B20004)) << "the drive is no longer listed";
}

// A drive of two ports behind two expanders of the IR3 adapter (PHYs 4-5 and 6-7, one per side
// of a 12-slot enclosure): when its second port no longer answers, the drive stays listed by
// its first, and the departure is named from the removed list's two-path entry, found by the
// target of the port that left.
TEST_F(Ir3Mapping, ASecondPortGoneIsNamedByThePartnerOfTheRemovedEntry) {
  constexpr uint64_t kFirst = 0x5000C500A1B30001, kSecond = 0x5000C500A1B30002;
  constexpr uint16_t kDrive = 21, kSecondHandle = 22;
  const auto editIr3 = [&](const std::function<void(json &)> &change) {
    machine.edit([&](json &m) {
      for (json &p : m["ports"]) {
        if (p.value("port", -1) == static_cast<int>(kIr3Port)) change(p["adapter"]);
      }
    });
  };
  editIr3([&](json &a) {
    a["enclosures"] = {{{"device_id", 20}, {"slots", 12}, {"sas_address", "0x500605B0091B2DFE"},
                        {"vendor", "VANTORIX"}, {"product", "VX-JB12-12G"}, {"revision", "0210"}}};
    a["expanders"] = {{{"device_id", 23}, {"sas_address", "0x500605B0091B2E00"}, {"phys", 24}, {"enclosure", 20},
                       {"links", {{{"phy", 0}, {"width", 2}, {"controller_phy", 4}}}}},
                      {{"device_id", 24}, {"sas_address", "0x500605B0091B2F00"}, {"phys", 24}, {"enclosure", 20},
                       {"enclosure_path", 1}, {"links", {{{"phy", 0}, {"width", 2}, {"controller_phy", 6}}}}}};
    a["drives"].push_back({{"device_id", kDrive}, {"enclosure", 20}, {"slot", 0}, {"interface", "SAS"},
                           {"medium", "HDD"}, {"sas_address", "0x5000C500A1B30001"}, {"blocks", 1953525168},
                           {"second_path", {{"sas_address", "0x5000C500A1B30002"}, {"handle", kSecondHandle}}},
                           {"vendor", "VANTORIX"}, {"product", "VX-HD1T-12D"}, {"serial", "VXH1DA1B30001"}});
  });
  const uint32_t code = mpi_wire::kMpiEventSasTopologyChangeList;
  ASSERT_EQ(1u, map({{code, phyChange(0, 4, kDrive, 0xB0, mpi_wire::kTclPhyTargetAdded)}}).size());
  std::optional<VX_PD_ADDRESS> dual;
  for (const VX_PD_ADDRESS &a : driveList(ProcessLibCommandIR3, kIr3)) {
    if (a.sas_address == kFirst) dual = a;
  }
  ASSERT_TRUE(dual.has_value());
  ASSERT_EQ(kSecond, dual->sas_address2) << "both ports are one drive";

  editIr3([&](json &a) {
    for (json &d : a["drives"]) {
      if (d.value("device_id", 0) == kDrive) d.erase("second_path");
    }
  });
  const std::vector<VX_EVT_DETAIL> r =
      map({{code, phyChange(0, 6, kSecondHandle, 0x00, mpi_wire::kTclPhyTargetNotResponding)}});
  ASSERT_EQ(1u, r.size());
  EXPECT_EQ(112u, r[0].code);
  char expected[40];
  std::snprintf(expected, sizeof expected, "Removed: PD ffff(e%d/s%d)", dual->encl_index, dual->slot_number);
  EXPECT_EQ(0u, std::string(r[0].description).find(expected)) << r[0].description;
  EXPECT_EQ(dual->device_id, ir3Device(kFirst)) << "the drive is still listed by its first port";
}

}  // namespace aen_test
