// The SES decoding of the enclosure status form over hand-made pages: what of page 1 is used,
// where each element lies in page 2, which entries are filled from a short or lying page, and
// the rows the sections print.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/enclosure/show_encl_info_cp.h"
#include "tests/commands/command_run.h"

namespace encl_ses_decode_test {

namespace {

using Headers = std::vector<std::pair<uint8_t, uint8_t>>;  // type, possible elements

// Page 1: the standard descriptor with `vendor` vendor bytes, then the headers; byte 10 and
// byte 11 as given when not -1.
std::vector<uint8_t> configPage(const Headers &headers, int vendor = 4, int count = -1,
                                int descriptorLength = -1) {
  // The first 12 bytes are the 8-byte page header and the 4 bytes that open the enclosure
  // descriptor; 36 standard bytes and the vendor bytes follow. With 4 vendor bytes the type
  // headers start at offset 52.
  std::vector<uint8_t> page(12 + 36 + vendor, 0);
  page[0] = 1;
  // Passing a count or a descriptor length changes only the stated byte, not the bytes laid out,
  // so a test can build a page whose fields contradict its contents.
  page[10] = static_cast<uint8_t>(count >= 0 ? count : int(headers.size()));
  page[11] = static_cast<uint8_t>(descriptorLength >= 0 ? descriptorLength : 36 + vendor);
  // Each type header takes four bytes. The last two, the subenclosure and the length of the type's
  // text, stay zero.
  for (const auto &h : headers) {
    page.insert(page.end(), {h.first, h.second, 0, 0});
  }
  // The length field is big-endian and leaves out the page's first four bytes: two headers after 4
  // vendor bytes make 60 bytes, stated as 56. It must be worked out after the headers are
  // appended.
  const size_t length = page.size() - 4;
  page[2] = static_cast<uint8_t>(length >> 8);
  page[3] = static_cast<uint8_t>(length);
  return page;
}

// Page 2 of the headers, each element's bytes made by `element` (type, index).
template <class Element>
std::vector<uint8_t> statusPage(const Headers &headers, Element element) {
  std::vector<uint8_t> page(8, 0);
  page[0] = 2;
  for (const auto &h : headers) {
    // Every header has an overall element of four bytes ahead of its individual ones, even when it
    // counts none. Offsets into the page must step over it.
    page.insert(page.end(), 4, 0);
    for (int i = 0; i < h.second; ++i) {
      // An element must be exactly four bytes long, or all elements after it shift away from the
      // offsets worked out from page 1.
      const std::vector<uint8_t> e = element(h.first, i);
      page.insert(page.end(), e.begin(), e.end());
    }
  }
  const size_t length = page.size() - 4;
  page[2] = static_cast<uint8_t>(length >> 8);
  page[3] = static_cast<uint8_t>(length);
  return page;
}

// Status code 1, OK, sits in the low four bits of the first byte.
std::vector<uint8_t> okElement(uint8_t, int) { return {1, 0, 0, 0}; }

TEST(EnclSesDecode, ConfigurationPagesThatCannotBeUsed) {
  // With 4 vendor bytes these two headers end at byte 60, so 55 received bytes cut the second one.
  // A stated count of 250 would need 52 + 250 * 4 = 1052 bytes, more than the 1008 received. With
  // 8 bytes received, the header count at byte 10 is not there to read.
  const Headers two = {{23, 4}, {2, 2}};
  struct Case {
    const char *what;
    std::vector<uint8_t> page;
    uint32_t received;
    int expected;
  } cases[] = {
      {"a sound page", configPage(two), 1008, 0},
      {"no vendor bytes", configPage(two, 0), 1008, 0},
      {"a descriptor shorter than the standard one", configPage(two, 4, -1, 20), 1008, -1},
      {"more headers than the page holds", configPage(two, 4, 250), 1008, -1},
      {"headers beyond the bytes received", configPage(two), 55, -1},
      {"no configuration page", [&] { auto p = configPage(two); p[0] = 2; return p; }(), 1008, -1},
      {"too short to say", configPage(two), 8, -1},
  };
  for (Case &c : cases) {
    // Padding gives the decoder a full-size buffer in every case, so the received count, not the
    // vector's size, is what marks the end of the data.
    c.page.resize(1008, 0);
    EnclSesConfig config;
    EXPECT_EQ(c.expected, ShowEncInfoCp::decodeSesConfigPage(c.page.data(), c.received, &config))
        << c.what;
    EXPECT_EQ(c.expected == 0, config.valid) << c.what;
    // A refused page must leave no headers behind, so that later steps can't work from half a
    // configuration.
    EXPECT_EQ(c.expected == 0 ? 2u : 0u, config.headers.size()) << c.what;
  }
}

TEST(EnclSesDecode, ElementOffsets) {
  // Type 23 appears twice on purpose. Index 12 of it must give 0 although the second header has
  // four more elements: the lookup stays within the first header of a type.
  std::vector<uint8_t> page = configPage({{23, 12}, {2, 2}, {3, 3}, {23, 4}});
  page.resize(1008, 0);
  EnclSesConfig config;
  ASSERT_EQ(0, ShowEncInfoCp::decodeSesConfigPage(page.data(), 1008, &config));
  struct Case {
    uint8_t type, index;
    uint16_t offset;
  } cases[] = {
      {23, 0, 12},                        // after the first overall element
      {23, 11, 12 + 11 * 4},
      {2, 0, 8 + 4 * (2 + 12)},           // two overall elements and 12 slots before it
      {3, 2, 8 + 4 * (3 + 14 + 2)},
      {23, 12, 0},                        // beyond the header's 12 elements
      {2, 2, 0},
      {4, 0, 0},                          // no such header
  };
  for (const Case &c : cases) {
    // Offset 0 serves as "no such element". It can't clash with a real one, since the first
    // individual element of a page starts at 12.
    EXPECT_EQ(c.offset, ShowEncInfoCp::SESEnclGetElemOffset(config, c.type, c.index))
        << int(c.type) << "/" << int(c.index);
  }
  // A default-constructed configuration, as when page 1 could not be read, must also give 0.
  EXPECT_EQ(0, ShowEncInfoCp::SESEnclGetElemOffset(EnclSesConfig(), 23, 0)) << "no page";
}

// The entries a page 2 fills, as "type:index" of the filled ones.
std::string filled(const EnclStatusTable &t) {
  // Slots come first, with their status code, then the other types in ascending number, whatever
  // order the page has them in. Unfilled entries leave no trace in the string.
  std::string out;
  for (size_t i = 0; i < t.slots.size(); ++i) {
    if (t.slots[i].filled) out += "s" + std::to_string(i) + "=" + std::to_string(t.slots[i].code) + " ";
  }
  for (int type = 1; type <= kSesLastCountedType; ++type) {
    for (size_t i = 0; i < t.types[type].size(); ++i) {
      if (t.types[type][i].filled) out += std::to_string(type) + ":" + std::to_string(i) + " ";
    }
  }
  return out;
}

TEST(EnclSesDecode, OnlyElementsInsideThePageAreFilled) {
  const Headers headers = {{23, 2}, {2, 2}, {7, 1}};
  std::vector<uint8_t> config1 = configPage(headers);
  config1.resize(1008, 0);
  EnclSesConfig config;
  ASSERT_EQ(0, ShowEncInfoCp::decodeSesConfigPage(config1.data(), 1008, &config));
  // The eight elements are three overall and five individual ones. Slots lie at 12 and 16, power
  // supplies at 24 and 28, and the type 7 element at 36, so the page is 40 bytes long.
  const std::vector<uint8_t> whole = statusPage(headers, okElement);  // 8 + 4 * 8 bytes
  // An element counts only if it ends within both the bytes received and the stated length.
  // Receiving 28 bytes keeps the power supply at 24 and drops the one at 28. A stated length of 28
  // ends the page at 28 + 4 = 32, which keeps both supplies and drops the element at 36.
  struct Case {
    const char *what;
    uint32_t received;   // bytes of the page read
    int statedLength;    // bytes 2-3 as sent (-1: as built)
    std::string expected;
  } cases[] = {
      {"the whole page", 2048, -1, "s0=1 s1=1 2:0 2:1 7:0 "},
      {"cut inside the power supplies", 28, -1, "s0=1 s1=1 2:0 "},
      {"a length that stops before the last element", 2048, 28, "s0=1 s1=1 2:0 2:1 "},
      {"a length of nothing", 2048, 0, ""},
  };
  for (const Case &c : cases) {
    std::vector<uint8_t> page = whole;
    page.resize(2048, 0x01);  // bytes past the page would read as OK elements
    if (c.statedLength >= 0) {
      page[2] = static_cast<uint8_t>(c.statedLength >> 8);
      page[3] = static_cast<uint8_t>(c.statedLength);
    }
    EnclStatusTable table;
    // The order matters: the entries are counted from page 1 first, then filled from page 2.
    ShowEncInfoCp::countBasicElements(config, &table);
    ShowEncInfoCp::fillEnclBasicStatus(config, &table, page.data(), c.received);
    EXPECT_EQ(c.expected, filled(table)) << c.what;
  }
}

TEST(EnclSesDecode, DeviceSlotsOverrideArrayDeviceSlots) {
  // Array device slots first in the page, device slots after them: the device slots' states
  // win, the count of the later header stands.
  const Headers headers = {{23, 3}, {1, 2}};
  std::vector<uint8_t> config1 = configPage(headers);
  config1.resize(1008, 0);
  EnclSesConfig config;
  ASSERT_EQ(0, ShowEncInfoCp::decodeSesConfigPage(config1.data(), 1008, &config));
  // Status 3 for device slots and 1 for array device slots lets the result show which header an
  // entry came from.
  const std::vector<uint8_t> page = statusPage(headers, [](uint8_t type, int) {
    return std::vector<uint8_t>{static_cast<uint8_t>(type == 1 ? 3 : 1), 0, 0, 0};
  });
  EnclStatusTable table;
  ShowEncInfoCp::countBasicElements(config, &table);
  // The count alone sets this flag, before page 2 has been looked at.
  EXPECT_TRUE(table.bothSlotKinds);
  ShowEncInfoCp::fillEnclBasicStatus(config, &table, page.data(), static_cast<uint32_t>(page.size()));
  // Two entries remain, not three: the count of the later header replaces the first, so the third
  // array device slot has no entry.
  EXPECT_EQ("s0=3 s1=3 ", filled(table));
}

TEST(EnclSesDecode, ExtendedFillReportsAKindPage1DoesNotHold) {
  // A later fan header replaces the count: its index 3 has no element in the first header.
  const Headers headers = {{3, 2}, {2, 1}, {3, 4}};
  std::vector<uint8_t> config1 = configPage(headers);
  config1.resize(1008, 0);
  EnclSesConfig config;
  ASSERT_EQ(0, ShowEncInfoCp::decodeSesConfigPage(config1.data(), 1008, &config));
  const std::vector<uint8_t> page = statusPage(headers, okElement);
  EnclStatusTable table;
  ShowEncInfoCp::countExtendedElements(config, &table);
  std::vector<std::string> reports;
  ShowEncInfoCp::FillEnclStatus(config, &table, page.data(), static_cast<uint32_t>(page.size()),
                                &reports);
  // The fans at index 0 and 1 come from the first fan header. The entries past its two elements
  // stay unfilled, and together they give a single report.
  EXPECT_EQ("2:0 3:0 3:1 ", filled(table));
  EXPECT_EQ((std::vector<std::string>{
                "FillEnclStatus: SESEnclGetElemOffset returned 0 for Cooling fans 2!!!\n"}),
            reports);
}

// The rows of one section of a table with the given elements of one type, for JSON output
// (text output: `mode`).
nlohmann::json rowsOf(bool extended, uint8_t type, const std::vector<std::vector<uint8_t>> &elements,
                      const char *section, uint32_t mode = OUTPUT_MODE_JSON) {
  // The output mode is global state, so it is put back after printing to keep later tests from
  // inheriting it.
  const uint32_t before = getOutputMode();
  setOutputMode(mode);
  EnclStatusTable table;
  // Slots are kept in a list of their own, while the other types are indexed by type number.
  std::vector<EnclElement> &list = type == 23 ? table.slots : table.types[type];
  for (const auto &bytes : elements) {
    EnclElement e;
    std::copy(bytes.begin(), bytes.end(), e.bytes);
    // The upper four bits of the first byte carry flags, not status, and are masked off.
    e.code = bytes[0] & 0x0F;
    e.filled = bytes[0] != 0xFF;  // 0xFF marks an entry page 2 did not give
    list.push_back(e);
  }
  json::Object status;
  if (extended) {
    ShowEncInfoCp::printEnclExStatus(table, status);
  } else {
    ShowEncInfoCp::printEnclStatus(table, status);
  }
  setOutputMode(before);
  const nlohmann::json all = command_test::toJson(status);
  // A section that was not printed comes back as a null value, which a case can expect with
  // json().
  return all.contains(section) ? all[section] : nlohmann::json();
}

TEST(EnclSesDecode, SectionRows) {
  using nlohmann::json;
  // The numbers behind some rows: temperature byte 45 is 45 - 20 = 25 degrees. Voltages are signed
  // 16-bit counts of 10 mV, so 0xFFF6 is -10 and shows -100, and 0x04B0 is 1200 and shows 12000.
  struct Case {
    const char *what;
    bool extended;
    uint8_t type;
    std::vector<std::vector<uint8_t>> elements;
    const char *section;
    // The spelling of the keys is part of what is checked, down to the blank in "Alarm " and the
    // two forms of the voltage key.
    json rows;
  } cases[] = {
      {"power supply: AC failed and DC over voltage, the last wins", false, 2,
       {{1, 0, 0x08, 0x02}, {1, 0, 0, 0}}, "Power Supply Info",
       {{{"Power Supply", 0}, {"State", "DC Over Voltage"}, {"Status", "OK"}},
        {{"Power Supply", 1}, {"State", "OK"}, {"Status", "OK"}}}},
      {"power supply without a flag in the extended form", true, 2, {{2, 0, 0, 0x10}, {1, 0, 0, 0}},
       "Power Supply Info",
       {{{"Power Supply", 0}, {"State", "Device is Off"}, {"Status", "Critical"}},
        {{"Power Supply", 1}, {"Status", "OK"}}}},
      {"fan speed codes 2 and 7", false, 3, {{1, 0, 0, 2}, {1, 0, 0, 7}}, "Fan Info",
       {{{"Fan", 0}, {"Status", "OK"}}, {{"Fan", 1}, {"Fan Speed", "High Speed"}, {"Status", "OK"}}}},
      {"temperature byte 45", true, 4, {{1, 0, 45, 0}}, "Temperature Sensor Info",
       {{{"Temperature Sensor", 0}, {"Temperature", 25}, {"Status", "OK"}}}},
      {"voltages 0xFFF6 and 0x04B0", true, 18, {{1, 0, 0xFF, 0xF6}, {1, 0x08, 0x04, 0xB0}},
       "Voltage Sensor Info",
       {{{"Voltage Sensor", 0}, {"Status", "OK"}, {"Voltage (in mV)", -100}},
        {{"Voltage Sensor", 1}, {"State", "Warn Over"}, {"Status", "OK"}, {"Voltage(in mV)", 12000}}}},
      {"status codes 8, 9 and 12", false, 23, {{8, 0, 0, 0}, {9, 0, 0, 0}, {12, 0, 0, 0}}, "Slot Info",
       {{{"Slot", 0}, {"Status", "No access allowed"}},
        {{"Slot", 1}, {"Status", "INVALID STATUS VALUE"}},
        {{"Slot", 2}, {"Status", "INVALID STATUS VALUE"}}}},
      {"an entry page 2 did not give is left out", false, 23, {{5, 0, 0, 0}, {0xFF, 0, 0, 0}},
       "Slot Info", {{{"Slot", 0}, {"Status", "Missing"}}}},
      {"alarm muted, then a critical tone: the last wins", false, 6, {{1, 0, 0, 0x42}, {1, 0, 0, 0}},
       "Alarm Info",
       {{{"Alarm", 0}, {"Status", "OK"}, {"State", "Critical Sound if Alarm Not Muted"}},
        {{"Alarm", 1}, {"Status", "OK"}}}},
      {"the extended alarm label ends in a blank", true, 6, {{1, 0, 0, 0x40}}, "Alarm Info",
       {{{"Alarm ", 0}, {"Status", "OK"}}}},
      {"SIM reporting", false, 7, {{1, 0, 1, 0}, {1, 0, 0, 0}}, "SIM Info",
       {{{"SIM Module", 0}, {"Status", "OK"}, {"Report Set", "Yes"}},
        {{"SIM Module", 1}, {"Status", "OK"}}}},
      {"no elements, no section", false, 2, {}, "Power Supply Info", json()},
  };
  for (const Case &c : cases) {
    // nlohmann::json keeps object members sorted by key, so this compares names and values but not
    // the order in which members were printed.
    EXPECT_EQ(c.rows, rowsOf(c.extended, c.type, c.elements, c.section)) << c.what;
  }
}

TEST(EnclSesDecode, TextRowsCarryEveryMember) {
  // Text tables fill their columns by position: a member one row leaves out shows "-" there.
  using nlohmann::json;
  // These are the fans of the JSON case above; there the first row simply has no "Fan Speed"
  // member.
  EXPECT_EQ((json{{{"Fan", 0}, {"Fan Speed", "-"}, {"Status", "OK"}},
                  {{"Fan", 1}, {"Fan Speed", "High Speed"}, {"Status", "OK"}}}),
            rowsOf(false, 3, {{1, 0, 0, 2}, {1, 0, 0, 7}}, "Fan Info", OUTPUT_MODE_TEXT));
  // The two spellings of the voltage key make two separate columns, so each row has its value in
  // one and "-" in the other.
  EXPECT_EQ((json{{{"Voltage Sensor", 0}, {"State", "-"}, {"Status", "OK"}, {"Voltage(in mV)", "-"},
                   {"Voltage (in mV)", -100}},
                  {{"Voltage Sensor", 1}, {"State", "Warn Over"}, {"Status", "OK"},
                   {"Voltage(in mV)", 12000}, {"Voltage (in mV)", "-"}}}),
            rowsOf(true, 18, {{1, 0, 0xFF, 0xF6}, {1, 0x08, 0x04, 0xB0}}, "Voltage Sensor Info",
                   OUTPUT_MODE_TEXT));
}

}  // namespace

}  // namespace encl_ses_decode_test
