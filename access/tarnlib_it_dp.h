// The transport to the in-house library's two copies (IT and IR3): one data provider per
// copy binds the copy's entry, brings the copy up with its initialisation command and hands
// it command blocks, either built by a caller (processLibCommand) or carried through
// Controller::sendCommand as a request of type 4 (TarnlibItDpParams).
#pragma once

#include <cstdint>
#include <string>

#include "access/data_provider.h"
#include "access/dp_params.h"
#include "access/tl_link.h"

class TarnlibItDp : public DataProvider {
 public:
  typedef TL_ENTRY Entry;

  // The provider of the copy for controller type 16 (IR3) or 15 (IT), made and initialised on
  // first use; null for any other type, under VXONLY, or when the copy does not come up (a
  // provider that did not is freed, and the next call tries again).
  static TarnlibItDp *getInstance(uint32_t type);
  // The provider of the copy when it came up, without ever trying to bring one up.
  static TarnlibItDp *existing(uint32_t type);

  // Binds the entry by library name ("tarnlibir-3", "tarnlibit"; any other name binds none)
  // and sends the initialisation command.
  TarnlibItDp(const std::string &libraryName, const std::string &entryName);
  ~TarnlibItDp() override;
  TarnlibItDp(const TarnlibItDp &) = delete;
  TarnlibItDp &operator=(const TarnlibItDp &) = delete;

  // The block of a TarnlibItDpParams to the entry: its status; 0xFFFFFFFF when no entry is
  // bound or the copy is not up, or for a request of another type.
  uint32_t process(DpParams *request) override;
  bool isSupported(uint32_t type) override { return type == DP_TARNLIB_CMD; }

  // One block to the entry: the library's status, 1 when no entry is bound.
  uint32_t processLibCommand(TL_LIB_CMD_PARAM_S *block);
  uint8_t isLibReady() const { return ready_; }
  // Whether the copy was started for a summary and that start was not completed through
  // completeStart.
  bool startedForSummary() const { return summaryStart_; }
  // Completes the copy's start for a summary as it stands (TL_INIT_COMPLETE_START): asked at
  // once after the start, when nothing but a summary's reads went to the copy meanwhile.
  void completeStart();
  // Takes the rest of the copy's start for a summary but its event registration
  // (TL_INIT_SUMMARY_RUN): asked at once after the start, in place of completeStart, when the
  // run's command is one adapter's summary.
  void startSummaryRun();
  const std::string &libraryName() const { return libraryName_; }

  // Tests: the entries the two library names bind (null: the library's own), and dropping
  // both providers so that the next getInstance starts over.
  static void setEntriesForTests(Entry ir3, Entry it);
  static void resetForTests();

 private:
  // TL_INIT_LIB with the given first parameter byte: the library's status.
  uint32_t start(uint8_t flags);

  std::string libraryName_;
  std::string entryName_;
  Entry entry_ = nullptr;
  uint8_t ready_ = 0;
  bool summaryStart_ = false;
};

// A library request carried through Controller::sendCommand: the caller's block, which
// names its own data buffer (the request's data buffer is null).
class TarnlibItDpParams : public DpParams {
 public:
  explicit TarnlibItDpParams(TL_LIB_CMD_PARAM_S *block) : DpParams(nullptr), block_(block) {}
  ~TarnlibItDpParams() override;
  DpType getType() const override { return DP_TARNLIB_CMD; }
  TL_LIB_CMD_PARAM_S *getBlock() const { return block_; }
  // Called by the provider once the library answered the block (a request that owns its
  // record copies the reply out).
  virtual void completed(uint32_t status) { (void)status; }

 private:
  TL_LIB_CMD_PARAM_S *block_;
};

// A zeroed block with the command and, when given, the data buffer and its size.
TL_LIB_CMD_PARAM_S makeTlBlock(uint8_t cmdType, uint8_t cmd, uint32_t ctrlId = 0,
                               void *data = nullptr, uint32_t dataSize = 0);
