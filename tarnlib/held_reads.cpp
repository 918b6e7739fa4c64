/*
 * Keeps the bytes of earlier adapter reads, one store per library copy, and decides which commands
 * may change an adapter. A reader looks up a key through HeldRead; on a miss it does its own read
 * and hands the bytes to hold(), which keeps them when the change counts still equal those seen at
 * the lookup. The Note functions raise a count and drop entries under the same lock, so hold()
 * refuses a read that began before a change. Failed reads are counted apart from the store, by
 * thread and copy.
 */
#include "tarnlib/held_reads.h"

#include <iterator>
#include <map>
#include <mutex>
#include <tuple>
#include <utility>

#include "tarnlib/copy_trait.h"
#include "tarnlib/passthru.h"
#include "wire/mpi/pages.h"
#include "wire/nvme/admin.h"
#include "wire/scsi/cdb.h"
#include "wire/scsi/sas_smp.h"
#include "wire/vki/ctrl_sas.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_ctrl_info_lib.h"

namespace tarnlib {

namespace {

using Key = std::tuple<uint32_t, HeldKind, uint64_t>;

// One mutex guards both counts and the map: a lookup must see entry and counts together, or hold()
// would compare against a state that the lookup did not see.
template <typename Copy> struct HeldStore {
  std::mutex lock;
  uint64_t changes = 0;
  std::map<uint32_t, uint64_t> ctrlChanges; // the changes of one adapter alone (its rebuilds)
  std::map<Key, std::shared_ptr<const std::vector<uint8_t>>> held;  // each held at `changes` and its adapter's count
};

// The caller holds the lock. An adapter without an entry counts as zero, and asking adds none.
template <typename Copy> uint64_t ctrlCount(const HeldStore<Copy> &s, uint32_t ctrlId) {
  const auto it = s.ctrlChanges.find(ctrlId);
  return it != s.ctrlChanges.end() ? it->second : 0;
}

template <typename Copy> HeldStore<Copy> &store() {
  static HeldStore<Copy> s;
  return s;
}

// Raising the copy-wide count makes hold() refuse reads still under way for every adapter. The
// per-adapter counts need no reset, since both counts must match.
template <typename Copy> void dropAll() {
  HeldStore<Copy> &s = store<Copy>();
  std::lock_guard<std::mutex> guard(s.lock);
  ++s.changes;
  s.held.clear();
}

// What is held under one id (an adapter's, or the host's) alone; `keepDeviceAnswers`: its
// devices' INQUIRY and READ CAPACITY answers stay.
template <typename Copy> void dropOne(uint32_t ctrlId, bool keepDeviceAnswers = false) {
  HeldStore<Copy> &s = store<Copy>();
  std::lock_guard<std::mutex> guard(s.lock);
  // Only this id's count rises, so reads under way for other adapters can still be held. It rises
  // with keepDeviceAnswers too: an INQUIRY answer already held stays, but one being read across
  // the rebuild is refused by hold().
  ++s.ctrlChanges[ctrlId];
  for (auto it = s.held.begin(); it != s.held.end();) {
    const HeldKind kind = std::get<1>(it->first);
    const bool dropped = std::get<0>(it->first) == ctrlId &&
                         !(keepDeviceAnswers && (kind == HeldKind::Inquiry || kind == HeldKind::Capacity));
    it = dropped ? s.held.erase(it) : std::next(it);
  }
}

// The bytes of a record at `pData` the block owns, when it holds at least `size` of them.
const uint8_t *recordOf(const TL_LIB_CMD_PARAM_S &b, uint32_t size) {
  return b.pData != nullptr && b.dataSize >= size ? static_cast<const uint8_t *>(b.pData) : nullptr;
}

// A short block, or a length beyond the CDB limit, counts as a command that may change something.
// The length is checked before cdbOnlyReads is given that many bytes.
bool scsiOnlyReads(const TL_LIB_CMD_PARAM_S &b) {
  const uint8_t *r = recordOf(b, TL_SCSI_PASSTHRU_HDR_LEN);
  if (r == nullptr) return false;
  const uint8_t length = r[offsetof(TL_SCSI_PASSTHRU_S, cdbLength)];
  return length <= TL_SCSI_MAX_CDB_LENGTH && scsi::cdbOnlyReads(r + offsetof(TL_SCSI_PASSTHRU_S, cdb), length);
}

// The response length comes from the caller, so the offset is summed in 64 bits: 0xFFFFFFFF gives
// an offset past the block instead of wrapping to a small one inside it.
bool smpOnlyReports(const TL_LIB_CMD_PARAM_S &b) {
  const uint8_t *r = recordOf(b, TL_SMP_PASSTHRU_HDR_LEN);
  if (r == nullptr) return false;
  uint32_t response = 0;
  std::memcpy(&response, r + offsetof(TL_SMP_PASSTHRU_S, responseLength), sizeof response);
  // The request frame follows the response's room: its function is its second byte.
  const uint64_t function = uint64_t{TL_SMP_PASSTHRU_HDR_LEN} + response + kSmpFunction;
  return function < b.dataSize && smpFunctionOnlyReports(r[function]);
}

// The byte after the command goes along with it, because an ATA command such as SMART reads or
// writes according to its feature register, which follows the command in the FIS.
bool stpOnlyReads(const TL_LIB_CMD_PARAM_S &b) {
  const uint8_t *r = recordOf(b, TL_STP_PASSTHRU_HDR_LEN);
  if (r == nullptr) return false;
  const uint8_t *fis = r + offsetof(TL_STP_PASSTHRU_S, commandFis);
  return ata::commandOnlyReads(fis[ata::kFisCommandAt], fis[ata::kFisCommandAt + 1]);
}

bool nvmeOnlyReads(const TL_LIB_CMD_PARAM_S &b) {
  const uint8_t *r = recordOf(b, TL_NVME_PASSTHRU_HDR_LEN);
  return r != nullptr && nvme::adminOnlyReads(r[offsetof(TL_NVME_ENCAP_PASSTHRU_S, nvmeCmd)]);
}

// The emulated firmware commands that only read: the lists and states, and a configuration
// page asked for, not written.
bool firmwareCommandOnlyReads(const TL_LIB_CMD_PARAM_S &b) {
  if (b.pData == nullptr || b.dataSize < sizeof(TL_DCMD_INPUT_S)) return false;
  TL_DCMD_INPUT_S input;
  std::memcpy(&input, b.pData, sizeof input);
  switch (input.opcode) {
  case VX_DCMD_CTRL_MFC_DEFAULTS_GET:
  case VX_DCMD_SAS_CONFIG_GET_CONNECTORS:
  case VX_DCMD_SAS_CONFIG_GET_PHY_CONNECTIONS:
  case VX_DCMD_PCIE_GET_LANE_CONNECTIONS:
  case VX_DCMD_CTRL_REG_STATE_GET:
    return true;
  // This opcode both reads and writes pages, so the action, the first byte of the page request,
  // decides. A request without that byte, or with an action other than these four, counts as a
  // change.
  case VX_DCMD_SAS_CONFIG_PAGE: {
    if (input.pData == nullptr || input.dataTransferLength < sizeof(uint8_t)) return false;
    const uint8_t action = *static_cast<const uint8_t *>(input.pData);
    return action == mpi_wire::kMpiConfigActionHeader || action == mpi_wire::kMpiConfigActionReadCurrent ||
           action == mpi_wire::kMpiConfigActionReadDefault || action == mpi_wire::kMpiConfigActionReadNvram;
  }
  default:
    return false;
  }
}

} // namespace

template <typename Copy>
HeldRead<Copy>::HeldRead(uint32_t ctrlId, HeldKind kind, uint64_t key)
    : ctrlId_(ctrlId), kind_(kind), key_(key) {
  // The counts are taken under the same lock as the lookup and before the caller starts its read,
  // which is what lets hold() notice a change in between. On a miss bytes_ stays null.
  HeldStore<Copy> &s = store<Copy>();
  std::lock_guard<std::mutex> guard(s.lock);
  count_ = s.changes;
  ctrlCount_ = ctrlCount(s, ctrlId);
  const auto it = s.held.find(Key(ctrlId, kind, key));
  if (it == s.held.end()) return;
  found_ = true;
  bytes_ = it->second;
}

template <typename Copy> void HeldRead<Copy>::hold(const void *bytes, size_t size) {
  HeldStore<Copy> &s = store<Copy>();
  std::lock_guard<std::mutex> guard(s.lock);
  // Read across a change: it may hold either side of it.
  if (s.changes != count_ || ctrlCount(s, ctrlId_) != ctrlCount_) return;
  const auto *from = static_cast<const uint8_t *>(bytes);
  // A new vector replaces the entry instead of overwriting it, so a lookup that still shares the
  // old one keeps its bytes unchanged.
  s.held[Key(ctrlId_, kind_, key_)] = std::make_shared<const std::vector<uint8_t>>(from, from + size);
}

template <typename Copy> uint64_t HeldChangeCount() {
  HeldStore<Copy> &s = store<Copy>();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.changes;
}

template <typename Copy>
void HoldReadSince(uint32_t ctrlId, HeldKind kind, uint64_t key, const void *bytes, size_t size, uint64_t since) {
  HeldStore<Copy> &s = store<Copy>();
  std::lock_guard<std::mutex> guard(s.lock);
  // Only the copy-wide count is compared: with `since` at 5, a drive-cache rebuild raises the
  // adapter's own count and leaves 5 standing, so the bytes are held.
  if (s.changes != since) return;
  const auto *from = static_cast<const uint8_t *>(bytes);
  s.held[Key(ctrlId, kind, key)] = std::make_shared<const std::vector<uint8_t>>(from, from + size);
}

template <typename Copy> void NoteAdaptersChanged() { dropAll<Copy>(); }

// dropOne takes the store's lock, which is not recursive, so the two drops are separate steps and
// neither may run under a guard of this store.
template <typename Copy> void NoteAdapterChanged(uint32_t ctrlId) {
  dropOne<Copy>(ctrlId);
  dropOne<Copy>(kHeldForHost);
}

template <typename Copy> void NoteAdapterRebuilt(uint32_t ctrlId) {
  dropOne<Copy>(ctrlId, true);
  dropOne<Copy>(kHeldForHost);
}

template <typename Copy> void NoteHostDisksChanged() { dropOne<Copy>(kHeldForHost); }
template <typename Copy> void DropHeldReads() { dropAll<Copy>(); }

namespace {

// Each thread has its own count for each copy, so no lock is needed, and a reader comparing the
// value before and after its reads sees its own failures, not another thread's.
template <typename Copy> uint64_t &failedReads() {
  thread_local uint64_t count = 0;
  return count;
}

} // namespace

template <typename Copy> uint64_t FailedReads() { return failedReads<Copy>(); }
template <typename Copy> void NoteFailedRead() { ++failedReads<Copy>(); }

// Whatever is not listed answers false, so an unknown command or type costs repeated reads rather
// than leaving an outdated record held.
bool CommandOnlyReads(const TL_LIB_CMD_PARAM_S &b) {
  switch (b.cmdType) {
  case TL_SYSTEM_CMD_TYPE:
    return true;
  case TL_CTRL_CMD_TYPE:
    switch (b.cmd) {
    case TL_GET_CTRL_INFO: case TL_GET_CTRL_PROP: case TL_GET_PD_LIST: case TL_GET_ENCL_LIST:
    case TL_GET_TOPOLOGY: case TL_GET_PCI_INFO: case TL_GET_LD_DRIVE_MAP: case TL_GET_LD_LIST:
    case TL_GET_DRIVER_INFO: case TL_GET_CTRL_HEALTH: case TL_GET_DRIVE_MAP_INFO:
    case TL_GET_ALL_LDS_ALLOWED_OPERATION: case TL_UPLOAD_CTRL_IMAGE:
      return true;
    default:
      return false;
    }
  case TL_PD_CMD_TYPE:
    return b.cmd == TL_GET_PD_INFO || b.cmd == TL_GET_PD_PROGRESS || b.cmd == TL_GET_LD_OF_PD ||
           b.cmd == TL_GET_PD_ALLOWED_OPERATION;
  case TL_LD_CMD_TYPE:
    return b.cmd == TL_GET_LD_INFO || b.cmd == TL_GET_LD_PROPERTIES || b.cmd == TL_GET_LD_PROGRESS ||
           b.cmd == TL_GET_PD_IN_LD || b.cmd == TL_GET_RECON_PROGRESS || b.cmd == TL_GET_LD_ALLOWED_OPERATION;
  case TL_CONFIG_CMD_TYPE:
    return b.cmd == TL_READ_CONFIG || b.cmd == TL_SCAN_FOREIGN_CONFIG || b.cmd == TL_READ_FOREIGN_CONFIG ||
           b.cmd == TL_READ_CONFIG_AFTER_IMPORT || b.cmd == TL_GET_ARRAY_INFO ||
           b.cmd == TL_GET_CONFIG_ALLOWED_OPERATION;
  case TL_PASSTHRU_CMD_TYPE:
    switch (b.cmd) {
    case TL_SCSI_PASSTHRU: return scsiOnlyReads(b);
    case TL_SMP_PASSTHRU: return smpOnlyReports(b);
    case TL_STP_PASSTHRU: return stpOnlyReads(b);
    case TL_DCMD_PASSTHRU: return firmwareCommandOnlyReads(b);
    case TL_NVME_ENCAP_PASSTHRU: return nvmeOnlyReads(b);
    default: return false;
    }
  case TL_EVENT_CMD_TYPE:
    return b.cmd == TL_GET_EVENT_SEQUENCE_INFO || b.cmd == TL_GET_EVENT_DETAILS;
  case TL_ENCL_CMD_TYPE:
    return b.cmd == TL_GET_ENCL_CONFIG || b.cmd == TL_GET_ENCL_STATUS || b.cmd == TL_GET_ENCL_STATUS_EX ||
           b.cmd == TL_LOCATE_ENCL;
  default:
    return false;
  }
}

// The template bodies stand in this .cpp, so both copies need their instances made here; a new
// exported function must join the list or its users fail to link.
#define TARNLIB_HELD_READS(Copy)                                                               \
  template class HeldRead<Copy>;                                                               \
  template uint64_t HeldChangeCount<Copy>();                                                   \
  template void HoldReadSince<Copy>(uint32_t, HeldKind, uint64_t, const void *, size_t, uint64_t); \
  template void NoteAdaptersChanged<Copy>();                                                   \
  template void NoteAdapterChanged<Copy>(uint32_t);                                            \
  template void NoteAdapterRebuilt<Copy>(uint32_t);                                            \
  template void NoteHostDisksChanged<Copy>();                                                  \
  template void DropHeldReads<Copy>();                                                         \
  template uint64_t FailedReads<Copy>();                                                       \
  template void NoteFailedRead<Copy>();
TARNLIB_HELD_READS(ItCopy)
TARNLIB_HELD_READS(Ir3Copy)
#undef TARNLIB_HELD_READS

} // namespace tarnlib
