#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emu/default_machine.h"
#include "emu/plain_json.h"
#include "emu/state.h"

namespace plain_json_test {

namespace {

using emu::Json;

// Equal values of equal kinds all the way down: 5 read as a signed number would compare equal
// to the general parser's unsigned 5, and be written back the same, yet be another document.
bool sameTree(const Json &a, const Json &b) {
  if (a.type() != b.type()) return false;
  if (a.is_object()) {
    if (a.size() != b.size()) return false;
    for (auto it = a.begin(), other = b.begin(); it != a.end(); ++it, ++other) {
      if (it.key() != other.key() || !sameTree(*it, *other)) return false;
    }
    return true;
  }
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (!sameTree(a[i], b[i])) return false;
    }
    return true;
  }
  return a == b;
}

struct Case {
  const char *text;
  bool plain;  // read by the quick reader (else left to the general parser)
};

} // namespace

// What the quick reader takes it reads as the general parser does; what it leaves, valid or
// not, is the general parser's.
TEST(PlainJson, ReadsItsFormAsTheGeneralParserAndLeavesTheRest) {
  const Case cases[] = {
      {"{}", true},
      {" [ ] ", true},
      {"{\"b\": [1, {\"c\": null}], \"a\": \"x\"}", true},  // keys out of order
      {"{\"s\": \"q\\\" b\\\\ s\\/ \\b\\f\\n\\r\\t\"}", true},
      {"{\"n\": [0, 7, 18446744073709551615, 9999999999999999999]}", false},  // 20 digits
      {"{\"n\": [0, 7, 1844674407370955161, 9999999999999999999]}", true},
      {"{\"t\": true, \"f\": false, \"z\": null}", true},
      {"\t{\r\n\"a\"\t:\n1\r}\n", true},
      {"{\"a\": \"\x7f\"}", true},
      {"{\"a\": 1, \"a\": 2}", false},  // a member named twice
      {"{\"a\": -1}", false},
      {"{\"a\": 1.5}", false},
      {"{\"a\": 1e3}", false},
      {"{\"a\": 01}", false},
      {"{\"a\": \"\\u0041\"}", false},
      {"{\"a\": \"caf\xc3\xa9\"}", false},
      {"{\"a\": \"tab\there\"}", false},  // a control character in a string
      {"{\"a\": \"\\x\"}", false},
      {"{\"a\": tru}", false},
      {"{\"a\": nulls}", false},
      {"{\"a\": 1,}", false},
      {"{\"a\" 1}", false},
      {"{a: 1}", false},
      {"[1 2]", false},
      {"{} {}", false},
      {"\xef\xbb\xbf{}", false},
      {"\"text\"", false},
      {"17", false},
      {"", false},
      {"{\"a\": [1, 2", false},
      {"{\"a\": \"open", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    const std::string text(c.text);
    Json quick;
    const bool read = emu::readPlainJson(text.data(), text.size(), &quick);
    EXPECT_EQ(c.plain, read);
    if (!read) continue;
    const Json general = Json::parse(text);
    EXPECT_TRUE(sameTree(general, quick)) << quick.dump();
  }
  const std::string nul("{}\0", 3);
  Json quick;
  EXPECT_FALSE(emu::readPlainJson(nul.data(), nul.size(), &quick));
  // The nesting a state file may have is read; one level more is the general parser's to
  // refuse (the load measures what the quick reader leaves).
  const int limit = emu::kMaxStateNesting;
  const std::string deepest = std::string(limit, '[') + std::string(limit, ']');
  const std::string deeper = std::string(limit + 1, '[') + std::string(limit + 1, ']');
  EXPECT_TRUE(emu::readPlainJson(deepest.data(), deepest.size(), &quick));
  EXPECT_FALSE(emu::readPlainJson(deeper.data(), deeper.size(), &quick));
}

// The built-in machine as a state file holds it, and as a fixture's looser layout does, is read
// whole by the quick reader, to the general parser's document; no cut of it is taken.
TEST(PlainJson, TheBuiltInMachineIsReadWholeAndNoCutOfIt) {
  const Json machine = emu::defaultMachine();
  for (int indent : {-1, 1, 2}) {
    SCOPED_TRACE(indent);
    const std::string text = machine.dump(indent) + "\n";
    Json quick;
    ASSERT_TRUE(emu::readPlainJson(text.data(), text.size(), &quick));
    EXPECT_TRUE(sameTree(Json::parse(text), quick));
    // Every cut short of its last brace leaves it unfinished.
    const size_t last = text.rfind('}');
    for (size_t size = 0; size <= last; size += 61) {
      Json cut;
      EXPECT_FALSE(emu::readPlainJson(text.data(), size, &cut)) << size;
    }
  }
}

// A text the quick reader leaves is still judged: a damaged one is refused with the general
// parser's reason, a valid one outside its form loads as before.
TEST(PlainJson, TheStateLoadStillJudgesWhatTheQuickReaderLeaves) {
  const std::vector<std::string> damaged = {"{\"ports\": [1,]}", "{\"ports\": \"\xff\"}",
                                            "{\"ports\": [], \"ports\": 1e999}"};
  for (const std::string &text : damaged) {
    SCOPED_TRACE(text);
    Json machine;
    std::string why;
    EXPECT_FALSE(emu::parseStateDocument(text.data(), text.size(), &machine, &why));
    EXPECT_FALSE(why.empty());
  }
  const std::string outside = "{\"ports\": [{\"port\": 0, \"note\": \"caf\\u00e9\"}]}";
  Json machine;
  std::string why;
  ASSERT_TRUE(emu::parseStateDocument(outside.data(), outside.size(), &machine, &why)) << why;
  EXPECT_EQ("caf\xc3\xa9", machine["ports"][0]["note"].get<std::string>());
}

}  // namespace plain_json_test
