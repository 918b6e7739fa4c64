/*
 * Checks how the root processor turns the objects named in a command into drives, volumes and
 * drive groups, and how it reports those that do not exist. A fake model with a fixed set of
 * drives sits behind the controller and the global manager pointer, which the calls under test
 * read. Results come back by several paths: the return value, the output lists, rows in the shared
 * "Detailed Status" and sometimes a printed document. A derived fixture adds volumes and groups,
 * where the user's group numbers differ from the model's own positions.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/token_ids.h"
#include "core/dispatch_output.h"
#include "core/json_writer.h"
#include "dispatch/cp_controller.h"
#include "dispatch/root_cp.h"
#include "tests/dispatch/dispatch_test_support.h"

namespace root_cp_objects_test {

using namespace dispatch_test;
using Json = nlohmann::json;

namespace {

// The text form of TOKEN_OBJ_ALL, which stands for "all" in place of an enclosure, slot, volume or
// group number.
const char *const kAll = "704";
// The enclosure number of drives without an enclosure, written 0xFFFF where the model is filled.
// Rows for such drives leave the enclosure out, as in "/c0/s3".
const char *const kNoEncl = "65535";

// Enclosure 252 with drives in slots 0, 1, 3 and 4 (slot 2 empty), enclosure 8 with slots 1
// and 0 (listed out of order), a drive whose device id reads as missing in 8:5, and two
// direct-attached drives in slots 6 and 7.
class ObjectLists : public DispatchTest {
 protected:
  void SetUp() override {
    DispatchTest::SetUp();
    // The arguments are device id, enclosure and slot. Later tests reach drives by their position
    // in this sequence, for example drives[0] for 252:3 and drives[4] for 8:0, so new drives
    // belong at the end.
    model.addDrive(10, 252, 3);
    model.addDrive(11, 8, 1);
    model.addDrive(12, 252, 0);
    model.addDrive(13, 252, 1);
    model.addDrive(14, 8, 0);
    // A device id of 0xFFFF reads as missing, so 8:5 must stay out of the lists and count as
    // invalid when named.
    model.addDrive(0xFFFF, 8, 5);
    model.addDrive(15, 0xFFFF, 7);
    model.addDrive(16, 0xFFFF, 6);
    model.addDrive(17, 252, 4);
    // The enclosure that the placeholder number 52428 resolves to, so that "52428" with slot 4
    // finds 252:4.
    model.singleEncl = 252;
    enclosures.ids = {252, 8};
    // The override and the model are handed over by address, which is why both are members that
    // live as long as the test body.
    ExtEnclList::overrideInstance(&enclosures);
    useModel(&model);
    controller.setNumber(0);
    cp.reset(QenSasHwrCpController::create(&controller, nullptr));
    // Fetched after the model is filled. Tests that change drives or groups later call
    // deleteInstances and fetch the manager again, since the global pointer would otherwise still
    // be the one set here.
    currentRaidManager = RaidManager::getInstance(&controller);
    currentCpController = cp.get();
    currentCtrlIndex = 0;
    setDocumentCounts(1);
  }

  FakeModel model;
  FakeEnclList enclosures;
  FakeController controller{0, 7};
  std::unique_ptr<CpController> cp;
};

// Keeps the order of the list, so the comparisons check sorting as well as content.
std::string names(ArrayList<PhysicalDevice *> &drives) {
  std::string text;
  for (uint16_t i = 0; i < drives.getCount(); ++i) {
    text += (text.empty() ? "" : " ") + addressOf(drives.get(i));
  }
  return text;
}

struct DriveListCase {
  const char *name;
  std::vector<Option> options;
  // 0 when drives were found, even if other named ones are missing; -1 when none were found, or
  // when a missing one went to the absent list.
  int32_t result;
  const char *drives;   // enclosure:slot in output order
  const char *rows;     // the "Detailed Status" rows, "drive=message" joined by "; "
  // Filled in the error counter cases only. There a missing slot is put in this list instead of
  // getting a row.
  const char *absent;   // the absent-drive list, "e:s" joined by spaces
  const char *printed;  // the description of the document the call printed itself, or ""
};

class ExtractDriveList : public ObjectLists, public testing::WithParamInterface<DriveListCase> {};

TEST_P(ExtractDriveList, Resolves) {
  const DriveListCase &c = GetParam();
  std::unique_ptr<CmdObject> command(makeCommand(TOKEN_SHOW, 15, 0, c.options));
  ArrayList<PhysicalDevice *> drives;
  ArrayList<EnclSlotId *> absent;
  VWCliRootCp root;
  int32_t result = 0;
  const std::string printed =
      captured([&] { result = root.extractDriveList(cp.get(), command.get(), &drives, &absent); });
  EXPECT_EQ(c.result, result);
  EXPECT_EQ(c.drives, names(drives));

  std::string rows;
  for (auto it = sharedResponseParts().detailedStatus.begin(); !it.atEnd(); ++it) {
    json::Object &row = *it;
    rows += std::string(rows.empty() ? "" : "; ") +
            row["Drive"].ConvertTo<json::String>().Value() + "=" +
            row["ErrMsg"].ConvertTo<json::String>().Value();
    // The code is the same for a missing drive and a missing enclosure; the message alone tells
    // them apart.
    EXPECT_EQ(-1, row["ErrCd"].ConvertTo<json::Long>().Value());
  }
  EXPECT_EQ(c.rows, rows);

  std::string absentText;
  for (uint16_t i = 0; i < absent.getCount(); ++i) {
    absentText += (absentText.empty() ? "" : " ") + std::to_string(absent.get(i)->getEnclId()) +
                  ":" + std::to_string(absent.get(i)->getSlotId());
    // The list holds bare pointers and the caller frees the entries. The drives in the other list
    // belong to the model and are left alone.
    delete absent.get(i);
  }
  EXPECT_EQ(c.absent, absentText);

  if (*c.printed == '\0') {
    // An empty expectation means that nothing at all was printed: a partly successful call leaves
    // its rows for the command to print later.
    EXPECT_EQ("", printed);
  } else {
    const Json block = Json::parse(printed)["Controllers"][0]["Command Status"];
    EXPECT_EQ(c.printed, block["Description"]);
    EXPECT_EQ("Failure", block["Status"]);
  }
}

Option encl(const char *v) { return {TOKEN_OBJ_ENCLOSURE, v}; }
Option slot(const char *v) { return {TOKEN_OBJ_SLOT, v}; }
// Changes how missing slots are reported. With slots 0 to 3 of enclosure 252, slot 2 gives a row
// and result 0 without this option, but an absent entry "252:2" and result -1 with it.
const Option kErrorCounters{TOKEN_ERRORCOUNTERS, "1"};

// Lists taken with "all" come out sorted by enclosure and then slot, though the model was filled
// in another order, while named slots keep the command's order ("65535:7 65535:6"). Numbers must
// not wrap: 260 would become slot 4 in eight bits and 65788 would become enclosure 252 in sixteen,
// both of which exist. All enclosures do not include the direct-attached drives.
INSTANTIATE_TEST_SUITE_P(
    Paths, ExtractDriveList,
    testing::Values(
        DriveListCase{"range_with_empty_slot",
                      {encl("252"), slot("0"), slot("1"), slot("2"), slot("3")},
                      0, "252:0 252:1 252:3", "/c0/e252/s2=Drive not found", "", ""},
        DriveListCase{"range_with_empty_slot_error_counters",
                      {encl("252"), slot("0"), slot("1"), slot("2"), slot("3"), kErrorCounters},
                      -1, "252:0 252:1 252:3", "", "252:2", ""},
        DriveListCase{"missing_enclosure_all_slots", {encl("9"), slot(kAll)}, -1, "",
                      "/c0/e9/sALL=Enclosure 9 not found", "", "No drive found!"},
        DriveListCase{"missing_enclosure_slot_list", {encl("9"), slot("0"), slot("1")}, -1, "",
                      "/c0/e9/s0=Enclosure 9 not found; /c0/e9/s1=Enclosure 9 not found", "",
                      "No drive found!"},
        DriveListCase{"enclosure_all_slots", {encl("252"), slot(kAll)}, 0,
                      "252:0 252:1 252:3 252:4", "", "", ""},
        DriveListCase{"all_enclosures_all_slots", {encl(kAll), slot(kAll)}, 0,
                      "8:0 8:1 252:0 252:1 252:3 252:4", "", "", ""},
        DriveListCase{"two_enclosures_one_missing", {encl("8"), encl("9"), slot("1")}, 0, "8:1",
                      "/c0/e9/s1=Enclosure 9 not found", "", ""},
        DriveListCase{"placeholder_enclosure", {encl("52428"), slot("4")}, 0, "252:4", "", "", ""},
        // A slot beyond 255 names no drive; it never wraps onto slot 4.
        DriveListCase{"slot_out_of_range", {encl("252"), slot("260")}, -1, "",
                      "/c0/e252/s260=Drive not found", "", "No drive found!"},
        DriveListCase{"enclosure_out_of_range", {encl("65788"), slot("0")}, -1, "",
                      "/c0/e65788/s0=Enclosure 65788 not found", "", "No drive found!"},
        DriveListCase{"direct_attached_slot_in_enclosures", {encl(kNoEncl), slot("3")}, -1, "",
                      "/c0/s3=Drive not found", "", "No drive found!"},
        DriveListCase{"direct_attached_slots", {encl(kNoEncl), slot("7"), slot("6")}, 0,
                      "65535:7 65535:6", "", "", ""},
        DriveListCase{"direct_attached_all", {encl(kNoEncl), slot(kAll)}, 0, "65535:6 65535:7",
                      "", "", ""},
        DriveListCase{"direct_attached_error_counters",
                      {encl(kNoEncl), slot("6"), slot("3"), kErrorCounters}, -1, "65535:6", "",
                      "65535:3", ""},
        DriveListCase{"missing_device_left_out", {encl("8"), slot(kAll)}, 0, "8:0 8:1", "", "",
                      ""}),
    [](const testing::TestParamInfo<DriveListCase> &info) { return info.param.name; });

TEST_F(ObjectLists, NoDrivesAtAllPrintsNothing) {
  // A controller without any drives is not the same as a path that matches nothing: the result is
  // -1 in both cases, but here no "No drive found!" document is printed.
  FakeModel empty;
  useModel(&empty);
  // The manager fetched in SetUp goes with the filled model, so it is dropped and a new one is
  // made over the empty model.
  RaidManager::deleteInstances();
  currentRaidManager = RaidManager::getInstance(&controller);
  std::unique_ptr<CmdObject> command(
      makeCommand(TOKEN_SHOW, 15, 0, {encl("252"), slot(kAll)}));
  ArrayList<PhysicalDevice *> drives;
  VWCliRootCp root;
  int32_t result = 0;
  EXPECT_EQ("", captured([&] { result = root.extractDriveList(cp.get(), command.get(), &drives, nullptr); }));
  EXPECT_EQ(-1, result);
  // With no manager at all the call must return -1 as well, without using the null pointer.
  currentRaidManager = nullptr;
  EXPECT_EQ(-1, root.extractDriveList(cp.get(), command.get(), &drives, nullptr));
}

TEST_F(ObjectLists, SortingIsConsistentWithUnreadableDrives) {
  // driveData runs parallel to the drives, so these two are 252:3 and 8:0. Both are left out, and
  // the remaining four must still be in order.
  model.driveData[0]->readable = false;
  model.driveData[4]->readable = false;
  RaidManager::deleteInstances();
  currentRaidManager = RaidManager::getInstance(&controller);
  std::unique_ptr<CmdObject> command(makeCommand(TOKEN_SHOW, 15, 0, {encl(kAll), slot(kAll)}));
  ArrayList<PhysicalDevice *> drives;
  VWCliRootCp root;
  EXPECT_EQ(0, root.extractDriveList(cp.get(), command.get(), &drives, nullptr));
  EXPECT_EQ("8:1 252:0 252:1 252:4", names(drives));
}

// Slots and enclosures are paired by position: the first slot goes with the first enclosure, and
// so on. In the third case this gives 252:0 and 8:1, which both exist. A single bad pair makes the
// whole command invalid, while no drive at all or "all" counts as valid.
TEST_F(ObjectLists, GivenPdsValid) {
  struct {
    std::vector<Option> options;
    bool valid;
  } cases[] = {
      {{}, true},
      {{{TOKEN_OBJ_PD, kAll}}, true},
      {{{TOKEN_OBJ_PD, "0"}, {TOKEN_OBJ_ENCLOSURE, "252"}, {TOKEN_OBJ_PD, "1"},
        {TOKEN_OBJ_ENCLOSURE, "8"}},
       true},
      {{{TOKEN_OBJ_PD, "2"}, {TOKEN_OBJ_ENCLOSURE, "252"}}, false},
      {{{TOKEN_OBJ_PD, "4"}, {TOKEN_OBJ_ENCLOSURE, "52428"}}, true},  // the single enclosure
      {{{TOKEN_OBJ_PD, "5"}, {TOKEN_OBJ_ENCLOSURE, "8"}}, false},     // a missing device
      {{{TOKEN_OBJ_PD, "260"}, {TOKEN_OBJ_ENCLOSURE, "252"}}, false},  // never slot 4
      // More slots than enclosures: the unpaired slot names no drive.
      {{{TOKEN_OBJ_PD, "0"}, {TOKEN_OBJ_PD, "1"}, {TOKEN_OBJ_ENCLOSURE, "252"}}, false},
  };
  VWCliRootCp root;
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    std::unique_ptr<CmdObject> command(makeCommand(TOKEN_ADD, 16, 0, cases[i].options));
    EXPECT_EQ(cases[i].valid, root.GivenPdsValid(command.get())) << i;
  }
  model.singleEnclAnswer = 1;  // several enclosures: the placeholder cannot be resolved
  std::unique_ptr<CmdObject> placeholder(makeCommand(
      TOKEN_ADD, 16, 0, {{TOKEN_OBJ_PD, "4"}, {TOKEN_OBJ_ENCLOSURE, "52428"}}));
  // Starts as true, so the false expected below has to come from the call. Its output is captured
  // but not compared.
  bool valid = true;
  captured([&] { valid = root.GivenPdsValid(placeholder.get()); });
  EXPECT_FALSE(valid);
}

// Virtual drives 0 and 1 in drive group 0, EPD 5 first in group 1 (an EPD group), virtual
// drive 2 in group 2; the groups as the user numbers them are 0 (vd 0, 1) and 1 (vd 2).
class DriveGroups : public ObjectLists {
 protected:
  void SetUp() override {
    ObjectLists::SetUp();
    // The order of these calls fixes the positions in model.vds: 0 and 1 are the virtual drives of
    // the same number, 2 is EPD 5 and 3 is virtual drive 2. The tests below use those positions.
    VirtualDisk *vd0 = model.addVd(0, false);
    VirtualDisk *vd1 = model.addVd(1, false);
    VirtualDisk *epd5 = model.addVd(5, true);
    VirtualDisk *vd2 = model.addVd(2, false);
    // The positions refer to the drives in ObjectLists::SetUp. Group 0 holds devices 12 and 13,
    // the EPD group holds device 10, and the last group holds devices 11 and 14.
    model.addGroup({vd0, vd1}, {model.drives[2], model.drives[3]});
    model.addGroup({epd5}, {model.drives[0]});
    model.addGroup({vd2}, {model.drives[1], model.drives[4]});
    // The base SetUp fetched a manager before any group existed, so it is replaced by one made
    // with the volumes and groups in place.
    RaidManager::deleteInstances();
    currentRaidManager = RaidManager::getInstance(&controller);
  }
  CmdObject *command(std::vector<Option> options) {
    // Each call frees the command made before, so a returned pointer is good only until the next
    // call and two commands cannot be held at once.
    held.reset(makeCommand(TOKEN_SET, 37, 0, options));
    return held.get();
  }
  std::unique_ptr<CmdObject> held;
  VWCliRootCp root;
};

TEST_F(DriveGroups, GivenVdsAndDgsValid) {
  struct {
    // Picks the kind the numbers are checked against: true for virtual drives, false for EPD
    // volumes. A number that exists as the other kind is not accepted, so 5 fails as a virtual
    // drive and 1 fails as an EPD.
    bool vds;
    std::vector<Option> options;
    bool valid;
  } vdCases[] = {
      {true, {}, true},
      {true, {{TOKEN_OBJ_VD, kAll}}, true},
      {true, {{TOKEN_OBJ_VD, "0"}, {TOKEN_OBJ_VD, "2"}}, true},
      {true, {{TOKEN_OBJ_VD, "5"}}, false},   // an EPD is no virtual drive
      {false, {{TOKEN_OBJ_EPD, "5"}}, true},
      {false, {{TOKEN_OBJ_EPD, "1"}}, false},  // virtual drive 1 is no EPD volume
      {true, {{TOKEN_OBJ_VD, "9"}}, false},
  };
  for (size_t i = 0; i < sizeof vdCases / sizeof vdCases[0]; ++i) {
    EXPECT_EQ(vdCases[i].valid, root.GivenVdsValid(command(vdCases[i].options), vdCases[i].vds))
        << i;
  }
  struct {
    std::vector<Option> options;
    bool valid;
  } dgCases[] = {
      {{}, true},
      {{{TOKEN_OBJ_DG, kAll}}, true},
      {{{TOKEN_OBJ_DG, "0"}, {TOKEN_OBJ_DG, "1"}}, true},
      // Three groups, one of them an EPD group: the user's groups are 0 and 1 only.
      {{{TOKEN_OBJ_DG, "2"}}, false},
      {{{TOKEN_OBJ_DG, "3"}}, false},
  };
  for (size_t i = 0; i < sizeof dgCases / sizeof dgCases[0]; ++i) {
    EXPECT_EQ(dgCases[i].valid, root.GivenDgsValid(command(dgCases[i].options))) << i;
  }
}

TEST_F(DriveGroups, Membership) {
  VirtualDisk *vd0 = model.vds[0];
  VirtualDisk *vd2 = model.vds[3];
  // The match may stand anywhere in the list, and other numbers need not exist: there is no
  // virtual drive 3.
  EXPECT_TRUE(root.isVdInUsrList(vd0, command({{TOKEN_OBJ_VD, "3"}, {TOKEN_OBJ_VD, "0"}})));
  EXPECT_FALSE(root.isVdInUsrList(vd2, command({{TOKEN_OBJ_VD, "0"}})));
  // Compares the given number with the numbers in the command and looks up no group, so the caller
  // must pass the user's numbering.
  EXPECT_TRUE(root.isDgInGivenDgList(1, command({{TOKEN_OBJ_DG, "1"}})));
  EXPECT_FALSE(root.isDgInGivenDgList(2, command({{TOKEN_OBJ_DG, "1"}})));

  EXPECT_TRUE(root.isVdInGivenDgList(vd2, command({{TOKEN_OBJ_DG, "1"}})));  // EPD group skipped
  // The virtual drive sits in the model's third group, position 2. With the EPD group skipped, the
  // user knows that group as 1, so 0 must not match.
  EXPECT_FALSE(root.isVdInGivenDgList(vd2, command({{TOKEN_OBJ_DG, "0"}})));
  EXPECT_TRUE(root.isVdInGivenDgList(vd2, command({{TOKEN_OBJ_DG, kAll}})));
  // Group 7 does not exist, so nothing can belong to it.
  EXPECT_FALSE(root.isVdInGivenDgList(vd0, command({{TOKEN_OBJ_DG, "7"}})));

  PhysicalDevice *inGroup2 = model.drives[4];   // device 14, user's group 1
  PhysicalDevice *inEpdGroup = model.drives[0];  // device 10
  // Drives follow the same numbering as volumes: device 14 is in the model's group 2, which is the
  // user's group 1.
  EXPECT_TRUE(root.isPdInGivenDgList(inGroup2, command({{TOKEN_OBJ_DG, "1"}})));
  EXPECT_FALSE(root.isPdInGivenDgList(inGroup2, command({{TOKEN_OBJ_DG, "0"}})));
  EXPECT_TRUE(root.isPdInGivenDgList(inGroup2, command({{TOKEN_OBJ_DG, kAll}})));
  // "All" covers the groups the user can number. A drive in an EPD group belongs to none of them.
  EXPECT_FALSE(root.isPdInGivenDgList(inEpdGroup, command({{TOKEN_OBJ_DG, kAll}})));

  // A group whose arrays cannot be read has no number: the user's group 1 stays the same.
  model.addEmptyGroup();
  // The empty group is added last, so the swap moves it ahead of the group with virtual drive 2.
  // The order is now group 0, the EPD group, the empty group, then that group. Skipping the two in
  // the middle leaves it as the user's number 1.
  std::swap(model.groups[2], model.groups[3]);
  RaidManager::deleteInstances();
  currentRaidManager = RaidManager::getInstance(&controller);
  EXPECT_TRUE(root.isPdInGivenDgList(inGroup2, command({{TOKEN_OBJ_DG, "1"}})));
  EXPECT_TRUE(root.isVdInGivenDgList(vd2, command({{TOKEN_OBJ_DG, "1"}})));
  // The unreadable group does not raise the count either: the user's groups are still 0 and 1, so
  // 2 stays invalid.
  EXPECT_FALSE(root.GivenDgsValid(command({{TOKEN_OBJ_DG, "2"}})));
}

struct KindCase {
  const char *name;
  std::vector<Option> options;
  // False swaps in a model without volumes, which leads to the "none configured" endings.
  bool withVds;
  int32_t result;
  bool virtualDrives;
  bool all;
  const char *printed;  // the description of the printed document ("" for none)
  const char *status;
};

class ValidateVdOrEpdList : public DriveGroups, public testing::WithParamInterface<KindCase> {};

TEST_P(ValidateVdOrEpdList, Checks) {
  const KindCase &c = GetParam();
  FakeModel empty;
  if (!c.withVds) {
    // The manager is dropped as well, so that the next one is made over the empty model and not
    // kept from SetUp.
    useModel(&empty);
    RaidManager::deleteInstances();
  }
  // Both outputs start as the opposite of what is expected, so a call that fails to set them is
  // caught, including in the cases that return -1.
  bool virtualDrives = !c.virtualDrives;
  bool all = !c.all;
  int32_t result = 0;
  const std::string printed = captured([&] {
    result = root.validateVDorEPDList(cp.get(), command(c.options), "Delete", &virtualDrives, &all);
  });
  EXPECT_EQ(c.result, result);
  EXPECT_EQ(c.virtualDrives, virtualDrives);
  EXPECT_EQ(c.all, all);
  if (*c.printed == '\0') {
    EXPECT_EQ("", printed);
  } else {
    const Json block = Json::parse(printed)["Controllers"][0]["Command Status"];
    EXPECT_EQ(c.printed, block["Description"]);
    EXPECT_EQ(c.status, block["Status"]);
  }
}

// Nothing configured returns -1, which stops the command, yet the document says "Success", as
// having no volumes is not an error. The kind comes from the options: a VD option sets the flag to
// true, an EPD option to false, and an extra JBOD option changes only the wording of the message.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ValidateVdOrEpdList,
    testing::Values(
        KindCase{"all_vds", {{TOKEN_OBJ_VD, kAll}}, true, 0, true, true, "", ""},
        KindCase{"no_vds_configured", {{TOKEN_OBJ_VD, kAll}}, false, -1, true, true,
                 "No VD's have been configured.", "Success"},
        KindCase{"no_epds_configured", {{TOKEN_OBJ_EPD, kAll}}, false, -1, false, true,
                 "No EPDs have been configured", "Success"},
        KindCase{"no_jbods_configured", {{TOKEN_OBJ_EPD, kAll}, {TOKEN_OBJ_JBOD, "1"}}, false,
                 -1, false, true, "No JBODs have been configured", "Success"},
        KindCase{"one_epd", {{TOKEN_OBJ_EPD, "5"}}, true, 0, false, false, "", ""}),
    [](const testing::TestParamInfo<KindCase> &info) { return info.param.name; });

TEST_F(DriveGroups, ValidateVdOrEpdListWithoutModel) {
  // With this maker there is no manager to work on. The failure text is then put together from the
  // command's name and the kind of volume, "Delete" and "VD".
  RaidManager::setMaker(&makeNoManager);
  RaidManager::deleteInstances();
  bool vds = false;
  bool all = false;
  const std::string printed = captured([&] {
    EXPECT_EQ(-1, root.validateVDorEPDList(cp.get(), command({{TOKEN_OBJ_VD, "1"}}), "Delete",
                                           &vds, &all));
  });
  EXPECT_EQ("Delete VD operation failed",
            Json::parse(printed)["Controllers"][0]["Command Status"]["Description"]);
  useModel(&model);
  // With a manager present, a nonzero adapter status leads to the communication failure instead of
  // the "operation failed" text.
  model.adapterStatus = 4;
  // The first call has already printed its document. The count and the printed flag are set back
  // so that the second call can print one of its own.
  setDocumentCounts(1);
  responsePrinted = false;
  const std::string noAdapter = captured([&] {
    root.validateVDorEPDList(cp.get(), command({{TOKEN_OBJ_EPD, "1"}}), "Delete", &vds, &all);
  });
  EXPECT_EQ("Failed to communicate with the Controller.",
            Json::parse(noAdapter)["Controllers"][0]["Command Status"]["Description"]);
}

TEST_F(DriveGroups, ValidateIsVdOrEpd) {
  VirtualDisk *vd1 = model.vds[1];
  VirtualDisk *epd5 = model.vds[2];
  // The arguments are the volume, whether a virtual drive is wanted, the command's name, the quiet
  // flag, the number, and whether the other kind is worded as EPD or JBOD. When the volume is of
  // the wanted kind the result is 0.
  EXPECT_EQ(0, root.validateIsVDorEPD(vd1, true, "Delete", false, 1, true));
  EXPECT_EQ(0, root.validateIsVDorEPD(epd5, false, "Delete", false, 5, true));
  EXPECT_EQ(-1, root.validateIsVDorEPD(vd1, false, "Delete", true, 1, true));  // quiet
  EXPECT_TRUE(sharedResponseParts().detailedStatus.Empty());
  // From here on the calls are not quiet, and each mismatch adds one row in this order: an EPD
  // given as a virtual drive, then a virtual drive given as an EPD and as a JBOD.
  EXPECT_EQ(-1, root.validateIsVDorEPD(epd5, true, "Delete", false, 5, true));
  EXPECT_EQ(-1, root.validateIsVDorEPD(vd1, false, "Delete", false, 1, true));
  EXPECT_EQ(-1, root.validateIsVDorEPD(vd1, false, "Delete", false, 1, false));
  std::vector<std::string> rows;
  for (auto it = sharedResponseParts().detailedStatus.begin(); !it.atEnd(); ++it) {
    json::Object &row = *it;
    // The member that names the volume is "VD" when a virtual drive was wanted and "JBOD"
    // otherwise, even where the message speaks of an EPD.
    const std::string kind = row.Find("VD") != row.end() ? "VD" : "JBOD";
    rows.push_back(kind + " " + row["ErrMsg"].ConvertTo<json::String>().Value() + " " +
                   row["Status"].ConvertTo<json::String>().Value());
  }
  EXPECT_EQ((std::vector<std::string>{"VD Invalid VD number Failed",
                                      "JBOD Invalid EPD number Failed",
                                      "JBOD Invalid JBOD number Failed"}),
            rows);
}

}  // namespace

}  // namespace root_cp_objects_test
