// ShowSystemCp: the "show" that names no controller. Four forms, told apart by the options in
// this order:
//
//   show ctrlcount      the number of controllers
//   show all            the system information, one overview row per RAID controller and the
//                       drives that need attention
//   show file=<image>   the component versions read out of an image file
//   show                the system information and the overview rows
//
// The processor discovers the controllers itself (it runs without one), prints its own result
// documents and owns the command-layer controllers it was given. Its status block keeps the
// first failure met (the host queries, a controller's row, the drive lists), so a later row
// that works never turns a dropped row into success; a command whose block says "Failure"
// never exits 0.
//
// The image inspection reads the file whole into one buffer and hands every reader the same
// read-only view of it (commands/firmware/image_view.h). Image files are untrusted: every
// offset, length and count read from one is used only where its bytes lie inside the file;
// walks whose step is 0 or that come back to a header end; version texts are cut to 49
// characters. Controller packages are listed component by component; IT firmware images and
// complete IT flash images go to the IT reading (show_system_it_image.cpp).
#pragma once

#include <cstdint>
#include <string>

#include "commands/firmware/image_handler.h"
#include "commands/firmware/image_view.h"
#include "core/json.h"
#include "core/list.h"
#include "wire/vki/vx_driver_info.h"
#include "dispatch/root_cp.h"

class CmdObject;
class Controller;
class CpController;
class PhysicalDevice;

class ShowSystemCp : public VWCliRootCp {
 public:
  ShowSystemCp();
  ~ShowSystemCp() override;

  // A new processor for kind 0 (no controller), else null.
  static CommandProcessor *create(uint16_t kind);
  // {14}.
  static ArrayList<unsigned short> *getSubTokenIdList();

  // 0 for a clean run; 250 when a controller answered busy (nothing is printed); the file
  // form's result; a failure whenever the printed status is "Failure".
  int32_t process(CpController *controller, CmdObject *command) override;

  // --- The system view -------------------------------------------------------------------
  int32_t PrintCtrlCount(uint32_t count);
  int32_t ShowSystemSummary(uint32_t count);
  int32_t ShwSystemOverview(uint32_t count);
  // "CLI Version" and "Operating system".
  static void getHeadline(json::Object &object);
  // "Number of Controllers", "Host Name", "Operating System ", and the two library versions
  // when their copies answer: 0, or the status of the first host query that failed (the
  // host members after it are left out).
  int32_t getBasicSystemInfo(uint32_t count, json::Object &object);
  // The library copies' version texts: 0, the library's status, or -1 when the copy is not
  // up. A failure the IR3 copy answers is reported on standard output.
  static int32_t getTLITVersion(std::string &version);
  static int32_t getTLIR3Version(std::string &version);
  // {"Controller N": [drive rows]} for each RAID controller with drives that need attention:
  // 0, or the first failing drive list's status (which ends the walk).
  int32_t GetNAPdInfo(json::Object &object);
  int32_t getNAPdRows(CpController *controller, json::Array &table);
  // By enclosure device id, then slot.
  static int comparePdBySlot(const void *a, const void *b);
  // The six lines of the overview table's legend, in the wording in use.
  static std::string getOverviewLegend();

  // --- The overview rows -----------------------------------------------------------------
  // One row appended to the table: a RAID row for kind 7, an IT row for a library adapter;
  // the row's status; a row that fails is not appended.
  int32_t GetBasicCtrlInfo(uint16_t kind, CpController *controller, json::Array &table);
  // The RAID row: 0, or the status of the first read that failed (-1 without a RAID model).
  int32_t GetCtrlInfo(CpController *controller, json::Object &row);
  // The IT row (model, chip and revision, PCI ids and address): always 0; what cannot be
  // read is shown from a zeroed record.
  int32_t GetITCtrlInfo(CpController *controller, json::Object &row);
  // The adapter's PCI record into a zeroed record; a failure is only logged.
  static void getITPciInfo(Controller *controller, VX_DRV_PCI_INFO *record);
  // "  <chip>(<revision>)" of a device id and the record's two revision characters.
  static std::string adapterTypeText(uint16_t deviceId, const char *revision);

  // --- The image inspection --------------------------------------------------------------
  int32_t ShowFirmwareImage(CmdObject *command);
  // The region-header scan over the whole file: the number of headers (0 to 64).
  uint32_t getFlashHeadersInMem();
  // 0 when the file starts as a signed image or with the MPI 2.6 signature words.
  static int32_t CheckSignatureFields(const ImageView &image);
  static bool isSignedImage(const ImageView &image);
  // Whether the file goes to the IT reading.
  bool isITFirmware(const ImageView &image, uint32_t headerCount);
  // "VVVV_DDDD_SSSS_IIII" of the boot-record region that starts at the offset.
  static std::string getSbrPnpId(const ImageView &image, uint64_t regionStart);

  // --- The IT reading --------------------------------------------------------------------
  // Reads and prints the IT image: 0 for a recognised IT image, -1 for "Unknown file".
  int32_t readITImageContents(const ImageView &image);
  // The kind of the leading header: 1 or 0 for an MPI 2.6 firmware header (1 when its flag
  // word is 0), 3 a signed boot block, 2 a signed application, -1 none, -3 a limit below 256.
  static int32_t getImageHeaderType(const ImageView &image, uint32_t sizeLimit);
  // 0 and the NVDATA version and ids when the image's extended headers hold an NVDATA image
  // (the image read `base` bytes into the file), else -1.
  static int32_t checkITNVDATASignature(const ImageView &image, uint32_t *version, uint16_t *id1,
                                        uint16_t *id2, uint16_t *id3, uint16_t *id4,
                                        uint64_t base);
  // The complete-flash test: in layout-only mode whether a flash layout is there (into
  // *layoutPresent too); else whether the layout matching the file's size describes it, its
  // regions read.
  uint8_t isCompleteFlashImage(const ImageView &image, uint8_t *layoutPresent, bool layoutOnly);
  void readFWVersionFromFlash(const ImageView &image, uint64_t regionOffset);
  void readNVDATAVersionFromFlash(const ImageView &image, uint64_t regionOffset,
                                  uint64_t regionSize, uint64_t base);
  void readBIOSVersionFromFlash(const ImageView &image, uint64_t regionOffset,
                                uint64_t regionSize, uint64_t base);
  // "Status Code", "Status", "Description" (always the text), "Object Information".
  static void buildStatusObject(int32_t status, const std::string &description,
                                const json::Object &info, json::Object &target);

  // One option ROM of a complete flash image.
  struct OpRom {
    uint32_t codeType = 0;
    bool present = false;
    std::string name;
    std::string version;
  };

  // What the IT reading found.
  struct ItImage {
    uint8_t bootBlockVerified = 0;
    uint8_t firmwareVerified = 0;
    uint8_t checksumValid = 1;
    uint8_t nvdataFound = 0;
    uint8_t itFirmwareImage = 0;
    uint8_t completeFlash = 0;
    std::string firmwareVersion;
    std::string nvdataVersion;
    std::string packageVersion;
    std::string pnpId;
    OpRom opRoms[3];
  };
  const ItImage &itImage() const { return it_; }

 private:
  // The first failure of the system view and its text.
  struct FirstFailure {
    int32_t status = 0;
    std::string text;
    void note(int32_t failure, const std::string &why) {
      if (status == 0 && failure != 0) {
        status = failure;
        text = why;
      }
    }
  };

  // Prints the headline, the status block of `failure` and the response: the command's result.
  int32_t printSystemView(const FirstFailure &failure, const json::Object &response);
  // The rows of every controller: RAID rows into `raid`, IT rows into `it`; answers whether
  // a RAID controller was met.
  bool addRows(json::Array &raid, json::Array &it, FirstFailure &failure);
  // The overview tables that have rows, then the legend after them: when the RAID table has
  // rows, or (itLegend) when the IT table has.
  static void addOverview(json::Array raid, json::Array it, bool itLegend,
                          json::Object &response);
  // The headline and the status block of -1 and the text, printed without a response: -1.
  int32_t refuseImage(const std::string &text);
  // The NVDATA version and PnP texts of what checkITNVDATASignature found.
  void noteNvdata(uint32_t version, const uint16_t (&ids)[4]);
  // The firmware image of a flash region: where it starts, signed or unsigned; false when its
  // header does not lie inside the file or is not a firmware image.
  bool regionFirmware(const ImageView &image, uint64_t regionOffset, uint64_t *at) const;

  ArrayList<CpController *> *controllers_ = nullptr;
  PhysicalDevice *attentionDrive_ = nullptr;
  ImageHandler file_;
  ItImage it_;
};
