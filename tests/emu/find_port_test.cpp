// The port a number names, asked on every exchange: the places kept for the document serve
// only while the list still bears them out, so a list changed in place (ports moved, one gone,
// one renumbered, one added, a number written as text) is answered as a search of it would.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "emu/json_access.h"
#include "emu/machine.h"

namespace find_port_test {

namespace {

using emu::Json;

// The index of the port findPort answers for `number`, -1 for none.
int placeOf(const Json &machine, uint32_t number) {
  const Json *port = emu::findPort(machine, number);
  if (port == nullptr) return -1;
  const Json &ports = machine["ports"];
  for (size_t i = 0; i < ports.size(); ++i) {
    if (&ports[i] == port) return static_cast<int>(i);
  }
  return -2;
}

TEST(FindPort, AListChangedInPlaceIsAnsweredAsItStands) {
  Json machine = Json::parse(R"({"ports":[{"port":0},{"port":1},{"port":5}]})");
  EXPECT_EQ(0, placeOf(machine, 0));
  EXPECT_EQ(2, placeOf(machine, 5));
  EXPECT_EQ(-1, placeOf(machine, 3));
  struct Step {
    const char *what;
    void (*change)(Json &);
    uint32_t number;
    int place;
  };
  const Step steps[] = {
      {"two ports swapped", [](Json &m) { std::swap(m["ports"][0], m["ports"][2]); }, 5, 0},
      {"the other of them", [](Json &) {}, 0, 2},
      {"a port renumbered", [](Json &m) { m["ports"][1]["port"] = 7; }, 1, -1},
      {"its new number", [](Json &) {}, 7, 1},
      {"a port added", [](Json &m) { m["ports"].push_back(Json{{"port", 3}}); }, 3, 3},
      {"a port gone", [](Json &m) { m["ports"].erase(m["ports"].begin()); }, 5, -1},
      {"a number written as text", [](Json &m) { m["ports"][0]["port"] = "9"; }, 9, 0},
      {"a port that is no object", [](Json &m) { m["ports"][0] = 4; }, 9, -1},
  };
  for (const Step &s : steps) {
    s.change(machine);
    EXPECT_EQ(s.place, placeOf(machine, s.number)) << s.what;
  }
}

}  // namespace

}  // namespace find_port_test
