/*
 * Asks a drive for its identity, capacity, link speed and media type, and reads the adapter's
 * pages on PCIe devices, enclosures and expanders. The SCSI queries all end in ScsiDataTransfer,
 * which builds one pass-through record, sends it and copies the answer out; the pages go through
 * readPage. INQUIRY, READ CAPACITY and enclosure answers may come from a held read instead of the
 * hardware, and INQUIRY has a second, shorter-lived store for the current scope. Link speed takes
 * two calls in order: FireSCSIModesense fills a buffer, then GetDeviceSpeed decodes it and must be
 * given the same interface type.
 */
#include "tarnlib/drive_queries.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "tarnlib/config_pages.h"
#include "tarnlib/held_reads.h"
#include "tarnlib/library.h"
#include "tarnlib/passthru.h"
#include "wire/mpi/codes.h"
#include "wire/mpi/device_pages.h"
#include "wire/mpi/pages.h"
#include "wire/scsi/cdb.h"
#include "wire/vki/vx_pd_info.h"

namespace tarnlib {

namespace {

using namespace mpi_wire;

constexpr uint32_t kMediaPageLength = 64;
constexpr uint32_t kReadCap16Length = 32;
constexpr uint32_t kReadCap10Length = 8;
// MODE SENSE(6) carries its allocation length in one byte, so 255 is the most the command can ask
// for.
constexpr uint8_t kModeSenseAllocation = 255;
constexpr uint16_t kModeSenseTimeout = 10;
// The ATA information page holds the IDENTIFY data from byte 60 on, and word 76 starts 152 bytes
// into it: 60 + 152 = 212.
constexpr uint32_t kAtaSpeedOffset = 212;   // IDENTIFY word 76 in the ATA information page
constexpr uint32_t kPhyDescriptorsAt = 12;  // in the mode-sense answer
constexpr uint32_t kPhyDescriptorSize = 48;
constexpr uint32_t kPhyCountAt = 11;
// This offset and the next count from the start of a PHY's descriptor, not of the answer. The rate
// of PHY 1, for instance, is at 12 + 48 + 33 = 93.
constexpr uint32_t kPhyAddressAt = 8;
constexpr uint32_t kPhyMaxRateAt = 33;
constexpr uint32_t kRotationRateAt = 4;
constexpr uint16_t kSolidStateRotation = 1;

// SCSI fields are big-endian. Building the value byte by byte gives the same result on any host
// and needs no alignment of p; the caller must have 8 readable bytes there.
uint64_t be64(const uint8_t *p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = v << 8 | p[i];
  return v;
}
// Each byte is widened before its shift, since a plain int would overflow at p[0] << 24 for bytes
// of 0x80 and up.
uint32_t be32(const uint8_t *p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Reads the current values of an extended configuration page. On failure *page is left as it was;
// on success it holds at least `size` bytes, which lets callers lay the page structure over it.
template <typename Copy> TL_STATUS readPage(uint32_t ctrlId, uint8_t extType, uint8_t number,
                                            uint32_t pageAddress, uint32_t size,
                                            std::vector<uint8_t> *page) {
  TL_CONFIG_PAGE_REQ_S req =
      pageRequest(ctrlId, kMpiPageTypeExtended, number, extType, pageAddress, size);
  const TL_STATUS status = GetConfigPage<Copy>(&req, kMpiConfigActionReadCurrent);
  if (status != TL_SUCCESS) return status;
  // A reply shorter than the structure is padded with zeros, so fields the firmware did not send
  // read as 0 and not past the end of the vector.
  req.page.resize(std::max<size_t>(req.dataLen, size), 0);
  *page = std::move(req.page);
  return TL_SUCCESS;
}

} // namespace

// The upper four bits of the byte are masked off before the comparison, so callers may pass a
// whole rate byte. The codes returned rise with the speed, which GetDeviceSpeed relies on when it
// takes the lower of two.
uint8_t sasRateCode(uint8_t rate) {
  switch (rate & 0x0F) {
  case kMpiSasRate1_5: return TL_SPEED_1_5G;
  case kMpiSasRate3_0: return TL_SPEED_3G;
  case kMpiSasRate6_0: return TL_SPEED_6G;
  case kMpiSasRate12_0: return TL_SPEED_12G;
  default: return TL_SPEED_UNKNOWN;
  }
}

// On a read, buffer must have room for `length` bytes. It and *moved are cleared before anything
// can fail, so every error return leaves a zeroed read buffer and a count of 0.
template <typename Copy>
TL_STATUS ScsiDataTransfer(const TL_DEVICE_ADDRESS_S &a, const scsi::Cdb &cdb, uint8_t direction,
                           uint32_t length, uint8_t *buffer, uint16_t timeout, uint32_t *moved) {
  if (direction == TL_DIR_READ) std::memset(buffer, 0, length);
  if (moved != nullptr) *moved = 0;
  std::vector<uint8_t> raw;
  try {
    // One block holds the record header and the data behind it. Filling it with zeros also clears
    // the CDB bytes past cdb.length and the fields not set below.
    raw.assign(TL_SCSI_PASSTHRU_HDR_LEN + length, 0);
  } catch (const std::bad_alloc &) {
    return TL_ERR_MEMORY_ALLOC_FAILED;
  }
  auto *rec = reinterpret_cast<TL_SCSI_PASSTHRU_S *>(raw.data());
  rec->device = a.targetId;
  rec->readControl = 1;
  rec->direction = direction;
  rec->timeout = timeout;
  rec->cdbLength = cdb.length;
  std::memcpy(rec->cdb, cdb.bytes, cdb.length);
  rec->dataSize = length;
  if (direction == TL_DIR_WRITE && length > 0) std::memcpy(rec->data, buffer, length);
  uint16_t handle = a.devHandle;
  // On the RAID path the caller's handle is used as given. Otherwise the handle is looked up from
  // bus and target, and a failed lookup returns before any command is sent.
  if (!a.raidPath) {
    const TL_STATUS mapped =
        mapBusTargetToDevHandle<Copy>(a.ctrlId, a.bus, a.targetId, &handle, false);
    if (mapped != TL_SUCCESS) return mapped;
  }
  const TL_STATUS status =
      FireScsiCmd<Copy>(a.ctrlId, handle, rec, static_cast<uint32_t>(raw.size()), a.raidPath);
  if (status != TL_SUCCESS) return status;
  // A reply with a SCSI status other than GOOD carries no answer to what was asked.
  if (rec->scsiStatus != scsi::kStatusGood) return TL_ERR_READ_FAILED;
  // The count found in the record after the command is limited to `length`, so the copy stays
  // within both buffers. If 96 bytes were asked and dataSize says 36, then 36 are copied, the
  // other 60 stay zero and *moved is 36.
  const uint32_t n = std::min(rec->dataSize, length);
  if (direction == TL_DIR_READ) std::memcpy(buffer, rec->data, n);
  if (moved != nullptr) *moved = n;
  return TL_SUCCESS;
}

namespace {

// Drops the transferred count, so a short answer shows only as trailing zeros in the buffer.
template <typename Copy>
TL_STATUS scsiRead(const TL_DEVICE_ADDRESS_S &a, const scsi::Cdb &cdb, uint32_t length,
                   uint8_t *buffer, uint16_t timeout) {
  return ScsiDataTransfer<Copy>(a, cdb, TL_DIR_READ, length, buffer, timeout, nullptr);
}

// A READ CAPACITY answer, which only a change of the drive alters: asked once by the entries
// that only read (an answer of no data, as a member that is not ready gives, is asked again).
template <typename Copy>
TL_STATUS capacityRead(const TL_DEVICE_ADDRESS_S &a, bool longForm, uint32_t length, uint8_t *buffer,
                       uint16_t timeout) {
  const scsi::Cdb cdb = longForm ? scsi::readCapacity16(length) : scsi::readCapacity10();
  // The three conditions decide whether the answer can be held at all. The limits on bus and
  // length keep the fields of the key below apart: a bus of 0x40 shifted by 57 would land on bit
  // 63, the RAID path's bit.
  if (!PageReadScopeOpen<Copy>() || a.bus >= 0x40 || length > UINT16_MAX) {
    return scsiRead<Copy>(a, cdb, length, buffer, timeout);
  }
  // Bits of the key from the top: 63 RAID path, 57 to 62 bus, 56 long or short form, 40 to 55
  // target, 24 to 39 device handle, and the length at the bottom. Both forms of the command can
  // thus be held for one drive.
  const uint64_t at = uint64_t{a.raidPath ? 1u : 0u} << 63 | uint64_t{a.bus} << 57 |
                      uint64_t{longForm ? 1u : 0u} << 56 | uint64_t{a.targetId} << 40 |
                      uint64_t{a.devHandle} << 24 | length;
  HeldRead<Copy> held(a.ctrlId, HeldKind::Capacity, at);
  // A held answer of another size is passed over and the drive is asked, so the copy always fills
  // exactly `length` bytes.
  if (held.found() && held.bytes().size() == length) {
    if (length > 0) std::memcpy(buffer, held.bytes().data(), length);
    return TL_SUCCESS;
  }
  const TL_STATUS status = scsiRead<Copy>(a, cdb, length, buffer, timeout);
  if (status == TL_SUCCESS && std::any_of(buffer, buffer + length, [](uint8_t b) { return b != 0; })) {
    held.hold(buffer, length);
  }
  return status;
}

} // namespace

// --- Pages ---------------------------------------------------------------------------------

template <typename Copy>
TL_STATUS GetPCIEDevicePage0(uint32_t ctrlId, uint32_t pageAddress, std::vector<uint8_t> *page) {
  return readPage<Copy>(ctrlId, kMpiExtPageTypePcieDevice, 0, pageAddress,
                        sizeof(MPI_PCIE_DEVICE_PAGE0), page);
}

// Takes the complete page address, form bits included, and always asks the adapter. Callers that
// have only an enclosure handle and can accept a held page use GetHeldSasEnclosurePage0.
template <typename Copy>
TL_STATUS GetSasEnclosurePage0(uint32_t ctrlId, uint32_t pageAddress,
                               std::vector<uint8_t> *page) {
  const TL_STATUS status = readPage<Copy>(ctrlId, kMpiExtPageTypeEnclosure, 0, pageAddress,
                                          sizeof(MPI_SAS_ENCLOSURE_PAGE0), page);
  if (status != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError,
                     "%s: Error getting SAS Enclosure Page 0 for Page Address 0x%x   rval 0x%x",
                     "GetSASEnclosurePage0", pageAddress, status);
    return status;
  }
  const MPI_SAS_ENCLOSURE_PAGE0 p = pageAs<MPI_SAS_ENCLOSURE_PAGE0>(*page);
  TLDebugLog<Copy>(kLogMpiDump, "*  SAS Enclosure Page 0 Settings - MPI Adapter 0x%x", ctrlId);
  TLDebugLog<Copy>(kLogMpiDump,
                   "Flags 0x%x EnclosureHandle 0x%x SEPDevHandle 0x%x NumSlots %d StartSlot %d "
                   "EnclosureLevel %d EnclosureLogicalID 0x%llx",
                   p.flags, p.enclosureHandle, p.sepDevHandle, p.numSlots, p.startSlot,
                   p.enclosureLevel, static_cast<unsigned long long>(p.enclosureLogicalId));
  return TL_SUCCESS;
}

template <typename Copy>
TL_STATUS GetHeldSasEnclosurePage0(uint32_t ctrlId, uint16_t enclIndex, std::vector<uint8_t> *page) {
  // The adapter's word that it has no enclosure of that handle is held as well (as nothing).
  constexpr TL_STATUS kNoSuchPage = TL_ERR_IOC_STATUS_BASE | MPI_IOCSTATUS_CONFIG_INVALID_PAGE;
  HeldRead<Copy> held(ctrlId, HeldKind::EnclosurePage0, enclIndex);
  // An empty held entry stands for "no such enclosure" and is turned back into the status the
  // adapter gave, so callers see the same result whether the answer was held or fresh.
  if (held.found()) {
    *page = held.bytes();
    return page->empty() ? kNoSuchPage : TL_SUCCESS;
  }
  const TL_STATUS status = GetSasEnclosurePage0<Copy>(ctrlId, kMpiPgadEnclosureHandle | enclIndex, page);
  // Only this status is held as a negative answer. Any other failure returns on the next line with
  // nothing held, so the next call asks the adapter again.
  if (status == kNoSuchPage) held.hold(nullptr, 0);
  if (status != TL_SUCCESS) return status;
  const MPI_SAS_ENCLOSURE_PAGE0 p = pageAs<MPI_SAS_ENCLOSURE_PAGE0>(*page);
  // All three conditions must be met: chassis slot not valid, OEM level set and level pending set.
  // A page with the pending flag but a valid chassis slot counts as settled and is held.
  const bool pending = (p.flags & kMpiEnclosureChassisSlotValid) == 0 && (p.flags & kMpiEnclosureLevelOem) != 0 &&
                       (p.flags & kMpiEnclosureLevelPending) != 0;
  if (!pending) held.hold(page->data(), page->size());
  return TL_SUCCESS;
}

template <typename Copy>
TL_STATUS GetSASExpanderPage1(uint32_t ctrlId, uint16_t expanderHandle, uint8_t phy,
                              std::vector<uint8_t> *page) {
  // The page address selects one PHY of one expander: the form bits, the PHY number shifted into
  // its field, and the expander handle in the low bits.
  return readPage<Copy>(ctrlId, kMpiExtPageTypeSasExpander, 1,
                        kMpiPgadSasExpanderHandlePhy | uint32_t(phy) << kMpiPgadPhyShift |
                            expanderHandle,
                        sizeof(MPI_SAS_EXPANDER_PAGE1), page);
}

// --- SCSI queries --------------------------------------------------------------------------

template <typename Copy>
TL_STATUS FireSCSIInquiry(const TL_DEVICE_ADDRESS_S &address, uint32_t length, uint8_t *buffer,
                          uint8_t pageCode) {
  // Code 0 means the standard INQUIRY data, so VPD page 0 needs an alias:
  // TL_INQUIRY_SUPPORTED_PAGES (0x84) is sent as page 0 with the VPD bit set. Page 0x84 itself
  // therefore cannot be asked through this method.
  const bool vpd = pageCode != 0;
  const uint8_t page = pageCode == TL_INQUIRY_SUPPORTED_PAGES ? 0 : pageCode;
  if (Copy::kLogsInquiryCdb) {
    TLDebugLog<Copy>(kLogInfo, "%s TargetID:0x%x cdb[1]:0x%x cdb[2]:0x%x", "FireSCSIInquiry",
                     address.targetId, vpd ? 1 : 0, page);
  }
  // Within an entry's scope a device is asked each query once, a volume member through the
  // RAID pass-through as well. A drive's INQUIRY data and pages (its identity, which only a
  // change of the devices or a command alters) are also held with the drive cache for the
  // entries that only read; the monitor's checks of the drives' revisions run outside them and
  // always ask. A drive not yet ready may answer with no data at all (the IR3 copy takes the
  // IOC's word over the SCSI status): such an answer is not held, the next query asks again.
  std::vector<uint8_t> key;
  // The key is built field by field, because copying the whole address structure would bring in
  // its padding bytes and physDiskNum, and equal queries could then fail to match.
  const auto put = [&key](const void *v, size_t n) {
    key.insert(key.end(), static_cast<const uint8_t *>(v), static_cast<const uint8_t *>(v) + n);
  };
  const uint8_t query[] = {static_cast<uint8_t>(vpd), page};
  put(&address.ctrlId, sizeof address.ctrlId);
  put(&address.bus, sizeof address.bus);
  put(&address.targetId, sizeof address.targetId);
  put(&address.devHandle, sizeof address.devHandle);
  put(query, sizeof query);
  put(&length, sizeof length);
  const uint8_t path = address.raidPath ? 1 : 0;
  put(&path, sizeof path);
  const bool scoped = PageReadScopeOpen<Copy>();
  std::unique_ptr<HeldRead<Copy>> held;
  if (scoped && address.bus < 0x40 && length <= UINT16_MAX) {
    // Same layout as the key in capacityRead, with bit 56 telling VPD from standard data and the
    // page code in bits 16 to 23. The length has only the low 16 bits, hence the UINT16_MAX limit
    // above.
    const uint64_t at = uint64_t{path} << 63 | uint64_t{address.bus} << 57 | uint64_t{vpd} << 56 |
                        uint64_t{address.targetId} << 40 |
                        uint64_t{address.devHandle} << 24 | uint64_t{page} << 16 | length;
    // If this allocation fails, held stays null and the query goes on without the longer-lived
    // store; the later uses test for null.
    held.reset(new (std::nothrow) HeldRead<Copy>(address.ctrlId, HeldKind::Inquiry, at));
  }
  TL_STATUS status = TL_ERR_READ_FAILED;
  // The sources are tried from nearest to farthest: the scope's own answers, then the read held
  // with the drive cache, then the drive. An answer from the second is copied into the first, so a
  // repeat within the scope is served there.
  if (scoped && ScopedAnswer<Copy>(key, buffer, length)) {
    status = TL_SUCCESS;
  } else if (held != nullptr && held->found() && held->bytes().size() == length) {
    if (length > 0) std::memcpy(buffer, held->bytes().data(), length);
    HoldScopedAnswer<Copy>(key, buffer, length);
    return TL_SUCCESS;
  } else {
    status = scsiRead<Copy>(address, scsi::inquiryLong(vpd, page, static_cast<uint16_t>(length)), length,
                            buffer, Copy::kInquiryTimeoutSeconds);
    if (status != TL_SUCCESS) {
      TLDebugLog<Copy>(kLogError, "FireSCSIInquiry failed!! retVal 0x%X\n", status);
      return status;
    }
    // Returns success with the zeroed buffer but skips both stores. A length of 0 takes this exit
    // too, as all_of is true for an empty range.
    if (std::all_of(buffer, buffer + length, [](uint8_t b) { return b == 0; })) return status;
    if (scoped) HoldScopedAnswer<Copy>(key, buffer, length);
  }
  // Reached with an answer from the scope or fresh from the drive. Either is stored here if no
  // held entry exists yet; an existing entry, even one of another size, is not replaced.
  if (held != nullptr && !held->found()) held->hold(buffer, length);
  return status;
}

// *size receives the last block address as the drive gives it, not a block count: an answer of
// 0xFFFF means 65536 blocks. The outputs are cleared first, so what a branch does not fill reads
// as 0.
template <typename Copy>
TL_STATUS FireReadCapacity(const TL_DEVICE_ADDRESS_S &address, uint64_t *size,
                           uint16_t *blockLength, uint8_t *exponent) {
  uint8_t cap16[kReadCap16Length];
  uint8_t cap10[kReadCap10Length];
  *size = 0;
  if (blockLength != nullptr) *blockLength = 0;
  if (exponent != nullptr) *exponent = 0;
  const uint16_t timeout = Copy::kInquiryTimeoutSeconds;
  if constexpr (Copy::kReadsCapacityLongFirst) {
    TLDebugLog<Copy>(kLogInfo, "%s : Entry : targetId:0x%x", "FireReadCapacity", address.targetId);
    const TL_STATUS st16 = capacityRead<Copy>(address, true,
                                          kReadCap16Length, cap16, timeout);
    if (st16 == TL_SUCCESS) {
      *size = be64(cap16);
      if (blockLength != nullptr) *blockLength = static_cast<uint16_t>(be32(cap16 + 8));
      // The low four bits of byte 13 are a power of two: 3 means 2^3 = 8 logical blocks per
      // physical block, as on a drive with 512-byte logical and 4096-byte physical blocks.
      if (exponent != nullptr) *exponent = cap16[13] & 0x0F;
      return TL_SUCCESS;
    }
    TLDebugLog<Copy>(kLogError, "%s: ReadCap16 failed 0x%x.  Try ReadCap10", "FireReadCapacity", st16);
    const TL_STATUS st10 =
        capacityRead<Copy>(address, false, kReadCap10Length, cap10, timeout);
    if (st10 != TL_SUCCESS) {
      TLDebugLog<Copy>(kLogError, "%s failed!! retVal 0x%X", "FireReadCapacity", st10);
      return st10;
    }
    if (be32(cap10) == 0xFFFFFFFF) {
      // The drive is larger than the short form can say and the long form failed: no size
      // can be had, which is a failure and not a drive of size 0.
      TLDebugLog<Copy>(kLogError, "%s: size was all F's but ReadCap16 failed", "FireReadCapacity");
      // The short read itself succeeded, so returning st10 would report success with *size still
      // 0. The status of the failed long read is returned instead.
      return st16;
    }
    *size = be32(cap10);
    // The short form carries no exponent, so after this fallback *exponent keeps the 0 set at
    // entry.
    if (blockLength != nullptr) *blockLength = static_cast<uint16_t>(be32(cap10 + 4));
    return TL_SUCCESS;
  } else {
    // The short form first; the long one only for a drive larger than it can say.
    const TL_STATUS st10 =
        capacityRead<Copy>(address, false, kReadCap10Length, cap10, timeout);
    if (st10 != TL_SUCCESS) return st10;
    // 0xFFFFFFFF is the short form's way of saying that the last block address does not fit in 32
    // bits. Neither exit of this branch fills blockLength or exponent;
    // GetBlockSizeUsingReadCapacity and GetEmulatedBlockSizeUsingReadCap16 supply them.
    if (be32(cap10) != 0xFFFFFFFF) {
      *size = be32(cap10);
      return TL_SUCCESS;
    }
    const TL_STATUS st16 = capacityRead<Copy>(address, true,
                                          kReadCap16Length, cap16, timeout);
    if (st16 != TL_SUCCESS) return st16;
    *size = be64(cap16);
    return TL_SUCCESS;
  }
}

// Issues the same short command, with the same length, as FireReadCapacity. Within a read scope
// both build the same key, so the second caller can be served from the held answer without another
// command.
template <typename Copy>
TL_STATUS GetBlockSizeUsingReadCapacity(const TL_DEVICE_ADDRESS_S &address, uint16_t *blockLength) {
  uint8_t cap10[kReadCap10Length];
  *blockLength = 0;
  const TL_STATUS status =
      capacityRead<Copy>(address, false, kReadCap10Length, cap10, Copy::kInquiryTimeoutSeconds);
  if (status == TL_SUCCESS) *blockLength = static_cast<uint16_t>(be32(cap10 + 4));
  return status;
}

// Shares its held answer with the long form of FireReadCapacity in the same way. A failure leaves
// *exponent at 0, which is also the valid answer for one logical block per physical block, so
// callers must check the status to tell them apart.
template <typename Copy>
TL_STATUS GetEmulatedBlockSizeUsingReadCap16(const TL_DEVICE_ADDRESS_S &address, uint8_t *exponent) {
  uint8_t cap16[kReadCap16Length];
  *exponent = 0;
  const TL_STATUS status = capacityRead<Copy>(address, true, kReadCap16Length,
                                          cap16, Copy::kInquiryTimeoutSeconds);
  if (status == TL_SUCCESS) *exponent = cap16[13] & 0x0F;
  return status;
}

template <typename Copy>
TL_STATUS FireSCSIModesense(const TL_DEVICE_ADDRESS_S &address, uint32_t length,
                            uint8_t *buffer, uint8_t interfaceType) {
  // Only the first n bytes of the buffer are cleared and filled. A caller with a larger buffer
  // must not hand GetDeviceSpeed a length beyond this limit, as the bytes after it are untouched.
  const uint32_t n = std::min(length, kModeSenseBuffer);
  TL_STATUS status;
  // Every interface other than SAS takes the ATA route. Both routes call scsiRead directly, so
  // these answers are never held and each call asks the drive.
  if (interfaceType != VX_PD_INTERFACE_SAS) {
    TLDebugLog<Copy>(kLogInfo, "FireSCSIModesense : SATA Device\n");
    status = scsiRead<Copy>(address, scsi::inquiryLong(true, scsi::kVpdAtaInformation,
                                                       static_cast<uint16_t>(n)),
                            n, buffer, kModeSenseTimeout);
  } else {
    TLDebugLog<Copy>(kLogInfo, "FireSCSIModesense : SAS Device\n");
    status = scsiRead<Copy>(address,
                            scsi::modeSense6Subpage(scsi::kModeProtocolSpecificPort,
                                                    scsi::kModeSasPhyControlSubpage,
                                                    kModeSenseAllocation, true),
                            n, buffer, kModeSenseTimeout);
  }
  if (status == TL_SUCCESS) TLDebugHexDump<Copy>(kLogDetail, "Mode Sese Buffer", buffer, n);
  return status;
}

uint8_t GetDeviceSpeed(const uint8_t *buffer, uint32_t length, uint8_t interfaceType,
                       uint8_t pathCount, const uint64_t sasAddr[2]) {
  if (interfaceType != VX_PD_INTERFACE_SAS) {
    if (length <= kAtaSpeedOffset) return TL_SPEED_UNKNOWN;
    // The byte is a set of supported speeds, one bit per generation from bit 1 up, and the highest
    // one decides: 14 is bits 1, 2 and 3, giving 6G. Combinations not listed, such as 10, give
    // unknown.
    switch (buffer[kAtaSpeedOffset]) {
    case 2: return TL_SPEED_1_5G;
    case 4:
    case 6: return TL_SPEED_3G;
    case 8:
    case 12:
    case 14: return TL_SPEED_6G;
    case 16:
    case 24:
    case 28:
    case 30: return TL_SPEED_12G;
    default: return TL_SPEED_UNKNOWN;
    }
  }
  // Only descriptors the answer holds whole are read.
  const uint32_t room = length > kPhyDescriptorsAt ? (length - kPhyDescriptorsAt) / kPhyDescriptorSize : 0;
  // The PHY count in the answer is limited to the descriptors that fit. With 96 bytes, (96 - 12) /
  // 48 = 1, so a claimed count of 2 is cut to 1.
  const uint32_t phys = std::min<uint32_t>(length > kPhyCountAt ? buffer[kPhyCountAt] : 0, room);
  auto rateOf = [&](uint32_t i) {
    return sasRateCode(buffer[kPhyDescriptorsAt + i * kPhyDescriptorSize + kPhyMaxRateAt]);
  };
  // With two paths the slower PHY sets the speed: codes 4 (12G) and 3 (6G) give 3. An unknown rate
  // is code 0 and so makes the whole result unknown. The addresses only show that both paths
  // exist; they are not matched against the descriptors.
  if (pathCount == 2 && sasAddr[0] != 0 && sasAddr[1] != 0) {
    if (phys < 2) return TL_SPEED_UNKNOWN;
    return std::min(rateOf(0), rateOf(1));
  }
  for (uint32_t i = 0; i < phys; ++i) {
    // With a single path the PHY is found by its SAS address, since the path in use need not be
    // the first one. For PHY 1 the address is read at 12 + 48 + 8 = 68.
    if (be64(buffer + kPhyDescriptorsAt + i * kPhyDescriptorSize + kPhyAddressAt) == sasAddr[0]) {
      return rateOf(i);
    }
  }
  return TL_SPEED_UNKNOWN;
}

// Always returns success: a drive that does not answer, or does not offer the page, is reported as
// rotating.
template <typename Copy>
TL_STATUS GetPDMediaType(const TL_DEVICE_ADDRESS_S &address, uint8_t *mediaType) {
  *mediaType = VX_PD_MEDIA_ROTATING;
  uint8_t page[kMediaPageLength];
  // Copies with this setting first ask which VPD pages exist and request the characteristics page
  // only if it is listed; the others request it straight away.
  if constexpr (Copy::kListsVpdPagesForMedia) {
    if (FireSCSIInquiry<Copy>(address, sizeof page, page, TL_INQUIRY_SUPPORTED_PAGES) !=
        TL_SUCCESS) {
      return TL_SUCCESS;
    }
    // Byte 3 is the length of the page list that starts at byte 4. Limiting it to 60 keeps the
    // search within the 64-byte buffer.
    const uint32_t listed = std::min<uint32_t>(page[3], sizeof page - 4);
    if (std::find(page + 4, page + 4 + listed, scsi::kVpdBlockDeviceCharacteristics) ==
        page + 4 + listed) {
      return TL_SUCCESS;
    }
  }
  // The rotation rate is big-endian in bytes 4 and 5, and 1 means a medium that does not rotate. A
  // value of 0x1C20 (7200 rpm) or 0 (not reported) leaves the type as rotating.
  if (FireSCSIInquiry<Copy>(address, sizeof page, page, scsi::kVpdBlockDeviceCharacteristics) ==
          TL_SUCCESS &&
      (uint16_t(page[kRotationRateAt]) << 8 | page[kRotationRateAt + 1]) == kSolidStateRotation) {
    *mediaType = VX_PD_MEDIA_SOLID_STATE;
  }
  return TL_SUCCESS;
}

// The template bodies are in this source file, so other sources can link only to the
// instantiations listed here. A new public template, or a changed signature, must be entered in
// this list as well; the helpers in the unnamed namespaces are instantiated by their callers.
#define TARNLIB_DRIVE_QUERIES(Copy)                                                            \
  template TL_STATUS ScsiDataTransfer<Copy>(const TL_DEVICE_ADDRESS_S &, const scsi::Cdb &,    \
                                            uint8_t, uint32_t, uint8_t *, uint16_t,            \
                                            uint32_t *);                                       \
  template TL_STATUS FireSCSIInquiry<Copy>(const TL_DEVICE_ADDRESS_S &, uint32_t, uint8_t *,   \
                                           uint8_t);                                           \
  template TL_STATUS FireReadCapacity<Copy>(const TL_DEVICE_ADDRESS_S &, uint64_t *,           \
                                            uint16_t *, uint8_t *);                            \
  template TL_STATUS GetBlockSizeUsingReadCapacity<Copy>(const TL_DEVICE_ADDRESS_S &,          \
                                                         uint16_t *);                          \
  template TL_STATUS GetEmulatedBlockSizeUsingReadCap16<Copy>(const TL_DEVICE_ADDRESS_S &,     \
                                                              uint8_t *);                      \
  template TL_STATUS FireSCSIModesense<Copy>(const TL_DEVICE_ADDRESS_S &, uint32_t, uint8_t *, \
                                             uint8_t);                                         \
  template TL_STATUS GetPDMediaType<Copy>(const TL_DEVICE_ADDRESS_S &, uint8_t *);             \
  template TL_STATUS GetPCIEDevicePage0<Copy>(uint32_t, uint32_t, std::vector<uint8_t> *);     \
  template TL_STATUS GetSasEnclosurePage0<Copy>(uint32_t, uint32_t, std::vector<uint8_t> *);   \
  template TL_STATUS GetHeldSasEnclosurePage0<Copy>(uint32_t, uint16_t, std::vector<uint8_t> *); \
  template TL_STATUS GetSASExpanderPage1<Copy>(uint32_t, uint16_t, uint8_t,                    \
                                               std::vector<uint8_t> *);
TARNLIB_DRIVE_QUERIES(ItCopy)
TARNLIB_DRIVE_QUERIES(Ir3Copy)
#undef TARNLIB_DRIVE_QUERIES

} // namespace tarnlib
