// PdDataVki: the data object behind one drive (or enclosure device) of a firmware-frame
// controller. It sends the drive-group DCMDs with the device id of its PdIdVki, keeps the
// drive-information replies (fetched on first use; a failed fetch keeps nothing, so the next
// member asks again) and answers the PdData operations from them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/pd_data.h"
#include "model/pd_id.h"

class Adapter;
struct ExtEnclEntry;
class DpParams;
class StpVkiDpParams;

// The room of the message texts the drive members leave for the user.
inline constexpr size_t kPdMessageSize = 128;

class PdDataVki : public PdData {
 public:
  // id: owned; its device id keys every request.
  PdDataVki(Controller *controller, PdIdVki *id);
  ~PdDataVki() override;

#define PD_DATA_DECLARE_OVERRIDE(state, result, name, params, args) result name params override;
  PD_DATA_OPERATIONS(PD_DATA_DECLARE_OVERRIDE)
#undef PD_DATA_DECLARE_OVERRIDE

  // Fetchers of the held replies: 0, the request's status, or 0xFFFFFFFF without an id or
  // memory. A held reply is never fetched again.
  uint32_t getVxPdInfo();
  uint32_t getVxPdDFFInfo();
  uint32_t getSecondaryPdInfo();
  // Drops the held secondary information, so that the next getSecondaryPdInfo reads it anew.
  void dropSecondaryPdInfo() { pdInfoExt_.reset(); }

  // An INQUIRY of drive `deviceId` (the standard data, or with vpd the page) into 256 bytes,
  // zeroed first, with the allocation length given: the request's status (heldDriveRead).
  uint32_t inquiry(uint16_t deviceId, bool vpd, uint8_t page, uint8_t allocation, uint8_t *reply);
  // A SCSI command that only reads the drive (an INQUIRY, an ATA IDENTIFY through the
  // pass-through) into `length` bytes (left as they are when it fails): the request's status. What the drive answered is held
  // while the controller's read generation stands (no write, no wait, no new command), since
  // one report asks some of them more than once (the partner check, the serial number and the
  // raw data all read the standard INQUIRY data or the IDENTIFY data).
  uint32_t heldDriveRead(uint16_t deviceId, const uint8_t *cdb, uint8_t cdbLength, uint8_t *data,
                         uint32_t length);

  const PdIdVki *pdId() const { return pdId_; }
  const VX_PD_INFO *heldPdInfo() const { return pdInfo_.get(); }
  const VX_PD_INFO_EXT *heldPdInfoExt() const { return pdInfoExt_.get(); }
  const VX_PD_SMART_INFO *heldSmartInfo() const { return pdSmartInfo_.get(); }

  // The controller's Adapter facade through its RAID manager: 0, or 0xFFFFFFFF with null.
  uint32_t getAdapter(Adapter **adapter);

  // Where the drive sits in the configuration: its drive group (counting the groups without
  // EPD drives), span (the array's place in the group) and arm (its place in the array).
  // With `regular` 0 (an enhanced RAID 1E layout) only the group is written. 0 when the
  // drive was found, else 255 or a status.
  uint32_t getPdConfigInfo(uint8_t *dg, uint8_t *span, uint8_t *arm, uint8_t *regular);

  // Validation (pd_checks.cpp). Whether the firmware validates drive operations (supported
  // is cleared first); when it does, the validation word is fetched anew. Status form.
  uint32_t doesFWSupportPdValidation(uint8_t *supported);
  // False when the validation query fails or the firmware does not validate.
  bool isSMARTSupported();
  uint32_t validationWord() const { return validationWord_; }

  // Identity (pd_identity.cpp). Texts from the drive keep 0x20-0x7E; every bound below is
  // the room of the caller's buffer.
  // Serial number (20), model number (40) and firmware revision (8) of the ATA identify
  // data, byte pairs swapped, into 68 bytes without terminator; length = 68.
  uint32_t getSATAPDRevision(char *text, uint8_t *length);
  // The unit serial page through the in-house library, into 32 bytes; 0 and the empty text
  // on controllers the library does not drive.
  uint32_t tlReadUnitSerialPage(char *serial);
  // The release number of vendor page 0xC0 into 32 bytes, "N/A" when the drive lacks it;
  // the status of the last INQUIRY.
  uint32_t getSASDriveInqInfo(char *text);
  // 1 when the drive lists the VPD page, else 0 (also when it cannot be asked).
  uint8_t isDrivePageSupported(uint8_t page);
  // The world-wide name from the identification page image of the drive information, into
  // size bytes; the text is left as it was for an interface without one. Status of the fetch.
  uint32_t getWWN(char *text, size_t size);
  // The NAND vendor named by the letter after the first '-' of the product text (vendor of
  // at least 8 bytes, left unchanged for an unknown letter): 1 when there is a '-', else 0.
  uint32_t getPdNandVendor(char *vendor, const char *product);
  // NVMe Identify Controller into 4096 bytes.
  uint32_t getNVMeIdentityData(uint8_t *identify);
  // LOG SENSE page 0x35 of the given device into 158 bytes; the status's low byte.
  uint8_t getSasSataBridgeVersion(uint8_t *buffer, uint16_t deviceId);

  // Connectors (pd_connectors.cpp). The names of the controller connectors whose PHYs (or,
  // for NVMe drives, PCIe lanes) serve the port, joined by "& ", each followed by a blank,
  // then "x<width>" unless noWidth; into size bytes. 0, or the adapter's status.
  uint32_t getConnectorName(uint8_t port, char *name, size_t size, uint8_t noWidth);
  // The two connector names in order ("%s & %s"), or the non-empty one, into size bytes.
  static uint32_t sortConName(const char *first, const char *second, char *out, size_t size);
  // The decimal number from the first digit of the text: 0, or 1 with -1 when it has none.
  static uint32_t splitConnectorName(const char *text, uint32_t *number);

  // The detailed report (pd_detail.cpp, pd_detail_sections.cpp). Each section appends its
  // members to the object it is given; the enclosure entry is the drive's entry of the
  // controller's enclosure table (null when it has none). 0, or the status that ends the
  // report.
  uint32_t buildStateSection(json::Object &section, Adapter *adapter);
  uint32_t buildDeviceAttributes(json::Object &section, Adapter *adapter,
                                 const ExtEnclEntry *enclosure);
  uint32_t buildPoliciesSettings(json::Object &section, Adapter *adapter,
                                 const ExtEnclEntry *enclosure);
  uint32_t buildTapeReport(json::Object &tape);
  // The first 128 bytes of the drive's identify (native SATA) or standard INQUIRY data, each
  // as "%02x ": 0 with the text (empty when the drive does not answer), or 0xFFFFFFFF without
  // a firmware-frame data provider.
  uint32_t inquiryDataText(std::string *text);
  // The drive's name in the reports: "/c%d/e%d/s%d", or "/c%d/s%d" outside any enclosure.
  std::string driveName();

  // Health (pd_health.cpp). The last self-test results page (LOG SENSE page 0x10) and the
  // cumulative temperature page (page 0x0D), 32 bytes each: the request's status, whole.
  uint32_t getSASPdPOH(uint8_t *page);
  uint32_t getPdTemparatureData(uint8_t *page);
  // SMART READ DATA of a SATA drive through the SATA pass-through, 512 bytes.
  uint32_t smartReadData(uint8_t *data);

  // SMART and SCT exchanges of a SATA drive (pd_counters.cpp). One SMART command (kind 0 READ
  // DATA, 1 READ THRESHOLDS, 2 READ LOG, 4 WRITE LOG; selector 1 the SCT data log 0xE1, else
  // the SCT command log 0xE0): the drive information's status, else 0 or 1.
  uint32_t HandleSmartCommand(uint8_t kind, uint8_t selector, uint8_t *data, uint32_t length);
  // The SCT status read (its data dropped): 0 or 1.
  uint32_t SmartGetCommandStatus(uint32_t unused);
  // An SCT command written, or its data read, then the status: 0 or 1.
  uint32_t SSDSmartSendCommand(uint8_t *data, uint32_t length);
  uint32_t SSDSmartReadData(uint8_t *data, uint32_t length);
  // The vendor identify data (512 bytes): 0 or 1.
  uint32_t DiagIdentify(uint8_t *data);
  // The vendor block query over a 22-byte record (words at 8, 10, 12, 14, 16, 20; the answer
  // replaces the word at 16): 0 with the result code 0xA000, 0xA001 or 0xA002, else 1.
  uint32_t GetBlockInfo(uint32_t unused, uint8_t *record, uint16_t *result);
  // A SATA pass-through request the caller owns, or null: the library's pass-through record
  // for an IT library adapter, a frame (command 8) otherwise; the FIS is cut to 20 bytes.
  DpParams *createStpRequest(uint8_t target, uint32_t unused, const uint8_t *fis,
                                   uint32_t fisLength, uint8_t *replyFis, uint32_t dataLength,
                                   uint8_t *data, uint8_t direction, uint32_t transferWord);
  // The longest a self-test is waited for before it counts as failed, and the pause between
  // two looks at it.
  static constexpr uint32_t kSelfTestWaitLimitMs = 5 * 60 * 1000;
  static constexpr uint32_t kSelfTestPollMs = 3500;

  // Sectors (pd_sectors.cpp). count blocks from firstBlock, one READ(10) each, into buffer
  // (size bytes; a request that does not fit it is refused with 0xFFFFFFFF before anything is
  // sent). 0, the drive information's status, or the status of the first failing read.
  uint32_t readSector(uint8_t *buffer, size_t size, uint32_t firstBlock, int32_t count);
  // REQUEST SENSE to the target: key, code and qualifier of the reply. On failure the message
  // (kPdMessageSize bytes) says so and the status is returned whole.
  uint32_t requestSenseData(uint8_t target, uint8_t *key, uint8_t *asc, uint8_t *ascq,
                            char *message);

  // Partner drives and enclosures (pd_partner.cpp): the texts their INQUIRY or identify data
  // are compared with.
  static bool isPartnerDriveVendor(const char *vendor);
  static bool isPartnerDriveModel(const char *name);
  static bool isPartnerEnclosure(const char *vendor, const char *product);

  // White-space trimming in place; a null text is returned as it is. rtrim never clears the
  // first character, so an all-blank text keeps one blank; trim (rtrim, then ltrim) of an
  // all-blank or empty text gives the empty text.
  static char *ltrim(char *text);
  static char *rtrim(char *text);
  static char *trim(char *text);

  // A size in KB as sizeKBToString writes it, split into its number and the first two
  // characters of its unit.
  static uint32_t getSizeAndUnit(uint64_t sizeKB, double *value, uint16_t *unit);

 private:
  template <class Record>
  uint32_t fetch(std::unique_ptr<Record> &held, uint32_t opcode);
  // The getter pattern: fetch the drive information, store value(info) in out, log it.
  template <class Out, class Value>
  uint32_t answer(const char *name, Out *out, Value value, bool logged = true);
  uint16_t loggedId() const;
  // The drive row's state word of a firmware state (held drive information).
  const char *stateText(uint16_t state);

  PdIdVki *pdId_;
  std::unique_ptr<VX_PD_INFO> pdInfo_;
  std::unique_ptr<VX_PD_INFO_EXT> pdInfoExt_;
  std::unique_ptr<VX_PD_SMART_INFO> pdSmartInfo_;
  struct HeldRead {
    uint16_t deviceId;
    std::vector<uint8_t> cdb;
    std::vector<uint8_t> bytes;
  };
  std::vector<HeldRead> heldReads_;
  uint64_t heldReadsGeneration_ = 0;
  uint32_t validationWord_ = 0;
  uint16_t frnFwState_ = 0xFFFF;
  uint8_t seqNumZero_ = 0;
};
