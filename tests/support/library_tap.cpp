/*
 * Records the blocks handed to the two library copies and answers questions about them. The tap
 * functions stand in for the copies' entries and forward through pass, which keeps the bytes
 * before the call and the status after it. The queries read those kept bytes, not the caller's
 * memory.
 */
#include "tests/support/library_tap.h"

#include <cstring>

#include "access/tarnlib_it_dp.h"
#include "wire/mpi/pages.h"
#include "wire/vki/ctrl_sas.h"
#include "wire/vki/opcodes.h"

namespace test_support {

namespace {

TappedCopy g_it;
TappedCopy g_ir3;

TL_STATUS pass(TappedCopy &copy, TL_ENTRY entry, TL_LIB_CMD_PARAM_S *block) {
  // The block is copied with its pointers, which may not outlive the call, so the bytes they lead
  // to are copied too, before the entry can overwrite them.
  TappedBlock seen{*block, {}, {}, 0};
  if (block->pData != nullptr && block->dataSize != 0) {
    const auto *data = static_cast<const uint8_t *>(block->pData);
    seen.data.assign(data, data + block->dataSize);
  }
  if (block->cmdType == TL_PASSTHRU_CMD_TYPE && block->cmd == TL_DCMD_PASSTHRU &&
      seen.data.size() >= sizeof(TL_DCMD_INPUT_S)) {
    TL_DCMD_INPUT_S input;
    std::memcpy(&input, seen.data.data(), sizeof input);
    if (input.pData != nullptr) {
      const auto *record = static_cast<const uint8_t *>(input.pData);
      seen.dcmd.assign(record, record + input.dataTransferLength);
    }
  }
  seen.status = entry(block);
  copy.blocks.push_back(seen);
  return seen.status;
}

TL_STATUS tapIt(TL_LIB_CMD_PARAM_S *block) { return pass(g_it, ProcessLibCommandIT, block); }
TL_STATUS tapIr3(TL_LIB_CMD_PARAM_S *block) { return pass(g_ir3, ProcessLibCommandIR3, block); }

}  // namespace

int TappedCopy::count(uint8_t type, uint8_t cmd) const {
  int n = 0;
  for (const TappedBlock &b : blocks) n += b.block.cmdType == type && b.block.cmd == cmd;
  return n;
}

std::vector<TappedBlock> TappedCopy::of(uint8_t type, uint8_t cmd) const {
  std::vector<TappedBlock> found;
  for (const TappedBlock &b : blocks) {
    if (b.block.cmdType == type && b.block.cmd == cmd) found.push_back(b);
  }
  return found;
}

std::vector<TappedPage> TappedCopy::pages() const {
  std::vector<TappedPage> found;
  for (const TappedBlock &b : blocks) {
    // A record is kept only when the data held a whole TL_DCMD_INPUT_S, so this check also keeps
    // the copy from data below in range.
    if (b.dcmd.size() < sizeof(VX_SAS_CONFIG_PAGE)) continue;
    TL_DCMD_INPUT_S input;
    std::memcpy(&input, b.data.data(), sizeof input);
    if (input.opcode != VX_DCMD_SAS_CONFIG_PAGE) continue;
    VX_SAS_CONFIG_PAGE head;
    std::memcpy(&head, b.dcmd.data(), sizeof head);
    found.push_back({head.action, head.page_type, head.ext_page_type, head.page_number,
                     std::vector<uint8_t>(b.dcmd.begin() + sizeof head, b.dcmd.end())});
  }
  return found;
}

int TappedCopy::pageRequests(uint8_t type, uint8_t number) const {
  int n = 0;
  for (const TappedPage &p : pages()) {
    // Extended pages share type 0x0F, so the extended type decides: a request with type 0x0F and
    // extType 0x12 counts for 0x12, not for 0x0F.
    const uint8_t kind = p.type == mpi_wire::kMpiPageTypeExtended ? p.extType : p.type;
    n += kind == type && p.number == number;
  }
  return n;
}

TappedCopy &tappedIt() { return g_it; }
TappedCopy &tappedIr3() { return g_ir3; }

void installLibraryTap() {
  g_it = TappedCopy();
  g_ir3 = TappedCopy();
  // Providers are dropped so that the copies come up again through the entries set next; the IR3
  // entry is the first argument.
  TarnlibItDp::resetForTests();
  TarnlibItDp::setEntriesForTests(&tapIr3, &tapIt);
}

void removeLibraryTap() {
  TarnlibItDp::resetForTests();
  TarnlibItDp::setEntriesForTests(nullptr, nullptr);
}

}  // namespace test_support
