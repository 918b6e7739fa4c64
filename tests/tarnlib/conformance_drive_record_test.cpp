// The IR3 copy's drive record (2/0) as a client reads it from the emulated IR3 adapter and from
// the copy's controller in IT mode: where its block size, sizes, protection information and
// emulated block size come from, by the adapter's mode, capabilities and manufacturing page 10,
// for members, spares and free drives of 512- and 4096-byte blocks, and what a failed question
// leaves.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

#include <nlohmann/json.hpp>

#include "tarnlib/tarnlib.h"
#include "tests/tarnlib/conformance_support.h"
#include "wire/vki/vx_pd_info.h"

namespace conformance_drive_record_test {

namespace {

using conformance::Target;
using nlohmann::json;

// Drives of the built-in IR3 adapter (the volume's member, a free disk) and the ones added here.
constexpr uint64_t kMember = 0x5000C500A1B20001;   // 1953525168 blocks of 512
constexpr uint64_t kFree = 0x5000C500A1B20004;     // 3907029168 blocks of 512
constexpr uint64_t k4kPi = 0x5000C500A1B2000D;     // 488378646 blocks of 4096, protection information on
constexpr uint64_t k512ePiOff = 0x5000C500A1B2000E; // 512e, carries protection information formatted without
constexpr uint64_t kSays520 = 0x5000C500A1B2000F;  // READ CAPACITY says 520-byte blocks

// What the adapter keeps at the end of a configured drive, in blocks.
constexpr uint64_t kMetadata = 2048;

constexpr uint32_t kPiBits = 0x1F;
constexpr uint32_t kPiCarried = 0x1A;   // type 2, formatted, eligible
constexpr uint32_t kCapabilities = 0x0E; // the adapter's volume types
constexpr uint32_t k4kDrives = 0x20;

json drive(uint16_t id, uint8_t phy, uint64_t sas, uint64_t blocks) {
  char address[24];
  std::snprintf(address, sizeof address, "0x%016llX", static_cast<unsigned long long>(sas));
  return {{"device_id", id}, {"interface", "SAS"},  {"medium", "HDD"},       {"host_phy", phy},
          {"sas_address", address}, {"blocks", blocks}, {"vendor", "VANTORIX"}, {"product", "VX-HD2T-12S"}};
}

struct Case {
  const char *what;
  const Target *target;
  uint64_t sas;
  std::function<void(json &)> adapter; // the change of the target's adapter, or none
  json fault;                          // a fault of the target's port, or null
  uint16_t blockSize;
  uint64_t raw, nonCoerced, coerced;
  uint16_t state;
  uint32_t pi; // properties & 0x1F
  uint8_t emulated;
};

void capabilities(json &a, uint32_t caps) { a["raid_limits"]["capabilities"] = caps; }
void page10(json &a, uint8_t valid, uint32_t flags) { a["mfg10"] = {{"valid", valid}, {"oem_flags", flags}}; }

class DriveRecord : public conformance::Library {
 protected:
  void SetUp() override {
    // The drives are added before the copies start (the IT-mode controller is made from them).
    editAdapter(conformance::kIr3Port, [](json &a) {
      json &drives = a["drives"];
      drives[0]["protection_information"] = false;
      json large = drive(13, 4, k4kPi, 488378646);
      large["block_size"] = 4096;
      large["protection_information"] = true;
      drives.push_back(large);
      json emulated = drive(14, 5, k512ePiOff, 1953525168);
      emulated["physical_block_size"] = 4096;
      emulated["protection_information"] = true;
      emulated["protection_enabled"] = false;
      drives.push_back(emulated);
      json odd = drive(15, 6, kSays520, 1953525168);
      odd["reported_block_size"] = 520;
      drives.push_back(odd);
    });
    conformance::Library::SetUp();
    initial = machine.state();
  }

  VX_PD_INFO record(const Case &c) {
    stop();
    machine.setState(initial);
    if (c.adapter) editAdapter(c.target->port, c.adapter);
    start();
    const uint16_t id = conformance::deviceWithAddress(*c.target, c.sas);
    if (!c.fault.is_null()) {
      json fault = c.fault;
      fault["port"] = c.target->port;
      machine.addFault(fault);
    }
    VX_PD_INFO info = {};
    EXPECT_NE(0xFFFF, id);
    EXPECT_EQ(TL_SUCCESS, conformance::send(*c.target, {TL_PD_CMD_TYPE, TL_GET_PD_INFO, id}, &info, sizeof info));
    return info;
  }

  json initial;
};

}  // namespace

TEST_F(DriveRecord, BlockSizesSizesAndProtectionInformationComeFromWhereTheModeSays) {
  const json sizeQueryFails = {{"mpi_function", "config"}, {"page", 0x0A}, {"config_action", 1}, {"action", "ioc_status"},
                               {"ioc_status", 0x22}};
  const json compatibilityFails = {{"mpi_function", "raid_action"}, {"action", "ioc_status"}, {"ioc_status", 0x07}};
  const uint64_t member = 1953525168 - 1, free = 3907029168 - 1, large = 488378646 - 1, plain = 1953525168 - 1;
  const Case cases[] = {
      // Block size: READ CAPACITY, unless the adapter in IR mode takes 4096-byte drives.
      {"IR mode: the member, its sizes by its disk number", &conformance::kIr3, kMember, nullptr, nullptr, 512, member,
       member - kMetadata, member - kMetadata, VX_PD_STATE_ONLINE, 0, 0},
      {"IR mode: a free disk, its sizes by its handle", &conformance::kIr3, kFree, nullptr, nullptr, 512, free, free,
       free, VX_PD_STATE_UNCONFIGURED_GOOD, 0, 0},
      {"IR mode: a 4Kn disk", &conformance::kIr3, k4kPi, nullptr, nullptr, 4096, large, large, large,
       VX_PD_STATE_UNCONFIGURED_GOOD, 0, 0},
      {"IR mode: a 512e disk", &conformance::kIr3, k512ePiOff, nullptr, nullptr, 512, plain, plain, plain,
       VX_PD_STATE_UNCONFIGURED_GOOD, 0, 3},
      {"IR mode: READ CAPACITY's own block size", &conformance::kIr3, kSays520, nullptr, nullptr, 520, plain, plain,
       plain, VX_PD_STATE_UNCONFIGURED_GOOD, 0, 0},
      {"IR mode, 4K drives taken: the check's 512", &conformance::kIr3, kSays520,
       [](json &a) { capabilities(a, kCapabilities | k4kDrives); }, nullptr, 512, plain, plain, plain,
       VX_PD_STATE_UNCONFIGURED_GOOD, 0, 0},
      {"IR mode, 4K drives taken: the check's 4096", &conformance::kIr3, k4kPi,
       [](json &a) { capabilities(a, kCapabilities | k4kDrives); }, nullptr, 4096, large, large, large,
       VX_PD_STATE_UNCONFIGURED_GOOD, 0, 0},
      {"IR mode, 4K drives taken, the check refused: no block size", &conformance::kIr3, k4kPi,
       [](json &a) { capabilities(a, kCapabilities | k4kDrives); }, compatibilityFails, 0, large, large, large,
       VX_PD_STATE_UNCONFIGURED_GOOD, 0, 0},
      {"IT mode: READ CAPACITY for the block size and every size", &conformance::kIr3It, kSays520, nullptr, nullptr,
       520, plain, plain, plain, VX_PD_STATE_UNCONFIGURED_GOOD, 0, 0},
      {"IT mode: the volume's former member is the drive's whole", &conformance::kIr3It, kMember, nullptr, nullptr, 512,
       member, member, member, VX_PD_STATE_UNCONFIGURED_GOOD, 0, 0},
      // Sizes: a spare by its handle keeps the configuration's share; a failed query leaves none.
      {"IR mode: a hot spare", &conformance::kIr3, kFree, [](json &a) { a["hot_spares"] = {12}; }, nullptr, 512, free,
       free - kMetadata, free - kMetadata, VX_PD_STATE_HOT_SPARE, 0, 0},
      {"IR mode: the size query fails", &conformance::kIr3, kFree, nullptr, sizeQueryFails, 512, 0, 0, 0,
       VX_PD_STATE_UNCONFIGURED_BAD, 0, 0},
      // Protection information: only with the maker's identifier and flag, as the check answers.
      {"PI offered, the drive's on", &conformance::kIr3, k4kPi, [](json &a) { page10(a, 1, 0x100); }, nullptr, 4096,
       large, large, large, VX_PD_STATE_UNCONFIGURED_GOOD, kPiCarried, 0},
      {"PI offered, the drive's formatted without", &conformance::kIr3, k512ePiOff, [](json &a) { page10(a, 1, 0x100); },
       nullptr, 512, plain, plain, plain, VX_PD_STATE_UNCONFIGURED_GOOD, kPiCarried, 3},
      {"PI offered, the drive has none", &conformance::kIr3, kMember, [](json &a) { page10(a, 1, 0x100); }, nullptr, 512,
       member, member - kMetadata, member - kMetadata, VX_PD_STATE_ONLINE, 0, 0},
      {"PI offered, the check refused", &conformance::kIr3, k4kPi, [](json &a) { page10(a, 1, 0x100); },
       compatibilityFails, 4096, large, large, large, VX_PD_STATE_UNCONFIGURED_GOOD, 0, 0},
      {"PI flag without the maker's identifier", &conformance::kIr3, k4kPi, [](json &a) { page10(a, 0, 0x100); },
       nullptr, 4096, large, large, large, VX_PD_STATE_UNCONFIGURED_GOOD, 0, 0},
      {"PI not offered", &conformance::kIr3, k4kPi, [](json &a) { page10(a, 1, 0x001); }, nullptr, 4096, large, large,
       large, VX_PD_STATE_UNCONFIGURED_GOOD, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const VX_PD_INFO info = record(c);
    EXPECT_EQ(c.blockSize, info.block_size);
    EXPECT_EQ(c.raw, info.raw_size);
    EXPECT_EQ(c.nonCoerced, info.non_coerced_size);
    EXPECT_EQ(c.coerced, info.coerced_size);
    EXPECT_EQ(c.state, info.fw_state);
    EXPECT_EQ(c.pi, info.properties & kPiBits);
    EXPECT_EQ(c.emulated, info.emulated_block_size);
  }
}

// A member that does not answer READ CAPACITY has no block size, but the adapter still knows
// its sizes: it stays online.
TEST_F(DriveRecord, AMemberWithoutReadCapacityKeepsItsSizesAndState) {
  editAdapter(conformance::kIr3Port, [](json &a) { a["drives"][0]["not_ready_commands"] = 1; });
  const uint16_t id = conformance::deviceWithAddress(conformance::kIr3, kMember);
  VX_PD_INFO info = {};
  ASSERT_EQ(TL_SUCCESS, conformance::send(conformance::kIr3, {TL_PD_CMD_TYPE, TL_GET_PD_INFO, id}, &info, sizeof info));
  EXPECT_EQ(0, info.block_size);
  EXPECT_EQ(1953525168u - 1, info.raw_size);
  EXPECT_EQ(1953525168u - 1 - kMetadata, info.coerced_size);
  EXPECT_EQ(VX_PD_STATE_ONLINE, info.fw_state);
}

}  // namespace conformance_drive_record_test
