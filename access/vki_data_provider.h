// The VKI transport: a request of access/vki_requests.h becomes one driver request for the
// family's miniport driver (wire/vki/frame.h), sent with IOCTL_SCSI_MINIPORT to the
// controller's SCSI port; the frame's status byte comes back as the request's status.
//
// Statuses: 0 success; the firmware status byte (0x59 and 0x55 also carry data); 250 when a
// DCMD found the controller busy (170) ten times, one second apart; 1 when the port cannot be
// opened or the driver leaves the request unanswered three times; the system error code when
// the device call fails; 122 (insufficient buffer) when a length the request would move is
// larger than the caller's buffer; 0xFFFFFFFF from process() for a request type it does not
// carry. Failures are also left as the last error (setLastFwStatus).
#pragma once

#include <cstdint>
#include <memory>

#include "access/data_provider.h"
#include "core/functor.h"

class DpParams;
class VkiDpParams;

// The provider's status word; the transport records failures through setLastFwStatus.
class VkiDpErrors {
 public:
  static VkiDpErrors *getInstance();
  virtual ~VkiDpErrors();
  uint32_t getLastStatus() const { return status_; }
  void setLastStatus(uint32_t status) { status_ = status; }

 private:
  uint32_t status_ = 0;
};

typedef CBFunctor1wRet<DpParams *, uint32_t> VkiDpHandler;

// Up to 32 handlers keyed by request type; the most recently added entry for a type wins.
class VkiDpHandlerTable {
 public:
  static constexpr uint8_t kCapacity = 32;
  void add(uint16_t type, const VkiDpHandler &handler);
  // The handler of the type, or the null functor.
  VkiDpHandler find(uint16_t type) const;
  uint8_t getCount() const { return count_; }

 private:
  struct Entry {
    uint16_t type = 0;
    VkiDpHandler handler;
  };
  Entry entries_[kCapacity];
  uint8_t count_ = 0;
};

class VkiDataProvider : public DataProvider {
 public:
  // The process's VKI transport (the argument has no effect).
  static VkiDataProvider *getInstance(uint8_t unused = 0);

  uint32_t process(DpParams *request) override;
  bool isSupported(uint32_t type) override;
  ~VkiDataProvider() override;

  virtual uint32_t processDcmd(DpParams *request) = 0;
  virtual uint32_t processDcdb(DpParams *request) = 0;
  virtual uint32_t processDriverCmd(DpParams *request) = 0;
  virtual uint32_t processStp(DpParams *request) = 0;
  virtual uint32_t processSmp(DpParams *request) = 0;
  virtual uint32_t processNvme(DpParams *request) = 0;

  uint32_t getLastStatus() const { return errors_->getLastStatus(); }

 protected:
  VkiDataProvider();

 private:
  VkiDpErrors *errors_;
  std::unique_ptr<VkiDpHandlerTable> handlers_;
};

// The transport over the SCSI miniport interface of the device seam.
class WindowsVkiDataProvider : public VkiDataProvider {
 public:
  static WindowsVkiDataProvider *getInstance();

  uint32_t processDcmd(DpParams *request) override;
  uint32_t processDcdb(DpParams *request) override;
  uint32_t processDriverCmd(DpParams *request) override;
  uint32_t processStp(DpParams *request) override;
  uint32_t processSmp(DpParams *request) override;
  uint32_t processNvme(DpParams *request) override;

  // One exchange with the driver.
  uint32_t fireIoctl(VkiDpParams *request);

  // Busy retries of a direct command.
  static constexpr int kBusyTries = 10;
  static constexpr uint32_t kBusyWaitMilliseconds = 1000;
  // Sends of one request while the driver leaves it unanswered.
  static constexpr int kUnansweredSends = 3;

 private:
  uint32_t forVki(DpParams *request);
};

// Records a failure as the process-wide last error (kFwLastErrorWord | firmware status, or the
// system error code with bit 1 set).
void setLastFwStatus(uint32_t value);

// Sees every request the driver answered, once the caller's buffers hold the answer, with the
// frame's status: for benchmarks that count what a command asks of each controller. One
// observer at a time; null removes it. Answers the previous one.
typedef void (*VkiExchangeObserver)(const VkiDpParams &request, uint32_t status);
VkiExchangeObserver setVkiExchangeObserver(VkiExchangeObserver observer);
