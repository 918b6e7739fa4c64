// Every command of the library's interface, through both entries on the emulated adapters: its
// argument checks (an unknown controller, a record shorter than the command's, no record, and
// which of the last two it finds first), and the copies and controllers that refuse it. Every
// refusal leaves the machine's state file as it was, byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tarnlib/tarnlib.h"
#include "tests/tarnlib/conformance_support.h"

namespace conformance_arguments_test {

namespace {

using conformance::Command;
using conformance::Target;

// The targets a row holds for.
enum Targets : uint8_t {
  // Each target has its own bit, so that a row can join several with | and targetsOf can test them
  // one by one; a new target needs the next free bit and a line there.
  kOnIt = 1,    // the IT copy
  kOnIr3 = 2,   // the IR3 copy's controller with volumes
  kOnIr3It = 4, // the IR3 copy's controller without
  kOnIr3Copy = kOnIr3 | kOnIr3It,
  // All three bits: 1 | 6 = 7, since the two controllers of the IR3 copy make 2 | 4 = 6.
  kOnAll = kOnIt | kOnIr3Copy,
};

// Which of a short record and a missing one the command finds first, or no test of the
// pointer at all (the command takes none, or answers it in its own table).
enum class First : uint8_t { Size, Pointer, None };

// One command with the sizes and statuses its argument checks must show. A command whose minimum
// or order of checks differs between the copies has a row for each copy, as 6/2 does with 40 bytes
// on one and 24 on the other.
struct ArgumentRow {
  const char *what;
  Command command;
  uint8_t targets;
  // The exact boundary: one byte less must be refused. With 0 the probes with a short record are
  // left out, and the probe without a record states kRoom as its size.
  uint32_t minSize; // 0: no minimum
  // Matters only when both arguments are wrong, which takes a minimum above 0; in a row without a
  // minimum it just keeps the missing-record probe on.
  First first;
  // What a missing record gives when the size is enough. In a Pointer row it is also the answer to
  // a missing record with a short size, so 0/12 expects TL_SUCCESS even for 27 bytes.
  TL_STATUS nullStatus = TL_ERR_NULL_DATA_PTR;
};

// A record far larger than any command's, so that a command that wrongly wrote past the size it
// was given could do no harm.
constexpr uint32_t kRoom = 140000;

// For a Size row the minimum is held from both sides: 0/3 must refuse 259 bytes for their size,
// and at 260 bytes without a record must get as far as the pointer's error. For a Pointer row only
// the lower side is held, because the missing pointer is answered before the size is looked at.
std::vector<ArgumentRow> argumentRows() {
  return {
      // System commands.
      {"0/0 TL_INIT_LIB", {TL_SYSTEM_CMD_TYPE, TL_INIT_LIB}, kOnIt | kOnIr3, 0, First::Pointer},
      {"0/1 TL_REGISTER_AEN", {TL_SYSTEM_CMD_TYPE, TL_REGISTER_AEN}, kOnIt | kOnIr3, 264, First::Pointer},
      {"0/3 TL_GET_CTRL_LIST", {TL_SYSTEM_CMD_TYPE, TL_GET_CTRL_LIST}, kOnIt | kOnIr3, 260, First::Size},
      {"0/4 TL_GET_LIB_VERSION", {TL_SYSTEM_CMD_TYPE, TL_GET_LIB_VERSION}, kOnIt | kOnIr3, 15, First::Size},
      {"0/5 TL_GET_SYSTEM_HEALTH", {TL_SYSTEM_CMD_TYPE, TL_GET_SYSTEM_HEALTH}, kOnIt | kOnIr3, 132484, First::Size},
      {"0/6 TL_GET_LIB_PARAMS", {TL_SYSTEM_CMD_TYPE, TL_GET_LIB_PARAMS}, kOnIt | kOnIr3, 2569, First::Size},
      {"0/7 TL_SET_LIB_PARAMS", {TL_SYSTEM_CMD_TYPE, TL_SET_LIB_PARAMS}, kOnIt | kOnIr3, 2569, First::Size},
      // The partition record's 8-byte header is its least (the disk number 0 names the boot disk).
      {"0/8 TL_GET_PARTITION_INFO", {TL_SYSTEM_CMD_TYPE, TL_GET_PARTITION_INFO}, kOnIr3, 8, First::Pointer},
      {"0/11 TL_GET_PARTITION_INFO_EXT", {TL_SYSTEM_CMD_TYPE, TL_GET_PARTITION_INFO_EXT}, kOnIr3, 8, First::Pointer},
      // No record: nothing to write, and success.
      {"0/12 TL_GET_LIB_VERSION_EXT", {TL_SYSTEM_CMD_TYPE, TL_GET_LIB_VERSION_EXT}, kOnIt, 28, First::Pointer, TL_SUCCESS},
      // Controller commands.
      {"1/0 TL_GET_CTRL_INFO", {TL_CTRL_CMD_TYPE, TL_GET_CTRL_INFO}, kOnAll, 0, First::Pointer},
      {"1/1 TL_GET_CTRL_PROP", {TL_CTRL_CMD_TYPE, TL_GET_CTRL_PROP}, kOnAll, 64, First::Size},
      {"1/4 TL_GET_PD_LIST", {TL_CTRL_CMD_TYPE, TL_GET_PD_LIST}, kOnAll, 4, First::Size},
      {"1/5 TL_GET_ENCL_LIST", {TL_CTRL_CMD_TYPE, TL_GET_ENCL_LIST}, kOnAll, 4616, First::Size},
      {"1/5 TL_GET_ENCL_LIST, extended", {TL_CTRL_CMD_TYPE, TL_GET_ENCL_LIST, 0, 0, 1}, kOnAll, 40, First::Size},
      {"1/11 TL_GET_PCI_INFO", {TL_CTRL_CMD_TYPE, TL_GET_PCI_INFO}, kOnAll, 112, First::Size},
      {"1/12 TL_GET_LD_DRIVE_MAP", {TL_CTRL_CMD_TYPE, TL_GET_LD_DRIVE_MAP}, kOnIr3, 10804, First::Pointer},
      {"1/13 TL_GET_LD_LIST", {TL_CTRL_CMD_TYPE, TL_GET_LD_LIST}, kOnIr3, 4104, First::Pointer},
      {"1/19 TL_GET_DRIVER_INFO", {TL_CTRL_CMD_TYPE, TL_GET_DRIVER_INFO}, kOnAll, 112, First::Size},
      {"1/20 TL_GET_CTRL_HEALTH", {TL_CTRL_CMD_TYPE, TL_GET_CTRL_HEALTH}, kOnAll, 2070, First::Size},
      {"1/21 TL_GET_DRIVE_MAP_INFO", {TL_CTRL_CMD_TYPE, TL_GET_DRIVE_MAP_INFO}, kOnAll, 10804, First::Size},
      {"1/23 TL_GET_ALL_LDS_ALLOWED_OPERATION", {TL_CTRL_CMD_TYPE, TL_GET_ALL_LDS_ALLOWED_OPERATION}, kOnIr3, 2052,
       First::Pointer},
      // Drive commands, of the first drive.
      {"2/0 TL_GET_PD_INFO", {TL_PD_CMD_TYPE, TL_GET_PD_INFO}, kOnAll, 512, First::Size},
      {"2/7 TL_GET_PD_PROGRESS", {TL_PD_CMD_TYPE, TL_GET_PD_PROGRESS}, kOnIr3, 32, First::Size},
      {"2/16 TL_GET_LD_OF_PD", {TL_PD_CMD_TYPE, TL_GET_LD_OF_PD}, kOnIr3, 260, First::Size},
      {"2/20 TL_GET_PD_ALLOWED_OPERATION", {TL_PD_CMD_TYPE, TL_GET_PD_ALLOWED_OPERATION}, kOnAll, 4, First::Size},
      // Volume commands, of the volume with target id 1.
      {"3/0 TL_GET_LD_INFO", {TL_LD_CMD_TYPE, TL_GET_LD_INFO, 0, 1}, kOnIr3, 384, First::Size},
      {"3/1 TL_GET_LD_PROPERTIES", {TL_LD_CMD_TYPE, TL_GET_LD_PROPERTIES, 0, 1}, kOnIr3, 32, First::Size},
      {"3/2 TL_SET_LD_PROPERTIES", {TL_LD_CMD_TYPE, TL_SET_LD_PROPERTIES, 0, 1}, kOnIr3, 32, First::Size},
      {"3/8 TL_GET_LD_PROGRESS", {TL_LD_CMD_TYPE, TL_GET_LD_PROGRESS, 0, 1}, kOnIr3, 36, First::Size},
      {"3/11 TL_GET_PD_IN_LD", {TL_LD_CMD_TYPE, TL_GET_PD_IN_LD, 0, 1}, kOnIr3, 516, First::Size},
      {"3/12 TL_START_RECON", {TL_LD_CMD_TYPE, TL_START_RECON, 0, 1}, kOnIr3, 5, First::Size},
      {"3/13 TL_GET_RECON_PROGRESS", {TL_LD_CMD_TYPE, TL_GET_RECON_PROGRESS, 0, 1}, kOnIr3, 136, First::Size},
      {"3/14 TL_GET_LD_ALLOWED_OPERATION", {TL_LD_CMD_TYPE, TL_GET_LD_ALLOWED_OPERATION, 0, 1}, kOnIr3, 4, First::Size},
      // Configuration commands.
      {"4/0 TL_READ_CONFIG", {TL_CONFIG_CMD_TYPE, TL_READ_CONFIG}, kOnIr3, 16, First::Pointer},
      // The header of the record it reads is 32 bytes.
      {"4/1 TL_ADD_CONFIG", {TL_CONFIG_CMD_TYPE, TL_ADD_CONFIG}, kOnIr3, 32, First::Pointer},
      {"4/3 TL_SCAN_FOREIGN_CONFIG", {TL_CONFIG_CMD_TYPE, TL_SCAN_FOREIGN_CONFIG}, kOnIr3, 196, First::Pointer},
      {"4/4 TL_READ_FOREIGN_CONFIG", {TL_CONFIG_CMD_TYPE, TL_READ_FOREIGN_CONFIG}, kOnIr3, 16, First::Pointer},
      {"4/5 TL_READ_CONFIG_AFTER_IMPORT", {TL_CONFIG_CMD_TYPE, TL_READ_CONFIG_AFTER_IMPORT}, kOnIr3, 16, First::Pointer},
      {"4/8 TL_GET_ARRAY_INFO", {TL_CONFIG_CMD_TYPE, TL_GET_ARRAY_INFO}, kOnIr3, 6976, First::Pointer},
      {"4/9 TL_GET_CONFIG_ALLOWED_OPERATION", {TL_CONFIG_CMD_TYPE, TL_GET_CONFIG_ALLOWED_OPERATION}, kOnIr3, 4,
       First::Pointer},
      // Pass-through commands.
      {"6/0 TL_SCSI_PASSTHRU", {TL_PASSTHRU_CMD_TYPE, TL_SCSI_PASSTHRU}, kOnAll, 64, First::Size},
      {"6/1 TL_SMP_PASSTHRU", {TL_PASSTHRU_CMD_TYPE, TL_SMP_PASSTHRU}, kOnAll, 24, First::Size},
      {"6/2 TL_STP_PASSTHRU, IT copy", {TL_PASSTHRU_CMD_TYPE, TL_STP_PASSTHRU}, kOnIt, 40, First::Size},
      {"6/2 TL_STP_PASSTHRU, IR3 copy", {TL_PASSTHRU_CMD_TYPE, TL_STP_PASSTHRU}, kOnIr3Copy, 24, First::Size},
      {"6/3 TL_DCMD_PASSTHRU, IT copy", {TL_PASSTHRU_CMD_TYPE, TL_DCMD_PASSTHRU}, kOnIt, 36, First::Pointer},
      {"6/3 TL_DCMD_PASSTHRU, IR3 copy", {TL_PASSTHRU_CMD_TYPE, TL_DCMD_PASSTHRU}, kOnIr3Copy, 36, First::Size},
      {"6/4 TL_NVME_ENCAP_PASSTHRU", {TL_PASSTHRU_CMD_TYPE, TL_NVME_ENCAP_PASSTHRU}, kOnIt, 228, First::Size},
      // Event-log commands.
      {"7/0 TL_GET_EVENT_SEQUENCE_INFO, IT copy", {TL_EVENT_CMD_TYPE, TL_GET_EVENT_SEQUENCE_INFO}, kOnIt, 20,
       First::Pointer},
      {"7/0 TL_GET_EVENT_SEQUENCE_INFO, IR3 copy", {TL_EVENT_CMD_TYPE, TL_GET_EVENT_SEQUENCE_INFO}, kOnIr3Copy, 20,
       First::Size},
      // The list's count word needs its four bytes.
      {"7/1 TL_GET_EVENT_DETAILS", {TL_EVENT_CMD_TYPE, TL_GET_EVENT_DETAILS}, kOnAll, 4, First::Pointer},
      // Enclosure commands.
      {"8/0 TL_GET_ENCL_CONFIG", {TL_ENCL_CMD_TYPE, TL_GET_ENCL_CONFIG}, kOnAll, 16, First::Pointer},
      {"8/1 TL_GET_ENCL_STATUS", {TL_ENCL_CMD_TYPE, TL_GET_ENCL_STATUS}, kOnAll, 28, First::Pointer},
      {"8/2 TL_SET_ENCL_ELEMENT", {TL_ENCL_CMD_TYPE, TL_SET_ENCL_ELEMENT, 0, 0, 4}, kOnAll, 32, First::Size},
      {"8/5 TL_GET_ENCL_STATUS_EX", {TL_ENCL_CMD_TYPE, TL_GET_ENCL_STATUS_EX}, kOnAll, 132, First::Pointer},
  };
}

// A command that its target must refuse although the controller, the record and the size are all
// good, so that the status can only come from the command itself.
struct RefusalRow {
  const char *what;
  Command command;
  uint8_t targets;
  // Mostly TL_ERR_INVALID_CMD. TL_ERR_CMD_NOT_SUPPORTED is expected from the IT copy for 1/46 and
  // 1/47, and from the IR3 copy's controller without volumes for the whole volume and
  // configuration types.
  TL_STATUS status;
};

// The rows with a single number or a special status are written out; the loops after them add the
// runs of commands that share one answer.
std::vector<RefusalRow> refusalRows() {
  std::vector<RefusalRow> rows = {
      // The IT copy has no partition reader in use.
      {"0/8 on the IT copy", {TL_SYSTEM_CMD_TYPE, TL_GET_PARTITION_INFO}, kOnIt, TL_ERR_INVALID_CMD},
      {"0/11 is the IR3 copy's", {TL_SYSTEM_CMD_TYPE, TL_GET_PARTITION_INFO_EXT}, kOnIt, TL_ERR_INVALID_CMD},
      {"0/12 is the IT copy's", {TL_SYSTEM_CMD_TYPE, TL_GET_LIB_VERSION_EXT}, kOnIr3, TL_ERR_INVALID_CMD},
      {"0/10 is no command", {TL_SYSTEM_CMD_TYPE, 10}, kOnIt | kOnIr3, TL_ERR_INVALID_CMD},
      {"0/13 is no command", {TL_SYSTEM_CMD_TYPE, 13}, kOnIt | kOnIr3, TL_ERR_INVALID_CMD},
      {"1/2 is no command", {TL_CTRL_CMD_TYPE, 2}, kOnAll, TL_ERR_INVALID_CMD},
      {"1/50 is no command", {TL_CTRL_CMD_TYPE, 50}, kOnAll, TL_ERR_INVALID_CMD},
      {"1/12 is the IR3 copy's", {TL_CTRL_CMD_TYPE, TL_GET_LD_DRIVE_MAP}, kOnIt | kOnIr3It, TL_ERR_INVALID_CMD},
      {"1/13 is the IR3 copy's", {TL_CTRL_CMD_TYPE, TL_GET_LD_LIST}, kOnIt | kOnIr3It, TL_ERR_INVALID_CMD},
      {"1/23 is the IR3 copy's", {TL_CTRL_CMD_TYPE, TL_GET_ALL_LDS_ALLOWED_OPERATION}, kOnIt | kOnIr3It,
       TL_ERR_INVALID_CMD},
      {"1/45 is the IT copy's", {TL_CTRL_CMD_TYPE, TL_CLEAR_CTRL_FLASH, 0, 0, 3}, kOnIr3Copy, TL_ERR_INVALID_CMD},
      {"1/46 on the IT copy", {TL_CTRL_CMD_TYPE, TL_CTRL_UNSUPPORTED_46}, kOnIt, TL_ERR_CMD_NOT_SUPPORTED},
      {"1/47 on the IT copy", {TL_CTRL_CMD_TYPE, TL_CTRL_UNSUPPORTED_47}, kOnIt, TL_ERR_CMD_NOT_SUPPORTED},
      {"1/46 is the IT copy's", {TL_CTRL_CMD_TYPE, TL_CTRL_UNSUPPORTED_46}, kOnIr3Copy, TL_ERR_INVALID_CMD},
      {"1/47 is the IT copy's", {TL_CTRL_CMD_TYPE, TL_CTRL_UNSUPPORTED_47}, kOnIr3Copy, TL_ERR_INVALID_CMD},
      {"1/49 is the IT copy's", {TL_CTRL_CMD_TYPE, TL_PSOC_OPERATION}, kOnIr3Copy, TL_ERR_INVALID_CMD},
      {"2/3 is no command", {TL_PD_CMD_TYPE, 3}, kOnAll, TL_ERR_INVALID_CMD},
      {"2/21 is no command", {TL_PD_CMD_TYPE, 21}, kOnAll, TL_ERR_INVALID_CMD},
      {"3/9 is no command", {TL_LD_CMD_TYPE, 9}, kOnIr3, TL_ERR_INVALID_CMD},
      {"3/10 is no command", {TL_LD_CMD_TYPE, 10}, kOnIr3, TL_ERR_INVALID_CMD},
      {"3/15 is no command", {TL_LD_CMD_TYPE, 15}, kOnIr3, TL_ERR_INVALID_CMD},
      {"4/10 is no command", {TL_CONFIG_CMD_TYPE, 10}, kOnIr3, TL_ERR_INVALID_CMD},
      {"6/4 is the IT copy's", {TL_PASSTHRU_CMD_TYPE, TL_NVME_ENCAP_PASSTHRU}, kOnIr3Copy, TL_ERR_INVALID_CMD},
      {"6/5 is no command", {TL_PASSTHRU_CMD_TYPE, 5}, kOnAll, TL_ERR_INVALID_CMD},
      {"7/3 is no command", {TL_EVENT_CMD_TYPE, 3}, kOnAll, TL_ERR_INVALID_CMD},
      {"8/3 TL_LOCATE_ENCL is not supported", {TL_ENCL_CMD_TYPE, TL_LOCATE_ENCL}, kOnAll, TL_ERR_INVALID_CMD},
      {"8/6 is no command", {TL_ENCL_CMD_TYPE, 6}, kOnAll, TL_ERR_INVALID_CMD},
      {"type 5 is no type", {5, 0}, kOnAll, TL_ERR_INVALID_CMD},
      {"type 9 is no type", {9, 0}, kOnAll, TL_ERR_INVALID_CMD},
      {"type 200 is no type", {200, 0}, kOnAll, TL_ERR_INVALID_CMD},
  };
  // The IR3 copy's drive commands for RAID, and the volume and configuration types.
  for (uint8_t cmd : {TL_MAKE_PD_ONLINE, TL_MAKE_PD_OFFLINE, TL_START_PD_REBUILD, TL_GET_PD_PROGRESS,
                      TL_MAKE_HOT_SPARE, TL_REMOVE_HOT_SPARE, TL_GET_LD_OF_PD}) {
    // The controller without volumes answers these as invalid, not as unsupported as it does for
    // the volume and configuration types, so one row with both targets is enough.
    rows.push_back({"an IR3 drive command", {TL_PD_CMD_TYPE, cmd}, kOnIt | kOnIr3It, TL_ERR_INVALID_CMD});
  }
  // The run goes through every number up to the last command and so takes in 9 and 10, which are
  // no commands: here the type is refused before its number is looked at.
  for (uint8_t cmd = 0; cmd <= TL_GET_LD_ALLOWED_OPERATION; ++cmd) {
    rows.push_back({"a volume command", {TL_LD_CMD_TYPE, cmd, 0, 1}, kOnIt, TL_ERR_INVALID_CMD});
    // A row of its own because the status differs. For 3/9 this controller says unsupported, while
    // the one with volumes, which does take the type, says invalid.
    rows.push_back({"a volume command, IT controller", {TL_LD_CMD_TYPE, cmd, 0, 1}, kOnIr3It, TL_ERR_CMD_NOT_SUPPORTED});
  }
  // As with the volumes, the numbers run without gaps from 0 to the last command, those without a
  // row in argumentRows included.
  for (uint8_t cmd = 0; cmd <= TL_GET_CONFIG_ALLOWED_OPERATION; ++cmd) {
    rows.push_back({"a configuration command", {TL_CONFIG_CMD_TYPE, cmd}, kOnIt, TL_ERR_INVALID_CMD});
    rows.push_back(
        {"a configuration command, IT controller", {TL_CONFIG_CMD_TYPE, cmd}, kOnIr3It, TL_ERR_CMD_NOT_SUPPORTED});
  }
  // The diagnostic buffers and triggers are the IR3 copy's.
  for (uint8_t cmd = TL_DIAG_BUFFER_QUERY; cmd <= TL_CLEAR_MPI_TRIGGER; ++cmd) {
    // Only the IT copy is asked. The loop relies on the command numbers from the first constant to
    // the last being one unbroken run that belongs to the IR3 copy.
    rows.push_back({"a diagnostic command", {TL_CTRL_CMD_TYPE, cmd}, kOnIt, TL_ERR_INVALID_CMD});
  }
  return rows;
}

// Turns a row's mask into targets, in the fixed order IT, IR3, IR3 without volumes; a mask of 5
// gives the first and the last. The pointers are to namespace-scope objects, so they stay good
// after the vector is gone.
std::vector<const Target *> targetsOf(uint8_t mask) {
  std::vector<const Target *> out;
  if ((mask & kOnIt) != 0) out.push_back(&conformance::kIt);
  if ((mask & kOnIr3) != 0) out.push_back(&conformance::kIr3);
  if ((mask & kOnIr3It) != 0) out.push_back(&conformance::kIr3It);
  return out;
}

// Each test gets a fresh fixture, but all rows within a test share its machine, so a command that
// changed the state would be felt by the rows after it.
class Arguments : public conformance::Library {
 protected:
  // A drive of the target's controller for the drive commands.
  Command withDevice(const Target &t, Command c) {
    // Pass-through commands are given a drive too. The command is taken by value, so the row's own
    // copy keeps its device id and the next target gets its own lookup.
    if (c.type == TL_PD_CMD_TYPE || c.type == TL_PASSTHRU_CMD_TYPE) {
      const std::vector<VX_PD_ADDRESS> drives = conformance::driveList(t);
      // With an empty list the device id stays as the row has it; nothing here fails the test for
      // that.
      if (!drives.empty()) c.devId = drives[0].device_id;
    }
    if (c.type == TL_ENCL_CMD_TYPE) c.devId = conformance::firstEnclosure(t);
    return c;
  }
  // Sends and tells whether the state file stayed as it was.
  TL_STATUS refused(const Target &t, const Command &c, void *data, uint32_t size, uint32_t ctrlId, bool *unchanged) {
    // Read after withDevice has done its lookups, since the callers pass its finished result, so
    // the comparison covers nothing but the one call under test.
    const std::string before = stateBytes();
    // A new block for each call, so nothing a command writes into its block can reach the next
    // probe.
    TL_LIB_CMD_PARAM_S b = conformance::blockOf(c, ctrlId, data, size);
    const TL_STATUS status = t.entry(&b);
    *unchanged = before == stateBytes();
    return status;
  }
};

}  // namespace

// Up to four probes for each row and target, each with just the named arguments wrong. For 1/4,
// with a minimum of 4: an unknown controller, then 3 bytes with a record (size error), 4 bytes
// without one (pointer error), and 3 bytes without one (size error, as its row says Size).
TEST_F(Arguments, EachCommandChecksItsControllerItsRecordAndItsSize) {
  std::vector<uint8_t> room(kRoom, 0);
  for (const ArgumentRow &row : argumentRows()) {
    for (const Target *t : targetsOf(row.targets)) {
      // The checks are EXPECTs, so the loops go on after a failure; the trace tells which row and
      // target it belongs to.
      SCOPED_TRACE(std::string(row.what) + " on " + t->name);
      const Command c = withDevice(*t, row.command);
      const bool system = c.type == TL_SYSTEM_CMD_TYPE;
      bool unchanged = false;
      // System commands are not expected to refuse an unknown controller. The IR3 copy's second
      // controller is passed over because its rows here also hold for the first, which has put the
      // same question to the same entry.
      if (!system && !t->itController) {
        EXPECT_EQ(TL_ERR_INVALID_CTRL, refused(*t, c, room.data(), kRoom, t->itCopy ? conformance::kNoItCtrl
                                                                                   : conformance::kNoIr3Ctrl,
                                               &unchanged))
            << "an unknown controller";
        EXPECT_TRUE(unchanged);
      }
      // The guard also keeps minSize - 1 from wrapping round to 4294967295 when there is no
      // minimum.
      if (row.minSize > 0) {
        EXPECT_EQ(TL_ERR_INCORRECT_DATA_SIZE, refused(*t, c, room.data(), row.minSize - 1, t->ctrlId, &unchanged))
            << "a record one byte short";
        EXPECT_TRUE(unchanged);
      }
      if (row.first == First::None) continue;
      // A size that cannot itself be the reason for the refusal, which leaves the missing pointer
      // as the only fault.
      const uint32_t enough = row.minSize > 0 ? row.minSize : kRoom;
      EXPECT_EQ(row.nullStatus, refused(*t, c, nullptr, enough, t->ctrlId, &unchanged)) << "no record";
      EXPECT_TRUE(unchanged);
      if (row.minSize > 0) {
        // Both arguments are wrong, so the status tells which check runs first: 4/0 without a
        // record and with 15 bytes gives the pointer's error, 1/1 with 63 gives the size's.
        const TL_STATUS first = row.first == First::Size ? TL_ERR_INCORRECT_DATA_SIZE : row.nullStatus;
        EXPECT_EQ(first, refused(*t, c, nullptr, row.minSize - 1, t->ctrlId, &unchanged)) << "neither";
        EXPECT_TRUE(unchanged);
      }
    }
  }
}

// Here the arguments are good and the command is what must be refused, with the status that the
// copy and the controller give for it.
TEST_F(Arguments, CopiesAndControllersRefuseWhatIsNotTheirs) {
  std::vector<uint8_t> room(kRoom, 0);
  for (const RefusalRow &row : refusalRows()) {
    for (const Target *t : targetsOf(row.targets)) {
      // The type and number are added because the rows made in loops share one text, such as "a
      // volume command", and could not be told apart by it.
      SCOPED_TRACE(std::string(row.what) + " " + std::to_string(row.command.type) + "/" +
                   std::to_string(row.command.cmd) + " on " + t->name);
      bool unchanged = false;
      // The whole room is offered as the record, so no size or pointer check can answer in place
      // of the command's refusal.
      EXPECT_EQ(row.status, refused(*t, withDevice(*t, row.command), room.data(), kRoom, t->ctrlId, &unchanged));
      EXPECT_TRUE(unchanged);
      // An unknown controller is found before the command is.
      if (row.command.type != TL_SYSTEM_CMD_TYPE && !t->itController) {
        // The row's command goes out without a drive or enclosure filled in, as the controller is
        // judged first; even type 200, which is no type, must get the controller's error here.
        EXPECT_EQ(TL_ERR_INVALID_CTRL,
                  refused(*t, row.command, room.data(), kRoom, t->itCopy ? conformance::kNoItCtrl : conformance::kNoIr3Ctrl,
                          &unchanged));
      }
    }
  }
}

}  // namespace conformance_arguments_test
