/*
 * Builds element status records from the SES pages of an enclosure and sends control pages back to
 * it. A request first reads the configuration page, whose type headers give the element counts and
 * whose bytes let SESEnclGetElemOffset locate an element, and then the page holding the elements.
 * The two record builders write the needed size before they compare it with the caller's buffer,
 * so a short buffer still yields the size. The threshold and shut-down functions read a page,
 * build an outgoing one of the same length and address only the overall element of a type.
 * FillEnclHealth reuses the short record to count elements by status code. Working data lives in
 * an EnclPages object for one call, and nothing is kept between calls.
 */
#include "tarnlib/encl_status.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "tarnlib/enclosures.h"
#include "tarnlib/library.h"
#include "wire/vki/vx_encl_list.h"
#include "wire/scsi/ses_pages.h"

namespace tarnlib {

namespace {

// Serves both as the size of the status page read and, in FillEnclHealth, as the size of the short
// record's buffer.
constexpr uint16_t kShortStatusPage = 2048;
constexpr uint16_t kThresholdPageSize = 2048;

// Assembles the value by shifts, so the result does not depend on the host's byte order or on the
// alignment of p.
uint32_t le32(const uint8_t *p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// SES sends the length high byte first. It does not count the page header, which is why callers
// add kSesPageHeaderSize to get the bytes to send.
uint16_t pageLengthOf(const uint8_t *page) {
  return static_cast<uint16_t>(page[kSesPageLength] << 8 | page[kSesPageLength + 1]);
}

// Copies through a local struct because the record is a plain byte buffer with no promised
// alignment. Entry 3 of a short record, for example, goes to byte 28 + 3 x 8 = 52. The caller must
// have checked that the entry fits.
void putEntry(uint8_t *record, uint32_t entry, uint32_t firstEntryAt, const uint8_t element[4]) {
  TL_ENCL_ELEMENT_S e;
  e.rawElement = le32(element);
  e.status = element[0] & kSesElementStatusMask;
  std::memcpy(record + firstEntryAt + entry * sizeof e, &e, sizeof e);
}

// An element of a page read: usable only when it lies inside the bytes the enclosure sent.
bool elementInPage(uint16_t offset, uint32_t received) {
  // Offset 0 is the lookup's answer for an element that was not found. The sum is taken in 32
  // bits, so an offset near 65535 cannot wrap round and pass. With 64 bytes received, an element
  // at 60 is accepted and one at 61 is not.
  return offset != 0 && offset + uint32_t{kSesElementSize} <= received;
}

// The configuration of an enclosure and one page of it, each failure logged in the caller's
// words ("!!!", "!" or "." after "failed").
template <typename Copy> struct EnclPages {
  // Four functions initialise this struct by position, so adding or moving a member means changing
  // their initialiser lists too.
  const char *name;
  // Used for a failed configuration read only; readPage takes its own ending, since the extended
  // status words the two failures differently.
  const char *mark;
  uint32_t ctrlId;
  uint16_t enclDeviceId;
  uint8_t config[TL_ENCL_CONFIG_SIZE];
  std::vector<TL_ENCL_TYPE_HEADER_S> headers;
  std::vector<uint8_t> page;
  // The bytes the enclosure really sent, which may be fewer than page.size(). Offsets are checked
  // against this, not against the buffer.
  uint32_t received = 0;

  // Hands the status back unchanged, so that a read can log and return in one expression.
  TL_STATUS failed(uint8_t pageCode, TL_STATUS status, const char *how) const {
    TLDebugLog<Copy>(kLogError, "%s: Receive Diagnostic for page code %d failed%s Encl Dev Id %d, rval 0x%X", name,
                     pageCode, how, enclDeviceId, status);
    return status;
  }
  // Has to succeed before any element lookup, because config is what SESEnclGetElemOffset
  // searches.
  TL_STATUS readConfig() {
    const TL_STATUS status = ReadEnclTypeHeaders<Copy>(ctrlId, enclDeviceId, config, &headers);
    return status == TL_SUCCESS ? status : failed(kSesConfigPage, status, mark);
  }
  // Replaces the page read before and its received count. The buffer is zeroed first, so bytes
  // beyond a short answer do not hold data of an earlier page.
  TL_STATUS readPage(uint8_t pageCode, uint16_t size, const char *how = "!!!") {
    page.assign(size, 0);
    const TL_STATUS status =
        GetEnclosurePagesReceived<Copy>(ctrlId, enclDeviceId, pageCode, size, page.data(), &received);
    return status == TL_SUCCESS ? status : failed(pageCode, status, how);
  }
};

} // namespace

// Needs room for the 28-byte header whatever dataSize says, since the header is written before the
// size is compared. A failed configuration read leaves the record untouched; a failed status page
// read leaves the header filled but no entries.
template <typename Copy>
TL_STATUS GetEnclStatusFunc(uint32_t ctrlId, uint16_t enclDeviceId, uint32_t dataSize,
                            uint8_t *record) {
  static const char *const kName = "GetEnclStatusFunc";
  EnclPages<Copy> pages{kName, "!!!", ctrlId, enclDeviceId, {}, {}, {}, 0};
  TL_STATUS status = pages.readConfig();
  if (status != TL_SUCCESS) return status;
  const uint8_t *config = pages.config;
  const std::vector<TL_ENCL_TYPE_HEADER_S> &headers = pages.headers;
  TL_ENCL_STATUS_HDR_S hdr = {};
  // Both slot types feed the one slot count. A count is assigned, not added up, so the last header
  // of a kind decides it.
  for (const TL_ENCL_TYPE_HEADER_S &h : headers) {
    switch (h.type) {
    case kSesDeviceSlot:
    case kSesArrayDeviceSlot: hdr.slots = h.possible; break;
    case kSesPowerSupply: hdr.powerSupplies = h.possible; break;
    case kSesCooling: hdr.fans = h.possible; break;
    case kSesTemperatureSensor: hdr.tempSensors = h.possible; break;
    case kSesAudibleAlarm: hdr.alarms = h.possible; break;
    case kSesServicesElectronics: hdr.sims = h.possible; break;
    default: break;
    }
  }
  const uint32_t elements = hdr.slots + hdr.powerSupplies + hdr.fans + hdr.tempSensors + hdr.alarms + hdr.sims;
  // With 24 slots, 2 supplies, 4 fans, 3 sensors, 1 alarm and 2 SIMs there are 36 elements, and
  // the size is 28 + 36 x 8 = 316.
  hdr.size = TL_ENCL_STATUS_HDR_SIZE + elements * sizeof(TL_ENCL_ELEMENT_S);
  std::memcpy(record, &hdr, sizeof hdr);
  // A short buffer counts as success: the header tells the caller the counts and the size to come
  // back with, and no entry is written. Callers that need the entries must compare hdr.size with
  // their buffer themselves.
  if (dataSize < hdr.size) {
    if (Copy::kLogsShortStatusBuffer) {
      TLDebugLog<Copy>(kLogError, "%s: enclStatusLen : %d  < pEnclStatus->Size : %d ", kName, dataSize, hdr.size);
    }
    return TL_SUCCESS;
  }
  status = pages.readPage(kSesStatusPage, kShortStatusPage, "!!!");
  if (status != TL_SUCCESS) return status;
  std::vector<uint8_t> &page = pages.page;
  const uint32_t received = pages.received;
  // Elements skipped below then read as status 0 instead of whatever the caller's buffer held.
  std::memset(record + TL_ENCL_STATUS_HDR_SIZE, 0, hdr.size - TL_ENCL_STATUS_HDR_SIZE);
  struct Group {
    uint8_t type;
    uint32_t count;
    const char *word;
  };
  // The slots come first in the record and are looked up last, as array device slots or,
  // in an enclosure that has none, as device slots.
  const uint8_t slotType =
      SESEnclGetElemOffset<Copy>(config, kSesArrayDeviceSlot, 0) != 0 ? kSesArrayDeviceSlot : kSesDeviceSlot;
  // The first five rows must stay in the record's order, because their positions are summed from
  // this table; the slots must stay last, where the loops expect index 5.
  const Group groups[] = {{kSesPowerSupply, hdr.powerSupplies, "ps"},
                          {kSesCooling, hdr.fans, "fan"},
                          {kSesTemperatureSensor, hdr.tempSensors, "temp sensor"},
                          {kSesAudibleAlarm, hdr.alarms, "alarm"},
                          {kSesServicesElectronics, hdr.sims, "sim"},
                          {slotType, hdr.slots, "slot"}};
  uint32_t entry[6] = {};
  // Running start of each group after the slots. With 24 slots, 2 supplies and 4 fans, the
  // supplies start at entry 24, the fans at 26 and the sensors at 30.
  uint32_t first = hdr.slots;
  for (size_t g = 0; g < 5; ++g) {
    entry[g] = first;
    first += groups[g].count;
  }
  entry[5] = 0;
  for (size_t g = 0; g < 6; ++g) {
    for (uint32_t i = 0; i < groups[g].count; ++i) {
      const uint16_t offset = SESEnclGetElemOffset<Copy>(config, groups[g].type, static_cast<uint8_t>(i));
      // One missing element does not end its group: later ones are still looked up and keep their
      // own positions in the record.
      if (!elementInPage(offset, received)) {
        TLDebugLog<Copy>(kLogError, "%s: SESEnclGetElemOffset returned 0 for %s %d!!!%s", kName, groups[g].word,
                         i, g == 0 ? "" : "\n");
        continue; // the entry stays zero
      }
      putEntry(record, entry[g] + i, TL_ENCL_STATUS_HDR_SIZE, &page[offset]);
    }
  }
  return TL_SUCCESS;
}

// Needs room for the 132-byte header whatever dataSize says. Unlike the short record, it keeps a
// separate count for every SES type from 1 to 25, so device slots and array device slots have
// entries of their own.
template <typename Copy>
TL_STATUS GetEnclStatusExFunc(uint32_t ctrlId, uint16_t enclDeviceId, uint32_t dataSize,
                              uint8_t *record) {
  static const char *const kName = "GetEnclStatusExFunc";
  EnclPages<Copy> pages{kName, "!", ctrlId, enclDeviceId, {}, {}, {}, 0};
  TL_STATUS status = pages.readConfig();
  if (status != TL_SUCCESS) return status;
  const uint8_t *config = pages.config;
  const std::vector<TL_ENCL_TYPE_HEADER_S> &headers = pages.headers;
  // Indexed by the SES type itself, hence the extra element; index 0 is not used.
  uint8_t counts[TL_ENCL_STATUS_EX_TYPES + 1] = {};
  // These flags serve the message below only and do not change the record.
  bool deviceSlots = false, arraySlots = false;
  for (const TL_ENCL_TYPE_HEADER_S &h : headers) {
    if (h.type >= 1 && h.type <= TL_ENCL_STATUS_EX_TYPES) {
      counts[h.type] = h.possible;
      deviceSlots = deviceSlots || h.type == kSesDeviceSlot;
      arraySlots = arraySlots || h.type == kSesArrayDeviceSlot;
    } else {
      TLDebugLog<Copy>(kLogInfo, "%s: Unknown SES element type 0x%x. Anything >= 0x80 is Vendor Defined, so ignore.",
                       kName, h.type);
    }
  }
  if (deviceSlots && arraySlots) {
    TLDebugLog<Copy>(kLogInfo,
                     "%s: Warning: Both Array Device and Device Elements found!! One will override the other "
                     "depending upon occurrence in config struct",
                     kName);
  }
  uint32_t sum = 0;
  // Entries are laid out by ascending type. If types 2, 3 and 4 have 2, 4 and 3 elements and type
  // 1 has none, they start at entries 0, 2 and 6.
  uint32_t firstOf[TL_ENCL_STATUS_EX_TYPES + 1] = {};
  for (uint8_t t = 1; t <= TL_ENCL_STATUS_EX_TYPES; ++t) {
    firstOf[t] = sum;
    sum += counts[t];
    // Types 1 to 25 land in bytes 6 to 30 of the record.
    record[TL_ENCL_STATUS_EX_COUNTS_AT + t] = counts[t];
  }
  const uint32_t size = TL_ENCL_STATUS_EX_HDR_SIZE + sum * sizeof(TL_ENCL_ELEMENT_S);
  std::memcpy(record, &size, sizeof size);
  // As in the short record, this is a success with the size and counts filled in and no entries.
  if (dataSize < size) {
    TLDebugLog<Copy>(kLogError, "%s: enclStatusLen : %d  < pEnclStatus->Size : %d ", kName, dataSize, size);
    return TL_SUCCESS;
  }
  // The size of this read is a setting of the copy, not the fixed size the short record uses.
  status = pages.readPage(kSesStatusPage, Copy::kEnclStatusExPage, ".");
  if (status != TL_SUCCESS) return status;
  std::vector<uint8_t> &page = pages.page;
  const uint32_t received = pages.received;
  // Entries of types not read are zero, not what the caller's buffer held.
  std::memset(record + TL_ENCL_STATUS_EX_HDR_SIZE, 0, size - TL_ENCL_STATUS_EX_HDR_SIZE);
  struct Fill {
    uint8_t type;
    const char *word;
  };
  // The order of the rows sets only the order of lookups, since positions come from firstOf. A
  // type without a row, such as the array device slots, keeps its count and its room in the
  // record, with zero entries.
  static const Fill kFills[] = {{kSesPowerSupply, "PowerSupply"},
                                {kSesCooling, "Cooling fans"},
                                {kSesTemperatureSensor, "temp sensor"},
                                {kSesDoor, "doorlock"},
                                {kSesAudibleAlarm, "alarm"},
                                {kSesServicesElectronics, "SES Ctrl Electronics"},
                                {kSesSccElectronics, "SCC Ctrl Electronics"},
                                {9, "Non volatile cache"},
                                {10, "invalid operation"},
                                {11, "uninterruptible power supply"},
                                {12, "Display"},
                                {13, "key pad entry"},
                                {kSesCommunicationPort, "communication port"},
                                {kSesVoltageSensor, "Voltage entry"},
                                {kSesDeviceSlot, "slot"}};
  for (const Fill &f : kFills) {
    for (uint32_t i = 0; i < counts[f.type]; ++i) {
      const uint16_t offset = SESEnclGetElemOffset<Copy>(config, f.type, static_cast<uint8_t>(i));
      if (!elementInPage(offset, received)) {
        TLDebugLog<Copy>(kLogError, "%s: SESEnclGetElemOffset returned 0 for %s %d!!!", kName, f.word, i);
        // Here the first element not found ends its type, and the remaining entries of that type
        // stay zero; the next type goes on as usual.
        break;
      }
      uint8_t element[kSesElementSize];
      std::memcpy(element, &page[offset], sizeof element);
      // SES sends the voltage in bytes 2 and 3, high byte first. Swapped, they form a plain number
      // in the upper half of rawElement: bytes 04 B0 give 0x04B0, which is 1200 units of 10 mV, or
      // 12 V. The swap works on a local copy, so the page stays as read.
      if (f.type == kSesVoltageSensor) std::swap(element[2], element[3]);
      putEntry(record, firstOf[f.type] + i, TL_ENCL_STATUS_EX_HDR_SIZE, element);
    }
  }
  return TL_SUCCESS;
}

namespace {

using StatusFunc = TL_STATUS (*)(uint32_t, uint16_t, uint32_t, uint8_t *);

// The two status handlers: the checks, the record, and its size written back into the block.
template <typename Copy>
TL_STATUS statusHandler(TL_LIB_CMD_PARAM_S *plcp, const char *name, uint32_t headerSize, StatusFunc build) {
  if (plcp->pData == nullptr) {
    TLDebugLog<Copy>(kLogError, "%s: plcp OR pData was NULL", name);
    return TL_ERR_NULL_DATA_PTR;
  }
  // Protects the builders, which write the header without checking for room.
  if (plcp->dataSize < headerSize) {
    TLDebugLog<Copy>(kLogError, "%s: dataSize (%d) < TL_ENCL_STATUS_HDR_SIZE (%d) ", name, plcp->dataSize,
                     headerSize);
    return TL_ERR_INCORRECT_DATA_SIZE;
  }
  auto *record = static_cast<uint8_t *>(plcp->pData);
  const TL_STATUS status = build(plcp->ctrlId, plcp->devId, plcp->dataSize, record);
  if (status == TL_SUCCESS) {
    // The size is the first field of both records. After a short buffer it is larger than the
    // dataSize passed in, which tells the caller how much to allocate; after a failure dataSize
    // stays as it was.
    std::memcpy(&plcp->dataSize, record, sizeof plcp->dataSize);
    TLDebugLog<Copy>(kLogDetail, "%s: data size %d", name, plcp->dataSize);
  }
  return status;
}

} // namespace

template <typename Copy> TL_STATUS GetEnclStatus(TL_LIB_CMD_PARAM_S *plcp) {
  return statusHandler<Copy>(plcp, "GetEnclStatus", TL_ENCL_STATUS_HDR_SIZE, GetEnclStatusFunc<Copy>);
}

template <typename Copy> TL_STATUS GetEnclStatusEx(TL_LIB_CMD_PARAM_S *plcp) {
  return statusHandler<Copy>(plcp, "GetEnclStatusEx", TL_ENCL_STATUS_EX_HDR_SIZE, GetEnclStatusExFunc<Copy>);
}

// Changes the warning thresholds of the temperature sensors by reading the threshold page,
// checking the new values against the critical limits of the first sensor, and sending back a page
// in which only the overall sensor element is filled.
template <typename Copy> TL_STATUS SetEnclElement(TL_LIB_CMD_PARAM_S *plcp) {
  static const char *const kName = "SetEnclElement";
  if (plcp->dataSize < sizeof(TL_ENCL_SET_ELEM_DATA_S)) {
    TLDebugLog<Copy>(kLogError, "%s: dataSize (%d) < TL_ENCL_SET_ELEM_DATA_S (%d) ", kName, plcp->dataSize,
                     static_cast<int>(sizeof(TL_ENCL_SET_ELEM_DATA_S)));
    return TL_ERR_INCORRECT_DATA_SIZE;
  }
  if (plcp->pData == nullptr) return TL_ERR_NULL_DATA_PTR;
  if (plcp->cmdParam_1b[0] != TL_ENCL_ELEMENT_TEMPERATURE) {
    TLDebugLog<Copy>(kLogError, "%s: invalid element type %d", kName, plcp->cmdParam_1b[0]);
    return TL_ERR_INVALID_PARAM;
  }
  TL_ENCL_SET_ELEM_DATA_S input;
  // Copied out because pData carries no promise of alignment.
  std::memcpy(&input, plcp->pData, sizeof input);
  const uint16_t enclDeviceId = plcp->devId;
  EnclPages<Copy> pages{kName, "!!!", plcp->ctrlId, enclDeviceId, {}, {}, {}, 0};
  TL_STATUS status = pages.readConfig();
  if (status != TL_SUCCESS) return status;
  const uint8_t *config = pages.config;
  status = pages.readPage(kSesThresholdPage, kThresholdPageSize, "!!!");
  if (status != TL_SUCCESS) return status;
  std::vector<uint8_t> &in = pages.page;
  const uint32_t received = pages.received;
  // Index 0 is the first individual sensor; the overall element of the type lies directly before
  // it, which the code below relies on.
  const uint16_t offset = SESEnclGetElemOffset<Copy>(config, kSesTemperatureSensor, 0);
  if (!elementInPage(offset, received)) {
    TLDebugLog<Copy>(kLogError, "%s: SESEnclGetElemOffset returned 0!!! Encl Dev Id %d, element index %d", kName,
                     enclDeviceId, 0);
    return TL_ERR_INVALID_PARAM;
  }
  // A threshold element holds high critical, high warning, low warning and low critical, in that
  // order.
  const uint8_t highCritical = in[offset], lowCritical = in[offset + 3];
  // Warnings must lie strictly inside the critical limits. All values carry the same offset of 20,
  // so they compare directly: with a high critical of 75 (55 degrees), a high warning of 74 passes
  // and 75 is refused.
  if (input.highWarning >= highCritical || input.lowWarning <= lowCritical) {
    TLDebugLog<Copy>(kLogError,
                     "%s: Temperature values not within permissible limits!!!\n Encl Dev Id %d, element index %d "
                     "High Critical Temp %d, Low Critical %d, High Warning %d, Low Warning %d\n",
                     kName, enclDeviceId, 0, highCritical, lowCritical, input.highWarning, input.lowWarning);
    return TL_ERR_INVALID_PARAM;
  }
  const uint16_t pageLength = pageLengthOf(in.data());
  // The outgoing page is as long as the one read, header included, but never longer than the
  // buffer: a length field of 3000 is cut to 2048 bytes.
  const uint32_t sent = std::min<uint32_t>(pageLength + kSesPageHeaderSize, kThresholdPageSize);
  std::vector<uint8_t> out(kThresholdPageSize, 0);
  // Carries over what precedes the first element from the page just read; everything after it
  // starts as zero.
  std::memcpy(out.data(), in.data(), kSesStatusElements);
  out[0] = kSesThresholdPage;
  out[1] = 0;
  out[kSesPageLength] = static_cast<uint8_t>(pageLength >> 8);
  out[kSesPageLength + 1] = static_cast<uint8_t>(pageLength);
  // The overall element sets every sensor; the individual elements stay zero.
  const uint16_t overall = offset - kSesElementSize;
  // The element is sent as a whole, so the critical limits go out again beside the new warnings;
  // left at zero they would be sent as zero.
  out[overall] = highCritical;
  out[overall + 1] = input.highWarning;
  out[overall + 2] = input.lowWarning;
  out[overall + 3] = lowCritical;
  status = SetEnclosurePages<Copy>(plcp->ctrlId, enclDeviceId, static_cast<uint16_t>(sent), out.data());
  if (status != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "%s: Send Threshold out failed!!! page code %d, Encl Dev Id %d, rval 0x%X", kName,
                     kSesThresholdPage, enclDeviceId, status);
    return status;
  }
  TLDebugLog<Copy>(kLogDetail, "%s: Send Threshold out succeeded. page code %d, Encl Dev Id %d, element index %d, rval 0x%X",
                   kName, kSesThresholdPage, enclDeviceId, 0, status);
  return TL_SUCCESS;
}

// Reads the status page for its length and to check the supply's position, then reuses the same
// buffer for the control page it sends.
template <typename Copy> TL_STATUS ShutdownEnclWithId(uint32_t ctrlId, uint16_t enclDeviceId) {
  static const char *const kName = "ShutdownEnclWithId";
  EnclPages<Copy> pages{kName, "!!!", ctrlId, enclDeviceId, {}, {}, {}, 0};
  TL_STATUS status = pages.readConfig();
  if (status != TL_SUCCESS) return status;
  const uint8_t *config = pages.config;
  const uint16_t offset = SESEnclGetElemOffset<Copy>(config, kSesPowerSupply, 0);
  // Checked before the page read, so an enclosure without a supply element costs no further
  // command. Whether the offset lies inside the page can only be checked after the read.
  if (offset == 0) {
    TLDebugLog<Copy>(kLogError, "%s: SESEnclGetElemOffset returned 0!!! Encl Dev Id %d, rval 0x%X", kName,
                     enclDeviceId, TL_ERR_INVALID_PARAM);
    return TL_ERR_INVALID_PARAM;
  }
  status = pages.readPage(kSesStatusPage, kShortStatusPage, "!!!");
  if (status != TL_SUCCESS) return status;
  std::vector<uint8_t> &page = pages.page;
  const uint32_t received = pages.received;
  if (!elementInPage(offset, received)) return TL_ERR_INVALID_PARAM;
  // Must be taken before the buffer is cleared below, because the outgoing page repeats this
  // length.
  const uint16_t pageLength = pageLengthOf(page.data());
  const uint32_t sent = std::min<uint32_t>(pageLength + kSesPageHeaderSize, kShortStatusPage);
  // Status bytes must not go back as control bits. In a control page an element whose select bit
  // is clear is ignored, so zeroing leaves all other elements alone.
  std::fill(page.begin(), page.end(), 0);
  page[0] = kSesStatusPage;
  page[kSesPageLength] = static_cast<uint8_t>(pageLength >> 8);
  page[kSesPageLength + 1] = static_cast<uint8_t>(pageLength);
  // The overall supply element selected with RQST ON clear: every supply goes off.
  page[offset - kSesElementSize] = kSesSelectBit;
  TLDebugLog<Copy>(kLogDetail, "%s: 2. tBuff 0x%x", kName, sent);
  status = SetEnclosurePages<Copy>(ctrlId, enclDeviceId, static_cast<uint16_t>(sent), page.data());
  if (status != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "%s: Send Diagnostic for page code %d failed!!! Encl Dev Id %d, rval 0x%X", kName,
                     kSesStatusPage, enclDeviceId, status);
  }
  return status;
}

template <typename Copy> TL_STATUS ShutdownEncl(TL_LIB_CMD_PARAM_S *plcp) {
  return ShutdownEnclWithId<Copy>(plcp->ctrlId, plcp->devId);
}

// Counters are incremented, not set, so the caller must pass a cleared structure. If the enclosure
// list cannot be read, health is left as it came, enclCount included.
template <typename Copy> void FillEnclHealth(uint32_t ctrlId, TL_CTRL_HEALTH_S *health) {
  static const char *const kName = "GetCtrlHealth";
  VX_ENCL_LIST list;
  TL_STATUS status = GetEnclListFunc<Copy>(ctrlId, &list);
  if (status != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "%s: GetEnclListFunc failed, rval 0x%x", kName, status);
    return;
  }
  // The reported count is capped so that the loop stays inside the list's array.
  const uint32_t count = std::min<uint32_t>(list.count, kVxEnclListMaxEntries);
  std::vector<uint8_t> record(kShortStatusPage, 0);
  for (uint32_t i = 0; i < count; ++i) {
    const VX_ENCL_INFO &e = list.encl[i];
    TL_ENCL_HEALTH_S &h = health->encl[i];
    std::fill(record.begin(), record.end(), 0);
    status = GetEnclStatusFunc<Copy>(ctrlId, e.device_id, kShortStatusPage, record.data());
    TL_ENCL_STATUS_HDR_S hdr;
    std::memcpy(&hdr, record.data(), sizeof hdr);
    // The size test is needed because a record too large for the buffer is also reported as
    // success. 252 elements need 2044 bytes and fit; 253 need 2052 and are treated like a failed
    // read.
    if (status != TL_SUCCESS || hdr.size > kShortStatusPage) {
      TLDebugLog<Copy>(kLogError, "%s: GetEnclStatusFunc failed. Encl deviceId %d may be turned off, rval 0x%x",
                       kName, e.device_id, status);
      // Every element of the four kinds counts as unknown (status code 6).
      const uint8_t kinds[4] = {e.psu_count, e.fan_count, e.temp_sensor_count, e.sim_count};
      // Column 5 is status code 6, as columns are the code less one. The order of kinds matches
      // the rows filled below: supplies, fans, sensors, SIMs.
      for (size_t g = 0; g < 4; ++g) h.counter[g][5] = kinds[g];
      continue;
    }
    // The groups after the slots: supplies, fans, sensors, alarms (not counted), SIMs.
    const uint32_t groups[5] = {hdr.powerSupplies, hdr.fans, hdr.tempSensors, hdr.alarms, hdr.sims};
    uint32_t entry = hdr.slots;
    // g walks the record's groups while counted walks the rows of the counter. They part at the
    // alarms, so the SIMs are group 4 but row 3.
    for (size_t g = 0, counted = 0; g < 5; ++g) {
      // entry advances for alarms as well; otherwise the SIMs would be read from the alarms'
      // places.
      for (uint32_t k = 0; k < groups[g]; ++k, ++entry) {
        TL_ENCL_ELEMENT_S el;
        std::memcpy(&el, &record[TL_ENCL_STATUS_HDR_SIZE + entry * sizeof el], sizeof el);
        // Codes 1 to 7 go to columns 0 to 6. Code 0, which entries left zero also show, is not
        // counted, nor are codes above 7.
        if (g != 3 && el.status >= 1 && el.status <= 7) ++h.counter[counted][el.status - 1];
      }
      if (g != 3) ++counted;
    }
  }
  // Includes enclosures whose status could not be read, as their elements were counted as unknown.
  health->enclCount = static_cast<uint16_t>(count);
}

// The templates are defined in this source file, so other sources can link only to the
// instantiations listed here. A new exported function needs a line in the macro, and a new copy
// type needs a use of it.
#define TARNLIB_ENCL_STATUS(Copy)                                                              \
  template TL_STATUS GetEnclStatusFunc<Copy>(uint32_t, uint16_t, uint32_t, uint8_t *);         \
  template TL_STATUS GetEnclStatusExFunc<Copy>(uint32_t, uint16_t, uint32_t, uint8_t *);       \
  template TL_STATUS ShutdownEnclWithId<Copy>(uint32_t, uint16_t);                             \
  template void FillEnclHealth<Copy>(uint32_t, TL_CTRL_HEALTH_S *);                            \
  template TL_STATUS GetEnclStatus<Copy>(TL_LIB_CMD_PARAM_S *);                                \
  template TL_STATUS GetEnclStatusEx<Copy>(TL_LIB_CMD_PARAM_S *);                              \
  template TL_STATUS SetEnclElement<Copy>(TL_LIB_CMD_PARAM_S *);                               \
  template TL_STATUS ShutdownEncl<Copy>(TL_LIB_CMD_PARAM_S *);
TARNLIB_ENCL_STATUS(ItCopy)
TARNLIB_ENCL_STATUS(Ir3Copy)
#undef TARNLIB_ENCL_STATUS

} // namespace tarnlib
