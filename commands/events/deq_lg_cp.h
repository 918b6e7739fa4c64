// DeqLgCp: /cx show dequeuelog file=<path> (command-processor id 43) copies the controller's
// debug-queue log into the file: its 192-byte header, then its data, both as the firmware
// returns them.
#pragma once

#include <cstdint>

#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/list.h"
#include "dispatch/root_cp.h"

class CmdObject;
class CpController;

class DeqLgCp : public kit::RaidProcessor<DeqLgCp, TOKEN_CPID_CTRL_DQLOG> {
 public:
  // The largest debug-queue log accepted; a header that states more (or nothing) is refused.
  static constexpr uint64_t kMaxDataSize = 64ull << 20;

  explicit DeqLgCp(uint16_t kind);
  ~DeqLgCp() override;

  // The debug queue is read through the adapter alone.
  static bool readsNoSnapshot(CmdObject *) { return true; }

  // 0, a firmware status, or -1.
  int32_t process(CpController *controller, CmdObject *command) override;

  // The TTY log of the kind from the offset into the buffer of `length` bytes (never 0): the
  // request's status, -1 without an adapter.
  static int32_t sendTTYLogCmd(uint32_t length, uint32_t offset, uint32_t kind, void *buffer,
                               CpController *controller);
};
