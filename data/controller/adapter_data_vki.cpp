// The controller-data object itself: construction, the request helper, the fetchers of the
// held records and the begin/end protocol of batched changes.
#include "data/controller/adapter_data_vki.h"

#include <cstring>
#include <new>

#include "access/controller.h"
#include "access/vki_data_provider.h"
#include "data/controller/ctrl_request.h"
#include "access/vki_requests.h"
#include "core/status.h"
#include "data/controller/adapter_data_vki_impl.h"
#include "wire/vki/opcodes.h"

// Reads controller records through DCMD requests, holds many of them for reuse and writes changed
// ones back. Fetchers built on fetchOnce send a request on first use and keep the record only on
// success, while patrol-read properties, allowed operations and image lists are read anew on each
// call. Where a record's form or presence depends on the controller, ctrlInfo_ is fetched first
// and one of its bits decides. A batched change shares the held record and a changed mark between
// begin, the setters and end, and end sends nothing while the mark is clear.
void DcmdMailbox::setWord(unsigned index, uint32_t value) {
  unsigned at = (index % 3) * 4;
  for (unsigned i = 0; i < 4; ++i) {
    // Low byte first, whatever the host's byte order: setWord(1, 0x11223344) stores 44 33 22 11 in
    // bytes 4 to 7.
    bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
  }
}

uint32_t DcmdMailbox::word(unsigned index) const {
  unsigned at = (index % 3) * 4;
  uint32_t value = 0;
  for (unsigned i = 0; i < 4; ++i) {
    // The cast comes before the shift because a uint8_t would be promoted to signed int, where a
    // byte of 0x80 or more shifted by 24 does not fit.
    value |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
  }
  return value;
}

const VX_IMAGE_COMPONENT &ImageList::entry(uint32_t i) const {
  // Entries follow two 4-byte header words, size and count. There is no range check here, so the
  // list must be held and i below count().
  return *reinterpret_cast<const VX_IMAGE_COMPONENT *>(bytes_.get() + 8 +
                                                        sizeof(VX_IMAGE_COMPONENT) * i);
}

bool ImageList::allocate(uint32_t count) {
  if (count > kMaxEntries) {
    count = kMaxEntries;
  }
  size_t size = 8 + sizeof(VX_IMAGE_COMPONENT) * static_cast<size_t>(count);
  // The trailing parentheses zero the buffer. A count of 0 still allocates the 8 header bytes, so
  // an empty list is held, unlike a released one.
  bytes_.reset(new (std::nothrow) uint8_t[size]());
  count_ = bytes_ != nullptr ? count : 0;
  return bytes_ != nullptr;
}

void ImageList::release() {
  bytes_.reset();
  count_ = 0;
}

AdapterDataVki::AdapterDataVki(Controller *controller) : AdapterData(controller) {}

AdapterDataVki::~AdapterDataVki() {}

uint32_t AdapterDataVki::sendDcmd(uint32_t opcode, DcmdMailbox *mailbox, const DpBuffer &data,
                                  uint32_t length) {
  // The same 12 bytes serve as request and reply, so a caller that sends twice must fill its
  // mailbox again.
  return static_cast<uint32_t>(ctrl_request::dcmdMailbox(getController(), opcode, mailbox->bytes, data,
                                                          length, mailbox->bytes));
}

uint32_t AdapterDataVki::sendDcmd(uint32_t opcode, const DpBuffer &data, uint32_t length) {
  DcmdMailbox mailbox;
  return sendDcmd(opcode, &mailbox, data, length);
}

bool AdapterDataVki::haveVkiProvider() { return VkiDataProvider::getInstance() != nullptr; }

// Steps of every fetch-once fetcher: a held record answers at once; otherwise a zeroed record
// is read with the opcode's default length and kept only when the request succeeded.
template <class T>
uint32_t AdapterDataVki::fetchOnce(const char *name, HeldRecord<T> &cache, uint32_t opcode) {
  CTRL_ENTER(name);
  if (cache.held()) {
    return 0;
  }
  if (!cache.allocate()) {
    return kStatusFailure;
  }
  // The reply lands directly in the held record, which is why a failure has to release it: held()
  // then implies a successful read.
  uint32_t status = sendDcmd(opcode, DpBuffer(*cache.get()), 0);
  if (status != 0) {
    cache.release();
  }
  CTRL_EXIT_RC(name, status);
  return status;
}

uint32_t AdapterDataVki::getCtlrInfo() {
  return fetchOnce("getCtlrInfo", ctrlInfo_, VX_DCMD_CTRL_GET_INFO);
}

uint32_t AdapterDataVki::getVxCtlrProp() {
  uint32_t status = fetchOnce("getVxCtlrProp", ctlrProp_, VX_DCMD_CTRL_GET_PROPERTIES);
  if (status != 0) {
    appLog(AppLogLevel::WARNING,
           "Entering AdapterDataVki::getVxCtlrProp - Get controller property failed");
  }
  return status;
}

uint32_t AdapterDataVki::getBIOSData() {
  return fetchOnce("getBIOSData", biosData_, VX_DCMD_CTRL_BIOS_DATA_GET);
}

uint32_t AdapterDataVki::getMFCdata() {
  return fetchOnce("getMFCdata", mfcDefaults_, VX_DCMD_CTRL_MFC_DEFAULTS_GET);
}

uint32_t AdapterDataVki::copyMfcDefaults(VX_MFC_DEFAULTS *copy) {
  if (copy == nullptr) return kStatusFailure;
  const uint32_t status = getMFCdata();
  if (status == 0) {
    std::memcpy(copy, mfcDefaults_.get(), sizeof *copy);
  } else {
    // The caller's copy is zeroed on failure, so it never keeps stale bytes that could pass for
    // defaults.
    std::memset(copy, 0, sizeof *copy);
  }
  return status;
}

uint32_t AdapterDataVki::copyCtrlInfo(VX_CTRL_INFO *copy) {
  if (copy == nullptr) return kStatusFailure;
  const uint32_t status = getCtlrInfo();
  if (status == 0 && ctrlInfo_.held()) {
    std::memcpy(static_cast<void *>(copy), ctrlInfo_.get(), sizeof *copy);
    return 0;
  }
  std::memset(static_cast<void *>(copy), 0, sizeof *copy);
  // A status of 0 gets here only when no record is held; the copy has just been zeroed, so that
  // must not read as success.
  return status != 0 ? status : kStatusFailure;
}

uint32_t AdapterDataVki::getBatteryInfo() {
  return fetchOnce("getBatteryInfo", bbuStatus_, VX_DCMD_BBU_GET_STATUS);
}

uint32_t AdapterDataVki::getBatteryCapacityInfo() {
  return fetchOnce("getBatteryCapacityInfo", bbuCapacity_, VX_DCMD_BBU_GET_CAPACITY_INFO);
}

uint32_t AdapterDataVki::getBatteryDesignInfo() {
  return fetchOnce("getBatteryDesignInfo", bbuDesign_, VX_DCMD_BBU_GET_DESIGN_INFO);
}

uint32_t AdapterDataVki::getBBUProperties() {
  return fetchOnce("getBBUProperties", bbuProperties_, VX_DCMD_BBU_GET_PROPERTIES);
}

uint32_t AdapterDataVki::getMuxInfo() {
  return fetchOnce("getMuxInfo", muxInfo_, VX_DCMD_SAS_CONFIG_GET_MUX_INFO);
}

uint32_t AdapterDataVki::getConnectors() {
  return fetchOnce("getConnectors", connectors_, VX_DCMD_SAS_CONFIG_GET_CONNECTORS);
}

// Unlike the record it stands for, a failed read keeps nothing: a zero-filled list held after
// a failure would answer every later PHY question with "no PHYs" as a success.
uint32_t AdapterDataVki::getAllPhyConnections() {
  return fetchOnce("getAllPhyConnections", phyConnections_,
                   VX_DCMD_SAS_CONFIG_GET_PHY_CONNECTIONS);
}

// Reads one form of a schedule record into its buffer (short form: mailbox byte 0 = 1).
template <class Short, class Long>
static uint32_t readScheduleForm(AdapterDataVki &data, uint32_t opcode, bool shortForm,
                                 HeldRecord<Short> &shortRecord, HeldRecord<Long> &longRecord,
                                 uint32_t (AdapterDataVki::*send)(uint32_t, DcmdMailbox *,
                                                                  const DpBuffer &, uint32_t)) {
  DcmdMailbox mailbox;
  mailbox.setByte(0, shortForm ? 1 : 0);
  uint32_t status;
  if (shortForm) {
    // Only the requested form is allocated. The caller makes sure the other one is not held,
    // because later code tells the form by which record is held.
    if (!shortRecord.allocate()) return kStatusFailure;
    status = (data.*send)(opcode, &mailbox, DpBuffer(*shortRecord.get()), sizeof(Short));
    if (status != 0) shortRecord.release();
  } else {
    if (!longRecord.allocate()) return kStatusFailure;
    status = (data.*send)(opcode, &mailbox, DpBuffer(*longRecord.get()), sizeof(Long));
    if (status != 0) longRecord.release();
  }
  return status;
}

uint32_t AdapterDataVki::getCcScProperties() {
  CTRL_ENTER("getCcScProperties");
  // Either form counts as fetched. Since a read happens only when both are empty, at most one is
  // ever filled here.
  if (ccLong_.held() || ccShort_.held()) {
    CTRL_EXIT("getCcScProperties");
    return 0;
  }
  uint32_t status = getCtlrInfo();
  if (status != 0) {
    return status;
  }
  // The bit picks the layout: when set, mailbox byte 0 is 1 and ccShort_ receives
  // sizeof(VX_CC_SCHEDULE_SHORT) bytes; when clear, byte 0 is 0 and ccLong_ is filled.
  bool shortForm = bitOf(ctrlInfo_->adapter_operations4, 5) != 0;
  // sendDcmd is protected, so the free helper cannot name it and receives it as a member pointer
  // formed here.
  return readScheduleForm(*this, VX_DCMD_CTRL_CC_SCHED_PROPERTIES_GET, shortForm, ccShort_,
                          ccLong_, &AdapterDataVki::sendDcmd);
}

uint32_t AdapterDataVki::getPrProperties() {
  CTRL_ENTER("getPrProperties");
  uint32_t status = getCtlrInfo();
  if (status != 0) {
    return status;
  }
  // Both forms are dropped before the read, so a failed request leaves none held rather than an
  // old reply. A failed getCtlrInfo returns earlier and leaves the previous record in place.
  prLong_.release();
  prShort_.release();
  bool shortForm = bitOf(ctrlInfo_->adapter_operations4, 5) != 0;
  return readScheduleForm(*this, VX_DCMD_CTRL_PR_GET_PROPERTIES, shortForm, prShort_, prLong_,
                          &AdapterDataVki::sendDcmd);
}

uint32_t AdapterDataVki::getConfigAllowedOps() {
  // Cleared first because the request writes straight into this member, and a failure must not
  // leave the previous answer's bits.
  configAllowedOps_ = 0;
  uint32_t status = sendDcmd(VX_DCMD_CFG_GET_ALLOWED_OPS, DpBuffer(configAllowedOps_), 0);
  appLog(AppLogLevel::INFO, "Exiting AdapterDataVki::getConfigAllowedOps  retCode = %d",
         static_cast<int>(status));
  return status;
}

uint32_t AdapterDataVki::getCcScStatus(VX_CC_STATUS *status) {
  return readRecord("getCcScStatus", VX_DCMD_CTRL_CC_SCHED_STATUS_GET, status);
}

uint32_t AdapterDataVki::getPrStatus(VX_PR_STATUS *status) {
  return readRecord("getPrStatus", VX_DCMD_CTRL_PR_GET_STATUS, status);
}

uint32_t AdapterDataVki::getCtrlTime(VX_CTRL_TIME *time) {
  return readRecord("getCtrlTime", VX_DCMD_CTRL_TIME_GET, time);
}

uint32_t AdapterDataVki::readCtrlTime(VX_CTRL_TIME *time) { return getCtrlTime(time); }

uint32_t AdapterDataVki::readMfcDefaults(VX_MFC_DEFAULTS *defaults) {
  return readRecord("readMfcDefaults", VX_DCMD_CTRL_MFC_DEFAULTS_GET, defaults);
}

uint32_t AdapterDataVki::readCtrlProperties(VX_CTLR_PROP *properties) {
  // Goes to the controller instead of ctlrProp_, which may hold batched changes that have not been
  // sent yet.
  return readRecord("readCtrlProperties", VX_DCMD_CTRL_GET_PROPERTIES, properties);
}

uint32_t AdapterDataVki::readPowerMonitor(VX_CTRL_POWER *power) {
  return readRecord("readPowerMonitor", VX_DCMD_CTRL_POWER_MONITOR_GET, power);
}

// One image list in two steps: a query of the header and one entry gives the count, then the
// whole list is read. The count is the firmware's: it is cut to the room a list may have
// before any size is worked out, and the list never claims more entries than it holds.
// *queryStatus receives the status of the first query (a failed query counts 0 entries); the
// result is the status of the last request.
uint32_t AdapterDataVki::readImageList(uint8_t selector, ImageList *list, bool keepEmpty,
                                       uint32_t *queryStatus) {
  DcmdMailbox mailbox;
  mailbox.setByte(0, selector);
  VX_IMAGE_LIST header = {};
  uint32_t status = sendDcmd(VX_DCMD_CTRL_FLASH_IMAGE_INFO_GET, &mailbox, DpBuffer(header), 0);
  *queryStatus = status;
  uint32_t firmwareCount = status == 0 ? header.count : 0;
  if (firmwareCount == 0 && !keepEmpty) {
    return status;
  }
  // With keepEmpty, a count of 0, even from a failed query, still produces a held list without
  // entries.
  if (!list->allocate(firmwareCount)) {
    return kStatusFailure;
  }
  uint8_t *bytes = list->bytes();
  uint32_t held = list->count();
  std::memcpy(bytes, &header.size, 4);
  // The count word is the number of entries there is room for, not the firmware's: a reported 80
  // becomes 64, and the next request asks for 8 + 64 * sizeof(VX_IMAGE_COMPONENT) bytes.
  std::memcpy(bytes + 4, &held, 4);
  if (held == 0) {
    return status;
  }
  // The first request overwrote the mailbox with its reply, so the selector is set again in a
  // clean one.
  mailbox = DcmdMailbox();
  mailbox.setByte(0, selector);
  status = sendDcmd(VX_DCMD_CTRL_FLASH_IMAGE_INFO_GET, &mailbox, DpBuffer(bytes, list->size()),
                    list->size());
  if (status != 0) {
    list->release();
    return status;
  }
  // The second reply has overwritten the header, so the count that matches the buffer is put back.
  std::memcpy(bytes + 4, &held, 4);
  return 0;
}

uint32_t AdapterDataVki::getFlashImageInfo() {
  uint32_t status = getCtlrInfo();
  if (status != 0) {
    return status;
  }
  pendingImageCount_ = 0;
  activeImages_.release();
  backupImages_.release();
  pendingImages_.release();

  // The running images must be known: a failed first query is a failure, not an empty list.
  uint32_t queryStatus = 0;
  status = readImageList(0, &activeImages_, true, &queryStatus);
  if (queryStatus != 0) {
    // readImageList keeps an empty list after a failed query when keepEmpty is set; releasing it
    // keeps held() from suggesting that the images are known.
    activeImages_.release();
    return queryStatus;
  }
  if (status != 0) {
    return status;
  }
  if (bitOf(ctrlInfo_->adapter_operations5, 9) != 0) {
    status = readImageList(2, &backupImages_, true, &queryStatus);
    // A failed first query is tolerated and leaves an empty backup list. Running out of memory or
    // failing the full read ends the fetch before the pending images are read.
    if (status != 0 && queryStatus == 0) {
      return status;
    }
  }
  // keepEmpty is false, so with nothing pending the list stays unheld and the count below is 0.
  // This read's status becomes the result of the whole fetch.
  status = readImageList(1, &pendingImages_, false, &queryStatus);
  pendingImageCount_ = pendingImages_.count();
  return status;
}

// The begin calls only make sure a record is held. One already held is reused without a new read,
// and the changed marks are left as they are.
uint32_t AdapterDataVki::beginCtlrPropUpdate() { return getVxCtlrProp(); }
uint32_t AdapterDataVki::beginBIOSDataUpdate() { return getBIOSData(); }
uint32_t AdapterDataVki::beginMuxInfoUpdate() { return getMuxInfo(); }

uint32_t AdapterDataVki::endCtlrPropUpdate() {
  CTRL_ENTER("endCtlrPropUpdate");
  if (propertiesChanged_ == 0) {
    return 0;
  }
  // The mark is cleared before sending, so a second end call sends nothing unless a setter has
  // marked the record again, whatever this request returned.
  propertiesChanged_ = 0;
  if (!ctlrProp_.held()) {
    return kStatusFailure;
  }
  CTRL_EXIT("endCtlrPropUpdate");
  return sendDcmd(VX_DCMD_CTRL_SET_PROPERTIES, DpBuffer(*ctlrProp_.get()), 0);
}

uint32_t AdapterDataVki::endBIOSDataUpdate() {
  CTRL_ENTER("endBIOSDataUpdate");
  if (biosChanged_ == 0) {
    return 0;
  }
  biosChanged_ = 0;
  if (!biosData_.held()) {
    return kStatusFailure;
  }
  // Computed after the last setter and just before sending, since each change to the record can
  // alter the checksum. The held copy keeps the new value too.
  biosData_->checksum = biosDataChecksum(*biosData_.get());
  CTRL_EXIT("endBIOSDataUpdate");
  return sendDcmd(VX_DCMD_CTRL_BIOS_DATA_SET, DpBuffer(*biosData_.get()), 0);
}

uint32_t AdapterDataVki::endMuxInfoUpdate() {
  // Checked before the mark, unlike in the other two end calls: without a held record this fails
  // even when nothing was changed.
  if (!muxInfo_.held()) {
    return kStatusFailure;
  }
  if (muxChanged_ == 0) {
    return 0;
  }
  muxChanged_ = 0;
  return sendDcmd(VX_DCMD_SAS_CONFIG_SET_MUX_INFO, DpBuffer(*muxInfo_.get()), 0);
}
