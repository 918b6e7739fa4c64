/*
 * Checks the JSON text produced for documents, byte by byte for small cases and with an
 * independent parser for random ones. jsonOf gives the text of a single document, while
 * printDocument goes through the writer selected by OutputMode and its output is captured by
 * stdoutOf. The output mode and the document counters are globals, so tests set them before
 * printing and call resetAll between cases that share a test. expectedDocuments and
 * remainingDocuments are set to the same number at the start of a run.
 */
#include "core/json_writer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <random>
#include <string>

#include "tests/core/writer_test_support.h"

namespace json_writer_test {

using testsupport::row;

namespace {

class JsonWriterTest : public testsupport::WriterTest {};

// The reference to the first member is finished with before the second is added, and the document
// is returned by value, so callers own an independent tree.
json::Object statusAndCount() {
  json::Object doc;
  json::Object &status = doc["Command Status"];
  status["Status"] = json::String("Success");
  json::Object &data = doc["Response Data"];
  data["Count"] = json::Long(2);
  return doc;
}

TEST_F(JsonWriterTest, AWholeRunOfOneDocument) {
  // With a run of one, the same document is both first and last, so it must write the opening of
  // the Controllers array as well as its end.
  expectedDocuments = remainingDocuments = 1;
  OutputMode = OUTPUT_MODE_JSON;
  std::string out = stdoutOf([] { printDocument(statusAndCount()); });
  EXPECT_EQ(
      "{\n"
      "\"Controllers\":[\n"
      "{\n"
      "\t\"Command Status\" : {\n"
      "\t\t\"Status\" : \"Success\"\n"
      "\t},\n"
      "\t\"Response Data\" : {\n"
      "\t\t\"Count\" : 2\n"
      "\t}\n"
      "}\n"
      "]\n"
      "}\n",
      out);
  // Nothing may stay in the buffer after printing, or it would be repeated in front of the next
  // document.
  EXPECT_EQ("", jsonOutput);
  EXPECT_TRUE(nlohmann::json::accept(out));
}

// An object without members is written as {} on one line. One whose members are all left out still
// gets the line break, because it is not empty itself.
TEST_F(JsonWriterTest, EmptyContainersAndSkippedMembers) {
  EXPECT_EQ("{}", jsonOf(json::Object()));
  json::Object withEmptyArray;
  withEmptyArray["List"] = json::Array();
  EXPECT_EQ("{\n\t\"List\" : []\n}", jsonOf(withEmptyArray));
  json::Object skipped;
  skipped["Legacy Message"] = json::String("a");
  skipped["Begin Table"] = json::String("b");
  skipped["End Table"] = json::String("c");
  EXPECT_EQ("{\n}", jsonOf(skipped));
  skipped["Legacy Message"] = json::String("d");
  // The kept member follows four skipped ones and still has no comma before it: separators must
  // depend on what was written, not on the member's position.
  skipped["Kept"] = json::Long(1);
  EXPECT_EQ("{\n\t\"Kept\" : 1\n}", jsonOf(skipped));
}

TEST_F(JsonWriterTest, Scalars) {
  struct {
    json::UnknownElement value;
    const char *text;
  } cases[] = {
      {json::Long(-1), "255"},
      {json::Long(INT32_MIN), "255"},
      {json::Long(2147483647), "2147483647"},
      {json::Long(255, json::FORMAT_HEX), "255"},  // no hexadecimal in JSON
      {json::UInt64(5, json::FORMAT_INTEGER), "5"},
      {json::UInt64(1ull << 63, json::FORMAT_INTEGER), "-9223372036854775808"},
      {json::makeDouble(1.5), "4609434218613702656"},  // the bits, whatever the tag
      {json::Boolean(true), "true"},
      {json::Boolean(false), "false"},
      {json::UnknownElement(), "null"},
      {json::String("tab\tquote\"back\\slash/"), "\"tab\\tquote\\\"back\\\\slash/\""},
      {json::String("\b\f\n\r"), "\"\\b\\f\\n\\r\""},
      {json::String(std::string("\x01\x1f\x7f", 3)), "\"\\u0001\\u001F\x7f\""},
      {json::String(std::string("nul\0byte", 8)), "\"nul\\u0000byte\""},
      {json::String("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"),
       "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\""},  // valid UTF-8 unchanged
      {json::String("Latin-1 caf\xe9"), "\"Latin-1 caf\\u00E9\""},
      {json::String("\xc3"), "\"\\u00C3\""},                    // cut sequence
      {json::String("\xed\xa0\x80"), "\"\\u00ED\\u00A0\\u0080\""},  // a surrogate
      {json::String("\xc0\xaf"), "\"\\u00C0\\u00AF\""},          // overlong
  };
  for (const auto &c : cases) {
    json::Object doc;
    doc["v"] = c.value;
    EXPECT_EQ(std::string("{\n\t\"v\" : ") + c.text + "\n}", jsonOf(doc)) << c.text;
  }
}

// A trailing & is not written, so "Size&" becomes "Size" and "&" alone becomes an empty name.
// Quotes in names are escaped as they are in values.
TEST_F(JsonWriterTest, MemberNames) {
  json::Object doc;
  doc["Size&"] = json::Long(1);
  doc["&"] = json::Long(2);
  doc["q\"uote"] = json::Long(3);
  EXPECT_EQ("{\n\t\"Size\" : 1,\n\t\"\" : 2,\n\t\"q\\\"uote\" : 3\n}", jsonOf(doc));
}

// Each level adds one tab, and array elements stand on their own lines without a name. The closing
// bracket returns to the indentation of the line that opened it.
TEST_F(JsonWriterTest, NestedArraysAndObjectsIndentWithTabs) {
  json::Array rows;
  rows.Insert(row({{"A", json::Long(1)}}));
  rows.Insert(json::Long(7));
  json::Array inner;
  inner.Insert(json::String("x"));
  rows.Insert(inner);
  json::Object doc;
  doc["Rows"] = rows;
  EXPECT_EQ(
      "{\n"
      "\t\"Rows\" : [\n"
      "\t\t{\n"
      "\t\t\t\"A\" : 1\n"
      "\t\t},\n"
      "\t\t7,\n"
      "\t\t[\n"
      "\t\t\t\"x\"\n"
      "\t\t]\n"
      "\t]\n"
      "}",
      jsonOf(doc));
}

// The first document opens the array, later ones are preceded by the separator, and the last
// expected one closes it. Printing two of three leaves it open after a comma. With 0 expected,
// every document is wrapped on its own.
TEST_F(JsonWriterTest, DocumentsOfARunShareOneControllersArray) {
  struct {
    uint32_t expected;
    int printed;
    const char *out;
  } cases[] = {
      {3, 3, "{\n\"Controllers\":[\n{}" ",\n" "{}" ",\n" "{}" "\n]\n}\n"},
      {3, 2, "{\n\"Controllers\":[\n{}" ",\n" "{}" ",\n"},  // the array is left open
      {3, 4, "{\n\"Controllers\":[\n{},\n{},\n{}\n]\n}\n{}\n]\n}\n"},
      {0, 2, "{\n\"Controllers\":[\n{}\n]\n}\n{\n\"Controllers\":[\n{}\n]\n}\n"},
      {2, 0, ""},
  };
  for (const auto &c : cases) {
    // The counters and the output buffer outlive a case, so without the reset the next one would
    // start in the middle of a run.
    resetAll();
    OutputMode = OUTPUT_MODE_JSON;
    expectedDocuments = remainingDocuments = c.expected;
    std::string out = stdoutOf([&] {
      for (int i = 0; i < c.printed; ++i) printDocument(json::Object());
    });
    EXPECT_EQ(c.out, out) << c.expected << " expected, " << c.printed << " printed";
  }
}

// Modes 0 and 3 select the writer that prints no document. Printing must still push out text
// already waiting in the sink, otherwise "pending" would be missing from the capture.
TEST_F(JsonWriterTest, SilentModesPrintNothingButStillFlushTheSink) {
  for (uint32_t mode : {0u, 3u}) {
    resetAll();
    OutputMode = mode;
    std::string out = stdoutOf([] {
      textSinkWrite("pending");
      printDocument(statusAndCount());
    });
    EXPECT_EQ("pending", out) << mode;
    EXPECT_EQ(static_cast<json::Writer *>(&json::UnknowWriter::getInstance()), currentWriter());
  }
}

// Writers are compared by address, which works because getInstance returns one shared object. The
// casts bring both sides to the base pointer type first.
TEST_F(JsonWriterTest, WriterOfTheOutputMode) {
  OutputMode = 1;
  EXPECT_EQ(static_cast<json::Writer *>(&json::JWriter::getInstance()), currentWriter());
  OutputMode = 2;
  EXPECT_EQ(static_cast<json::Writer *>(&json::LWriter::getInstance()), currentWriter());
}

// Random documents of every shape, with names and strings of arbitrary bytes.
class DocumentMaker {
 public:
  explicit DocumentMaker(unsigned seed) : rng_(seed) {}

  json::Object object(int depth) {
    json::Object o;
    int members = pick(6);
    // The index is the last character of the name and stays below 5, so names within one object
    // cannot collide and each pass adds a member.
    for (int i = 0; i < members; ++i) o[bytes() + std::to_string(i)] = element(depth);
    if (pick(4) == 0) o["Legacy Message"] = json::String(bytes());
    return o;
  }

 private:
  // Gives 0 to n - 1; n must be positive, since it is the divisor.
  int pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }
  std::string bytes() {
    std::string s;
    int n = pick(12);
    // The raw bytes bring in NULs, control characters and broken UTF-8, and the other cases mix
    // them with a valid two-byte sequence, characters that matter to the writer, and plain
    // letters.
    for (int i = 0; i < n; ++i) {
      switch (pick(4)) {
        case 0: s += static_cast<char>(pick(256)); break;  // any byte
        case 1: s += "\xc3\xa9"; break;
        case 2: s += "\"\\&"; break;
        default: s += static_cast<char>('a' + pick(26));
      }
    }
    return s;
  }
  json::UnknownElement element(int depth) {
    // Beyond depth 3 only cases 0 to 5 can be drawn, which are scalars. That bounds the recursion:
    // the deepest container is created at depth 3 and its own elements are made at depth 4.
    switch (pick(depth > 3 ? 6 : 8)) {
      case 0: return json::UnknownElement();
      case 1: return json::Boolean(pick(2) == 1);
      case 2: return json::String(bytes(), static_cast<uint32_t>(pick(2)));
      case 3: return json::UInt64(rng_() * rng_(), static_cast<uint32_t>(pick(3)));
      case 4: return json::Long(static_cast<int32_t>(rng_()), static_cast<uint32_t>(pick(2)));
      case 5: return json::String("");
      case 6: return object(depth + 1);
      default: {
        json::Array a;
        int n = pick(5);
        for (int i = 0; i < n; ++i) a.Insert(element(depth + 1));
        return a;
      }
    }
  }
  std::mt19937 rng_;
};

TEST_F(JsonWriterTest, EveryDocumentShapeGivesValidJson) {
  for (unsigned seed = 1; seed <= 300; ++seed) {
    DocumentMaker maker(seed);
    std::string text = jsonOf(maker.object(0));
    // The seed goes into the failure message, so the document can be generated again on its own.
    EXPECT_TRUE(nlohmann::json::accept(text)) << "seed " << seed << "\n" << text;
  }
  resetAll();
  OutputMode = OUTPUT_MODE_JSON;
  expectedDocuments = remainingDocuments = 3;
  std::string run = stdoutOf([] {
    for (unsigned seed = 1; seed <= 3; ++seed) printDocument(DocumentMaker(seed).object(0));
  });
  nlohmann::json parsed = nlohmann::json::parse(run);
  EXPECT_EQ(3u, parsed["Controllers"].size());
}

TEST_F(JsonWriterTest, StringsRoundTripThroughAParser) {
  std::string latin1 = "caf\xe9";
  std::string utf8 = "x\xe2\x82\xac\ty\"z\\";
  json::Object doc;
  doc["latin1"] = json::String(latin1);
  doc["utf8"] = json::String(utf8);
  nlohmann::json parsed = nlohmann::json::parse(jsonOf(doc));
  EXPECT_EQ("caf\xc3\xa9", parsed["latin1"].get<std::string>());  // the byte as its character
  EXPECT_EQ(utf8, parsed["utf8"].get<std::string>());
}

// The accessor returns the same object on each call, so a test in the same process that added
// something to one of its parts would make these checks fail.
TEST(SharedResponseParts, ExistFromStartUpAndStayEmpty) {
  SharedResponseParts &parts = sharedResponseParts();
  EXPECT_TRUE(parts.detailedStatus.Empty());
  EXPECT_TRUE(parts.responses.Empty());
  EXPECT_TRUE(parts.response.Empty());
  EXPECT_EQ(&parts, &sharedResponseParts());
  EXPECT_STREQ("Heterogeneous", kLinkConfigModeTexts[2]);
}

}  // namespace

}  // namespace json_writer_test
