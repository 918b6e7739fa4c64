#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "emu/clock.h"
#include "emu/emulator.h"
#include "emu/faults.h"
#include "emu/miniport.h"
#include "emu/registry.h"
#include "emu/request_trace.h"
#include "emu/state.h"
#include "platform/device.h"
#include "tests/support/emulated_machine.h"
#include "wire/vki/frame.h"
#include "wire/vki/fw_status.h"

namespace device_test {

using test_support::EmulatedMachine;

TEST(EmulatedDevices, PortPaths) {
  EmulatedMachine machine("default_machine.json");
  struct Case {
    const char *path;
    uint32_t error;
  } cases[] = {
      {"\\\\.\\scsi1:", 0},
      {"\\\\.\\SCSI1:", 0},
      {"\\\\.\\scsi0:", 0}, // another vendor's port opens too
      {"\\\\.\\scsi2:", 0}, // the built-in adapters' ports, 2 and 3
      {"\\\\.\\scsi4:", emu::kErrorFileNotFound},
      {"\\\\.\\scsi1", emu::kErrorFileNotFound},
      {"\\\\.\\scsi01:", emu::kErrorFileNotFound},
      {"\\\\.\\scsi1000:", emu::kErrorFileNotFound},
      {"\\\\.\\scsi:", emu::kErrorFileNotFound},
      {"\\\\.\\PhysicalDrive12", emu::kErrorFileNotFound}, // the built-in machine has disks 0-11
      {"scsi1:", emu::kErrorFileNotFound},
      {"", emu::kErrorFileNotFound},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.error, test_support::tryOpenDevice(c.path)) << c.path;
  }
  uint32_t error = 0;
  EXPECT_EQ(emu::kNoHandle, emu::openDevice(nullptr, 0, &error));
}

// The paths the program forms for a port or a disk number, to the last digit of the largest.
TEST(EmulatedDevices, PortAndDiskPathsAreFormedForEveryNumber) {
  struct Case {
    uint32_t number;
    const char *port;
    const char *disk;
  } cases[] = {
      {0, "\\\\.\\scsi0:", "\\\\.\\PhysicalDrive0"},
      {9, "\\\\.\\scsi9:", "\\\\.\\PhysicalDrive9"},
      {10, "\\\\.\\scsi10:", "\\\\.\\PhysicalDrive10"},
      {255, "\\\\.\\scsi255:", "\\\\.\\PhysicalDrive255"},
      {4294967295u, "\\\\.\\scsi4294967295:", "\\\\.\\PhysicalDrive4294967295"},
  };
  for (const Case &c : cases) {
    char path[platform::kDevicePathRoom];
    platform::portPath(c.number, path);
    EXPECT_STREQ(c.port, path);
    platform::diskPath(c.number, path);
    EXPECT_STREQ(c.disk, path);
  }
  EmulatedMachine machine("default_machine.json");
  char path[platform::kDevicePathRoom];
  platform::portPath(2, path);
  EXPECT_EQ(0u, test_support::tryOpenDevice(path));
  platform::diskPath(11, path);
  EXPECT_EQ(0u, test_support::tryOpenDevice(path));
}

TEST(EmulatedDevices, OpenFaultFailsTheOpenTheGivenNumberOfTimes) {
  EmulatedMachine machine("default_machine.json");
  machine.addFault({{"port", 1}, {"action", "open_error"}, {"error", 5}, {"count", 2}});
  EXPECT_EQ(5u, test_support::tryOpenDevice("\\\\.\\scsi1:"));
  EXPECT_EQ(5u, test_support::tryOpenDevice("\\\\.\\scsi1:"));
  EXPECT_EQ(0u, test_support::tryOpenDevice("\\\\.\\scsi1:"));
  EXPECT_TRUE(machine.state()["faults"].empty());
}

TEST(EmulatedDevices, ClosedOrUnknownHandleIsRefused) {
  EmulatedMachine machine("default_machine.json");
  uint32_t error = 0;
  emu::Handle h = emu::openDevice("\\\\.\\scsi1:", 3, &error);
  ASSERT_NE(emu::kNoHandle, h);
  emu::closeDevice(h);
  uint8_t buf[8] = {};
  EXPECT_EQ(emu::kErrorInvalidHandle, emu::deviceControl(h, 0x4D008, buf, 8, buf, 8, nullptr));
  EXPECT_EQ(emu::kErrorInvalidHandle,
            emu::deviceControl(12345, 0x4D008, buf, 8, buf, 8, nullptr));
}

TEST(EmulatedDevices, UnknownControlCodeAndForeignPortAreRefused) {
  EmulatedMachine machine("default_machine.json");
  uint32_t error = 0;
  emu::Handle raid = emu::openDevice("\\\\.\\scsi1:", 3, &error);
  emu::Handle other = emu::openDevice("\\\\.\\scsi0:", 3, &error);
  std::vector<uint8_t> request(vki_wire::kDataAreaOffset + 16, 0);
  request[0] = vki_wire::kHeaderSize;
  std::memcpy(&request[4], vki_wire::kSignature, 8);
  request[24] = 160 + 16;
  uint32_t size = static_cast<uint32_t>(request.size());
  EXPECT_EQ(emu::kErrorInvalidFunction,
            emu::deviceControl(raid, 0x12345, request.data(), size, request.data(), size, nullptr));
  EXPECT_EQ(emu::kErrorInvalidFunction,
            emu::deviceControl(other, vki_wire::IOCTL_SCSI_MINIPORT, request.data(), size,
                               request.data(), size, nullptr));
  emu::closeDevice(raid);
  emu::closeDevice(other);
}

// The driver must survive any bytes: random requests of random sizes never crash it, and a
// request it refuses leaves the caller's buffer as it was.
TEST(EmulatedDevices, AnyBytesAreSafe) {
  EmulatedMachine machine("default_machine.json");
  uint32_t error = 0;
  emu::Handle h = emu::openDevice("\\\\.\\scsi1:", 3, &error);
  ASSERT_NE(emu::kNoHandle, h);
  std::mt19937 random(7);
  for (int round = 0; round < 3000; ++round) {
    uint32_t size = random() % 700;
    std::vector<uint8_t> buf(size);
    for (uint8_t &b : buf) {
      b = static_cast<uint8_t>(random());
    }
    if (size >= 12 && round % 2 == 0) {
      // Mostly well-formed headers, so that the frame decoding is reached.
      buf[0] = 28;
      buf[1] = buf[2] = buf[3] = 0;
      std::memcpy(&buf[4], vki_wire::kSignature, 8);
      if (size >= 28) {
        uint32_t length = size - 28 - random() % 4;
        std::memcpy(&buf[24], &length, 4);
      }
      if (size >= 29) {
        buf[28] = static_cast<uint8_t>(3 + random() % 7);
      }
    }
    std::vector<uint8_t> before = buf;
    uint32_t rc = emu::deviceControl(h, vki_wire::IOCTL_SCSI_MINIPORT, buf.data(), size,
                                     buf.data(), size, nullptr);
    if (rc != 0) {
      EXPECT_EQ(before, buf);
    }
  }
  emu::closeDevice(h);
}

TEST(EmulatedDevices, FastClockSleepAdvancesTheMachineClock) {
  EmulatedMachine machine("default_machine.json");
  uint64_t start = emu::clockMilliseconds(machine.state());
  emu::resetEmulatorStats();
  for (int i = 0; i < 10; ++i) {
    emu::sleepMilliseconds(1000);
  }
  EXPECT_EQ(10u, emu::emulatorStats().sleeps);
  EXPECT_GE(emu::clockMilliseconds(machine.state()), start + 10000);
  EXPECT_EQ(10000u, machine.state()["clock"]["offset_ms"].get<uint64_t>());
}

// The controller clock is kept in local time: its offset from UTC follows the host's zone.
TEST(EmulatedClock, LocalOffsetFollowsTheTimeZone) {
  const char *saved = std::getenv("TZ");
  std::string previous = saved != nullptr ? saved : "";
  struct Case {
    const char *zone;
    int64_t offset;
  };
  for (const Case &c : {Case{"UTC0", 0}, Case{"XST-2", 7200}, Case{"YST5", -18000}}) {
    setenv("TZ", c.zone, 1);
    tzset();
    EXPECT_EQ(emu::localOffsetSeconds(1700000000), c.offset) << c.zone;
  }
  if (saved != nullptr) setenv("TZ", previous.c_str(), 1); else unsetenv("TZ");
  tzset();
}

namespace {

// A second protocol beside VKI, as a library-driven adapter's driver speaks it: it answers
// by writing its own mark after the command byte that follows the header. Its one fault key
// is that command byte; its status form writes the status (busy: 0xBB) after the mark.
constexpr char kTestSignature[] = "TESTPROT";
constexpr uint32_t kTestMark = 0x5A5AA5A5;
constexpr size_t kTestCommandAt = vki_wire::kHeaderSize;
constexpr size_t kTestMarkAt = kTestCommandAt + 4;
constexpr size_t kTestStatusAt = kTestMarkAt + 4;
constexpr uint32_t kTestBusy = 0xBB;
int testDecoderCalls = 0;

uint32_t testDecoder(emu::IoctlExchange &x) {
  ++testDecoderCalls;
  if (x.buffer.size() < kTestStatusAt + 4) return emu::kErrorInvalidParameter;
  x.buffer.put32(kTestMarkAt, kTestMark);
  x.bytesReturned = x.outSize;
  return 0;
}

const emu::FaultKey kTestKeys[] = {{"test_command", emu::FaultKey::Equal, 255, 0}};

void testPeek(emu::Bytes request, emu::FaultPoint &point) {
  if (request.has(kTestCommandAt, 1)) point.values[0] = request.u8(kTestCommandAt);
}

void testAnswerStatus(emu::IoctlExchange &x, const emu::Fault &fault) {
  x.buffer.put32(kTestStatusAt, fault.busy ? kTestBusy : fault.status);
}

// The trace shows the command as the opcode and the answered status.
void testDescribe(emu::TracedRequest &r, emu::Bytes request, emu::Bytes answer) {
  r.opcode = request.u8(kTestCommandAt);
  if (answer.has(kTestStatusAt, 4)) r.status = static_cast<int>(answer.u32(kTestStatusAt));
}

const emu::MiniportProtocol kTestProtocol{
    "test", kTestKeys, std::size(kTestKeys), testPeek, testAnswerStatus, nullptr, false,
    testDescribe};

const emu::MiniportDecoderRegistration testDecoderRegistration(
    {&kTestProtocol, kTestSignature, emu::kAnyMiniportCode, emu::PortKind::Adapter,
     testDecoder});

std::vector<uint8_t> miniportRequest(const char *signature, uint8_t command = 0) {
  std::vector<uint8_t> request(vki_wire::kDataAreaOffset + 16, 0);
  request[0] = vki_wire::kHeaderSize;
  std::memcpy(&request[vki_wire::kSignatureOffset], signature, vki_wire::kSignatureSize);
  request[vki_wire::kLengthOffset] = 160 + 16;
  // Frame command 0 has no data areas: the VKI decoder answers it on its own port with the
  // status of an unknown command.
  request[kTestCommandAt] = command;
  return request;
}

// The default machine with an adapter on port 5, and the faults given.
std::string machineWithAdapter(const std::string &faults = "[]") {
  return R"({"extends": "default", "patch": [
      {"op": "add", "path": "/ports/-", "value": {"port": 5, "adapter": {}}},
      {"op": "add", "path": "/faults", "value": )" +
         faults + "}]}";
}

uint32_t readWord(const std::vector<uint8_t> &bytes, size_t at) {
  uint32_t word = 0;
  std::memcpy(&word, &bytes[at], 4);
  return word;
}

} // namespace

// Each port kind's driver serves its own signatures only: the test protocol's requests reach
// its decoder on an adapter port and fail on the RAID controller's, VKI's fail on the adapter.
TEST(EmulatedDevices, MiniportRequestsReachTheDecoderOfTheirSignatureOnTheirKindOfPort) {
  EmulatedMachine machine;
  machine.writeFile(machineWithAdapter());
  uint32_t error = 0;
  emu::Handle raid = emu::openDevice("\\\\.\\scsi1:", 3, &error);
  emu::Handle adapter = emu::openDevice("\\\\.\\scsi5:", 3, &error);
  emu::Handle other = emu::openDevice("\\\\.\\scsi0:", 3, &error);
  ASSERT_NE(emu::kNoHandle, raid);
  ASSERT_NE(emu::kNoHandle, adapter);
  ASSERT_NE(emu::kNoHandle, other);
  const std::string before = machine.state().dump();
  struct Case {
    const char *what;
    emu::Handle port;
    const char *signature;
    uint32_t error;
    bool reachesTestDecoder;
  } cases[] = {
      {"test request on the adapter", adapter, kTestSignature, 0, true},
      {"test request on the RAID controller", raid, kTestSignature, emu::kErrorInvalidFunction,
       false},
      {"test request on another driver's port", other, kTestSignature,
       emu::kErrorInvalidFunction, false},
      {"VKI request on the adapter", adapter, vki_wire::kSignature, emu::kErrorInvalidFunction,
       false},
      {"VKI request on the RAID controller", raid, vki_wire::kSignature, 0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> request = miniportRequest(c.signature);
    const std::vector<uint8_t> sent = request;
    const int calls = testDecoderCalls;
    const uint32_t size = static_cast<uint32_t>(request.size());
    uint32_t returned = 0;
    EXPECT_EQ(c.error, emu::deviceControl(c.port, vki_wire::IOCTL_SCSI_MINIPORT, request.data(),
                                          size, request.data(), size, &returned));
    EXPECT_EQ(c.reachesTestDecoder ? calls + 1 : calls, testDecoderCalls);
    EXPECT_EQ(c.reachesTestDecoder, readWord(request, kTestMarkAt) == kTestMark);
    if (c.error != 0) {
      EXPECT_EQ(sent, request);
      EXPECT_EQ(0u, returned);
    }
  }
  emu::closeDevice(raid);
  emu::closeDevice(adapter);
  emu::closeDevice(other);
  EXPECT_EQ(before, machine.state().dump());
}

// A fault matches a request by the keys of the request's own protocol: a key of another
// protocol never matches, "protocol" names the one it acts on, and the faults that answer
// instead of the decoder do so in that protocol's form.
TEST(EmulatedDevices, FaultsMatchTheKeysOfTheRequestsProtocol) {
  constexpr uint32_t kNoStatus = UINT32_MAX;
  struct Case {
    const char *what;
    const char *fault;
    bool vki; // a VKI request on the RAID controller, else a test request on the adapter
    uint8_t command;
    uint32_t error;
    bool reachesDecoder; // the test decoder, or for VKI the frame's answered signature
    uint32_t status;     // the test protocol's status form, kNoStatus: not written
  } cases[] = {
      {"its own key, matching", R"({"test_command": 7, "action": "status", "status": 9})",
       false, 7, 0, false, 9},
      {"its own key, another command", R"({"test_command": 7, "action": "status", "status": 9})",
       false, 8, 0, true, kNoStatus},
      {"busy in its own form", R"({"port": 5, "action": "busy"})", false, 0, 0, false,
       kTestBusy},
      {"a VKI key on a test request", R"({"frame": 0, "action": "os_error"})", false, 0, 0, true,
       kNoStatus},
      {"a test key on a VKI request", R"({"test_command": 0, "action": "os_error"})", true, 0, 0,
       true, kNoStatus},
      {"the VKI protocol named, a test request", R"({"protocol": "VKI", "action": "os_error"})",
       false, 0, 0, true, kNoStatus},
      {"the VKI protocol named, a VKI request", R"({"protocol": "VKI", "action": "os_error"})",
       true, 0, 31, false, kNoStatus},
      {"the test protocol named", R"({"protocol": "test", "action": "os_error", "error": 5})",
       false, 0, 5, false, kNoStatus},
      {"a made-up reply it does not take", R"({"port": 5, "action": "reply"})", false, 0, 0,
       true, kNoStatus},
      {"an unknown protocol", R"({"protocol": "TEST", "action": "os_error"})", false, 0,
       emu::kErrorStateUnusable, false, kNoStatus},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EmulatedMachine machine;
    machine.writeFile(machineWithAdapter(std::string("[") + c.fault + "]"));
    uint32_t error = 0;
    emu::Handle h = emu::openDevice(c.vki ? "\\\\.\\scsi1:" : "\\\\.\\scsi5:", 3, &error);
    ASSERT_NE(emu::kNoHandle, h);
    std::vector<uint8_t> request =
        miniportRequest(c.vki ? vki_wire::kSignature : kTestSignature, c.command);
    const std::vector<uint8_t> sent = request;
    const int calls = testDecoderCalls;
    const uint32_t size = static_cast<uint32_t>(request.size());
    uint32_t returned = 0;
    EXPECT_EQ(c.error, emu::deviceControl(h, vki_wire::IOCTL_SCSI_MINIPORT, request.data(), size,
                                          request.data(), size, &returned));
    emu::closeDevice(h);
    if (c.vki) {
      EXPECT_EQ(calls, testDecoderCalls);
      EXPECT_EQ(c.reachesDecoder, std::memcmp(&request[vki_wire::kSignatureOffset], "VOLTAQEN",
                                              vki_wire::kSignatureSize) == 0);
    } else {
      EXPECT_EQ(c.reachesDecoder ? calls + 1 : calls, testDecoderCalls);
      EXPECT_EQ(c.reachesDecoder, readWord(request, kTestMarkAt) == kTestMark);
      EXPECT_EQ(c.status == kNoStatus ? 0u : c.status, readWord(request, kTestStatusAt));
    }
    if (c.error != 0) {
      EXPECT_EQ(sent, request);
    }
  }
}

// The trace names each request's protocol and shows what that protocol describes of it.
TEST(EmulatedDevices, TraceDescribesEachRequestInItsProtocol) {
  EmulatedMachine machine;
  machine.writeFile(machineWithAdapter(R"([{"test_command": 3, "action": "status", "status": 4}])"));
  uint32_t error = 0;
  emu::Handle raid = emu::openDevice("\\\\.\\scsi1:", 3, &error);
  emu::Handle adapter = emu::openDevice("\\\\.\\scsi5:", 3, &error);
  ASSERT_NE(emu::kNoHandle, raid);
  ASSERT_NE(emu::kNoHandle, adapter);
  emu::startRequestTrace();
  struct Exchange {
    emu::Handle port;
    uint32_t controlCode;
    const char *signature;
    uint8_t command;
  } exchanges[] = {
      {adapter, vki_wire::IOCTL_SCSI_MINIPORT, kTestSignature, 3},
      {raid, vki_wire::IOCTL_SCSI_MINIPORT, vki_wire::kSignature, 0},
      {raid, vki_wire::IOCTL_SCSI_GET_ADDRESS, vki_wire::kSignature, 0},
      {adapter, vki_wire::IOCTL_SCSI_MINIPORT, "UNKNOWN!", 0},
  };
  for (const Exchange &e : exchanges) {
    std::vector<uint8_t> request = miniportRequest(e.signature, e.command);
    const uint32_t size = static_cast<uint32_t>(request.size());
    uint32_t returned = 0;
    emu::deviceControl(e.port, e.controlCode, request.data(), size, request.data(), size,
                       &returned);
  }
  const std::vector<emu::TracedRequest> trace = emu::requestTrace();
  emu::stopRequestTrace();
  emu::closeDevice(raid);
  emu::closeDevice(adapter);
  ASSERT_EQ(4u, trace.size());
  ASSERT_NE(nullptr, trace[0].protocol);
  EXPECT_STREQ("test", trace[0].protocol);
  EXPECT_EQ(3, trace[0].opcode);
  EXPECT_EQ(4, trace[0].status);
  EXPECT_EQ(-1, trace[0].frameCmd); // VKI's own fields stay unset
  ASSERT_NE(nullptr, trace[1].protocol);
  EXPECT_STREQ("VKI", trace[1].protocol);
  EXPECT_EQ(0, trace[1].frameCmd);
  EXPECT_EQ(static_cast<int>(kFwCommandUnsupported), trace[1].status);
  EXPECT_EQ(nullptr, trace[2].protocol);
  EXPECT_EQ(-1, trace[2].frameCmd);
  EXPECT_EQ(nullptr, trace[3].protocol);
  EXPECT_EQ(emu::kErrorInvalidFunction, trace[3].systemError);
}

}  // namespace device_test
