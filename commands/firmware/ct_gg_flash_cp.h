// CtGGFlashCp: "/cx download file=<image> fwtype=2 [resetnow] [nosigchk] [noverchk]": the
// gas-gauge firmware of the controller's battery or cache-protection module and its VPD, both
// from one image file holding a single "BQMI" component:
//
//   [BQMI header | gas-gauge firmware ...]  (flash length bytes, from the header)
//   [VPD ...]                                (VPD length bytes)
//
// The component is checked against the controller (check word) and the fitted module (model
// and revision), stamped with its CRC, flashed through the image handler, and the VPD written
// after it. Each step leaves a row of "Flash Details".
#pragma once

#include <cstdint>
#include <string>

#include "commands/firmware/image_handler.h"
#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/json.h"
#include "dispatch/root_cp.h"

class Adapter;
class CmdObject;
class CpController;

class CtGGFlashCp : public kit::RaidProcessor<CtGGFlashCp, TOKEN_CPID_GG_FLASH> {
 public:
  CtGGFlashCp();
  ~CtGGFlashCp() override {}

  int32_t process(CpController *controller, CmdObject *command) override;

  // Reads the battery design record; on success the module version (8 characters at 49) and
  // its model and revision. The status.
  int32_t getGGDesign(CpController *controller);
  // The VPD bytes written to the battery gauge, after their length header: the status.
  int32_t updateGGvpd(const uint8_t *vpd, uint32_t length, CpController *controller);
  // Model: the characters of the 8-character text before its first NUL, ".", "-" or "_";
  // revision: at most two characters after that separator. Both buffers hold 10 bytes.
  static void extractModuleVersion(const char *text, char *model, char *revision);
  // The reflected CRC-32 (polynomial 0xEDB88320), register starting at crc, no inversion.
  static uint32_t crc32(uint32_t crc, const uint8_t *data, uint32_t length);
  // The CRC of a component of size bytes: bytes 0 to 55 and 60 to size (the CRC field skipped).
  static uint32_t componentCrc(const uint8_t *component, uint32_t size);

  const char *getModuleVersion() const { return moduleVersion_; }

 private:
  struct Run;
  // A step that ends the command, with a row of the image or without: false.
  bool refuse(int32_t result, const std::string &description);
  bool refuseRow(const std::string &status, int32_t code, const std::string &description,
                 const std::string &imageVersion = "-", const std::string &moduleVersion = "-");
  // The steps of the command, in their order; each answers false once it ended the command.
  bool admit(CpController *controller, CmdObject *command, Run *run);
  bool checkController(CpController *controller, Run *run);
  bool layOut(Run *run);
  bool checkModule(CpController *controller, const Run &run);
  bool flash(CpController *controller, Run *run);
  void addRow(const std::string &type, const std::string &status, int32_t code,
              const std::string &imageVersion, const std::string &moduleVersion);
  int32_t finish(int32_t result, const std::string &description);

  ImageHandler image_;
  char moduleVersion_[10] = {};
  char moduleModel_[10] = {};
  char moduleRevision_[10] = {};
  char imageVersion_[10] = {};
  char imageModel_[10] = {};
  char imageRevision_[10] = {};
  json::Array rows_;
  std::string type_;  // the component's type
  Adapter *adapter_ = nullptr;
  int32_t ended_ = 0;  // what process answers once a step ended the command
};
