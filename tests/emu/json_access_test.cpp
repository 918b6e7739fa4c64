#include <gtest/gtest.h>

#include <string>

#include "emu/json_access.h"
#include "emu/state.h"

namespace json_access_test {

namespace {

using emu::Json;

}  // namespace

// A member is found by its whole name and no other: names that are the start of another, that
// differ in their last byte, in case or past ASCII, and the empty name.
TEST(JsonAccess, AMemberIsFoundByItsWholeNameAlone) {
  const char *const names[] = {"",     "a",    "ab",        "abc",       "abd",  "b",
                               "port", "ports", "port_kind", "Port",      "~",    "\xc3\xa9",
                               "\xc3", "\x7f",  "pci_device_id", "pci_vendor_id"};
  Json record = Json::object();
  for (const char *name : names) record[name] = std::string("value of ") + name;
  for (const char *name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(std::string("value of ") + name, emu::getString(record, name, "none"));
  }
  for (const char *absent : {"aa", "abcd", "po", "portsx", "port ", "PORT", "\xc3\xa8", "c", "pci_device"}) {
    SCOPED_TRACE(absent);
    EXPECT_EQ("none", emu::getString(record, absent, "none"));
  }
  EXPECT_EQ(nullptr, emu::findObject(Json::object(), "a"));
  record["ports"] = Json::object();
  EXPECT_EQ(&record["ports"], emu::findObject(record, "ports"));
}

}  // namespace json_access_test
