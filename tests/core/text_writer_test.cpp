/*
 * Builds JSON documents in memory and compares the text writer's output with the exact layout,
 * blanks and newlines included. Scalars become "name = value" lines, objects become underlined
 * sections and arrays of objects become tables. Containers inside a table row turn into
 * placeholders, with their contents printed after the table. The tests use textOf for the writer
 * alone and stdoutOf around printDocument for the whole output path. The base fixture resets the
 * shared output state around each test.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/json_writer.h"
#include "tests/core/writer_test_support.h"

namespace text_writer_test {

using testsupport::row;

namespace {

class TextWriterTest : public testsupport::WriterTest {};

json::Object statusBlock() {
  return row({{"Status", json::String("Success")}, {"Description", json::String("None")}});
}

TEST_F(TextWriterTest, TheWorkedLayout) {
  json::Object doc;
  doc["Command Status"] = statusBlock();
  // Refers to the member inside doc, so what is added to data later becomes part of the document.
  // Neither "Command Status" nor "Response Data" prints a title of its own; their members appear
  // directly.
  json::Object &data = doc["Response Data"];
  data["Basics"] = row({{"Controller", json::Long(0)}, {"Model", json::String("X")}});
  json::Array drives;
  drives.Insert(row({{"EID:Slt", json::String("8:0")}, {"DID", json::Long(10)},
                     {"Size", json::String("1.0 TB")}}));
  drives.Insert(row({{"EID:Slt", json::String("8:1")}, {"DID", json::Long(11)},
                     {"Size", json::String("931.5 GB")}}));
  data["PD LIST"] = drives;

  // Each column is as wide as its longest title or cell, plus one blank. Here that is 7 + 1, 3 + 1
  // and 8 + 1, the 8 coming from "931.5 GB", so the rules are 21 dashes long. A section's
  // underline has the length of its name.
  std::string out = stdoutOf([&] { printDocument(doc); });
  EXPECT_EQ(
      "Status = Success\n"
      "Description = None\n"
      "\n"
      "\n"
      "Basics :\n"
      "======\n"
      "Controller = 0\n"
      "Model = X\n"
      "\n"
      "\n"
      "PD LIST :\n"
      "=======\n"
      "\n"
      "---------------------\n"
      "EID:Slt DID     Size \n"
      "---------------------\n"
      "8:0      10   1.0 TB \n"
      "8:1      11 931.5 GB \n"
      "---------------------\n"
      "\n"
      "\n",
      out);
}

TEST_F(TextWriterTest, Scalars) {
  struct {
    json::UnknownElement value;
    const char *text;
  } cases[] = {
      {json::Long(-5), "255"},
      {json::Long(255, json::FORMAT_HEX), "0xFF"},
      {json::Long(-5, json::FORMAT_HEX), "0xFF"},
      {json::Long(4096), "4096"},
      {json::UInt64(5, json::FORMAT_INTEGER), "5"},
      {json::UInt64(5), "0.00"},  // the same bits read as a double
      {json::makeDouble(1.5), "1.50"},
      {json::Boolean(true), "true"},
      {json::UnknownElement(), "null"},
      {json::String("plain"), "plain"},
  };
  for (const auto &c : cases) {
    // A new document for each value keeps the output to a single line.
    json::Object doc;
    doc["v"] = c.value;
    EXPECT_EQ(std::string("v = ") + c.text + "\n", textOf(doc)) << c.text;
  }
}

TEST_F(TextWriterTest, LongTextIsSetOnLinesOf48Characters) {
  std::string hundred(100, 'h');
  json::Object doc;
  // The text starts on a line of its own and breaks after each full 48 characters: 100 gives 48,
  // 48 and 4.
  doc["Text"] = json::String(hundred, json::FORMAT_LONG_TEXT);
  EXPECT_EQ("Text = \n" + hundred.substr(0, 48) + "\n" + hundred.substr(48, 48) + "\n" +
                hundred.substr(96) + "\n",
            textOf(doc));
  // Assigning again replaces the old value. Exactly 48 characters give an empty line at the end,
  // because the break after a full line is followed by the newline that closes the value.
  doc["Text"] = json::String(std::string(48, 'e'), json::FORMAT_LONG_TEXT);
  EXPECT_EQ("Text = \n" + std::string(48, 'e') + "\n\n", textOf(doc));
}

TEST_F(TextWriterTest, ObjectsAndArraysWithNothingToShow) {
  EXPECT_EQ("", textOf(json::Object()));
  json::Object doc;
  // An empty object prints nothing as the whole document, but as a member it still gets its title
  // and underline. An empty array does the same.
  doc["Empty"] = json::Object();
  EXPECT_EQ("\nEmpty :\n=====\n\n", textOf(doc));
  json::Object withArray;
  withArray["None"] = json::Array();
  EXPECT_EQ("\nNone :\n====\n\n", textOf(withArray));
  // Scalars have no member names to make columns from, so neither "a" nor 1 appears in the output.
  json::Array scalars;
  scalars.Insert(json::String("a"));
  scalars.Insert(json::Long(1));
  json::Object withScalars;
  withScalars["Words"] = scalars;
  EXPECT_EQ("\nWords :\n=====\n\n\n", textOf(withScalars));  // one newline for the array
}

TEST_F(TextWriterTest, ATableAfterAnArrayOfScalarsStillPrints) {
  json::Array scalars;
  scalars.Insert(json::String("a"));
  json::Array table;
  table.Insert(row({{"A", json::Long(1)}}));
  json::Object doc;
  // The array of scalars comes first on purpose: having printed no table there must not keep the
  // writer from printing the next one.
  doc["Response Data"] = row({{"S", scalars}, {"T", table}});
  EXPECT_EQ("\nS :\n=\n\n\n\nT :\n=\n\n--\nA \n--\n1 \n--\n\n\n", textOf(doc));
}

TEST_F(TextWriterTest, SpecialMembers) {
  json::Object doc;
  doc["Object Information"] = row({{"Hidden", json::Long(1)}});
  doc["Legacy Message"] = json::String("first line");
  // This name collects its values instead of replacing them: both lines print, in order and
  // without "name = ". "Object Information" is left out with its contents, and "Ctl&" loses its
  // ampersand.
  doc["Legacy Message"] = json::String("second line");
  doc["Ctl&"] = json::Long(3);
  EXPECT_EQ("first line\nsecond line\nCtl = 3\n", textOf(doc));
}

TEST_F(TextWriterTest, AlignmentFollowsTheFirstRowAndSizeColumns) {
  json::Array rows;
  // The first row sets the alignment. Num starts with a number, so "text" below it is also set
  // right; Txt starts with a string, so 22 is set left. Size is set right although it holds
  // strings.
  rows.Insert(row({{"Num", json::Long(1)}, {"Size", json::String("abc")}, {"Txt", json::String("x")}}));
  rows.Insert(row({{"Num", json::String("text")}, {"Size", json::String("z")}, {"Txt", json::Long(22)}}));
  json::Object doc;
  doc["Response Data"] = row({{"T", rows}});
  EXPECT_EQ(
      "\nT :\n=\n\n"
      "--------------\n"
      " Num Size Txt \n"
      "--------------\n"
      "   1  abc x   \n"
      "text    z 22  \n"
      "--------------\n"
      "\n\n",
      textOf(doc));
}

TEST_F(TextWriterTest, AmpersandTitlesPrintAsBlanks) {
  json::Array rows;
  // The blanked title still counts for the width: "Ctl&" takes 4 + 1 and X takes 1 + 1, which
  // gives 7 dashes.
  rows.Insert(row({{"Ctl&", json::String("ab")}, {"X", json::String("y")}}));
  json::Object doc;
  doc["T"] = rows;
  EXPECT_EQ("\nT :\n=\n\n-------\n     X \n-------\nab   y \n-------\n\n", textOf(doc));
}

TEST_F(TextWriterTest, NestedValuesBecomePlaceholdersAndSectionsAfterTheTable) {
  json::Array rows;
  // Each nested object leaves a placeholder with its name and row number, counted from 0. The same
  // text heads its section after the table, which is how a reader matches the two.
  rows.Insert(row({{"ID", json::Long(0)}, {"Drives", row({{"Count", json::Long(2)}})}}));
  rows.Insert(row({{"ID", json::Long(1)}, {"Drives", row({{"Count", json::Long(3)}})}}));
  json::Object doc;
  doc["VDs"] = rows;
  EXPECT_EQ(
      "\nVDs :\n===\n\n"
      "----------------\n"
      "ID Drives       \n"
      "----------------\n"
      " 0 <Drives 0>   \n"
      " 1 <Drives 1>   \n"
      "----------------\n"
      "\n<Drives 0>:\n==========\nCount = 2\n"
      "\n<Drives 1>:\n==========\nCount = 3\n"
      "\n",
      textOf(doc));
}

TEST_F(TextWriterTest, NestedArraysPrintAsTablesOfTheirOwn) {
  json::Array inner;
  // An array nested in a row gets a table with widths of its own: Slot takes 4 + 1, so its rules
  // have 5 dashes whatever the outer table needs.
  inner.Insert(row({{"Slot", json::Long(4)}}));
  json::Array rows;
  rows.Insert(row({{"DG", json::Long(0)}, {"PDs", inner}}));
  json::Object doc;
  doc["T"] = rows;
  EXPECT_EQ(
      "\nT :\n=\n\n"
      "-------------\n"
      "DG PDs       \n"
      "-------------\n"
      " 0 <PDs 0>   \n"
      "-------------\n"
      "\n<PDs 0>:\n=======\n\n-----\nSlot \n-----\n   4 \n-----\n"
      "\n",
      textOf(doc));
}

TEST_F(TextWriterTest, PlaceholdersPastTheMeasuredWidthAreWrittenWhole) {
  json::Array rows;
  // A placeholder column is measured as the name plus 6: two brackets, a blank and three digits.
  // For N that is 7, which "<N 999>" fills exactly. Row 1000 needs 8 and sticks out by one instead
  // of being cut.
  for (int i = 0; i <= 1000; ++i) rows.Insert(row({{"N", row({})}}));
  json::Object doc;
  doc["T"] = rows;
  std::string out = textOf(doc);
  EXPECT_NE(std::string::npos, out.find("\n<N 999> \n<N 1000> \n--------\n"));
}

TEST_F(TextWriterTest, TextsThatLookLikeContainersStayTexts) {
  json::Array rows;
  // The writer has to go by an element's type, not its text. This string makes an array of
  // scalars, so no table is printed.
  rows.Insert(json::String("<Object>"));
  json::Object doc;
  doc["T"] = rows;
  doc["S"] = json::String("<Array>");
  EXPECT_EQ("\nT :\n=\n\n\nS = <Array>\n", textOf(doc));
  json::Array table;
  // Both cells look alike in the table, but the real array in B gets a section below it and the
  // string in A gets none.
  table.Insert(row({{"A", json::String("<Object>")}, {"B", json::Array()}}));
  doc.Clear();
  doc["T"] = table;
  EXPECT_EQ("\nT :\n=\n\n-----------------\nA        B       \n-----------------\n"
            "<Object> <B 0>   \n-----------------\n\n<B 0>:\n=====\n\n",
            textOf(doc));
}

TEST_F(TextWriterTest, MissingCellsOfAShortRowAreBlank) {
  json::Array rows;
  // The first row also fixes the columns. The second row's missing B becomes blanks, and the third
  // row's C has no column, so "extra" is not printed.
  rows.Insert(row({{"A", json::String("one")}, {"B", json::String("two")}}));
  rows.Insert(row({{"A", json::String("six")}}));
  rows.Insert(row({{"A", json::String("x")}, {"B", json::String("y")}, {"C", json::String("extra")}}));
  json::Object doc;
  doc["T"] = rows;
  EXPECT_EQ("\nT :\n=\n\n--------\nA   B   \n--------\none two \nsix     \nx   y   \n--------\n\n",
            textOf(doc));
}

TEST_F(TextWriterTest, AMarkerGroupPrintsAsAOneRowTable) {
  json::Object doc;
  // The members between the two markers become one title line and one row, so their order in the
  // document matters. The markers print nothing, and "After" is an ordinary line again.
  doc["Begin Table"] = json::String("");
  doc["Name"] = json::String("abcdef");
  doc["N"] = json::Long(7);
  doc["End Table"] = json::String("");
  doc["After"] = json::Long(1);
  EXPECT_EQ("Name   N \n---------\nabcdef 7 \nAfter = 1\n", textOf(doc));
}

TEST_F(TextWriterTest, TextModeOutputGoesToTheOutputFile) {
  testsupport::TempDir dir;
  outputToFile = 1;
  outputFileName = dir.file("out.log");
  json::Object doc;
  doc["Command Status"] = statusBlock();
  std::string out = stdoutOf([&] { printDocument(doc); });
  EXPECT_EQ("", out);
  // The file is read without a flush in the test, so printDocument must have flushed the sink
  // itself.
  EXPECT_EQ("Status = Success\nDescription = None\n\n", testsupport::readFile(outputFileName));
}

}  // namespace

// A device's text reaches the terminal printable or blank, as a value and as a cell; the
// program's own texts stay as they are, and the JSON writer escapes the device's bytes.
TEST_F(TextWriterTest, ADevicesTextIsShownPrintableOrBlank) {
  json::Object doc;
  json::Object &data = doc["Response Data"];
  // Each unprintable byte turns into one blank, so the text keeps its length: ESC and BEL leave "E
  // [2J !".
  data["Basics"] = row({{"Name", json::deviceText("E\x1b[2J\x07!")}, {"Own", json::String("a b")}});
  json::Array rows;
  rows.Insert(row({{"VD", json::Long(0)}, {"Name", json::deviceText("x\x9by\x7f")}}));
  data["VDs"] = rows;
  const std::string out = textOf(doc);
  EXPECT_NE(std::string::npos, out.find("Name = E [2J !\n")) << out;
  EXPECT_NE(std::string::npos, out.find("Own = a b\n")) << out;
  // The cell is x, blank, y, blank, and then the blank that ends the column.
  EXPECT_NE(std::string::npos, out.find(" 0 x y  ")) << out;
  EXPECT_EQ(std::string::npos, out.find_first_of("\x1b\x07\x7f\x9b")) << out;
  // JSON keeps the bytes as escapes, so a program reading it loses nothing.
  EXPECT_NE(std::string::npos, jsonOf(doc).find("\"E\\u001B[2J\\u0007!\"")) << jsonOf(doc);
}

}  // namespace text_writer_test
