#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "emu/clock.h"
#include "emu/emulator.h"
#include "emu/miniport.h"
#include "emu/registry.h"
#include "emu/state.h"
#include "tests/support/emulated_machine.h"
#include "wire/vki/frame.h"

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
      {"\\\\.\\scsi2:", emu::kErrorFileNotFound},
      {"\\\\.\\scsi1", emu::kErrorFileNotFound},
      {"\\\\.\\scsi01:", emu::kErrorFileNotFound},
      {"\\\\.\\scsi1000:", emu::kErrorFileNotFound},
      {"\\\\.\\scsi:", emu::kErrorFileNotFound},
      {"\\\\.\\PhysicalDrive3", emu::kErrorFileNotFound}, // the built-in machine has disks 0-2
      {"scsi1:", emu::kErrorFileNotFound},
      {"", emu::kErrorFileNotFound},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.error, test_support::tryOpenDevice(c.path)) << c.path;
  }
  uint32_t error = 0;
  EXPECT_EQ(emu::kNoHandle, emu::openDevice(nullptr, 0, &error));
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
// by writing its own mark after the header.
constexpr char kTestSignature[] = "TESTPROT";
constexpr uint32_t kTestMark = 0x5A5AA5A5;
int testDecoderCalls = 0;

uint32_t testDecoder(emu::IoctlExchange &x) {
  ++testDecoderCalls;
  if (x.buffer.size() < vki_wire::kHeaderSize + 4) return emu::kErrorInvalidParameter;
  x.buffer.put32(vki_wire::kHeaderSize, kTestMark);
  x.bytesReturned = x.outSize;
  return 0;
}

const emu::MiniportDecoderRegistration testDecoderRegistration(
    {"test", kTestSignature, emu::kAnyMiniportCode, emu::PortKind::Adapter, testDecoder});

std::vector<uint8_t> miniportRequest(const char *signature) {
  std::vector<uint8_t> request(vki_wire::kDataAreaOffset + 16, 0);
  request[0] = vki_wire::kHeaderSize;
  std::memcpy(&request[vki_wire::kSignatureOffset], signature, vki_wire::kSignatureSize);
  request[vki_wire::kLengthOffset] = 160 + 16;
  // Frame command 0 has no data areas: the VKI decoder answers it on its own port with the
  // status of an unknown command.
  return request;
}

} // namespace

// Each port kind's driver serves its own signatures only: the test protocol's requests reach
// its decoder on an adapter port and fail on the RAID controller's, VKI's fail on the adapter.
TEST(EmulatedDevices, MiniportRequestsReachTheDecoderOfTheirSignatureOnTheirKindOfPort) {
  EmulatedMachine machine;
  machine.writeFile(R"({"extends": "default",
      "patch": [{"op": "add", "path": "/ports/-", "value": {"port": 5, "adapter": {}}}]})");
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
    uint32_t mark = 0;
    std::memcpy(&mark, &request[vki_wire::kHeaderSize], 4);
    EXPECT_EQ(c.reachesTestDecoder, mark == kTestMark);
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

}  // namespace device_test
