// Helpers shared by the member files of AdapterDataVki: trace lines and the getter pattern.
#pragma once

#include <cstdint>
#include <cstring>

#include "access/dp_params.h"

#include "core/app_log.h"
#include "core/status.h"
#include "data/controller/adapter_data_vki.h"

// The object's own failures: index out of range, missing record, no memory, unmapped value.

// Trace lines of the members.
#define CTRL_ENTER(name) appLog(AppLogLevel::INFO, "Entering AdapterDataVki::%s", name)
#define CTRL_EXIT(name) appLog(AppLogLevel::INFO, "Exiting AdapterDataVki::%s", name)
#define CTRL_EXIT_RC(name, rc)                                                                    \
  appLog(AppLogLevel::INFO, "Exiting AdapterDataVki::%s retCode = %d", name, static_cast<int>(rc))

template <class Record, class Out, class Compute>
uint32_t AdapterDataVki::answer(const char *name, uint32_t (AdapterDataVki::*fetch)(),
                                const HeldRecord<Record> &cache, Out *out, Compute compute,
                                CtrlExitLine exitLine) {
  if (exitLine != CtrlExitLine::None) {
    CTRL_ENTER(name);
  }
  if (out == nullptr) {
    return kStatusFailure;
  }
  uint32_t status = (this->*fetch)();
  if (status != 0) {
    return status;
  }
  if (!cache.held()) {
    return kStatusFailure;
  }
  *out = static_cast<Out>(compute(*cache.get()));
  if (exitLine == CtrlExitLine::Plain) {
    CTRL_EXIT(name);
  } else if (exitLine == CtrlExitLine::WithStatus) {
    CTRL_EXIT_RC(name, 0);
  }
  return 0;
}

template <class Change>
uint32_t AdapterDataVki::changeProperties(const char *name, Change change) {
  CTRL_ENTER(name);
  const uint32_t status = getVxCtlrProp();
  if (status != 0) return status;
  if (!ctlrProp_.held()) return kStatusFailure;
  change(*ctlrProp_.get());
  propertiesChanged_ = 1;
  CTRL_EXIT(name);
  return 0;
}

template <class Record>
uint32_t AdapterDataVki::readRecord(const char *name, uint32_t opcode, Record *record) {
  CTRL_ENTER(name);
  if (record == nullptr) return kStatusFailure;
  std::memset(static_cast<void *>(record), 0, sizeof *record);
  uint32_t status = sendDcmd(opcode, DpBuffer(*record), 0);
  CTRL_EXIT(name);
  return status;
}

inline uint32_t bitOf(uint64_t word, unsigned bit) {
  return static_cast<uint32_t>((word >> bit) & 1);
}

// The word with the bit set to the lowest bit of value, the others as they were.
template <class Word>
Word withBit(Word word, unsigned bit, uint32_t value) {
  const Word mask = static_cast<Word>(Word{1} << bit);
  return static_cast<Word>((value & 1) != 0 ? (word | mask) : (word & ~mask));
}
