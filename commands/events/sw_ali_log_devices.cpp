// The full text report's drive and virtual-drive sections.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "commands/events/sw_ali_log_cp.h"
#include "commands/events/sw_ali_log_text.h"
#include "commands/kit/processor_kit.h"
#include "core/app_log.h"
#include "core/ct_message.h"
#include "core/status.h"
#include "dispatch/cp_controller.h"
#include "model/adapter.h"
#include "model/array.h"
#include "model/disk_group.h"
#include "model/pd_id.h"
#include "model/physical_device.h"
#include "model/raid_manager.h"
#include "model/vd_id.h"
#include "model/virtual_disk.h"
#include "wire/raid/raid_geometry.h"
#include "wire/scsi/cdb.h"
#include "wire/vki/vx_ld_info.h"
#include "wire/vki/vx_ld_list.h"
#include "wire/vki/vx_pd_info.h"
#include "wire/vki/vx_pd_list.h"

using ali_log::printed;
using ali_log::put;
using ali_log::putLine;

namespace {

// The argument passed with an id has to match its message: in this file kMsgDecimal always gets an
// int32_t and kMsgLeft25 a C string.
constexpr uint32_t kMsgDecimal = 0x3;
constexpr uint32_t kMsgLeft25 = 0x35;
constexpr uint32_t kMsgNoDiskGroups = 0x30024;
constexpr uint32_t kMsgFailedToGet = 0x35017;

// Record fields the shared layouts keep in reserved bytes, read by offset.
constexpr size_t kPdProgressActive = 260;
// Each operation takes four bytes, in the order of its bit in the active word: patrol read is bit
// 1, so its progress is at 264 + 4 = 268 and its seconds at 270.
constexpr size_t kPdProgress = 264;  // rebuild, patrol read, clear: u16 progress, u16 seconds
constexpr size_t kLdProgressActive = 264;
constexpr size_t kLdProgress = 268;  // cc, bgi, fgi, reconstruction
constexpr size_t kLdOwner = 300;

// Copies with memcpy because a reserved-byte offset need not be aligned for T. A field that would
// run past the record reads as 0, so callers need no bounds check of their own.
template <class T>
T fieldAt(const void *record, size_t recordSize, size_t offset) {
  T value = 0;
  if (offset + sizeof value <= recordSize) {
    std::memcpy(&value, static_cast<const uint8_t *>(record) + offset, sizeof value);
  }
  return value;
}

// Inquiry bytes [first, last] as text, each byte that does not print a blank.
std::string inquiryText(const VX_PD_INFO &pd, size_t first, size_t last) {
  std::string text;
  // Both limits are checked, so a range reaching past the inquiry data gives a shorter text
  // instead of an overrun.
  for (size_t i = first; i <= last && i < sizeof pd.inquiry_data; ++i) {
    const uint8_t c = pd.inquiry_data[i];
    // Every byte gives exactly one character, which keeps the columns aligned even when the drive
    // returns zeros or control codes.
    text += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : ' ';
  }
  return text;
}

const char *deviceTypeText(uint8_t type) {
  return vxWordOf(kVxPdDeviceTypeReportWords, type, "UNKNOWN");
}

const char *ddfInterfaceText(uint16_t ddfType) {
  // The interface sits in the upper bits of the DDF type, so it is shifted down before the lookup;
  // the lower bits do not affect the text.
  return vxWordOfFirst(kVxPdInterfaceWords, kVxPdDdfReportInterfaceCodes,
                       ddfType >> kVxPdDdfInterfaceShift, "Unknown");
}

// Prints nothing for a drive without a path. With one path or more, both address slots are
// printed, whatever the second one holds.
void putSasAddresses(const VX_PD_INFO &pd) {
  if (pd.path_count < 1) return;
  put(printed("\n%s %d%s0x%-23" PRIx64, "SAS Address", 0, ":     ", pd.sas_address[0]));
  put(printed("%s %d%s0x%" PRIx64, "SAS Address", 1, ":       ", pd.sas_address[1]));
}

// Progress is a fraction of 65535, not a percentage. The product is taken in 32 bits before
// dividing: 32768 gives 3276800 / 65535 = 50. The division rounds down, so 100 appears only at
// 65535 itself.
int percentOf(uint16_t progress) { return static_cast<int>(uint32_t{progress} * 100 / 65535); }

// The masked bits must equal a constant exactly; any other combination counts as no read ahead.
// The current-policy wording carries a trailing blank that the default one lacks, hence the flag.
const char *readPolicyText(uint8_t policy, bool current) {
  if ((policy & VX_LD_CACHE_READ_MASK) == VX_LD_CACHE_ADAPTIVE) return "Adaptive Read Ahead";
  if ((policy & VX_LD_CACHE_READ_MASK) == VX_LD_CACHE_READ_AHEAD) return "Read Ahead";
  return current ? "No Read Ahead " : "No Read Ahead";
}

const char *cacheIoText(uint8_t policy) {
  return (policy & VX_LD_CACHE_CACHED_IO) == VX_LD_CACHE_CACHED_IO ? "Cached IO" : "Direct IO";
}

// The caller supplies the write-back wording because the default and current lines spell it
// differently ("WriteBack " and "Write Back").
const char *writePolicyText(uint8_t policy, const char *writeBack) {
  return (policy & VX_LD_CACHE_WRITE_BACK) != 0 ? writeBack : "Write through";
}

}  // namespace

uint64_t SwAliLogCp::sizeInMb(uint64_t blocks, uint16_t blockSize) {
  // blocks x size / 1024 KB, exact and without overflow for any block size (a size of 0
  // stands for 512).
  const uint64_t size = blockSize != 0 ? blockSize : 512;
  // Whole groups of 1024 blocks are scaled first and the remainder separately, so the remainder is
  // not lost. For 3000 blocks of 512 bytes: 2 * 512 + 952 * 512 / 1024 = 1024 + 476 = 1500 KB,
  // which the next step rounds down to 1 MB.
  const uint64_t kb = blocks / 1024 * size + blocks % 1024 * size / 1024;
  return kb / 1024;
}

// The answer is in blocks, like ld.size; PrintLDDataReduSpaceInfo turns it into MB with the block
// size of the first drive.
uint64_t SwAliLogCp::redundantBlocks(const VX_LD_INFO &ld) {
  return raid_geometry::reportedRedundantBlocks(ld.parameters.prl, ld.parameters.num_drives,
                                                ld.parameters.span_depth, ld.size);
}

const char *SwAliLogCp::firmwareStateText(uint16_t state, uint8_t powerState) {
  // One firmware state is reported as two: an unconfigured good drive in any power state other
  // than spun up gets the spun-down word. Every other state ignores the power state.
  if (state == VX_PD_STATE_UNCONFIGURED_GOOD && powerState != VX_PD_POWER_SPUN_UP) {
    return kVxPdStateSpunDownReportWord;
  }
  return vxWordOf(kVxPdStateWords, kVxPdStateReportView, state, "Unknown");
}

const char *SwAliLogCp::speedText(uint8_t speed) {
  return vxWordOf(kVxPdSpeedWords, speed, "Unknown");
}

// Reads the drive list twice: a short read to learn the count, then a full read into a buffer of
// the right size. It then fetches and prints one drive after another. The first failing call ends
// the section with its status, and the drives printed before it stay in the output.
int32_t SwAliLogCp::PrintPDInfo(CpController *controller, uint8_t) {
  appLog(AppLogLevel::INFO, "Entering SwAliLogCp::PrintPDInfo ");
  kit::Session session;
  if (!session.find(controller) || session.askAdapter() != 0) return kStatusSignedFailure;
  Adapter *adapter = session.adapter;
  uint8_t header[kVxPdListFirstReadSize] = {0};
  int32_t status = static_cast<int32_t>(adapter->readPdList(header, sizeof header));
  if (status != 0) return status;
  uint32_t count = fieldAt<uint32_t>(header, sizeof header, offsetof(VX_PD_LIST, count));
  // The count comes from the controller and sizes the next buffer, so it is capped before use.
  if (count > kVxPdListMaxEntries) count = kVxPdListMaxEntries;
  // The first-read size already counts one entry, so only count - 1 more are added. An empty list
  // is handled apart because count - 1 would wrap around on an unsigned 0.
  const size_t length = count == 0 ? kVxPdListHeaderSize
                                   : size_t{count - 1} * sizeof(VX_PD_ADDRESS) + kVxPdListFirstReadSize;
  std::vector<uint8_t> list(length, 0);
  status = static_cast<int32_t>(adapter->readPdList(list.data(), static_cast<uint32_t>(length)));
  if (status != 0) return status;
  // The second reply may count fewer drives than the first; never more than it holds.
  const uint32_t listed = fieldAt<uint32_t>(list.data(), length, offsetof(VX_PD_LIST, count));
  if (listed < count) count = listed;

  put("\n                              Device Information");
  put("\n                              ==================");
  putLine();
  appLog(AppLogLevel::EVERYTHING, "SwAliLogCp::process total PD's=%d", static_cast<int>(count));
  for (uint32_t i = 0; i < count; ++i) {
    // The device id is the first two bytes of each address entry, and the rest of the entry is not
    // used. Entries start right after the list header.
    const uint16_t deviceId = fieldAt<uint16_t>(
        list.data(), length, kVxPdListHeaderSize + size_t{i} * sizeof(VX_PD_ADDRESS));
    VX_PD_INFO pd = {};
    status = static_cast<int32_t>(session.manager->getEnclPDInfo(deviceId, &pd));
    if (status != 0) return status;
    printDrive(controller, pd);
    putLine();
    putLine();
  }
  return 0;
}

// Prints one drive in two columns, where values in the left column are padded to 25 characters.
// The inquiry text comes first for every device; what follows depends on whether the device is a
// disk.
void SwAliLogCp::printDrive(CpController *controller, const VX_PD_INFO &pd) {
  put("\nDevice Name:       ");
  // These are the fixed fields of standard SCSI inquiry data: vendor in bytes 8-15, product in
  // 16-31, revision in 32-35, vendor specific from 36. The "Device Name" label therefore shows the
  // vendor field.
  printCtMessage(kMsgLeft25, inquiryText(pd, 8, 15).c_str());
  put("Product Id:          ");
  put(inquiryText(pd, 16, 31));
  put("\nRev:               ");
  printCtMessage(kMsgLeft25, inquiryText(pd, 32, 35).c_str());
  put("Vendor Specific:     ");
  put(inquiryText(pd, 36, 55));

  // Enclosures and other non-disk devices get a shorter block and leave here, so no defect lists
  // are read for them and no sizes, error counts or progress are printed.
  if (pd.scsi_dev_type != VX_PD_DEVICE_DISK) {
    put(printed("%-s%-25d", "\nDevice ID:         ", static_cast<int>(pd.device_id)));
    put(printed("%s%d\n", "Sequence Number:     ", static_cast<int>(pd.seq_num)));
    put(printed("%s%-25d", "Enclosure's ID:    ", static_cast<int>(pd.encl_device_id)));
    put(printed("%s%d", "Enclosure index:     ", static_cast<int>(pd.encl_index)));
    put("\nDevice Type:       ");
    printCtMessage(kMsgLeft25, deviceTypeText(pd.scsi_dev_type));
    put(printed("%s%d\n", "Path Count:          ", static_cast<int>(pd.path_count)));
    putSasAddresses(pd);
    return;
  }

  put("\nDevice Type:       ");
  printCtMessage(kMsgLeft25, "DISK");
  put("Device ID:           ");
  printCtMessage(kMsgDecimal, static_cast<int32_t>(pd.device_id));
  putSasAddresses(pd);
  put(printed("%-s%-25d", "\nMedia Error:       ", static_cast<int>(pd.media_err_count)));
  put(printed("%-s%d", "Other Error:         ", static_cast<int>(pd.other_err_count)));
  put(printed("%-s%-25d", "\nPredictiveFail:    ", static_cast<int>(pd.pred_fail_count)));
  put("Firmware State:      ");
  put(firmwareStateText(pd.fw_state, pd.power_state));
  put("\nSpeed:             ");
  printCtMessage(kMsgLeft25, speedText(pd.device_speed));
  put("DDF State:           ");
  put(ddfInterfaceText(pd.ddf_type));
  // The status is dropped on purpose of continuing: a drive that cannot report its defects shows
  // dashes and the rest of its block still follows.
  SCSIReadDefect(controller, pd.device_id);
  put("\nRaw size:          ");
  // The three sizes are block counts, scaled by this drive's own block size; 0 there is taken as
  // 512.
  printCtMessage(kMsgLeft25, printed("%" PRIu64 " MB", sizeInMb(pd.raw_size, pd.block_size)).c_str());
  put("Non-coerced size:    ");
  put(printed("%" PRIu64 " MB", sizeInMb(pd.non_coerced_size, pd.block_size)));
  put("\nCoerced size:      ");
  printCtMessage(kMsgLeft25, printed("%" PRIu64 " MB", sizeInMb(pd.coerced_size, pd.block_size)).c_str());
  put("Enclosure index:     ");
  printCtMessage(kMsgDecimal, static_cast<int32_t>(pd.encl_index));
  put(printed("\n%s%-25d", "Path Count:        ", static_cast<int>(pd.path_count)));
  put("Slot Number          ");
  printCtMessage(kMsgDecimal, static_cast<int32_t>(pd.slot_number));

  const uint32_t active = fieldAt<uint32_t>(&pd, sizeof pd, kPdProgressActive);
  // Only the low three bits have a text below. When none is set the heading is left out too.
  if ((active & 0x7) == 0) return;
  put(printed("\n%-35s :", "Drive Progress Information"));
  static const char *const kOperations[] = {"Rebuild in progress", "Patrol Read in progress",
                                            "Clear in progress"};
  for (size_t bit = 0; bit < 3; ++bit) {
    if ((active & (1u << bit)) == 0) continue;
    const uint16_t progress = fieldAt<uint16_t>(&pd, sizeof pd, kPdProgress + 4 * bit);
    const uint16_t elapsed = fieldAt<uint16_t>(&pd, sizeof pd, kPdProgress + 4 * bit + 2);
    put(printed("%-35s : Progress = %d; Elapsed Seconds = %d\n", kOperations[bit], percentOf(progress),
                static_cast<int>(elapsed)));
  }
}

// Fills one output line with two counts, the primary defects and then the grown ones. Whatever
// fails, both columns are still filled, with dashes for a missing count. The returned status is
// that of the last read tried, or the failure value when no read was possible.
int32_t SwAliLogCp::SCSIReadDefect(CpController *controller, uint16_t deviceId) {
  appLog(AppLogLevel::INFO, "Entering SwAliLogCp::SCSIReadDefect ");
  // A frame names its drive in one byte: a wider id would reach another drive.
  Adapter *adapter = deviceId <= 0xFF ? kit::adapterOf(controller) : nullptr;
  if (adapter == nullptr) {
    put(printed("\n%-19s%-25s%-21s---", "Primary Defect:", "---", "Grown Defect:"));
    return kStatusSignedFailure;
  }
  // The flag picks the list: false asks for the primary defects, true for the grown ones.
  auto readList = [adapter, deviceId](bool grown, uint32_t *defects) {
    return static_cast<int32_t>(adapter->readDefectCount(deviceId, grown, defects));
  };
  uint32_t defects = 0;
  int32_t status = readList(false, &defects);
  if (status != 0) {
    put(printed("\n%-19s%-25s%-21s---", "Primary Defect:", "---", "Grown Defect:"));
    return status;
  }
  put(printed("\n%-19s%-25d", "Primary Defect:", static_cast<int>(defects)));
  status = readList(true, &defects);
  if (status != 0) {
    // The primary count is already on the line, so only the second column is filled with dashes
    // here.
    put(printed("%-21s---", "Grown Defect:"));
  } else {
    put(printed("%-21s%-25d", "Grown Defect:", static_cast<int>(defects)));
  }
  return status;
}

// Gives the block size used to turn a virtual drive's block counts into MB, taken from its first
// drive alone. Every failure answers 0, which sizeInMb reads as 512, so a size is still printed
// when the drive cannot be asked.
uint16_t SwAliLogCp::firstDriveBlockSize(uint8_t targetId) {
  if (raidManager == nullptr) return 0;
  ArrayList<PhysicalDevice *> drives(32);
  // The order matters: the list is indexed only once the call has succeeded and the count is known
  // not to be 0.
  if (raidManager->getPdListInLd(&drives, targetId) != 0 || drives.getCount() == 0 ||
      drives.get(0) == nullptr) {
    return 0;
  }
  uint16_t blockSize = 0;
  if (drives.get(0)->getBlockSize(&blockSize) != 0) return 0;
  return blockSize;
}

namespace {

// The default and current cache policies and the access policy.
std::string ldPolicyBlock(const VX_LD_PROP &p) {
  std::string block;
  block += printed("\nDefault Read Policy            : %s", readPolicyText(p.default_cache_policy, false));
  block += printed("\nDefault Write Policy           : %s", writePolicyText(p.default_cache_policy, "WriteBack "));
  block += printed("\nDefault Cache Policy           : %s", cacheIoText(p.default_cache_policy));
  block += printed("\nCurrent Read Policy            : %s", readPolicyText(p.current_cache_policy, true));
  block += printed("\nCurrent Write Policy           : %s", writePolicyText(p.current_cache_policy, "Write Back"));
  block += printed("\nCurrent Cache Policy           : %s", cacheIoText(p.current_cache_policy));
  // Codes without a word fall back to "DISABLED" here and to "Read/Write" for the access policy,
  // so an unknown code cannot be told from those settings in the report.
  block += printed("\nPD Cache Policy                : %s",
                   vxWordOf(kVxLdDiskCacheWords, kVxLdDiskCacheReportView, p.disk_cache_policy, "DISABLED"));
  block += printed("\nAccess Policy                  : %s",
                   vxWordOf(kVxLdAccessWords, kVxLdAccessReportView, p.access_policy, "Read/Write"));
  return block;
}

// The background initialization, the RAID layout and the states.
std::string ldParameterBlock(const VX_LD_PROP &p, const VX_LD_PARAMS &g) {
  std::string block;
  // The field is a negative flag: nonzero means background initialization is switched off.
  block += printed("\nBackground Initialization      : %s", p.no_bgi != 0 ? "Disabled" : "Enabled");
  block += printed("\nPrimary RAID Level             : %d", static_cast<int>(g.prl));
  block += printed("\nRAID Level Qualifier           : %d", static_cast<int>(g.rlq));
  block += printed("\nSecondary RAID Level           : %d", static_cast<int>(g.srl));
  // The strip's KB (a code above 31, past what the report's number holds, shows 0).
  const int stripKb = g.strip_size < 32 ? static_cast<int>(raid_geometry::stripKB(g.strip_size)) : 0;
  block += printed("\nStrip Size per DDF            : %d (%dK)", static_cast<int>(g.strip_size), stripKb);
  block += printed("\n# of drivers per span          : %d", static_cast<int>(g.num_drives));
  block += printed("\n# of spans                     : %d", static_cast<int>(g.span_depth));
  if (g.preserved_cache != 0) {
    block += "\nPreserved Cache Data\t\t   : Yes";
  }
  // A code without a word is shown as a number.
  const char *word = vxWordOf(kVxLdInitStateReportWords, g.init_state, nullptr);
  block += "\nInit Progress State            : ";
  // The null test also protects the append, since building a std::string from a null pointer is
  // undefined. The same pattern serves the state and the consistency below.
  block += word != nullptr ? word : printed("Unknown Init State : %d", static_cast<int>(g.init_state));
  word = vxWordOf(kVxLdStateWords, kVxLdStateReportView, g.state, nullptr);
  block += "\nState                          : ";
  block += word != nullptr ? word : printed("Undefined; val = 0x%X\n", static_cast<unsigned>(g.state));
  word = vxWordOf(kVxLdConsistencyReportWords, g.is_consistent, nullptr);
  block += "\nConsistentcy                   : ";
  block += word != nullptr ? word : printed("Unknown State : %d", static_cast<int>(g.is_consistent));
  return block;
}

// The spans and the total size, in MB of the first drive's blocks.
void putLdSpans(const VX_LD_INFO &ld, uint16_t blockSize) {
  // The depth comes from the controller and is used as an index into ld.span, so it is capped at
  // kVxLdMaxSpans first.
  const unsigned spans = ld.parameters.span_depth < kVxLdMaxSpans ? ld.parameters.span_depth : kVxLdMaxSpans;
  for (unsigned s = 0; s < spans; ++s) {
    const VX_LD_SPAN &span = ld.span[s];
    put(printed("\nSpan# %d                        :", static_cast<int>(s)) +
        printed("\n Start Block     : %" PRIu64 "MB", SwAliLogCp::sizeInMb(span.start_block, blockSize)) +
        printed("\n # blocks        : %" PRIu64 "MB", SwAliLogCp::sizeInMb(span.num_blocks, blockSize)) +
        printed("\n Array Index     : %d", static_cast<int>(span.array_ref)));
  }
  put(printed("\n\nTotal size of the logical drive: %" PRIu64 "MB", SwAliLogCp::sizeInMb(ld.size, blockSize)));
}

// The operations running on the virtual drive (none: no text), then its owner.
void putLdProgress(const VX_LD_INFO &ld) {
  // The progress words are not named in the shared layout, so they are read by offset, with the
  // same four-byte layout as the drive's.
  const uint32_t active = fieldAt<uint32_t>(&ld, sizeof ld, kLdProgressActive);
  if ((active & 0xF) != 0) {
    put("Progress Information\n");
    static const char *const kOperations[] = {
        "\tCheck Consistency in progress : Progress = %d; Elapsed Secs = %d\n",
        "\tBackground Initialization in progress : Progress = %d; Elapsed Secs = %d\n",
        "\tForeground Initialization in progress : Progress = %d; Elapsed Secs = %d\n",
        "\tReconstruction in progress : Progress = %d; Elapsed Secs = %d\n",
    };
    for (size_t bit = 0; bit < 4; ++bit) {
      if ((active & (1u << bit)) == 0) continue;
      // For reconstruction, bit 3, the progress is at 268 + 12 = 280 and the seconds at 282.
      const uint16_t progress = fieldAt<uint16_t>(&ld, sizeof ld, kLdProgress + 4 * bit);
      const uint16_t elapsed = fieldAt<uint16_t>(&ld, sizeof ld, kLdProgress + 4 * bit + 2);
      char line[128];
      // Each text in kOperations is used as a format and must take exactly two ints, percent then
      // seconds. A line longer than the buffer would be cut, not overrun.
      std::snprintf(line, sizeof line, kOperations[bit], percentOf(progress), static_cast<int>(elapsed));
      put(line);
    }
  }
  // The owner line is printed whether or not an operation is running.
  put(printed("\n%-30s: %d\n", "Logical Drive owner's Device ID",
              static_cast<int>(fieldAt<uint16_t>(&ld, sizeof ld, kLdOwner))));
}

}  // namespace

// Reads the whole list in one call and hands each entry to printLd. The first entry that fails
// ends the section with its status.
int32_t SwAliLogCp::PrintLDInfo(CpController *controller, uint8_t) {
  appLog(AppLogLevel::INFO, "Entering SwAliLogCp::PrintLDInfo ");
  Adapter *adapter = kit::adapterOf(controller);
  if (adapter == nullptr) return kStatusSignedFailure;
  // The list is kept on the heap and zeroed by the parentheses. The nothrow form turns a lack of
  // memory into a failure status instead of an exception.
  std::unique_ptr<VX_LD_LIST> list(new (std::nothrow) VX_LD_LIST());
  if (list == nullptr) return kStatusSignedFailure;
  const int32_t status = static_cast<int32_t>(adapter->readLdList(list.get()));
  if (status != 0) return status;
  const uint32_t count = list->count & 0xFFFF;
  put("\n\n# of Logical Drives :");
  printCtMessage(kMsgDecimal, static_cast<int32_t>(count));
  putLine();
  appLog(AppLogLevel::EVERYTHING, "SwAliLogCp::PrintLDInfo vdCount=%d", static_cast<int>(count));
  // The heading above shows the count as reported, while the loop stops at the entries the list
  // can hold, so fewer drives may follow than announced.
  const uint32_t shown = count < kVxLdListMaxEntries ? count : kVxLdListMaxEntries;
  for (uint32_t i = 0; i < shown; ++i) {
    const int32_t ended = printLd(controller, adapter, i, list->ld[i]);
    if (ended != 0) return ended;
  }
  return 0;
}

// Prints what the list entry holds before asking for the details, so a drive whose detail read
// fails still leaves its number, target and size in the report.
int32_t SwAliLogCp::printLd(CpController *controller, Adapter *adapter, uint32_t index,
                            const VX_LD_LIST_ENTRY &entry) {
  const uint8_t target = entry.ld_ref.target_id;
  put("\nLogical Drive# ");
  printCtMessage(kMsgDecimal, static_cast<int32_t>(index));
  put("\n================");
  put("\n        Target ID            : ");
  printCtMessage(kMsgDecimal, static_cast<int32_t>(target));
  put("\n        Sequence Number      : ");
  printCtMessage(kMsgDecimal, static_cast<int32_t>(entry.ld_ref.seq_num));
  // Looked up once here for the list size, the spans and the total; PrintLDDataReduSpaceInfo looks
  // it up again for itself.
  const uint16_t blockSize = firstDriveBlockSize(target);
  put(printed("\n        Size                 : %" PRIu64 " MB", sizeInMb(entry.size, blockSize)));

  VX_LD_INFO ld = {};
  int32_t status = static_cast<int32_t>(adapter->readLdInfo(target, &ld));
  if (status != 0) return status;
  const VX_LD_PROP &p = ld.properties;
  put("\n\nDetail Logical Drive Information");
  put("\n--------------------------------");
  putLine();
  put("\nTarget ID                      : ");
  printCtMessage(kMsgDecimal, static_cast<int32_t>(p.ld_ref.target_id));
  put("\nSequence Number                : ");
  printCtMessage(kMsgDecimal, static_cast<int32_t>(p.ld_ref.seq_num));
  put("\nLogical Drive name             : ");
  // The name may fill its whole array without a terminating zero, so its length is bounded by the
  // array size.
  put(std::string(p.name, strnlen(p.name, sizeof p.name)));
  PrintLDDataReduSpaceInfo(controller, &ld);
  put(ldPolicyBlock(p));
  put(ldParameterBlock(p, ld.parameters));
  putLdSpans(ld, blockSize);
  putLdProgress(ld);
  // Unlike the redundant-space line, whose status is ignored, a failure here ends the whole
  // virtual-drive section.
  status = PrintPdInLdInfo(controller, target);
  if (status != 0) return status;
  putLine();
  putLine();
  return 0;
}

int32_t SwAliLogCp::PrintLDDataReduSpaceInfo(CpController *, const VX_LD_INFO *ld) {
  appLog(AppLogLevel::INFO, "Entering SwAliLogCp::PrintLDDataReduSpaceInfo ");
  // Without a record there is nothing to print, and this does not count as a failure.
  if (ld == nullptr) return 0;
  const uint16_t blockSize = firstDriveBlockSize(ld->properties.ld_ref.target_id);
  const uint64_t mb = sizeInMb(redundantBlocks(*ld), blockSize);
  put(printed("\n%s %u\n", "Total Redundant space(MB)       :", static_cast<unsigned>(mb)));
  return 0;
}

// Finds the drives by walking the model: disk groups, their arrays, then each array's virtual
// drives. Wherever the target id matches, the drives of that array are printed. A virtual drive
// listed under two arrays therefore gets two blocks, one per array. No match at all prints nothing
// and answers 0.
int32_t SwAliLogCp::PrintPdInLdInfo(CpController *, uint8_t targetId) {
  appLog(AppLogLevel::INFO, "Entering SwAliLogCp::PrintPdInLdInfo ");
  // The manager is initialized anew for each virtual drive printed, before its disk groups are
  // requested.
  if (raidManager == nullptr || raidManager->initialize() != 0) return kStatusSignedFailure;
  ArrayList<DiskGroup *> *groups = nullptr;
  uint32_t status = raidManager->getDgList(&groups);
  if (status != 0 || groups == nullptr) {
    printCtMessage(kMsgNoDiskGroups);
    // A call can succeed and still leave the list null; that becomes -1, so the caller does not
    // take it for success. The array, virtual-drive and drive lists below follow the same rule.
    return status != 0 ? static_cast<int32_t>(status) : -1;
  }
  appLog(AppLogLevel::EVERYTHING, "SwAliLogCp::PrintPdInLdInfo total DG's=%d",
         static_cast<int>(groups->getCount()));
  for (uint32_t g = 0; g < groups->getCount(); ++g) {
    DiskGroup *group = groups->get(g);
    ArrayList<Array *> *arrays = nullptr;
    // A null group is given a failure status here, so it takes the same exit as a failed call.
    status = group != nullptr ? group->getArrayList(&arrays) : kStatusFailure;
    if (status != 0 || arrays == nullptr) {
      printCtMessage(kMsgFailedToGet, "Array List");
      return status != 0 ? static_cast<int32_t>(status) : -1;
    }
    for (uint32_t a = 0; a < arrays->getCount(); ++a) {
      Array *array = arrays->get(a);
      if (array == nullptr) {
        printCtMessage(kMsgFailedToGet, "Array");
        return kStatusSignedFailure;
      }
      ArrayList<VirtualDisk *> *vds = nullptr;
      status = array->getVdList(&vds);
      if (status != 0 || vds == nullptr) {
        printCtMessage(kMsgFailedToGet, "VD");
        return status != 0 ? static_cast<int32_t>(status) : -1;
      }
      for (uint32_t v = 0; v < vds->getCount(); ++v) {
        VirtualDisk *vd = vds->get(v);
        const VdIdVki *id = vd != nullptr ? dynamic_cast<const VdIdVki *>(vd->getId()) : nullptr;
        // A null virtual drive, or one whose id is of another type, is skipped like a different
        // target and does not end the walk.
        if (id == nullptr || id->getTargetId16() != targetId) continue;
        ArrayList<PhysicalDevice *> *drives = nullptr;
        status = array->getPdList(&drives);
        if (status != 0 || drives == nullptr) {
          printCtMessage(kMsgFailedToGet, "PD");
          return status != 0 ? static_cast<int32_t>(status) : -1;
        }
        put("Number of Physical Devices  : ");
        printCtMessage(kMsgDecimal, static_cast<int32_t>(drives->getCount()));
        putLine();
        for (uint32_t j = 0; j < drives->getCount(); ++j) {
          if (j % 16 != 0) putLine();
          put("Device IDs:     ");
          PhysicalDevice *pd = drives->get(j);
          const PdIdVki *pdId = pd != nullptr ? dynamic_cast<const PdIdVki *>(pd->getId()) : nullptr;
          // A drive without a usable id is still listed, as 65535, so the number of lines agrees
          // with the count printed above.
          printCtMessage(kMsgDecimal, static_cast<int32_t>(pdId != nullptr ? pdId->getDeviceId() : 0xFFFF));
        }
      }
    }
  }
  return 0;
}
