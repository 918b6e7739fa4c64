/*
 * Saves the emulated controller's configuration to a file, restores it, and checks both the file's
 * layout and the state that comes back. Tests that need a changed file mostly take the saved bytes
 * apart with SavedFile, alter one region and lay it out again with a fresh header, so that a stale
 * checksum does not mask the change under test. Where a restore is meant to succeed, the live
 * configuration is deleted first, since the firmware refuses target ids still in use. Refusals are
 * proved by comparing the state file byte for byte before and after the command.
 */
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/token_ids.h"
#include "commands/config/set_get_config_cp.h"
#include "data/config/cfg_file.h"
#include "tests/commands/command_run.h"
#include "tests/data/pd_test_support.h"
#include "wire/vki/vx_cfg_data.h"

namespace config_file_test {

namespace {

using J = nlohmann::json;
using Bytes = std::vector<uint8_t>;

// A file that cannot be opened yields an empty vector, the same as an empty file; the blocked-save
// test relies on this.
Bytes readBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Truncates first, so a shorter file leaves no tail of the previous one behind to upset the
// total-size check.
void writeBytes(const std::string &path, const Bytes &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

using test_support::fileText;

// Copies instead of casting the pointer, because the offsets need not be aligned for T. Nothing
// checks the range: the caller must know that at + sizeof(T) lies inside the buffer.
template <class T> T load(const Bytes &b, size_t at) {
  T v{};
  std::memcpy(&v, b.data() + at, sizeof v);
  return v;
}
// The width written is that of T, so callers name it: a plain int literal would write four bytes
// and run over the field after a 16-bit one.
template <class T> void store(Bytes &b, size_t at, T v) { std::memcpy(b.data() + at, &v, sizeof v); }

// A saved file taken apart, to be changed and laid out again with a sound header.
struct SavedFile {
  // Edits may resize config and list, but properties must stay 64 bytes, because laidOut counts it
  // as a fixed part of the total size.
  Bytes config, properties, list;

  // Needs a complete file, as the ranges are not checked. The configuration size s stands at
  // offset 40; with s = 1000 the configuration is bytes 88 to 1087, the properties 1088 to 1151,
  // and the list begins at 1152.
  explicit SavedFile(const Bytes &file) {
    const uint32_t s = load<uint32_t>(file, 40);
    config.assign(file.begin() + 88, file.begin() + 88 + s);
    properties.assign(file.begin() + 88 + s, file.begin() + 152 + s);
    list.assign(file.begin() + 152 + s, file.end());
  }
  // Read afresh from the bytes on each call, so storing a new count or array size also moves the
  // offsets computed afterwards by arrayAt, ldAt and spareAt.
  VX_CONFIG_DATA header() const { return load<VX_CONFIG_DATA>(config, 0); }
  // Arrays follow the 32-byte configuration header. With array_size 544, array 1 starts at 32 +
  // 544 = 576.
  size_t arrayAt(unsigned i) const { return 32 + size_t{i} * header().array_size; }
  // Virtual drives of 256 bytes follow the last array. With two arrays of 544 bytes, drive 1
  // starts at 32 + 1088 + 256 = 1376.
  size_t ldAt(unsigned i) const {
    return 32 + size_t{header().array_count} * header().array_size + size_t{i} * 256;
  }
  // Spares of 40 bytes start where one more virtual drive would have stood.
  size_t spareAt(unsigned i) const { return ldAt(header().ld_count) + size_t{i} * 40; }

  // With its checksum and sizes made right again.
  Bytes laidOut() const {
    CfgFileHeader h = {};
    // The lengths 8 and 19 take in the terminating zero of each text.
    std::memcpy(h.version, "1.00.00", 8);
    std::memcpy(h.signature, "QENSASCONFIGSTRUCT", 19);
    h.cfg_size = static_cast<uint32_t>(config.size());
    // The checksum covers the configuration alone, so edits to the properties or the list would
    // pass it even without being laid out again.
    h.checksum = cfgFileChecksum(config.data(), h.cfg_size);
    // 152 is the 88-byte file header plus the 64 bytes of properties.
    h.total_size = 152 + config.size() + list.size();
    Bytes out(sizeof h);
    std::memcpy(out.data(), &h, sizeof h);
    out.insert(out.end(), config.begin(), config.end());
    out.insert(out.end(), properties.begin(), properties.end());
    out.insert(out.end(), list.begin(), list.end());
    return out;
  }
};

class ConfigFile : public command_test::CommandRun {
 protected:
  std::string file() const { return machine.folder() + "/c0.cfg"; }
  // A failed save is recorded without stopping the test, and the bytes returned are then whatever
  // the file holds, possibly none.
  Bytes save() {
    EXPECT_EQ(0, run("/c0 get config file=c0.cfg")) << printed;
    return readBytes(file());
  }
  // What /c0 show says of the configuration: the topology, the virtual drives, the drives.
  J configuration() {
    J doc = runJson("/c0 show");
    return {doc["Response Data"]["TOPOLOGY"], doc["Response Data"]["VD LIST"],
            doc["Response Data"]["PD LIST"]};
  }
};

TEST(SetGetConfigCreate, ServesOnlyTheFirmwareFrameControllers) {
  command_test::expectRaidProcessor<SetGetConfigCp>(TOKEN_CPID_SET_GET_CONFIG);
}

TEST_F(ConfigFile, TheSavedFileHoldsHeaderConfigurationPropertiesAndList) {
  int status = -1;
  J doc = runJson("/c0 get config file=c0.cfg", &status);
  EXPECT_EQ(0, status);
  EXPECT_EQ("Config data is saved to the file", doc["Command Status"]["Description"]);
  const Bytes b = readBytes(file());
  // Guards the fixed-offset reads below, since load does not check its range.
  ASSERT_GE(b.size(), 152u + 32u);
  EXPECT_EQ(0, std::memcmp(b.data(), "1.00.00\0", 8));
  EXPECT_EQ(0, std::memcmp(b.data() + 8, "QENSASCONFIGSTRUCT\0", 19));
  const uint32_t s = load<uint32_t>(b, 40);
  EXPECT_EQ(s, load<uint32_t>(b, 88));  // the configuration's own size
  // The list opens with its own length in bytes, that word included, which is why it completes the
  // file size in the next check.
  const uint32_t list = load<uint32_t>(b, 152 + s);
  EXPECT_EQ(b.size(), 152u + s + list);
  EXPECT_EQ(b.size(), load<uint64_t>(b, 48));
  // The stored checksum is the value that brings the 32-bit words of the configuration to zero
  // modulo 2^32: words adding up to 5 need 0xFFFFFFFB.
  uint32_t sum = load<uint32_t>(b, 44);
  for (uint32_t at = 0; at < s; at += 4) sum += load<uint32_t>(b, 88 + at);
  EXPECT_EQ(0u, sum);
  // The configuration is the controller's as it is now, after a change of the same machine.
  const uint16_t lds = load<uint16_t>(b, 88 + 8);
  ASSERT_EQ(0, run("/c0/v1 del")) << printed;
  EXPECT_EQ(lds - 1, load<uint16_t>(save(), 88 + 8));
}

TEST_F(ConfigFile, ARestoreAfterAClearBringsTheConfigurationBack) {
  const J before = configuration();
  save();
  ASSERT_EQ(0, run("/c0 delete config")) << printed;
  // Shows that the delete really changed something; otherwise the equality after the restore would
  // prove nothing.
  ASSERT_NE(before, configuration());
  int status = -1;
  J doc = runJson("/c0 set config file=c0.cfg", &status);
  EXPECT_EQ(0, status) << printed;
  EXPECT_EQ("Config data is restored to the adapter", doc["Command Status"]["Description"]);
  EXPECT_EQ(before, configuration());

  // On the controller as it now is, the firmware refuses the target ids in use.
  const std::string state = fileText(machine.path());
  doc = runJson("/c0 set config file=c0.cfg", &status);
  EXPECT_EQ(255, status);
  EXPECT_EQ("invalid arguments ", doc["Command Status"]["Description"]);
  EXPECT_EQ(state, fileText(machine.path()));
}

// Configurations of every shape come back as they were: spans over consecutive arrays and
// dedicated spares, two virtual drives sharing an array at set places, array refs and target
// ids far apart, an SSD-cache drive with its association list.
TEST_F(ConfigFile, EveryShapeOfConfigurationComesBack) {
  struct Shape {
    const char *fixture;
    bool wholeMachine;  // a machine of its own, else a merge into the built-in controller
  };
  const Shape shapes[] = {{"model_topology_raid10.json", false},
                          {"cfg_two_vds_one_array.json", false},
                          {"model_shared_array.json", false},
                          {"cfg_sscd.json", true}};
  for (const Shape &shape : shapes) {
    SCOPED_TRACE(shape.fixture);
    // Starts each shape from a fresh machine, so that no shape is merged on top of the one before.
    machine.setState(test_support::fixtureJson(shape.wholeMachine ? shape.fixture : "default_machine.json"));
    if (!shape.wholeMachine) {
      const J patch = test_support::fixtureJson(shape.fixture);
      editController([&patch](J &c) { c.merge_patch(patch); });
    }
    const J before = configuration();
    J state = machine.state();
    // The association list is compared from the machine's state, separately from the three
    // sections of the show output. Shapes without one fall back to an empty array on both sides.
    const J targets = state["ports"][1]["controller"]["config"].value("ssc_targets", J::array());
    save();
    ASSERT_EQ(0, run("/c0 delete config force")) << printed;
    ASSERT_EQ(0, run("/c0 set config file=c0.cfg")) << printed;
    EXPECT_EQ(before, configuration());
    state = machine.state();
    EXPECT_EQ(targets, state["ports"][1]["controller"]["config"].value("ssc_targets", J::array()));
  }
}

TEST_F(ConfigFile, AMissingRowIsRestoredWithoutItsDrive) {
  SavedFile saved(save());
  // Row 1 of array 0 names no drive (standard or extended layout alike: device id first).
  const size_t row = saved.arrayAt(0) + 32 + (saved.header().array_size == 544 ? 16 : 8);
  // Rows begin 32 bytes into the array and take 16 bytes in the 544-byte layout, otherwise 8, so
  // row 1 is at 48 or 40 from the array's start. 0xFFFF in the device id marks it as holding no
  // drive.
  store<uint16_t>(saved.config, row, 0xFFFF);
  writeBytes(file(), saved.laidOut());
  ASSERT_EQ(0, run("/c0 delete config")) << printed;
  ASSERT_EQ(0, run("/c0 set config file=c0.cfg")) << printed;
  const J doc = runJson("/c0 show");
  EXPECT_EQ("Dgrd", doc["Response Data"]["VD LIST"][0]["State"]) << printed;
}

TEST_F(ConfigFile, AnEpdVolumeIsNotRecreated) {
  test_support::patchRaidController(machine, "pd_epd.json");
  save();
  ASSERT_EQ(0, run("/c0 delete config")) << printed;
  ASSERT_EQ(0, run("/c0 set config file=c0.cfg")) << printed;
  const J config = machine.state()["ports"][1]["controller"]["config"];
  // The restore reports success although target 2 is left out, so the counts and ids must be
  // checked here.
  ASSERT_EQ(2u, config["lds"].size());
  ASSERT_EQ(2u, config["arrays"].size());
  for (const J &ld : config["lds"]) EXPECT_NE(2, ld["target_id"]);
}

TEST_F(ConfigFile, ARebuildingDriveBlocksTheSave) {
  machine.writeFile(fileText(test_support::fixturePath("rebuild_at_40.json")));
  int status = -1;
  J doc = runJson("/c0 get config file=c0.cfg", &status);
  EXPECT_EQ(255, status);
  EXPECT_EQ("Rebuild is going on. Please save config later", doc["Command Status"]["Description"]);
  EXPECT_TRUE(readBytes(file()).empty());
}

struct Malformed {
  const char *name;
  std::function<void(Bytes &)> change;  // on the saved file's bytes
  // Optional change to the machine instead of the file; when empty it is skipped, as calling an
  // empty std::function would throw.
  std::function<void(J &)> controller = nullptr;
};

// Changes one part of the file and lays it out again, so only that part is wrong.
std::function<void(Bytes &)> inside(std::function<void(SavedFile &)> change) {
  // Captures the change by value, because the returned function outlives the argument.
  return [change](Bytes &b) {
    SavedFile saved(b);
    change(saved);
    b = saved.laidOut();
  };
}

// Rows that edit the raw bytes fail on the file's header, length or checksum. Those made with
// inside() carry a matching header, so they get past these checks and test the ones on the
// contents.
const Malformed kMalformed[] = {
    {"missing file", [](Bytes &b) { b.clear(); }},
    {"short header", [](Bytes &b) { b.resize(60); }},
    {"total size not the length", [](Bytes &b) { b.push_back(0); }},
    {"wrong tag", [](Bytes &b) { b[8] = 'X'; }},
    {"one byte changed", [](Bytes &b) { b[88 + 40] ^= 1; }},
    {"configuration below its header", inside([](SavedFile &f) { f.config.resize(16); })},
    {"counts past the configuration",
     inside([](SavedFile &f) { store<uint16_t>(f.config, 8, f.header().ld_count + 1); })},
    {"33 drives in an array",
     inside([](SavedFile &f) {
       // The drive count is 16 bits wide in the 544-byte layout and a single byte in the other.
       if (f.header().array_size == 544) {
         store<uint16_t>(f.config, f.arrayAt(0) + 8, 33);
       } else {
         f.config[f.arrayAt(0) + 8] = 33;
       }
     })},
    {"9 spans", inside([](SavedFile &f) { f.config[f.ldAt(0) + 37] = 9; })},
    {"a span on an array the file lacks",
     inside([](SavedFile &f) {
       // Span 0 keeps its valid array; the second span, newly counted, is the one that points at
       // array 77.
       const size_t ld = f.ldAt(f.header().ld_count - 1);
       f.config[ld + 37] = 2;
       store<uint16_t>(f.config, ld + 64 + 24 + 16, 77);  // span 1's array ref
     })},
    {"more spares than any controller counts",
     inside([](SavedFile &f) {
       // Adds 300 * 40 = 12000 bytes and then raises both the spare count and the configuration's
       // own size to match, leaving the number of spares as the fault.
       f.config.resize(f.config.size() + 300 * 40, 0);
       store<uint16_t>(f.config, 12, f.header().spare_count + 300);
       store<uint32_t>(f.config, 0, static_cast<uint32_t>(f.config.size()));
     })},
    {"arrays of 300 bytes", inside([](SavedFile &f) { store<uint16_t>(f.config, 6, 300); })},
    {"17 spare refs", inside([](SavedFile &f) { f.config[f.spareAt(0) + 7] = 17; })},
    {"list past its room", inside([](SavedFile &f) { store<uint32_t>(f.list, 0, 40); })},
    {"a list shorter than its count", inside([](SavedFile &f) { store<uint32_t>(f.list, 4, 3); })},
    {"a saved drive now absent", [](Bytes &) {},
     [](J &c) {
       c["drives"].erase(0);  // 252:0, a member of array 0
     }},
};

TEST_F(ConfigFile, AMalformedFileIsRefusedBeforeAnythingIsSent) {
  const Bytes good = save();
  ASSERT_GT(good.size(), 152u);
  ASSERT_FALSE(SavedFile(good).list.empty());
  for (const Malformed &c : kMalformed) {
    SCOPED_TRACE(c.name);
    machine.setState(test_support::fixtureJson("default_machine.json"));
    ASSERT_EQ(0, run("/c0 delete config")) << printed;
    if (c.controller) editController(c.controller);
    // A configuration write that reached the firmware would use the fault up.
    machine.addFault({{"opcode", "0x04020000"}, {"action", "status"}, {"status", 3}, {"count", 1}});
    Bytes bytes = good;
    c.change(bytes);
    // An emptied buffer stands for a missing file. It has to be removed, since the file saved
    // earlier is still in the folder.
    if (bytes.empty()) {
      std::remove(file().c_str());
    } else {
      writeBytes(file(), bytes);
    }
    // A harmless command first, so the snapshot is the state file as a run leaves it and not as
    // the edits above wrote it.
    run("/c0 show");
    const std::string before = fileText(machine.path());
    int status = -1;
    J doc = runJson("/c0 set config file=c0.cfg", &status);
    EXPECT_EQ(255, status);
    EXPECT_EQ("Adapter configuration Failed.", doc["Command Status"]["Description"]) << printed;
    // Also shows that the fault is still unspent, as it is part of the same state.
    EXPECT_EQ(before, fileText(machine.path()));
  }
}

// The properties block is outside the checksum: a field its setter refuses refuses the file,
// naming the field, and changes nothing; the bounds themselves restore.
TEST_F(ConfigFile, PropertiesOutOfTheSettersBoundsRefuseTheFile) {
  const struct {
    size_t offset;
    uint8_t value;
    const char *label;
  } cases[] = {
      {8, 255, "Rebuildrate"}, {9, 101, "Patrol Read Rate"}, {10, 200, "BGI Rate"},
      {11, 250, "CC Rate"},    {12, 255, "ReconRate"},       {17, 3, "Coercion Mode"},
      {30, 4, "BackPlaneState"},
  };
  const Bytes good = save();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    SavedFile edited(good);
    // Starts from the good file each time, so one field is out of bounds per case.
    edited.properties[c.offset] = c.value;
    writeBytes(file(), edited.laidOut());
    run("/c0 show");
    const std::string before = fileText(machine.path());
    int status = -1;
    J doc = runJson("/c0 set config file=c0.cfg", &status);
    EXPECT_EQ(255, status);
    const std::string description = doc["Command Status"].value("Description", "");
    EXPECT_NE(std::string::npos, description.find(c.label)) << description;
    EXPECT_NE(std::string::npos, description.find(std::to_string(c.value))) << description;
    EXPECT_EQ(before, fileText(machine.path()));
  }
  SavedFile bounds(good);
  // The highest accepted values: 100 for the five rates, 2 and 3 for the other two, each one below
  // the lowest value refused above or less.
  for (size_t rate = 8; rate <= 12; ++rate) bounds.properties[rate] = 100;
  bounds.properties[17] = 2;
  bounds.properties[30] = 3;
  writeBytes(file(), bounds.laidOut());
  ASSERT_EQ(0, run("/c0 delete config")) << printed;
  EXPECT_EQ(0, run("/c0 set config file=c0.cfg")) << printed;
  EXPECT_EQ(100u, machine.state()["ports"][1]["controller"]["properties"]["cc_rate"].get<unsigned>());
}

}  // namespace

}  // namespace config_file_test
