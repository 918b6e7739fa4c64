/*
 * Talks to SES enclosures through SCSI diagnostic pages and turns the answers into enclosure
 * lists, slot counts, element offsets and raw configuration buffers. An enclosure is found in the
 * drive cache by its device id, its configuration page is read behind a small summary header, and
 * the type headers in that page supply the element counts. The two list builders start from the
 * drive list, pick the entries that are their own enclosure, and combine configuration, status
 * page, SAS pages and connector data for each one. List reads go through a shared holder while a
 * read-only scope is open; the direct page and configuration calls ask the device each time.
 * UpdateEnclInfo works on the cache alone, copying enclosure identity to the drives, and
 * FireSEPRequest sends slot requests to the controller as MPI messages.
 */
#include "tarnlib/enclosures.h"

#include <algorithm>
#include <memory>
#include <cstring>
#include <new>
#include <vector>

#include "tarnlib/config_pages.h"
#include "tarnlib/drive_queries.h"
#include "tarnlib/drives.h"
#include "tarnlib/held_reads.h"
#include "tarnlib/library.h"
#include "tarnlib/os_layer.h"
#include "tarnlib/os_seam.h"
#include "tarnlib/passthru.h"
#include "wire/mpi/codes.h"
#include "wire/mpi/device_pages.h"
#include "wire/scsi/cdb.h"
#include "wire/scsi/ses_pages.h"

namespace tarnlib {

namespace {

using namespace mpi_wire;

constexpr uint32_t kSepDataSize = 256;
constexpr uint32_t kLevelSettleMs = 5000;
// The 48 is 8 bytes of page header, 4 bytes that open the enclosure descriptor, and the 36 bytes
// of kStandardDescriptorLength. A longer descriptor pushes the type headers back by its extra
// bytes.
constexpr uint32_t kTypeHeadersAt = 48;     // page offset of the type headers, before vendor bytes
constexpr uint32_t kStandardDescriptorLength = 36;
constexpr uint32_t kPageLengthExtra = 19;
// SES element type codes, compared with byte 0 of each type header. Plain slots and array slots
// are two codes for the same purpose here and share one count.
constexpr uint8_t kSlotType = 0x01;
constexpr uint8_t kArraySlotType = 0x17;
constexpr uint8_t kPsuType = 0x02;
constexpr uint8_t kFanType = 0x03;
constexpr uint8_t kTempType = 0x04;
constexpr uint8_t kAlarmType = 0x06;
constexpr uint8_t kSimType = 0x07;
// The additional status page has 4 header bytes and a 4-byte generation code before its first
// descriptor.
constexpr uint32_t kAdditionalDescriptorsAt = 8;
constexpr uint8_t kAdditionalInvalid = 0x80;
constexpr uint32_t kSafteIdAt = 44;         // "SAF" in a processor's INQUIRY data
constexpr uint32_t kExtEntryNoSlotsSize = 32;

// SCSI pages carry numbers high byte first, whatever the host order: bytes 0x01 0x2C give 300.
uint16_t be16(const uint8_t *p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// Turns an enclosure's device id into a SCSI address by way of the drive cache. The page reads,
// the page write and the INQUIRY in enclosureFacts all depend on it, so a device missing from the
// cache is refused before a command goes out.
template <typename Copy>
TL_STATUS enclosureDevice(uint32_t ctrlId, uint16_t enclDeviceId, TL_DEVICE_ADDRESS_S *address,
                          const char *name) {
  const PdEntry<Copy> *e = GetPdInfoByDeviceId<Copy>(pdCacheOf<Copy>(ctrlId), enclDeviceId, false);
  if (e == nullptr) {
    TLDebugLog<Copy>(kLogError, "%s: Device not found", name);
    return TL_ERR_NO_DEVICE;
  }
  // An enclosure's own entry names itself as its enclosure, while a drive inside names another
  // device. This keeps diagnostic pages from being sent to an ordinary drive.
  if (e->deviceId != e->enclDeviceId) {
    TLDebugLog<Copy>(kLogError,
                     "%s: Error: Device is not the enclosure device: deviceId:enclDeviceId 0x%x:0x%x",
                     name, e->deviceId, e->enclDeviceId);
    return TL_ERR_INVALID_CMD;
  }
  address->ctrlId = ctrlId;
  address->bus = 0;
  address->targetId = e->targetId;
  address->devHandle = e->deviceHandle;
  address->raidPath = false;
  return TL_SUCCESS;
}

// A page read with the count of bytes the enclosure sent.
template <typename Copy>
TL_STATUS readEnclosurePage(uint32_t ctrlId, uint16_t enclDeviceId, uint8_t pageCode,
                            uint16_t length, uint8_t *buffer, uint32_t *received) {
  TL_DEVICE_ADDRESS_S address;
  const TL_STATUS status = enclosureDevice<Copy>(ctrlId, enclDeviceId, &address, "GetEnclosurePages");
  if (status != TL_SUCCESS) return status;
  // The same length goes into the CDB and the transfer, so the buffer must have room for that many
  // bytes. The received pointer may be null when the caller does not need the count.
  return ScsiDataTransfer<Copy>(address, scsi::receiveDiagnostic(pageCode, length), TL_DIR_READ,
                                length, buffer, TL_SCSI_DEFAULT_TIMEOUT, received);
}

// A page the enclosure lists share while an entry that only reads runs: answered as the
// first list since the last change of the adapter read it (tarnlib/held_reads.h), so that the
// lists one command asks for read each enclosure once and answer alike. The status commands,
// the library's own threads and an entry that may change the adapter ask the enclosure. A
// failed read is not held. The buffer comes zeroed.
template <typename Copy>
TL_STATUS readSharedPage(uint32_t ctrlId, uint16_t enclDeviceId, uint8_t pageCode,
                         uint16_t length, uint8_t *buffer, uint32_t *received) {
  if (!PageReadScopeOpen<Copy>()) {
    return readEnclosurePage<Copy>(ctrlId, enclDeviceId, pageCode, length, buffer, received);
  }
  // Page code, length and device id take separate bit ranges, so different reads cannot share a
  // key: page 0x02 with length 0x0100 from device 0x0015 gives 0x201000015. The controller is
  // passed to the holder separately.
  const uint64_t key = uint64_t{pageCode} << 32 | uint64_t{length} << 16 | enclDeviceId;
  HeldRead<Copy> held(ctrlId, HeldKind::EnclosurePage, key);
  // Held: the count of bytes the enclosure sent, then the buffer as the read left it.
  uint32_t sent = 0;
  // A held record of another size counts as a miss, which keeps both copies below inside its
  // bytes.
  if (held.found() && held.bytes().size() == sizeof sent + length) {
    std::memcpy(&sent, held.bytes().data(), sizeof sent);
    std::memcpy(buffer, held.bytes().data() + sizeof sent, length);
    if (received != nullptr) *received = sent;
    return TL_SUCCESS;
  }
  const TL_STATUS status = readEnclosurePage<Copy>(ctrlId, enclDeviceId, pageCode, length, buffer, &sent);
  // The count is handed out on failure as well, and is 0 when the device was never reached.
  if (received != nullptr) *received = sent;
  if (status != TL_SUCCESS) return status;
  std::vector<uint8_t> keep(sizeof sent + length);
  std::memcpy(keep.data(), &sent, sizeof sent);
  std::memcpy(keep.data() + sizeof sent, buffer, length);
  held.hold(keep.data(), keep.size());
  return status;
}

// The configuration of one enclosure, with the bytes of page 0x01 received.
struct EnclConfig {
  // Holds the TL_ENCL_CONFIG_HDR_S summary first and the raw page from offset
  // TL_ENCL_CONFIG_HDR_LEN on, the layout that FireEnclConfig hands to its callers.
  uint8_t buffer[TL_ENCL_CONFIG_SIZE];
  // Counts page bytes only, without the summary header in front of them.
  uint32_t received = 0;
};

// `listed`: for an enclosure list (readSharedPage).
template <typename Copy>
TL_STATUS readConfig(uint32_t ctrlId, uint16_t enclDeviceId, EnclConfig *config, bool listed = false) {
  // GetEnclListFunc uses one EnclConfig for its whole loop, so the bytes of the previous enclosure
  // must go first. After a failed read the summary stays zero, and forEachTypeHeader then visits
  // nothing.
  std::memset(config->buffer, 0, sizeof config->buffer);
  config->received = 0;
  uint8_t *page = config->buffer + TL_ENCL_CONFIG_HDR_LEN;
  const TL_STATUS status =
      listed ? readSharedPage<Copy>(ctrlId, enclDeviceId, kSesConfigPage, TL_ENCL_CONFIG_PAGE_ROOM, page,
                                    &config->received)
             : readEnclosurePage<Copy>(ctrlId, enclDeviceId, kSesConfigPage, TL_ENCL_CONFIG_PAGE_ROOM, page,
                                       &config->received);
  if (status != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError,
                     "%s: Receive Diagnostic for page code %d failed!!! Encl Dev Id %d, rval 0x%X",
                     "FireEnclConfig", kSesConfigPage, enclDeviceId, status);
    return status;
  }
  TL_ENCL_CONFIG_HDR_S hdr = {};
  hdr.pageLength = be16(page + 2) + kPageLengthExtra;
  // Byte 11 is the descriptor's length. A value of 40 means 4 vendor bytes and a first type header
  // at 52; 36 or less gives 0 instead of wrapping below zero.
  hdr.vendorLength = page[11] > kStandardDescriptorLength ? page[11] - kStandardDescriptorLength : 0;
  // Byte 10 is the number of type headers at 4 bytes each, so 7 headers make 28 bytes. This is
  // what the enclosure claims, which is why each walk also checks a byte limit.
  hdr.typeHeaderBytes = page[10] * 4u;
  const uint32_t first = kTypeHeadersAt + hdr.vendorLength;
  for (uint32_t i = 0; i < page[10]; ++i) {
    const uint32_t at = first + i * 4;
    if (at + 4 > config->received) break; // only the headers the enclosure sent
    // Byte 3 of a type header is the length of that type's descriptor text, and the sum covers the
    // headers that arrived.
    hdr.typeTextLength += page[at + 3];
  }
  std::memcpy(config->buffer, &hdr, sizeof hdr);
  return TL_SUCCESS;
}

// The type headers of a configuration buffer that lie inside the bytes received.
template <typename Visit> void forEachTypeHeader(const EnclConfig &config, Visit visit) {
  // Copied out instead of cast, since a byte buffer promises no alignment for the structure.
  TL_ENCL_CONFIG_HDR_S hdr;
  std::memcpy(&hdr, config.buffer, sizeof hdr);
  const uint8_t *page = config.buffer + TL_ENCL_CONFIG_HDR_LEN;
  const uint32_t first = kTypeHeadersAt + hdr.vendorLength;
  // Limits the walk to the page's room in the buffer, even if the reported count is larger.
  const uint32_t received = std::min(config.received, TL_ENCL_CONFIG_PAGE_ROOM);
  for (uint32_t i = 0; i < hdr.typeHeaderBytes / 4; ++i) {
    const uint32_t at = first + i * 4;
    if (at + 4 > received) break;
    // Passes on the element type and the number of possible elements. The other two bytes of the
    // header are not needed by the visitors.
    visit(page[at], page[at + 1]);
  }
}

// Gives 0 when no slot header is present or none arrived, a result that GetEnclListFuncExt treats
// as an error. It picks the same header as countsOf, so the size of an extended entry and its
// counts rest on the same number.
uint16_t slotCountOf(const EnclConfig &config) {
  uint16_t slots = 0;
  forEachTypeHeader(config, [&](uint8_t type, uint8_t possible) {
    if (type == kSlotType || type == kArraySlotType) slots = possible; // the last one wins
  });
  return slots;
}

struct ElementCounts {
  uint16_t slots = 0;
  uint8_t psus = 0, fans = 0, temps = 0, alarms = 0, sims = 0;
};

// Each header overwrites the count of its type instead of adding to it: temperature headers with 4
// and then 6 elements give temps 6. Types without a case are passed over.
ElementCounts countsOf(const EnclConfig &config) {
  ElementCounts c;
  forEachTypeHeader(config, [&](uint8_t type, uint8_t possible) {
    switch (type) {
    case kSlotType:
    case kArraySlotType: c.slots = possible; break;
    case kPsuType: c.psus = possible; break;
    case kFanType: c.fans = possible; break;
    case kTempType: c.temps = possible; break;
    case kAlarmType: c.alarms = possible; break;
    case kSimType: c.sims = possible; break;
    default: break;
    }
  });
  return c;
}

// SAS device page 0 of an enclosure or of its parent expander: where it hangs is a fact of the
// fabric, read once for the enclosure lists of the entries that only read (readSharedPage).
template <typename Copy>
TL_STATUS fabricDevicePage(uint32_t ctrlId, uint16_t devHandle, std::vector<uint8_t> *page) {
  if (!PageReadScopeOpen<Copy>()) return GetSASDevicePage0<Copy>(ctrlId, kMpiPgadSasDeviceHandle | devHandle, page);
  HeldRead<Copy> held(ctrlId, HeldKind::FabricDevicePage, devHandle);
  if (held.found()) {
    *page = held.bytes();
    return TL_SUCCESS;
  }
  // Only a successful page is held, so after a failure the next caller asks the controller again.
  const TL_STATUS status = GetSASDevicePage0<Copy>(ctrlId, kMpiPgadSasDeviceHandle | devHandle, page);
  if (status == TL_SUCCESS) held.hold(page->data(), page->size());
  return status;
}

// The connector index of an enclosure: the controller connector its parent expander hangs on.
template <typename Copy>
uint8_t connectorIndex(uint32_t ctrlId, uint16_t devHandle, const std::vector<uint8_t> &man7) {
  // Two steps up the fabric: the enclosure's page names its parent, and the parent's page names
  // the connector to look for in manufacturing page 7. Failures on the way give 0, the same value
  // as the first connector, so a caller cannot tell them apart.
  std::vector<uint8_t> page;
  if (fabricDevicePage<Copy>(ctrlId, devHandle, &page) != TL_SUCCESS) return 0;
  // The parent handle is taken by value because the next read overwrites the page it came from.
  const uint16_t parent = pageAs<MPI_SAS_DEVICE_PAGE0>(page).parentDevHandle;
  if (fabricDevicePage<Copy>(ctrlId, parent, &page) != TL_SUCCESS) return 0;
  char name[4];
  std::memcpy(name, pageAs<MPI_SAS_DEVICE_PAGE0>(page).connectorName, sizeof name);
  // readMan7 returns an empty vector after a failed read. Without this check the read of numPhys
  // would go past the end and the subtraction below would wrap.
  if (man7.size() < offsetof(MPI_MANUFACTURING_PAGE7, connectorInfo)) return 0;
  // Takes the smaller of the count the page claims and the whole connector records that fit in the
  // bytes held.
  const uint32_t count = std::min<uint32_t>(
      man7[offsetof(MPI_MANUFACTURING_PAGE7, numPhys)],
      static_cast<uint32_t>((man7.size() - offsetof(MPI_MANUFACTURING_PAGE7, connectorInfo)) /
                            sizeof(MPI_MANUFACTURING7_CONNECTOR)));
  for (uint32_t i = 0; i < count; ++i) {
    MPI_MANUFACTURING7_CONNECTOR c;
    std::memcpy(&c, &man7[offsetof(MPI_MANUFACTURING_PAGE7, connectorInfo) + i * sizeof c], sizeof c);
    // Unnamed records are skipped. A device name that starts with a blank matches no record at
    // all, so the result is then 0.
    if (c.connector[0] == '\0' || name[0] == ' ') continue;
    bool match = true;
    // The first differing character decides, because one side ends its names with zero bytes and
    // the other pads with blanks. "C0" with zeros against "C0" with blanks differs at the third
    // character and matches; "C0" against "C1" differs at the second and does not.
    for (int k = 0; k < 4; ++k) {
      if (c.connector[k] == name[k]) continue;
      match = c.connector[k] == '\0' || name[k] == ' ';
      break;
    }
    if (!match) {
      TLDebugLog<Copy>(kLogDetail, "GetEnclListFunc: nPhy %d", i);
      continue;
    }
    // Receptacle ids count from 1 and the index from 0, so receptacle 1 becomes connector 0.
    if (c.receptacleId >= 1 && c.receptacleId <= kMpiMan7MaxReceptacleId) {
      return static_cast<uint8_t>(c.receptacleId - 1);
    }
    TLDebugLog<Copy>(kLogError, "GetEnclListFunc: RceptacalID Invalid! 0x%x\n", c.receptacleId);
    // The first matching name settles the answer, even when its receptacle id is out of range;
    // later records are not tried.
    return 0;
  }
  return 0;
}

// What both list forms fill for one enclosure.
struct EnclosureFacts {
  uint16_t deviceId = 0;
  uint8_t type = TL_ENCL_LIST_TYPE_UNKNOWN;
  // Stays 0 when SAS enclosure page 0 could not be read.
  uint8_t level = 0;
  uint8_t connector = 0;
  bool configRead = false;
  ElementCounts counts;
  // 0 or 1, taken from bit 0 of byte 1 of the status page.
  uint8_t fault = 0;
  uint16_t enclIndex = 0;
  uint16_t devHandle = 0;
};

// Collects the facts from several sources of different weight. A failed INQUIRY, enclosure page or
// connector lookup leaves the default in its field and the work goes on; only a failed read of the
// status page is returned to the caller, and both list builders then give up the whole list.
template <typename Copy>
TL_STATUS enclosureFacts(uint32_t ctrlId, const VX_PD_ADDRESS &listed, const PdEntry<Copy> &e,
                         const std::vector<uint8_t> &man7, const EnclConfig &config, bool haveConfig,
                         const char *name, EnclosureFacts *f) {
  f->deviceId = listed.device_id;
  f->enclIndex = e.enclIndex;
  f->devHandle = e.deviceHandle;
  if (e.enclType == TL_ENCL_TYPE_SES) {
    f->type = TL_ENCL_LIST_TYPE_SES;
  } else if (e.enclType == TL_ENCL_TYPE_SGPIO) {
    f->type = TL_ENCL_LIST_TYPE_SGPIO;
  } else {
    TLDebugLog<Copy>(kLogError, "%s: Unknown Enclosure Type %d", name, e.enclType);
    // An enclosure that is neither SES nor SGPIO may still be SAF-TE: a processor device with
    // "SAF" at byte 44 of its INQUIRY data. The buffer is compared only after the INQUIRY
    // succeeded, and if a test fails the type stays unknown.
    uint8_t inquiry[TL_INQUIRY_LENGTH];
    TL_DEVICE_ADDRESS_S address;
    if (enclosureDevice<Copy>(ctrlId, listed.device_id, &address, name) == TL_SUCCESS &&
        FireSCSIInquiry<Copy>(address, sizeof inquiry, inquiry, 0) == TL_SUCCESS &&
        listed.scsi_dev_type == VX_PD_DEVICE_PROCESSOR &&
        std::memcmp(inquiry + kSafteIdAt, "SAF", 3) == 0) {
      f->type = TL_ENCL_LIST_TYPE_SAFTE;
    }
  }
  std::vector<uint8_t> page;
  const TL_STATUS level = GetHeldSasEnclosurePage0<Copy>(ctrlId, e.enclIndex, &page);
  if (level == TL_SUCCESS) {
    f->level = pageAs<MPI_SAS_ENCLOSURE_PAGE0>(page).enclosureLevel;
  } else {
    TLDebugLog<Copy>(kLogError, "GetEnclListFunc: GetSasEnclosurePage0 returned rval: %d\n", level);
  }
  f->connector = connectorIndex<Copy>(ctrlId, e.deviceHandle, man7);
  f->configRead = haveConfig;
  if (haveConfig) f->counts = countsOf(config);
  // The fault bit of the lists of one command comes from one read of the status page.
  std::vector<uint8_t> status(TL_ENCL_PAGE_SIZE, 0);
  const TL_STATUS read = readSharedPage<Copy>(ctrlId, listed.device_id, kSesStatusPage,
                                              TL_ENCL_PAGE_SIZE, status.data(), nullptr);
  if (read != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError,
                     "%s: GetEnclosurePages Failed for page code %d.  Encl Dev Id %d, rval 0x%X",
                     name, kSesStatusPage, listed.device_id, read);
    return read;
  }
  // SES keeps the unrecoverable condition in this bit. Other conditions in the same byte are left
  // out: 0x02 gives a fault of 0.
  f->fault = status[1] & 0x01;
  // Must follow countsOf, whose slot count is both the limit of the walk and the answer when the
  // additional page cannot be used.
  if (Copy::kCountsValidSlots && haveConfig) {
    f->counts.slots = GetValidEnclSlotCount<Copy>(ctrlId, listed.device_id, f->counts.slots);
  }
  return TL_SUCCESS;
}

// The drive list in a buffer of the largest size.
template <typename Copy>
TL_STATUS readDriveList(uint32_t ctrlId, std::vector<VX_PD_ADDRESS> *drives) {
  std::vector<uint8_t> raw(TL_PD_LIST_MAX_SIZE, 0);
  const TL_STATUS status = GetPDList<Copy>(ctrlId, raw.data(), static_cast<uint32_t>(raw.size()));
  if (status != TL_SUCCESS) return status;
  // Only the header part is filled and read; the drive records are copied one by one below.
  VX_PD_LIST head;
  std::memcpy(&head, raw.data(), kVxPdListHeaderSize);
  // The reported count is capped so that the loop takes at most TL_MAX_PDS records from the
  // buffer.
  const uint32_t n = std::min(head.count, TL_MAX_PDS);
  drives->resize(n);
  for (uint32_t i = 0; i < n; ++i) {
    std::memcpy(&(*drives)[i], &raw[kVxPdListHeaderSize + i * sizeof(VX_PD_ADDRESS)],
                sizeof(VX_PD_ADDRESS));
  }
  return TL_SUCCESS;
}

// The connectors' page, which every list reads: held as the drives' shared pages are.
template <typename Copy> std::vector<uint8_t> readMan7(uint32_t ctrlId) {
  std::vector<uint8_t> man7;
  // A failed read is not an error for the lists: the empty page makes connectorIndex answer 0.
  if (ReadDrivesPage<Copy>(Page::Man7, ctrlId, &man7) != TL_SUCCESS) man7.clear();
  return man7;
}

// Carries an enclosure from the sizing pass of GetEnclListFuncExt to its filling pass. The entry
// is a copy, so it does not depend on the cache staying unchanged between the passes, and slots
// fixes how much room the entry gets in the record.
template <typename Copy> struct ListedEnclosure {
  VX_PD_ADDRESS address;
  PdEntry<Copy> entry;
  std::unique_ptr<EnclConfig> config;
  uint16_t slots;
};

// The position byte and its kind for the extended list, from SAS enclosure page 0.
template <typename Copy>
void positionOf(uint32_t ctrlId, uint16_t enclIndex, uint8_t *position, uint8_t *kind,
                uint8_t *type) {
  std::vector<uint8_t> page;
  // Outputs are left as the caller set them, which in GetEnclListFuncExt means position 0, kind 0
  // and the type found by enclosureFacts.
  if (GetHeldSasEnclosurePage0<Copy>(ctrlId, enclIndex, &page) != TL_SUCCESS) return;
  MPI_SAS_ENCLOSURE_PAGE0 p = pageAs<MPI_SAS_ENCLOSURE_PAGE0>(page);
  // A valid chassis slot comes before the level and is the only case marked with kind 2.
  if ((p.flags & kMpiEnclosureChassisSlotValid) != 0) {
    *position = p.chassisSlot;
    *kind = 2;
    return;
  }
  *kind = 0;
  // Without the OEM flag, or for a copy that does not look at it, the enclosure level is the
  // position.
  if (!Copy::kPositionFollowsLevelFlags || (p.flags & kMpiEnclosureLevelOem) == 0) {
    *position = p.enclosureLevel;
    return;
  }
  *type = TL_ENCL_LIST_TYPE_SES;
  // While the position is pending, the call waits 5000 ms and reads once more, so each such
  // enclosure adds five seconds to the command. If it is still pending then, the level is reported
  // in place of the OEM position.
  if ((p.flags & kMpiEnclosureLevelPending) != 0) {
    deviceSeam().sleepMilliseconds(kLevelSettleMs);
    // Reads with GetSasEnclosurePage0 and not the held variant used above, since the purpose is to
    // see whether the flags have changed. After a failure the position keeps the caller's value,
    // but the kind and the SES type are already set.
    if (GetSasEnclosurePage0<Copy>(ctrlId, kMpiPgadEnclosureHandle | enclIndex, &page) != TL_SUCCESS) {
      TLDebugLog<Copy>(kLogError, "GetEnclListFuncExt: GetSasEnclosurePage0 failed returned rval: 0x%x\n", 0);
      return;
    }
    p = pageAs<MPI_SAS_ENCLOSURE_PAGE0>(page);
    *position = (p.flags & kMpiEnclosureLevelPending) != 0 ? p.enclosureLevel : p.oemPosition;
    return;
  }
  *position = p.oemPosition;
}

} // namespace

// Passes no place for the byte count, so a caller that must recognise a short page needs
// GetEnclosurePagesReceived. Neither of the two uses the held pages.
template <typename Copy>
TL_STATUS GetEnclosurePages(uint32_t ctrlId, uint16_t enclDeviceId, uint8_t pageCode,
                            uint16_t length, uint8_t *buffer) {
  return readEnclosurePage<Copy>(ctrlId, enclDeviceId, pageCode, length, buffer, nullptr);
}

template <typename Copy>
TL_STATUS GetEnclosurePagesReceived(uint32_t ctrlId, uint16_t enclDeviceId, uint8_t pageCode,
                                    uint16_t length, uint8_t *buffer, uint32_t *received) {
  *received = 0;
  return readEnclosurePage<Copy>(ctrlId, enclDeviceId, pageCode, length, buffer, received);
}

// Clears the headers first and copies the buffer out even when the read failed, so the caller
// never keeps results of an earlier call. The headers given are those that lie inside the bytes
// received.
template <typename Copy>
TL_STATUS ReadEnclTypeHeaders(uint32_t ctrlId, uint16_t enclDeviceId,
                              uint8_t buffer[TL_ENCL_CONFIG_SIZE],
                              std::vector<TL_ENCL_TYPE_HEADER_S> *headers) {
  headers->clear();
  EnclConfig config;
  const TL_STATUS status = readConfig<Copy>(ctrlId, enclDeviceId, &config);
  std::memcpy(buffer, config.buffer, TL_ENCL_CONFIG_SIZE);
  if (status != TL_SUCCESS) return status;
  forEachTypeHeader(config, [&](uint8_t type, uint8_t possible) { headers->push_back({type, possible}); });
  return TL_SUCCESS;
}

// The command is built from the length alone, so the page code must already be in the buffer, at
// the start of the page as SES lays it out. The bytes are copied because the transfer takes a
// pointer it could write through.
template <typename Copy>
TL_STATUS SetEnclosurePages(uint32_t ctrlId, uint16_t enclDeviceId, uint16_t length,
                            const uint8_t *buffer) {
  TL_DEVICE_ADDRESS_S address;
  const TL_STATUS status = enclosureDevice<Copy>(ctrlId, enclDeviceId, &address, "SetEnclosurePages");
  if (status != TL_SUCCESS) return status;
  std::vector<uint8_t> data(buffer, buffer + length);
  return ScsiDataTransfer<Copy>(address, scsi::sendDiagnosticPage(length), TL_DIR_WRITE, length,
                                data.data(), TL_SCSI_DEFAULT_TIMEOUT, nullptr);
}

// Reads the page from the enclosure itself, not from the held copy, and fills the caller's buffer
// whatever the status.
template <typename Copy>
TL_STATUS FireEnclConfig(uint32_t ctrlId, uint16_t enclDeviceId, uint8_t buffer[TL_ENCL_CONFIG_SIZE]) {
  EnclConfig config;
  const TL_STATUS status = readConfig<Copy>(ctrlId, enclDeviceId, &config);
  std::memcpy(buffer, config.buffer, TL_ENCL_CONFIG_SIZE);
  return status;
}

// Computes where an element lies in the status or control page from a buffer that FireEnclConfig
// filled. It uses the first header of the type, and 0 means not found, which no real offset can
// be, as the smallest is 12. elementIndex must be below the type's element count, or the offset
// lands among the elements that follow.
template <typename Copy>
uint16_t SESEnclGetElemOffset(const uint8_t buffer[TL_ENCL_CONFIG_SIZE], uint8_t elementType,
                              uint8_t elementIndex) {
  const uint8_t *page = buffer + TL_ENCL_CONFIG_HDR_LEN;
  // Also catches a buffer that is still zeroed because its read failed.
  if (page[0] != kSesConfigPage) {
    TLDebugLog<Copy>(kLogError, "%s: Unknown page code PgCode = 0x%X", "SESEnclGetElemOffset", page[0]);
    return 0;
  }
  TL_ENCL_CONFIG_HDR_S hdr;
  std::memcpy(&hdr, buffer, sizeof hdr);
  const uint32_t first = kTypeHeadersAt + hdr.vendorLength;
  uint32_t sum = 0; // a sum of many types' elements goes past 255
  for (uint32_t i = 0; i < hdr.typeHeaderBytes / 4; ++i) {
    const uint32_t at = first + i * 4;
    // The buffer does not carry the count of bytes received, so the room of the page is the limit
    // here.
    if (at + 4 > TL_ENCL_CONFIG_PAGE_ROOM) break;
    if (page[at] == elementType) {
      // In 4-byte units: 2 for the page header, 1 for this type's overall element, i for the
      // overall elements of earlier types and sum for their single elements. With 24 slots and 2
      // power supplies ahead, fan 1 is at 4 * (1 + 3 + 26 + 2) = 128.
      const uint32_t offset = 4 * (elementIndex + 3 + sum + i);
      // An offset that does not fit 16 bits is reported as not found instead of being cut to a
      // wrong position.
      return offset <= 0xFFFF ? static_cast<uint16_t>(offset) : 0;
    }
    sum += page[at + 1];
  }
  TLDebugLog<Copy>(kLogError, "%s: Could not find Element type element type %d",
                   "SESEnclGetElemOffset", elementType);
  return 0;
}

// A result of 0 stands for a failed read as well as for an enclosure without slot headers.
template <typename Copy> uint16_t GetEnclSlotCount(uint32_t ctrlId, uint16_t enclDeviceId) {
  EnclConfig config;
  if (readConfig<Copy>(ctrlId, enclDeviceId, &config) != TL_SUCCESS) return 0;
  return slotCountOf(config);
}

// Counts the slots whose additional status descriptor is not marked invalid, so the result is
// never above slotCount. When the page cannot be read or another page came back, the given count
// is returned unchanged.
template <typename Copy>
uint16_t GetValidEnclSlotCount(uint32_t ctrlId, uint16_t enclDeviceId, uint16_t slotCount) {
  std::vector<uint8_t> page(TL_ENCL_PAGE_SIZE, 0);
  uint32_t received = 0;
  const TL_STATUS status =
      readSharedPage<Copy>(ctrlId, enclDeviceId, kSesAdditionalStatusPage,
                           TL_ENCL_PAGE_SIZE, page.data(), &received);
  if (status != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "GetEnclosurePages for page code 0xA failed with rval 0x%x\n", status);
    TLDebugLog<Copy>(kLogError, "GetValidEnclSlotCount: returning actualSlotCount as %d\n", slotCount);
    return slotCount;
  }
  if (page[0] != kSesAdditionalStatusPage) return slotCount;
  // The walk stays inside what the enclosure sent and what its page length says.
  const uint32_t end = std::min<uint32_t>(received, be16(&page[2]) + 4u);
  uint16_t valid = 0;
  uint32_t at = kAdditionalDescriptorsAt;
  // Invalid descriptors use up a step too: with a slotCount of 3 and the second one marked
  // invalid, the result is 2. Both the flag byte and the length byte must lie before the end.
  for (uint16_t i = 0; i < slotCount && at + 2 <= end; ++i) {
    if ((page[at] & kAdditionalInvalid) == 0) ++valid;
    // The length byte does not count itself or the byte before it, so a value of 34 moves on by
    // 36. Even a length of 0 advances, and the loop cannot stall.
    at += 2u + page[at + 1];
  }
  return valid;
}

template <typename Copy> TL_STATUS GetEnclListFunc(uint32_t ctrlId, VX_ENCL_LIST *list) {
  if (GetCtrl<Copy>(ctrlId) == nullptr) {
    if (Copy::kLogsUnknownListCtrl) TLDebugLog<Copy>(kLogError, "%s: Invalid ctrlID: %d", "GetEnclListFunc", ctrlId);
    return TL_ERR_INVALID_CTRL;
  }
  if (list == nullptr) {
    TLDebugLog<Copy>(kLogError, "%s: No Enclosure List provided", "GetEnclListFunc");
    return TL_ERR_NULL_DATA_PTR;
  }
  // Cleared before the first read, so a failure on the way leaves zeros or the entries finished so
  // far, with count covering only complete ones.
  std::memset(list, 0, sizeof *list);
  std::vector<VX_PD_ADDRESS> drives;
  const TL_STATUS status = readDriveList<Copy>(ctrlId, &drives);
  if (status != TL_SUCCESS) return status;
  const std::vector<uint8_t> man7 = readMan7<Copy>(ctrlId);
  PdCache<Copy> *cache = pdCacheOf<Copy>(ctrlId);
  EnclConfig config;
  for (const VX_PD_ADDRESS &listed : drives) {
    if (listed.device_id != listed.encl_device_id) continue;
    if (list->count >= kVxEnclListMaxEntries) break; // the record holds 32
    const PdEntry<Copy> *found = GetPdInfoByDeviceId<Copy>(cache, listed.device_id, false);
    if (found == nullptr) continue; // gone in a rebuild since the list was read
    // Copied because the pointer leads into the cache, while the reads that follow can take time.
    const PdEntry<Copy> e = *found;
    // Unlike the extended list, an unreadable configuration does not end this one: the enclosure
    // stays listed with its element counts, drive count and slot table at zero.
    const bool haveConfig = readConfig<Copy>(ctrlId, listed.device_id, &config, true) == TL_SUCCESS;
    EnclosureFacts f;
    const TL_STATUS read =
        enclosureFacts<Copy>(ctrlId, listed, e, man7, config, haveConfig, "GetEnclListFunc", &f);
    if (read != TL_SUCCESS) return read;
    VX_ENCL_INFO &info = list->encl[list->count];
    info.device_id = f.deviceId;
    info.encl_type = f.type;
    info.encl_level = f.level;
    info.connector = f.connector;
    if (haveConfig) {
      // The count began as a single byte of a type header and can only be lowered afterwards, so
      // the cast loses nothing.
      info.slot_count = static_cast<uint8_t>(f.counts.slots);
      info.psu_count = f.counts.psus;
      info.fan_count = f.counts.fans;
      info.temp_sensor_count = f.counts.temps;
      info.alarm_count = f.counts.alarms;
      info.sim_count = f.counts.sims;
      // Marks the slots as empty first; left at zero they would look like device id 0.
      std::fill(std::begin(info.slot_device_id), std::end(info.slot_device_id), TL_INVALID_DEVICE_ID);
      for (const VX_PD_ADDRESS &d : drives) {
        if (d.encl_device_id != f.deviceId || d.device_id == f.deviceId) continue;
        // Counted before the slot check, so a drive with a slot number outside the table is still
        // in pd_count.
        ++info.pd_count;
        if (d.slot_number < kVxEnclMaxSlots) {
          info.slot_device_id[d.slot_number] = d.device_id;
        } else {
          TLDebugLog<Copy>(kLogError, "%s: Enclosure slot count is outside the pdIn[0-%d] range",
                           "GetEnclListFunc", kVxEnclMaxSlots - 1);
        }
      }
    }
    info.status = f.fault;
    ++list->count;
  }
  return TL_SUCCESS;
}

// Works in two passes: the first reads each configuration and adds up the size, the second fills a
// record of that size. The result is built in a buffer of its own and copied out at the end, so a
// failure leaves the caller's data untouched.
template <typename Copy> TL_STATUS GetEnclListFuncExt(TL_LIB_CMD_PARAM_S *plcp) {
  const uint32_t ctrlId = plcp->ctrlId;
  if (GetCtrl<Copy>(ctrlId) == nullptr) {
    TLDebugLog<Copy>(kLogError, "GetEnclListFuncExt: pCtrl is NULL, ctrlId %d\n", ctrlId);
    return TL_ERR_INVALID_CTRL;
  }
  std::vector<VX_PD_ADDRESS> drives;
  TL_STATUS status = readDriveList<Copy>(ctrlId, &drives);
  if (status != TL_SUCCESS) return status;
  PdCache<Copy> *cache = pdCacheOf<Copy>(ctrlId);
  // One configuration read per enclosure sizes its entry and fills it, so the two agree.
  std::vector<ListedEnclosure<Copy>> enclosures;
  uint64_t size = kVxEnclExtListHeaderSize;
  for (const VX_PD_ADDRESS &listed : drives) {
    if (listed.device_id != listed.encl_device_id) continue;
    PdEntry<Copy> *found = GetPdInfoByDeviceId<Copy>(cache, listed.device_id, false);
    if (found == nullptr) continue;
    std::unique_ptr<EnclConfig> config(new (std::nothrow) EnclConfig);
    if (!config) return TL_ERR_MEMORY_ALLOC_FAILED;
    const uint16_t slots =
        readConfig<Copy>(ctrlId, listed.device_id, config.get(), true) == TL_SUCCESS ? slotCountOf(*config) : 0;
    // One enclosure without a slot count fails the whole command, because the size of its entry
    // depends on that count.
    if (slots == 0) {
      TLDebugLog<Copy>(kLogError, "GetEnclListFuncExt : Failed to get the slotCount value for Enclosure\n");
      return TL_ERR_NO_SLOT_COUNT;
    }
    // Written through to the cache entry, which is why this loop takes a pointer that is not
    // const.
    found->enclSlotCount = static_cast<decltype(found->enclSlotCount)>(slots);
    // Each entry is the fixed part plus a 2-byte device id per slot, so 24 slots add 48 bytes.
    size += kVxEnclExtInfoFixedSize + 2u * slots;
    enclosures.push_back({listed, *found, std::move(config), slots});
  }
  // With no enclosure, the answer is a short record whose first 4 bytes hold its own size and
  // whose other bytes are zero, and this counts as success.
  if (enclosures.empty()) {
    uint8_t empty[TL_ENCL_EXT_LIST_EMPTY_SIZE] = {};
    const uint32_t total = TL_ENCL_EXT_LIST_EMPTY_SIZE;
    std::memcpy(empty, &total, sizeof total);
    std::memcpy(plcp->pData, empty, std::min<uint32_t>(sizeof empty, plcp->dataSize));
    return TL_SUCCESS;
  }
  std::vector<uint8_t> record;
  // Turns an allocation failure into a status code, so that no exception leaves through the
  // library's calls here.
  try {
    record.assign(size, 0);
  } catch (const std::bad_alloc &) {
    return TL_ERR_MEMORY_ALLOC_FAILED;
  }
  const std::vector<uint8_t> man7 = readMan7<Copy>(ctrlId);
  uint32_t at = kVxEnclExtListHeaderSize;
  uint32_t count = 0;
  for (const ListedEnclosure<Copy> &l : enclosures) {
    EnclosureFacts f;
    status = enclosureFacts<Copy>(ctrlId, l.address, l.entry, man7, *l.config, true,
                                  "GetEnclListFuncExt", &f);
    if (status != TL_SUCCESS) {
      TLDebugLog<Copy>(kLogError,
                       "GetEnclListFuncExt: Receive Diagnostic for page code %d failed!!! Encl Dev Id %d, rval 0x%X\n",
                       kSesStatusPage, l.address.device_id, status);
      return status;
    }
    VX_ENCL_EXT_INFO info = {};
    // Uses the possible slots, while slot_count may hold the lower valid count: 24 possible and 20
    // valid give room for 24 ids and a slot_count of 20. A reader should step from entry to entry
    // by size.
    info.size = kVxEnclExtInfoFixedSize + 2u * l.slots;
    info.device_id = f.deviceId;
    info.slot_count = f.counts.slots;
    info.psu_count = f.counts.psus;
    info.fan_count = f.counts.fans;
    info.temp_sensor_count = f.counts.temps;
    info.alarm_count = f.counts.alarms;
    info.sim_count = f.counts.sims;
    info.status = f.fault;
    info.encl_type = f.type;
    info.connector = f.connector;
    // Comes after encl_type is set, because positionOf may replace the type with SES.
    positionOf<Copy>(ctrlId, l.entry.enclIndex, &info.position, &info.position_kind, &info.encl_type);
    std::vector<uint16_t> slotIds(l.slots, TL_INVALID_DEVICE_ID);
    for (const VX_PD_ADDRESS &d : drives) {
      if (d.encl_device_id != f.deviceId || d.device_id == f.deviceId) continue;
      ++info.pd_count;
      // Checked against the possible slots that sized slotIds, not against the slot_count
      // reported, which may be lower.
      if (d.slot_number < l.slots) {
        slotIds[d.slot_number] = d.device_id;
      } else {
        TLDebugLog<Copy>(kLogError, "%s: Enclosure slot count is outside the pdIn[0-%d] range",
                         "GetEnclListFuncExt", l.slots - 1);
      }
    }
    std::memcpy(&record[at], &info, sizeof info);
    if (!slotIds.empty()) std::memcpy(&record[at + sizeof info], slotIds.data(), 2u * l.slots);
    at += info.size;
    ++count;
  }
  VX_ENCL_EXT_LIST head = {};
  // Gives the full size of the list even when the copy below is cut to dataSize, so a caller with
  // a small buffer learns how much room it needs.
  head.size = at;
  head.count = count;
  std::memcpy(record.data(), &head, sizeof head);
  std::memcpy(plcp->pData, record.data(), std::min<uint32_t>(at, plcp->dataSize));
  return TL_SUCCESS;
}

// Spreads the identity of each enclosure to the cache entries that belong to it, comparing every
// live pair. An entry is matched by enclosure index first and by the handle of its enclosure
// processor second. If several enclosures match one drive, the last in cache order wins.
template <typename Copy> void UpdateEnclInfo(PdCache<Copy> *cache) {
  PdEntry<Copy> *entries = liveEntries(cache);
  const uint32_t n = std::min(cache->m_count, TL_MAX_PDS);
  for (uint32_t a = 0; a < n; ++a) {
    const PdEntry<Copy> &sep = entries[a];
    // Only live entries that are their own enclosure serve as a source.
    if (sep.deviceHandle == TL_INVALID_HANDLE || sep.deviceId != sep.enclDeviceId) continue;
    for (uint32_t b = 0; b < n; ++b) {
      PdEntry<Copy> &d = entries[b];
      if (d.deviceHandle == TL_INVALID_HANDLE) continue;
      if (d.enclIndex == sep.enclIndex && sep.enclDeviceId < TL_INVALID_DEVICE_ID) {
        d.enclDeviceId = sep.enclDeviceId;
        d.partnerEnclDeviceId = sep.partnerEnclDeviceId;
        d.enclType = sep.enclType;
        d.sgpioEnclIndex = sep.sgpioEnclIndex;
        d.enclIndex = sep.enclIndex;
        // Left out at compile time for copies that set kSecondPathByHandle.
        if constexpr (!Copy::kSecondPathByHandle) d.partnerEnclIndex = sep.partnerEnclIndex;
      } else if (d.sepDevHandle < TL_INVALID_HANDLE && d.sepDevHandle == sep.sepDevHandle) {
        d.enclDeviceId = sep.enclDeviceId;
        d.partnerEnclDeviceId = sep.partnerEnclDeviceId;
        d.enclType = sep.enclType;
        d.sgpioEnclIndex = sep.sgpioEnclIndex;
      }
    }
  }
}

// Sets the fixed fields of the request itself; the caller supplies the rest, including the action.
// The request is also the way back: slotStatus is replaced by the reply's value, but only after
// both the exchange and the IOC status succeeded.
template <typename Copy> TL_STATUS FireSEPRequest(uint32_t ctrlId, MPI_SEP_REQUEST *request) {
  request->chainOffset = 0;
  request->function = MPI_FUNCTION_SCSI_ENCLOSURE_PROCESSOR;
  request->vp_id = 0;
  request->vf_id = 0;
  std::memset(request->reserved_10, 0, sizeof request->reserved_10);
  std::vector<uint8_t> data;
  try {
    data.assign(kSepDataSize, 0);
  } catch (const std::bad_alloc &) {
    TLDebugLog<Copy>(kLogError, "FireSEPRequest: Memory alloc failed\n");
    return TL_ERR_MEMORY_ALLOC_FAILED;
  }
  MPI_SEP_REPLY reply = {};
  // A status read brings the element data back; a write sends it.
  MpiBytes in;
  // Only one direction gets the buffer and the other stays empty, so the exchange sees a transfer
  // one way.
  MpiRoom out;
  if (request->action == kMpiSepActionReadStatus) {
    out = {data.data(), kSepDataSize};
  } else {
    in = {data.data(), kSepDataSize};
  }
  const TL_STATUS status = mpiExchange<Copy>(ctrlId, *request, &reply, in, out);
  if (status != TL_SUCCESS) {
    TLDebugLog<Copy>(0x4, "FireSEPRequest: SendMpiIoctl returned rval = %d", status);
    return status;
  }
  // The mask removes the bits that are not part of the status code, which would otherwise make a
  // successful reply look failed.
  const uint16_t iocStatus = reply.iocStatus & kIocStatusMask;
  if (iocStatus != MPI_IOCSTATUS_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "FireSEPRequest: SendMpiIoctl returned maskedIOCStatus = %d", iocStatus);
    // The IOC status is kept in the low bits of the returned code, so the caller can still tell
    // which one it was.
    return TL_ERR_IOC_STATUS_BASE | iocStatus;
  }
  request->slotStatus = reply.slotStatus;
  return TL_SUCCESS;
}

// Chooses the list form by the first command byte. The plain form fills a whole VX_ENCL_LIST in
// the caller's memory and needs the full size up front, while the extended form cuts its copy to
// dataSize and needs only room for the empty record.
template <typename Copy> TL_STATUS GetEnclList(TL_LIB_CMD_PARAM_S *plcp) {
  const bool extended = plcp->cmdParam_1b[0] == TL_ENCL_LIST_EXTENDED;
  if (plcp->dataSize < (extended ? TL_ENCL_EXT_LIST_EMPTY_SIZE : TL_ENCL_LIST_SIZE)) {
    return TL_ERR_INCORRECT_DATA_SIZE;
  }
  if (plcp->pData == nullptr) return TL_ERR_NULL_DATA_PTR;
  if (extended) return GetEnclListFuncExt<Copy>(plcp);
  return GetEnclListFunc<Copy>(plcp->ctrlId, static_cast<VX_ENCL_LIST *>(plcp->pData));
}

template <typename Copy> TL_STATUS GetEnclConfig(TL_LIB_CMD_PARAM_S *plcp) {
  if (plcp->pData == nullptr) {
    TLDebugLog<Copy>(kLogError, "%s: plcp OR pData was NULL", "GetEnclConfig");
    return TL_ERR_NULL_DATA_PTR;
  }
  if (plcp->dataSize < TL_ENCL_CONFIG_HDR_LEN) {
    TLDebugLog<Copy>(kLogError, "%s: dataSize (%d) < TL_ENCL_CONFIG_HDR_LEN (%d) ", "GetEnclConfig",
                     plcp->dataSize, TL_ENCL_CONFIG_HDR_LEN);
    return TL_ERR_INCORRECT_DATA_SIZE;
  }
  uint8_t buffer[TL_ENCL_CONFIG_SIZE];
  const TL_STATUS status = FireEnclConfig<Copy>(plcp->ctrlId, plcp->devId, buffer);
  if (status != TL_SUCCESS) return status;
  // Copies either the whole buffer or just the summary header, with nothing in between: one byte
  // less than TL_ENCL_CONFIG_SIZE yields the header alone, and bytes after it in the caller's
  // buffer are not written.
  const uint32_t n = plcp->dataSize >= TL_ENCL_CONFIG_SIZE ? TL_ENCL_CONFIG_SIZE : TL_ENCL_CONFIG_HDR_LEN;
  std::memcpy(plcp->pData, buffer, n);
  return TL_SUCCESS;
}

// The template bodies are in a source file, so other sources can link only to the instantiations
// listed here. A new public template needs its own line, and a new copy type its own use of the
// macro.
#define TARNLIB_ENCLOSURES(Copy)                                                               \
  template TL_STATUS GetEnclosurePages<Copy>(uint32_t, uint16_t, uint8_t, uint16_t, uint8_t *);\
  template TL_STATUS SetEnclosurePages<Copy>(uint32_t, uint16_t, uint16_t, const uint8_t *);   \
  template TL_STATUS GetEnclosurePagesReceived<Copy>(uint32_t, uint16_t, uint8_t, uint16_t,      \
                                                     uint8_t *, uint32_t *);                   \
  template TL_STATUS ReadEnclTypeHeaders<Copy>(uint32_t, uint16_t, uint8_t *,                    \
                                               std::vector<TL_ENCL_TYPE_HEADER_S> *);          \
  template TL_STATUS FireEnclConfig<Copy>(uint32_t, uint16_t, uint8_t *);                      \
  template uint16_t SESEnclGetElemOffset<Copy>(const uint8_t *, uint8_t, uint8_t);             \
  template uint16_t GetEnclSlotCount<Copy>(uint32_t, uint16_t);                                \
  template uint16_t GetValidEnclSlotCount<Copy>(uint32_t, uint16_t, uint16_t);                 \
  template TL_STATUS GetEnclListFunc<Copy>(uint32_t, VX_ENCL_LIST *);                          \
  template TL_STATUS GetEnclListFuncExt<Copy>(TL_LIB_CMD_PARAM_S *);                           \
  template void UpdateEnclInfo<Copy>(PdCache<Copy> *);                                         \
  template TL_STATUS FireSEPRequest<Copy>(uint32_t, MPI_SEP_REQUEST *);                        \
  template TL_STATUS GetEnclList<Copy>(TL_LIB_CMD_PARAM_S *);                                  \
  template TL_STATUS GetEnclConfig<Copy>(TL_LIB_CMD_PARAM_S *);
TARNLIB_ENCLOSURES(ItCopy)
TARNLIB_ENCLOSURES(Ir3Copy)
#undef TARNLIB_ENCLOSURES

} // namespace tarnlib
