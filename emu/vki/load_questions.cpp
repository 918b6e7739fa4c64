// The load check of a RAID controller (emu/device_validation.h): the controller is asked, once,
// each question a command reads it with (the firmware's records, lists and logs, the driver's
// own), on a copy of its port, so that a member only one request reads is refused when the
// machine loads and not when that request meets it half-way through a command. The models are
// built by emu/vki/cfg/cfg_model.cpp's check; here each drive's and enclosure's own answers
// are asked too.
#include <algorithm>
#include <cstring>
#include <vector>

#include "emu/device_validation.h"
#include "emu/registry.h"
#include "emu/vki/cfg/cfg_model.h"
#include "emu/vki/encl/encl_ses.h"
#include "emu/vki/events/event_log.h"
#include "emu/vki/pd/pd_identity.h"
#include "emu/vki/pd/pd_info.h"
#include "wire/vki/frame.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_evt.h"

namespace emu {

namespace {

// Room for the largest reply a question reads.
constexpr uint32_t kAnswerRoom = 16 << 10;

struct Question {
  uint32_t opcode;  // a DCMD opcode or a driver command code
  uint8_t mailbox[12];
  // The data length asked: what the members need, no more; 0: as a request has it (the length
  // its opcode's row fixes, else room for the largest reply).
  uint32_t length = 0;
};

// The driver's own questions, asked first: its log reads move the copy's cursor, and a copy
// that changed no longer shares the machine's models.
const Question kDriverQuestions[] = {
    {VX_DRIVER_CTRL_VERSION_GET, {}},
    {VX_DRIVER_CTRL_INFO_GET, {}},
    {VX_DRIVER_CTRL_RTT_PARAMS_RW, {0}},
    {VX_DRIVER_CTRL_RTT_LOG_READ, {0}},
    {VX_DRIVER_CTRL_RTT_LOG_READ, {1}, 16},
};

// Read-only questions of the controller as a whole (forms as the handlers take them).
const Question kControllerQuestions[] = {
    {VX_DCMD_CTRL_GET_PROPERTIES, {}},
    {VX_DCMD_CTRL_MFC_DEFAULTS_GET, {}},
    {VX_DCMD_CTRL_MFC_MFG_GET, {}},
    {VX_DCMD_CTRL_MFC_MFG_GET_EXT, {}},
    {VX_DCMD_CTRL_BIOS_DATA_GET, {}},
    {VX_DCMD_CTRL_BIOS_INFO_GET, {}},
    {VX_DCMD_CTRL_TIME_GET, {}},
    {VX_DCMD_CTRL_TIME_SECS_GET, {}},
    {VX_DCMD_CTRL_CC_SCHED_PROPERTIES_GET, {}},
    {VX_DCMD_CTRL_CC_SCHED_STATUS_GET, {}},
    {VX_DCMD_CTRL_PR_GET_PROPERTIES, {}},
    {VX_DCMD_CTRL_PR_GET_STATUS, {}},
    {VX_DCMD_BBU_GET_STATUS, {}},
    {VX_DCMD_BBU_GET_CAPACITY_INFO, {}},
    {VX_DCMD_BBU_GET_DESIGN_INFO, {}},
    {VX_DCMD_BBU_GET_PROPERTIES, {}},
    {VX_DCMD_BBU_MODES_GET, {}},
    {VX_DCMD_BBU_MODE_DATA_GET, {1}},
    {VX_DCMD_BBU_MODE_DATA_GET, {2}},
    {VX_DCMD_CTRL_GG_EEPROM_GET, {1}},
    {VX_DCMD_CTRL_GG_EEPROM_GET, {4, 0, 0, 0, 0, 0, 0, 0, 1}},
    {VX_DCMD_CTRL_FLASH_ERASE, {1}},  // 1 only reads the flash's size and bad blocks
    {VX_DCMD_CFG_GET_ALLOWED_OPS, {}},
    {VX_DCMD_CFG_AUTO_CONFIG_PARAMS, {}},
    {VX_DCMD_CFG_AUTO_CONFIG_PARAMS, {3}},
    {VX_DCMD_CTRL_ALARM_GET, {}},
    {VX_DCMD_CTRL_HA_GET, {}},
    {VX_DCMD_CTRL_PERSONALITY_GET, {}},
    {VX_DCMD_CTRL_POWER_MONITOR_GET, {}},
    {VX_DCMD_CTRL_IOV_PRIVATE_INFO_GET, {}},
    {VX_DCMD_DPM_GET_CONFIG, {}},
    {VX_DCMD_OOB_GET_INFO, {}},
    {VX_DCMD_CTRL_LOCK_KEY_KEYID_GET, {}},
    {VX_DCMD_LD_PRESERVED_CACHE_GET, {}},
    {VX_DCMD_CTRL_MEM_SCRUB_PATTERNS_GET, {}},
    {VX_DCMD_CTRL_OEM_GET, {}},
    {VX_DCMD_CTRL_AEC_SETTINGS_GET, {}},
    {VX_DCMD_CTRL_SNAPDUMP_GET_PROPERTIES, {}},
    {VX_DCMD_CTRL_SNAPDUMP_GET_DATA, {1}},
    {VX_DCMD_CTRL_TTY_READ, {}},
    {VX_DCMD_CTRL_TTY_READ, {0, 0, 0, 0, 1}},
    {VX_DCMD_CTRL_TTY_BBU_GET, {}},
    {VX_DCMD_CTRL_VPD_GET, {0}},
    {VX_DCMD_CTRL_VPD_GET, {1}},
    {VX_DCMD_SAS_CONFIG_GET_CONNECTORS, {}},
    {VX_DCMD_SAS_CONFIG_GET_PHY_CONNECTIONS, {}},
    {VX_DCMD_PCIE_GET_LANE_CONNECTIONS, {}},
    {VX_DCMD_SAS_CONFIG_GET_MUX_INFO, {}},
    {VX_DCMD_PCIE_LINK_CONFIG_GET, {}},
    {VX_DCMD_CTRL_PROFILE_GET, {}},
    {VX_DCMD_CTRL_FLASH_IMAGE_INFO_GET, {0}},
    {VX_DCMD_CTRL_FLASH_IMAGE_INFO_GET, {1}},
    {VX_DCMD_CTRL_FLASH_IMAGE_INFO_GET, {2}},
    {VX_DCMD_CTRL_LOCK_KEY_SUGGEST_GET, {}},
    {VX_DCMD_LD_VIEW_GET_LIST, {}},
    {VX_DCMD_CTRL_EVENT_GET_INFO, {}},
    {VX_DCMD_CFG_READ, {}},
    {VX_DCMD_CFG_FOREIGN_SCAN, {}},
    {VX_DCMD_PD_GET_LIST, {}},
    {VX_DCMD_LD_GET_LIST, {}},
    {VX_DCMD_ENCL_GET_LIST, {}},
    {VX_DCMD_LD_BBM_LOG_LIST_GET, {}},
    {VX_DCMD_CTRL_SSC_FLUSH_STATUS, {}},
};

// Asked of each drive (device id at mailbox 0) and of each virtual drive (target id at 0,
// sequence number at 2), with the data lengths of the longest forms the system sends.
struct ObjectQuestion {
  uint32_t opcode;
  uint32_t length = 0;  // as Question::length
};
const ObjectQuestion kDriveQuestions[] = {{VX_DCMD_PD_GET_INFO}, {VX_DCMD_PD_GET_INFO_EXT},
                                          {VX_DCMD_PD_GET_PROGRESS}, {VX_DCMD_PD_GET_SMART_INFO}};
const ObjectQuestion kLdQuestions[] = {{VX_DCMD_LD_GET_INFO},
                                       {VX_DCMD_LD_GET_SPECIFIC_INFO},
                                       {VX_DCMD_LD_GET_ALLOWED_OPS, 8},  // the word and its block
                                       {VX_DCMD_LD_BBM_LOG_GET, 32}};    // one entry

// The data length of a question (Question::length).
uint32_t askedLength(uint32_t opcode, uint32_t length) {
  if (length != 0) return std::min(length, kAnswerRoom);
  const bool driver = (opcode & 0xF0000000u) == 0xF0000000u;
  const DcmdOpcodeInfo *row = driver ? ::findDriverCommand(opcode) : findDcmdOpcode(opcode);
  return row != nullptr && !row->callerLength ? std::min(row->dataLength, kAnswerRoom) : kAnswerRoom;
}


class Asker {
 public:
  Asker(const Json &machine, const Json &port)
      : machine_(Json::object()), port_(port), io_{machine_, port_, 0, 0, Bytes(), 0, 0, 0, 0, false},
        frame_(vki_wire::kFrameAreaSize, 0), data_(kAnswerRoom, 0) {
    // The clock is all of the machine a controller's answers read.
    if (machine.contains("clock")) machine_["clock"] = machine["clock"];
    io_.scratch = true;
  }
  // The models the questions built are the copy's: none may stand in for another object that
  // takes the copy's place in memory. The machine's own stay.
  ~Asker() { forgetHeldModels({&machine_, &port_, findObject(port_, "controller")}); }
  Asker(const Asker &) = delete;
  Asker &operator=(const Asker &) = delete;

  // While the copy's controller equals the machine's, the questions read the machine's models
  // (the models are values: one built from the copy would be the same).
  void shareModelsOf(const Json &controller) {
    const Json *copy = findObject(port_, "controller");
    if (copy == nullptr || !(*copy == controller)) return;
    (void)loadConfigModel(controller);
    shareHeldModels(controller, *copy);
  }

  StateError inPort(const StateError &fault, const Json &port) const { return faultInOriginal(fault, port_, port); }

  void ask(uint32_t opcode, const uint8_t (&mailbox)[12], uint32_t asked = 0) {
    const bool driver = (opcode & 0xF0000000u) == 0xF0000000u;
    const DcmdHandler handler = driver ? findDriverCommand(opcode) : findDcmd(opcode);
    Json *controller = findObject(port_, "controller");
    if (handler == nullptr || controller == nullptr) return;
    const uint32_t length = askedLength(opcode, asked);
    // A handler sees only the first length bytes: those are all a question before may have
    // left there.
    std::memset(frame_.data(), 0, frame_.size());
    std::memset(data_.data(), 0, length);
    FrameExchange f{io_, VKI_FRAME_DCMD, Bytes(frame_.data(), frame_.size()), Bytes(data_.data(), length),
                    Bytes(), Bytes(), Bytes(), Bytes(), vki_wire::kFlagFromDevice, 0};
    uint8_t box[12];
    std::memcpy(box, mailbox, sizeof box);
    DcmdExchange x{f, machine_, port_, *controller, opcode, Bytes(box, sizeof box), f.data};
    (void)handler(x);
  }

 private:
  Json machine_;
  Json port_;  // a copy: a question must not change the machine that is being loaded
  IoctlExchange io_;
  std::vector<uint8_t> frame_;
  std::vector<uint8_t> data_;
};

void askAll(Asker &asker, const Json &controller) {
  for (const Question &q : kDriverQuestions) asker.ask(q.opcode, q.mailbox, q.length);
  asker.shareModelsOf(controller);
  for (const Question &q : kControllerQuestions) asker.ask(q.opcode, q.mailbox, q.length);
  // Each foreign configuration as an import reads it.
  const Json *foreign = findArray(controller, "foreign_configs");
  for (size_t i = 0; foreign != nullptr && i < foreign->size() && i < 255; ++i) {
    asker.ask(VX_DCMD_CFG_FOREIGN_READ, {static_cast<uint8_t>(i)});
  }
  // The event log's stored entries, as its reads take them (without making up its history).
  EventLogReader reader(controller);
  (void)eventEntries(controller);
  const auto held = loadConfigModel(controller);
  const ConfigModel &m = *held;
  for (const CfgDrive &d : m.drives) {
    uint8_t mailbox[12] = {static_cast<uint8_t>(d.deviceId), static_cast<uint8_t>(d.deviceId >> 8)};
    for (const ObjectQuestion &q : kDriveQuestions) asker.ask(q.opcode, mailbox, q.length);
    (void)driveIdentity(m, d);
  }
  for (const CfgLd &l : m.lds) {
    uint8_t mailbox[12] = {l.targetId, 0, static_cast<uint8_t>(l.seqNum), static_cast<uint8_t>(l.seqNum >> 8)};
    for (const ObjectQuestion &q : kLdQuestions) asker.ask(q.opcode, mailbox, q.length);
  }
  for (const CfgEnclosure &e : m.enclosures) {
    VX_PD_INFO info;
    buildEnclosurePdInfo(m, e, info);
    (void)sesConfigPage(m, e);
    (void)sesStatusPage(m, e);
    (void)sesThresholdPage(m, e);
    (void)sesAdditionalStatusPage(m, e);
  }
}

void checkAnswers(const Json &machine, const Json &port, const Json &controller) {
  Asker asker(machine, port);
  try {
    askAll(asker, controller);
  } catch (const StateError &fault) {
    // A record the copy's questions found damaged is named by its place in the port itself.
    throw asker.inPort(fault, port);
  }
}

const DeviceValidationRegistration answersValidation(PortKind::RaidController, checkAnswers);

} // namespace

} // namespace emu
