/*
 * Checks the status block that a command's answer carries and the way finished documents are
 * written out. A status code and an optional text are turned into members of a target object, with
 * a default description where no text is given. Such a block can then be put into a document and
 * printed as text or JSON. The printing tests are steered by shared output variables, which must
 * be set before the first document is printed.
 */
#include "core/ct_error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/dispatch_output.h"
#include "core/json_writer.h"
#include "tests/core/writer_test_support.h"

namespace ct_error_test {

namespace {

// Keeps the order of the members, so comparing the result checks their sequence as well as their
// presence.
std::vector<std::string> names(const json::Object &o) {
  std::vector<std::string> result;
  for (json::Object::const_iterator it = o.begin(); it != o.end(); ++it) result.push_back(it->name);
  return result;
}

// The cast is unchecked, so the member must exist and be a string. Indexing is also how members
// are added, so the tests compare the names first.
std::string text(json::Object &o, const char *name) {
  return static_cast<json::String &>(o[name]).Value();
}

int32_t code(json::Object &o) { return o["Status Code"].ConvertTo<json::Long>().Value(); }

TEST(CtErrorTest, StatusAndDefaultDescriptions) {
  struct {
    uint32_t status;
    const char *given;
    const char *status_text;
    const char *description;
  } cases[] = {
      {0, "", "Success", "None"},
      {1, "", "Failure", "Unable to obtain the list of Drives."},
      {2, "", "Failure", "Unable to obtain the list of Virtual Drives."},
      {3, "", "Failure", "None"},
      {1, "Own text", "Failure", "Own text"},
      {0, "Done", "Success", "Done"},
  };
  for (const auto &c : cases) {
    json::Object target;
    EXPECT_EQ(0, CtError::getInstance().buildJsonStatus(c.status, c.given, json::Object(), target));
    EXPECT_EQ((std::vector<std::string>{"Status Code", "Status", "Description"}), names(target));
    EXPECT_EQ(static_cast<int32_t>(c.status), code(target));
    EXPECT_EQ(c.status_text, text(target, "Status"));
    EXPECT_EQ(c.description, text(target, "Description"));
  }
}

TEST(CtErrorTest, AllBitsSetIsMinusOne) {
  json::Object target;
  // The unsigned value is stored as signed, so the document holds -1; the printed form further
  // down shows 255.
  CtError::getInstance().buildJsonStatus(0xFFFFFFFF, "", json::Object(), target);
  EXPECT_EQ(-1, code(target));
  EXPECT_EQ("Failure", text(target, "Status"));
}

TEST(CtErrorTest, ObjectInformationIsACopyAddedOnlyWhenNotEmpty) {
  json::Object info;
  info["Drive"] = json::Long(4);
  json::Object target;
  CtError::getInstance().buildJsonStatus(0, "", info, target);
  // Changed only after the build: had the target kept a reference, "Later" would appear in it.
  info["Later"] = json::Long(1);
  json::Object &copy = target["Object Information"];
  EXPECT_EQ((std::vector<std::string>{"Drive"}), names(copy));

  // Built again into the same target: one member per name, the second call's values; the
  // first call's object information stays.
  CtError::getInstance().buildJsonStatus(2, "", json::Object(), target);
  EXPECT_EQ((std::vector<std::string>{"Status Code", "Status", "Description", "Object Information"}),
            names(target));
  EXPECT_EQ(2, code(target));
  EXPECT_EQ("Unable to obtain the list of Virtual Drives.", text(target, "Description"));
}

TEST(CtErrorTest, DefaultDescriptionsByCode) {
  EXPECT_EQ("None", CtError::getInstance().getStatusDescription(0));
  EXPECT_EQ("None", CtError::getInstance().getStatusDescription(-1));
  EXPECT_EQ("Unable to obtain the list of Drives.", CtError::getInstance().getStatusDescription(1));
}

class DispatchOutputTest : public testsupport::WriterTest {};

TEST_F(DispatchOutputTest, EachResponseClosesTheOutputFileAndTheNextAppendsAnew) {
  testsupport::TempDir dir;
  outputToFile = 1;
  outputFileName = dir.file("run.log");
  json::Object doc;
  doc["Status"] = json::String("Success");
  printResponseDocument(doc);
  // The file is closed after each response, so the second one has to open it again, and must
  // append for both lines to be there.
  EXPECT_EQ(nullptr, outputFileHandle);
  printResponseDocument(doc);
  EXPECT_EQ(nullptr, outputFileHandle);
  EXPECT_EQ("Status = Success\nStatus = Success\n", testsupport::readFile(outputFileName));
  EXPECT_EQ(0, DriveFull);
}

TEST_F(DispatchOutputTest, DocumentCountsOpenAndCloseTheArray) {
  setDocumentCounts(2);
  EXPECT_EQ(2u, expectedDocuments);
  EXPECT_EQ(2u, remainingDocuments);
  OutputMode = OUTPUT_MODE_JSON;
  // With two documents announced, the first print also writes the opening of the array, the second
  // adds the comma and, as the last one, the closing brackets.
  std::string out = stdoutOf([] {
    printResponseDocument(json::Object());
    printResponseDocument(json::Object());
  });
  EXPECT_EQ("{\n\"Controllers\":[\n{},\n{}\n]\n}\n", out);
}

TEST_F(DispatchOutputTest, AStatusBlockInTextAndJson) {
  json::Object status;
  CtError::getInstance().buildJsonStatus(0xFFFFFFFF, "Controller 251 not found ", json::Object(),
                                         status);
  json::Object doc;
  doc["Command Status"] = status;
  // The stored -1 is printed as 255, its low 8 bits, in both forms. The text form leaves out the
  // name "Command Status" and ends the block with an empty line; the trailing space of the
  // description is kept.
  EXPECT_EQ("Status Code = 255\nStatus = Failure\nDescription = Controller 251 not found \n\n",
            textOf(doc));
  EXPECT_EQ(
      "{\n\t\"Command Status\" : {\n\t\t\"Status Code\" : 255,\n\t\t\"Status\" : \"Failure\",\n"
      "\t\t\"Description\" : \"Controller 251 not found \"\n\t}\n}",
      jsonOf(doc));
}

}  // namespace

}  // namespace ct_error_test
