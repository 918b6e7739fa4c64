// The one road of an MPI exchange: the data it writes, and the direction that follows its
// data unless it names one.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tarnlib/copy_trait.h"
#include "tarnlib/os_layer.h"
#include "tarnlib/tarnlib.h"
#include "tests/tarnlib/fake_adapter_support.h"
#include "wire/mpi/codes.h"
#include "wire/mpi/device_messages.h"
#include "wire/mpi/messages.h"

namespace mpi_exchange_test {

namespace {

using tarnlib_test::FakeAdapter;
using tarnlib_test::FakeMachine;

// Runs one exchange per table row through mpiExchange on a fake adapter and checks what reached
// that adapter. SetUp hangs a callback on the adapter that copies a message's written bytes and
// direction into the fixture, then starts the library and keeps the id of its first controller.
// The test clears the two copies, makes the exchange and compares them with the row.
class MpiExchange : public ::testing::Test {
protected:
  void SetUp() override {
    FakeAdapter &adapter = machine.addAdapter(0, 7);
    adapter.onMessage = [this](const FakeAdapter::Message &m) {
      // The bytes are copied because the test looks at them after the exchange has returned. Each
      // message replaces the one before, so the last one is what remains.
      written.assign(m.written, m.written + m.writtenSize);
      direction = m.direction;
      return uint16_t{0};
    };
    TL_CTRL_LIST_S list = {};
    ASSERT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(ProcessLibCommandIT, &list));
    ctrlId = list.ctrlId[0];
  }
  void TearDown() override { tarnlib_test::exitLibrary(ProcessLibCommandIT); }

  FakeMachine machine;
  uint32_t ctrlId = 0;
  std::vector<uint8_t> written;
  uint16_t direction = 0xFFFF;
};

TEST_F(MpiExchange, TheDataItCarriesSetItsDirection) {
  MPI_SEP_REQUEST request = {};
  request.function = MPI_FUNCTION_SCSI_ENCLOSURE_PROCESSOR;
  const uint8_t sent[4] = {1, 2, 3, 4};
  uint8_t back[6] = {};
  const struct {
    const char *what;
    tarnlib::MpiBytes in;
    tarnlib::MpiRoom out;
    int32_t direction;
    bool wrote;
    uint16_t sentAs;
  } cases[] = {
      {"a read", {}, {back, sizeof back}, -1, false, mpi_wire::kMpiDirRead},
      {"a write", {sent, sizeof sent}, {}, -1, true, mpi_wire::kMpiDirWrite},
      {"both ways", {sent, sizeof sent}, {back, sizeof back}, -1, true, mpi_wire::kMpiDirBoth},
      {"nothing either way", {}, {}, -1, false, mpi_wire::kMpiDirRead},
      // A direction of its own wins over the data's.
      {"both named a write", {sent, sizeof sent}, {back, sizeof back}, mpi_wire::kMpiDirWrite,
       true, mpi_wire::kMpiDirWrite},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Without this reset, an exchange that reached no adapter would be judged by the previous
    // row's bytes and direction.
    written.clear();
    direction = 0xFFFF;
    std::memset(back, 0, sizeof back);
    MPI_SEP_REPLY reply = {};
    tarnlib::MpiOptions options;
    // A row's -1 leaves the choice to the data; another value names the direction itself.
    options.direction = c.direction;
    ASSERT_EQ(TL_SUCCESS,
              tarnlib::mpiExchange<tarnlib::ItCopy>(ctrlId, request, &reply, c.in, c.out, options));
    // The memcmp below reads four bytes, so a shorter message has to stop the test here. Rows that
    // write no data need them too: their first four bytes must differ from 1, 2, 3, 4.
    ASSERT_GE(written.size(), sizeof sent);
    EXPECT_EQ(c.wrote, std::memcmp(sent, written.data(), sizeof sent) == 0);
    EXPECT_EQ(c.sentAs, direction);
  }
}

} // namespace

}  // namespace mpi_exchange_test
