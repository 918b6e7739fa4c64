/*
 * Builds small JSON trees and checks them from the outside, through member order, element counts,
 * rendered text and captured standard output. Subscripting an object or array yields an
 * UnknownElement, typed access converts that element in place, and visitors dispatch on the kind
 * it currently holds. The helpers flatten a tree into plain strings and vectors, so a failed
 * comparison prints both sides. Together the tests fix how duplicate names, references, copies and
 * moves behave, and what text each kind of value turns into.
 */
#include "core/json.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

namespace json_test {

namespace {

// Compared exactly against captured standard output. The text begins and ends with a newline, so
// two reports in a row are simply this string twice.
const char kDuplicateText[] = "\nObject member already exists\n";

// Keeps document order and repeated names, so one vector comparison checks position, uniqueness
// and count at the same time.
std::vector<std::string> namesOf(const json::Object &object) {
  std::vector<std::string> names;
  for (json::Object::const_iterator it = object.begin(); it != object.end(); ++it) {
    names.push_back(it->name);
  }
  return names;
}

// Renders through the visitor instead of a typed cast, because a cast would replace an element of
// another kind and change the tree under test. The optional out-parameter also hands back the
// visitor's kind value.
std::string textOf(const json::UnknownElement &element, uint32_t *kind = nullptr) {
  json::UnknownElement::const_toStringVisitor visitor;
  element.Accept(visitor);
  if (kind != nullptr) *kind = visitor.kind;
  return visitor.text;
}

// Not a neutral read: the subscript appends a missing member, and the cast turns another kind into
// an empty String. Use it only where the member is known to hold a String.
std::string stringAt(json::Object &object, const std::string &name) {
  return static_cast<json::String &>(object[name]).Value();
}

// --- members ---

TEST(JsonObject, SubscriptFindsOrAppendsAndKeepsThePlace) {
  // The second lookup of "Status" must return the same element, not a new one. Assigning through
  // either reference or subscript then changes the value while the member stays first, ahead of
  // "Count".
  json::Object root;
  json::UnknownElement &first = root["Status"];
  root["Count"] = json::Long(2);
  json::UnknownElement &again = root["Status"];
  EXPECT_EQ(&first, &again);
  again = json::String("Success");
  root["Status"] = json::String("Failure");
  EXPECT_EQ((std::vector<std::string>{"Status", "Count"}), namesOf(root));
  EXPECT_EQ("Failure", stringAt(root, "Status"));
  EXPECT_EQ(2u, root.getCount());
}

// The name held by kLegacyMessage is exempt from the lookup that other names get: each subscript
// with it adds one more member. Three uses here therefore leave three members, with "Other" still
// in second place.
TEST(JsonObject, LegacyMessageIsAppendedOnEveryUse) {
  json::Object root;
  root[json::kLegacyMessage] = json::String("one");
  root["Other"] = json::Long(1);
  root["Legacy Message"] = json::String("two");
  root["Legacy Message"] = json::String("three");
  EXPECT_EQ((std::vector<std::string>{"Legacy Message", "Other", "Legacy Message", "Legacy Message"}),
            namesOf(root));
  // Reading has to go through Find, since another subscript would append a fourth message. Find
  // stops at the first match, which is "one"; later messages are reached by walking the members.
  json::Object::iterator found = root.Find("Legacy Message");
  ASSERT_TRUE(found != root.end());
  EXPECT_EQ("one", textOf(found->element));
  std::vector<std::string> lines;
  for (const json::Object::Member &m : root) {
    if (m.name == json::kLegacyMessage) lines.push_back(textOf(m.element));
  }
  EXPECT_EQ((std::vector<std::string>{"one", "two", "three"}), lines);
}

TEST(JsonObject, NamesAreComparedByteForByte) {
  json::Object root;
  // Seven subscripts give five members, because the second "Drive" and the second empty name find
  // the existing ones. Case and a trailing & make a name different, and the empty string is an
  // ordinary name.
  for (const char *name : {"Drive", "drive", "Drive&", "", "Drive", "", "Legacy message"}) {
    root[name] = json::String(name);
  }
  EXPECT_EQ((std::vector<std::string>{"Drive", "drive", "Drive&", "", "Legacy message"}), namesOf(root));
  EXPECT_TRUE(root.Find("DRIVE") == root.end());
  EXPECT_EQ("Drive&", textOf(root.Find("Drive&")->element));
}

TEST(JsonObject, InsertOfATakenNameReportsAndKeepsTheMember) {
  json::Object root;
  root["A"] = json::Long(1);
  root["B"] = json::Long(2);

  testing::internal::CaptureStdout();
  // The name decides before the position does: "A" is taken, so the requested place at the end is
  // ignored, the value 9 is dropped and the returned iterator points at the old member holding 1.
  json::Object::iterator at = root.Insert(json::Object::Member("A", json::Long(9)), root.end());
  EXPECT_EQ(kDuplicateText, testing::internal::GetCapturedStdout());
  EXPECT_TRUE(at == root.begin());
  EXPECT_EQ("1", textOf(root["A"]));
  EXPECT_EQ(2u, root.getCount());

  testing::internal::CaptureStdout();
  json::Object::iterator added = root.Insert(json::Object::Member("C", json::Long(3)));
  // beforeBegin() puts the new member in front of the first one, while the calls without a
  // position append. Two legacy messages go in one after the other without a report, as that name
  // may repeat.
  root.Insert(json::Object::Member("Front"), root.beforeBegin());
  root.Insert(json::Object::Member(json::kLegacyMessage, json::String("x")));
  root.Insert(json::Object::Member(json::kLegacyMessage, json::String("y")));
  EXPECT_EQ("", testing::internal::GetCapturedStdout());
  EXPECT_EQ("C", added->name);
  EXPECT_EQ((std::vector<std::string>{"Front", "A", "B", "C", "Legacy Message", "Legacy Message"}),
            namesOf(root));
}

TEST(JsonObject, AppendMembersSkipsTakenNamesAndKeepsLegacyMessages) {
  json::Object target;
  target["A"] = json::Long(1);
  target["B"] = json::Long(2);
  target[json::kLegacyMessage] = json::String("t");

  json::Object other;
  other["B"] = json::Long(20);
  other["C"] = json::Long(30);
  other[json::kLegacyMessage] = json::String("o");
  other["A"] = json::Long(10);
  other["D"] = json::Long(40);

  testing::internal::CaptureStdout();
  // Members are taken in the order of the source. B and A are already present, so each gives one
  // report and keeps its old value; C, the legacy message and D are appended. The source must come
  // out unchanged, with five members and B still 20.
  target.AppendMembers(other);
  EXPECT_EQ(std::string(kDuplicateText) + kDuplicateText, testing::internal::GetCapturedStdout());
  EXPECT_EQ((std::vector<std::string>{"A", "B", "Legacy Message", "C", "Legacy Message", "D"}),
            namesOf(target));
  EXPECT_EQ("1", textOf(target["A"]));
  EXPECT_EQ("2", textOf(target["B"]));
  EXPECT_EQ(5u, other.getCount());
  EXPECT_EQ("20", textOf(other["B"]));
}

// Source and target are the same object here. "A" is reported as taken, and the legacy message is
// appended once. The walk has to end at the last member present at the start, because a legacy
// message is accepted each time and following the new ones would never finish.
TEST(JsonObject, AppendMembersOfItselfEnds) {
  json::Object root;
  root["A"] = json::Long(1);
  root[json::kLegacyMessage] = json::String("m");
  testing::internal::CaptureStdout();
  root.AppendMembers(root);
  EXPECT_EQ(kDuplicateText, testing::internal::GetCapturedStdout());
  EXPECT_EQ((std::vector<std::string>{"A", "Legacy Message", "Legacy Message"}), namesOf(root));
}

// A reference taken before 200 further members are added must still reach the same element.
// Storage that moved its members while growing would leave it dangling, and the write of "still
// here" would be lost or corrupt memory.
TEST(JsonObject, ReferencesStayValidWhileMembersAreAdded) {
  json::Object root;
  json::UnknownElement &first = root["first"];
  for (int i = 0; i < 200; ++i) root["m" + std::to_string(i)] = json::Long(i);
  first = json::String("still here");
  EXPECT_EQ("still here", stringAt(root, "first"));
  EXPECT_EQ("199", textOf(root["m199"]));
}

TEST(JsonObject, ClearLeavesItEmpty) {
  json::Object root;
  root["A"] = json::Long(1);
  root["B"] = json::Object();
  root["C"] = json::Object();
  root.Clear();
  EXPECT_TRUE(root.Empty());
  EXPECT_EQ(0u, root.getCount());
  // Adding a name that was there before the clear gives a fresh sole member, which shows that no
  // old entry is still found.
  root["A"] = json::Long(2);
  EXPECT_EQ((std::vector<std::string>{"A"}), namesOf(root));
}

// --- typed access ---

TEST(JsonElement, TypedAccessReplacesAnotherKindSilently) {
  json::Object root;
  // The bare subscript is enough to create the member, which holds a null until something is
  // assigned.
  root["null"];
  root["text"] = json::String("drop me", json::FORMAT_LONG_TEXT);
  root["number"] = json::Long(7, json::FORMAT_HEX);
  root["object"] = json::Object();
  json::Object &kept = root["object"];
  kept["inner"] = json::Long(1);

  testing::internal::CaptureStdout();
  // Binding to a typed reference runs the conversion. An element that already has the wanted kind
  // is returned as it is, which is why "object" keeps its inner member; another kind is replaced
  // by an empty value of the wanted kind, without any output.
  json::Object &fromNull = root["null"];
  json::Object &fromText = root["text"];
  json::Object &same = root["object"];
  json::String &fromNumber = root["number"];
  // "null" became an Object a few lines earlier, so this replaces an Object by an Array. The value
  // fromNull was bound to is gone from here on, so it must not be read through.
  json::Array &fromObject = root["null"].ConvertTo<json::Array>();
  EXPECT_EQ("", testing::internal::GetCapturedStdout());

  EXPECT_TRUE(fromText.Empty());
  EXPECT_EQ(&kept, &same);
  EXPECT_EQ(1u, same.getCount());
  EXPECT_EQ("", fromNumber.Value());
  // The replacement starts from scratch: the hexadecimal tag of the old number is not carried over
  // into the String.
  EXPECT_EQ(0u, fromNumber.Format());
  EXPECT_TRUE(fromObject.Empty());
  EXPECT_EQ((std::vector<std::string>{"null", "text", "number", "object"}), namesOf(root));
  EXPECT_EQ("<Array>", textOf(root["null"]));
  EXPECT_EQ("<Object>", textOf(root["text"]));
  (void)fromNull;
}

// A fresh member can be turned into a container and filled through the reference, with no separate
// assignment. Later typed access finds the right kind and returns the filled container rather than
// an empty one.
TEST(JsonElement, FreshMemberIsFilledInPlace) {
  json::Object root;
  json::Object &data = root["Response Data"];
  data["Count"] = json::Long(2);
  json::Array &rows = root["Rows"].ConvertTo<json::Array>();
  rows.Insert(json::String("r0"));
  json::Object &again = root["Response Data"];
  EXPECT_EQ("2", textOf(again["Count"]));
  EXPECT_EQ(1u, static_cast<json::Array &>(root["Rows"]).Size());
}

// --- arrays ---

TEST(JsonArray, SubscriptGrowsWithNulls) {
  json::Array array;
  // Asking for index 3 of an empty array creates elements 0 to 3, so the size becomes 4 and the
  // three before it are nulls. Writing to an index that already exists does not grow the array.
  json::UnknownElement &fourth = array[3];
  EXPECT_EQ(4u, array.Size());
  fourth = json::Long(4);
  uint32_t nulls = 0;
  for (const json::UnknownElement &e : array) nulls += e == json::UnknownElement() ? 1 : 0;
  EXPECT_EQ(3u, nulls);
  EXPECT_EQ("4", textOf(array[3]));
  EXPECT_EQ(&fourth, &array[3]);
  array[1] = json::String("b");
  EXPECT_EQ(4u, array.Size());
  EXPECT_EQ("b", textOf(array[1]));
  EXPECT_EQ("<Null>", textOf(array[0]));
}

TEST(JsonArray, IndexesBeyondAnyArrayChangeNothing) {
  json::Array array;
  array.Insert(json::Long(1));
  // An index this large gives an element that is not part of the array. The 5 written to it leaves
  // the size at 1, and the next out-of-range access reads as null again instead of showing the 5.
  json::UnknownElement &detached = array[size_t(0x80000000u)];
  detached = json::Long(5);
  EXPECT_EQ(1u, array.Size());
  EXPECT_EQ("<Null>", textOf(array[size_t(0xFFFFFFFFu)]));
  EXPECT_EQ(1u, array.Size());
}

// Each inserted row must own its members, because the same row object is cleared and refilled for
// the next pass. If Insert shared them, the slots 0, 1 and 2 checked below would have vanished
// with row.Clear().
TEST(JsonArray, InsertCopiesSoARowCanBeReused) {
  json::Array rows;
  json::Object row;
  for (int i = 0; i < 3; ++i) {
    row["Slot"] = json::Long(i);
    json::Array::iterator at = rows.Insert(json::UnknownElement(row));
    EXPECT_TRUE(at != rows.end());
    row.Clear();
  }
  ASSERT_EQ(3u, rows.Size());
  for (uint32_t i = 0; i < 3; ++i) {
    json::Object &copy = rows[i];
    EXPECT_EQ(std::to_string(i), textOf(copy["Slot"]));
  }
  rows.Clear();
  EXPECT_TRUE(rows.Empty());
  EXPECT_EQ(0u, rows.Size());
}

// --- copies ---

TEST(JsonCopy, CopiesAreDeep) {
  json::Object source;
  json::Object &inner = source["Inner"];
  inner["Name"] = json::String("a");
  source["List"] = json::Array();
  static_cast<json::Array &>(source["List"]).Insert(json::Long(1));

  // The copy is then changed at three depths: a nested member, a nested array and the top level.
  // None of it may show in the source, which keeps "a", one list element and two members.
  json::Object copy(source);
  static_cast<json::Object &>(copy["Inner"])["Name"] = json::String("b");
  static_cast<json::Array &>(copy["List"]).Insert(json::Long(2));
  copy["Extra"] = json::Long(3);

  EXPECT_EQ("a", stringAt(inner, "Name"));
  EXPECT_EQ(1u, static_cast<json::Array &>(source["List"]).Size());
  EXPECT_EQ((std::vector<std::string>{"Inner", "List"}), namesOf(source));

  // Wrapping an Object in an element copies it as well, so replacing "Inner" in the wrapper leaves
  // the source's "Inner" an Object.
  json::UnknownElement wrapped(source);
  static_cast<json::Object &>(wrapped)["Inner"] = json::Long(0);
  EXPECT_EQ("<Object>", textOf(source["Inner"]));

  // Assignment replaces the previous members instead of merging with them, so "Old" disappears.
  json::Object assigned;
  assigned["Old"] = json::Long(1);
  assigned = source;
  EXPECT_EQ((std::vector<std::string>{"Inner", "List"}), namesOf(assigned));
}

// Assigning a value to itself must not release the content before copying it. This is checked
// separately for an element, an object and an array.
TEST(JsonCopy, SelfAssignmentChangesNothing) {
  json::UnknownElement element = json::String("keep");
  json::UnknownElement &alias = element;
  element = alias;
  EXPECT_EQ("keep", textOf(element));

  json::Object object;
  object["A"] = json::Long(1);
  json::Object &objectAlias = object;
  object = objectAlias;
  EXPECT_EQ((std::vector<std::string>{"A"}), namesOf(object));

  json::Array array;
  array.Insert(json::Long(1));
  json::Array &arrayAlias = array;
  array = arrayAlias;
  EXPECT_EQ(1u, array.Size());
}

TEST(JsonCopy, AssignmentFromOwnSubtree) {
  json::UnknownElement root = json::Object();
  json::Object &top = root;
  json::Object &child = top["child"];
  child["leaf"] = json::Long(5);
  // The source lives inside the target. The new value has to be secured before the old tree is
  // released, otherwise the copy would read members that were just destroyed. Afterwards root is
  // the former child, holding "leaf" directly.
  root = top["child"];
  EXPECT_EQ("5", textOf(static_cast<json::Object &>(root)["leaf"]));

  json::Object outer;
  json::Object &middle = outer["middle"];
  middle["value"] = json::Long(6);
  outer = static_cast<json::Object &>(outer["middle"]);
  EXPECT_EQ((std::vector<std::string>{"value"}), namesOf(outer));

  json::UnknownElement moved = json::Object();
  static_cast<json::Object &>(moved)["x"] = json::Long(8);
  // The same hazard with a move: destroying the Object behind moved also destroys the member being
  // moved from, so its content must be taken out first.
  moved = std::move(static_cast<json::Object &>(moved)["x"]);
  EXPECT_EQ("8", textOf(moved));
}

// --- equality ---

TEST(JsonElement, Equality) {
  json::Object withMember;
  withMember["A"] = json::Long(1);
  json::Array withElement;
  withElement.Insert(json::Long(1));
  struct Case {
    const char *what;
    json::UnknownElement a;
    json::UnknownElement b;
    bool equal;
  };
  const Case cases[] = {
      {"formats differ", json::Long(5), json::Long(5, json::FORMAT_HEX), true},
      {"values differ", json::Long(5), json::Long(6), false},
      {"32-bit and 64-bit", json::Long(1), json::UInt64(1, json::FORMAT_INTEGER), false},
      {"objects with other members", withMember, json::Object(), true},
      {"arrays with other elements", withElement, json::Array(), true},
      {"object and array", json::Object(), json::Array(), false},
      {"nulls", json::UnknownElement(), json::Null(), true},
      {"null and zero", json::UnknownElement(), json::Long(0), false},
      {"same string", json::String("ab"), json::String("ab", json::FORMAT_LONG_TEXT), true},
      {"longer string", json::String("a"), json::String("ab"), false},
      {"inner bytes", json::String(std::string("a\0b", 3)), json::String(std::string("a\0c", 3)), false},
      {"booleans", json::Boolean(true), json::Boolean(true), true},
      {"boolean and string", json::Boolean(false), json::String("false"), false},
  };
  // Both directions are checked, so a comparison that depended on which side dispatches first
  // would fail here.
  for (const Case &c : cases) {
    EXPECT_EQ(c.equal, c.a == c.b) << c.what;
    EXPECT_EQ(c.equal, c.b == c.a) << c.what;
  }
  // A member compares by name and element together. The two numbers differ only in their tag and
  // count as equal; a name in another case does not.
  EXPECT_TRUE(json::Object::Member("A", json::Long(1)) == json::Object::Member("A", json::Long(1, 1)));
  EXPECT_FALSE(json::Object::Member("A", json::Long(1)) == json::Object::Member("a", json::Long(1)));
}

// --- rendering ---

TEST(JsonElement, TextRendering) {
  json::Array nonEmpty;
  nonEmpty.Insert(json::Long(1));
  struct Case {
    json::UnknownElement element;
    std::string text;
    uint32_t kind;
  };
  const Case cases[] = {
      {json::Long(-5), "255", 2},
      {json::Long(-5, json::FORMAT_HEX), "0xFF", 2},
      {json::Long(INT32_MIN), "255", 2},
      {json::Long(255, json::FORMAT_HEX), "0xFF", 2},
      {json::Long(0x7FFFFFFF, json::FORMAT_HEX), "0x7FFFFFFF", 2},
      {json::Long(0), "0", 2},
      {json::Long(2147483647), "2147483647", 2},
      {json::makeDouble(1.5), "1.50", 2},
      {json::makeDouble(-0.125), "-0.12", 2},
      {json::UInt64(0x3FF8000000000000ull, 7), "1.50", 2},
      {json::UInt64(42, json::FORMAT_INTEGER), "42", 2},
      {json::UInt64(uint64_t(1) << 63, json::FORMAT_INTEGER), "-9223372036854775808", 2},
      {json::UInt64(0), "0.00", 2},
      {json::Boolean(true), "true", 1},
      {json::Boolean(false), "false", 1},
      {json::String("text"), "text", 1},
      {json::String(""), "", 1},
      {json::UnknownElement(), "<Null>", 1},
      {json::Object(), "<Object>", 1},
      {nonEmpty, "<Array>", 1},
  };
  // One visitor serves all rows, so each Accept must overwrite text and kind. Text that was
  // appended would fail from the second row on.
  json::UnknownElement::const_toStringVisitor reused;
  for (const Case &c : cases) {
    c.element.Accept(reused);
    EXPECT_EQ(c.text, reused.text);
    EXPECT_EQ(c.kind, reused.kind) << c.text;
  }
}

// A fixed buffer sized for ordinary numbers would cut this value: DBL_MAX has 309 digits before
// the point, so sign, digits, point and two decimals make 1 + 309 + 1 + 2 = 313 characters.
TEST(JsonElement, RenderingOfTheWidestDoublesIsWhole) {
  const std::string widest = textOf(json::makeDouble(-DBL_MAX));
  EXPECT_EQ(313u, widest.size());  // sign, 309 digits, two decimals
  EXPECT_EQ("-17976931348623157", widest.substr(0, 18));
  EXPECT_EQ(".00", widest.substr(widest.size() - 3));
}

// --- visitors ---

// Walks a document the way a writer does and records what it sees.
class Recorder : public json::ConstVisitor {
 public:
  void Visit(const json::Null &) override { log += "null "; }
  void Visit(const json::Boolean &v) override { log += std::string("bool:") + (v.Value() ? "1 " : "0 "); }
  void Visit(const json::String &v) override {
    log += "str:" + v.Value() + "/" + std::to_string(v.Format()) + " ";
  }
  void Visit(const json::UInt64 &v) override {
    log += "u64:" + std::to_string(v.Value()) + "/" + std::to_string(v.Format()) + " ";
  }
  void Visit(const json::Long &v) override {
    log += "long:" + std::to_string(v.Value()) + "/" + std::to_string(v.Format()) + " ";
  }
  // Accept hands over the container itself and does not descend into it. The visitor walks the
  // members and passes itself on, so nesting shows up as matching brackets in the log.
  void Visit(const json::Object &o) override {
    log += "{ ";
    for (const json::Object::Member &m : o) {
      log += m.name + "= ";
      m.element.Accept(*this);
    }
    log += "} ";
  }
  void Visit(const json::Array &a) override {
    log += "[ ";
    for (const json::UnknownElement &e : a) e.Accept(*this);
    log += "] ";
  }
  std::string log;
};

TEST(JsonVisitors, ConstVisitorSeesEveryKindWithItsTag) {
  json::Object root;
  root["n"];
  root["b"] = json::Boolean(true);
  root["s"] = json::String("x", json::FORMAT_LONG_TEXT);
  root["w"] = json::UInt64(9, json::FORMAT_INTEGER);
  root["l"] = json::Long(-1, json::FORMAT_HEX);
  json::Array &list = root["a"].ConvertTo<json::Array>();
  list.Insert(json::Object());
  list.Insert(json::Long(3));
  Recorder recorder;
  // The Object is wrapped in an element because Accept dispatches from there. The number after
  // each slash is the format tag, so the log proves that tags survive storing and copying: the
  // text has 1, the wide integer 2, and the untagged 3 has 0.
  json::UnknownElement(root).Accept(recorder);
  EXPECT_EQ("{ n= null b= bool:1 s= str:x/1 w= u64:9/2 l= long:-1/1 a= [ { } long:3/0 ] } ", recorder.log);
}

// Overriding one overload of Visit hides the inherited ones by C++ name lookup; the
// using-declaration makes them visible again.
class Doubler : public json::UnknownElement::CastVisitor {
 public:
  using CastVisitor::Visit;
  void Visit(json::Long &v) override { v.Value() *= 2; }
};

TEST(JsonVisitors, VisitorReachesTheHeldValue) {
  json::UnknownElement number = json::Long(21, json::FORMAT_HEX);
  Doubler doubler;
  // The visitor receives the stored value, not a copy: 21 is doubled in place to 42, and the
  // hexadecimal tag stays, giving 0x2A.
  number.Accept(doubler);
  EXPECT_EQ("0x2A", textOf(number));

  // A cast visitor reports a kind mismatch with a null result and leaves the element alone, unlike
  // the converting typed access. On a match the result points at the held value.
  json::UnknownElement::CastVisitor_T<json::String> cast;
  number.Accept(cast);
  EXPECT_EQ(nullptr, cast.result);
  json::UnknownElement::CastVisitor_T<json::Long> hit;
  number.Accept(hit);
  ASSERT_NE(nullptr, hit.result);
  EXPECT_EQ(42, hit.result->Value());
}

// Moving an Object into an element transfers its members. Reusing row afterwards starts from
// nothing: only "B" is listed, not "A".
TEST(JsonElement, MovedContainersAreTakenWhole) {
  json::Object row;
  row["A"] = json::Long(1);
  json::UnknownElement wrapped(std::move(row));
  EXPECT_EQ(1u, static_cast<json::Object &>(wrapped).getCount());
  row["B"] = json::Long(2);  // a moved-from Object is empty and usable
  EXPECT_EQ((std::vector<std::string>{"B"}), namesOf(row));
}

}  // namespace

}  // namespace json_test
