// The IR3 copy's host diagnostic buffer and diagnostic triggers against the emulated IR3
// adapter's driver: the size rules, a read in pieces, the driver's refusals as failures, and
// the trigger data sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "emu/request_trace.h"
#include "tarnlib/diag_buffers.h"
#include "tarnlib/tarnlib.h"
#include "tests/support/emulated_machine.h"
#include "tests/tarnlib/fake_adapter_support.h"
#include "wire/mpi/diag_request.h"

namespace diag_buffers_test {

namespace {

using test_support::EmulatedMachine;

constexpr uint32_t kCtrl = 0x04000000;

TL_STATUS diag(uint8_t cmd, void *data, uint32_t size, uint32_t param = 0) {
  TL_LIB_CMD_PARAM_S b = tarnlib_test::block(TL_CTRL_CMD_TYPE, cmd, kCtrl, data, size);
  b.cmdParam_4b[0] = param;
  return ProcessLibCommandIR3(&b);
}

class DiagBuffers : public ::testing::Test {
 protected:
  void SetUp() override {
    TL_CTRL_LIST_S list = {};
    ASSERT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(ProcessLibCommandIR3, &list));
  }
  void TearDown() override {
    tarnlib_test::exitLibrary(ProcessLibCommandIR3);
    emu::stopRequestTrace();
  }
  TL_STATUS registerSize(uint32_t size, uint8_t type = 0) {
    uint8_t input[104] = {};
    input[0] = type;
    std::memcpy(input + 4, &size, 4);
    return diag(TL_DIAG_BUFFER_REGISTER, input, sizeof input);
  }
  TL_STATUS read(std::vector<uint8_t> *out, uint32_t count) {
    out->assign(count, 0);
    uint32_t n = count;
    uint8_t record[24] = {};
    uint8_t *dst = out->data();
    uint32_t *np = &n;
    std::memcpy(record + 8, &dst, sizeof dst);
    std::memcpy(record + 16, &np, sizeof np);
    return diag(TL_DIAG_BUFFER_READ, record, sizeof record);
  }
  EmulatedMachine machine;
};

TEST_F(DiagBuffers, BufferSizeMustExceed16KAndBeWholeWords) {
  struct Case {
    uint32_t size;
    uint8_t type;
    TL_STATUS expected;
  };
  const Case cases[] = {{16384, 0, 0x8121}, {16386, 0, 0x8121}, {0, 0, 0x8121}, {16388, 1, 0x8120}, {16388, 0, TL_SUCCESS}};
  for (const Case &c : cases) EXPECT_EQ(c.expected, registerSize(c.size, c.type)) << c.size;
  uint8_t query[8] = {};
  ASSERT_EQ(TL_SUCCESS, diag(TL_DIAG_BUFFER_QUERY, query, sizeof query));
  uint32_t total = 0;
  std::memcpy(&total, query + 4, 4);
  EXPECT_EQ(16388u, total);
}

TEST_F(DiagBuffers, LargeReadGoesInPiecesOf32K) {
  ASSERT_EQ(TL_SUCCESS, registerSize(70000));
  emu::startRequestTrace();
  std::vector<uint8_t> data;
  ASSERT_EQ(TL_SUCCESS, read(&data, 70000));
  size_t requests = 0;
  for (const emu::TracedRequest &r : emu::requestTrace()) {
    requests += r.protocol != nullptr && std::string(r.protocol) == "MPI_DIAG";
  }
  EXPECT_EQ(3u, requests);
  // Every piece landed at its own offset: the trace's pattern runs on across the pieces.
  for (uint32_t i : {0u, 32767u, 32768u, 65535u, 65536u, 69999u}) {
    EXPECT_EQ(static_cast<uint8_t>((i * 7u) ^ (i >> 8)), data[i]) << i;
  }
}

TEST_F(DiagBuffers, DriverRefusalsAreFailures) {
  uint8_t query[8] = {};
  std::vector<uint8_t> data;
  uint8_t id[4] = {};
  // Nothing registered yet: the driver refuses, and the library says so.
  EXPECT_EQ(TL_ERR_IOCTL_FAILED, diag(TL_DIAG_BUFFER_QUERY, query, sizeof query));
  EXPECT_EQ(TL_ERR_IOCTL_FAILED, read(&data, 100));
  EXPECT_EQ(TL_ERR_IOCTL_FAILED, diag(TL_DIAG_BUFFER_RELEASE, id, sizeof id));
  ASSERT_EQ(TL_SUCCESS, registerSize(20000));
  EXPECT_EQ(TL_ERR_IOCTL_FAILED, read(&data, 20004)); // beyond the buffer
  EXPECT_EQ(TL_ERR_INCORRECT_DATA_SIZE, diag(TL_DIAG_BUFFER_UNREGISTER, id, 0));
  EXPECT_EQ(TL_SUCCESS, diag(TL_DIAG_BUFFER_RELEASE, id, sizeof id));
  EXPECT_EQ(TL_SUCCESS, diag(TL_DIAG_BUFFER_UNREGISTER, id, sizeof id));
  EXPECT_EQ(TL_ERR_IOCTL_FAILED, diag(TL_DIAG_BUFFER_QUERY, query, sizeof query));
}

TEST_F(DiagBuffers, TriggersKeepTheirDataAndSizesAreExact) {
  std::vector<uint8_t> mpi(164, 0x5A), event(84, 0x3C), back(164, 0);
  const std::string before = machine.state().dump();
  EXPECT_EQ(TL_ERR_INCORRECT_DATA_SIZE, diag(41, mpi.data(), 163)); // set MPI trigger
  EXPECT_EQ(TL_ERR_INCORRECT_DATA_SIZE, diag(35, event.data(), 85)); // set event trigger
  EXPECT_EQ(before, machine.state().dump());
  // A get of a trigger never set: the driver's code 3.
  EXPECT_EQ(0x8124u, diag(36, back.data(), 84));
  ASSERT_EQ(TL_SUCCESS, diag(35, event.data(), 84));
  ASSERT_EQ(TL_SUCCESS, diag(36, back.data(), 84));
  EXPECT_TRUE(std::equal(event.begin(), event.end(), back.begin()));
  ASSERT_EQ(TL_SUCCESS, diag(41, mpi.data(), 164));
  std::fill(back.begin(), back.end(), 0);
  ASSERT_EQ(TL_SUCCESS, diag(42, back.data(), 164));
  // The answer ends with the request: 152 bytes of the 164 come back, the rest stays.
  EXPECT_EQ(0x5A, back[151]);
  EXPECT_EQ(0, back[152]);
  ASSERT_EQ(TL_SUCCESS, diag(32, nullptr, 0, 0x1234)); // set master
  TL_LIB_CMD_PARAM_S get = tarnlib_test::block(TL_CTRL_CMD_TYPE, 33, kCtrl, nullptr, 0);
  ASSERT_EQ(TL_SUCCESS, ProcessLibCommandIR3(&get));
  EXPECT_EQ(0x1234u, get.cmdParam_4b[0]);
  EXPECT_EQ(TL_SUCCESS, diag(37, nullptr, 0)); // clear event
  EXPECT_EQ(0x8124u, diag(36, back.data(), 84));
}

} // namespace

}  // namespace diag_buffers_test
