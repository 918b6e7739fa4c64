// What the emulated enclosures and expanders answer: the SES pages of an enclosure device
// (RECEIVE DIAGNOSTIC RESULTS through the drive pass-through), the SMP functions of the
// expanders, the PHY connection record they shape, and the two SAS addresses of the drive
// list.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "access/controller.h"
#include "access/vki_requests.h"
#include "data/config/vki_data.h"
#include "data/drive/pd_support.h"
#include "emu/state.h"
#include "tests/data/data_test_support.h"
#include "tests/data/pd_test_support.h"
#include "tests/support/files.h"
#include "wire/scsi/cdb.h"
#include "wire/scsi/sas_smp.h"
#include "wire/scsi/ses_pages.h"
#include "wire/vki/ctrl_sas.h"
#include "wire/vki/list_views.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_pd_list.h"

namespace encl_emulation_test {

namespace {

using nlohmann::json;
using test_support::raidController;

// The two expanders of encl_cascade.json: SMP requests are sent to these addresses, and the same
// values are expected wherever one of them shows up as the attached device.
constexpr uint64_t kFirstExpander = 0x500605B0000E0100ull;
constexpr uint64_t kSecondExpander = 0x500605B0000E0200ull;

// SES and SMP fields hold the most significant byte first. The result is 32 bits wide so that
// adding a header size to a page length cannot wrap at 16 bits. There is no bounds check: at + 1
// must lie inside the vector.
uint32_t be16(const std::vector<uint8_t> &b, size_t at) { return uint32_t(b[at]) << 8 | b[at + 1]; }
// Each step moves the value up eight bits and puts the next byte below it, so b[at] ends as the
// top byte. The caller must have eight bytes from at on.
uint64_t be64(const std::vector<uint8_t> &b, size_t at) {
  uint64_t v = 0;
  for (size_t i = 0; i < 8; ++i) v = v << 8 | b[at + i];
  return v;
}

class EnclosureEmulation : public ::testing::Test {
 protected:
  // One RECEIVE DIAGNOSTIC RESULTS to a target: the status; the data in `page`.
  uint32_t receive(uint8_t target, uint8_t code, uint16_t allocation, std::vector<uint8_t> *page,
                   uint32_t room = 2048) {
    // The fill is nonzero so that a byte left untouched cannot pass for a zero in the answer.
    page->assign(room, 0xEE);
    // Byte 1 set to 1 marks the page code in byte 2 as valid. The allocation length follows with
    // its high byte first: 1008 is 0x03F0 and goes out as 0x03, 0xF0.
    const uint8_t cdb[6] = {scsi::kReceiveDiagnostic, 1, code, static_cast<uint8_t>(allocation >> 8),
                            static_cast<uint8_t>(allocation), 0};
    // The buffer length goes along separately from the CDB's allocation length, which lets a test
    // ask for fewer bytes than the buffer holds.
    return pdScsiCommand(controller.get(), target, cdb, sizeof cdb, page->data(), room);
  }
  uint32_t smp(uint64_t address, uint8_t function, uint8_t phy, std::vector<uint8_t> *response) {
    // The initializer names the first two bytes; the rest of the request starts as zero, and the
    // next line sets the PHY number, which callers pass as 0 for REPORT GENERAL.
    uint8_t request[kSmpPhyRequestSize] = {kSmpRequestFrame, function};
    request[kSmpRequestPhy] = phy;
    // Filled with 0xEE for the same reason as in receive(): an expected zero must have been
    // written by the answer.
    response->assign(kSmpResponseRoom, 0xEE);
    return sendSmpRequest(controller.get(), address, request, sizeof request, response->data(),
                          kSmpResponseRoom);
  }
  void patch(const char *fixture) { test_support::patchRaidController(machine, fixture); }

  // Declared before the controller, so the emulated machine is constructed first and destroyed
  // last, and the controller never outlives it.
  test_support::EmulatedMachine machine;
  test_support::TestController controller;
};

TEST_F(EnclosureEmulation, ConfigurationPageListsOneHeaderPerKindAfterTheDescriptor) {
  std::vector<uint8_t> page;
  ASSERT_EQ(0u, receive(252, kSesConfigPage, 1008, &page));
  EXPECT_EQ(kSesConfigPage, page[0]);
  // The page length field counts the bytes after the page header, so the header is added to get
  // the end of the page.
  const uint32_t length = be16(page, kSesPageLength) + kSesPageHeaderSize;
  const uint32_t descriptor = page[kSesEnclDescriptorLength];
  EXPECT_EQ(kSesStandardDescriptorLength + 4, descriptor) << "four vendor bytes";
  // The enclosure descriptor's identifier lies at 12 and the vendor text follows at 20. The
  // address ends in 0xFC, which is 252, the enclosure's device id.
  EXPECT_EQ(0x500605B0000000FCull, be64(page, 12)) << "the logical id is the SES device's address";
  EXPECT_EQ("VANTORIX", std::string(page.begin() + 20, page.begin() + 28));
  std::vector<std::pair<int, int>> headers;
  // The type headers have no fixed offset: they start where the enclosure descriptor ends, so its
  // length, vendor bytes included, has to be read first.
  const size_t first = kSesTypeHeadersAfter + descriptor;
  // Each header is four bytes: the element type, then the number of elements of that type. With 12
  // slots the first one reads 23, 12.
  for (size_t h = 0; h < page[kSesTypeHeaderCount]; ++h) {
    headers.push_back({page[first + 4 * h], page[first + 4 * h + 1]});
  }
  // Slots, power supplies, fans, temperature and voltage sensors, alarm, SES electronics,
  // enclosure: the list's counts.
  EXPECT_EQ((std::vector<std::pair<int, int>>{
                {23, 12}, {2, 2}, {3, 3}, {4, 2}, {18, 2}, {6, 1}, {7, 1}, {14, 1}}),
            headers);
  EXPECT_LT(first + 4 * headers.size(), length) << "the texts follow the headers";
  EXPECT_EQ('D', page[first + 4 * headers.size()]) << "\"Drive Slots\"";
}

TEST_F(EnclosureEmulation, StatusPageFollowsTheHeadersAndTheDrives) {
  machine.edit([](json &m) {
    json &c = raidController(m);
    c["drives"][2]["state"] = "failed";
    // A list given here replaces the kind's default count as well as its values: two fans instead
    // of three, one temperature sensor instead of two. The offsets used below depend on these
    // lengths.
    c["enclosures"][0]["ses"] = {
        {"power_supplies", {{{"ac_fail", true}, {"dc_over_voltage", true}}, {{"status", 12}}}},
        {"fans", {{{"speed", 2}}, {{"speed", 7}}}},
        {"temperature_sensors", {{{"celsius", 25}}}},
        {"voltage_sensors", {{{"millivolts", -100}}, {{"millivolts", 12000}, {"warn_over", true}}}},
        {"alarms", {{{"muted", true}, {"tone", 2}}}},
        {"ses_electronics", {{{"report", false}}}}};
  });
  std::vector<uint8_t> page;
  ASSERT_EQ(0u, receive(252, kSesStatusPage, 2048, &page));
  EXPECT_EQ(kSesStatusPage, page[0]);
  // Page-1 order, an overall element before each kind's elements.
  const auto element = [&page](size_t overallBefore, size_t index) {
    // Both numbers count four-byte elements: the overall elements up to and including the kind's
    // own, then the individual elements before the wanted one. For the second voltage sensor that
    // is 5 overall elements, 12 + 2 + 2 + 1 = 17 others and index 1, so entry 23, at 92 bytes past
    // the first element.
    const size_t at = kSesStatusElements + 4 * (overallBefore + index);
    return std::vector<uint8_t>(page.begin() + at, page.begin() + at + 4);
  };
  // The low four bits of an element's first byte are its status code: 1 is OK, 2 critical, 5 not
  // installed.
  EXPECT_EQ(1, element(1, 0)[0]) << "slot 0 holds a drive";
  EXPECT_EQ(2, element(1, 2)[0]) << "slot 2 holds a failed drive";
  EXPECT_EQ(5, element(1, 8)[0]) << "slot 8 is empty";
  // The fault flags leave the status code at 1. DC over voltage is bit 3 of byte 2, AC fail bit 1
  // of byte 3.
  EXPECT_EQ((std::vector<uint8_t>{1, 0, 0x08, 0x02}), element(2 + 12, 0)) << "AC fail, DC over voltage";
  EXPECT_EQ(12, element(2 + 12, 1)[0] & 0x0F);
  // The speed code takes up the low three bits of byte 3, so the mask keeps the fan's other flags
  // out of the comparison.
  EXPECT_EQ(2, element(3 + 14, 0)[3] & 0x07);
  EXPECT_EQ(7, element(3 + 14, 1)[3] & 0x07);
  // Temperatures are stored with an offset of 20 degrees so that values below zero fit an unsigned
  // byte: 25 + 20 = 45.
  EXPECT_EQ(45, element(4 + 16, 0)[2]);
  // Voltages are signed 16-bit numbers in units of 10 mV: -100 mV is -10, or 0xFFF6.
  EXPECT_EQ((std::vector<uint8_t>{1, 0x00, 0xFF, 0xF6}), element(5 + 17, 0));
  // 12000 mV is 1200 units, or 0x04B0; the 0x08 in byte 1 is the over-voltage warning.
  EXPECT_EQ((std::vector<uint8_t>{1, 0x08, 0x04, 0xB0}), element(5 + 17, 1));
  EXPECT_EQ(0x42, element(6 + 19, 0)[3]) << "muted, tone 2";
  EXPECT_EQ(0, element(7 + 20, 0)[2]) << "report left off";
  // Eight kinds give eight overall elements, and the individual ones add up to 12 + 2 + 2 + 1 + 2
  // + 1 + 1 + 1 = 22.
  EXPECT_EQ(kSesStatusElements + 4 * (8 + 22), be16(page, kSesPageLength) + kSesPageHeaderSize);
}

TEST_F(EnclosureEmulation, AllocationLengthCutsThePages) {
  std::vector<uint8_t> whole, page;
  ASSERT_EQ(0u, receive(252, kSesStatusPage, 2048, &whole));
  ASSERT_EQ(0u, receive(252, kSesStatusPage, 20, &page));
  EXPECT_EQ(kSesStatusPage, page[0]);
  EXPECT_EQ(whole[19], page[19]);
  // The uncut page must hold a nonzero byte here, otherwise the zero expected in the cut page
  // would prove nothing.
  EXPECT_NE(0, whole[20]);
  EXPECT_EQ(0, page[20]) << "20 bytes moved";
  // The buffer is 255 bytes and the allocation 0xF2, or 242, so index 0xF2 is the first byte
  // beyond the transfer and still inside the buffer.
  ASSERT_EQ(0u, receive(252, kSesAdditionalStatusPage, 0xF2, &page, 255));
  EXPECT_EQ(kSesAdditionalStatusPage, page[0]);
  EXPECT_GT(be16(page, kSesPageLength) + 4u, 0xF2u) << "the page is longer than asked";
  EXPECT_EQ(0, page[0xF2]);
  // The first slot descriptor: SAS, the slot's drive with its address.
  EXPECT_EQ(0x16, page[8]);
  // The descriptor starts at 8; its PHY part begins 8 bytes in and holds the address another 12
  // bytes on, which makes the 20.
  EXPECT_EQ(0x5000C50000000080ull, be64(page, 8 + 20));
}

// One descriptor per slot element, in page-1 order: an occupied slot's drive with its
// address, an empty slot's PHY with nothing attached; the element indexes run on over the
// kinds. Then one per enclosure services electronics module: the PHY of the SES device on its
// side, where the enclosure has one.
TEST_F(EnclosureEmulation, AdditionalStatusHasADescriptorPerSlotAndElectronicsElement) {
  constexpr uint64_t kSesDevice = 0x500605B0000000FCull;  // enclosure 252's, by default
  const struct {
    const char *slotType;
    size_t slots;
    json electronics;  // the "ses_electronics" list, or null for the enclosure's one module
    bool secondPath;
    std::vector<uint64_t> modules;  // the SES device each module's PHY names, 0: no PHY
  } cases[] = {
      {"array", 12, nullptr, false, {kSesDevice}},
      {"device", 12, nullptr, false, {kSesDevice}},
      {"both", 24, nullptr, false, {kSesDevice}},
      {"array", 12, json::array({json::object(), json::object()}), true, {kSesDevice, kSesDevice + 1}},
      {"array", 12, json::array({json::object(), json::object(), {{"report", false}}}), false,
       {kSesDevice, 0, 0}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.slotType) + " " + std::to_string(c.modules.size()));
    // The cases share one machine, so each edit replaces the whole "ses" object and drops
    // "second_path" before setting its own; nothing carries over from the case before.
    machine.edit([&](json &m) {
      json &e = raidController(m)["enclosures"][0];
      e["ses"] = {{"slot_type", c.slotType}};
      if (!c.electronics.is_null()) e["ses"]["ses_electronics"] = c.electronics;
      e.erase("second_path");
      if (c.secondPath) e["second_path"] = json::object();
    });
    std::vector<uint8_t> page;
    ASSERT_EQ(0u, receive(252, kSesAdditionalStatusPage, 2048, &page));
    const size_t end = be16(page, kSesPageLength) + kSesPageHeaderSize;
    // The electronics modules' element indexes: after the slots, power supplies (2), fans (3),
    // temperature sensors (2), voltage sensors (2) and the alarm.
    const size_t firstModule = c.slots + 10;
    size_t at = kSesStatusElements, count = 0;
    // Byte 1 of a descriptor leaves out the first two bytes, hence the 2 added to reach the next
    // one.
    for (; at + 2 <= end; at += 2 + page[at + 1], ++count) {
      SCOPED_TRACE(count);
      EXPECT_EQ(0x16, page[at]) << "valid, element index present, SAS";
      if (count >= c.slots) {
        const size_t module = count - c.slots;
        ASSERT_LT(module, c.modules.size());
        EXPECT_EQ(firstModule + module, page[at + 3]) << "the element index";
        EXPECT_EQ(0x40, page[at + 5] & 0xC0) << "the electronics' descriptor type";
        const size_t phys = c.modules[module] != 0 ? 1 : 0;
        ASSERT_EQ(phys, page[at + 4]);
        // Without a PHY the descriptor is 8 bytes, with one it is 20; the 2 puts back the bytes
        // its length field leaves out.
        EXPECT_EQ(8 + 12 * phys, 2u + page[at + 1]) << "the header, then the PHYs";
        if (phys == 0) continue;
        EXPECT_EQ(0xFF, page[at + 8 + 2]) << "no connector element";
        EXPECT_EQ(c.modules[module], be64(page, at + 8 + 4));
        continue;
      }
      // With slot type "both" the 12 slots are listed twice, once per element type. Descriptor 15
      // has element index 15 but describes slot 3 again.
      const size_t slot = count % 12;
      EXPECT_EQ(count, page[at + 3]) << "the element index";
      EXPECT_EQ(1, page[at + 4]) << "one PHY";
      EXPECT_EQ(slot, page[at + 7]) << "the device slot number";
      const bool occupied = slot < 8;  // drives 8-15 fill slots 0-7
      // Bits 4 to 6 hold the device type: 1 is an end device, 0 means nothing is attached.
      EXPECT_EQ(occupied ? 0x10 : 0x00, page[at + 8] & 0x70) << "the attached device type";
      // Drive addresses go up by 0x10 per slot, so slot 3 is expected to show an address ending in
      // B0.
      EXPECT_EQ(occupied ? 0x5000C50000000080ull + 0x10 * slot : 0, be64(page, at + 8 + 12));
    }
    // The walk must stop exactly at the page's end; a wrong descriptor length would make it
    // overshoot or fall short.
    EXPECT_EQ(end, at);
    EXPECT_EQ(c.slots + c.modules.size(), count);
  }
}

// An electronics module's PHY is its SES device's: the virtual PHY, the last, of the expander
// that carries the enclosure, or PHY 0 of a device on a PHY of the controller.
TEST_F(EnclosureEmulation, AnElectronicsModuleNamesThePhyOfItsSesDevice) {
  const struct {
    const char *name;
    bool cascade;
    uint16_t eid;
    uint8_t phy;
  } cases[] = {{"on a 24-PHY expander", true, 252, 23},
               {"on a 16-PHY expander", true, 70, 15},
               {"on a PHY of the controller", false, 252, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from the default machine, because the last one must not keep the expanders
    // that the cascade fixture brought in.
    machine.setState(nlohmann::json::parse(test_support::fileText(test_support::fixturePath("default_machine.json"))));
    if (c.cascade) {
      patch("encl_cascade.json");
    } else {
      // The enclosure sits on the controller's PHY 3, yet PHY 0 is expected: the descriptor names
      // the device's own PHY, not the one at the other end of the link.
      machine.edit([](json &m) { raidController(m)["enclosures"][0]["host_phy"] = 3; });
    }
    std::vector<uint8_t> page;
    ASSERT_EQ(0u, receive(static_cast<uint8_t>(c.eid), kSesAdditionalStatusPage, 2048, &page));
    const size_t end = be16(page, kSesPageLength) + kSesPageHeaderSize;
    // Slot descriptors come first and differ in length from the electronics' one, so the search
    // steps from descriptor to descriptor until the type bits read 01.
    size_t at = kSesStatusElements;
    while (at + 2 < end && (page[at + 5] & 0xC0) != 0x40) at += 2 + page[at + 1];
    // Holds only if a full descriptor with one PHY, 8 + 12 bytes, fits before the end of the page;
    // a search that ran out without a match fails here.
    ASSERT_LT(at + 8 + 12, end + 1) << "no electronics descriptor";
    ASSERT_EQ(1, page[at + 4]);
    EXPECT_EQ(c.phy, page[at + 8]);
    // The device id forms the low part of the address: enclosure 70 is 0x46, so its address ends
    // in 46.
    EXPECT_EQ(0x500605B000000000ull | c.eid, be64(page, at + 8 + 4));
  }
}

// Byte 1 sums up the elements: an unrecoverable, critical or noncritical element sets its bit.
TEST_F(EnclosureEmulation, StatusPageSumsUpItsElements) {
  const struct {
    const char *name;
    uint8_t first, second;  // the power supplies' status codes
    bool failedDrive;
    uint8_t summary;
  } cases[] = {
      {"all OK", 1, 1, false, 0x00},         {"unrecoverable", 4, 1, false, 0x01},
      {"critical", 1, 2, false, 0x02},       {"noncritical", 3, 1, false, 0x04},
      {"unrecoverable and noncritical", 4, 3, false, 0x05},
      {"a failed drive's slot", 1, 1, true, 0x02},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    machine.edit([&](json &m) {
      json &ctrl = raidController(m);
      // The summary bits do not follow the order of the status codes: code 4 sets 0x01, code 2
      // sets 0x02 and code 3 sets 0x04. Codes 4 and 3 together give 0x05.
      ctrl["enclosures"][0]["ses"] = {{"power_supplies", {{{"status", c.first}}, {{"status", c.second}}}}};
      // Written in both directions, so that a failed drive does not remain for a later case.
      ctrl["drives"][6]["state"] = c.failedDrive ? "unconfigured_bad" : "unconfigured_good";
    });
    std::vector<uint8_t> page;
    ASSERT_EQ(0u, receive(252, kSesStatusPage, 2048, &page));
    EXPECT_EQ(c.summary, page[kSesSummaryByte]);
  }
}

// The array device slots follow what the controller does with their drives: its locate, a
// hot spare, a member of a degraded array (a spare rebuilding in it), of an offline one.
TEST_F(EnclosureEmulation, SlotElementsFollowTheControllersState) {
  const struct {
    const char *name;
    std::function<void(json &)> change;
    std::vector<std::array<uint8_t, 3>> slots;  // slot, byte, the bits it must hold
  } cases[] = {
      {"the built-in machine", nullptr, {{5, 1, kSesSlotHotSpare}, {0, 1, 0}, {0, 2, 0}}},
      {"a drive located", [](json &c) { c["drives"][0]["locate"] = true; }, {{0, 2, kSesSlotIdent}, {1, 2, 0}}},
      {"a member failed, the spare rebuilding", [](json &c) { c["drives"][2]["state"] = "failed"; },
       {{5, 1, kSesSlotRebuildRemap | kSesSlotInCriticalArray}, {0, 1, kSesSlotInCriticalArray},
        {1, 1, kSesSlotInCriticalArray}, {2, 1, 0}, {3, 1, 0}}},
      {"an offline VD",
       [](json &c) {
         // With two members failed the array is offline and nothing rebuilds: slot 5 still has to
         // read as a hot spare, unlike in the case before, where a single failure set the spare to
         // work.
         c["drives"][3]["state"] = "failed";
         c["drives"][4]["state"] = "failed";
       },
       {{3, 1, kSesSlotInFailedArray}, {4, 1, kSesSlotInFailedArray}, {0, 1, 0}, {5, 1, kSesSlotHotSpare}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Changes such as a located or failed drive would otherwise add up over the cases.
    machine.setState(nlohmann::json::parse(test_support::fileText(test_support::fixturePath("default_machine.json"))));
    if (c.change) machine.edit([&](json &m) { c.change(raidController(m)); });
    std::vector<uint8_t> page;
    ASSERT_EQ(0u, receive(252, kSesStatusPage, 2048, &page));
    for (const auto &s : c.slots) {
      // The 1 steps over the slots' overall element: slot 5, byte 1 is 4 * 6 + 1 = 25 bytes past
      // the first element.
      const uint8_t byte = page[kSesStatusElements + 4 * (1 + s[0]) + s[1]];
      // An expected 0 means the whole byte must be clear, while other values only require their
      // own bits and let further ones be set.
      if (s[2] == 0) {
        EXPECT_EQ(0, byte) << "slot " << int(s[0]) << " byte " << int(s[1]);
      } else {
        EXPECT_EQ(s[2], byte & s[2]) << "slot " << int(s[0]) << " byte " << int(s[1]);
      }
    }
  }
  // A device slot's byte 1 is its address.
  machine.edit([](json &m) { raidController(m)["enclosures"][0]["ses"] = {{"slot_type", "device"}}; });
  std::vector<uint8_t> page;
  ASSERT_EQ(0u, receive(252, kSesStatusPage, 2048, &page));
  EXPECT_EQ(7, page[kSesStatusElements + 4 * (1 + 7) + 1]);
}

TEST_F(EnclosureEmulation, OnlyAnSesEnclosureAnswersThePages) {
  patch("encl_multipath.json");  // enclosure 60 is an SGPIO backplane
  std::vector<uint8_t> page;
  // A target that exists but serves no SES pages is told apart from an absent one: 0x2D here, 0x0C
  // for a device id nobody holds.
  EXPECT_EQ(0x2Du, receive(60, kSesConfigPage, 1008, &page));
  EXPECT_EQ(0x2Du, receive(8, kSesConfigPage, 1008, &page)) << "a drive";
  EXPECT_EQ(0x0Cu, receive(200, kSesConfigPage, 1008, &page)) << "no device";
}

TEST_F(EnclosureEmulation, EnclosureListCountsFollowTheSesLists) {
  machine.edit([](json &m) {
    // An empty list means none of that kind, whereas a kind that is not mentioned, like the
    // temperature sensors, keeps its default count of 2.
    raidController(m)["enclosures"][0]["ses"] = {{"power_supplies", json::array()},
                                                 {"fans", {json::object()}}};
  });
  std::vector<uint8_t> list(sizeof(VX_ENCL_LIST), 0);
  DcmdVkiDpParams request(VX_DCMD_ENCL_GET_LIST, 0, 0, 0,
                          DpBuffer(list.data(), static_cast<uint32_t>(list.size())), 0, 0, 0);
  ASSERT_EQ(0, controller.get()->sendCommand(&request));
  const VX_ENCL_INFO *e = reinterpret_cast<const VX_ENCL_LIST *>(list.data())->encl;
  EXPECT_EQ(0, e->psu_count);
  EXPECT_EQ(1, e->fan_count);
  EXPECT_EQ(2, e->temp_sensor_count);
}

TEST_F(EnclosureEmulation, DriveListCarriesBothAddresses) {
  machine.edit([](json &m) {
    raidController(m)["drives"][0]["second_path"] = {{"sas_address", "0x5000C50000000F81"}};
  });
  uint8_t *raw = nullptr;
  uint32_t length = 0;
  ASSERT_EQ(0u, VkiData::getInstance(controller.get())->getVxPdList(&raw, &length));
  const PdListView view(raw, length);
  const VX_PD_ADDRESS *drive = view.findDevice(8);
  const VX_PD_ADDRESS *enclosure = view.findDevice(252);
  ASSERT_NE(nullptr, drive);
  ASSERT_NE(nullptr, enclosure);
  EXPECT_EQ(0x5000C50000000080ull, drive->sas_address);
  EXPECT_EQ(0x5000C50000000F81ull, drive->sas_address2);
  EXPECT_EQ(0x500605B0000000FCull, enclosure->sas_address);
  // Without a "second_path" the second address stays 0.
  EXPECT_EQ(0u, enclosure->sas_address2);
  // Released after the last read through drive and enclosure, which were looked up in the list
  // this instance handed out.
  VkiData::release(controller.get());
}

TEST_F(EnclosureEmulation, PhyConnectionsNameTheAttachedExpander) {
  patch("encl_cascade.json");
  VX_SAS_PHY_CONNECTIONS phys = {};
  DcmdVkiDpParams request(VX_DCMD_SAS_CONFIG_GET_PHY_CONNECTIONS, 0, 0, 0, DpBuffer(phys), 0, 0, 0);
  ASSERT_EQ(0, controller.get()->sendCommand(&request));
  // The controller's PHYs 0 to 3 form one wide link to the expander's PHYs of the same numbers, so
  // all four name the same address and differ only in the attached PHY.
  for (uint8_t i = 0; i < 4; ++i) {
    EXPECT_EQ(kFirstExpander, phys.phy[i].sas_address) << int(i);
    EXPECT_EQ(i, phys.phy[i].attached_phy);
    EXPECT_EQ(kVxSasAttachedEdgeExpander, phyInfoAttachedType(phys.phy[i].phy_info));
    EXPECT_EQ(0u, phyInfoPort(phys.phy[i].phy_info)) << "the port stays";
  }
  EXPECT_EQ(0u, phys.phy[4].sas_address);
  EXPECT_EQ(kVxSasAttachedNone, phyInfoAttachedType(phys.phy[4].phy_info));
}

TEST_F(EnclosureEmulation, ExpandersAnswerTheSmpFunctions) {
  patch("encl_cascade.json");
  std::vector<uint8_t> r;
  ASSERT_EQ(0u, smp(kFirstExpander, kSmpReportGeneral, 0, &r));
  EXPECT_EQ((std::vector<uint8_t>{kSmpResponseFrame, kSmpReportGeneral, 0}),
            std::vector<uint8_t>(r.begin(), r.begin() + 3));
  EXPECT_EQ(24, r[kSmpGeneralPhyCount]);

  // One row is what DISCOVER should say about a PHY and its neighbour. The two expander rows check
  // one wide link from both ends: PHY 5 of the first meets PHY 1 of the second, and PHY 2 of the
  // second meets PHY 6 of the first.
  struct Case {
    const char *what;
    uint64_t expander;
    uint8_t phy;
    uint8_t type, initiators, targets;
    uint64_t attached;
    uint8_t attachedPhy;
    bool virtualPhy;
  } cases[] = {
      {"a controller PHY", kFirstExpander, 1, 1, 0x0E, 0, 0x500605B00A1B2C30ull, 1, false},
      {"the next expander", kFirstExpander, 5, 2, 0, kSmpProtocolSmp, kSecondExpander, 1, false},
      {"the expander before, seen back", kSecondExpander, 2, 2, 0, kSmpProtocolSmp, kFirstExpander,
       6, false},
      {"a SAS drive in slot 0", kFirstExpander, 8, 1, 0, kSmpProtocolSsp, 0x5000C50000000080ull, 0,
       false},
      {"a SATA drive in slot 1", kSecondExpander, 5, 1, 0, kSmpProtocolSata, 0x5000C500000001F0ull,
       0, false},
      {"the SES device on the last PHY", kFirstExpander, 23, 1, 0, kSmpProtocolSsp,
       0x500605B0000000FCull, 0, true},
      {"nothing", kFirstExpander, 22, 0, 0, 0, 0, 0, false},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(0u, smp(c.expander, kSmpDiscover, c.phy, &r)) << c.what;
    EXPECT_EQ(kSmpFunctionAccepted, r[kSmpFunctionResult]) << c.what;
    // The response carries the PHY number at the same offset as the request, so one constant
    // serves both.
    EXPECT_EQ(c.phy, r[kSmpRequestPhy]) << c.what;
    // The attached device type sits in the upper half of its byte: 1 is an end device, 2 an
    // expander, 0 nothing.
    EXPECT_EQ(c.type, r[kSmpDiscoverAttachedType] >> 4) << c.what;
    EXPECT_EQ(c.initiators, r[kSmpDiscoverInitiators]) << c.what;
    EXPECT_EQ(c.targets, r[kSmpDiscoverTargets]) << c.what;
    EXPECT_EQ(c.attached, be64(r, kSmpDiscoverAttachedAddress)) << c.what;
    EXPECT_EQ(c.attachedPhy, r[kSmpDiscoverAttachedPhy]) << c.what;
    EXPECT_EQ(c.virtualPhy, (r[kSmpDiscoverFlags] & 0x80) != 0) << c.what;
    // This is the address of the expander that was asked, which shows that the right one of the
    // two replied.
    EXPECT_EQ(c.expander, be64(r, kSmpDiscoverSasAddress)) << c.what;
  }

  // The counters are chosen to expose mistakes: the first is the 32-bit maximum, the second has
  // four different bytes and so reveals the byte order, the third is zero and the last is small.
  ASSERT_EQ(0u, smp(kSecondExpander, kSmpReportPhyErrorLog, 5, &r));
  EXPECT_EQ((std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x02, 0x03, 0x04, 0, 0, 0, 0, 0, 0,
                                  0, 7}),
            std::vector<uint8_t>(r.begin() + kSmpErrorLogCounters, r.begin() + 28))
      << "four counters, most significant byte first";
}

TEST_F(EnclosureEmulation, SmpRefusals) {
  patch("encl_cascade.json");
  std::vector<uint8_t> r;
  // A refusal by an expander still counts as a completed request: the status is 0 and the reason
  // stands in the response's function result. PHYs are numbered from 0, so 16 is the first one
  // missing.
  ASSERT_EQ(0u, smp(kSecondExpander, kSmpDiscover, 16, &r));
  EXPECT_EQ(kSmpPhyDoesNotExist, r[kSmpFunctionResult]) << "beyond the 16 PHYs";
  ASSERT_EQ(0u, smp(kSecondExpander, kSmpReportPhyErrorLog, 200, &r));
  EXPECT_EQ(kSmpPhyDoesNotExist, r[kSmpFunctionResult]);
  ASSERT_EQ(0u, smp(kSecondExpander, 0x90, 0, &r));
  EXPECT_EQ(kSmpUnknownFunction, r[kSmpFunctionResult]);
  // Here nobody is there to respond, so the request itself fails, with the same status as a SCSI
  // command to an absent device.
  EXPECT_EQ(0x0Cu, smp(0x500605B0000E0300ull, kSmpReportGeneral, 0, &r)) << "no such expander";
}

TEST_F(EnclosureEmulation, ExpanderStateThatNoMachineCouldHoldIsReported) {
  // In order: a link on PHYs 6 to 9 of an expander with 8, a link to an expander that is not in
  // the list, an expander without PHYs, a link to an unknown drive, and too few PHYs for the
  // enclosure's slots.
  const json bad[] = {
      {{"sas_address", "0x5001"}, {"phys", 8}, {"links", {{{"phy", 6}, {"width", 4}, {"controller_phy", 0}}}}},
      {{"sas_address", "0x5001"}, {"phys", 8}, {"links", {{{"phy", 0}, {"expander", "0x5009"}}}}},
      {{"sas_address", "0x5001"}, {"phys", 0}},
      {{"sas_address", "0x5001"}, {"phys", 8}, {"links", {{{"phy", 0}, {"drive", 99}}}}},
      {{"sas_address", "0x5001"}, {"phys", 12}, {"enclosure", 252}},  // 12 slots need 20 PHYs
  };
  // Each is damage the load refuses.
  for (const json &expander : bad) {
    // A fresh copy each time, so the machine under test stays intact until the edit further down.
    json state = machine.state();
    raidController(state)["expanders"] = json::array({expander});
    const std::string text = state.dump();
    json parsed;
    std::string why;
    EXPECT_FALSE(emu::parseStateDocument(text.data(), text.size(), &parsed, &why)) << expander.dump();
  }
  // Met by a request of a run, it fails the request (and every later one of the run).
  machine.edit([&bad](json &m) { raidController(m)["expanders"] = json::array({bad[0]}); });
  std::vector<uint8_t> r;
  // Standard error is captured around the failing requests and its text thrown away, which keeps
  // it out of the test output.
  testing::internal::CaptureStderr();
  EXPECT_NE(0u, smp(0x5001, kSmpReportGeneral, 0, &r));
  // Repeated on purpose: the failure must persist within the run, not just hit the request that
  // first met the bad state.
  EXPECT_NE(0u, smp(0x5001, kSmpReportGeneral, 0, &r));
  testing::internal::GetCapturedStderr();
}

}  // namespace

}  // namespace encl_emulation_test
