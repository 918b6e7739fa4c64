// The library's drives on a fake adapter with devices: discovery into the drive cache (ids,
// paths, enclosures), the removed list, the reader-count protocol, the drive record and list,
// allowed operations, locate, the enclosure lists and configuration, and the download prepare.
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <utility>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "tarnlib/drives.h"
#include "tarnlib/enclosures.h"
#include "tarnlib/pd_cache.h"
#include "tarnlib/tarnlib.h"
#include "tests/tarnlib/fake_devices_support.h"
#include "wire/mpi/codes.h"
#include "wire/mpi/pages.h"
#include "wire/vki/opcodes.h"

namespace drive_cache_test {

namespace {

using tarnlib::ItCopy;
using tarnlib::Ir3Copy;
using tarnlib_test::block;
using tarnlib_test::FakeDevice;
using tarnlib_test::FakeDevices;
using tarnlib_test::FakeEnclosure;
using tarnlib_test::FakeMachine;

using tarnlib_test::kIt;
using tarnlib_test::kIr3;
constexpr uint16_t kEncl = 2, kDirect = 1, kSep = 0x11;
constexpr uint32_t kSsp = 0x0401, kSata = 0x0281, kSepInfo = 0x4401, kDirectSsp = 0x0C01;

// An expander-attached enclosure with its SEP, a SAS disk, a SATA disk, a tape and a drive
// reached through two expanders, and one drive on a controller PHY.
class Drives : public ::testing::Test {
protected:
  void SetUp() override { build(7); }
  void TearDown() override {
    tarnlib_test::exitLibrary(ProcessLibCommandIT);
    tarnlib_test::exitLibrary(ProcessLibCommandIR3);
  }

  void build(uint32_t adapterType) {
    FakeDevices &d = *(devices = std::make_unique<FakeDevices>(machine.addAdapter(0, adapterType)));
    FakeEnclosure box;
    box.handle = kEncl;
    box.sepHandle = kSep;
    d.addEnclosure(box);
    FakeEnclosure hba;
    hba.handle = kDirect;
    hba.flags = 0;
    hba.logicalId = 0x5000ABCD11110000ull;
    d.addEnclosure(hba);
    add(kSep, 0x500A0000000000FFull, kEncl, 12, kSepInfo, 0x0D, 0x30);
    d.device(kSep).sesConfig = tarnlib_test::sesConfigPage({{0x17, 12}, {0x02, 2}, {0x03, 4}});
    add(0x12, 0x500A000000000012ull, kEncl, 0, kSsp, 0, 0x30);
    add(0x13, 0x500A000000000013ull, kEncl, 1, kSata, 0, 0x30);
    add(0x14, 0x500A000000000014ull, kEncl, 2, kSsp, 1, 0x30);
    add(0x15, 0x500A000000000015ull, kEncl, 3, kSsp, 0, 0x30);
    add(0x16, 0x500A000000000016ull, kEncl, 3, kSsp, 0, 0x31); // the other port of 0x15
    add(0x20, 0x500A000000000020ull, kDirect, 0, kDirectSsp, 0, 0);
    d.device(0x13).rotation = 1;
    d.install();
  }
  void add(uint16_t handle, uint64_t sas, uint16_t encl, uint16_t slot, uint32_t info,
           uint8_t type, uint16_t parent) {
    FakeDevice dev;
    dev.handle = handle;
    dev.sasAddress = sas;
    dev.enclosureHandle = encl;
    dev.slot = slot;
    dev.deviceInfo = info;
    dev.peripheralType = type;
    dev.parentHandle = parent;
    dev.phy = static_cast<uint8_t>(slot);
    devices->add(dev);
  }
  void init(TL_ENTRY entry) {
    TL_CTRL_LIST_S list = {};
    ASSERT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(entry, &list));
    ASSERT_EQ(1u, list.count);
  }
  std::vector<VX_PD_ADDRESS> driveList(TL_ENTRY entry, uint32_t ctrl) {
    std::vector<uint8_t> raw(TL_PD_LIST_MAX_SIZE, 0);
    TL_LIB_CMD_PARAM_S b = block(TL_CTRL_CMD_TYPE, TL_GET_PD_LIST, ctrl, raw.data(),
                                 static_cast<uint32_t>(raw.size()));
    EXPECT_EQ(TL_SUCCESS, entry(&b));
    VX_PD_LIST head;
    std::memcpy(&head, raw.data(), 8);
    EXPECT_EQ(tlPdListSize(head.count), head.size);
    std::vector<VX_PD_ADDRESS> out(head.count);
    std::memcpy(out.data(), raw.data() + 8, sizeof(VX_PD_ADDRESS) * head.count);
    return out;
  }
  TL_STATUS pdInfo(uint16_t id, VX_PD_INFO *info, uint32_t size = sizeof(VX_PD_INFO)) {
    TL_LIB_CMD_PARAM_S b = block(TL_PD_CMD_TYPE, TL_GET_PD_INFO, kIt, info, size);
    b.devId = id;
    return ProcessLibCommandIT(&b);
  }

  FakeMachine machine;
  std::unique_ptr<FakeDevices> devices;
};

TEST_F(Drives, DiscoveryGivesIdsInHandleOrderAndOneEntryPerDualPortedDrive) {
  init(ProcessLibCommandIT);
  const std::vector<VX_PD_ADDRESS> list = driveList(ProcessLibCommandIT, kIt);
  ASSERT_EQ(6u, list.size());
  const struct {
    uint16_t id;
    uint16_t encl;
    uint8_t slot;
    uint8_t type;
    uint64_t sas2;
  } want[] = {
      {0, 0, 12, 0x0D, 0}, // the SEP names itself as the enclosure
      {1, 0, 0, 0, 0},
      {2, 0, 1, 0, 0},
      {3, 0, 2, 1, 0},
      {4, 0, 3, 0, 0x500A000000000016ull}, // the second port is a second path
      {5, 0xFFFF, 0, 0, 0},                // on a controller PHY: in no enclosure
  };
  for (size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(want[i].id, list[i].device_id) << i;
    EXPECT_EQ(want[i].encl, list[i].encl_device_id) << i;
    EXPECT_EQ(want[i].slot, list[i].slot_number) << i;
    EXPECT_EQ(want[i].type, list[i].scsi_dev_type) << i;
    EXPECT_EQ(want[i].sas2, list[i].sas_address2) << i;
  }
  auto *cache = tarnlib::pdCacheOf<ItCopy>(kIt);
  const TL_IT_PD_ENTRY_S *dual = tarnlib::GetPdInfoByAltDeviceHandle<ItCopy>(cache, 0x16, false);
  ASSERT_NE(nullptr, dual);
  EXPECT_EQ(0x15, dual->deviceHandle);
  EXPECT_EQ(2, dual->pathCount);
  EXPECT_EQ(0x16, dual->partnerTargetId);
  EXPECT_EQ(0u, tarnlib::GetPdInfoReaderCount<ItCopy>());
}

TEST_F(Drives, BlockedDevicesAndFailedInquiriesAreLeftOutWithoutTakingAnId) {
  devices->device(0x13).accessStatus = 7;
  devices->device(0x14).inquiryFails = true;
  devices->install();
  init(ProcessLibCommandIT);
  const std::vector<VX_PD_ADDRESS> list = driveList(ProcessLibCommandIT, kIt);
  ASSERT_EQ(4u, list.size());
  for (uint16_t i = 0; i < list.size(); ++i) EXPECT_EQ(i, list[i].device_id);
  EXPECT_EQ(3, list[2].slot_number); // the dual-ported drive follows the SAS disk
}

// The adapter ends its list of devices with no such page; any other failed device-page read
// leaves the drives after it unread, and the drive list says so instead of answering the
// drives before it, in both copies.
TEST_F(Drives, ADevicePageReadThatFailsBeforeTheEndOfTheListFailsTheDriveList) {
  constexpr uint16_t kNoPage = MPI_IOCSTATUS_CONFIG_INVALID_PAGE, kFault = MPI_IOCSTATUS_INTERNAL_ERROR;
  const struct {
    const char *name;
    uint16_t after; // the handle whose next device page answers the status
    uint16_t iocStatus;
    TL_STATUS listed;
    size_t drives;
  } cases[] = {
      {"the list ends after a drive", 0x13, kNoPage, TL_SUCCESS, 3},
      {"a read after a drive fails", 0x13, kFault, TL_ERR_IOC_STATUS_BASE | kFault, 0},
      {"the adapter has no device", mpi_wire::kMpiFirstHandle, kNoPage, TL_SUCCESS, 0},
      {"the first read fails", mpi_wire::kMpiFirstHandle, kFault, TL_ERR_IOC_STATUS_BASE | kFault, 0},
  };
  using Copy = std::tuple<uint32_t, TL_ENTRY, uint32_t>; // adapter type, entry, controller
  for (const auto &[type, entry, ctrl] : {Copy{7, ProcessLibCommandIT, kIt}, Copy{6, ProcessLibCommandIR3, kIr3}}) {
    for (const auto &c : cases) {
      SCOPED_TRACE(std::string(c.name) + (type == 7 ? " (IT)" : " (IR3)"));
      machine.addAdapter(0, type) = tarnlib_test::FakeAdapter();
      build(type);
      machine.adapter(0)
          .pages[{mpi_wire::kMpiExtPageTypeSasDevice, 0, mpi_wire::kMpiPgadSasDeviceGetNextHandle | c.after}]
          .iocStatus = c.iocStatus;
      init(entry);
      std::vector<uint8_t> raw(TL_PD_LIST_MAX_SIZE, 0);
      TL_LIB_CMD_PARAM_S b = block(TL_CTRL_CMD_TYPE, TL_GET_PD_LIST, ctrl, raw.data(),
                                   static_cast<uint32_t>(raw.size()));
      EXPECT_EQ(c.listed, entry(&b));
      VX_PD_LIST head;
      std::memcpy(&head, raw.data(), sizeof head);
      if (c.listed == TL_SUCCESS) {
        EXPECT_EQ(c.drives, head.count);
      }
      tarnlib_test::exitLibrary(entry);
    }
  }
}

TEST_F(Drives, TheDriveRecordChecksItsSizeAndDevice) {
  init(ProcessLibCommandIT);
  VX_PD_INFO info;
  const struct {
    uint16_t id;
    void *data;
    uint32_t size;
    TL_STATUS status;
  } cases[] = {
      {1, &info, 511, TL_ERR_INCORRECT_DATA_SIZE},
      {1, nullptr, 512, TL_ERR_NULL_DATA_PTR},
      {99, &info, 512, TL_ERR_NO_DEVICE},
      {1, &info, 512, TL_SUCCESS},
  };
  for (const auto &c : cases) {
    TL_LIB_CMD_PARAM_S b = block(TL_PD_CMD_TYPE, TL_GET_PD_INFO, kIt, c.data, c.size);
    b.devId = c.id;
    EXPECT_EQ(c.status, ProcessLibCommandIT(&b)) << c.id << " " << c.size;
  }
}

TEST_F(Drives, TheDriveRecordHoldsWhatTheDriveAndAdapterSay) {
  devices->device(0x12).blockSize = 4096;
  devices->device(0x12).lastLba = 0x3FFFFFF;
  init(ProcessLibCommandIT);
  VX_PD_INFO sas, sata, dual;
  ASSERT_EQ(TL_SUCCESS, pdInfo(1, &sas));
  ASSERT_EQ(TL_SUCCESS, pdInfo(2, &sata));
  ASSERT_EQ(TL_SUCCESS, pdInfo(4, &dual));
  EXPECT_EQ(0, std::memcmp(sas.inquiry_data + 8, "VANTORIX", 8));
  EXPECT_EQ(0x3FFFFFFu, sas.raw_size);
  EXPECT_EQ(4096, sas.block_size);
  EXPECT_EQ(VX_PD_STATE_SYSTEM, sas.fw_state);
  EXPECT_EQ(VX_PD_INTERFACE_SAS, sas.interface_type);
  EXPECT_EQ(VX_PD_INTERFACE_SATA, sata.interface_type);
  EXPECT_EQ(VX_PD_MEDIA_SOLID_STATE, sata.phy_device_type);
  EXPECT_EQ(VX_PD_MEDIA_ROTATING, sas.phy_device_type);
  EXPECT_EQ(0, sas.encl_device_id);
  EXPECT_EQ(0x5000ABCD00000000ull, sas.encl_logical_id);
  EXPECT_EQ(0x2000u | 0x800u, sas.allowed_ops);
  EXPECT_EQ(2, dual.path_count);
  EXPECT_EQ(0x500A000000000016ull, dual.sas_address[1]);
  EXPECT_EQ(3, sas.link_speed); // 6.0 Gb/s behind the expander
  // The capacity is read once per rebuild, the INQUIRY data and pages once while nothing
  // changes.
  const int before = devices->device(0x12).commands;
  ASSERT_EQ(TL_SUCCESS, pdInfo(1, &sas));
  EXPECT_EQ(0x3FFFFFFu, sas.raw_size);
  EXPECT_EQ(0, std::memcmp(sas.inquiry_data + 8, "VANTORIX", 8));
  // No READ CAPACITY and no INQUIRY the second time.
  EXPECT_EQ(before + 1, devices->device(0x12).commands);
}

TEST_F(Drives, ALargeDriveWithoutTheLongCapacityFormHasNoSizeRatherThanSizeZero) {
  devices->device(0x12).lastLba = 0x1FFFFFFFFull;
  devices->device(0x12).readCap16Fails = true;
  init(ProcessLibCommandIT);
  VX_PD_INFO info;
  ASSERT_EQ(TL_SUCCESS, pdInfo(1, &info));
  EXPECT_EQ(0u, info.raw_size);
  EXPECT_NE(VX_PD_STATE_UNCONFIGURED_BAD, info.fw_state); // not taken for a drive of size 0
  const TL_IT_PD_ENTRY_S *e =
      tarnlib::GetPdInfoByDeviceId<ItCopy>(tarnlib::pdCacheOf<ItCopy>(kIt), 1, false);
  ASSERT_NE(nullptr, e);
  EXPECT_EQ(0, e->readCapDone); // asked again next time
}

TEST_F(Drives, AllowedOperationsRefuseTheEnclosureAndLocateMovesOnlyTheIdentifyBit) {
  init(ProcessLibCommandIT);
  uint32_t word = 0xFFFFFFFF;
  TL_LIB_CMD_PARAM_S b = block(TL_PD_CMD_TYPE, TL_GET_PD_ALLOWED_OPERATION, kIt, &word, 4);
  b.devId = 0;
  EXPECT_EQ(TL_ERR_INVALID_PARAM, ProcessLibCommandIT(&b));
  EXPECT_EQ(0u, word);
  b.devId = 1;
  EXPECT_EQ(TL_SUCCESS, ProcessLibCommandIT(&b));
  EXPECT_EQ(0x2800u, word);

  devices->setSlotStatus(kEncl, 0, 0x1);
  devices->setSlotStatus(kEncl, 1, 0x1);
  const struct {
    uint8_t cmd;
    uint16_t id;
    TL_STATUS status;
    uint32_t slot0;
  } steps[] = {
      {TL_START_LOCATE_PD, 1, TL_SUCCESS, 0x20001},
      {TL_START_LOCATE_PD, 1, TL_SUCCESS, 0x20001},
      {TL_STOP_LOCATE_PD, 1, TL_SUCCESS, 0x1},
      {TL_START_LOCATE_PD, 5, TL_ERR_CANNOT_LOCATE, 0x1}, // on a controller PHY
      {TL_START_LOCATE_PD, 42, TL_ERR_NO_DEVICE, 0x1},
  };
  for (const auto &s : steps) {
    TL_LIB_CMD_PARAM_S l = block(TL_PD_CMD_TYPE, s.cmd, kIt);
    l.devId = s.id;
    EXPECT_EQ(s.status, ProcessLibCommandIT(&l)) << int(s.cmd) << " " << s.id;
    EXPECT_EQ(s.slot0, devices->slotStatus(kEncl, 0));
    EXPECT_EQ(0x1u, devices->slotStatus(kEncl, 1)); // the neighbour slot is never touched
  }
}

TEST_F(Drives, AFailedSlotStatusReadEndsTheLocateWithoutAWrite) {
  init(ProcessLibCommandIT);
  // The drive's enclosure is one the adapter does not know: the slot read is refused.
  tarnlib::pdCacheOf<ItCopy>(kIt)->m_itPdInfo[1].enclIndex = 7;
  TL_LIB_CMD_PARAM_S l = block(TL_PD_CMD_TYPE, TL_START_LOCATE_PD, kIt);
  l.devId = 1;
  const int before = devices->sepRequests;
  EXPECT_EQ(TL_ERR_IOC_STATUS_BASE | 0x07, ProcessLibCommandIT(&l));
  EXPECT_EQ(before + 1, devices->sepRequests);
}

TEST_F(Drives, TheRemovedListFollowsDrivesThatLeaveAndReturn) {
  init(ProcessLibCommandIT);
  auto *cache = tarnlib::pdCacheOf<ItCopy>(kIt);
  devices->remove(0x13);
  devices->install();
  ASSERT_EQ(TL_SUCCESS, tarnlib::UpdateCtrlCache<ItCopy>(kIt));
  EXPECT_EQ(5u, tarnlib::GetPDCount<ItCopy>(cache));
  EXPECT_EQ(1u, cache->m_pdRmvdCount);
  const TL_IT_PD_ENTRY_S *gone = tarnlib::GetPdInfoForEventByTargetId<ItCopy>(cache, 0x13);
  ASSERT_NE(nullptr, gone);
  EXPECT_EQ(&cache->m_removed_pdInfo[0], gone);
  EXPECT_EQ(0x500A000000000013ull, gone->sasAddr[0]);
  EXPECT_EQ(2, cache->m_itPdInfo[2].slotNumber); // ids move up behind the gap

  add(0x13, 0x500A000000000013ull, kEncl, 1, kSata, 0, 0x30);
  devices->install();
  ASSERT_EQ(TL_SUCCESS, tarnlib::UpdateCtrlCache<ItCopy>(kIt));
  EXPECT_EQ(0u, cache->m_pdRmvdCount);
  const TL_IT_PD_ENTRY_S *back = tarnlib::GetPdInfoForEventByTargetId<ItCopy>(cache, 0x13);
  ASSERT_NE(nullptr, back);
  EXPECT_EQ(&cache->m_itPdInfo[2], back);
  EXPECT_EQ(0u, tarnlib::GetPdInfoReaderCount<ItCopy>());
}

// A dual-ported drive that left with both ports is found in the removed list by its second
// port's target id (as the IR3 copy's events look a departed port up); its first port's target
// and a target no entry has find nothing there.
TEST_F(Drives, ARemovedDriveIsFoundByItsSecondPortsTarget) {
  init(ProcessLibCommandIT);
  auto *cache = tarnlib::pdCacheOf<ItCopy>(kIt);
  devices->remove(0x15);
  devices->remove(0x16);
  devices->install();
  ASSERT_EQ(TL_SUCCESS, tarnlib::UpdateCtrlCache<ItCopy>(kIt));
  ASSERT_EQ(nullptr, tarnlib::GetPdInfoByPartnerTargetId<ItCopy>(cache, 0x16, false)) << "no longer live";
  const TL_IT_PD_ENTRY_S *gone = tarnlib::GetRemovedPdInfoByPartnerTargetId<ItCopy>(cache, 0x16);
  ASSERT_NE(nullptr, gone);
  EXPECT_EQ(0x500A000000000015ull, gone->sasAddr[0]);
  EXPECT_EQ(3, gone->slotNumber);
  EXPECT_EQ(nullptr, tarnlib::GetRemovedPdInfoByPartnerTargetId<ItCopy>(cache, 0x15)) << "the first port's target";
  EXPECT_EQ(nullptr, tarnlib::GetRemovedPdInfoByPartnerTargetId<ItCopy>(cache, 0x77));
  EXPECT_EQ(0u, tarnlib::GetPdInfoReaderCount<ItCopy>());
}

TEST_F(Drives, AFullRemovedListStartsOverBeforeItTakesTheNextDrive) {
  init(ProcessLibCommandIT);
  auto *cache = tarnlib::pdCacheOf<ItCopy>(kIt);
  cache->m_pdRmvdCount = TL_MAX_PDS;
  devices->remove(0x14);
  devices->install();
  ASSERT_EQ(TL_SUCCESS, tarnlib::UpdateCtrlCache<ItCopy>(kIt));
  EXPECT_EQ(1u, cache->m_pdRmvdCount);
  EXPECT_EQ(0x500A000000000014ull, cache->m_removed_pdInfo[0].sasAddr[0]);
}

// The reader count on the emulated clock: each library wait is one step of the fake seam.
TEST_F(Drives, ARebuildWaitsForTheReaderInsideAndAReaderForTheRebuild) {
  init(ProcessLibCommandIT);
  std::mutex m;
  std::condition_variable cv;
  bool inside = false, go = false, out = false;
  std::thread reader([&] {
    ASSERT_TRUE(tarnlib::WaitAndGetReadAccess<ItCopy>(false));
    std::unique_lock<std::mutex> lock(m);
    inside = true;
    cv.notify_all();
    cv.wait(lock, [&] { return go; });
    tarnlib::StopReadAccess<ItCopy>();
    out = true;
    cv.notify_all();
  });
  {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return inside; });
  }
  const int before = machine.sleeps();
  machine.onSleep = [&](int n) {
    if (n != before + 3) return;
    std::unique_lock<std::mutex> lock(m);
    go = true;
    cv.notify_all();
    cv.wait(lock, [&] { return out; });
  };
  EXPECT_EQ(TL_SUCCESS, tarnlib::UpdateCtrlCache<ItCopy>(kIt));
  reader.join();
  EXPECT_EQ(before + 3, machine.sleeps());
  EXPECT_EQ(0u, tarnlib::GetPdInfoReaderCount<ItCopy>());
  EXPECT_TRUE(tarnlib::IsCacheUpdateComplete<ItCopy>());

  // While a rebuild holds the cache a reader waits; the rebuild's own lookups do not.
  auto *cache = tarnlib::pdCacheOf<ItCopy>(kIt);
  tarnlib::SetPdInfoReaderCount<ItCopy>(TL_CACHE_HELD);
  EXPECT_NE(nullptr, tarnlib::GetFirstPd<ItCopy>(cache, true));
  EXPECT_EQ(TL_CACHE_HELD, tarnlib::GetPdInfoReaderCount<ItCopy>());
  machine.onSleep = [&](int n) {
    if (n == before + 5) tarnlib::SetPdInfoReaderCount<ItCopy>(0); // the rebuild ends
  };
  std::thread waiting([&] { EXPECT_NE(nullptr, tarnlib::GetFirstPd<ItCopy>(cache, false)); });
  waiting.join();
  EXPECT_EQ(before + 5, machine.sleeps());
  EXPECT_EQ(0u, tarnlib::GetPdInfoReaderCount<ItCopy>());
}

TEST_F(Drives, WaitsOnTheCacheAreBoundedAndAnAbortKeepsTheReadersCounted) {
  init(ProcessLibCommandIT);
  auto *cache = tarnlib::pdCacheOf<ItCopy>(kIt);
  tarnlib::SetPdInfoReaderCount<ItCopy>(TL_CACHE_HELD); // a rebuild that never ends
  const int before = machine.sleeps();
  EXPECT_EQ(nullptr, tarnlib::GetFirstPd<ItCopy>(cache, false));
  EXPECT_EQ(before + int(tarnlib::kCacheWaitLimitSeconds), machine.sleeps());
  // A reader inside the held cache, then the update is aborted: the reader still counts.
  ASSERT_TRUE(tarnlib::WaitAndGetReadAccess<ItCopy>(true));
  tarnlib::AbortCacheUpdate<ItCopy>();
  EXPECT_EQ(1u, tarnlib::GetPdInfoReaderCount<ItCopy>());
  EXPECT_TRUE(tarnlib::IsCacheUpdateAborted<ItCopy>());
  tarnlib::StopReadAccess<ItCopy>();
  EXPECT_EQ(0u, tarnlib::GetPdInfoReaderCount<ItCopy>());
  tarnlib::StopReadAccess<ItCopy>(); // one too many never wraps the count
  EXPECT_EQ(0u, tarnlib::GetPdInfoReaderCount<ItCopy>());
  // Readers that never leave make a rebuild give up rather than rewrite under them.
  tarnlib::SetPdInfoReaderCount<ItCopy>(2);
  EXPECT_EQ(TL_ERR_DEVICE_BUSY, tarnlib::UpdateCtrlCache<ItCopy>(kIt));
  EXPECT_EQ(2u, tarnlib::GetPdInfoReaderCount<ItCopy>());
  EXPECT_EQ(6u, tarnlib::GetPDCount<ItCopy>(cache)); // the entries stand as they were
  tarnlib::SetPdInfoReaderCount<ItCopy>(0);
}

TEST_F(Drives, EnclosureConfigurationGivesTheHeaderOrTheWholeBuffer) {
  init(ProcessLibCommandIT);
  for (uint32_t size : {100u, 2048u}) {
    std::vector<uint8_t> out(size, 0xEE);
    TL_LIB_CMD_PARAM_S b = block(TL_ENCL_CMD_TYPE, TL_GET_ENCL_CONFIG, kIt, out.data(), size);
    b.devId = 0;
    ASSERT_EQ(TL_SUCCESS, ProcessLibCommandIT(&b)) << size;
    TL_ENCL_CONFIG_HDR_S hdr;
    std::memcpy(&hdr, out.data(), sizeof hdr);
    EXPECT_EQ(48u + 12 - 4 + 19, hdr.pageLength) << size;
    EXPECT_EQ(12u, hdr.typeHeaderBytes);
    EXPECT_EQ(size == 2048 ? 0x01 : 0xEE, out[16]) << size;
  }
  TL_LIB_CMD_PARAM_S small = block(TL_ENCL_CMD_TYPE, TL_GET_ENCL_CONFIG, kIt, nullptr, 15);
  EXPECT_EQ(TL_ERR_NULL_DATA_PTR, ProcessLibCommandIT(&small));
  uint8_t fifteen[15];
  small.pData = fifteen;
  EXPECT_EQ(TL_ERR_INCORRECT_DATA_SIZE, ProcessLibCommandIT(&small));
  uint8_t page[64];
  EXPECT_EQ(TL_ERR_INVALID_CMD, tarnlib::GetEnclosurePages<ItCopy>(kIt, 1, 1, sizeof page, page));
}

TEST_F(Drives, TheEnclosureListsCountSlotsElementsAndDrives) {
  init(ProcessLibCommandIT);
  VX_ENCL_LIST list;
  TL_LIB_CMD_PARAM_S b = block(TL_CTRL_CMD_TYPE, TL_GET_ENCL_LIST, kIt, &list, sizeof list);
  ASSERT_EQ(TL_SUCCESS, ProcessLibCommandIT(&b));
  ASSERT_EQ(1u, list.count);
  const VX_ENCL_INFO &e = list.encl[0];
  EXPECT_EQ(0, e.device_id);
  EXPECT_EQ(10, e.slot_count); // two of the twelve slots report no valid status
  EXPECT_EQ(2, e.psu_count);
  EXPECT_EQ(4, e.fan_count);
  EXPECT_EQ(TL_ENCL_LIST_TYPE_SES, e.encl_type);
  EXPECT_EQ(4, e.pd_count);
  EXPECT_EQ(1, e.slot_device_id[0]);
  EXPECT_EQ(4, e.slot_device_id[3]);
  EXPECT_EQ(0xFFFF, e.slot_device_id[4]);

  // The extended form, whole and cut to what dataSize allows.
  std::vector<uint8_t> whole(512, 0);
  TL_LIB_CMD_PARAM_S x = block(TL_CTRL_CMD_TYPE, TL_GET_ENCL_LIST, kIt, whole.data(), 512);
  x.cmdParam_1b[0] = TL_ENCL_LIST_EXTENDED;
  ASSERT_EQ(TL_SUCCESS, ProcessLibCommandIT(&x));
  VX_ENCL_EXT_LIST head;
  std::memcpy(&head, whole.data(), sizeof head);
  EXPECT_EQ(1u, head.count);
  EXPECT_EQ(8u + 30 + 2 * 12, head.size);
  std::vector<uint8_t> cut(48, 0xEE);
  x.pData = cut.data();
  x.dataSize = 40;
  ASSERT_EQ(TL_SUCCESS, ProcessLibCommandIT(&x));
  EXPECT_EQ(0, std::memcmp(whole.data(), cut.data(), 40));
  EXPECT_EQ(0xEE, cut[40]);
  x.dataSize = 39;
  EXPECT_EQ(TL_ERR_INCORRECT_DATA_SIZE, ProcessLibCommandIT(&x));
}

TEST_F(Drives, PrepareForADownloadSetsOnlyTheMissingDelays) {
  init(ProcessLibCommandIT);
  const struct {
    uint8_t report, io;
    bool written;
    uint8_t wantReport, wantIo;
  } cases[] = {
      {0, 0, true, 60, 8},
      {5, 0, true, 5, 8},
      {5, 3, false, 5, 3},
  };
  for (const auto &c : cases) {
    std::vector<uint8_t> p1(32, 0);
    p1[18] = c.report;
    p1[19] = c.io;
    FakeMachine::setPage(machine.adapter(0), 0x0F, 1, p1, 0, 0x10);
    machine.adapter(0).writes.clear();
    TL_DCMD_INPUT_S input = {};
    input.opcode = VX_DCMD_CTRL_DEV_FW_DOWNLOAD;
    input.args[8] = 1; // the device id at 16
    TL_LIB_CMD_PARAM_S b = block(TL_PASSTHRU_CMD_TYPE, TL_DCMD_PASSTHRU, kIt, &input, sizeof input);
    ASSERT_EQ(TL_SUCCESS, ProcessLibCommandIT(&b));
    ASSERT_EQ(c.written ? 1u : 0u, machine.adapter(0).writes.size());
    if (c.written) {
      EXPECT_EQ(c.wantReport, machine.adapter(0).writes[0][18]);
      EXPECT_EQ(c.wantIo, machine.adapter(0).writes[0][19]);
    }
  }
}

TEST(DrivesOfABareAdapter, TheDriveListIsAHeaderWithCountZeroInBothCopies) {
  FakeMachine bare;
  bare.addAdapter(1, 7);
  bare.addAdapter(2, 6);
  TL_CTRL_LIST_S list = {};
  ASSERT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(ProcessLibCommandIT, &list));
  ASSERT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(ProcessLibCommandIR3, &list));
  for (auto [entry, ctrl] : {std::pair<TL_ENTRY, uint32_t>{ProcessLibCommandIT, kIt},
                             std::pair<TL_ENTRY, uint32_t>{ProcessLibCommandIR3, kIr3}}) {
    uint32_t raw[8];
    std::memset(raw, 0xEE, sizeof raw);
    TL_LIB_CMD_PARAM_S b = block(TL_CTRL_CMD_TYPE, TL_GET_PD_LIST, ctrl, raw, sizeof raw);
    EXPECT_EQ(TL_SUCCESS, entry(&b));
    EXPECT_EQ(32u, raw[0]);
    EXPECT_EQ(0u, raw[1]);
    std::vector<uint8_t> ext(64, 0xEE);
    TL_LIB_CMD_PARAM_S x = block(TL_CTRL_CMD_TYPE, TL_GET_ENCL_LIST, ctrl, ext.data(), 64);
    x.cmdParam_1b[0] = TL_ENCL_LIST_EXTENDED;
    EXPECT_EQ(TL_SUCCESS, entry(&x));
    EXPECT_EQ(40u, ext[0]);
    EXPECT_EQ(0u, ext[4]);
    EXPECT_EQ(0xEE, ext[40]);
  }
  tarnlib_test::exitLibrary(ProcessLibCommandIT);
  tarnlib_test::exitLibrary(ProcessLibCommandIR3);
}

} // namespace

// The lookups by partner target and by enclosure device and slot, which the event side and
// callers beyond the commands use, find the drive the cache holds there.
TEST_F(Drives, ADriveIsFoundByItsSecondPathAndByItsEnclosureSlot) {
  init(ProcessLibCommandIT);
  auto *cache = tarnlib::pdCacheOf<ItCopy>(kIt);
  const TL_IT_PD_ENTRY_S *second = tarnlib::GetPdInfoByPartnerTargetId<ItCopy>(cache, 0x16, false);
  ASSERT_NE(nullptr, second);
  EXPECT_EQ(4, second->deviceId);
  EXPECT_EQ(nullptr, tarnlib::GetPdInfoByPartnerTargetId<ItCopy>(cache, 0x15, false)) << "the first path";
  struct Case {
    uint16_t enclDeviceId;
    uint8_t slot;
    uint16_t expected; // 0xFFFF: none
  };
  const Case cases[] = {{0, 1, 2}, {0, 3, 4}, {0, 12, 0}, {0, 9, 0xFFFF}, {5, 1, 0xFFFF}};
  for (const Case &c : cases) {
    const TL_IT_PD_ENTRY_S *e = tarnlib::GetPdInfoByEnclDeviceIdAndSlot<ItCopy>(cache, c.enclDeviceId, c.slot, false);
    EXPECT_EQ(c.expected, e == nullptr ? 0xFFFF : e->deviceId) << c.enclDeviceId << "/" << int(c.slot);
  }
  EXPECT_EQ(0u, tarnlib::GetPdInfoReaderCount<ItCopy>());
}

// Removing one handle from the IT cache: the second path goes, the first path hands over to
// the second, and a drive of one path is emptied; an invalid handle is refused.
TEST_F(Drives, RemovingAHandleDropsAPathOrTheDrive) {
  init(ProcessLibCommandIT);
  auto *cache = tarnlib::pdCacheOf<ItCopy>(kIt);
  const auto dual = [&] { return tarnlib::GetPdInfoByDeviceId<ItCopy>(cache, 4, false); };
  EXPECT_EQ(65535u, tarnlib::RemoveDeviceFromCtrlCache<ItCopy>(kIt, 0xFFFF));
  EXPECT_EQ(0u, tarnlib::RemoveDeviceFromCtrlCache<ItCopy>(kIt, 0x77)) << "no drive has it";
  EXPECT_EQ(6u, tarnlib::GetPDCount<ItCopy>(cache));

  ASSERT_EQ(0u, tarnlib::RemoveDeviceFromCtrlCache<ItCopy>(kIt, 0x16));
  ASSERT_NE(nullptr, dual());
  EXPECT_EQ(0x15, dual()->deviceHandle);
  EXPECT_EQ(1, dual()->pathCount);
  EXPECT_EQ(0xFFFF, dual()->altDeviceHandle);
  EXPECT_EQ(0xFFFF, dual()->partnerTargetId);
  EXPECT_EQ(0u, dual()->sasAddr[1]);

  ASSERT_EQ(TL_SUCCESS, tarnlib::UpdateCtrlCache<ItCopy>(kIt));
  ASSERT_EQ(0u, tarnlib::RemoveDeviceFromCtrlCache<ItCopy>(kIt, 0x15));
  ASSERT_NE(nullptr, dual()) << "the drive keeps its second path";
  EXPECT_EQ(0x16, dual()->deviceHandle);
  EXPECT_EQ(0x16, dual()->targetId);
  EXPECT_EQ(0x500A000000000016ull, dual()->sasAddr[0]);
  EXPECT_EQ(1, dual()->pathCount);
  EXPECT_EQ(0xFFFF, dual()->altDeviceHandle);

  ASSERT_EQ(0u, tarnlib::RemoveDeviceFromCtrlCache<ItCopy>(kIt, 0x12));
  EXPECT_EQ(nullptr, tarnlib::GetPdInfoByDeviceId<ItCopy>(cache, 1, false)) << "a drive of one path is gone";
  EXPECT_EQ(5u, tarnlib::GetPDCount<ItCopy>(cache));
  EXPECT_EQ(nullptr, tarnlib::GetPdInfoBySasAddress<ItCopy>(cache, 0x500A000000000012ull, false));
  // The IR3 copy has no such removal.
  EXPECT_EQ(0u, tarnlib::RemoveDeviceFromCtrlCache<Ir3Copy>(kIr3, 0x12));
}

// The update flags of the cache state: a request to abort and a start hold until the update
// completes.
TEST(DriveCacheState, TheUpdateFlagsHoldUntilTheUpdateCompletes) {
  tarnlib::CompleteCacheUpdate<ItCopy>();
  EXPECT_FALSE(tarnlib::IsCacheUpdateStarted<ItCopy>());
  EXPECT_FALSE(tarnlib::IsCacheAbortRequested<ItCopy>());
  tarnlib::StartCacheUpdate<ItCopy>();
  tarnlib::RequestAbortCacheUpdate<ItCopy>();
  EXPECT_TRUE(tarnlib::IsCacheUpdateStarted<ItCopy>());
  EXPECT_TRUE(tarnlib::IsCacheAbortRequested<ItCopy>());
  EXPECT_FALSE(tarnlib::IsCacheUpdateComplete<ItCopy>());
  EXPECT_FALSE(tarnlib::IsCacheAbortRequested<Ir3Copy>()) << "each copy has its own state";
  tarnlib::CompleteCacheUpdate<ItCopy>();
  EXPECT_FALSE(tarnlib::IsCacheUpdateStarted<ItCopy>());
  EXPECT_FALSE(tarnlib::IsCacheAbortRequested<ItCopy>());
  EXPECT_TRUE(tarnlib::IsCacheUpdateComplete<ItCopy>());
}

// The slot count of an enclosure from its configuration page; a device that is no enclosure
// has none.
TEST_F(Drives, TheSlotCountOfAnEnclosure) {
  init(ProcessLibCommandIT);
  EXPECT_EQ(12, tarnlib::GetEnclSlotCount<ItCopy>(kIt, 0));
  EXPECT_EQ(0, tarnlib::GetEnclSlotCount<ItCopy>(kIt, 1));
  EXPECT_EQ(0, tarnlib::GetEnclSlotCount<ItCopy>(kIt, 0x77));
}

// A copy of an IR3 cache holds its live entries only.
TEST(DriveCacheCopy, AnIr3CacheCopiesItsLiveEntriesOnly) {
  auto cache = std::make_unique<CTLIRPDInfo>();
  cache->m_count = 2;
  cache->m_irPdInfo[1].deviceId = 7;
  cache->m_pdRmvdCount = 1;
  cache->m_removed_pdInfo[0].deviceId = 9;
  const auto copy = std::make_unique<CTLIRPDInfo>(*cache);
  EXPECT_EQ(2u, copy->m_count);
  EXPECT_EQ(0, std::memcmp(cache->m_irPdInfo, copy->m_irPdInfo, sizeof copy->m_irPdInfo));
  EXPECT_EQ(0u, copy->m_pdRmvdCount);
  EXPECT_NE(9, copy->m_removed_pdInfo[0].deviceId);
}

}  // namespace drive_cache_test
