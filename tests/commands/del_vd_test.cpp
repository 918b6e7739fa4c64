// Deleting virtual drives and clearing the configuration: each form with its description, rows
// and exit status, the refusals leaving the state file as it was byte for byte, the SSD-cache
// rules, the operating system's hold on a deleted drive, and the partition scan that guards a
// virtual drive holding a file system.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "access/exp_ld.h"
#include "cli/token_ids.h"
#include "commands/config/del_vd_cp.h"
#include "data/vd/vd_data_vki.h"
#include "emu/request_trace.h"
#include "model/raid_manager.h"
#include "model/vd_id.h"
#include "tests/commands/command_run.h"
#include "tests/data/data_test_support.h"

namespace del_vd_test {

namespace {

using J = nlohmann::json;

using test_support::fileText;

// Fixture for the deletion tests. It works on the emulated machine's state file through the
// command runner and adds two helpers: one brings the machine to a settled state, the other reads
// back which virtual drives are left.
class DelVd : public command_test::CommandRun {
 protected:
  // The in-use answer is set through a static call, so it would outlive the test that set it and
  // make later deletions fail. It is withdrawn before the base class tears down.
  void TearDown() override {
    ExpLd::clearInUseAnswer();
    CommandRun::TearDown();
  }
  // A null name leaves the state file as it is and only runs the show, so a second call within one
  // test does not undo earlier edits.
  void useFixture(const char *name) {
    if (name != nullptr) machine.writeFile(fileText(test_support::fixturePath(name)));
    run("/c0 show");  // the machine as a first run leaves it
  }
  // Lists the virtual drives by number as the show command reports them, in row order. A reply
  // without a "VD LIST" gives an empty vector, which is how the tests recognise a cleared
  // configuration.
  std::vector<int> vdNumbers() {
    std::vector<int> numbers;
    const J doc = runJson("/c0 show");
    const J rows = doc["Response Data"].value("VD LIST", J::array());
    for (const J &row : rows) {
      const std::string dgvd = row["DG/VD"];
      // The number follows the slash: "0/1" gives 1.
      numbers.push_back(std::stoi(dgvd.substr(dgvd.find('/') + 1)));
    }
    return numbers;
  }
};

// One command run against a freshly written state file. The trailing members have defaults, so a
// row names only what it needs, but a fault can be given only after the unchanged flag and the
// controller edit.
struct Case {
  const char *name;
  const char *fixture;  // null: the built-in machine
  const char *command;
  // Failures of single drives end in 255 whatever code their row carries, as with ErrCd 12 in the
  // refused snapshot test. A clear stopped by cached data ends in its own status, 102.
  int exit;
  const char *description;
  // Null means the rows are not compared, so a case that leaves it null does not prove that there
  // were none.
  J rows;                  // "Detailed Status", when the command fails with rows
  // False means not checked. The cases that fail for one drive but still handle another leave it
  // false, because their state file may change.
  bool unchanged = false;     // the state file is as it was, byte for byte
  std::function<void(J &)> controller = nullptr;
  J fault = nullptr;
};

// Unreadable sectors count as a file system: the scan cannot show the drive to be empty, so the
// deletion is refused just as for a drive that holds one. Where several drives are named, a
// refusal of one does not stop the others, except when the operating system cannot be asked.
const Case kCases[] = {
    {"a VD the controller lacks", nullptr, "/c0/v5 del", 255, "Some of the specified VDs do not exist",
     nullptr, true},
    {"one VD", nullptr, "/c0/v1 del", 0, "Delete VD succeeded", nullptr},
    {"a VD named twice is handled once", nullptr, "/c0/v1,1 del", 0, "Delete VD succeeded", nullptr},
    {"every VD", nullptr, "/c0/vall del", 0, "Delete VD succeeded", nullptr},
    {"discardcache on a controller without it", nullptr, "/c0/v1 del discardcache", 255,
     "DiscardCache not supported on Virtual Drive", nullptr, true,
     [](J &c) { c["adapter_operations4"] = "0x5E573B0C"; }},
    {"a VD holding a file system", "cfg_vd_mbr.json", "/c0/v0 del", 255, "Delete VD failed",
     J::parse(R"([{"VD": 0, "ErrCd": 255, "Status": "VD has OS/FS, use force"}])"), true},
    {"a VD holding a file system, forced", "cfg_vd_mbr.json", "/c0/v0 del force", 0,
     "Delete VD succeeded", nullptr},
    {"a VD whose sectors cannot be read", nullptr, "/c0/v1 del", 255, "Delete VD failed",
     J::parse(R"([{"VD": 1, "ErrCd": 255, "Status": "VD has OS/FS, use force"}])"), true, nullptr,
     {{"port", 1}, {"frame", 3}, {"cdb", 0x28}, {"action", "status"}, {"status", 0x2D}}},
    {"clear over a VD with a file system", "cfg_vd_mbr.json", "/c0 delete config", 255,
     "VD has OS/FS, use force", nullptr, true},
    {"clear, forced", "cfg_vd_mbr.json", "/c0 delete config force", 0,
     "Configuration cleared successfully", nullptr},
    // The snapshot test: a VD with a snapshot is kept; an operating system that cannot be
    // asked stops the loop there (VD 1 is not handled); another failure is the VD's own.
    {"a VD with a snapshot", nullptr, "/c0/v1 del", 255, "Delete VD failed",
     J::parse(R"([{"VD": 1, "ErrCd": 255, "Status": "Snapshot is Enabled"}])"), true,
     [](J &c) {
       // The drive is looked up by its target_id rather than its place in the list, and a
       // reference is taken so that the edit reaches the document itself.
       for (J &ld : c["config"]["lds"]) {
         if (ld["target_id"] == 1) ld["snapshot"] = true;
       }
     }},
    {"the snapshot test answered busy by the OS", nullptr, "/c0/v0,1 del", 255, "Delete VD failed",
     J::parse(R"([{"VD": 0, "ErrCd": 255, "Status": "Command failed by OS"}])"), true, nullptr,
     {{"port", 1}, {"opcode", "0x03020000"}, {"action", "status"}, {"status", 250}}},
    {"the snapshot test refused", nullptr, "/c0/v1 del", 255, "Delete VD failed",
     J::parse(R"([{"VD": 1, "ErrCd": 12, "Status": "device does not exist"}])"), true, nullptr,
     {{"port", 1}, {"opcode", "0x03020000"}, {"action", "status"}, {"status", 12}}},
    {"an SSD-cache VD without swiftkeep", "cfg_sscd.json", "/c0/v2 del", 255,
     "option sk|swiftkeep missing", nullptr, true},
    {"swiftkeep with force", "cfg_sscd.json", "/c0/v2 del swiftkeep force", 255,
     "Option Force is not supported", nullptr, true},
    {"swiftkeep and discardcache on an SSD-cache VD", "cfg_sscd.json",
     "/c0/v2 del swiftkeep discardcache", 255, "DiscardCache not supported on SwiftKeep Virtual Drive",
     nullptr, true},
    {"swiftkeep on one plain VD", "cfg_sscd.json", "/c0/v0 del swiftkeep", 255, "VD is not SwiftKeep",
     nullptr, true},
    {"swiftkeep over a plain and an SSD-cache VD", "cfg_sscd.json", "/c0/v0,2 del swiftkeep", 255,
     "Delete VD failed",
     J::parse(R"([{"VD": 0, "ErrCd": 255, "Status": "VD is not SwiftKeep"},
                     {"VD": 2, "ErrCd": 0,
                      "Status": "Disassociation may take some time and SKVD will be deleted Later."}])")},
    {"swiftkeep without SSD caching", "cfg_sscd.json", "/c0/v2 del swiftkeep", 255,
     "SwiftKeep is not supported", nullptr, true,
     [](J &c) { c["max_configurable_ssc_size"] = 0; }},
    {"every VD beside an SSD-cache VD", "cfg_sscd.json", "/c0/vall del", 255, "Delete VD failed",
     J::parse(R"([{"VD": 0, "ErrCd": 0, "Status": "Succeeded"},
                     {"VD": 1, "ErrCd": 0, "Status": "Succeeded"},
                     {"VD": 2, "ErrCd": 255, "Status": "option sk|swiftkeep missing"}])")},
    {"clear over cached SSD-cache data", "cfg_sscd.json", "/c0 delete config", 102,
     "LD Cached data is present on a (this) SSCD", nullptr, true},
};

}  // namespace

// The shared helper checks which controller kinds the creator accepts for this command id.
TEST(DelVdCreate, ServesOnlyTheFirmwareFrameControllers) {
  command_test::expectRaidProcessor<CpDelVD>(TOKEN_CPID_DEL_VD);
}

TEST_F(DelVd, EachFormEndsAsItShould) {
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    // All cases share one machine, so each has to start by writing a whole state file; otherwise
    // the deletions of the case before would still show. A null fixture therefore stands for a
    // named file here, unlike in useFixture.
    machine.writeFile(fileText(test_support::fixturePath(c.fixture != nullptr ? c.fixture : "cfg_unconfigured.json")));
    if (c.controller) editController(c.controller);
    if (!c.fault.is_null()) machine.addFault(c.fault);
    // The edit, the fault and this first show all come before the file is read, so whatever they
    // write belongs to the baseline and only the command under test can make a difference.
    run("/c0 show");
    const std::string before = fileText(machine.path());
    int status = -1;
    J doc = runJson(c.command, &status);
    // EXPECT rather than ASSERT lets the remaining cases run after a mismatch; the scoped trace
    // names the case that failed.
    EXPECT_EQ(c.exit, status);
    EXPECT_EQ(c.description, doc["Command Status"]["Description"].get<std::string>());
    if (!c.rows.is_null()) {
      EXPECT_EQ(c.rows, doc["Command Status"]["Detailed Status"]);
    }
    if (c.unchanged) {
      EXPECT_EQ(before, fileText(machine.path()));
    }
  }
}

// Deletes one of the two drives and then clears the rest, checking what the controller shows after
// each step instead of trusting the exit status alone.
TEST_F(DelVd, DeletedDrivesAreGoneAndTheirDrivesUnconfigured) {
  useFixture("cfg_unconfigured.json");
  ASSERT_EQ(0, run("/c0/v1 del"));
  EXPECT_EQ(std::vector<int>{0}, vdNumbers());
  ASSERT_EQ(0, run("/c0 delete config force"));
  const J doc = runJson("/c0 show");
  const J drives = doc["Response Data"]["PD LIST"];
  // Without this an empty drive list would let the loop below pass with nothing checked.
  ASSERT_FALSE(drives.empty());
  for (const J &row : drives) EXPECT_EQ("UGood", row["State"]) << row["EID:Slt"];
}

// With the system answering that the drive is in use, the command reports 255 although the
// controller has already carried out the deletion. The empty list at the end shows that both steps
// took effect.
TEST_F(DelVd, TheOperatingSystemsHoldFailsTheCommandAfterTheDeletion) {
  useFixture("cfg_unconfigured.json");
  ExpLd::setInUseAnswer(1);
  int status = 0;
  J doc = runJson("/c0/v1 del", &status);
  EXPECT_EQ(255, status);
  EXPECT_EQ(J::parse(R"([{"VD": 1, "ErrCd": 255, "Status": "Failed disassociating VD from OS"}])"),
            doc["Command Status"]["Detailed Status"]);
  // The clear that the system answers the same way is no success either.
  doc = runJson("/c0 delete config force", &status);
  EXPECT_EQ(255, status);
  EXPECT_EQ("Failure", doc["Command Status"]["Status"]);
  EXPECT_EQ("Configuration cleared, but the operating system still uses some of its drives",
            doc["Command Status"]["Description"]);
  // The answer is withdrawn before the last show so that the list is read without it.
  ExpLd::clearInUseAnswer();
  EXPECT_TRUE(vdNumbers().empty());
}

// When the read of the cache list fails, the firmware status becomes the exit status, 0x2D or 45,
// and no general 255 replaces it. The expected text comes from the program's own lookup, so the
// test does not repeat its wording.
TEST_F(DelVd, AFailedCacheListReadReportsItsOwnStatus) {
  useFixture("cfg_sscd.json");
  machine.addFault({{"port", 1}, {"opcode", "0x03100200"}, {"action", "status"}, {"status", 0x2D}});
  int status = 0;
  J doc = runJson("/c0/v2 del swiftkeep", &status);
  EXPECT_EQ(0x2D, status);
  EXPECT_EQ(VWCliRootCp::getfwerrordescription(0x2D), doc["Command Status"]["Description"]);
}

// The hint is looked for in the plain text output, hence run and not runJson. The refused clear
// must leave the configuration in place, since the forced one then works on the same machine.
TEST_F(DelVd, TheClearNamesTheForceOptionForCachedData) {
  useFixture("cfg_sscd.json");
  EXPECT_EQ(102, run("/c0 delete config"));
  EXPECT_NE(std::string::npos, printed.find("\nPlease use 'force' option\n")) << printed;
  int status = -1;
  runJson("/c0 delete config force", &status);
  EXPECT_EQ(0, status);
  EXPECT_TRUE(vdNumbers().empty());
}

// The manager holds a drive list that the edit makes stale. A deletion built from that list would
// carry the old sequence number, so the test reads the number from the frame that was really sent.
TEST_F(DelVd, TheDeletionNamesTheSequenceNumberTheControllerHoldsNow) {
  useFixture(nullptr);
  test_support::TestController controller;
  RaidManager *manager = RaidManager::getInstance(controller.get());
  ASSERT_NE(nullptr, manager);
  uint8_t count = 0;
  ASSERT_EQ(0u, manager->getVdCount(&count));  // the list is held from here on
  // VD 1 deleted and made again by another step: a new sequence number.
  editController([](J &c) { c["config"]["lds"][1]["seq"] = 40; });
  // Started after the count and the edit, so the trace holds only the requests made by the
  // deletion.
  emu::startRequestTrace();
  VdIdVki id(1, 1, 0xFFFF);
  EXPECT_EQ(0u, manager->deleteVd(&id, 0, 0, 0));
  bool sent = false;
  for (const emu::TracedRequest &r : emu::requestTrace()) {
    // Other requests made on the way are passed over; the flag set below keeps the test from
    // passing when no deletion frame was sent at all.
    if (r.opcode != 0x03090000) continue;
    sent = true;
    EXPECT_EQ(1, r.mailbox[0]);
    // The sequence number lies in bytes 2 and 3, low byte first: 40 is sent as 40 and 0, and 40 |
    // 0 << 8 gives 40 again.
    EXPECT_EQ(40, r.mailbox[2] | r.mailbox[3] << 8);
    EXPECT_EQ(0, r.status);
  }
  emu::stopRequestTrace();
  EXPECT_TRUE(sent);
}

namespace {

// A disk image for the partition scan, given as patches of bytes at an offset within a block, with
// the value isPartitioned should return for it.
struct Table {
  const char *name;
  J sectors;
  uint32_t partitioned;
};

// A protective MBR, then a GPT header whose entry array starts at block 2.
J gpt(const std::vector<std::string> &entries) {
  // The header announces four entries in its array, so a caller should pass no more than that.
  J s = J::array({{{"lba", 0}, {"offset", 446}, {"data", "00 00 02 00 ee ff ff ff 01 00 00 00 ff ff ff ff"}},
                        {{"lba", 0}, {"offset", 510}, {"data", "55 AA"}},
                        {{"lba", 1}, {"offset", 0}, {"data", "45 46 49 20 50 41 52 54"}},
                        {{"lba", 1}, {"offset", 72}, {"data", "02 00 00 00 00 00 00 00 04 00 00 00"}}});
  // Entries are 128 bytes apart: the second starts at offset 128, and four of them fill one
  // 512-byte block.
  for (size_t i = 0; i < entries.size(); ++i) {
    s.push_back({{"lba", 2}, {"offset", i * 128}, {"data", entries[i]}});
  }
  return s;
}

// Partition type GUIDs in their on-disk byte order. A table holding only one of the first two
// counts as unpartitioned; the third marks a partition that counts.
const char kEfi[] = "28 73 2A C1 1F F8 D2 11 BA 4B 00 A0 C9 3E C9 3B";
const char kReserved[] = "16 E3 C9 E3 5C 0B B8 4D 81 7D F9 2D F0 02 15 AE";
const char kData[] = "A2 A0 D0 EB E5 B9 33 44 87 C0 68 B6 B7 26 99 C7";
// First block 2048 and last block as given, after the type and unique GUIDs.
std::string entry(const char *type, const char *last) {
  // The last block is written low byte first and may be shortened: "ff 0f" is 4095, which makes
  // 2048 blocks from 2048 on, while "00 08" is 2048 and leaves a single block.
  return std::string(type) + " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 08 00 00 00 00 00 00 " + last;
}

// An MBR entry holds its first block in bytes 8 to 11 and its block count in bytes 12 to 15, low
// byte first. The valid one starts at 2048 and has 4096 blocks. The others each break one
// condition: no signature, a start of 0xF0000000 beyond the drive, or a count of zero.
const Table kTables[] = {
    {"nothing written", J::array(), 0},
    {"entries without the signature", J::array({{{"lba", 0}, {"offset", 446}, {"data", "80 00 00 00 07 00 00 00 00 08 00 00 00 10 00 00"}}}), 0},
    {"an MBR partition", J::array({{{"lba", 0}, {"offset", 446}, {"data", "00 00 00 00 07 00 00 00 00 08 00 00 00 10 00 00"}},
                                      {{"lba", 0}, {"offset", 510}, {"data", "55 AA"}}}), 1},
    {"an MBR partition past the end", J::array({{{"lba", 0}, {"offset", 446}, {"data", "00 00 00 00 07 00 00 00 00 00 00 f0 00 10 00 00"}},
                                                   {{"lba", 0}, {"offset", 510}, {"data", "55 AA"}}}), 0},
    {"an MBR partition of no blocks", J::array({{{"lba", 0}, {"offset", 446}, {"data", "80 00 00 00 07 00 00 00 00 08 00 00 00 00 00 00"}},
                                                   {{"lba", 0}, {"offset", 510}, {"data", "55 AA"}}}), 0},
    {"a GPT with a system and a data partition", gpt({entry(kEfi, "ff 0f"), entry(kData, "ff ff 01")}), 1},
    {"a GPT with only the system partition", gpt({entry(kEfi, "ff 0f")}), 0},
    {"a GPT with only the reserved partition", gpt({entry(kReserved, "ff 0f")}), 0},
    {"a GPT partition of one block", gpt({entry(kData, "00 08")}), 0},
};

}  // namespace

TEST_F(DelVd, ThePartitionScanFindsFileSystemsOnly) {
  for (const Table &t : kTables) {
    SCOPED_TRACE(t.name);
    useFixture(nullptr);
    // The assignment replaces the whole sector list, so nothing of the previous table remains for
    // this one.
    editController([&](J &c) { c["config"]["lds"][1]["sectors"] = t.sectors; });
    resetAll();
    test_support::TestController controller;
    // Built anew for each table, so no drive information held from the table before can answer.
    // The controller is declared first and therefore outlives it.
    VdDataVki vd(controller.get(), new VdIdVki(1, 1, 0xFFFF));
    EXPECT_EQ(t.partitioned, vd.isPartitioned());
  }
}

TEST_F(DelVd, ReadsOutsideTheDriveAreRefusedUnsent) {
  useFixture(nullptr);
  test_support::TestController controller;
  VdDataVki vd(controller.get(), new VdIdVki(1, 1, 0xFFFF));
  // ASSERT, because the size is read through the held information on the next line.
  ASSERT_EQ(0u, vd.isPartitioned());  // holds the LD information
  const uint64_t size = vd.heldLdInfo()->size;
  std::vector<uint8_t> buffer(4096);
  emu::startRequestTrace();
  // Two blocks from the last one would end one block past the drive. The range check has to look
  // at start plus count, not at the start alone.
  EXPECT_EQ(0xFFFFFFFFu, vd.readSector(buffer.data(), static_cast<int32_t>(size - 1), 2));
  EXPECT_EQ(0xFFFFFFFFu, vd.readSector(buffer.data(), -1, 1));
  // Checked before the valid read below, which does send a request.
  EXPECT_TRUE(emu::requestTrace().empty());
  // The last block by itself is still inside the drive, which pins the limit exactly.
  EXPECT_EQ(0u, vd.readSector(buffer.data(), static_cast<int32_t>(size - 1), 1));
  emu::stopRequestTrace();
}

}  // namespace del_vd_test
