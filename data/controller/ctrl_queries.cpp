// Direct controller queries: one request each (two for the lists sized by their own header),
// read on every call and handed to the caller.
#include <cstring>
#include <memory>
#include <new>

#include "access/dp_params.h"
#include "core/status.h"
#include "data/config/cfg_image.h"
#include "data/controller/adapter_data_vki_impl.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_ld_list.h"

namespace {

// Largest counts the two-step lists accept from their header: more patterns than a
// controller keeps, and one entry per possible target id.
constexpr uint32_t kMaxScrubPatterns = 64;

// The text of a zero-terminated reply, never past the reply.
std::string replyText(const uint8_t *reply, size_t size) {
  // The size must be at least 1, because size - 1 would wrap around for 0.
  const char *text = reinterpret_cast<const char *>(reply);
  // The search stops one byte short of the end, so a reply without a terminating zero still gives
  // a bounded text: four bytes "abcd" come back as "abc". The last byte is never part of the text.
  return std::string(text, strnlen(text, size - 1));
}

} // namespace

// The event-log information buffer is the object's own; it is read afresh on every call.
uint32_t AdapterDataVki::getEventLogInfo(VX_EVT_LOG_INFO **info) {
  CTRL_ENTER("getEventLogInfo");
  if (info == nullptr) return kStatusFailure;
  // The buffer is allocated on the first call and reused while it is held.
  if (!eventLogInfo_.held() && !eventLogInfo_.allocate()) return kStatusFailure;
  // Clears what an earlier call left, so a short reply cannot be mixed with old data. It also
  // changes what a previously returned pointer shows, so callers should not keep one across calls.
  std::memset(eventLogInfo_.get(), 0, sizeof(VX_EVT_LOG_INFO));
  uint32_t status = sendDcmd(VX_DCMD_CTRL_EVENT_GET_INFO, DpBuffer(*eventLogInfo_.get()), 0);
  if (status != 0) {
    // On failure the buffer is given up and *info is left as it was.
    eventLogInfo_.release();
    return status;
  }
  *info = eventLogInfo_.get();
  CTRL_EXIT("getEventLogInfo");
  return 0;
}

uint32_t AdapterDataVki::getEventCnt(uint32_t *count, uint32_t word0, uint32_t word1) {
  CTRL_ENTER("getEventCnt");
  if (count == nullptr) return kStatusFailure;
  DcmdMailbox mailbox;
  // Both words go to the controller as given; neither is checked here.
  mailbox.setWord(0, word0);
  mailbox.setWord(1, word1);
  return sendDcmd(VX_DCMD_CTRL_EVENT_COUNT, &mailbox, DpBuffer(*count), 0);
}

// The parameters are not in mailbox order: word1 comes last although it sits directly after word0
// in the mailbox. The buffer must have room for length bytes.
uint32_t AdapterDataVki::getEventList(uint32_t word0, void *buffer, uint32_t length,
                                      uint32_t word1) {
  CTRL_ENTER("getEventList");
  if (buffer == nullptr) return kStatusFailure;
  DcmdMailbox mailbox;
  mailbox.setWord(0, word0);
  mailbox.setWord(1, word1);
  return sendDcmd(VX_DCMD_CTRL_EVENT_GET, &mailbox, DpBuffer(buffer, length), length);
}

uint32_t AdapterDataVki::clearEventLog() {
  CTRL_ENTER("clearEventLog");
  const uint32_t status = sendDcmd(VX_DCMD_CTRL_EVENT_CLEAR, DpBuffer(), 0);
  CTRL_EXIT_RC("clearEventLog", status);
  return status;
}

uint32_t AdapterDataVki::getAutoConfigParam(VX_AUTO_CONFIG_PARAMS *params, uint8_t a,
                                            uint8_t b) {
  CTRL_ENTER("getAutoConfigParam");
  if (params == nullptr) return kStatusFailure;
  // The caller's record is cleared before the request, so its earlier contents are lost even when
  // the request fails.
  std::memset(params, 0, sizeof *params);
  DcmdMailbox mailbox;
  // Any nonzero a is sent as 3, while b goes through unchanged: a = 1 and b = 2 give the words 3
  // and 2.
  mailbox.setWord(0, a != 0 ? 3 : 0);
  mailbox.setWord(1, b);
  CTRL_EXIT("getAutoConfigParam");
  return sendDcmd(VX_DCMD_CFG_AUTO_CONFIG_PARAMS, &mailbox, DpBuffer(*params), 0);
}

uint32_t AdapterDataVki::getAutoPDCache(uint8_t *policy) {
  CTRL_ENTER("getAutoPDCache");
  if (policy == nullptr) return kStatusFailure;
  VX_AUTO_CONFIG_PARAMS params = {};
  uint32_t status = sendDcmd(VX_DCMD_CFG_AUTO_CONFIG_PARAMS, DpBuffer(params), 0);
  // The policy is written only on success, and only its low byte is kept.
  if (status == 0) *policy = static_cast<uint8_t>(params.auto_pd_cache);
  CTRL_EXIT_RC("getAutoPDCache", status);
  return status;
}

uint32_t AdapterDataVki::getAEC(VX_AEC_BUFFER *buffer, uint8_t selector, uint32_t *word) {
  CTRL_ENTER("getAEC");
  if (buffer == nullptr || word == nullptr) return kStatusFailure;
  DcmdMailbox mailbox;
  mailbox.setByte(0, selector);
  uint32_t status =
      sendDcmd(VX_DCMD_CTRL_AEC_GET, &mailbox, DpBuffer(*buffer), sizeof(VX_AEC_BUFFER));
  // The mailbox carries data both ways: word 1 is read back after the request. It is handed over
  // for every status except kFwInvalidArguments, so *word can change even when the call reports
  // another failure.
  if (status != kFwInvalidArguments) *word = mailbox.word(1);
  CTRL_EXIT("getAEC");
  return status;
}

uint32_t AdapterDataVki::getControllerHA(uint8_t *mode) {
  CTRL_ENTER("getControllerHA");
  if (mode == nullptr) return kStatusFailure;
  uint8_t reply = 0;
  // A failed request sets *mode to 0, so only the returned status tells a failure from a real mode
  // of 0.
  uint32_t status = sendDcmd(VX_DCMD_CTRL_HA_GET, DpBuffer(reply), 1);
  *mode = status == 0 ? reply : 0;
  CTRL_EXIT_RC("getControllerHA", status);
  return status;
}

uint32_t AdapterDataVki::getControllerInfo(VX_CTRL_INFO *info) {
  // The shared helper takes the trace name, the opcode and the caller's record; getIOVPrivateInfo
  // and getPersonality differ from this call only in those three.
  return readRecord("getControllerInfo", VX_DCMD_CTRL_GET_INFO, info);
}

// The SSD-cache size of the configuration: a u64 at offset 16 of the configuration reply,
// read in the array layout the controller uses.
uint32_t AdapterDataVki::getCurrentConfigSSCSize(uint64_t *size) {
  CTRL_ENTER("getCurrentConfigSSCSize");
  if (size == nullptr) return kStatusFailure;
  constexpr uint32_t kConfigReplySize = 872;
  // The trailing parentheses zero the buffer, and nothrow turns a failed allocation into a null
  // pointer, which is answered as a status.
  std::unique_ptr<uint8_t[]> reply(new (std::nothrow) uint8_t[kConfigReplySize]());
  if (reply == nullptr) return kStatusFailure;
  DcmdMailbox mailbox;
  // Byte 0 selects the array layout of the reply: 2 when the extended arrays are supported,
  // otherwise 0.
  mailbox.setByte(0, isSupportVxArrayExt() ? 2 : 0);
  uint32_t status =
      sendDcmd(VX_DCMD_CFG_READ, &mailbox, DpBuffer(reply.get(), kConfigReplySize), 0);
  uint64_t value = 0;
  // Copies bytes 16 to 23 rather than casting the pointer, which avoids alignment and aliasing
  // trouble in a plain byte buffer. After a failed request the caller gets 0.
  if (status == 0) std::memcpy(&value, reply.get() + 16, sizeof value);
  *size = value;
  CTRL_EXIT("getCurrentConfigSSCSize");
  return status;
}

uint32_t AdapterDataVki::getDPMCfg(uint8_t *state, VX_DPM_CONFIG *config) {
  CTRL_ENTER("getDPMCfg");
  if (state == nullptr) return kStatusFailure;
  // The reply lands in a local record, so a failure leaves both outputs untouched.
  VX_DPM_CONFIG reply = {};
  uint32_t status = sendDcmd(VX_DCMD_DPM_GET_CONFIG, DpBuffer(reply), 0);
  if (status == 0) {
    *state = reply.state;
    // The full record is optional: a caller who wants just the state passes null for config.
    if (config != nullptr) *config = reply;
  }
  CTRL_EXIT("getDPMCfg");
  return status;
}

uint32_t AdapterDataVki::getIOVPrivateInfo(VX_IOV_PRIVATE_INFO *info) {
  return readRecord("getIOVPrivateInfo", VX_DCMD_CTRL_IOV_PRIVATE_INFO_GET, info);
}

uint32_t AdapterDataVki::getKeyID(std::string *keyId, uint8_t selector) {
  CTRL_ENTER("getKeyID");
  if (keyId == nullptr) return kStatusFailure;
  uint8_t reply[VX_LOCK_KEY_TEXT_SIZE] = {};
  DcmdMailbox mailbox;
  // Bytes 0 and 1 are 0xFF, just as setKeyID sends them; the selector follows in byte 2.
  mailbox.setByte(0, 0xFF);
  mailbox.setByte(1, 0xFF);
  mailbox.setByte(2, selector);
  uint32_t status = sendDcmd(VX_DCMD_CTRL_LOCK_KEY_KEYID_GET, &mailbox, DpBuffer(reply), 0);
  if (status == 0) *keyId = replyText(reply, sizeof reply);
  CTRL_EXIT_RC("getKeyID", status);
  return status;
}

// A suggested security key is a secret: the reply is wiped before it goes out of scope.
uint32_t AdapterDataVki::getSuggestedSecurityKey(std::string *key) {
  CTRL_ENTER("getSuggestedSecurityKey");
  if (key == nullptr) return kStatusFailure;
  uint8_t reply[VX_LOCK_KEY_TEXT_SIZE] = {};
  uint32_t status = sendDcmd(VX_DCMD_CTRL_LOCK_KEY_SUGGEST_GET, DpBuffer(reply), 0);
  if (status == 0) *key = replyText(reply, sizeof reply);
  // Writing through a volatile pointer keeps the compiler from dropping the stores to an array
  // that is about to die. The loop also runs after a failed request. It covers the local reply
  // only; the text in *key is the caller's to look after.
  volatile uint8_t *wipe = reply;
  for (size_t i = 0; i < sizeof reply; ++i) wipe[i] = 0;
  CTRL_EXIT("getSuggestedSecurityKey");
  return status;
}

// The caller states its buffer's size in the buffer's first u32.
uint32_t AdapterDataVki::getLDSpanList(uint8_t **buffer) {
  CTRL_ENTER("getLDSpanList");
  if (buffer == nullptr || *buffer == nullptr) return kStatusFailure;
  uint32_t length = 0;
  std::memcpy(&length, *buffer, sizeof length);
  // A size below 4 could not even hold the size field itself. Any larger value is taken as the
  // true size of the buffer, so the caller must state it correctly. The reply goes into the same
  // buffer, so the size has to be written again before the next call.
  if (length < sizeof length) return kStatusFailure;
  uint32_t status = sendDcmd(VX_DCMD_LD_GET_SPAN_LIST, DpBuffer(*buffer, length), length);
  CTRL_EXIT("getLDSpanList");
  return status;
}

// Two steps: the header and one pattern tell the count, then all patterns are read into a
// new record (released by the caller with delete[] of its bytes).
uint32_t AdapterDataVki::getMemScrubPatterns(VX_MEM_SCRUB_PATTERNS **patterns) {
  CTRL_ENTER("getMemScrubPatterns");
  if (patterns == nullptr) return kStatusFailure;
  VX_MEM_SCRUB_PATTERNS first = {};
  uint32_t status = sendDcmd(VX_DCMD_CTRL_MEM_SCRUB_PATTERNS_GET, DpBuffer(first), 0);
  if (status != 0) return status;
  // Caps the reported count before it sizes anything: a header that says 200 is treated as 64.
  uint32_t count = first.count < kMaxScrubPatterns ? first.count : kMaxScrubPatterns;
  // Eight bytes of header and 64 per pattern: 3 patterns take 200 bytes, the maximum of 64 takes
  // 4104. With no patterns, the first record is handed out as it is, without a second request.
  uint32_t size = count == 0 ? sizeof first : 8 + 64 * count;
  uint8_t *bytes = new (std::nothrow) uint8_t[size]();
  if (bytes == nullptr) return kStatusFailure;
  if (count == 0) {
    std::memcpy(bytes, &first, sizeof first);
  } else {
    status = sendDcmd(VX_DCMD_CTRL_MEM_SCRUB_PATTERNS_GET, DpBuffer(bytes, size), size);
    if (status != 0) {
      // The new buffer has not reached the caller yet, so it must be freed here; *patterns is
      // still unchanged.
      delete[] bytes;
      return status;
    }
    // The second reply brings its own count, which may differ from the first or exceed the cap.
    // Overwriting it with the count used for the allocation keeps a caller who loops over it
    // inside the buffer.
    std::memcpy(bytes + 4, &count, sizeof count);
  }
  *patterns = reinterpret_cast<VX_MEM_SCRUB_PATTERNS *>(bytes);
  CTRL_EXIT("getMemScrubPatterns");
  return 0;
}

uint32_t AdapterDataVki::getOOBInfo(uint8_t *flag, uint16_t *first, uint16_t *second,
                                    uint8_t selector) {
  CTRL_ENTER("getOOBInfo");
  if (flag == nullptr || first == nullptr || second == nullptr) return kStatusFailure;
  VX_OOB_INFO reply = {};
  DcmdMailbox mailbox;
  mailbox.setByte(0, selector);
  uint32_t status = sendDcmd(VX_DCMD_OOB_GET_INFO, &mailbox, DpBuffer(reply), 0);
  // The three outputs are written together or not at all.
  if (status == 0) {
    *flag = reply.flag;
    *second = reply.second;
    *first = reply.first;
  }
  CTRL_EXIT_RC("getOOBInfo", status);
  return status;
}

uint32_t AdapterDataVki::getPersonality(VX_PERSONALITY_INFO *info) {
  return readRecord("getPersonality", VX_DCMD_CTRL_PERSONALITY_GET, info);
}

uint32_t AdapterDataVki::getProfileList(void *buffer, uint16_t length) {
  if (buffer == nullptr) return kStatusFailure;
  return sendDcmd(VX_DCMD_CTRL_PROFILE_GET, DpBuffer(buffer, length), length);
}

uint32_t AdapterDataVki::getPreservedCacheVDBits(uint8_t *map8) {
  CTRL_ENTER("getPreservedCacheVDBits");
  if (map8 == nullptr) return kStatusFailure;
  // Needs 8 bytes from the caller, a map of 64 bits. The Ext member below sends the same opcode
  // with a 32-byte buffer, a map of 256 bits.
  return sendDcmd(VX_DCMD_LD_PRESERVED_CACHE_GET, DpBuffer(map8, 8), 0);
}

uint32_t AdapterDataVki::getPreservedCacheVDBitsExt(uint8_t *map32) {
  CTRL_ENTER("getPreservedCacheVDBitsExt");
  if (map32 == nullptr) return kStatusFailure;
  return sendDcmd(VX_DCMD_LD_PRESERVED_CACHE_GET, DpBuffer(map32, 32), 32);
}

uint32_t AdapterDataVki::getSnapDumpInfo(uint8_t *saveCount, uint8_t *delayOcr) {
  CTRL_ENTER("getSnapDumpInfo");
  if (saveCount == nullptr || delayOcr == nullptr) return kStatusFailure;
  VX_SNAPDUMP_PROPERTIES reply = {};
  uint32_t status = sendDcmd(VX_DCMD_CTRL_SNAPDUMP_GET_PROPERTIES, DpBuffer(reply), 0);
  if (status == 0) {
    *saveCount = reply.save_count;
    *delayOcr = reply.delay_ocr;
  }
  appLog(AppLogLevel::INFO, "Exiting AdapterDataVki::getSnapDumpInfo retCode %d",
         static_cast<int>(status));
  return status;
}

// Its own read and write, outside the batched change: the record is read afresh, bytes 0 and
// 3 replaced and the whole record written back.
uint32_t AdapterDataVki::setSnapDumpInfo(uint8_t saveCount, uint8_t delayOcr) {
  CTRL_ENTER("setSnapDumpInfo");
  VX_SNAPDUMP_PROPERTIES record = {};
  uint32_t status = sendDcmd(VX_DCMD_CTRL_SNAPDUMP_GET_PROPERTIES, DpBuffer(record), 0);
  appLog(AppLogLevel::INFO,
         "AdapterDataVki::setSnapDumpInfo Getting snapdump property retCode = %d",
         static_cast<int>(status));
  // Stops before the write: sending the record after a failed read would overwrite the fields this
  // call does not set with whatever the local copy holds.
  if (status != 0) return status;
  record.save_count = saveCount;
  record.delay_ocr = delayOcr;
  status = sendDcmd(VX_DCMD_CTRL_SNAPDUMP_SET_PROPERTIES, DpBuffer(record), 0);
  CTRL_EXIT_RC("setSnapDumpInfo", status);
  return status;
}

uint32_t AdapterDataVki::getSnapDumpHDR(void *buffer, uint32_t length) {
  CTRL_ENTER("getSnapDumpHDR");
  if (buffer == nullptr) return kStatusFailure;
  DcmdMailbox mailbox;
  // Byte 0 selects what the shared opcode returns: 1 here for the header, 2 in getSnapDumpData for
  // the data.
  mailbox.setByte(0, 1);
  return sendDcmd(VX_DCMD_CTRL_SNAPDUMP_GET_DATA, &mailbox, DpBuffer(buffer, length), length);
}

uint32_t AdapterDataVki::getSnapDumpData(void *buffer, uint8_t id, uint32_t offset,
                                         uint32_t length) {
  CTRL_ENTER("getSnapDumpData");
  if (buffer == nullptr) return kStatusFailure;
  DcmdMailbox mailbox;
  mailbox.setByte(0, 2);
  mailbox.setByte(1, id);
  // The offset goes into word 1, clear of bytes 0 and 1, which are already in use.
  mailbox.setWord(1, offset);
  return sendDcmd(VX_DCMD_CTRL_SNAPDUMP_GET_DATA, &mailbox, DpBuffer(buffer, length), length);
}

// Two steps: the first 16 bytes, then the whole list into a new buffer (released by the caller
// with delete[]); the count it holds never passes the ids the buffer holds.
uint32_t AdapterDataVki::getSscdTargetIds(uint8_t **list, uint8_t selector) {
  CTRL_ENTER("getSscdTargetIds");
  if (list == nullptr || !haveVkiProvider()) return kStatusFailure;
  // The helper makes both requests and sets the list; the provider is checked before the
  // controller is addressed.
  const uint32_t status = fetchTargetIdList(getController(), VX_DCMD_LD_SSC_TARGET_IDS_GET, selector, list);
  if (status == 0) CTRL_EXIT("getSscdTargetIds");
  return status;
}

// 0 off, 1 on, 2 silenced, 3 no alarm fitted. A reply outside 0-2 leaves the caller's value
// as it was: the request itself succeeded.
uint32_t AdapterDataVki::getalarmState(uint8_t *state) {
  CTRL_ENTER("getalarmState");
  if (state == nullptr) return kStatusFailure;
  uint8_t reply = 0;
  uint32_t status = sendDcmd(VX_DCMD_CTRL_ALARM_GET, DpBuffer(reply), 0);
  // A controller without an alarm answers with a status of its own, which is reported as a state
  // and as success rather than as an error.
  if (status == kFwNotPresent) {
    *state = VX_ALARM_MISSING;
    return 0;
  }
  if (status != 0) return status;
  // A reply of 7, for example, still returns 0 but writes nothing, so a caller should set *state
  // to a known value beforehand.
  if (reply <= 2) *state = reply;
  CTRL_EXIT("getalarmState");
  return 0;
}
