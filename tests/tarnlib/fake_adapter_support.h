// A fake device seam for the library's unit tests: MPI adapters on SCSI ports that answer the
// driver pass-through, MPI pass-through and reset requests from pages and images the test
// sets, and count what the library sent.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "tarnlib/tarnlib.h"
#include "wire/mpi/driver_request.h"
#include "wire/mpi/messages.h"

namespace tarnlib_test {

// The library's ids of the first controller of each copy: the IT copy numbers its controllers
// from 0x05000000, the IR3 copy from 0x04000000.
inline constexpr uint32_t kIt = 0x05000000;
inline constexpr uint32_t kIr3 = 0x04000000;

struct FakePage {
  std::vector<uint8_t> data; // the whole page, header included
  uint8_t attributes = 0x10; // changeable
  uint16_t iocStatus = 0;    // answered instead of the page when not 0
  uint32_t logInfo = 0;
};

struct FakeAdapter {
  uint32_t adapterType = 7;
  MPI_ADAPTER_INFO_PAGE info = {};
  uint8_t configSpace[256] = {};
  MPI_IOC_FACTS_REPLY facts = {};
  // Pages by (page type or extended type, number, address).
  std::map<std::tuple<uint8_t, uint8_t, uint32_t>, FakePage> pages;
  std::map<uint8_t, std::vector<uint8_t>> images; // FW_UPLOAD image types
  uint16_t psocStatus = 0;
  // What the library sent.
  std::map<std::tuple<uint8_t, uint8_t, uint8_t>, int> configRequests; // (type, number, action)
  std::vector<std::vector<uint8_t>> writes;                             // pages written
  int resets = 0;
  int exchanges = 0;
  uint32_t busyAnswers = 0;     // the next exchanges answer this system error...
  uint32_t busyError = 170;
  uint32_t failError = 0;       // every exchange fails with this error when not 0
  uint32_t answerBytes = 0;     // when not 0: the driver returns only this many bytes
  uint32_t delayMs = 0;         // each exchange takes this long
  // Answers the MPI messages of functions the fake does not know itself (devices behind the
  // adapter): the frame, the data written, and the reply, data-read and sense areas to fill.
  // Returns the reply's IOC status.
  struct Message {
    const std::vector<uint8_t> &frame;
    const uint8_t *written;
    uint32_t writtenSize;
    uint8_t *reply;
    uint8_t *data;
    uint32_t dataSize;
    uint8_t *sense;
    uint32_t senseSize;
    uint16_t direction; // as the driver request carries it
  };
  std::function<uint16_t(const Message &)> onMessage;
};

// The machine of fake adapters; installs itself as the library's device seam while it lives.
class FakeMachine {
public:
  FakeMachine();
  ~FakeMachine();
  FakeMachine(const FakeMachine &) = delete;
  FakeMachine &operator=(const FakeMachine &) = delete;

  // An IT (type 7) or IR3 (type 6) adapter on the port with a set of pages that makes the
  // library's initialisation and controller information succeed.
  FakeAdapter &addAdapter(uint32_t port, uint32_t adapterType = 7);
  FakeAdapter &adapter(uint32_t port) { return ports_.at(port); }
  void denyAccess(uint32_t port) { denied_.insert(port); }

  int sleeps() const { return sleeps_; }
  int maxConcurrent() const { return maxConcurrent_; }
  int maxConcurrentOnOnePort() const { return maxOnePort_; }

  // Sets a page (whole, header included) of an adapter; the length fields of its header are
  // set from the data's size.
  static void setPage(FakeAdapter &a, uint8_t type, uint8_t number, std::vector<uint8_t> data,
                      uint32_t address = 0, uint8_t extType = 0);

  // The exchange, for the seam's functions.
  uint32_t control(uint32_t port, uint8_t *buffer, uint32_t size, uint32_t *returned);
  void *open(const char *path, uint32_t *error);
  void slept() {
    const int n = ++sleeps_;
    if (onSleep) onSleep(n);
  }
  // Called on every wait of the library's emulated clock with the count of waits so far.
  std::function<void(int)> onSleep;

private:
  std::map<uint32_t, FakeAdapter> ports_;
  std::set<uint32_t> denied_;
  std::mutex mutex_;
  std::atomic<int> sleeps_{0};
  std::atomic<int> active_{0};
  std::map<uint32_t, int> activeOnPort_;
  std::atomic<int> maxConcurrent_{0};
  std::atomic<int> maxOnePort_{0};
};

// A command block.
TL_LIB_CMD_PARAM_S block(uint8_t type, uint8_t cmd, uint32_t ctrlId = 0, void *data = nullptr,
                         uint32_t size = 0);

// TL_INIT_LIB through an entry; the list it returned.
TL_STATUS initLibrary(TL_ENTRY entry, TL_CTRL_LIST_S *list);
TL_STATUS exitLibrary(TL_ENTRY entry);

} // namespace tarnlib_test
