// The drive and enclosure commands of the library's adapters: how a drive path resolves, which
// drives a locate reaches, what the boot drive writes into BIOS page 2 and what a drive download
// sends, through the library on the emulated adapters (what the system hands the library seen
// through its tap). What no adapter answers is scripted: drive records and lists the library
// cannot read, enclosure ids past a byte, chosen library statuses, the enclosure table's error
// rows with an enclosure page that fails, a drive that answers every piece and keeps its
// revision, an adapter that keeps refusing updates.
#include <algorithm>
#include <cstring>
#include <sys/stat.h>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "commands/it/it_shw_enc_cp.h"
#include "emu/json_access.h"
#include "tarnlib/passthru.h"
#include "tests/support/adapter_command_test.h"
#include "tests/support/it_command_test.h"
#include "tests/support/fw_images.h"
#include "wire/mpi/codes.h"
#include "wire/mpi/pages.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_encl_list.h"

namespace it_drive_cmds_test {

namespace {

using it_support::Drive;
using Json = nlohmann::json;
using nlohmann::ordered_json;
using test_support::fakeIt;

const char kBrought[] = "N002";

const ordered_json &member(const ordered_json &doc, const char *a, const char *b) {
  static const ordered_json kNone = ordered_json::array();
  if (!doc.is_object() || !doc.contains(a) || !doc[a].is_object() || !doc[a].contains(b)) return kNone;
  return doc[a][b];
}

std::vector<std::string> driveRows(const ordered_json &doc) {
  std::vector<std::string> places;
  for (const ordered_json &row : member(doc, "Response Data", "Drive Information")) {
    places.push_back(row["EID:Slt"]);
  }
  return places;
}

std::vector<std::string> statusTexts(const ordered_json &doc) {
  std::vector<std::string> rows;
  for (const ordered_json &row : member(doc, "Command Status", "Detailed Status")) {
    rows.push_back(row.value("Drive", std::string()) + " " + row["ErrMsg"].get<std::string>() +
                   " " + std::to_string(row["ErrCd"].get<int>()));
  }
  return rows;
}

// What the scripted library was sent to the drives.
struct Sent {
  uint16_t device;
  std::vector<uint8_t> cdb;
  uint32_t dataLength;
  std::vector<uint8_t> data;
};

class ScriptedItDriveCmds : public test_support::ItCommandTest {
 protected:
  void SetUp() override {
    ItCommandTest::SetUp();
    addIt(&adapter);
    addIr3(&ir3Adapter);
    fakeIt().more = [this](TL_LIB_CMD_PARAM_S *block, TL_STATUS *status) {
      return answer(block, status) || adapter.answer(block, status);
    };
    // The adapter's own record, as discovery wants it, with updates allowed.
    ownRecord(adapter);
    adapter.info.status_flags = 1;
    Drive tape = it_support::disk(15, 2, 4, VX_PD_INTERFACE_SAS, "VX-TAPE");
    tape.address.scsi_dev_type = VX_PD_DEVICE_TAPE;
    tape.info.scsi_dev_type = VX_PD_DEVICE_TAPE;
    // In list order, not sorted: enclosure 3 before 2, slots backwards.
    adapter.drives = {it_support::disk(13, 3, 2, VX_PD_INTERFACE_SAS, "VX-HDD-C"),
                      it_support::disk(12, 2, 1, VX_PD_INTERFACE_SAS, "VX-HDD-B"),
                      it_support::disk(11, 2, 0, VX_PD_INTERFACE_SAS, "VX-HDD-A"),
                      tape,
                      it_support::disk(20, 0xFFFF, 4, VX_PD_INTERFACE_SATA, "VX-SATA")};
    enclosures = {enclosure(2), enclosure(3)};
  }

  static VX_ENCL_INFO enclosure(uint16_t id) {
    VX_ENCL_INFO e = {};
    e.device_id = id;
    e.slot_count = 12;
    e.encl_type = 2;
    return e;
  }

  // The commands the adapter's own record does not script.
  bool answer(TL_LIB_CMD_PARAM_S *block, TL_STATUS *status) {
    if (block->cmdType == TL_CTRL_CMD_TYPE && block->cmd == TL_GET_ENCL_LIST &&
        block->cmdParam_1b[0] == 0) {
      auto *list = static_cast<VX_ENCL_LIST *>(block->pData);
      list->count = static_cast<uint32_t>(enclosures.size());
      for (size_t i = 0; i < enclosures.size(); ++i) list->encl[i] = enclosures[i];
      *status = enclListStatus;
      return true;
    }
    if (block->cmdType == TL_PD_CMD_TYPE && block->cmd == TL_GET_PD_INFO &&
        recordFails.count(block->devId) != 0) {
      // The first reads answer; from then on the record answers the status.
      auto &f = recordFails[block->devId];
      if (f.first-- <= 0) {
        *status = f.second;
        return true;
      }
      return false;
    }
    if (block->cmdType == TL_ENCL_CMD_TYPE && block->cmd == TL_GET_ENCL_CONFIG) {
      *status = 0x820C;
      for (const VX_ENCL_INFO &e : enclosures) {
        if (e.device_id == block->devId) *status = configStatus[block->devId];
      }
      return true;
    }
    if (block->cmdType == TL_PD_CMD_TYPE &&
        (block->cmd == TL_START_LOCATE_PD || block->cmd == TL_STOP_LOCATE_PD)) {
      located.push_back(block->devId);
      *status = locateStatus[block->devId];
      return true;
    }
    if (block->cmdType == TL_PASSTHRU_CMD_TYPE && block->cmd == TL_DCMD_PASSTHRU) {
      const auto *input = static_cast<const TL_DCMD_INPUT_S *>(block->pData);
      if (input->opcode != 0x01130200) return false;
      *status = 0;
      return true;
    }
    if (block->cmdType == TL_PASSTHRU_CMD_TYPE && block->cmd == TL_SCSI_PASSTHRU) {
      auto *record = static_cast<uint8_t *>(block->pData);
      TL_SCSI_PASSTHRU_S head;
      std::memcpy(&head, record, TL_SCSI_PASSTHRU_HDR_LEN);
      if (head.cdb[0] != 0x3B && head.cdb[0] != 0xA1) return false;
      sent.push_back({head.device, std::vector<uint8_t>(head.cdb, head.cdb + head.cdbLength),
                      head.dataSize,
                      std::vector<uint8_t>(record + TL_SCSI_PASSTHRU_HDR_LEN,
                                           record + block->dataSize)});
      head.scsiStatus = 0;
      std::memcpy(record, &head, TL_SCSI_PASSTHRU_HDR_LEN);
      *status = 0;
      return true;
    }
    return false;
  }

  it_support::Adapter adapter;
  it_support::Adapter ir3Adapter;
  std::vector<VX_ENCL_INFO> enclosures;
  uint32_t enclListStatus = 0;
  std::map<uint16_t, uint32_t> configStatus;
  std::map<uint16_t, uint32_t> locateStatus;
  std::map<uint16_t, std::pair<int, uint32_t>> recordFails;  // device: reads that pass, status
  std::vector<uint16_t> located;
  std::vector<Sent> sent;
};

// Microcode for the product, of `size` bytes in all, that brings kBrought.
void writeMicrocode(const std::string &name, uint32_t size, const std::string &product = "VX-HDD-A") {
  const std::vector<uint8_t> code = fw_images::microcode(product, kBrought, size - 64);
  std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char *>(code.data()),
                                             static_cast<std::streamsize>(code.size()));
}


// The emulated IT adapter: its enclosure 0 holds the SAS disk, the SAS SSD, the SATA SSD, the
// 4Kn disk and the tape in slots 0 to 4; the SATA disk sits on PHY 4 (slot 4 of no enclosure).
class ItDriveCmds : public test_support::AdapterCommandTest {
 protected:
  // The drive downloads the system handed the library: CDB bytes 0-9 as a hex text (a WRITE
  // BUFFER or an ATA DOWNLOAD MICROCODE), the data length.
  static std::vector<std::pair<std::string, uint32_t>> downloads() {
    std::vector<std::pair<std::string, uint32_t>> sent;
    for (const test_support::TappedBlock &b : test_support::tappedIt().of(TL_PASSTHRU_CMD_TYPE, TL_SCSI_PASSTHRU)) {
      TL_SCSI_PASSTHRU_S head;
      std::memcpy(&head, b.data.data(), TL_SCSI_PASSTHRU_HDR_LEN);
      const bool download = head.cdb[0] == 0x3B || (head.cdb[0] == 0xA1 && head.cdb[9] == 0x92);
      if (!download) continue;
      sent.emplace_back(emu::hexOfBytes(head.cdb, std::min<size_t>(10, head.cdbLength)), head.dataSize);
    }
    return sent;
  }
  // The download preparations (the firmware command the library emulates) handed over.
  static int prepares() {
    int n = 0;
    for (const test_support::TappedBlock &b : test_support::tappedIt().of(TL_PASSTHRU_CMD_TYPE, TL_DCMD_PASSTHRU)) {
      TL_DCMD_INPUT_S input;
      std::memcpy(&input, b.data.data(), sizeof input);
      n += input.opcode == VX_DCMD_CTRL_DEV_FW_DOWNLOAD;
    }
    return n;
  }
  static std::vector<uint16_t> located() {
    std::vector<uint16_t> ids;
    for (const test_support::TappedBlock &b : test_support::tappedIt().blocks) {
      const bool locate = b.block.cmdType == TL_PD_CMD_TYPE &&
                          (b.block.cmd == TL_START_LOCATE_PD || b.block.cmd == TL_STOP_LOCATE_PD);
      if (locate) ids.push_back(b.block.devId);
    }
    return ids;
  }
};

}  // namespace

// The second enclosure (EID 7) holds a disk in slot 0; a third one behind it (EID 9) holds none.
TEST_F(ItDriveCmds, DrivePathsResolveToTheSortedDrivesOfEachName) {
  machine.setState(test_support::fixtureJson("it_two_enclosures.json"));
  editAdapter(kItPort, [](Json &a) {
    // Out of the library's order: the first disk in slot 1, the SSD in slot 0.
    a["drives"][0]["slot"] = 1;
    a["drives"][1]["slot"] = 0;
    a["expanders"].push_back({{"device_id", 21}, {"sas_address", "0x500605B0090A1EC0"}, {"phys", 24},
                              {"enclosure", 22},
                              {"links", {{{"phy", 0}, {"width", 4}, {"expander", "0x500605B0090A1DC0"},
                                          {"expander_phy", 16}}}}});
    a["enclosures"].push_back({{"device_id", 22}, {"slots", 8}, {"sas_address", "0x500605B0090A1EFE"},
                               {"vendor", "VANTORIX"}, {"product", "VX-JB08-12G"}, {"revision", "0210"}});
  });
  struct Case {
    const char *name;
    const char *line;
    std::vector<std::string> rows;
    std::vector<std::string> missing;
    int status;
  };
  const Case cases[] = {
      {"two slots of one enclosure", "/c1/e0/s0-1 show", {"0:0", "0:1"}, {}, 0},
      {"every slot of every enclosure, sorted", "/c1/eall/sall show", {"0:0", "0:1", "0:2", "0:3", "7:0"}, {}, 0},
      {"a drive in no enclosure", "/c1/s4 show", {" :4"}, {}, 0},
      {"an empty slot", "/c1/e0/s5 show", {}, {"/c1/e0/s5 Drive not found 255"}, 255},
      {"an enclosure that is not there", "/c1/e5/s0 show", {}, {"/c1/e5/s0 Enclosure 5 not found 255"}, 255},
      // A missing enclosure's slots are not searched: no row for all of them.
      {"an enclosure that is not there, every slot", "/c1/e5/sall show", {},
       {"/c1/e5/sall Enclosure 5 not found 255"}, 255},
      {"a missing enclosure, then an empty one", "/c1/e5,9/sall show", {},
       {"/c1/e5/sall Enclosure 5 not found 255", "/c1/sALL Drives not found 255"}, 255},
      {"the first named enclosure empty, the second not", "/c1/e9,7/sall show", {"7:0"}, {}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    int status = -1;
    const ordered_json doc = runOrdered(c.line, &status);
    EXPECT_EQ(c.status, status) << printed;
    EXPECT_EQ(c.rows, driveRows(doc)) << printed;
    if (!c.missing.empty()) {
      EXPECT_EQ(c.missing, statusTexts(doc)) << printed;
    }
  }
  EXPECT_EQ("VX-SS960-12S    ", runOrdered("/c1/e0/s0 show")["Response Data"]["Drive Information"][0]["Model"]);
}

// An adapter without drives has none to show, whichever drives the command names.
TEST_F(ItDriveCmds, AnAdapterWithoutDrivesShowsNoneAndSucceeds) {
  useFixture("it_no_drives.json");
  for (const char *line : {"/c1/eall/sall show", "/c1/e0/s0 show", "/c1/s4 show", "/c1/e7/sall show all"}) {
    SCOPED_TRACE(line);
    int status = -1;
    const ordered_json doc = runOrdered(line, &status);
    EXPECT_EQ(0, status) << printed;
    EXPECT_EQ("Success", doc["Command Status"]["Status"]);
    EXPECT_EQ("No drive found!", doc["Command Status"]["Description"]);
  }
}

// A device page that fails in the middle of the adapter's list (not the adapter's word that
// the list ends) leaves the drives after it unknown: the drive commands fail rather than show
// the drives read before it as all there are.
TEST_F(ItDriveCmds, ADeviceListBrokenOffByAFailedPageFailsTheDriveCommands) {
  const struct {
    const char *line;
    std::vector<std::string> rows;
  } cases[] = {
      {"/c1/eall/sall show", {}},
      {"/c1 show", {" Failed to get PD Info 16388"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    // Once, past the first devices the walk of discovery reads.
    machine.addFault({{"port", kItPort}, {"mpi_function", "config"},
                      {"page", mpi_wire::kMpiExtPageTypeSasDevice}, {"action", "ioc_status"},
                      {"ioc_status", MPI_IOCSTATUS_INTERNAL_ERROR}, {"after", 4}, {"count", 1}});
    int status = 0;
    const ordered_json doc = runOrdered(c.line, &status);
    EXPECT_EQ(255, status) << printed;
    EXPECT_EQ("Failure", doc["Command Status"]["Status"]) << printed;
    EXPECT_TRUE(driveRows(doc).empty()) << printed;
    EXPECT_EQ(c.rows, statusTexts(doc)) << printed;
  }
}

TEST_F(ScriptedItDriveCmds, EnclosureIdsKeepSixteenBitsAndNeverListTheirOwnDevice) {
  struct Case {
    const char *name;
    const char *line;
    std::vector<std::string> rows;
    std::vector<std::string> missing;
  };
  // Enclosure 300 holds its own device (device id 300, slot 0) and a drive in slot 1;
  // enclosure 44 (300 cut to a byte) none.
  adapter.drives.push_back(it_support::disk(300, 300, 0, VX_PD_INTERFACE_SAS, "VX-SEP"));
  adapter.drives.push_back(it_support::disk(31, 300, 1, VX_PD_INTERFACE_SAS, "VX-HDD-D"));
  enclosures = {enclosure(2), enclosure(3), enclosure(44), enclosure(300)};
  const Case cases[] = {
      {"a slot of every enclosure", "/c1/eall/s1 show", {"2:1", "300:1"},
       {"/c1/e3/s1 Drive not found 255", "/c1/e44/s1 Drive not found 255"}},
      {"the enclosure's own device is none of its drives", "/c1/eall/s0 show", {"2:0"},
       {"/c1/e3/s0 Drive not found 255", "/c1/e44/s0 Drive not found 255",
        "/c1/e300/s0 Drive not found 255"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    int status = -1;
    const ordered_json doc = runOrdered(c.line, &status);
    EXPECT_EQ(c.rows, driveRows(doc)) << printed;
    // The rows of the slots not found, after those of the drives shown.
    std::vector<std::string> rows = statusTexts(doc);
    std::vector<std::string> missing;
    for (const std::string &r : rows) {
      if (r.find("not found") != std::string::npos) missing.push_back(r);
    }
    EXPECT_EQ(c.missing, missing) << printed;
    EXPECT_EQ(255, status);
  }
  // The enclosure table's error row keeps the id whole.
  for (uint32_t id : {44u, 300u, 0xFFFFu}) {
    json::Object row;
    ITShwEncCp::buildEnclStatusRow(1, id, -1, "Enclosure  not found", row);
    EXPECT_EQ(static_cast<int>(id), command_test::toJson(row)["EID"].get<int>()) << id;
  }
}

TEST_F(ScriptedItDriveCmds, ALibraryStatusWithAZeroLowByteNeverExitsZero) {
  struct Case {
    const char *name;
    uint32_t status;
    int exit;
  };
  const Case cases[] = {
      {"a status of one byte", 12, 12},
      {"0x800A keeps its low byte", 0x800A, 0x0A},
      {"0x8100", 0x8100, 255},
      {"0x4000", 0x4000, 255},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    located.clear();
    locateStatus[12] = c.status;
    EXPECT_EQ(c.exit, run("/c1/e2/s0-1 start locate")) << printed;
    EXPECT_EQ(c.exit, run("/c1/e2/s0-1 stop locate")) << printed;
    EXPECT_EQ((std::vector<uint16_t>{11, 12, 11, 12}), located);
  }
}

TEST_F(ScriptedItDriveCmds, ADriveRowThatFailsIsListedWithItsCode) {
  // The processor's own read passes; the row's read fails.
  recordFails[11] = {1, 0x800A};
  int status = -1;
  const ordered_json doc = runOrdered("/c1/e2/s0-1 show", &status);
  EXPECT_EQ(0x0A, status) << printed;
  EXPECT_EQ(2u, driveRows(doc).size());
  EXPECT_EQ((std::vector<std::string>{"/c1/e2/s0 - 32778", "/c1/e2/s1 - 0"}), statusTexts(doc));
}

// The library's device ids 1 to 4 are the disks of enclosure 0, 5 its tape.
TEST_F(ItDriveCmds, LocatePassesTapesOver) {
  int status = -1;
  const ordered_json doc = runOrdered("/c1/eall/sall start locate", &status);
  EXPECT_EQ(0, status) << printed;
  EXPECT_EQ("Start Drive Locate Succeeded", doc["Command Status"]["Description"]);
  EXPECT_EQ((std::vector<uint16_t>{1, 2, 3, 4}), located());
  const Json slots = adapter()["enclosures"][0].value("slot_status", Json::object());
  EXPECT_EQ(4u, slots.size()) << slots.dump();
}

// The second drive's record cannot be read: the first drive stays changed, and its row says so.
TEST_F(ScriptedItDriveCmds, LocateKeepsTheRowsOfDrivesAlreadyChanged) {
  adapter.drives[1].infoStatus = 0x800A;
  int status = -1;
  const ordered_json doc = runOrdered("/c1/e2/s0-1 stop locate", &status);
  EXPECT_NE(0, status);
  EXPECT_EQ("Failed to get PD Info!", doc["Command Status"]["Description"]) << printed;
  EXPECT_EQ((std::vector<std::string>{"/c1/e2/s0 - 0"}), statusTexts(doc)) << printed;
  EXPECT_EQ((std::vector<uint16_t>{11}), located);
}

TEST_F(ScriptedItDriveCmds, ADriveListTheLibraryCannotReadIsItsFailure) {
  adapter.listStatus = 0x8100;
  int status = -1;
  const ordered_json doc = runOrdered("/c1/e2/s0 show", &status);
  EXPECT_EQ(255, status) << printed;
  EXPECT_EQ("Failure", doc["Command Status"]["Status"]);
  EXPECT_EQ(255, run("/c1/e2/s0 start locate")) << printed;
  EXPECT_TRUE(located.empty());
}

TEST_F(ScriptedItDriveCmds, EnclosureErrorRowsAndTheOthersStillShown) {
  struct Case {
    const char *name;
    const char *line;
    std::vector<int> shown;
    std::vector<std::string> rows;  // EID ErrCd ErrMsg
    const char *description;
  };
  configStatus[3] = 0x800A;
  // A configuration page that fails is printed at once, with what the response holds then.
  const Case cases[] = {
      {"an id that is not there", "/c1/e9,2 show", {2}, {"9 255 Enclosure  not found"}, "None"},
      {"a configuration page that fails", "/c1/e3,2 show", {}, {}, "Failed to get GetEnclConfigInfo."},
      {"a configuration page that fails after a shown one", "/c1/e2,3 show", {2}, {},
       "Failed to get GetEnclConfigInfo."},
      {"after an id not there", "/c1/e9,3,2 show", {}, {"9 255 Enclosure  not found"},
       "Failed to get GetEnclConfigInfo."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    int status = -1;
    const ordered_json doc = runOrdered(c.line, &status);
    EXPECT_EQ(255, status) << printed;
    EXPECT_EQ("Failure", doc["Command Status"]["Status"]);
    EXPECT_EQ(c.description, doc["Command Status"]["Description"]) << printed;
    const ordered_json none = ordered_json::array();
    std::vector<int> shown;
    const ordered_json data = doc.value("Response Data", ordered_json::object());
    for (const ordered_json &row : data.value("Properties", none)) shown.push_back(row["EID"]);
    EXPECT_EQ(c.shown, shown) << printed;
    std::vector<std::string> rows;
    for (const ordered_json &row : doc["Command Status"].value("Detailed Status", none)) {
      rows.push_back(std::to_string(row["EID"].get<int>()) + " " +
                     std::to_string(row["ErrCd"].get<int>()) + " " + row["ErrMsg"].get<std::string>());
    }
    EXPECT_EQ(c.rows, rows) << printed;
  }
}

TEST_F(ScriptedItDriveCmds, APartnerEnclosureWhoseDrivesCannotBeCountedGivesARow) {
  // Enclosure 3's device names a partner, enclosure 2's none; the count reads the drive list,
  // which fails.
  Drive sep2 = it_support::disk(2, 2, 0, VX_PD_INTERFACE_SAS, "VX-SEP");
  sep2.info.encl_partner_device_id = 0xFFFF;
  Drive sep3 = it_support::disk(3, 3, 0, VX_PD_INTERFACE_SAS, "VX-SEP");
  sep3.info.encl_partner_device_id = 2;
  adapter.drives.push_back(sep2);
  adapter.drives.push_back(sep3);
  int status = -1;
  // The listing reads the list once per record with a partner: let the drive list fail then.
  adapter.listStatus = 0x800A;
  const ordered_json doc = runOrdered("/c1/eall show", &status);
  EXPECT_EQ(255, status) << printed;
  ASSERT_EQ(1u, doc["Command Status"]["Detailed Status"].size()) << printed;
  EXPECT_EQ(3, doc["Command Status"]["Detailed Status"][0]["EID"]);
  EXPECT_NE("-", doc["Command Status"]["Detailed Status"][0]["ErrMsg"]);
}

namespace {

template <typename T> T at(const std::vector<uint8_t> &page, size_t offset) {
  T value{};
  std::memcpy(&value, page.data() + offset, sizeof value);
  return value;
}
template <typename T> void put(std::vector<uint8_t> &page, size_t offset, T value) {
  std::memcpy(page.data() + offset, &value, sizeof value);
}

}  // namespace

class ItBootDrive : public ItDriveCmds {
 protected:
  void SetUp() override {
    ItDriveCmds::SetUp();
    editAdapter(kItPort, [](Json &a) { a["enclosures"][0]["logical_id"] = "0x500605B000AA0000"; });
  }
  // BIOS page 2 and IOC page 8's mapping mode in the adapter's NVRAM.
  void setBootPages(const std::vector<uint8_t> &bios2, uint8_t mapping) {
    std::vector<uint8_t> ioc8(24, 0);
    ioc8[1] = 6;
    ioc8[2] = 8;
    ioc8[3] = mpi_wire::kMpiPageTypeIoc;
    ioc8[12] = static_cast<uint8_t>(mapping << 1);
    editAdapter(kItPort, [&](Json &a) {
      test_support::storePage(a, "0x02/2", "nvram", bios2);
      test_support::storePage(a, "0x01/8", "nvram", ioc8);
    });
  }
  // BIOS page 2 as the adapter's NVRAM holds it now.
  std::vector<uint8_t> bootPage() { return test_support::storedPage(adapter(), "0x02/2", "nvram"); }

  static constexpr uint64_t kLogical = 0x500605B000AA0000ull;
  static constexpr uint64_t kSas0 = 0x5000C500D4E50001ull;  // /c1/e0/s0
  static constexpr uint64_t kSas1 = 0x5000C500D4E60001ull;  // /c1/e0/s1
};

TEST_F(ItBootDrive, BootDrivePageWrites) {
  const uint64_t logical = kLogical, sas11 = kSas0, sas12 = kSas1;
  struct Entry {
    uint8_t form;
    uint64_t device;
    uint16_t slot;
  };
  struct Case {
    const char *name;
    const char *line;
    uint8_t mapping;
    Entry requested, alternate;  // the page before
    int status;
    Entry requestedAfter, alternateAfter;  // unchanged when the command fails
  };
  const Case cases[] = {
      {"on, by SAS address", "/c1/e0/s0 set bootdrive=on", 0, {0, 0, 0}, {0, 0, 0}, 0, {5, sas11, 0}, {0, 0, 0}},
      {"on, by SAS address over a slot entry: its slot stays", "/c1/e0/s0 set bootdrive=on", 0,
       {6, logical, 7}, {0, 0, 0}, 0, {5, sas11, 7}, {0, 0, 0}},
      {"on, by enclosure and slot", "/c1/e0/s1 set bootdrive=on", 1, {0, 0, 0}, {0, 0, 0}, 0, {6, logical, 1}, {0, 0, 0}},
      {"on, a mapping mode that names neither", "/c1/e0/s0 set bootdrive=on", 2, {0, 0, 0}, {0, 0, 0}, 255,
       {0, 0, 0}, {0, 0, 0}},
      {"on, the drive was the alternate by address", "/c1/e0/s0 set bootdrive=on", 0, {0, 0, 0},
       {5, sas11, 3}, 0, {5, sas11, 0}, {0, 0, 3}},
      {"on, the drive was the alternate by slot: the alternate keeps form 6", "/c1/e0/s1 set bootdrive=on",
       0, {0, 0, 0}, {6, logical, 1}, 0, {5, sas12, 0}, {6, 0, 0}},
      {"on, another drive is the alternate", "/c1/e0/s0 set bootdrive=on", 0, {0, 0, 0}, {5, sas12, 0}, 0,
       {5, sas11, 0}, {5, sas12, 0}},
      {"off, the requested drive: its slot bytes stay", "/c1/e0/s0 set bootdrive=off", 0, {5, sas11, 9},
       {5, sas12, 0}, 0, {0, 0, 9}, {5, sas12, 0}},
      {"off, by enclosure and slot", "/c1/e0/s1 set bootdrive=off", 0, {6, logical, 1}, {0, 0, 0}, 0,
       {0, 0, 0}, {0, 0, 0}},
      {"off, the slot alone does not name a drive in an enclosure", "/c1/e0/s1 set bootdrive=off", 0,
       {6, logical + 1, 1}, {0, 0, 0}, 255, {6, logical + 1, 1}, {0, 0, 0}},
      {"off, the slot alone names a drive in no enclosure", "/c1/s4 set bootdrive=off", 0,
       {6, logical, 4}, {0, 0, 0}, 0, {0, logical, 0}, {0, 0, 0}},
      {"off, a drive in no enclosure on another slot", "/c1/s4 set bootdrive=off", 0, {6, logical, 5},
       {0, 0, 0}, 255, {6, logical, 5}, {0, 0, 0}},
      {"off, another drive", "/c1/e0/s1 set bootdrive=off", 0, {5, sas11, 0}, {0, 0, 0}, 255, {5, sas11, 0},
       {0, 0, 0}},
  };
  // Bytes of the page that no entry holds: written back as read.
  const std::vector<std::pair<size_t, size_t>> fields = {{28, 1}, {32, 8}, {48, 2}, {56, 1}, {64, 8}, {80, 2}};
  auto other = [&](size_t i) {
    for (const auto &f : fields) {
      if (i >= f.first && i < f.first + f.second) return false;
    }
    return i >= 4;
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> page(sizeof(MPI_BIOS_PAGE2), 0);
    page[1] = sizeof(MPI_BIOS_PAGE2) / 4;
    page[2] = 2;
    page[3] = mpi_wire::kMpiPageTypeBios;
    for (size_t i = 4; i < page.size(); ++i) page[i] = static_cast<uint8_t>(0xA0 + i);
    // Each entry's form, device and slot.
    const size_t requested[] = {28, 32, 48};
    const size_t alternate[] = {56, 64, 80};
    auto setEntry = [&](const size_t *at3, const Entry &e) {
      page[at3[0]] = e.form;
      put(page, at3[1], e.device);
      put(page, at3[2], e.slot);
    };
    setEntry(requested, c.requested);
    setEntry(alternate, c.alternate);
    setBootPages(page, c.mapping);
    EXPECT_EQ(c.status, run(c.line)) << printed;
    const std::vector<uint8_t> after = bootPage();
    ASSERT_EQ(page.size(), after.size());
    auto expectEntry = [&](const size_t *at3, const Entry &e) {
      EXPECT_EQ(e.form, after[at3[0]]) << at3[0];
      EXPECT_EQ(e.device, at<uint64_t>(after, at3[1])) << at3[0];
      EXPECT_EQ(e.slot, at<uint16_t>(after, at3[2])) << at3[0];
    };
    expectEntry(requested, c.requestedAfter);
    expectEntry(alternate, c.alternateAfter);
    for (size_t i = 0; i < after.size(); ++i) {
      if (other(i)) {
        EXPECT_EQ(static_cast<uint8_t>(0xA0 + i), after[i]) << i;
      }
    }
    if (c.status == 0) {
      EXPECT_NE(std::string::npos,
                printed.find("Please reboot the system for the changes to take effect."));
    }
  }
}

TEST_F(ItBootDrive, AFailedBootDriveWriteIsAFailure) {
  std::vector<uint8_t> page(sizeof(MPI_BIOS_PAGE2), 0);
  page[28] = 5;
  put(page, 32, kSas0);
  setBootPages(page, 0);
  // Reads pass, the write fails.
  machine.addFault({{"port", kItPort}, {"mpi_function", "config"}, {"config_action", mpi_wire::kMpiConfigActionWriteNvram},
                    {"page", mpi_wire::kMpiPageTypeBios}, {"page_number", 2}, {"action", "os_error"}});
  int status = -1;
  const ordered_json doc = runOrdered("/c1/e0/s0 set bootdrive=off", &status);
  EXPECT_EQ(255, status);
  EXPECT_EQ("Failure", doc["Command Status"]["Status"]);
  EXPECT_EQ("Please reboot the system for the changes to take effect.",
            doc["Command Status"]["Description"]);
  const ordered_json rows = doc["Command Status"]["Detailed Status"];
  ASSERT_EQ(1u, rows.size()) << printed;
  EXPECT_EQ("/c1/e0/s0", rows[0]["Drive"]);
  EXPECT_EQ("Unable to set BIOS pages.", rows[0]["ErrMsg"]);
  EXPECT_EQ(TL_ERR_IOCTL_FAILED, rows[0]["ErrCd"]);
  EXPECT_EQ(5, bootPage()[28]);
}

// The drive stops being the alternate and becomes the requested device in one write: when IOC
// page 8 cannot be read, the alternate it was stays as it was.
TEST_F(ItBootDrive, AnUnreadableMappingModeLeavesTheBootPageAsItWas) {
  std::vector<uint8_t> page(sizeof(MPI_BIOS_PAGE2), 0);
  page[56] = 5;
  put(page, 64, kSas0);
  setBootPages(page, 0);
  const Json pages = adapter()["pages"];
  faultAfterDiscovery({{"port", kItPort}, {"mpi_function", "config"}, {"page", mpi_wire::kMpiPageTypeIoc},
                       {"page_number", 8}, {"action", "os_error"}});
  int status = -1;
  const ordered_json doc = runOrdered("/c1/e0/s0 set bootdrive=on", &status);
  EXPECT_EQ(255, status) << printed;
  const ordered_json rows = doc["Command Status"]["Detailed Status"];
  ASSERT_EQ(1u, rows.size()) << printed;
  EXPECT_EQ("Cannot retreive IOC Page 8.", rows[0]["ErrMsg"]);
  EXPECT_EQ(TL_ERR_INVALID_CONFIG_PAGE, rows[0]["ErrCd"]);
  EXPECT_EQ(pages, adapter()["pages"]);
}

// /c1/e0/s0 is a SAS disk, /c1/s4 a SATA disk. A drive that takes microcode only whole
// refuses the first mode 7 piece (CHECK CONDITION): without mode= the drive is prepared again
// and takes the microcode in mode 5.
TEST_F(ItDriveCmds, DownloadCommandsAsSent) {
  const std::string file = "mc.bin";
  struct Case {
    const char *name;
    const char *line;
    uint32_t size;
    const char *product;  // the microcode's
    bool wholeOnly;       // the drives take no pieces
    int prepares;
    // Each command: CDB bytes 0-9 as a hex text, the data length.
    std::vector<std::pair<std::string, uint32_t>> commands;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"SAS, mode 7 in two chunks", "/c1/e0/s0 download src=mc.bin", 40000, "VX-HD4T-12S", false, 1,
       {{"3b070000000000800000", 32768}, {"3b0700008000001c4000", 7232}}, {}},
      {"SATA, the last chunk padded to whole blocks", "/c1/s4 download src=mc.bin", 40000, "VX-HD1T-6G", false, 1,
       {{"a10a060340000000a092", 32768}, {"a10a06030f004000a092", 7680}}, {}},
      {"SAS, mode 5 in one command", "/c1/e0/s0 download src=mc.bin mode=5", 1000, "VX-HD4T-12S", false, 2,
       {{"3b05000000000003e800", 1024}}, {}},
      {"SAS, a mode 7 refusal falls back to mode 5", "/c1/e0/s0 download src=mc.bin", 1000, "VX-HD4T-12S", true, 2,
       {{"3b07000000000003e800", 1000}, {"3b05000000000003e800", 1024}}, {}},
      {"SATA, a mode 7 refusal falls back to mode 5", "/c1/s4 download src=mc.bin", 1000, "VX-HD1T-6G", true, 2,
       {{"a10a060302000000a092", 1024}, {"a10a060702000000a092", 1024}}, {}},
      {"with mode=7 there is no fallback", "/c1/e0/s0 download src=mc.bin mode=7", 1000, "VX-HD4T-12S", true, 1,
       {{"3b07000000000003e800", 1000}}, {"/c1/e0/s0 PD firmware download failed. 2"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    writeMicrocode(file, c.size, c.product);
    editAdapter(kItPort, [&](Json &a) {
      for (Json &drive : a["drives"]) {
        drive.erase("revision");
        if (c.wholeOnly) {
          drive["microcode_offsets"] = false;
        } else {
          drive.erase("microcode_offsets");
        }
      }
    });
    test_support::installLibraryTap();
    int status = -1;
    const ordered_json doc = runOrderedAfterConsole(c.line, &status);
    EXPECT_EQ(c.rows.empty() ? 0 : 255, status) << printed;
    EXPECT_EQ(c.rows, statusTexts(doc)) << printed;
    EXPECT_EQ(c.prepares, prepares()) << printed;
    EXPECT_EQ(c.commands, downloads()) << printed;
  }
}

TEST_F(ItDriveCmds, DownloadRefusalsTouchNoDrive) {
  struct Case {
    const char *name;
    std::string line;
    std::string contents;  // of mc.bin
    const char *description;
  };
  const std::string longName(50, 'm');
  const std::vector<uint8_t> code = fw_images::microcode("VX-HD4T-12S", kBrought, 1000);
  const std::string whole(code.begin(), code.end());
  const std::string sas = "/c1/e0/s0 download src=";
  const Json before = adapter();
  ::mkdir("adir", 0700);
  const Case cases[] = {
      {"more chunks than a byte counts", sas + "mc.bin", std::string(255 * 32768 + 1, 'x'),
       "The microcode file is too large for a drive download."},
      {"mode 5 beyond 24 bits", sas + "mc.bin mode=5", std::string(0x1000000, 'x'),
       "The microcode file is too large for a drive download."},
      {"a name the field would cut", sas + longName, whole, "source file name is too long"},
      {"mode 3", sas + "mc.bin mode=3", whole, "Unsupported mode."},
      {"mode 263 is no mode 7", sas + "mc.bin mode=263", whole, "Unsupported mode."},
      // What cannot be a whole microcode is never sent: drives take pieces without knowing
      // where the microcode ends.
      {"an empty file", sas + "mc.bin", "", "Empty File provided."},
      {"one byte", sas + "mc.bin", "x", "The file is shorter than a microcode header."},
      {"one byte in mode E", sas + "mc.bin mode=E offline", "x",
       "The file is shorter than a microcode header."},
      {"a header alone", sas + "mc.bin", whole.substr(0, 64),
       "The file is shorter than the microcode its header describes."},
      {"a microcode cut by a byte, mode 5", sas + "mc.bin mode=5", whole.substr(0, whole.size() - 1),
       "The file is shorter than the microcode its header describes."},
      {"a microcode cut short, mode E", sas + "mc.bin mode=E offline", whole.substr(0, 500),
       "The file is shorter than the microcode its header describes."},
      {"no microcode at all", sas + "mc.bin", std::string(1000, 'x'), "The file is not a drive microcode."},
      // Whole means all of it: the drive would find out only once prepared.
      {"a body byte changed", sas + "mc.bin", [&] {
         std::string damaged = whole;
         damaged[500] ^= 1;
         return damaged;
       }(), "The microcode's checksum does not match its body."},
      {"a body byte changed, mode E", sas + "mc.bin mode=E offline", [&] {
         std::string damaged = whole;
         damaged[500] ^= 1;
         return damaged;
       }(), "The microcode's checksum does not match its body."},
      {"a block past its length", sas + "mc.bin", whole + std::string(512, '\0'),
       "The file holds more than the microcode its header describes."},
      {"no revision named", sas + "mc.bin", [] {
         const std::vector<uint8_t> bare = fw_images::microcode("VX-HD4T-12S", "", 1000);
         return std::string(bare.begin(), bare.end());
       }(), "The microcode names no revision."},
      {"a file that is not there", sas + "nothere.bin", whole, "File open failed."},
      {"a directory", sas + "adir", whole, "File open failed."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    test_support::installLibraryTap();
    std::ofstream("mc.bin", std::ios::binary | std::ios::trunc) << c.contents;
    std::ofstream(longName, std::ios::binary) << c.contents;
    int status = -1;
    const ordered_json doc = runOrdered(c.line, &status);
    EXPECT_EQ(255, status) << printed;
    EXPECT_EQ(c.description, doc["Command Status"]["Description"]) << printed;
    EXPECT_EQ(0, prepares());
    EXPECT_TRUE(downloads().empty());
    EXPECT_EQ(before, adapter());
  }
}

// A drive that took the microcode shows the revision it brings; stored for later (mode E
// alone), it shows nothing yet and the command succeeds.
TEST_F(ItDriveCmds, ADriveThatTookTheMicrocodeSucceeds) {
  struct Case {
    const char *name;
    const char *line;
    const char *revision;  // of the drive after
    const char *stored;
    size_t padding;  // zero bytes after the microcode
  };
  const Case cases[] = {
      {"mode 7, taken", "/c1/e0/s0 download src=mc.bin", kBrought, "", 0},
      {"mode E, stored", "/c1/e0/s1 download src=mc.bin mode=E offline", nullptr, kBrought, 0},
      {"mode 7, padded to its block", "/c1/e0/s2 download src=mc.bin", kBrought, "", 24},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const size_t at = c.line[8] - '0';
    writeMicrocode("mc.bin", 1000, adapter()["drives"][at]["product"]);
    std::ofstream("mc.bin", std::ios::binary | std::ios::app) << std::string(c.padding, '\0');
    const std::string before = adapter()["drives"][at].value("revision", std::string());
    int status = -1;
    const ordered_json doc = runOrderedAfterConsole(c.line, &status);
    EXPECT_EQ(0, status) << printed;
    EXPECT_EQ(std::vector<std::string>(), statusTexts(doc)) << printed;
    const Json drive = adapter()["drives"][at];
    EXPECT_EQ(c.revision ? c.revision : before, drive.value("revision", std::string())) << drive.dump();
    EXPECT_EQ(c.stored, drive.value("deferred_revision", std::string())) << drive.dump();
  }
}

// Every piece answered is not yet a drive that took the microcode: it must show the revision
// the microcode brings, or its row fails.
TEST_F(ScriptedItDriveCmds, ADriveThatKeepsItsRevisionFailsItsRow) {
  struct Case {
    const char *name;
    const char *line;
    int status;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"mode 7, the old revision still", "/c1/e2/s0 download src=mc.bin", 255,
       {"/c1/e2/s0 PD firmware download failed. 255"}},
      {"mode 5, the old revision still", "/c1/e2/s0 download src=mc.bin mode=5", 255,
       {"/c1/e2/s0 PD firmware download failed. 255"}},
      {"mode E activated at once, the old revision still",
       "/c1/e2/s0 download src=mc.bin mode=E offline activatenow", 255,
       {"/c1/e2/s0 Mode F activate failed. 255"}},
  };
  writeMicrocode("mc.bin", 1000);
  // The scripted drives answer every piece and never show another revision.
  for (Drive &d : adapter.drives) std::memcpy(d.info.inquiry_data + kVxInquiryRevisionOffset, "N001", 4);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    int status = -1;
    const ordered_json doc = runOrderedAfterConsole(c.line, &status);
    EXPECT_EQ(c.status, status) << printed;
    EXPECT_EQ(c.rows, statusTexts(doc)) << printed;
  }
}

TEST_F(ScriptedItDriveCmds, AnUpdateTheAdapterKeepsRefusingIsNotAllowed) {
  adapter.info.status_flags = 0;
  writeMicrocode("mc.bin", 1000);
  EXPECT_EQ(255, run("/c1/e2/s0 download src=mc.bin"));
  EXPECT_EQ(10u, occurrences(printed, "MicroCode Update Operation not allowed. Retrying..."));
  EXPECT_NE(std::string::npos, printed.find("Operation not allowed.")) << printed;
  EXPECT_TRUE(sent.empty());
}

}  // namespace it_drive_cmds_test
