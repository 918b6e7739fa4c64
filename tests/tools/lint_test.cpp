#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tools/lint/lint.h"

namespace lint_test {

namespace {

struct Snippet {
  const char *path;
  const char *text;
  const char *rule; // the one rule that must find it, or null for a good snippet
};

// Each rule's bad snippets next to the good ones it must let through.
const Snippet kSnippets[] = {
    // An opcode written as a number, in code or in a comment, outside the tables.
    {"data/drive/x.cpp", "DcmdVkiDpParams r(0x02010000, m, d, 0, 0, 0);\n", "opcode-literal"},
    {"emu/vki/ctrl/x.cpp", "// VX_DCMD_PD_GET_INFO (0x02020000): the drive record\n", "opcode-literal"},
    {"access/x.cpp", "uint32_t code = 0xf0010100u;\n", "opcode-literal"},
    {"data/x.cpp", "const uint32_t unnamed = 0x01030500;\n", "opcode-literal"},
    {"data/drive/x.cpp", "DcmdVkiDpParams r(VX_DCMD_PD_GET_LIST, m, d, 0, 0, 0);\n", nullptr},
    {"wire/vki/opcodes.def", "VX_OPCODE(VX_DCMD_PD_GET_LIST, 0x02010000, Main, 32)\n", nullptr},
    {"data/x.cpp", "uint32_t mask = 0x020100001;\nuint32_t other = 0x02010001;\n", nullptr},
    {"emu/faults.h", "//   {\"opcode\": \"0x02020000\", \"action\": \"status\"}\n", nullptr},
    // A firmware status written as a number where a status is compared or stored.
    {"access/x.cpp", "if (status == 0x0C) return;\n", "status-literal"},
    {"commands/x.cpp", "if (0x74 != lastStatus) retry();\n", "status-literal"},
    {"emu/x.cpp", "f.status = 0x2D;\n", "status-literal"},
    {"data/x.cpp", "if (fwStatus == 116) reboot();\n", "status-literal"},
    {"access/x.cpp", "if (status == kFwNoDevice) return;\n", nullptr},
    {"access/x.cpp", "if (header.scsi_status == 0x02) sense();\n", nullptr},
    {"commands/x.cpp", "if (accessStatus == 1) unblock();\n", nullptr},
    {"data/x.cpp", "if (status == 0x00) ok();\n", nullptr},
    {"data/x.cpp", "// status == 0x0C when the drive is gone\n", nullptr},
    // A status named again outside core/status.h and the wire tables.
    {"commands/config/x.cpp", "constexpr int32_t kOwnFailure = -1;\n", "local-status-constant"},
    {"commands/vd/x.cpp", "constexpr uint32_t kRefused = static_cast<uint32_t>(-1);\n",
     "local-status-constant"},
    {"emu/vki/ctrl/x.cpp", "constexpr uint8_t kStatusNoDevice = 0x0C; // device does not exist\n",
     "local-status-constant"},
    {"commands/x.cpp", "const uint32_t kStatusRebootRequired = 116;\n", "local-status-constant"},
    {"data/x.cpp", "static constexpr uint8_t kFwBusy = 170;\n", "local-status-constant"},
    {"emu/x.cpp", "inline constexpr uint8_t kCfgStatusInUse = kFwInUse;\n",
     "local-status-constant"},
    {"core/status.h", "inline constexpr int32_t kStatusSignedFailure = -1;\n", nullptr},
    {"wire/vki/fw_status.h", "inline constexpr uint8_t kFwOk = 0;\n", nullptr},
    {"commands/x.h", "static constexpr uint32_t kStatusRecordBytes = 16928;\n", nullptr},
    {"commands/x.h", "constexpr uint32_t kFwVersionAt = 20;\n", nullptr},
    // A firmware state is no status: the state rule finds it, not the status rule.
    {"commands/x.cpp", "constexpr uint8_t kFwStateJbod = 0x40;\n", "local-state-constant"},
    {"commands/x.cpp", "constexpr uint32_t kRetries = 3;\n", nullptr},
    // A library status written as a number in code outside its table.
    {"commands/it/x.cpp", "      {0x800F, \"The firmware flash image is invalid\", false},\n",
     "library-status-literal"},
    {"tarnlib/x.cpp", "  if (in[0] != 0) return 0x8120u;\n", "library-status-literal"},
    {"access/x.cpp", "} else if (status == 0x8135) {\n", "library-status-literal"},
    {"data/it/x.cpp", "constexpr TL_STATUS kNotReady = 0xF0001;\n", "library-status-literal"},
    {"tarnlib/x.cpp", "  if (status == TL_ERR_INVALID_CTRL) return status;\n", nullptr},
    {"data/it/x.h", "// 0x800A prints \"Invalid controller\"\n", nullptr},
    {"tarnlib/x.cpp", "constexpr uint32_t kLaneLinkValid = 0x8000;\n", nullptr},
    {"access/x.cpp", "if (id == 0xFFFFu) return;\n", nullptr},
    {"commands/x.cpp", "if ((flags & 0x8000) != 0 && id == 0x8001a) f();\n", nullptr},
    {"emu/ioc/x.cpp", "  reply.status = 0x800A;\n", nullptr},
    {"wire/tarnlib/statuses.def", "TL_STATUS_ROW(TL_ERR_INVALID_CTRL, 0x800A, NoText)\n", nullptr},
    // The floors' include arrows: never up a floor, a folder with its own reachers from
    // those alone.
    {"emu/vki/ctrl/x.cpp", "#include \"data/config/list_views.h\"\n", "layer-include"},
    {"access/x.cpp", "#include \"model/raid_manager.h\"\n", "layer-include"},
    {"tarnlib/x.cpp", "  #  include \"commands/x.h\"\n", "layer-include"},
    {"tarnlib/x.cpp", "#include \"access/controller.h\"\n", "layer-include"},
    {"tarnlib/it/x.cpp", "#include \"core/status.h\"\n#include \"wire/mpi/x.h\"\n"
                         "#include \"platform/device.h\"\n#include \"tarnlib/x.h\"\n", nullptr},
    {"emu/x.cpp", "#include \"dispatch/root_cp.h\"\n", "layer-include"},
    {"emu/x.cpp", "#include \"access/ctrl_pci_ids.h\"\n", "layer-include"},
    {"wire/vki/x.h", "#include \"core/status.h\"\n", "layer-include"},
    {"data/vd/x.cpp", "#include \"dispatch/cp_controller.h\"\n", "layer-include"},
    {"dispatch/x.cpp", "#include \"commands/kit/processor_kit.h\"\n", "layer-include"},
    {"access/x.cpp", "#include \"cli/command_flags.h\"\n", "layer-include"},
    {"core/x.cpp", "#include \"tarnlib/tarnlib.h\"\n", "layer-include"},
    {"model/x.cpp", "#include \"bench/bench_support.h\"\n", "layer-include"},
    {"tarnlib/x.cpp", "#include \"emu/emulator.h\"\n", "layer-include"},
    {"data/x.cpp", "#include \"emu/state.h\"\n", "layer-include"},
    {"attic/x.cpp", "#include \"core/status.h\"\n", "layer-include"},
    {"core/x.cpp", "#include \"attic/x.h\"\n", "layer-include"},
    {"emu/vki/ctrl/x.cpp", "#include \"wire/vki/list_views.h\"\n#include <vector>\n", nullptr},
    {"access/x.cpp", "#include \"core/status.h\"\n#include \"platform/device.h\"\n", nullptr},
    {"data/x.cpp", "#include \"model/raid_manager.h\"\n", nullptr},
    {"data/config/x.cpp", "#include \"model/rm_data_factory.h\"\n", nullptr},
    {"dispatch/x.cpp", "#include \"cli/parsed_command.h\"\n", nullptr},
    {"dispatch/x.cpp", "#include \"cli/cmd_tool_manager.h\"\n", nullptr},
    {"cli/x.cpp", "#include \"core/run_status.h\"\n", nullptr},
    // The model asks the data objects' interfaces, which stand on its floor; the command
    // manager hands its commands to dispatch through the runner dispatch installs.
    {"model/x.cpp", "#include \"data/config/rm_data_vki.h\"\n", "layer-include"},
    {"model/x.cpp", "#include \"data/drive/pd_data_vki.h\"\n", "layer-include"},
    {"cli/x.cpp", "#include \"dispatch/cp_controller_mgmt.h\"\n", "layer-include"},
    {"cli/x.cpp", "#include \"dispatch/app_version_cp.h\"\n", "layer-include"},
    {"core/x.cpp", "#include \"cli/cmd_tool_manager.h\"\n", "layer-include"},
    {"data/vd/x.cpp", "#include \"cli/token_ids.h\"\n", "layer-include"},
    {"cli/x.cpp", "#include \"commands/kit/processor_kit.h\"\n", "layer-include"},
    {"commands/x.cpp", "#include \"dispatch/root_cp.h\"\n#include \"tarnlib/tarnlib.h\"\n", nullptr},
    {"platform/host/x.cpp", "#include \"emu/emulator.h\"\n", nullptr},
    {"bench/x.cpp", "#include \"emu/machine.h\"\n#include \"tests/support/x.h\"\n", nullptr},
    {"emu/x.cpp", "// not #include \"data/x.h\": the records are in wire/\n", nullptr},
    {"wire/vki/x.h", "#include \"wire/vki/vx_common.h\"\n#include <cstdint>\n", nullptr},
    {"tools/lint/x.cpp", "#include \"wire/vki/opcodes.def\"\n", nullptr},
    // The system reaches the library through its face alone.
    {"data/it/x.cpp", "#include \"tarnlib/passthru.h\"\n", "library-face"},
    {"access/x.cpp", "#include \"tarnlib/library.h\"\n", "library-face"},
    {"data/it/x.cpp", "#include \"tarnlib/tarnlib.h\"\n", nullptr},
    {"tarnlib/x.cpp", "#include \"tarnlib/passthru.h\"\n", nullptr},
    {"bench/x.cpp", "#include \"tarnlib/library.h\"\n", nullptr},
    // A switch from firmware codes to words in data/ and commands/.
    {"data/vd/x.cpp", "    case 2: return \"Controller Based\";\n", "code-word-switch"},
    {"commands/x.cpp", "  case 0x11: return \"RAID1E\";\n", "code-word-switch"},
    {"data/drive/x.cpp", "  case 'g': name = \"Samsung\"; break;\n", "code-word-switch"},
    {"commands/x.cpp", "    case VX_PD_STATE_ONLINE: return \"Onln\";\n", "code-word-switch"},
    {"data/x.cpp", "    case 3: block += \"OPTIMAL\"; break;\n", "code-word-switch"},
    {"data/x.cpp", "  return vxWordOf(kVxPdStateWords, kVxPdStateRowView, state, \"-\");\n", nullptr},
    {"commands/x.cpp", "    case TOKEN_SHOW: return \"Show\";\n", nullptr},
    {"commands/x.cpp", "    case 3: return kNames[3];\n", nullptr},
    {"emu/vki/ctrl/x.cpp", "  case 5: return \"RAID5\";\n", nullptr},
    {"data/x.cpp", "// case 3: return \"Failed\" was the old decoder\n", nullptr},
    // RAID capacity arithmetic outside the geometry header.
    {"commands/config/x.cpp", "*capacity = minPd * (drives - 1u);\n", "raid-arithmetic"},
    {"commands/x.cpp", "return size / (drives - 2) * 2 * spans;\n", "raid-arithmetic"},
    {"data/config/x.cpp", "*ldSize = (n - 2) * size;\n", "raid-arithmetic"},
    {"model/x.cpp", "*capacity = minPd * drives / 2;\n", "raid-arithmetic"},
    {"tarnlib/x.cpp", "blocks = (numDrives - 1) * perDrive;\n", "raid-arithmetic"},
    {"data/config/x.cpp", "const uint64_t mask = ~((uint64_t{1} << strip) - 1);\n",
     "raid-arithmetic"},
    {"wire/raid/raid_geometry.h", "*data = drives > parity ? (drives - parity) * blocks : 0;\n"
     "return drives / 2 * blocks;\n", nullptr},
    {"emu/vki/cfg/cfg_model.cpp", "  case VX_PRL_RAID5: return n > 1 ? (n - 1) * b : 0;\n", nullptr},
    {"commands/x.cpp", "const size_t length = size_t{count - 1} * sizeof(VX_PD_ADDRESS);\n",
     nullptr},
    {"data/x.cpp", "raid_geometry::spanDataBlocks(prl, drives, blocks, &data);\n", nullptr},
    // A drive or virtual-drive state or a RAID level named again outside the wire module.
    {"commands/drive/x.cpp", "constexpr uint16_t kStateOnline = 24;\n", "local-state-constant"},
    {"commands/config/x.cpp", "constexpr uint16_t kRebuildState = 20; // fw_state\n",
     "local-state-constant"},
    {"data/config/x.cpp", "constexpr uint8_t kVdOptimal = 3;\n", "local-state-constant"},
    {"emu/vki/ctrl/x.cpp", "constexpr uint8_t kDriveUnconfiguredBad = 1;\n", "local-state-constant"},
    {"commands/vd_ops/x.cpp", "constexpr uint8_t kRaid1E = 17;\n", "local-state-constant"},
    {"model/x.h", "  kPlanRaid10 = 0x20,\n", "local-state-constant"},
    {"wire/vki/x.h", "inline constexpr uint8_t kPdStateHotSpare = 2;\n", nullptr},
    {"data/config/x.h", "  kHealthOptimal = 0,\n", nullptr},
    {"emu/x.h", "inline constexpr uint32_t kEvtPdStateChange = 0x0201;\n", nullptr},
    {"emu/x.h", "inline constexpr int kMaxStateNesting = 100;\n", nullptr},
    {"data/config/x.cpp", "constexpr uint32_t kRaid5Bit = 1u << 2, kRaid6Bit = 1u << 4;\n", nullptr},
    {"commands/x.cpp", "wanted = VX_PD_STATE_ONLINE;\n", nullptr},
    // A processor that builds or sends a request itself instead of asking a data object.
    {"commands/x.cpp", "DcmdVkiDpParams request(opcode, 0, 0, 0, data, 0, 0, 0);\n",
     "request-in-processor"},
    {"commands/vd/x.cpp", "  DriverVkiDPParams *r = new DriverVkiDPParams(code);\n",
     "request-in-processor"},
    {"commands/x.cpp", "status = ctrl_request::dcmd(device, opcode, DpBuffer(info));\n",
     "request-in-processor"},
    {"commands/x.cpp", "return device->sendCommand(&request);\n", "request-in-processor"},
    {"commands/x.cpp", "status = sendCmd(controller, opcode, data);\n", "request-in-processor"},
    {"commands/enclosure/x.cpp", "sendSmpRequest(device, address, request, 12, r, room);\n",
     "request-in-processor"},
    {"commands/x.cpp", "  pdScsiCommand(device, id, cdb.bytes, cdb.length, data, n);\n",
     "request-in-processor"},
    {"commands/x.cpp", "VkiFrameHeader frame{};\n", "request-in-processor"},
    {"commands/x.cpp", "frame.cmd = VKI_FRAME_PD_SCSI;\n", "request-in-processor"},
    {"commands/x.cpp", "uint32_t opcode = VX_DCMD_CTRL_GET_INFO;\n", "request-in-processor"},
    {"commands/x.cpp", "  code = VX_DRIVER_CTRL_PROBE;\n", "request-in-processor"},
    {"commands/x.cpp", "#include \"wire/vki/opcodes.h\"\n", "request-in-processor"},
    {"commands/x.cpp", "#include \"access/vki_requests.h\"\n", "request-in-processor"},
    {"commands/x.cpp", "#include \"data/controller/ctrl_request.h\"\n", "request-in-processor"},
    {"commands/x.cpp", "status = adapter->discoverExpanderPhy(address, phy, r, room);\n", nullptr},
    {"commands/x.cpp", "appLog(AppLogLevel::INFO, \"VX_DCMD_BBU_MODES_GET failed\");\n", nullptr},
    {"commands/x.cpp", "// the firmware answers VX_DCMD_CTRL_GET_INFO from its held copy\n", nullptr},
    {"commands/x.cpp", "VdOpFrame frame(*this, controller);\n", nullptr},
    {"commands/events/x.h", "  VX_DRIVER_CTRL_RTT_PARAMS params_ = {};\n", nullptr},
    {"data/controller/x.cpp", "DcmdVkiDpParams request(VX_DCMD_CTRL_GET_INFO, 0, 0, 0, d);\n",
     nullptr},
    {"dispatch/x.cpp", "return device->sendCommand(&request);\n", "request-in-processor"},
    {"cli/x.cpp", "DcmdVkiDpPrvParams request(opcode, 0, 0, 0, DpBuffer(reply), 0, 0, 0);\n",
     "request-in-processor"},
    {"model/x.cpp", "#include \"access/vki_requests.h\"\n", "request-in-processor"},
    {"help/x.cpp", "  code = VX_DCMD_CTRL_OEM_GET;\n", "request-in-processor"},
    {"dispatch/x.cpp", "status = ctrl_records::readInfo(device, DpBuffer(info));\n", nullptr},
    {"access/x.cpp", "return device->sendCommand(&request);\n", nullptr},
    // A text written to standard output beside the writers, where under J it breaks the one
    // JSON document.
    {"commands/firmware/x.cpp", "  std::fputs(text, stdout);\n", "console-stdout"},
    {"commands/x.cpp", "std::printf(\"Image file %s open failed \\n\\n\", path);\n",
     "console-stdout"},
    {"access/x.cpp", "printf(\"done\\n\");\n", "console-stdout"},
    {"tarnlib/x.cpp", "std::cout << value;\n", "console-stdout"},
    {"help/x.cpp", "fprintf(stdout, \"%s\", text);\n", "console-stdout"},
    {"commands/x.cpp", "std::fputs(text, consoleNoteStream());\n", nullptr},
    {"commands/x.cpp", "std::fflush(stdout);\n", nullptr},
    {"commands/x.cpp", "std::fprintf(stderr, \"%s\", text);\n", nullptr},
    {"commands/x.cpp", "io->printf(file, \"%s\", text);\n", nullptr},
    {"commands/x.cpp", "std::snprintf(line, sizeof line, \"%u\", n);\n", nullptr},
    {"commands/x.cpp", "appLog(AppLogLevel::INFO, \"written to stdout\");\n", nullptr},
    {"core/ct_print.cpp", "fwrite(text, 1, length, stdout);\n", nullptr},
    {"dispatch/x.cpp", "std::fputs(\"\\n\", stdout);\n", nullptr},
    // Numbers held by value, in any base: an opcode, a library status; and numbers that only
    // equal one (a part of a longer number, a fraction, a name's digits).
    {"emu/x.cpp", "// the drive list answers 0X02010000ul\n", "opcode-literal"},
    {"data/x.cpp", "constexpr uint32_t kPdList = 0b10000000010000000000000000;\n",
     "opcode-literal"},
    {"data/x.cpp", "uint32_t code = 33'619'968;\n", "opcode-literal"},
    {"data/x.cpp", "double ratio = 33619968.5;\nuint32_t id = x33619968 + 33619968e0;\n", nullptr},
    {"tarnlib/x.cpp", "if (status == 983041) return status;\n", "library-status-literal"},
    {"tarnlib/x.cpp", "const uint32_t timeoutMs = 30000, window = 32768;\n", nullptr},
    // A firmware status by value beside a status's name; the numbers beside another kind of
    // status, a size or an offset of a status field, and a definition (another rule's) pass.
    {"access/x.cpp", "if (static_cast<uint8_t>(reply.status) != 12) retry();\n",
     "status-literal"},
    {"data/x.cpp", "if (getStatus() == 0x2D) reboot();\n", "status-literal"},
    {"commands/x.cpp", "cmdStatus = 45;\n", "status-literal"},
    {"commands/x.cpp", "if (encl.elementStatus == 5) critical();\n", nullptr},
    {"tarnlib/x.h", "static_assert(offsetof(TL_SMP_PASSTHRU_S, sasStatus) == 9, \"at 9\");\n",
     nullptr},
    {"tarnlib/x.h", "inline constexpr uint32_t TL_STP_MAX_STATUS_LENGTH = 28;\n", nullptr},
    {"tarnlib/x.h", "static_assert(sizeof(TL_ENCL_STATUS_HDR_S) == 28, \"28 bytes\");\n", nullptr},
    {"data/x.cpp", "uint32_t count = 12;\nif (index == 0x0C) next();\n", nullptr},
    // An MPI function by value where a function is meant; an SMP, PCI or RAID-action function
    // or another byte of the same value is another table's.
    {"emu/ioc/x.cpp", "const MpiRegistration configRegistration(0x04, config);\n",
     "mpi-function-literal"},
    {"tarnlib/x.cpp", "if (mpiFunction != 27) return TL_ERR_INVALID_CMD;\n",
     "mpi-function-literal"},
    {"tarnlib/x.cpp", "request.function = MPI_FUNCTION_RAID_ACTION;\n", nullptr},
    {"emu/vki/x.cpp", "if (smpFunction == 0x10) discover();\n", nullptr},
    {"emu/x.cpp", "location.function = 3;\nif (function == 0) start();\n", nullptr},
    {"tarnlib/x.cpp", "raidFunction = 0x04;\nframe[3] = 0x15;\n", nullptr},
    {"wire/mpi/x.h", "  uint8_t function = 0x04;\n", nullptr},
    // Statuses defined as constants and enum rows alike; a ...Failed of another kind (a
    // health, a test's result) counts up from 1.
    {"commands/x.cpp", "const uint32_t kStatusBusyAccepted = 251;\n", "local-status-constant"},
    {"data/x.h", "  kStatusRebootRequired = 116 };\n", "local-status-constant"},
    {"commands/x.cpp", "constexpr uint8_t kAllocationFailed = 255;\n", "local-status-constant"},
    {"data/it/x.cpp", "constexpr int32_t kFailed = kStatusSignedFailure;\n",
     "local-status-constant"},
    {"data/config/x.h", "  kHealthFailed = 3,\n", nullptr},
    {"emu/x.cpp", "constexpr uint8_t kResultFailed = 0x04;\n", nullptr},
    {"commands/x.cpp", "constexpr uint32_t kMsgSetFailed = 68;\n", nullptr},
    {"tarnlib/x.cpp", "constexpr uint16_t kShortStatusPage = 2048;\n", nullptr},
    {"commands/x.cpp", "constexpr uint8_t kPdFailed = 0x11;\n", "local-state-constant"},
    // A decoder's case on two lines; a case that goes on otherwise passes.
    {"commands/x.cpp", "  case VX_PD_STATE_ONLINE:\n    text = \"Onln\";\n", "code-word-switch"},
    {"data/x.cpp", "    case 3:\n      break;\n    case 4: {\n      f();\n", nullptr},
    {"data/x.cpp", "    case 3:\n      return kNames[3];\n", nullptr},
    {"data/x.cpp", "  case 2: case 3:\n    return \"Optimal\";\n", "code-word-switch"},
    // RAID arithmetic by its operation; a block count halved in an expression is its KB, and a
    // shift by another quantity is no strip's.
    {"data/x.cpp", "size /= 2;\n", "raid-arithmetic"},
    {"model/x.cpp", "perDrive = data / numDrives;\n", "raid-arithmetic"},
    {"tarnlib/x.cpp", "share = 2 * size / v.numPhysDisks;\n", "raid-arithmetic"},
    {"commands/x.cpp", "const uint32_t mirrors = arms >> 1;\n", "raid-arithmetic"},
    {"data/x.cpp", "const uint64_t mask = ~((uint64_t{1} << ld->parameters.strip_size) - 1);\n",
     "raid-arithmetic"},
    {"data/x.cpp", "info[\"Size\"] = text(kbText(blocks / 2, iec));\n", nullptr},
    {"data/x.cpp", "return blocks >> 1;\nconst int capacity = capacityWord >> 1;\n", nullptr},
    {"data/x.cpp", "const uint8_t ready = drive_status >> 1;\nlength /= 2;\n", nullptr},
    {"commands/x.cpp", "flags = 1u << std::min(bit, 7u);\nint n = f(drives - 1) * 2;\n", nullptr},
    // The library's command block and its transport above the data objects.
    {"commands/x.cpp", "TarnlibItDp *dp = TarnlibItDp::getInstance(type);\n",
     "request-in-processor"},
    {"dispatch/x.cpp", "#include \"access/tarnlib_it_dp.h\"\n", "request-in-processor"},
    {"commands/it/x.cpp", "#include \"access/tl_link.h\"\n", "request-in-processor"},
    {"dispatch/x.cpp", "const uint32_t status = library_reads::shutDown(type);\n", nullptr},
    {"data/it/x.cpp", "TL_LIB_CMD_PARAM_S block = makeTlBlock(TL_CTRL_CMD_TYPE, cmd);\n", nullptr},
    // The access/ headers a processor may include.
    {"commands/x.cpp", "#include \"access/controller_mgmt.h\"\n", "processor-access"},
    {"help/x.cpp", "#include \"access/windows_controller_mgmt.h\"\n", "processor-access"},
    {"commands/x.cpp",
     "#include \"access/controller.h\"\n#include \"access/controller_id.h\"\n"
     "#include \"access/ctrl_records.h\"\n",
     nullptr},
    {"dispatch/x.cpp", "#include \"access/controller_mgmt.h\"\n", nullptr},
};

// The violations as they are usually written, one per rule, then the other spellings of the
// same facts: a number in decimal, an enum's row, a decoder's case on two lines, a status
// named ...Failed, the library's command block above the data objects, an MPI function as a
// number, RAID arithmetic written in place or around a call.
const Snippet kPlantedForms[] = {
    {"data/drive/x.cpp", "DcmdVkiDpParams r(0x02010000, m, d, 0, 0, 0);\n", "opcode-literal"},
    {"access/x.cpp", "if (status == 0x0C) return;\n", "status-literal"},
    {"emu/vki/ctrl/x.cpp", "constexpr uint8_t kStatusNoDevice = 0x0C;\n", "local-status-constant"},
    {"access/x.cpp", "} else if (status == 0x8135) {\n", "library-status-literal"},
    {"access/x.cpp", "#include \"model/raid_manager.h\"\n", "layer-include"},
    {"data/it/x.cpp", "#include \"tarnlib/passthru.h\"\n", "library-face"},
    {"data/vd/x.cpp", "    case 2: return \"Controller Based\";\n", "code-word-switch"},
    {"commands/config/x.cpp", "*capacity = minPd * (drives - 1u);\n", "raid-arithmetic"},
    {"commands/drive/x.cpp", "constexpr uint16_t kStateOnline = 24;\n", "local-state-constant"},
    {"commands/x.cpp", "DcmdVkiDpParams request(opcode, 0, 0, 0, data, 0, 0, 0);\n",
     "request-in-processor"},
    {"commands/firmware/x.cpp", "  std::fputs(text, stdout);\n", "console-stdout"},
    // The variants.
    {"data/drive/x.cpp", "DcmdVkiDpParams r(33619968, m, d, 0, 0, 0);\n", "opcode-literal"},
    {"access/x.cpp", "if (status == 12) return;\n", "status-literal"},
    {"emu/x.cpp", "frame.status = 45;\n", "status-literal"},
    {"access/x.cpp", "} else if (status == 33077) {\n", "library-status-literal"},
    {"emu/vki/ctrl/x.h", "  kNoDeviceStatus = 0x0C,\n", "local-status-constant"},
    {"data/vd/x.cpp", "    case 2:\n      return \"Controller Based\";\n", "code-word-switch"},
    {"commands/config/x.cpp", "constexpr int32_t kCreateFailed = -3;\n", "local-status-constant"},
    {"commands/it/x.cpp", "TL_LIB_CMD_PARAM_S block = makeTlBlock(TL_CTRL_CMD_TYPE, cmd);\n",
     "request-in-processor"},
    {"dispatch/x.cpp", "const uint32_t status = dp->processLibCommand(&block);\n",
     "request-in-processor"},
    {"tarnlib/x.cpp", "request.function = 0x15;\n", "mpi-function-literal"},
    {"emu/ioc/x.cpp", "if (frame.function == 4) return config(frame);\n", "mpi-function-literal"},
    {"tarnlib/x.cpp", "if (type != kMpiRaidVolTypeRaid0) size /= 2;\n", "raid-arithmetic"},
    {"data/config/x.cpp", "*capacity = minPd * (std::min(drives, kMaxArms) - 1);\n",
     "raid-arithmetic"},
    {"tarnlib/x.cpp", "stripe = (512u << std::min<uint8_t>(ld.strip_size, 15)) / blockSize;\n",
     "raid-arithmetic"},
};

// The house's own floors, as the lint reads them for the tree.
const lint::Floors &houseFloors() {
  static const lint::Floors floors = [] {
    std::ifstream in(std::string(KORB_FIXTURES_DIR) + "/../../" + lint::kFloorTable);
    return lint::floorsFrom(
        std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  }();
  return floors;
}

// A snippet's findings: none for a good one, else the one of its rule on its first line.
void expectJudged(const Snippet &s) {
  SCOPED_TRACE(std::string(s.path) + ": " + s.text);
  const std::vector<lint::Finding> findings = lint::checkText(s.path, s.text, houseFloors());
  if (s.rule == nullptr) {
    for (const lint::Finding &f : findings) ADD_FAILURE() << lint::describe(f);
    return;
  }
  ASSERT_EQ(1u, findings.size());
  EXPECT_EQ(s.rule, findings[0].rule);
  EXPECT_EQ(s.path, findings[0].path);
  EXPECT_EQ(1u, findings[0].line);
  EXPECT_FALSE(findings[0].message.empty());
}

TEST(Lint, FindsEachBadSnippetAndPassesTheGoodOnes) {
  ASSERT_EQ("", houseFloors().error);
  for (const Snippet &s : kSnippets) expectJudged(s);
}

// Every planted form fails it, each on its own rule.
TEST(Lint, FindsEveryPlantedFormByItsValue) {
  ASSERT_EQ(25u, sizeof kPlantedForms / sizeof kPlantedForms[0]);
  for (const Snippet &s : kPlantedForms) expectJudged(s);
}

// Every integer C++ writes is read once, in its base, with its separators and suffix; a
// floating-point number, a name's digits and a number past 64 bits are none.
TEST(Lint, ReadsEveryNumberInItsBase) {
  const std::string text =
      "f(0x1F, 017, 0b101, 1'000u, 42ULL, 0XaBu) + 1.5 + .5 + 2e3 + x12 + 0x1p3 + 0x1p-3 + "
      "1e+5 + 99999999999999999999 + 7_km + 08 + 0";
  const struct {
    const char *written;
    uint64_t value;
    bool hex;
  } expected[] = {{"0x1F", 31, true},      {"017", 15, false},   {"0b101", 5, false},
                  {"1'000u", 1000, false}, {"42ULL", 42, false}, {"0XaBu", 171, true},
                  {"0", 0, false}};
  const std::vector<lint::Number> numbers = lint::numbersIn(text);
  ASSERT_EQ(sizeof expected / sizeof expected[0], numbers.size());
  for (size_t i = 0; i < numbers.size(); ++i) {
    SCOPED_TRACE(expected[i].written);
    EXPECT_EQ(expected[i].written, text.substr(numbers[i].at, numbers[i].length));
    EXPECT_EQ(expected[i].value, numbers[i].value);
    EXPECT_EQ(expected[i].hex, numbers[i].hex);
  }
}

// An exception takes away its own rule's finding on its own file's line alone: the same line
// elsewhere is found, and so is another rule's finding there.
TEST(Lint, ExceptionsHoldForTheirOwnLineAlone) {
  ASSERT_FALSE(lint::exceptions().empty());
  for (const lint::Exception &e : lint::exceptions()) {
    SCOPED_TRACE(std::string(e.path) + ": " + e.text);
    EXPECT_NE(std::string(), e.why);
    const std::string line = std::string("x = ") + e.text + ";\n";
    EXPECT_TRUE(lint::checkText(e.path, line, houseFloors()).empty());
    const std::string elsewhere = std::string(e.path).substr(0, std::string(e.path).find('/')) +
                                  "/elsewhere.cpp";
    const std::vector<lint::Finding> found = lint::checkText(elsewhere, line, houseFloors());
    ASSERT_EQ(1u, found.size());
    EXPECT_EQ(e.rule, found[0].rule);
    const std::string more = line + "if (status == 0x0C) f();\n";
    EXPECT_FALSE(lint::checkText(e.path, more, houseFloors()).empty());
  }
}

// Comments and literals are read as such across lines: what a block comment or a string holds
// is no code, and the line numbers stay those of the file.
TEST(Lint, ReadsCommentsAndLiteralsAcrossLines) {
  const char *text = "/* kStatusNoDevice is 0x0C:\n"
                     "   constexpr uint8_t kStatusNoDevice = 0x0C; */\n"
                     "const char *s = \"constexpr int kOwnFailure = -1;\";\n"
                     "char q = '\"'; int n = 1'000;\n"
                     "constexpr int32_t kOwnFailure = -1;\n";
  const std::vector<lint::Finding> findings = lint::checkText("commands/x.cpp", text, houseFloors());
  ASSERT_EQ(1u, findings.size());
  EXPECT_EQ("local-status-constant", findings[0].rule);
  EXPECT_EQ(5u, findings[0].line);
  EXPECT_EQ(0, lint::describe(findings[0]).rfind("commands/x.cpp:5: [local-status-constant] ", 0));
}

// The floor table as the document writes it: the floors and who reaches a folder come from its
// rows; a table that cannot be read says why and holds no floor, so no include is judged on it.
TEST(Lint, ReadsTheFloorTable) {
  const char *table = "# Notes\n\n## Floors\n\n| floor | folders | what | reached from |\n"
                      "|---|---|---|---|\n"
                      "| 3 | `top/`, `side/` | the top | |\n"
                      "| 2 | `hidden/` | reached by one | `top/` |\n"
                      "| 1 | `leaf/` | the leaf | |\n\n## Build\n| 9 | `later/` | x | |\n";
  const lint::Floors floors = lint::floorsFrom(table);
  ASSERT_EQ("", floors.error);
  EXPECT_EQ((std::map<std::string, int>{{"top/", 3}, {"side/", 3}, {"hidden/", 2}, {"leaf/", 1}}),
            floors.floorOf);
  const struct {
    const char *path;
    const char *include;
    bool found;
  } includes[] = {
      {"top/x.cpp", "side/y.h", false},   {"side/x.cpp", "top/y.h", false},
      {"leaf/x.cpp", "top/y.h", true},    {"top/x.cpp", "hidden/y.h", false},
      {"side/x.cpp", "hidden/y.h", true}, {"hidden/x.cpp", "leaf/y.h", false},
      {"later/x.cpp", "leaf/y.h", true},
  };
  for (const auto &c : includes) {
    SCOPED_TRACE(std::string(c.path) + " -> " + c.include);
    const std::string text = std::string("#include \"") + c.include + "\"\n";
    EXPECT_EQ(c.found ? 1u : 0u, lint::checkText(c.path, text, floors).size());
  }

  const struct {
    const char *markdown;
    const char *error;
  } unreadable[] = {
      {"# Notes\n| 1 | `leaf/` | x | |\n", "no \"## Floors\" section: the floor table is missing"},
      {"## Floors\nno table\n", "the Floors section holds no row"},
      {"## Floors\n| 2 | `a/` | x | |\n| 1 | `a/` | x | |\n", "a/ stands on two floors"},
      {"## Floors\n| 2 | none | x | |\n", "floor 2 names no folder"},
      {"## Floors\n| 2 | `a/` | x | `b/` |\n", "a/ is reached from b/, which stands on no floor"},
  };
  for (const auto &c : unreadable) {
    SCOPED_TRACE(c.markdown);
    const lint::Floors read = lint::floorsFrom(c.markdown);
    EXPECT_EQ(0u, read.error.rfind(c.error, 0)) << read.error;
    EXPECT_TRUE(read.floorOf.empty());
    EXPECT_TRUE(lint::checkText("leaf/x.cpp", "#include \"a/x.h\"\n", read).empty());
  }
}

} // namespace

}  // namespace lint_test
