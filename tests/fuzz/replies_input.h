// The input of the replies target and what it stands for, shared by the target and by the
// program that records its seed inputs (replies_seeds.cpp).
//
// Input: byte 0 picks the answered request (kAnswered), byte 1 the command line and the
// machine (kLines: bits 0-2 the line of a table, bits 4-5 the table (3 reads as 0), bit 3
// the table's second machine), byte 2 the status (values 0 to 7 as they are, anything else 0); the rest is the
// reply data. New requests and lines go at the ends of the tables, so that the inputs kept
// in tests/fuzz/replies/ keep their meaning.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "cli/cmd_tool_manager.h"
#include "emu/default_machine.h"
#include "emu/state.h"
#include "tests/support/command_state.h"

namespace replies_input {

// What the commands below and discovery ask for: firmware commands (frame 5) by opcode, the
// drives' and enclosures' own answers (frame 4: INQUIRY and its pages, ATA identify, log
// pages, SES pages) whatever their command, and the expanders' SMP responses (frame 7).
struct Answered {
  int frame;
  uint32_t opcode;  // frame 5 only
};
const Answered kAnswered[] = {
    {5, 0x01010000}, {5, 0x01020100}, {5, 0x01030100}, {5, 0x01070200}, {5, 0x01080101},
    {5, 0x010C0100}, {5, 0x010C0700}, {5, 0x010E0201}, {5, 0x010E0301}, {5, 0x010E0302},
    {5, 0x01040100}, {5, 0x01040300}, {5, 0x01040400},
    {5, 0x010E8481}, {5, 0x01140200}, {5, 0x02010000}, {5, 0x02010100}, {5, 0x02020000},
    {5, 0x02020100}, {5, 0x02060000}, {5, 0x020A0000}, {5, 0x03020000}, {5, 0x03080000},
    {5, 0x04010000}, {5, 0x04060100}, {5, 0x04060300}, {5, 0x05010000}, {5, 0x05030000},
    {5, 0x05050100}, {5, 0x05070100}, {5, 0x07010000}, {5, 0x07030000}, {5, 0x09010000},
    {5, 0xF0010100}, {5, 0xF0010200}, {5, 0xF0020300}, {4, 0},
    // The gas gauge's EEPROM, the flash size query, the mode data and the capacity of the
    // battery and cache-protection views; the virtual-drive lists and the configuration write of add vd.
    {5, 0x010EE100}, {5, 0x010F0600}, {5, 0x05070200}, {5, 0x05020000}, {5, 0x03010000},
    {5, 0x03010100}, {5, 0x04020000},
    // The expanders' SMP responses of the enclosure views; reads of the property views.
    {7, 0}, {5, 0x01070100}, {5, 0x01140100}, {5, 0x01170300}, {5, 0x01190200},
};
const size_t kAnsweredCount = sizeof kAnswered / sizeof kAnswered[0];

// The index of the request in kAnswered, or kAnsweredCount.
inline size_t answeredIndex(int frame, uint32_t opcode) {
  for (size_t i = 0; i < kAnsweredCount; ++i) {
    if (kAnswered[i].frame == frame && (frame != 5 || kAnswered[i].opcode == opcode)) return i;
  }
  return kAnsweredCount;
}

// Table 0: the controller summary and report, the foreign-configuration view, every drive's
// detailed report, the event log and its information, and discovery of all controllers;
// its second machine holds a foreign configuration. Table 1: the battery's views, the
// cache-protection module and the energy pack, add vd and the drive table; its first
// machine has four unconfigured drives, its second a battery. Table 2: the enclosure views
// (SES pages, the expanders' topology and PHY counters) and the controller property views;
// its first machine has expanders in cascade, its second an OEM enclosure with extended
// status.
const int kTables = 3;
const char *const kLines[kTables][8] = {
    {"/c0 show ", "/c0 show all J ", "/c0/fall show ", "/c0/eall/sall show all J ",
     "/c0 show events ", "/c0 show eventloginfo ", "/c0 show events J ", "/call show J "},
    {"/c0/bbu show all J ", "/c0/bbu show modes ", "/c0/bbu show gasgauge offset=0x0 numbytes=32 ",
     "/c0/bbu show learn ", "/c0/cg show all J ", "/c0 show energypack ",
     "/c0 add vd r5 drives=252:8-10 ", "/c0/eall/sall show "},
    {"/c0/eall show all J ", "/c0/e252 show ", "/c0/eall show status J ",
     "/c0/eall show status extended ", "/c0/eall show phyerrorcounters J ",
     "/c0 show alarm autorebuild backplane badblocks bios bootdrive cc coercion copyback J ",
     "/c0 show eghs iov jbod pr perfmode personality pi powermonitoringinfo sesmonitoring J ",
     "/c0 show time pci pdfaileventoptions perfmodevalues ncq ocr maintenance "},
};
// A machine fixture (nullptr: the built-in machine), and a patch of its first controller.
struct MachineFixture {
  const char *machine;
  const char *controllerPatch;
};
const MachineFixture kMachineFixtures[kTables][2] = {
    {{nullptr, nullptr}, {"ctrl_foreign.json", nullptr}},
    {{"cfg_unconfigured.json", nullptr}, {"bbu_type1.json", nullptr}},
    {{nullptr, "encl_cascade.json"}, {"encl_oem1.json", nullptr}},
};

inline emu::Json fixtureJson(const char *name) {
  std::ifstream in(std::string(KORB_FIXTURES_DIR) + "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return emu::Json::parse(text.str());
}

inline int tableOf(uint8_t selector) { return ((selector >> 4) & 3) % kTables; }
inline const char *lineOf(uint8_t selector) { return kLines[tableOf(selector)][selector & 7]; }
inline int machineOf(uint8_t selector) { return (selector >> 3) & 1; }

// The machines, expanded once.
class Machines {
 public:
  Machines() {
    for (int t = 0; t < kTables; ++t) {
      for (int m = 0; m < 2; ++m) {
        const MachineFixture &fixture = kMachineFixtures[t][m];
        emu::Json &machine = machines_[t][m];
        machine = fixture.machine == nullptr ? emu::defaultMachine()
                                             : emu::expandMachine(fixtureJson(fixture.machine));
        if (fixture.controllerPatch == nullptr) continue;
        const emu::Json operations = fixtureJson(fixture.controllerPatch);
        for (emu::Json &port : machine["ports"]) {
          if (!port.contains("controller")) continue;
          port["controller"] = port["controller"].patch(operations);
          break;
        }
      }
    }
  }
  const emu::Json &of(uint8_t selector) const {
    return machines_[tableOf(selector)][machineOf(selector)];
  }

 private:
  emu::Json machines_[kTables][2];
};

// Runs one command line in-process, as the program runs it.
inline void runLine(const char *line) {
  test_support::resetCommandState();
  std::string command;
  CmdToolManager *manager = CmdToolManager::getInstance();
  manager->normalizeCommand(line, command);
  manager->processCommand(command, nullptr);
  std::fflush(stdout);
  test_support::resetCommandState();
}

}  // namespace replies_input
