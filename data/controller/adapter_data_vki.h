// AdapterDataVki: the controller-data object of one firmware-frame controller. It sends the
// controller-level DCMDs, keeps the replies that do not change during a command (fetched once,
// on first use), and answers the operations of AdapterData from them.
//
// Caches: a held record is a heap copy of exactly the record's size; a failed fetch keeps
// nothing, so the next use asks again. Records that follow running operations (patrol-read
// properties, event-log information, allowed operations, image lists) are read on every use.
//
// Batched changes: begin...Update makes sure the record is held, setters change the held copy
// and mark it changed, end...Update writes it back in one request when it was changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include "model/adapter_data.h"
#include "wire/vki/ctrl_bbu.h"
#include "wire/vki/ctrl_bios.h"
#include "wire/vki/ctrl_mfc.h"
#include "wire/vki/ctrl_prop.h"
#include "wire/vki/ctrl_queries.h"
#include "wire/vki/ctrl_sas.h"
#include "wire/vki/ctrl_sched.h"
#include "wire/vki/vx_ctrl_info.h"
#include "wire/vki/vx_driver_info.h"

struct DpBuffer;

// How a getter's exiting trace line reads.
enum class CtrlExitLine { Plain, WithStatus, None };

// The 12 mailbox bytes of a DCMD, as the request carries them and as the completed request
// hands them back.
struct DcmdMailbox {
  uint8_t bytes[12] = {};

  void setByte(unsigned index, uint8_t value) { bytes[index % 12] = value; }
  void setWord(unsigned index, uint32_t value);
  uint32_t word(unsigned index) const;
};

// A record held by the object: null, or a zero-filled heap copy of T.
template <class T>
class HeldRecord {
 public:
  bool held() const { return record_ != nullptr; }
  T *get() const { return record_.get(); }
  T *operator->() const { return record_.get(); }
  // Allocates a zeroed record; false when memory runs out.
  bool allocate() {
    record_.reset(new (std::nothrow) T());
    return record_ != nullptr;
  }
  void release() { record_.reset(); }

 private:
  std::unique_ptr<T> record_;
};

// An image list read with VX_DCMD_CTRL_FLASH_IMAGE_INFO_GET: the header and `count` entries.
class ImageList {
 public:
  // Room for at most this many entries; a larger firmware count is cut to it.
  static constexpr uint32_t kMaxEntries = 64;

  bool held() const { return bytes_ != nullptr; }
  uint32_t count() const { return count_; }
  // Entry i (below count()).
  const VX_IMAGE_COMPONENT &entry(uint32_t i) const;
  bool allocate(uint32_t count);
  void release();
  uint8_t *bytes() const { return bytes_.get(); }
  uint32_t size() const { return static_cast<uint32_t>(8 + sizeof(VX_IMAGE_COMPONENT) * count_); }

 private:
  std::unique_ptr<uint8_t[]> bytes_;
  uint32_t count_ = 0;
};

class AdapterDataVki : public AdapterData {
 public:
  explicit AdapterDataVki(Controller *controller);
  ~AdapterDataVki() override;

#define ADAPTER_DATA_VKI_DECLARE(state, result, name, params, args) result name params override;
  ADAPTER_DATA_OPERATIONS(ADAPTER_DATA_VKI_DECLARE)
#undef ADAPTER_DATA_VKI_DECLARE

  // Fetch-once fetchers: 0, or the status of the failed request (nothing is then held).
  uint32_t getCtlrInfo();
  uint32_t getVxCtlrProp();
  uint32_t getBIOSData();
  uint32_t getMFCdata();
  uint32_t getBatteryInfo();
  uint32_t getBatteryCapacityInfo();
  uint32_t getBatteryDesignInfo();
  uint32_t getBBUProperties();
  uint32_t getMuxInfo();
  uint32_t getConnectors();
  uint32_t getAllPhyConnections();
  // The consistency-check schedule in the form the controller uses, fetched once.
  uint32_t getCcScProperties();
  // Write the held form of the patrol-read properties or the schedule back: the request's
  // status, 1 when no form is held.
  uint32_t setPrProperties();
  uint32_t setCcScProperties();

  // Read again on every call.
  uint32_t getPrProperties();
  uint32_t getConfigAllowedOps();
  uint32_t getFlashImageInfo();
  uint32_t getCcScStatus(VX_CC_STATUS *status);
  uint32_t getPrStatus(VX_PR_STATUS *status);
  uint32_t getCtrlTime(VX_CTRL_TIME *time);
  uint32_t getConfigPageHeader(uint8_t pageType, uint8_t extPageType, uint8_t pageNumber,
                               uint32_t pageAddress, uint32_t *header);

  // The local calendar time of 2000-01-01 00:00:00 (daylight saving off), the base of the
  // controller's clock.
  static time_t y2kTime();
  // The local zone's daylight-saving bias in seconds (3600, or 0 without daylight saving).
  static int32_t getdstInSec();
  // The local calendar time of a controller time (seconds since y2kTime), shifted back by the
  // daylight-saving bias when it falls in daylight saving time.
  static std::tm firmwareTimeToLocal(uint32_t seconds);
  // Text of a PHY link-speed code.
  static const char *GetSASPhyLinkSpeed(uint8_t code);
  // The report label of a firmware image component ("APP" -> "Firmware Version"), or null.
  static const char *imageComponentLabel(const char (&name)[8]);
  // Sets "Policy", "Current", "Default" of a "Policies Table" row, in that order.
  static void addPolicyRow(const std::string &name, const std::string &current,
                           const std::string &defaultValue, json::Object &row);

  // Views of the held records for the report builders (null when not held).
  const VX_CTRL_INFO *ctrlInfo() const { return ctrlInfo_.get(); }
  const VX_CTLR_PROP *ctlrProp() const { return ctlrProp_.get(); }
  const VX_BIOS_DATA *biosData() const { return biosData_.get(); }
  const VX_MFC_DEFAULTS *mfcDefaults() const { return mfcDefaults_.get(); }
  const VX_BBU_STATUS *bbuStatus() const { return bbuStatus_.get(); }
  const VX_BBU_PROPERTIES *bbuProperties() const { return bbuProperties_.get(); }
  const VX_SAS_PHY_CONNECTIONS *phyConnections() const { return phyConnections_.get(); }
  const ImageList &activeImages() const { return activeImages_; }
  const ImageList &backupImages() const { return backupImages_; }
  const ImageList &pendingImages() const { return pendingImages_; }
  uint32_t pendingImageCount() const { return pendingImageCount_; }
  uint32_t configAllowedOps() const { return configAllowedOps_; }

  // The fields both forms of a schedule record share, from the form held; false when none is.
  struct ScheduleFields {
    uint8_t mode;
    uint8_t maxConcurrent;
    uint8_t epdSsdStatus; // patrol read only
    uint32_t start;
    uint32_t period;
  };
  bool ccView(ScheduleFields *fields) const;
  bool prView(ScheduleFields *fields) const;

 protected:
  // One DCMD to this object's controller; the mailbox comes back as the completed request
  // holds it. length 0 asks for the opcode's default length.
  uint32_t sendDcmd(uint32_t opcode, DcmdMailbox *mailbox, const DpBuffer &data, uint32_t length);
  uint32_t sendDcmd(uint32_t opcode, const DpBuffer &data, uint32_t length = 0);
  // One lock-key request carrying the text in a wiped VX_LOCK_KEY (mailbox byte 0 = flag).
  uint32_t sendLockKey(uint32_t opcode, const std::string &key, uint8_t flag);

  // VX_DCMD_CTRL_AEC_SET with the three mailbox words; the word 2 the controller answers.
  uint32_t sendAec(uint32_t operation, uint32_t word1, uint32_t word2, uint32_t *echoedWord2);
  uint32_t changeAecMask(const char *name, uint32_t operation, int32_t mask, uint8_t value);

  // Whether a firmware-frame data provider exists (pass-through and OEM queries need one).
  static bool haveVkiProvider();

  // The patrol-read record in the form held: the short form's view or the long form's.
  bool prShortHeld() const { return prShort_.held(); }
  bool ccShortHeld() const { return ccShort_.held(); }

  // Held records (see the member table of the class comment).
  HeldRecord<VX_CTLR_PROP> ctlrProp_;
  HeldRecord<VX_EVT_LOG_INFO> eventLogInfo_;
  HeldRecord<VX_BIOS_DATA> biosData_;
  ImageList activeImages_;
  ImageList backupImages_;
  ImageList pendingImages_;
  HeldRecord<VX_CTRL_INFO> ctrlInfo_;
  HeldRecord<VX_BBU_STATUS> bbuStatus_;
  HeldRecord<VX_BBU_CAPACITY_INFO> bbuCapacity_;
  HeldRecord<VX_BBU_DESIGN_INFO> bbuDesign_;
  HeldRecord<VX_BBU_PROPERTIES> bbuProperties_;
  HeldRecord<VX_MFC_DEFAULTS> mfcDefaults_;
  HeldRecord<VX_PR_PROPERTIES> prLong_;
  HeldRecord<VX_PR_PROPERTIES_SHORT> prShort_;
  uint32_t configAllowedOps_ = 0;
  HeldRecord<VX_SAS_MUX_INFO> muxInfo_;
  HeldRecord<VX_SAS_CONNECTORS> connectors_;
  HeldRecord<VX_CC_SCHEDULE> ccLong_;
  HeldRecord<VX_CC_SCHEDULE_SHORT> ccShort_;
  HeldRecord<VX_SAS_PHY_CONNECTIONS> phyConnections_;
  uint8_t propertiesChanged_ = 0;
  uint8_t muxChanged_ = 0;
  uint8_t biosChanged_ = 0;
  uint32_t pendingImageCount_ = 0;
  char bbuDeviceName_[sizeof(VX_BBU_DESIGN_INFO::device_name) + 1] = {};
  // Scratch text for row labels built by the report builders.
  char labelBuffer_[100] = {};

 private:
  template <class T>
  uint32_t fetchOnce(const char *name, HeldRecord<T> &cache, uint32_t opcode);
  uint32_t readImageList(uint8_t selector, ImageList *list, bool keepEmpty, uint32_t *queryStatus);
  uint32_t configChangeAllowed(const char *name, unsigned bit, uint8_t *flag);
  bool hasPersonality(uint8_t bits);
  uint32_t readPhyPage1(uint32_t phy, uint8_t *page, bool mpi2);
  uint32_t sendConfigPage(uint8_t *record, uint32_t size);
  uint32_t getVersionOf(const char *name, const char *prefix, size_t prefixLength,
                        std::string *version);
  // The batched-setter pattern: make sure the record is held, change(record, value), mark it
  // changed; the fetch's status when it cannot be held.
  uint32_t changeProperties(const char *name, void (*change)(VX_CTLR_PROP &, uint32_t),
                            uint32_t value);
  uint32_t changeBiosData(const char *name, void (*change)(VX_BIOS_DATA &, uint32_t),
                          uint32_t value);

 protected:
  // The getter pattern over one held record: trace, fetch, answer the fetch's status on
  // failure, else store compute(record) and answer 0. A null output is refused.
  template <class Record, class Out, class Compute>
  uint32_t answer(const char *name, uint32_t (AdapterDataVki::*fetch)(),
                  const HeldRecord<Record> &cache, Out *out, Compute compute,
                  CtrlExitLine exitLine = CtrlExitLine::Plain);
  // One fresh read of a record into the caller's copy (zeroed first), with its trace lines.
  template <class Record>
  uint32_t readRecord(const char *name, uint32_t opcode, Record *record);
  // A setter of the batched change of the controller properties: makes sure they are held
  // (answering the fetch status, nothing changed, when they cannot be), applies change to
  // the held copy, marks it changed and answers 0. It sends nothing: endCtlrPropUpdate writes
  // the record, once for every setter called since beginCtlrPropUpdate.
  template <class Change>
  uint32_t changeProperties(const char *name, Change change);
  template <class Out, class Compute>
  uint32_t answerFromInfo(const char *name, Out *out, Compute compute,
                          CtrlExitLine exitLine = CtrlExitLine::Plain) {
    return answer(name, &AdapterDataVki::getCtlrInfo, ctrlInfo_, out, compute, exitLine);
  }

  // The battery module, links and lanes. A fresh read of a reply the caller sizes: the buffer
  // zeroed, then one request with that length; kStatusFailure, nothing sent, without a buffer
  // or room in it.
  uint32_t readSized(const char *name, uint32_t opcode, uint8_t *buffer, uint32_t size);
  // A request with no data whose mailbox holds two bytes (bytes 0 and 1).
  uint32_t sendTwoBytes(const char *name, uint32_t opcode, uint8_t byte0, uint8_t byte1);
};
