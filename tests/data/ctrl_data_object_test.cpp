// The controller-data object itself: fetch-once records, batched writes, the BIOS checksum,
// the image lists and the controller information as the emulator and the system share it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/data/ctrl_data_support.h"
#include "wire/vki/ctrl_bios.h"
#include "wire/vki/opcodes.h"

namespace ctrl_data_object_test {

namespace {

class CtrlDataObject : public CtrlDataTest {
 protected:
  void SetUp() override { open("ctrl_plain.json"); }
};

} // namespace

TEST_F(CtrlDataObject, GettersOfOneRecordShareOneRequest) {
  uint8_t rebuild = 0;
  uint16_t seq = 0;
  ASSERT_EQ(0u, data().getRebuildRate(&rebuild));
  ASSERT_EQ(0u, data().getseqNum(&seq));
  EXPECT_EQ(30, rebuild);
  EXPECT_EQ(12, seq);
  EXPECT_EQ(1u, exchanges());

  uint32_t oem = 0;
  uint8_t maxLds = 0;
  uint16_t ecc = 0;
  ASSERT_EQ(0u, data().getMaxAllowedVd(&maxLds));
  ASSERT_EQ(0u, data().getEccBucketCount(&ecc));
  ASSERT_EQ(0u, data().getOem(&oem));
  ASSERT_EQ(0u, data().getOem(&oem));
  EXPECT_EQ(64, maxLds);
  EXPECT_EQ(2u, oem);
  // One for the information and one for the OEM record: the data object asks for it on every
  // call, and the controller answers the second from the first.
  EXPECT_EQ(3u, exchanges());
}

TEST_F(CtrlDataObject, AFailedFetchKeepsNothingAndTheNextCallAsksAgain) {
  failOpcode(VX_DCMD_CTRL_GET_INFO, 0x0C, 1);
  uint8_t maxLds = 7;
  EXPECT_EQ(0x0Cu, data().getMaxAllowedVd(&maxLds));
  EXPECT_EQ(7, maxLds);
  EXPECT_EQ(nullptr, data().ctrlInfo());
  EXPECT_EQ(0u, data().getMaxAllowedVd(&maxLds));
  EXPECT_EQ(64, maxLds);
  EXPECT_NE(nullptr, data().ctrlInfo());
  EXPECT_EQ(0u, data().getCtlrInfo());
  EXPECT_EQ(2u, exchanges());
}

TEST_F(CtrlDataObject, AFailedPhyConnectionFetchIsAFailureAndIsAskedAgain) {
  failOpcode(VX_DCMD_SAS_CONFIG_GET_PHY_CONNECTIONS, 0x0C, 1);
  uint32_t count = 99;
  EXPECT_EQ(0x0Cu, data().getPhyCount(&count));
  EXPECT_EQ(99u, count);
  EXPECT_EQ(0u, data().getPhyCount(&count));
  EXPECT_EQ(16u, count);
  EXPECT_EQ(2u, exchanges());
}

TEST_F(CtrlDataObject, AnUpdateWithoutAChangeSendsNothing) {
  EXPECT_EQ(0u, data().beginCtlrPropUpdate());
  EXPECT_EQ(0u, data().endCtlrPropUpdate());
  EXPECT_EQ(0u, data().beginBIOSDataUpdate());
  EXPECT_EQ(0u, data().endBIOSDataUpdate());
  EXPECT_EQ(0u, data().beginMuxInfoUpdate());
  EXPECT_EQ(0u, data().endMuxInfoUpdate());
  EXPECT_EQ(3u, exchanges()); // the three reads only
  // An end without anything held: nothing changed, nothing to write.
  reopen();
  EXPECT_EQ(0u, data().endCtlrPropUpdate());
  EXPECT_EQ(0xFFFFFFFFu, data().endMuxInfoUpdate());
  EXPECT_EQ(3u, exchanges());
}

TEST_F(CtrlDataObject, TwoChangesMakeOneWriteCarryingBoth) {
  ASSERT_EQ(0u, data().beginCtlrPropUpdate());
  data().heldProperties()->rebuild_rate = 60;
  data().markProperties();
  data().heldProperties()->cc_rate = 10;
  data().markProperties();
  resetExchanges();
  EXPECT_EQ(0u, data().endCtlrPropUpdate());
  EXPECT_EQ(1u, exchanges());
  nlohmann::json props = controllerState()["properties"];
  EXPECT_EQ(60, props["rebuild_rate"]);
  EXPECT_EQ(10, props["cc_rate"]);
  EXPECT_EQ(31, props["patrol_read_rate"]); // the rest written back as read

  // The write was the end of the change: a second end sends nothing, a new object reads it.
  EXPECT_EQ(0u, data().endCtlrPropUpdate());
  reopen();
  uint8_t rate = 0;
  ASSERT_EQ(0u, data().getRebuildRate(&rate));
  EXPECT_EQ(60, rate);
}

TEST_F(CtrlDataObject, ABeginKeepsTheHeldCopy) {
  uint8_t rate = 0;
  ASSERT_EQ(0u, data().getRebuildRate(&rate));
  editController([](nlohmann::json &c) { c["properties"]["cc_rate"] = 77; });
  resetExchanges();
  ASSERT_EQ(0u, data().beginCtlrPropUpdate());
  EXPECT_EQ(0u, exchanges());
  data().heldProperties()->rebuild_rate = 45;
  data().markProperties();
  ASSERT_EQ(0u, data().endCtlrPropUpdate());
  // The other program's change is overwritten by the held copy.
  EXPECT_EQ(33, controllerState()["properties"]["cc_rate"]);
}

TEST_F(CtrlDataObject, AFailedWriteIsNotRetriedAndTheCopyKeepsTheChange) {
  ASSERT_EQ(0u, data().beginCtlrPropUpdate());
  data().heldProperties()->rebuild_rate = 61;
  data().markProperties();
  failOpcode(VX_DCMD_CTRL_SET_PROPERTIES, 0x03, 1);
  EXPECT_EQ(0x03u, data().endCtlrPropUpdate());
  EXPECT_EQ(0u, data().endCtlrPropUpdate());
  uint8_t rate = 0;
  EXPECT_EQ(0u, data().getRebuildRate(&rate));
  EXPECT_EQ(61, rate);
  EXPECT_EQ(30, controllerState()["properties"]["rebuild_rate"]);
}

TEST(BiosChecksum, MakesTheRecordSumToZero) {
  VX_BIOS_DATA record = {};
  uint8_t *bytes = reinterpret_cast<uint8_t *>(&record);
  // Bytes 0 to 62 summing to 0x1F5.
  bytes[0] = 0xFF;
  bytes[1] = 0xF6;
  EXPECT_EQ(0x0B, biosDataChecksum(record));
  std::memset(bytes, 0, sizeof record);
  EXPECT_EQ(0, biosDataChecksum(record));
  bytes[62] = 1;
  bytes[63] = 0x55; // not counted
  EXPECT_EQ(0xFF, biosDataChecksum(record));
}

TEST_F(CtrlDataObject, ABiosWriteCarriesItsChecksum) {
  ASSERT_EQ(0u, data().beginBIOSDataUpdate());
  data().heldBios()->boot_target_id = 0x01F5;
  data().heldBios()->checksum = 0x77; // stale
  data().markBios();
  // The emulated firmware refuses a record that does not sum to 0.
  EXPECT_EQ(0u, data().endBIOSDataUpdate());
  EXPECT_EQ(0x01F5, controllerState()["bios"]["boot_target_id"]);
  const uint8_t *bytes = reinterpret_cast<const uint8_t *>(data().biosData());
  unsigned sum = 0;
  for (size_t i = 0; i < sizeof(VX_BIOS_DATA); ++i) sum += bytes[i];
  EXPECT_EQ(0u, sum % 256);
}

TEST_F(CtrlDataObject, AMuxWriteGoesOutOnlyWhenChanged) {
  ASSERT_EQ(0u, data().beginMuxInfoUpdate());
  data().heldMux()->mode[1] = 1;
  data().markMux();
  EXPECT_EQ(0u, data().endMuxInfoUpdate());
  EXPECT_EQ((nlohmann::json{1, 1}), controllerState()["mux"]);
  EXPECT_EQ(0u, data().endMuxInfoUpdate());
  EXPECT_EQ(2u, exchanges());
}

TEST_F(CtrlDataObject, ActiveImagesWithoutEntriesAskOnce) {
  editController([](nlohmann::json &c) { c["images"] = nlohmann::json::array(); });
  ASSERT_EQ(0u, data().getCtlrInfo());
  resetExchanges();
  ASSERT_EQ(0u, data().getFlashImageInfo());
  EXPECT_TRUE(data().activeImages().held());
  EXPECT_EQ(0u, data().activeImages().count());
  EXPECT_FALSE(data().backupImages().held());
  EXPECT_FALSE(data().pendingImages().held());
  EXPECT_EQ(0u, data().pendingImageCount());
  // One query of the active list, one of the pending list; no list to read.
  EXPECT_EQ(2u, exchanges());
}

TEST_F(CtrlDataObject, TheImageListsOfADualImageController) {
  open("ctrl_dual_image.json");
  ASSERT_EQ(0u, data().getFlashImageInfo());
  ASSERT_EQ(3u, data().activeImages().count());
  EXPECT_STREQ("PACKAGE", data().activeImages().entry(0).name);
  ASSERT_EQ(3u, data().backupImages().count());
  EXPECT_STREQ("5.220.01-3691", data().backupImages().entry(1).version);
  EXPECT_EQ(2u, data().pendingImageCount());
  EXPECT_STREQ("5.260.00-4101", data().pendingImages().entry(1).version);
  // Each list read again on the next call.
  resetExchanges();
  ASSERT_EQ(0u, data().getFlashImageInfo());
  EXPECT_EQ(6u, exchanges());
}

TEST_F(CtrlDataObject, AnImageCountBeyondAnyListIsCutBeforeSizing) {
  open("ctrl_dual_image.json");
  ASSERT_EQ(0u, data().getCtlrInfo());
  // The header query answers a count of 0x10000000 entries.
  machine().addFault({{"port", 1}, {"opcode", "0x010F0500"}, {"action", "reply"}, {"status", 0},
                      {"count", 1}, {"data", "5000000000000010"}});
  ASSERT_EQ(0u, data().getFlashImageInfo());
  EXPECT_EQ(ImageList::kMaxEntries, data().activeImages().count());
  EXPECT_STREQ("PACKAGE", data().activeImages().entry(0).name);
  EXPECT_EQ(0, data().activeImages().entry(3).name[0]);
}

TEST_F(CtrlDataObject, AFailedActiveImageQueryIsAFailure) {
  ASSERT_EQ(0u, data().getCtlrInfo());
  failOpcode(VX_DCMD_CTRL_FLASH_IMAGE_INFO_GET, 0x0C, 1);
  EXPECT_EQ(0x0Cu, data().getFlashImageInfo());
  EXPECT_FALSE(data().activeImages().held());
}

// Every reply replaced by pseudo-random bytes: counts, lengths and texts of any value are read
// within their records (the sanitizer build checks every access).
TEST_F(CtrlDataObject, GarbledRepliesAreReadWithinTheirRecords) {
  for (uint64_t seed = 1; seed <= 8; ++seed) {
    open(seed % 2 ? "ctrl_plain.json" : "ctrl_extended_vd.json");
    machine().addFault({{"port", 1}, {"action", "garble"}, {"seed", seed}});
    std::string text;
    char *name = nullptr;
    for (uint8_t i = 0; i < 10; ++i) {
      if (data().getConnectorName(i, &name) == 0) delete[] name;
      uint8_t location = 0;
      data().getConnectorLocation(i, &location);
      uint8_t mode = 0;
      data().getMuxMode(&mode, i);
    }
    for (int32_t phy = -2; phy < 26; ++phy) {
      uint64_t address = 0;
      data().getPhySASAddress(phy, &address);
    }
    data().getFwVersion(&text);
    data().getBootBlkVersion(&text);
    data().getProductName(&text);
    data().getPackageVersion(&text);
    data().getDomainId(&text);
    data().getKeyID(&text, 0);
    data().getFlashImageInfo();
    char version[33];
    data().getImagePackageVersion(version, sizeof version);
    ArrayList<uint16_t> lds;
    data().getPRSchedExcludedLdList(&lds);
    data().getCcSchedExcludedLdList(&lds);
    const char *battery = nullptr;
    data().getBatteryDeviceName(&battery);
    if (data().getCtrlManfactureSno(&name, 0) == 0) delete[] name;
    VX_MEM_SCRUB_PATTERNS *patterns = nullptr;
    if (data().getMemScrubPatterns(&patterns) == 0) delete[] reinterpret_cast<uint8_t *>(patterns);
    uint8_t *list = nullptr;
    if (data().getSscdTargetIds(&list, 0) == 0) delete[] list;
    data().isCtrlhas64VDLimit();
    uint8_t *page = nullptr;
    uint32_t size = 0;
    if (data().getConfigPageGeneric(15, 19, 1, 0, 0, &page, &size) == 0) delete[] page;
    uint8_t phyPage[28];
    data().getConfigPageInfo(9, phyPage);
    json::Object block;
    data().getBasicCtrlInfo(block);
  }
}

}  // namespace ctrl_data_object_test
