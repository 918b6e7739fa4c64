// What the commands read of, and do to, the in-house library's adapters: the library's
// version texts, an adapter's controller information and PCI record, its drive and enclosure
// lists and drive records, its configuration pages and the drives' identity data through the
// library's pass-through. Every request goes to the data provider of the adapter's library
// copy (IT type 15 or IR3 type 16); the operations that take (type, ctrlId) take the copy's
// controller id, those that take a Controller find both themselves.
//
// Statuses: 0, the library's status unchanged, or -1 (kStatusSignedFailure) where no provider
// exists or the operation itself refuses. Every length and count read from a reply is bounded
// by the room of the record that holds it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/json.h"
#include "wire/vki/ctrl_prop.h"
#include "wire/vki/vx_ctrl_info.h"
#include "wire/vki/vx_driver_info.h"
#include "wire/vki/vx_encl_list.h"
#include "wire/vki/vx_pd_info.h"
#include "wire/vki/vx_pd_list.h"

class Controller;
class ControllerId;

// The drive list as the library answers it: at most 256 entries.
inline constexpr uint32_t kItPdListSize = 8 + 24 * 256;

class ITUtils {
 public:
  // The IT copy's version ("07.1100.0200.0300"): 0, the library's status, or -1 when the
  // copy is not up.
  static int32_t getItLibraryVersion(std::string *version);
  // The IR3 copy's version ("16.07-0"), the same way.
  static int32_t getIr3LibraryVersion(std::string *version);

  // The adapter's controller information in the firmware's layout, read into a zeroed
  // record: 0, the library's status, or -1 for a controller that is no library adapter.
  static int32_t getTlCtrlInfo(Controller *controller, VX_CTRL_INFO *info);
  // The adapter's PCI record, the same way.
  static int32_t getTlPciInfo(Controller *controller, VX_DRV_PCI_INFO *pci);
  // The adapter reset: the library's status, -1 for a controller that is no library adapter
  // or whose copy is not up.
  static int32_t resetController(Controller *controller);

  // The text of a record's field: up to `room` bytes, ending at the first NUL.
  static std::string fieldText(const char *field, size_t room);

  // --- By (type, library controller id) ---------------------------------------------------

  // The type and the library id of a library adapter: false for any other controller.
  static bool libraryIds(Controller *controller, uint32_t *type, uint32_t *ctrlId);

  // The drive list into `out` (room bytes, at least 32): the header and as many entries as
  // both the reply (at most 256) and the room hold; the count in out is cut to match.
  static int32_t GetPdList(uint32_t type, uint32_t ctrlId, VX_PD_LIST *out, size_t room);
  // The plain enclosure list (4616 bytes, zeroed first); TL_ERR_INVALID_CTRL prints "Invalid
  // controller ID\n".
  static int32_t GetEnclListFunc(uint32_t type, VX_ENCL_LIST *out, uint32_t ctrlId);
  // The extended enclosure list whole: one 40-byte read, and a second of the reported size
  // when it holds more than one enclosure.
  static int32_t GetExtEnclList(uint32_t type, uint32_t ctrlId, std::vector<uint8_t> *out);
  // The controller information, zeroed first; copied out whatever the status.
  static int32_t getTlCtrlInfo(uint32_t type, uint32_t ctrlId, VX_CTRL_INFO *out);
  // The controller properties, read once per adapter and run.
  static int32_t getTlCtrlProp(uint32_t type, uint32_t ctrlId, VX_CTLR_PROP *out);
  // A drive record, read every time; out untouched on failure.
  static int32_t getPdInfo(uint32_t type, uint32_t ctrlId, uint16_t deviceId, VX_PD_INFO *out);
  // The PCI record and the driver record (112 bytes each, zeroed first).
  static int32_t getCtrlPciIds(uint32_t type, uint32_t ctrlId, VX_DRV_PCI_INFO *out);
  static int32_t getDriverInfo(uint32_t type, uint32_t ctrlId, VX_DRV_VERSION_INFO *out);
  // The firmware image's product id (the u16 at 34 of the image header, the header's start
  // uploaded): -1 for an image too short to hold one. *lengthRead, when given, tells whether the image's length
  // was had (a failure after it is the upload's).
  static int32_t getFirmwareProductId(uint32_t type, uint32_t ctrlId, uint16_t *productId,
                                      bool *lengthRead = nullptr);

  // Configuration pages (the firmware-command emulation of the library).
  static int32_t GetManufacturingPage0(uint32_t type, uint32_t ctrlId, uint8_t (&out)[76]);
  static int32_t GetManufacturingPage5(uint32_t type, uint32_t ctrlId, uint8_t (&out)[32]);
  // The PHY count (byte 4 of manufacturing page 5); -1 on every failure.
  static int32_t getNumPhys(uint32_t type, uint32_t ctrlId, uint8_t *count);
  // SAS IO unit page 1 whole.
  static int32_t GetSasIoUnit1(uint32_t type, uint32_t ctrlId, std::vector<uint8_t> *out);
  // Manufacturing pages by number: the length in dwords from a header read (-1 when the
  // header cannot be had); a read of `dwords` with the action (1 current, 6 NVRAM) into *page;
  // the page (a whole number of dwords, header included) written to NVRAM.
  static int32_t getMfgPageLength(uint32_t type, uint32_t ctrlId, uint8_t number,
                                  uint32_t *dwords);
  static int32_t readMfgPage(uint32_t type, uint32_t ctrlId, uint8_t number, uint8_t action,
                             uint32_t dwords, std::vector<uint8_t> *page);
  static int32_t writeMfgPage(uint32_t type, uint32_t ctrlId, uint8_t number,
                              const std::vector<uint8_t> &page);
  static int32_t getBiosPage2(uint32_t type, uint32_t ctrlId, uint8_t (&out)[120]);
  static int32_t getIocPage8(uint32_t type, uint32_t ctrlId, uint8_t (&out)[24]);
  // The host trace buffer sizes of manufacturing page 11, in KB: -1 when the page cannot be
  // had or is too short to hold them.
  static int32_t getHTBInfo(uint32_t type, uint32_t ctrlId, uint32_t *maxSize, uint32_t *minSize,
                            uint32_t *decrementSize);
  static int32_t SetHTBInfo(uint32_t type, uint32_t ctrlId, uint32_t maxSize, uint32_t minSize,
                            uint32_t decrementSize);

  // Pass-through reads. A request that completed with a SCSI status other than GOOD is a
  // failure (the SCSI status is answered).
  // Standard INQUIRY data (interfaces 2 SAS and 5 NVMe) or ATA IDENTIFY DEVICE data (3 SATA):
  // 128 bytes, zero past what the device sent.
  static int32_t readInquiryData(uint32_t type, uint32_t ctrlId, uint32_t interfaceType,
                                 uint16_t deviceId, uint8_t (&out)[128]);
  // Serial number (20) at 0, model (40) at 20, firmware revision (8) at 60 of the ATA identify
  // data, each word's bytes exchanged; no terminator.
  static int32_t getAtaIdentifyStrings(uint32_t type, uint32_t ctrlId, uint16_t interfaceType,
                                       uint16_t deviceId, uint8_t (&out)[68]);
  // The same strings from identify data already read.
  static void ataIdentifyStrings(const uint8_t (&identify)[128], uint8_t (&out)[68]);
  // NVMe Identify Controller data.
  static int32_t getNvmeIdentifyController(uint32_t type, uint32_t ctrlId, uint16_t deviceId,
                                           uint8_t (&out)[4096]);
  // The first 128 bytes of the drive's device identification page (0x83).
  static int32_t FirePDInfo(uint32_t type, uint32_t ctrlId, uint16_t deviceId,
                            uint8_t (&out)[128]);
  // The unit serial number page (0x80): its printable characters, at most 20, trimmed.
  static int32_t readUnitSerialNumber(uint32_t type, uint32_t ctrlId, uint16_t deviceId,
                                      std::string *serial);
  // The drive's world wide name as text ("" when the drive names none).
  static int32_t getDeviceWwnText(uint32_t type, uint32_t ctrlId, const VX_PD_INFO &drive,
                                  std::string *text);

  // Texts.
  // Vendor (0), product (20), revision (40) and vendor-specific (60) texts of a drive record's
  // inquiry data into a 90-byte record: each byte printable or a blank, trailing blanks gone.
  static int32_t GetInquiryData(const VX_PD_INFO &drive, char (&out)[90]);
  // A text of white space only becomes one blank; otherwise trailing white space is cut.
  static void trimTrailingSpaces(std::string *text);
  // Disks and tapes of the enclosure in the drive list; -1 when the list cannot be read.
  static int32_t countPdsInEncl(uint32_t type, uint32_t ctrlId, uint64_t enclDeviceId,
                                uint64_t *counter);

  // What a drive answers of itself, read once for every text a report makes of it: 128
  // bytes of its INQUIRY data (SATA: its IDENTIFY DEVICE data) and, for NVMe, its Identify
  // Controller data, each with the status it was read with (kNotAsked: not read).
  struct DriveIdentity {
    static constexpr int32_t kNotAsked = 0x7FFFFFFF;
    int32_t inquiryStatus = kNotAsked;
    uint8_t inquiry[128] = {};
    int32_t nvmeStatus = kNotAsked;
    uint8_t nvme[4096] = {};
  };

  // The drive's row of the drive tables ("EID:Slt", "DID", "State", "DG", "Size", "Intf",
  // "Med", "SED", "PI", "SeSz", "Model", "Sp"), into `row`. A tape gets no row. The record's
  // status is answered (a row built from a zeroed record on failure); *isEnclosure is set
  // when the device is an enclosure, *enclLogicalId receives its enclosure's logical id.
  static int32_t tlGetPdInfo(uint32_t type, uint32_t ctrlId, uint16_t deviceId, json::Object &row,
                             uint8_t *isEnclosure, uint64_t *enclLogicalId);
  // The same row from a record already read with `status` (zeroed here on failure); what
  // `known` holds of the drive is not asked again.
  static int32_t tlPdRow(uint32_t type, uint32_t ctrlId, uint16_t deviceId, VX_PD_INFO info,
                         int32_t status, json::Object &row, uint8_t *isEnclosure,
                         uint64_t *enclLogicalId, const DriveIdentity *known = nullptr);

  // The drive's model text (NVMe Identify, ATA identify strings or the INQUIRY product, by its
  // interface), from what `known` holds or else asked of the drive; false when the interface
  // gives none.
  static bool tlDriveModel(uint32_t type, uint32_t ctrlId, const VX_PD_INFO &info,
                           std::string *model, const DriveIdentity *known = nullptr);

  // What the detailed reports of one command's drives share: the adapter's controller
  // information and its extended enclosure list, each read at the first report that needs it
  // and kept for the others once read; a failed read fails its report and is asked again by
  // the next.
  struct DetailReads {
    bool infoRead = false;
    VX_CTRL_INFO info;
    bool listRead = false;
    std::vector<uint8_t> list;
  };
  // The detailed report of one drive into `response`: "Drive <path>" (its row), the legend
  // and "Drive <path> - Detailed Information", or "Tape Drive <path>" for a tape of the IT
  // copy. 0 with nothing added for an enclosure device and an IR3 tape; the status of the
  // controller information, the drive record or the extended enclosure list when one fails.
  // `shared` carries what the command's reports read once (null: read for this one);
  // `record`, when given, is the drive's record as the caller read it.
  static int32_t tlPdInfoDetail(Controller *controller, json::Object &response,
                                uint16_t deviceId, DetailReads *shared = nullptr,
                                const VX_PD_INFO *record = nullptr);

  // Tests: forget the properties read so far.
  static void resetForTests();
};

// The value of a hexadecimal text: blanks, an optional 0x, then digits up to the first other
// character; 0 for none.
uint64_t hexToValue(const char *text);
