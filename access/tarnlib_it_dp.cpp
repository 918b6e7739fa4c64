/*
 * Keeps one provider per library copy in two process-wide slots and passes command blocks through
 * it to the copy's entry. getInstance makes a provider on demand; its constructor binds the entry
 * and sends the initialisation command, and the provider takes its slot only when that succeeded.
 * Blocks then reach the entry through processLibCommand, either directly or by way of process,
 * which first unwraps the block from a request. A start made for a summary stays pending until
 * completeStart ends it.
 */
#include "access/tarnlib_it_dp.h"

#include <cstring>
#include <new>

#include "access/controller_id.h"
#include "core/app_log.h"
#include "core/command_flags.h"

namespace {

const char kIr3Library[] = "tarnlibir-3";
const char kItLibrary[] = "tarnlibit";

// Failure of a provider without an entry or a copy that is not up.
constexpr uint32_t kNotServed = 0xFFFFFFFFu;

TarnlibItDp *g_ir3 = nullptr;
TarnlibItDp *g_it = nullptr;
TarnlibItDp::Entry g_ir3Entry = nullptr;
TarnlibItDp::Entry g_itEntry = nullptr;

TarnlibItDp **slotOf(uint32_t type) {
  if (type == CTRL_ID_TARNLIB_IR3) return &g_ir3;
  if (type == CTRL_ID_TARNLIB_IT) return &g_it;
  return nullptr;
}

}  // namespace

TarnlibItDpParams::~TarnlibItDpParams() = default;

TL_LIB_CMD_PARAM_S makeTlBlock(uint8_t cmdType, uint8_t cmd, uint32_t ctrlId, void *data,
                               uint32_t dataSize) {
  TL_LIB_CMD_PARAM_S block;
  std::memset(&block, 0, sizeof block);
  block.cmdType = cmdType;
  block.cmd = cmd;
  block.ctrlId = ctrlId;
  block.pData = data;
  // A size without a buffer is dropped: null data with a size of 64 gives a dataSize of 0.
  block.dataSize = data != nullptr ? dataSize : 0;
  return block;
}

TarnlibItDp *TarnlibItDp::getInstance(uint32_t type) {
  // Tested before the slot, so VXONLY hides even a provider that was already made; existing has no
  // such test.
  if (VxOnlyRequested != 0) return nullptr;
  TarnlibItDp **slot = slotOf(type);
  if (slot == nullptr) return nullptr;
  if (*slot != nullptr) return *slot;
  TarnlibItDp *made = type == CTRL_ID_TARNLIB_IR3
                          ? new (std::nothrow) TarnlibItDp(kIr3Library, "ProcessLibCommandIR3")
                          : new (std::nothrow) TarnlibItDp(kItLibrary, "ProcessLibCommandIT");
  if (made == nullptr) return nullptr;
  if (made->isLibReady() == 0) {
    // Not kept: the next request for the copy tries its initialisation again.
    delete made;
    return nullptr;
  }
  *slot = made;
  return made;
}

TarnlibItDp *TarnlibItDp::existing(uint32_t type) {
  TarnlibItDp **slot = slotOf(type);
  return slot != nullptr ? *slot : nullptr;
}

TarnlibItDp::TarnlibItDp(const std::string &libraryName, const std::string &entryName)
    : libraryName_(libraryName), entryName_(entryName) {
  entry_ = tarnlibEntryByName(libraryName.c_str());
  // An entry set for tests wins over the library's own. Only the constructor reads it, so it must
  // be set before the provider is made.
  if (libraryName == kIr3Library && g_ir3Entry != nullptr) entry_ = g_ir3Entry;
  if (libraryName == kItLibrary && g_itEntry != nullptr) entry_ = g_itEntry;
  ready_ = 1;
  // With no entry bound, processLibCommand answers 1, so such a provider ends up not ready without
  // a check of its own.
  if (start(SummaryStart != 0 ? TL_INIT_FOR_SUMMARY : 0) != 0) ready_ = 0;
  summaryStart_ = ready_ != 0 && SummaryStart != 0;
}

uint32_t TarnlibItDp::start(uint8_t flags) {
  TL_CTRL_LIST_S list;
  std::memset(&list, 0, sizeof list);
  TL_LIB_CMD_PARAM_S init = makeTlBlock(TL_SYSTEM_CMD_TYPE, TL_INIT_LIB, 0, &list, sizeof list);
  init.reserved = 1;
  init.cmdParam_1b[0] = flags;
  return processLibCommand(&init);
}

void TarnlibItDp::completeStart() {
  if (!summaryStart_) return;
  // Cleared whatever the command answers, so one provider sends the completion at most once.
  summaryStart_ = false;
  start(TL_INIT_COMPLETE_START);
}

void TarnlibItDp::startSummaryRun() {
  // The flag stays set here, so a later completeStart still sends its command.
  if (summaryStart_) start(TL_INIT_SUMMARY_RUN);
}

TarnlibItDp::~TarnlibItDp() = default;

uint32_t TarnlibItDp::process(DpParams *request) {
  if (entry_ == nullptr || ready_ == 0) return kNotServed;
  TarnlibItDpParams *library = dynamic_cast<TarnlibItDpParams *>(request);
  if (library == nullptr || library->getBlock() == nullptr) return kNotServed;
  const uint32_t status = processLibCommand(library->getBlock());
  // Called for a failing status too, so an override has to look at the status before it uses the
  // reply.
  library->completed(status);
  return status;
}

uint32_t TarnlibItDp::processLibCommand(TL_LIB_CMD_PARAM_S *block) {
  if (entry_ == nullptr) return 1;
  appLog(AppLogLevel::CRITICAL, "TarnlibItDp::processLibCommand TL request sent");
  const TL_STATUS status = entry_(block);
  appLog(AppLogLevel::CRITICAL, "TarnlibItDp::processLibCommand TL responded with retcode=%d",
         static_cast<int>(status));
  return status;
}

void TarnlibItDp::setEntriesForTests(Entry ir3, Entry it) {
  g_ir3Entry = ir3;
  g_itEntry = it;
}

void TarnlibItDp::resetForTests() {
  // As a fresh process finds them: the library sessions the copies opened end with them, or
  // the next copy would join a session that still holds the machine it saw.
  for (TarnlibItDp *made : {g_ir3, g_it}) {
    if (made == nullptr || made->ready_ == 0) continue;
    TL_LIB_CMD_PARAM_S exit = makeTlBlock(TL_SYSTEM_CMD_TYPE, TL_EXIT_LIB, 0, nullptr, 0);
    made->processLibCommand(&exit);
  }
  delete g_ir3;
  delete g_it;
  g_ir3 = nullptr;
  g_it = nullptr;
}
