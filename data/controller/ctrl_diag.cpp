// The controller's self-test and the loop-back test of its SAS PHYs: one request each with a
// large reply, turned into one result row per tested item.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "access/controller.h"
#include "access/vki_requests.h"
#include "data/controller/adapter_data_vki.h"
#include "data/controller/adapter_data_vki_impl.h"
#include "data/controller/loopback_rows.h"
#include "wire/vki/ctrl_diag.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_ctrl_info.h"

namespace {

// When the bit is set, startDiag asks for the extended form, the only one whose reply it turns
// into rows.
constexpr unsigned kExtendedResultsBit = 30;  // of adapter_operations3

// The entry's name up to its terminator, never past its field.
std::string entryName(const VX_DIAG_RESULT_ENTRY &entry) {
  // A name that fills its whole field has no terminator, and building the string from the bare
  // pointer would then read on into the neighbouring fields.
  return std::string(entry.name, strnlen(entry.name, sizeof entry.name));
}

// Keeps the 32-bit counts unsigned on their way into the JSON: 0xFFFFFFFF is written as
// 4294967295, where a signed 32-bit value would give -1.
json::UInt64 counter(uint32_t value) { return json::UInt64(value, json::FORMAT_INTEGER); }

}  // namespace

// The return value tells whether the request went through, not whether the tests passed: an item
// that failed shows only as "Failed" in its row while the method still returns 0. The rows are
// added to the caller's array behind whatever it already holds, and a null array just drops them.
uint32_t AdapterDataVki::startDiag(uint32_t duration, json::Array *results) {
  CTRL_ENTER("startDiag");
  // The extended form is the controller's to report: read its information if not held.
  uint32_t status = getCtlrInfo();
  if (status != 0) return status;
  // A status of 0 alone is not taken as proof that the information is there; ctrlInfo_ is
  // dereferenced below and must be held by then.
  if (!ctrlInfo_.held()) return kStatusFailure;
  // The large reply goes on the heap rather than the stack. The empty parentheses zero the record,
  // so a count that the reply does not fill in reads as 0 and yields no rows. The pointer frees it
  // on each return.
  std::unique_ptr<VX_DIAG_RESULTS> record(new (std::nothrow) VX_DIAG_RESULTS());
  if (record == nullptr) return kStatusFailure;
  const bool extended = bitOf(ctrlInfo_->adapter_operations3, kExtendedResultsBit) != 0;
  // The header is set before sending because the same record is both request and reply buffer.
  // Without the extended form it stays zero, in step with the 0 in mailbox word 1.
  if (extended) record->header = VX_DIAG_EXTENDED_HEADER;
  DcmdMailbox mailbox;
  mailbox.setWord(0, duration);
  mailbox.setWord(1, extended ? 1 : 0);
  status = sendDcmd(VX_DCMD_CTRL_DIAG_START, &mailbox, DpBuffer(*record), sizeof *record);
  // Without the extended form the entries are not read: the caller gets the status and an
  // unchanged array.
  if (status == 0 && extended && results != nullptr) {
    // The count comes from the controller, so it is cut to VX_DIAG_MAX_ENTRIES before it is used
    // to index the entries.
    const uint32_t count = std::min<uint32_t>(record->count, VX_DIAG_MAX_ENTRIES);
    for (uint32_t i = 0; i < count; ++i) {
      const VX_DIAG_RESULT_ENTRY &entry = record->entries[i];
      json::Object row;
      // A type without an entry in the word table is shown as "Unknown" and its row is kept.
      row["Type"] = json::String(vxWordOf(kVxDiagTypeWords, entry.type, "Unknown"));
      row["Name"] = json::String(entryName(entry));
      // Result codes other than 0 all become "Failed"; the code itself is not passed on.
      row["Status"] = json::String(entry.result == 0 ? "Success" : "Failed");
      results->Insert(json::UnknownElement(row));
    }
  }
  CTRL_EXIT_RC("startDiag", status);
  return status;
}

// Works on the raw bytes of a reply and takes the rate text as a function, so it needs neither a
// controller nor an AdapterDataVki object. Both results and all12Gbps may be null. The flag is
// only ever lowered to 0 here, so the caller has to set it to 1 beforehand, as
// startDiagPhyLoopBackTest does.
void appendLoopbackRows(const std::vector<uint8_t> &record, uint32_t room, json::Array *results,
                        uint8_t *all12Gbps, const char *(*rateText)(uint8_t)) {
  VX_PHY_LOOPBACK_HEADER header = {};
  // Besides protecting the copy, this keeps the unsigned subtraction below from wrapping to a huge
  // number of entries.
  if (record.size() < sizeof header) return;
  // Header and entries are copied out of the byte vector rather than read through a cast pointer,
  // which avoids alignment and aliasing trouble.
  std::memcpy(&header, record.data(), sizeof header);
  // Never more entries than there is room for, whatever the reply claims.
  const size_t held = (record.size() - sizeof header) / sizeof(VX_PHY_LOOPBACK_ENTRY);
  // The smallest of the three limits wins: a reply claiming 16 PHYs, with room for 8 and bytes for
  // 10, is read for 8 entries.
  const uint32_t count = static_cast<uint32_t>(std::min<size_t>({header.phy_count, room, held}));
  for (uint32_t i = 0; i < count; ++i) {
    VX_PHY_LOOPBACK_ENTRY entry = {};
    std::memcpy(&entry, record.data() + sizeof header + i * sizeof entry, sizeof entry);
    // An entry with bit 0 of its flags set gives no row and does not touch all12Gbps. The index
    // still advances, so "Phy" remains the position in the reply: with entry 1 skipped, the rows
    // carry 0 and 2.
    if ((entry.flags & 1) != 0) continue;
    // This stands before the null test of results so that a caller who wants only the flag still
    // gets it. The flag follows the entry's result code; link_rate has no part in it.
    if (entry.result != 0 && all12Gbps != nullptr) *all12Gbps = 0;
    if (results == nullptr) continue;
    json::Object row;
    row["Phy"] = json::Long(static_cast<int32_t>(i));
    const uint8_t rate = static_cast<uint8_t>(entry.link_rate);
    row["PhysicalLinkRate"] = json::String(rateText(rate));
    row["InvalidDword"] = counter(entry.invalid_dword_count);
    row["DisparityErrors"] = counter(entry.disparity_error_count);
    row["LossDwordSync"] = counter(entry.loss_dword_sync_count);
    row["PhyResetProblem"] = counter(entry.phy_reset_problem_count);
    results->Insert(json::UnknownElement(row));
  }
}

// Sizes the reply by the PHY count, sends the test and leaves the decoding to appendLoopbackRows.
// The flag is set to 1 before anything can fail, so after an error it still reads 1: callers must
// look at the status before they trust it.
uint32_t AdapterDataVki::startDiagPhyLoopBackTest(uint8_t duration, json::Array *results,
                                                  uint8_t *all12Gbps) {
  CTRL_ENTER("startDiagPhyLoopBackTest");
  if (all12Gbps != nullptr) *all12Gbps = 1;
  uint32_t phys = 0;
  // The status of a failed count is replaced by kStatusFailure, so the caller does not see the
  // original code.
  if (getPhyCount(&phys) != 0) return kStatusFailure;
  // Room for three entries more than there are PHYs, with the header taken from the same space: 8
  // PHYs give 11 entry sizes. The count is widened first so that the sum is made in size_t. The
  // spare room does not add rows, because phys is passed on as the limit.
  const size_t size = (size_t{phys} + 3) * sizeof(VX_PHY_LOOPBACK_ENTRY);
  std::vector<uint8_t> record;
  // The vector reports lack of memory by throwing; it is turned into a status here like the other
  // failures of this method.
  try {
    record.assign(size, 0);
  } catch (const std::bad_alloc &) {
    return kStatusFailure;
  }
  VX_PHY_LOOPBACK_HEADER header = {};
  // The total size travels to the controller in the header at the start of the buffer. The rest
  // stays zero, so a reply that leaves phy_count alone gives no rows.
  header.size = static_cast<uint32_t>(size);
  std::memcpy(record.data(), &header, sizeof header);
  // The duration is a single byte in mailbox byte 0 and the other eleven bytes are zero, whereas
  // startDiag sends its duration as a whole word.
  uint8_t mailbox[12] = {duration};
  DcmdVkiDpPrvParams request(VX_DCMD_CTRL_PHY_LOOPBACK_TEST, mailbox,
                             DpBuffer(record.data(), static_cast<uint32_t>(size)),
                             static_cast<uint32_t>(size), 0, 0);
  Controller *device = getController();
  // A missing controller ends as kStatusFailure, and only a status of 0 lets the buffer be
  // decoded.
  const uint32_t status =
      device != nullptr ? static_cast<uint32_t>(device->sendCommand(&request)) : kStatusFailure;
  if (status == 0) appendLoopbackRows(record, phys, results, all12Gbps, AdapterDataVki::GetSASPhyLinkSpeed);
  CTRL_EXIT("startDiagPhyLoopBackTest");
  return status;
}
