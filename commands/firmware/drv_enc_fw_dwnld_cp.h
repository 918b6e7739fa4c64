// DrvOrEncFWDwnldCp: microcode for the drives and enclosures behind a firmware-frame RAID
// controller.
//
//   /cx[/ex]/sy download src=<file> [mode=5|7] [parallel [force]]   drives, one by one or all
//   /cx[/ex]/sy download src=<file> mode=e offline [activatenow [delay=n]]   staged: store
//   /cx[/ex]/sy download mode=f offline [delay=n]                           staged: activate
//   /cx/ex download src=<file> [forceactivate]                            enclosures
//   /cx[/ex]/sy download status                                           parallel progress
//
// The controller frames a download with its own requests (prepare, offline enable, status);
// the bytes go to the device in pass-through frames: WRITE BUFFER (modes 05, 07, 0E, 0F) for
// SAS devices, ATA PASS-THROUGH(12) DOWNLOAD MICROCODE for SATA drives. Every field those
// frames carry is narrow (an 8-bit target, an 8-bit transfer count, 24-bit SCSI offsets and
// lengths, 16-bit ATA block fields), so an image or a device that does not fit them is refused
// before any request instead of being sent with wrapped values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/json.h"
#include "core/list.h"
#include "dispatch/root_cp.h"
#include "wire/scsi/cdb.h"

class Adapter;
class CmdObject;
class CpController;
class KeyValueList;
class PhysicalDevice;
class FileHandle;
struct VX_ENCL_LIST;

class DrvOrEncFWDwnldCp : public kit::RaidProcessor<DrvOrEncFWDwnldCp, TOKEN_CPID_PD_FW_DOWNLOAD> {
 public:
  static constexpr uint32_t kChunkBytes = 32768;
  static constexpr uint32_t kBlockBytes = 512;
  static constexpr uint32_t kRetrySeconds = 30;
  static constexpr uint32_t kNotAllowedAnswers = 10;
  static constexpr uint32_t kPrepareAttempts = 11;
  static constexpr uint32_t kPrepareRecordBytes = 1032;
  static constexpr uint32_t kStatusRecordBytes = 16928;
  // The operation a download's status block names ("Firmware Download Failed.").
  static constexpr const char *kOperationName = "Firmware Download";
  // The command's modes E and F: WRITE BUFFER's deferred download and activation.
  static constexpr uint8_t kModeE = scsi::kWriteBufferOffsetsDefer;
  static constexpr uint8_t kModeF = scsi::kWriteBufferActivate;
  static constexpr uint32_t kDefaultDelay = 15;

  struct DeviceStatus {
    uint16_t deviceId;
    uint8_t status;
  };

  DrvOrEncFWDwnldCp();
  ~DrvOrEncFWDwnldCp() override;

  int32_t process(CpController *controller, CmdObject *command) override;

  int32_t DisplayFWDwnloadStatus(CpController *controller, ArrayList<PhysicalDevice *> *drives);
  int32_t sendEnableOfflineCmd(CpController *controller, uint8_t flag);
  int32_t ModeEPdFwDownload(CpController *controller, uint16_t deviceId, const std::string &path,
                            uint8_t interfaceCode, std::string *message);
  int32_t ModeFPdFwdownLoad(CpController *controller, uint16_t deviceId, uint8_t interfaceCode,
                            std::string *message);

  // --- Encodings, pure -----------------------------------------------------------------
  // The number of transfers the prepare record announces.
  static uint32_t transferCount(uint32_t size, uint8_t mode, bool forceActivate);
  // Null when an image of size bytes fits the frames of the mode (and, for a SATA drive,
  // the ATA fields), else the refusal.
  static const char *imageFitProblem(uint32_t size, uint8_t mode, bool sata, bool forceActivate);
  // Null when the bytes can be a whole microcode: a header with its magic and a length the
  // bytes hold; else the refusal. For a road whose devices cannot tell where a transfer in
  // pieces ends, so that a file cut short is never sent to be taken half.
  // Whole means all of it holds: the body sums to the checksum, a revision is named and only
  // the padding of one block follows.
  static const char *microcodeProblem(const std::vector<uint8_t> &bytes);
  // Whether the microcode is for the drive whose INQUIRY product field (16 bytes) is given;
  // call only after microcodeProblem answered null.
  static bool microcodeFitsProduct(const std::vector<uint8_t> &bytes, const uint8_t *product);
  // The revision the microcode's header says it brings, as a drive's INQUIRY data shows it
  // (four characters, blank-padded); call only after microcodeProblem answered null.
  static std::string microcodeRevision(const std::vector<uint8_t> &bytes);
  // A chunk at offset with length bytes (mode 0x07 or 0x0E; SATA: ATA PASS-THROUGH(12)
  // features 0x03, the length a whole number of blocks). Answers the CDB length.
  static uint8_t chunkCdb(bool sata, uint8_t mode, uint32_t offset, uint32_t length,
                          uint8_t (&cdb)[16]);
  // The one-shot mode 5 transfer of a file of size bytes, padded bytes sent.
  static uint8_t mode5Cdb(bool sata, uint32_t size, uint32_t padded, uint8_t (&cdb)[16]);
  static uint8_t activationCdb(uint8_t (&cdb)[16]);
  static uint8_t inquiryCdb(uint8_t (&cdb)[16]);

  const DeviceStatus *getStatusList() const { return statusList_; }
  uint32_t getStatusCount() const { return statusCount_; }

 private:
  // What the command asks for, read once.
  struct Request {
    std::string path;
    uint8_t mode = 7;          // 5, 7, kModeE or kModeF
    bool defaultMode = false;  // no mode given: mode 7 that may fall back to mode 5
    uint32_t delay = kDefaultDelay;
    bool activateNow = false;
    bool forceActivate = false;
    bool force = false;
  };
  // A drive or enclosure a download goes to.
  struct Target {
    std::string path;
    uint16_t deviceId = 0;
    uint8_t interfaceCode = 0;
    bool sata() const { return interfaceCode == kSataInterface; }
  };
  // What is prepared: one device's download, or the parallel update of the drives.
  struct Preparation {
    bool parallel = false;
    uint16_t deviceId = 0;
    uint8_t force = 0;
  };
  static constexpr uint8_t kSataInterface = 3;
  static constexpr uint16_t kMaxTarget = 0xFF;  // the pass-through target is one byte
  static constexpr char kEmptyFileText[] = "Empty File provided.";
  // The length of an image of size bytes in whole blocks.
  static uint32_t paddedToBlocks(uint32_t size);
  // The file's size refused: unreadable, or empty; null for a size that can be prepared.
  static const char *sizeRefusal(int32_t size);
  // The image refused before any request: empty, or not fitting the mode's frames; null for
  // one that fits and for a size that tells nothing (the preparation tells that).
  static const char *imageRefusal(int32_t size, uint8_t mode, bool sata, bool forceActivate);
  // The prepare record's count and size of an image of size bytes.
  static void fillPrepareRecord(uint8_t *record, uint32_t size, uint8_t mode,
                                bool forceActivate);
  // The text, or the fallback when it is empty.
  static std::string orText(const std::string &text, const char *fallback);
  // What a failed download's row says.
  static std::string downloadFailureText(int32_t status, const std::string &message);

  // The command (drv_enc_fw_dwnld_cp.cpp).
  const char *readRequest(const KeyValueList &options, Request *r) const;
  int32_t report(int32_t result, const std::string &description);
  void row(const std::string &path, const std::string &message, int32_t status);
  // A target that failed: its row, and the command's result becomes `becomes`. False.
  bool failTarget(const std::string &path, const std::string &message, int32_t status,
                  int32_t *result, int32_t becomes = 255);
  std::string drivePath(PhysicalDevice *drive) const;
  int32_t fileSize(const std::string &path) const;

  // The steps every form is made of (drv_enc_fw_dwnld_steps.cpp).
  int32_t prepare(CpController *controller, uint16_t deviceId, const std::string &path,
                  uint8_t mode, bool forceActivate, std::string *message);
  int32_t sendPrepare(CpController *controller, const Preparation &what, uint8_t *record,
                      std::string *message);
  int32_t readinessCheck(CpController *controller);
  FileHandle *openImage(const std::string &path, bool inMessage, std::string *message) const;
  int32_t chunkedDownload(CpController *controller, uint16_t deviceId, const std::string &path,
                          bool sata, bool deferred, uint8_t mode, std::string *message);
  int32_t sendChunks(CpController *controller, uint16_t deviceId, FileHandle *file,
                     uint32_t total, bool sata, bool deferred, uint8_t mode,
                     std::string *message);
  int32_t mode5Download(CpController *controller, uint16_t deviceId, const std::string &path,
                        bool sata, std::string *message);
  int32_t activate(CpController *controller, uint16_t deviceId, std::string *message);
  int32_t inquiry(CpController *controller, uint16_t deviceId);
  int32_t passThrough(CpController *controller, uint16_t deviceId, bool toDevice,
                      const uint8_t (&cdb)[16], uint8_t cdbLength, uint8_t *data,
                      uint32_t length);
  int32_t readStatusList(Adapter *adapter, uint32_t *taking);
  json::Object statusRow(PhysicalDevice *drive) const;

  // The drives (drv_enc_fw_dwnld_drives.cpp).
  bool waitUntilAllowed(PhysicalDevice *drive);
  bool admit(PhysicalDevice *drive, int32_t notAllowed, bool askInterface, Target *t,
             int32_t *result);
  int32_t oneByOne(CpController *controller, ArrayList<PhysicalDevice *> *drives,
                   const Request &r);
  void downloadToDrive(CpController *controller, PhysicalDevice *drive, const Request &r,
                       int32_t *result);
  void flashDrive(CpController *controller, const Target &t, uint8_t mode, int32_t size,
                  const Request &r, int32_t *result);
  bool prepareAndCheck(CpController *controller, const Target &t, uint8_t mode,
                       const Request &r, const char *notReady, int32_t *result);
  int32_t staged(CpController *controller, const Target &t, const Request &r, int32_t *result);
  int32_t stagedSteps(CpController *controller, const Target &t, const Request &r,
                      int32_t *result);
  int32_t offline(CpController *controller, uint8_t flag, const Target &t,
                  const char *failure, int32_t *result);
  int32_t parallel(CpController *controller, Adapter *adapter,
                   ArrayList<PhysicalDevice *> *drives, const Request &r);
  int32_t enlist(ArrayList<PhysicalDevice *> *drives, uint8_t *record, int32_t *result);
  int32_t parallelDownload(CpController *controller, ArrayList<PhysicalDevice *> *drives,
                           uint8_t *record, uint16_t target, bool sata, const Request &r,
                           int32_t result);

  // The enclosures (drv_enc_fw_dwnld_encl.cpp).
  int32_t enclosures(CpController *controller, CmdObject *command, const Request &r);
  void downloadToEnclosure(CpController *controller, const VX_ENCL_LIST &list, int32_t id,
                           const Request &r, int32_t *result);

  DeviceStatus *statusList_ = nullptr;
  uint32_t statusCount_ = 0;
  bool statusRequest_ = false;
  int32_t result_ = 0;
};
