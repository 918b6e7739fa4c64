// "/cx[/ex]/sy download ..." and "/cx/ex download ...": microcode for the emulated drives and
// enclosure, in each form, with the devices' own checks of what they receive.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "commands/firmware/drv_enc_fw_dwnld_cp.h"
#include "emu/emulator.h"
#include "emu/json_access.h"
#include "tests/commands/fw_download_support.h"
#include "wire/vki/opcodes.h"

namespace drive_fw_download_test {

namespace {

using nlohmann::json;

// The built-in machine: enclosure 252 ("VXB-12G Backplane"), slot 6 a SATA drive (device 14,
// "VX-SATA-HDD2T"), slot 7 a SAS drive (device 15, "VX-SAS-SSD1T6"), slot 5 a SAS drive
// (device 13, "VX-SAS-HDD1T2"); all three unconfigured.
class DriveDownload : public fw_test::DownloadRun {
 protected:
  // The body defaults to 70000 - 64 bytes, so with the 64-byte header the file is 70000 bytes
  // long. At 32 KiB a transfer that makes two full pieces and a last one of 4464 bytes, so the
  // cases built on the default go through more than one offset. The result is what the tests put
  // after src=.
  std::string microcode(const std::string &name, const std::string &model,
                        const std::string &revision, uint32_t body = 70000 - 64) {
    return image(name, fw_images::microcode(model, revision, body));
  }
  // Reads the controller's state anew at each call, so a test sees what its last command left. An
  // unknown id gives a null value, on which value() throws: revisionOf() for a drive that is not
  // there ends the test instead of passing with an empty text.
  json drive(uint16_t id) const {
    const json c = controller();
    for (const json &d : c["drives"]) {
      if (d["device_id"] == id) return d;
    }
    return json();
  }
  std::string revisionOf(uint16_t id) const { return drive(id).value("revision", ""); }
  // Builds the result row to compare as a whole. The code decides two fields: 0 gives "Success",
  // anything else "Failure", and a negative code is shown as 255. So -1 expects ErrCd 255, while a
  // status such as 12 or 61 stays as it is.
  static json rowOf(const std::string &path, const std::string &message, int code) {
    return {{"Drive", path}, {"Status", code == 0 ? "Success" : "Failure"},
            {"ErrCd", code < 0 ? 255 : code}, {"ErrMsg", message}};
  }
};

TEST(DrvOrEncFWDwnldCpRegistration, ServesRaidControllersUnderItsId) {
  command_test::expectRaidProcessor<DrvOrEncFWDwnldCp>(46);
}

// The plain path without a mode: the row, the two console notes, the new revision, the end of the
// prepared session and the last event are checked in turn, so a download that succeeds but leaves
// its session open still fails here.
TEST_F(DriveDownload, ASasDriveTakesItsMicrocodeAndShowsTheNewRevision) {
  const std::string file = microcode("drv.bin", "VX-SAS-SSD1T6", "0102");
  // The status starts at a value the test does not expect: -1 where success is due, 0 where a
  // failure is. A run that left it unset would then be noticed.
  int status = -1;
  const json doc = runDocument("/c0/e252/s7 download src=" + file, &status);
  EXPECT_EQ(0, status) << printed;
  EXPECT_EQ(json::array({rowOf("/c0/e252/s7", "-", 0)}), doc["Response Data"]);
  EXPECT_NE(std::string::npos, console.find("Starting microcode update .....please wait...\n"));
  EXPECT_NE(std::string::npos, console.find("Flashing PD image .....please wait...\n"));
  EXPECT_EQ("0102", revisionOf(15));
  // The member may have gone altogether or may remain without this device; either way no session
  // is left for device 15.
  EXPECT_FALSE(controller().contains("device_downloads") &&
               controller()["device_downloads"].contains("15"));
  // The activation has to be the last entry: nothing may be logged after it.
  EXPECT_EQ("Microcode revision 0102 activated on drive 252:7 (device 15)",
            controller()["event_log"]["entries"].back()["text"]);
}

TEST_F(DriveDownload, ASataDriveTakesItsMicrocodeThroughAtaCommands) {
  // Not a whole number of blocks: the last piece is sent zero-filled to its block's end.
  const std::string file = microcode("sata.bin", "VX-SATA-HDD2T", "0S02", 70000 - 64);
  // Both modes send the same file to the same drive, mode 7 first, and must end with the same
  // revision.
  for (const char *mode : {"mode=7", "mode=5"}) {
    int status = -1;
    runDocument("/c0/e252/s6 download src=" + file + " " + mode, &status);
    EXPECT_EQ(0, status) << mode << printed;
    EXPECT_EQ("0S02", revisionOf(14)) << mode;
    // Puts the old revision back between the modes. Otherwise the mode 5 pass would find 0S02
    // already there and succeed even if nothing had been written.
    editController([](json &c) {
      for (json &d : c["drives"]) {
        if (d["device_id"] == 14) d["revision"] = "0004";
      }
    });
  }
}

// Drives that take microcode only whole refuse the first mode 7 piece: without a mode the
// download goes on in mode 5, with mode=7 the drive fails and keeps its revision.
TEST_F(DriveDownload, ADriveThatTakesNoPiecesGetsItsMicrocodeInModeFive) {
  // Changes all the drives, so the SAS and the SATA case below meet the same refusal, one through
  // each kind of command.
  editController([](json &c) {
    for (json &d : c["drives"]) d["microcode_offsets"] = false;
  });
  struct Case {
    const char *path;
    uint16_t id;
    const char *model;
  };
  for (const Case &c : {Case{"/c0/e252/s7", 15, "VX-SAS-SSD1T6"}, Case{"/c0/e252/s6", 14, "VX-SATA-HDD2T"}}) {
    SCOPED_TRACE(c.path);
    // Taken before the refused download, because the revision must still be this one afterwards.
    // The order of the two downloads matters too: after the successful one the old revision would
    // be gone and the refusal would prove nothing.
    const std::string before = revisionOf(c.id);
    const std::string file = microcode("whole.bin", c.model, "0W05");
    int status = 0;
    json doc = runDocument(std::string(c.path) + " download src=" + file + " mode=7", &status);
    EXPECT_NE(0, status) << printed;
    EXPECT_EQ("Failure", doc["Response Data"][0]["Status"]) << printed;
    EXPECT_EQ(before, revisionOf(c.id));
    // The same file and drive as above, without mode=7: the one difference is that the command may
    // now choose another mode after the first piece is refused.
    doc = runDocument(std::string(c.path) + " download src=" + file, &status);
    EXPECT_EQ(0, status) << printed;
    EXPECT_EQ(json::array({rowOf(c.path, "-", 0)}), doc["Response Data"]);
    EXPECT_EQ("0W05", revisionOf(c.id));
  }
}

// Three commands in a row on one drive, each resting on the state the one before left: mode e
// stores 0103 beside the running 0004, mode f makes it the running one, and a second mode f finds
// nothing to activate.
TEST_F(DriveDownload, StagedModesStoreThenActivate) {
  const std::string file = microcode("drv.bin", "VX-SAS-SSD1T6", "0103");
  int status = -1;
  json doc = runDocument("/c0/e252/s7 download src=" + file + " mode=e offline", &status);
  EXPECT_EQ(0, status) << printed;
  EXPECT_EQ("0004", revisionOf(15));
  // The stored microcode shows in a member of its own, while the running revision above is still
  // the old one.
  EXPECT_EQ("0103", drive(15)["deferred_revision"]);
  // The default of false lets the member be absent: what counts is that the command does not leave
  // the devices offline.
  EXPECT_FALSE(controller().value("device_fw_offline", false));

  // There is no src here: mode f sends no file and activates what the earlier command stored.
  doc = runDocument("/c0/e252/s7 download mode=f offline delay=1", &status);
  EXPECT_EQ(0, status) << printed;
  EXPECT_EQ(json::array({rowOf("/c0/e252/s7", "-", 0)}), doc["Response Data"]);
  EXPECT_EQ("0103", revisionOf(15));
  // The activation uses up the stored copy, which is why the same command fails when it is
  // repeated below.
  EXPECT_FALSE(drive(15).contains("deferred_revision"));
  EXPECT_FALSE(controller().value("device_fw_offline", false));

  // Nothing stored any more: the activation fails and the drive is brought back online.
  doc = runDocument("/c0/e252/s7 download mode=f offline delay=1", &status);
  EXPECT_NE(0, status);
  EXPECT_EQ("ModeF PD FW Download failed.", doc["Response Data"][0]["ErrMsg"]);
  EXPECT_FALSE(controller().value("device_fw_offline", false));
}

TEST_F(DriveDownload, ModeEWithActivateNowActivatesAtOnceAndSataIsRefused) {
  const std::string file = microcode("drv.bin", "VX-SAS-SSD1T6", "0104");
  int status = -1;
  // With activatenow one command does both stages, so the new revision shows without a separate
  // mode=f.
  runDocument("/c0/e252/s7 download src=" + file + " mode=e offline activatenow delay=2", &status);
  EXPECT_EQ(0, status) << printed;
  EXPECT_EQ("0104", revisionOf(15));
  // The file is made for the SAS model, yet the row speaks of the mode: the kind of the drive is
  // refused before the model in the image plays a part.
  const json doc = runDocument("/c0/e252/s6 download src=" + file + " mode=e offline", &status);
  EXPECT_EQ(255, status);
  EXPECT_EQ(json::array({rowOf("/c0/e252/s6", "ModeE PD FW Flash is not supported on SATA Drives.", -1)}),
            doc["Response Data"]);
}

// The image is well formed and of the usual length, and its model alone does not fit the drive.
// The failure reaches the row as a general message, and neither the running nor a stored revision
// may change.
TEST_F(DriveDownload, WrongModelMicrocodeFailsAndTheRevisionStays) {
  const std::string file = microcode("other.bin", "VX-OTHER-MODEL", "9999");
  int status = 0;
  const json doc = runDocument("/c0/e252/s7 download src=" + file, &status);
  EXPECT_NE(0, status);
  const json row = doc["Response Data"][0];
  EXPECT_EQ("Failure", row["Status"]);
  EXPECT_EQ("device busy or unexpected error occurred", row["ErrMsg"]);
  EXPECT_EQ("0004", revisionOf(15));
  EXPECT_FALSE(drive(15).contains("deferred_revision"));
}

TEST_F(DriveDownload, AMixOfSasAndSataInParallelIsRefusedBeforeAnyPrepare) {
  const std::string file = microcode("drv.bin", "VX-SAS-SSD1T6", "0102");
  // A command is run before the snapshot, so whatever a first access writes to the machine is
  // already in it. Differences found later can then come from the tested command alone. The other
  // tests that compare stateBytes() do the same.
  run("/c0 show");
  const std::string before = stateBytes();
  int status = 0;
  const json doc = runDocument("/c0/e252/s6-7 download src=" + file + " parallel", &status);
  EXPECT_EQ(255, status);
  // The refusal concerns the drives as a group, so it is read from the command's description and
  // not from a drive's row.
  EXPECT_EQ("Mix of SAS and SATA drives in FW download is not allowed",
            doc["Command Status"]["Description"]);
  EXPECT_EQ(before, stateBytes());
}

TEST_F(DriveDownload, AParallelUpdateReachesEveryDriveAndItsStatusShows) {
  // Gives slot 5 the product name of slot 7, since one image carries one model and a parallel
  // download sends the same file to both drives.
  editController([](json &c) {
    for (json &d : c["drives"]) {
      if (d["device_id"] == 13) d["product"] = "VX-SAS-SSD1T6";
    }
  });
  const std::string file = microcode("drv.bin", "VX-SAS-SSD1T6", "0202");
  int status = -1;
  json doc = runDocument("/c0/e252/s5,7 download src=" + file + " parallel", &status);
  EXPECT_EQ(0, status) << printed;
  EXPECT_EQ("Drive Firmware Download Initiated", doc["Command Status"]["Description"]);
  // The command's text says no more than that the download was initiated, but on the emulated
  // machine both drives already show the new revision when it returns.
  EXPECT_EQ("0202", revisionOf(13));
  EXPECT_EQ("0202", revisionOf(15));

  // Asked after the update has ended: the status still lists the drives that took part, in slot
  // order, with return code 0 for success.
  doc = runDocument("/c0/e252/s5,7 download status", &status);
  EXPECT_EQ(0, status) << printed;
  const json rows = doc["Response Data"]["Drive Firmware Download status"];
  ASSERT_EQ(2u, rows.size()) << printed;
  EXPECT_EQ(json({{"EID:Slot", "252:5"}, {"DeviceID", 13}, {"RetCode", 0}, {"Description", "Success"}}),
            rows[0]);
  // Device 15, the drive in slot 7, comes second.
  EXPECT_EQ(13 + 2, rows[1]["DeviceID"]);
  // Each drive's own row goes to the row array, which the status table wins over.
  EXPECT_FALSE(doc["Command Status"].contains("Detailed Status")) << printed;
}

// No parallel download was started in this test, so the status has nothing to report and the
// command fails with 255.
TEST_F(DriveDownload, TheStatusWithNothingRunningSaysSo) {
  int status = 0;
  const json doc = runDocument("/c0/e252/s7 download status", &status);
  EXPECT_EQ(255, status);
  EXPECT_EQ("Drive FW Update is not in progress", doc["Command Status"]["Description"]);
}

TEST_F(DriveDownload, APrepareBusyTwiceIsRetriedAfterWaits) {
  const std::string file = microcode("drv.bin", "VX-SAS-SSD1T6", "0105");
  // The first two requests with this opcode are answered with status 50, and the third goes
  // through to the emulated controller. The command has to survive exactly these two.
  machine.addFault({{"opcode", "0x01130200"}, {"action", "status"}, {"status", 50}, {"count", 2}});
  // The waits are read from the emulated clock's offset, so the test itself does not sleep for a
  // minute. The check below is a lower bound: 2 x 30 s = 60000 ms, and other steps may add to it.
  const uint64_t before = machine.state()["clock"]["offset_ms"];
  int status = -1;
  runDocument("/c0/e252/s7 download src=" + file + " mode=7", &status);
  EXPECT_EQ(0, status) << printed;
  // Two waits of 30 s on the emulated clock.
  EXPECT_GE(machine.state()["clock"]["offset_ms"].get<uint64_t>() - before, 60000u);
  EXPECT_EQ(2u, occurrences(console, "A MicroCode Update is already in progress. Retrying...\n"));
  EXPECT_EQ("0105", revisionOf(15));
}

TEST_F(DriveDownload, PrepareRefusalsLeaveTheirRows) {
  const std::string file = microcode("drv.bin", "VX-SAS-SSD1T6", "0106");
  struct Case {
    int status;
    const char *message;
  };
  // The statuses 64 and 12 have messages of their own, and 99 shows the general one for a status
  // without its own text. The command exits with 255 in all three cases.
  for (const Case &c : {Case{64, "Only one Drive can be updated within an array at once"},
                        Case{12, "Invalid device ID"}, Case{99, "Prepare for download failed"}}) {
    // A count of 1 lets the fault be used up by this pass, so it cannot disturb the next case or
    // the unsupported drive further down.
    machine.addFault({{"opcode", "0x01130200"}, {"action", "status"}, {"status", c.status}, {"count", 1}});
    int status = 0;
    const json doc = runDocument("/c0/e252/s7 download src=" + file + " mode=7", &status);
    EXPECT_EQ(255, status);
    EXPECT_EQ(c.message, doc["Response Data"][0]["ErrMsg"]) << c.status;
    EXPECT_EQ("0004", revisionOf(15));
  }
  // No fault is planted this time: the emulated controller itself refuses the drive, and the row
  // shows status 61 instead of 255.
  editController([](json &ctrl) {
    for (json &d : ctrl["drives"]) {
      if (d["device_id"] == 15) d["microcode_update"] = false;
    }
  });
  int status = 0;
  const json doc = runDocument("/c0/e252/s7 download src=" + file + " mode=7", &status);
  EXPECT_EQ(json::array({rowOf("/c0/e252/s7", "Unsupported Hardware", 61)}), doc["Response Data"]);
}

// The controller information is read afresh once the drive is prepared: a controller that
// cannot answer it leaves the drive's row and takes nothing.
TEST_F(DriveDownload, AControllerThatCannotTellItsInformationAfterThePrepareIsNotReady) {
  const std::string file = microcode("drv.bin", "VX-SAS-SSD1T6", "0107");
  // The reads of the controller information before the readiness check pass.
  emu::resetEmulatorStats();
  // A trial download to another drive, with its own model, counts how often a normal run reads the
  // controller information. The number is measured, not written down, so the test follows the code
  // if a read is added.
  run("/c0/e252/s5 download src=" + microcode("other.bin", "VX-SAS-HDD1T2", "0107"));
  const uint64_t reads = emu::emulatorStats().byOpcode[VX_DCMD_CTRL_GET_INFO];
  // Must hold before the fault is planted: reads is unsigned, and with 0 the reads - 1 below would
  // wrap to a huge number, so the fault would never come.
  ASSERT_GE(reads, 1u);
  // Lets reads - 1 requests pass and fails the next. If the trial counted 3, the first two succeed
  // and the third, the last one, is answered with 12.
  machine.addFault({{"opcode", emu::hexText(VX_DCMD_CTRL_GET_INFO)}, {"action", "status"},
                    {"status", 12}, {"after", reads - 1}, {"count", 1}});
  int status = 0;
  const json doc = runDocument("/c0/e252/s7 download src=" + file + " mode=7", &status);
  EXPECT_EQ(255, status);
  // The row keeps the firmware's 12, while the command itself exits with 255.
  EXPECT_EQ(json::array({rowOf("/c0/e252/s7", "Adapter not yet ready for download.", 12)}),
            doc["Response Data"]);
  EXPECT_NE(std::string::npos,
            console.find("Adapter #0: Failed to Perform Get Controller Info command failed "
                         "Operation.\n"))
      << console;
  EXPECT_EQ("0004", revisionOf(15));
}

TEST_F(DriveDownload, ImagesTheFramesCannotCarryAreRefusedBeforeAnyRequest) {
  // 256 chunks of 32 KiB: the prepare's transfer count would wrap.
  const std::string big = microcode("big.bin", "VX-SAS-SSD1T6", "0300", (8u << 20) - 64);
  run("/c0 show");
  const std::string before = stateBytes();
  int status = 0;
  const json doc = runDocument("/c0/e252/s7 download src=" + big + " mode=7", &status);
  EXPECT_EQ(255, status);
  EXPECT_EQ(json::array({rowOf("/c0/e252/s7", "The image needs more than 255 transfers; use mode=5", -1)}),
            doc["Response Data"]);
  EXPECT_EQ(before, stateBytes());
  // Without a mode the download goes the fall-back's way, mode 5, at once.
  runDocument("/c0/e252/s7 download src=" + big, &status);
  EXPECT_EQ(0, status) << printed;
  EXPECT_EQ("0300", revisionOf(15));
}

// An empty image is no microcode: every form refuses it before the device is prepared, so
// nothing changes, and the command fails.
TEST_F(DriveDownload, AnEmptyImageIsRefusedBeforeAnyRequest) {
  // The returned path is not used: the commands below give the bare name, which is found in the
  // folder where image() writes. The cases cover each mode and the enclosure.
  image("empty.bin", {});
  run("/c0 show");
  const std::string before = stateBytes();
  const struct {
    const char *command;
    const char *target;
  } cases[] = {
      {"/c0/e252/s7 download src=empty.bin", "/c0/e252/s7"},
      {"/c0/e252/s7 download src=empty.bin mode=5", "/c0/e252/s7"},
      {"/c0/e252/s7 download src=empty.bin mode=7", "/c0/e252/s7"},
      {"/c0/e252/s7 download src=empty.bin mode=e offline", "/c0/e252/s7"},
      {"/c0/e252 download src=empty.bin", "/c0/e252"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.command);
    int status = 0;
    const json doc = runDocument(c.command, &status);
    EXPECT_EQ(255, status);
    EXPECT_EQ("Failure", doc["Command Status"]["Status"]);
    EXPECT_EQ(json::array({rowOf(c.target, "Empty File provided.", -1)}), doc["Response Data"]);
    // All the cases are compared with the one snapshot taken before the loop, which works because
    // none of them may change anything.
    EXPECT_EQ(before, stateBytes());
  }
}

// A file shorter than a microcode header (or a special file that tells no size) is no
// microcode: refused before the device is prepared, in every form.
TEST_F(DriveDownload, AFileShorterThanAHeaderIsRefusedBeforeAnyRequest) {
  // A 1000-byte body behind the header gives 1064 bytes of proper microcode, from which the cut
  // header is taken.
  const std::vector<uint8_t> code = fw_images::microcode("VX-SAS-SSD1T6", "0110", 1000);
  image("one.bin", {0x56});
  // Keeps 63 bytes, one less than a whole header, to test the limit from below. A file of exactly
  // 64 bytes gets past this check and is left to the device, as the "header only" image of the
  // next test shows.
  image("header-cut.bin", std::vector<uint8_t>(code.begin(), code.begin() + 63));
  run("/c0 show");
  const std::string before = stateBytes();
  const struct {
    std::string command;
    const char *target;
    const char *message;
  } cases[] = {
      {"/c0/e252/s7 download src=one.bin", "/c0/e252/s7", "The file is shorter than a microcode header."},
      {"/c0/e252/s7 download src=header-cut.bin mode=5", "/c0/e252/s7",
       "The file is shorter than a microcode header."},
      {"/c0/e252/s6 download src=header-cut.bin mode=7", "/c0/e252/s6",
       "The file is shorter than a microcode header."},
      {"/c0/e252/s7 download src=one.bin mode=e offline", "/c0/e252/s7",
       "The file is shorter than a microcode header."},
      {"/c0/e252 download src=header-cut.bin", "/c0/e252", "The file is shorter than a microcode header."},
      {"/c0/e252 download src=one.bin forceactivate", "/c0/e252", "The file is shorter than a microcode header."},
      // Files of /proc tell a size of 0 whatever they hold.
      {"/c0/e252/s7 download src=/proc/self/status mode=5", "/c0/e252/s7", "Empty File provided."},
      {"/c0/e252 download src=/proc/self/status", "/c0/e252", "Empty File provided."},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.command);
    int status = 0;
    const json doc = runDocument(c.command, &status);
    EXPECT_EQ(255, status);
    EXPECT_EQ("Firmware Download Failed.", doc["Command Status"]["Description"]);
    EXPECT_EQ(json::array({rowOf(c.target, c.message, -1)}), doc["Response Data"]);
    EXPECT_EQ(before, stateBytes());
  }
  int status = 0;
  // The parallel form refuses the file for the command as a whole, so the message is in the
  // description and not in a drive's row.
  const json doc = runDocument("/c0/e252/s7 download src=one.bin parallel", &status);
  EXPECT_EQ(255, status);
  EXPECT_EQ("The file is shorter than a microcode header.", doc["Command Status"]["Description"]);
  EXPECT_EQ(before, stateBytes());
}

// Microcode the transfer does not carry whole (cut, a length past the file) or whose checksum
// does not hold is refused by the device when the transfer ends: the command fails, the old
// revision stays and no session is left behind, in every mode and on the enclosure.
TEST_F(DriveDownload, MicrocodeThatDoesNotArriveWholeFailsAndChangesNothing) {
  struct Image {
    const char *name;
    std::vector<uint8_t> bytes;
  };
  // Derives four broken images from one good image, so each has a single defect. They are built
  // for the given model, so that a mismatch of model cannot be what refuses them.
  auto images = [](const std::string &model) {
    std::vector<uint8_t> code = fw_images::microcode(model, "0999", 70000 - 64);
    std::vector<Image> all;
    // One byte short: the length in the header now reaches one byte past the file.
    all.push_back({"cut", std::vector<uint8_t>(code.begin(), code.end() - 1)});
    std::vector<uint8_t> endless = code;
    // Overwrites the length at offset 4 of the header with the largest 32-bit value, while the
    // file keeps its real size.
    fw_images::put32(endless, 4, 0xFFFFFFFF);
    all.push_back({"endless", endless});
    std::vector<uint8_t> summed = code;
    // Flips one bit in the body. Byte 40000 lies in the second 32 KiB piece, and the length still
    // fits, so the checksum alone can tell.
    summed[40000] ^= 0x10;
    all.push_back({"checksum", summed});
    // Exactly the 64 header bytes and no body: long enough for the command to send it, so the
    // device has to refuse it.
    all.push_back({"header only", std::vector<uint8_t>(code.begin(), code.begin() + 64)});
    return all;
  };
  struct Form {
    const char *device;
    const char *model;
    const char *options;
  };
  const Form forms[] = {
      {"/c0/e252/s7", "VX-SAS-SSD1T6", ""},
      {"/c0/e252/s7", "VX-SAS-SSD1T6", " mode=5"},
      {"/c0/e252/s7", "VX-SAS-SSD1T6", " mode=7"},
      {"/c0/e252/s7", "VX-SAS-SSD1T6", " mode=e offline"},
      {"/c0/e252/s7", "VX-SAS-SSD1T6", " mode=e offline activatenow delay=1"},
      {"/c0/e252/s6", "VX-SATA-HDD2T", " mode=5"},
      {"/c0/e252/s6", "VX-SATA-HDD2T", " mode=7"},
      {"/c0/e252", "VXB-12G Backplane", ""},
      {"/c0/e252", "VXB-12G Backplane", " forceactivate"},
  };
  run("/c0 show");
  const std::string before = stateBytes();
  // The drives and enclosures are kept apart from the whole snapshot, so a failure names the part
  // that changed and not just two long texts that differ.
  const json drivesBefore = controller()["drives"];
  const json enclosuresBefore = controller()["enclosures"];
  for (const Form &form : forms) {
    for (const Image &bad : images(form.model)) {
      // The same file name is written again for each image, so the trace below names the defect as
      // well as the command.
      const std::string command =
          std::string(form.device) + " download src=" + image("bad.bin", bad.bytes) + form.options;
      SCOPED_TRACE(command + " (" + bad.name + ")");
      int status = 0;
      const json doc = runDocument(command, &status);
      EXPECT_NE(0, status);
      EXPECT_EQ("Firmware Download Failed.", doc["Command Status"]["Description"]);
      EXPECT_EQ("Failure", doc["Response Data"][0]["Status"]);
      EXPECT_EQ(drivesBefore, controller()["drives"]);
      EXPECT_EQ(enclosuresBefore, controller()["enclosures"]);
      EXPECT_FALSE(controller().contains("device_downloads"));
      EXPECT_EQ(before, stateBytes());
      // Expectations do not stop the test when they fail. Putting the snapshot back lets the next
      // of the 36 combinations start from the same machine even if this one left something behind.
      machine.writeFile(before);
    }
  }
  // In parallel too: the update ends with the refusal.
  for (const Image &bad : images("VX-SAS-SSD1T6")) {
    SCOPED_TRACE(bad.name);
    int status = 0;
    runDocument("/c0/e252/s5,7 download src=" + image("bad.bin", bad.bytes) + " parallel", &status);
    EXPECT_NE(0, status);
    EXPECT_EQ(drivesBefore, controller()["drives"]);
    EXPECT_FALSE(controller().contains("device_downloads"));
    machine.writeFile(before);
  }
}

// Microcode named by a FIFO is refused unread: the download never waits on it.
TEST_F(DriveDownload, AFifoAsTheMicrocodeIsRefusedUnread) {
  // Nothing opens the FIFO for writing, so an ordinary open for reading would block. If the
  // command tried to read it, the test would hang here and not just fail.
  ASSERT_EQ(0, mkfifo((machine.folder() + "/fifo-microcode.bin").c_str(), 0644));
  run("/c0 show");
  const std::string before = stateBytes();
  for (const char *mode : {"", " mode=5", " mode=7"}) {
    int status = 0;
    runDocument(std::string("/c0/e252/s7 download src=fifo-microcode.bin") + mode, &status);
    const std::string refusal = console;
    EXPECT_NE(0, status) << mode;
    EXPECT_EQ(before, stateBytes()) << mode;
    // Named once in a process, whichever step met it first, after the console's note (both
    // on standard error under J).
    if (*mode == '\0') {
      EXPECT_EQ("Starting microcode update .....please wait...\n"
                "\"fifo-microcode.bin\" is a FIFO, not a regular file: it is not read\n",
                refusal);
    }
  }
}

TEST_F(DriveDownload, ADeviceIdPastTheTargetByteIsRefused) {
  // 300 is past the 255 that one byte holds; cut to a byte it would become 44 and address another
  // device. The command has to refuse it instead of shortening it.
  editController([](json &c) {
    for (json &d : c["drives"]) {
      if (d["device_id"] == 15) d["device_id"] = 300;
    }
  });
  const std::string file = microcode("drv.bin", "VX-SAS-SSD1T6", "0107");
  run("/c0 show");
  const std::string before = stateBytes();
  int status = 0;
  json doc = runDocument("/c0/e252/s7 download src=" + file, &status);
  EXPECT_EQ(255, status);
  EXPECT_EQ("The device ID does not fit the pass-through target.", doc["Response Data"][0]["ErrMsg"]);
  // In parallel the only drive is refused too, and nothing is prepared for no drive.
  doc = runDocument("/c0/e252/s7 download src=" + file + " parallel", &status);
  EXPECT_EQ(255, status);
  EXPECT_EQ("No drive can take part in the download", doc["Command Status"]["Description"]);
  // One comparison covers both refusals, since a change made by either would still be in the file.
  EXPECT_EQ(before, stateBytes());
}

TEST_F(DriveDownload, TheEnclosureTakesItsMicrocode) {
  const std::string file = microcode("ses.bin", "VXB-12G Backplane", "0301");
  int status = -1;
  json doc = runDocument("/c0/e252 download src=" + file, &status);
  EXPECT_EQ(0, status) << printed;
  EXPECT_EQ("Expander FW update is in progress. It takes several minutes to complete",
            doc["Command Status"]["Description"]);
  EXPECT_EQ("0301", controller()["enclosures"][0]["revision"]);
  // The same good file, sent to an enclosure that is not there: the refusal can come from the
  // target alone.
  doc = runDocument("/c0/e9 download src=" + file, &status);
  EXPECT_EQ(255, status);
  EXPECT_EQ(json::array({rowOf("/c0/e9", "Invalid Enclosure Device ID.", -1)}), doc["Response Data"]);
}

// With forceactivate the pieces are stored and the activation is their last transfer: the
// prepared session lasts until it, then goes.
TEST_F(DriveDownload, TheEnclosureActivatesWhatItStoredWithForceActivate) {
  const std::string file = microcode("ses.bin", "VXB-12G Backplane", "0302");
  int status = -1;
  json doc = runDocument("/c0/e252 download src=" + file + " forceactivate", &status);
  EXPECT_EQ(0, status) << printed;
  EXPECT_EQ("Expander FW update is in progress. It takes several minutes to complete",
            doc["Command Status"]["Description"]);
  EXPECT_EQ("0302", controller()["enclosures"][0]["revision"]);
  EXPECT_FALSE(controller()["enclosures"][0].contains("deferred_revision"));
  // An absent member and an empty one both count as no session left.
  EXPECT_TRUE(controller().value("device_downloads", json::object()).empty());
}

TEST_F(DriveDownload, ADriveThatDoesNotAllowTheDownloadIsAskedTenTimes) {
  // With this validation value the emulated drive does not allow the download, and nothing changes
  // it during the run, so each attempt is refused and the retries run out.
  editController([](json &c) {
    for (json &d : c["drives"]) {
      if (d["device_id"] == 15) d["validation"] = "0x00010000";
    }
  });
  const std::string file = microcode("drv.bin", "VX-SAS-SSD1T6", "0108");
  int status = 0;
  const json doc = runDocument("/c0/e252/s7 download src=" + file, &status);
  EXPECT_EQ(255, status);
  // An exact count: the note comes with the last refusal as well, although no further attempt
  // follows it.
  EXPECT_EQ(10u, occurrences(console, "MicroCode Update Operation not allowed. Retrying...\n"));
  EXPECT_EQ(json::array({rowOf("/c0/e252/s7", "Operation not allowed.", -1)}), doc["Response Data"]);
}

TEST_F(DriveDownload, OptionRefusals) {
  const std::string file = microcode("drv.bin", "VX-SAS-SSD1T6", "0109");
  struct Case {
    std::string options;
    const char *description;
  };
  // The delays 0 and 301 lie just outside the range 1 to 300 at either end. The upper limit itself
  // is tried after the loop and has to work.
  const std::vector<Case> cases = {
      {"src=pkg.dlp", "This command is deprecated."},
      {"src=" + file + " mode=6", "Unsupported mode."},
      {"src=" + file + " mode=e offline activatenow delay=0", "Please enter a delay range between 1 and 300."},
      {"src=" + file + " mode=e offline activatenow delay=301", "Please enter a delay range between 1 and 300."},
  };
  for (const Case &c : cases) {
    int status = 0;
    const json doc = runDocument("/c0/e252/s7 download " + c.options, &status);
    EXPECT_EQ(255, status) << c.options;
    EXPECT_EQ(c.description, doc["Command Status"]["Description"]) << c.options;
  }
  int status = 0;
  runDocument("/c0/e252/s7 download src=" + file + " mode=e offline activatenow delay=300", &status);
  EXPECT_EQ(0, status) << printed;
  // A dot in a folder's name is not taken for the package's.
  const json doc = runDocument("/c0/e252/s7 download src=.\\fw\\drive.bin", &status);
  // Checks merely that the answer is a different one; the file named here does not exist, so the
  // command's outcome is left open.
  EXPECT_NE("This command is deprecated.", doc["Command Status"]["Description"]);
}

}  // namespace

}  // namespace drive_fw_download_test
