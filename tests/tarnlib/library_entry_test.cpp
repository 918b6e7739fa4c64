// The library through its two entries, on fake adapters: the initialisation gate and the
// order of the checks, discovery, the busy driver, the controller list and versions, the
// controller record, the configuration pages, the reset and the shut-down.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tarnlib/copy_trait.h"
#include "tarnlib/held_reads.h"
#include "tarnlib/tarnlib.h"
#include "tests/tarnlib/fake_adapter_support.h"
#include "wire/mpi/codes.h"
#include "wire/mpi/driver_request.h"
#include "wire/mpi/pages.h"
#include "wire/vki/ctrl_sas.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_ctrl_info.h"
#include "wire/vki/vx_ctrl_info_lib.h"

namespace library_entry_test {

namespace {

using tarnlib_test::block;
using tarnlib_test::FakeAdapter;
using tarnlib_test::FakeMachine;

// The top byte of a controller id tells which copy owns it and the low bits are the position in
// that copy's list: the second IT controller is kItFirst | 1, or 0x05000001.
constexpr uint32_t kItFirst = 0x05000000;
constexpr uint32_t kIr3First = 0x04000000;

// Each case leaves both copies shut, whatever it did.
class Library : public ::testing::Test {
protected:
  // googletest calls this before it destroys the fixture's members, so both copies are shut while
  // the fake machine they run on still exists. A copy the test did not start, or has already shut,
  // is shut again here and the answer is not looked at.
  void TearDown() override {
    tarnlib_test::exitLibrary(ProcessLibCommandIT);
    tarnlib_test::exitLibrary(ProcessLibCommandIR3);
  }
  // googletest builds a new fixture for each test, so adapters, counters and injected errors start
  // afresh each time. The library's own state lives outside the fixture, which is why TearDown has
  // to shut it.
  FakeMachine machine;
};

// Each copy lets a different version command through: the IT copy the extended one, the IR3 copy
// the plain one. What one copy accepts the other refuses, so the table pairs both commands with
// both entries.
TEST_F(Library, BeforeInitialisationOnlyInitAndOneVersionCommandPass) {
  TL_LIB_VERSION_EXT_S ext = {};
  TL_LIB_VERSION_S version = {};
  const struct {
    TL_ENTRY entry;
    uint8_t cmd;
    void *data;
    uint32_t size;
    TL_STATUS status;
  } cases[] = {
      {ProcessLibCommandIT, TL_GET_LIB_VERSION_EXT, &ext, sizeof ext, TL_SUCCESS},
      {ProcessLibCommandIT, TL_GET_LIB_VERSION, &version, sizeof version, TL_ERR_LIB_NOT_INITIALIZED},
      {ProcessLibCommandIR3, TL_GET_LIB_VERSION, &version, sizeof version, TL_SUCCESS},
      {ProcessLibCommandIR3, TL_GET_LIB_VERSION_EXT, &ext, sizeof ext, TL_ERR_LIB_NOT_INITIALIZED},
      {ProcessLibCommandIT, TL_GET_CTRL_LIST, nullptr, 0, TL_ERR_LIB_NOT_INITIALIZED},
  };
  // The accepted rows fill ext and version through their data pointers, and the texts checked
  // after the loop are those answers. The plain version text thus comes from the IR3 entry, since
  // the IT entry refused that command.
  for (const auto &c : cases) {
    TL_LIB_CMD_PARAM_S b = block(TL_SYSTEM_CMD_TYPE, c.cmd, 0, c.data, c.size);
    EXPECT_EQ(c.status, c.entry(&b)) << int(c.cmd);
  }
  // The separators belong to the stored text: the first part of the extended version is "07." with
  // its dot, and the plain major is "07-0" with its dash.
  EXPECT_STREQ("07.", ext.part[0]);
  EXPECT_STREQ("00", ext.part[6]);
  EXPECT_STREQ("07-0", version.major);
  EXPECT_STREQ("16", version.minor);
  // The id has the form of a real one, but the gate answers first. A null block is told apart even
  // from a shut library: it gives the null-pointer error, not the not-initialised one.
  TL_LIB_CMD_PARAM_S ctrl = block(TL_CTRL_CMD_TYPE, TL_GET_CTRL_INFO, kItFirst);
  EXPECT_EQ(TL_ERR_LIB_NOT_INITIALIZED, ProcessLibCommandIT(&ctrl));
  EXPECT_EQ(TL_ERR_NULL_DATA_PTR, ProcessLibCommandIT(nullptr));
  EXPECT_EQ(TL_ERR_NULL_DATA_PTR, ProcessLibCommandIR3(nullptr));
  // The extended version with no buffer writes nothing and still succeeds.
  TL_LIB_CMD_PARAM_S none = block(TL_SYSTEM_CMD_TYPE, TL_GET_LIB_VERSION_EXT);
  EXPECT_EQ(TL_SUCCESS, ProcessLibCommandIT(&none));
}

TEST_F(Library, EachCopyFindsTheAdaptersOfItsTypeAndListsThemInPortOrder) {
  // Type 7 belongs to the IT copy and type 6 to the IR3 copy. Ports 0 and 3 stay empty, so
  // discovery also has to pass over gaps. The IT copy should end with ports 1 and 4, the IR3 copy
  // with port 2.
  machine.addAdapter(1, 7);
  machine.addAdapter(2, 6);
  machine.addAdapter(4, 7);
  TL_CTRL_LIST_S it = {}, ir3 = {};
  ASSERT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(ProcessLibCommandIT, &it));
  ASSERT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(ProcessLibCommandIR3, &ir3));
  ASSERT_EQ(2u, it.count);
  // The port of another type was opened, tried and removed: the next adapter takes its index.
  EXPECT_EQ(kItFirst, it.ctrlId[0]);
  // Port 4 gets index 1: an id's low bits count the adapters a copy kept, not the port numbers.
  EXPECT_EQ(kItFirst | 1, it.ctrlId[1]);
  ASSERT_EQ(1u, ir3.count);
  EXPECT_EQ(kIr3First, ir3.ctrlId[0]);

  // A second initialisation only answers the list again.
  const int before = machine.adapter(1).exchanges;
  TL_CTRL_LIST_S again = {};
  EXPECT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(ProcessLibCommandIT, &again));
  EXPECT_EQ(0, std::memcmp(&it, &again, sizeof it));
  // The unchanged exchange count shows that the second answer came from the table already built,
  // not from another discovery.
  EXPECT_EQ(before, machine.adapter(1).exchanges);

  TL_CTRL_LIST_S list = {};
  // The size is judged even though the pointer is good: 259 bytes are refused, and the same block
  // passes once dataSize is sizeof list.
  TL_LIB_CMD_PARAM_S b = block(TL_SYSTEM_CMD_TYPE, TL_GET_CTRL_LIST, 0, &list, 259);
  EXPECT_EQ(TL_ERR_INCORRECT_DATA_SIZE, ProcessLibCommandIT(&b));
  b.dataSize = sizeof list;
  EXPECT_EQ(TL_SUCCESS, ProcessLibCommandIT(&b));
  EXPECT_EQ(2u, list.count);
}

// An adapter whose IOC facts fail, or name a reply frame the library's exchanges cannot carry,
// stays listed and answers why to every command but its port's records; the others are
// brought up as ever.
TEST_F(Library, AnAdapterThatCannotBeBroughtUpStaysListedAndSaysWhy) {
  // The sizes count 32-bit words: 4 is 16 bytes, 32 is 128 bytes and 200 is 800 bytes. The third
  // row sits exactly on the upper limit, which is therefore an accepted value.
  const struct {
    const char *name;
    uint8_t replyDwords;
    TL_STATUS status;
  } cases[] = {
      {"a reply frame shorter than the facts", 4, TL_ERR_INCORRECT_DATA_SIZE},
      {"a reply frame no buffer holds", 200, TL_ERR_INCORRECT_DATA_SIZE},
      {"the largest reply frame that fits", mpi_wire::kMpiLargestReplyFrameDwords, TL_SUCCESS},
      {"an adapter as ever", 32, TL_SUCCESS},
  };
  // The row number serves as the port number. As the list follows port order and keeps failed
  // adapters, list.ctrlId[i] below belongs to cases[i]; dropping a failed adapter would shift the
  // rows after it.
  for (uint32_t port = 0; port < std::size(cases); ++port) {
    machine.addAdapter(port, 7).facts.replyFrameSize = cases[port].replyDwords;
  }
  TL_CTRL_LIST_S list = {};
  // Initialisation succeeds as a whole although two of the four adapters cannot be brought up. The
  // failure is kept per adapter and given out when a command names that adapter.
  ASSERT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(ProcessLibCommandIT, &list));
  ASSERT_EQ(std::size(cases), list.count);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    VX_CTRL_INFO info = {};
    TL_LIB_CMD_PARAM_S ask = block(TL_CTRL_CMD_TYPE, TL_GET_CTRL_INFO, list.ctrlId[i], &info, sizeof info);
    EXPECT_EQ(cases[i].status, ProcessLibCommandIT(&ask));
    uint8_t record[1024] = {};
    TL_LIB_CMD_PARAM_S reset = block(TL_CTRL_CMD_TYPE, TL_RESET_CTRL, list.ctrlId[i]);
    // The reset is sent just to the adapters that failed, where it must give the same stored
    // status as the controller record did.
    if (cases[i].status != TL_SUCCESS) {
      EXPECT_EQ(cases[i].status, ProcessLibCommandIT(&reset));
    }
    // Its port's records still answer: where it sits, which driver runs it.
    TL_LIB_CMD_PARAM_S where = block(TL_CTRL_CMD_TYPE, TL_GET_PCI_INFO, list.ctrlId[i], record, 112);
    EXPECT_EQ(TL_SUCCESS, ProcessLibCommandIT(&where));
  }
}

// One adapter is present, so kItFirst is a valid id and kItFirst | 7 names nothing. Rows that
// break several rules at once show which check answers first.
TEST_F(Library, ChecksComeInTheirOrder) {
  machine.addAdapter(0, 7);
  TL_CTRL_LIST_S list = {};
  ASSERT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(ProcessLibCommandIT, &list));
  VX_CTRL_INFO info = {};
  TL_LIB_PARAMS_S params = {};
  // The order traced: type 5 with a bad id gives the controller error, and the same type with a
  // good id gives the command error. With a known command, a missing buffer gives the pointer
  // error, and a good pointer with 63 bytes gives the size error. System commands carry id 0 and
  // are not held to the controller check.
  const struct {
    uint8_t type, cmd;
    uint32_t ctrlId;
    void *data;
    uint32_t size;
    TL_STATUS status;
  } cases[] = {
      {TL_CTRL_CMD_TYPE, TL_GET_CTRL_INFO, kItFirst | 7, &info, sizeof info, TL_ERR_INVALID_CTRL},
      {5, 0, kItFirst | 7, nullptr, 0, TL_ERR_INVALID_CTRL}, // the controller first
      {5, 0, kItFirst, nullptr, 0, TL_ERR_INVALID_CMD},
      {9, 0, kItFirst, nullptr, 0, TL_ERR_INVALID_CMD},
      {TL_LD_CMD_TYPE, 0, kItFirst, nullptr, 0, TL_ERR_INVALID_CMD}, // no volumes in this copy
      {TL_CTRL_CMD_TYPE, 2, kItFirst, nullptr, 0, TL_ERR_INVALID_CMD},
      {TL_CTRL_CMD_TYPE, TL_CTRL_UNSUPPORTED_46, kItFirst, nullptr, 0, TL_ERR_CMD_NOT_SUPPORTED},
      {TL_CTRL_CMD_TYPE, TL_GET_CTRL_INFO, kItFirst, nullptr, 0, TL_ERR_NULL_DATA_PTR},
      {TL_CTRL_CMD_TYPE, TL_GET_CTRL_PROP, kItFirst, &info, 63, TL_ERR_INCORRECT_DATA_SIZE},
      {TL_SYSTEM_CMD_TYPE, TL_GET_LIB_PARAMS, 0, &params, 2568, TL_ERR_INCORRECT_DATA_SIZE},
      {TL_SYSTEM_CMD_TYPE, TL_GET_LIB_PARAMS, 0, nullptr, 2569, TL_ERR_NULL_DATA_PTR},
      {TL_ENCL_CMD_TYPE, TL_LOCATE_ENCL, kItFirst, nullptr, 0, TL_ERR_INVALID_CMD},
  };
  for (const auto &c : cases) {
    TL_LIB_CMD_PARAM_S b = block(c.type, c.cmd, c.ctrlId, c.data, c.size);
    EXPECT_EQ(c.status, ProcessLibCommandIT(&b)) << int(c.type) << "/" << int(c.cmd);
  }
  // The locate-enclosure refusal released the controller: the next command gets it.
  TL_LIB_CMD_PARAM_S b = block(TL_CTRL_CMD_TYPE, TL_GET_CTRL_INFO, kItFirst, &info, sizeof info);
  EXPECT_EQ(TL_SUCCESS, ProcessLibCommandIT(&b));
}

// Each copy refuses the other's own commands as it refuses an unknown code, before any
// handler runs.
TEST_F(Library, EachCopyRefusesTheOthersOwnCommands) {
  // Both copies are started with an adapter each, so neither the initialisation gate nor the
  // controller check can be the reason for a refusal.
  machine.addAdapter(0, 7);
  machine.addAdapter(1, 6);
  TL_CTRL_LIST_S it = {}, ir3 = {};
  ASSERT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(ProcessLibCommandIT, &it));
  ASSERT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(ProcessLibCommandIR3, &ir3));
  struct Code {
    uint8_t type, cmd;
  };
  // These codes are sent with a null buffer and size 0. The invalid-command answer therefore also
  // shows that the code is looked up before the data pointer is examined.
  const Code itOnly[] = {{TL_SYSTEM_CMD_TYPE, 12}, {TL_CTRL_CMD_TYPE, 45}, {TL_CTRL_CMD_TYPE, 46},
                         {TL_CTRL_CMD_TYPE, 47},   {TL_CTRL_CMD_TYPE, 49}, {TL_PASSTHRU_CMD_TYPE, 4}};
  std::vector<Code> ir3Only = {{TL_SYSTEM_CMD_TYPE, 11}, {TL_CTRL_CMD_TYPE, 12},
                               {TL_CTRL_CMD_TYPE, 13},   {TL_CTRL_CMD_TYPE, 23},
                               {TL_PD_CMD_TYPE, 1},      {TL_PD_CMD_TYPE, 2},
                               {TL_PD_CMD_TYPE, 5},      {TL_PD_CMD_TYPE, 7},
                               {TL_PD_CMD_TYPE, 10},     {TL_PD_CMD_TYPE, 13},
                               {TL_PD_CMD_TYPE, 16},     {TL_LD_CMD_TYPE, 0},
                               {TL_CONFIG_CMD_TYPE, 0}};
  // Adds the 17 controller codes from 27 to 43, both ends included, to the 13 listed above, which
  // makes 30 codes the IT copy has to refuse.
  for (uint8_t cmd = 27; cmd <= 43; ++cmd) ir3Only.push_back({TL_CTRL_CMD_TYPE, cmd});
  // The counts of both adapters are summed, so an exchange on either one, from either loop, would
  // show in the comparison at the end.
  const int before = machine.adapter(0).exchanges + machine.adapter(1).exchanges;
  for (const Code &c : itOnly) {
    TL_LIB_CMD_PARAM_S b = block(c.type, c.cmd, ir3.ctrlId[0], nullptr, 0);
    EXPECT_EQ(TL_ERR_INVALID_CMD, ProcessLibCommandIR3(&b)) << int(c.type) << "/" << int(c.cmd);
  }
  for (const Code &c : ir3Only) {
    TL_LIB_CMD_PARAM_S b = block(c.type, c.cmd, it.ctrlId[0], nullptr, 0);
    EXPECT_EQ(TL_ERR_INVALID_CMD, ProcessLibCommandIT(&b)) << int(c.type) << "/" << int(c.cmd);
  }
  EXPECT_EQ(before, machine.adapter(0).exchanges + machine.adapter(1).exchanges);
}

// The parts of this test build on each other: the busy and failure settings on the first adapter
// must be cleared again before the later initialisation, which talks to that adapter too.
TEST_F(Library, ABusyDriverIsTriedThreeTimesAndAPortWithoutRightsStopsDiscovery) {
  FakeAdapter &a = machine.addAdapter(0, 7);
  TL_CTRL_LIST_S list = {};
  ASSERT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(ProcessLibCommandIT, &list));
  // Both error codes are treated as a busy driver. Each attempt uses up one busy answer and is
  // followed by one sleep, the last attempt included: 100 answers become 97 and the sleep count
  // grows by 3.
  for (uint32_t error : {170u, 1450u}) {
    a.busyAnswers = 100;
    a.busyError = error;
    const int before = machine.sleeps();
    TL_LIB_CMD_PARAM_S b = block(TL_CTRL_CMD_TYPE, TL_RESET_CTRL, kItFirst);
    EXPECT_EQ(TL_ERR_DEVICE_BUSY, ProcessLibCommandIT(&b)) << error;
    EXPECT_EQ(3, machine.sleeps() - before) << error;
    EXPECT_EQ(97u, a.busyAnswers) << error;
  }
  // 97 busy answers are still pending. Left in place they would answer the next commands as busy
  // and hide the errors set below.
  a.busyAnswers = 0;
  // Driver errors are not all reported alike: 55 is answered as an invalid controller, while 31
  // becomes the general failed-call status.
  const struct {
    uint32_t error;
    TL_STATUS status;
  } failures[] = {{55, TL_ERR_INVALID_CTRL}, {31, TL_ERR_IOCTL_FAILED}};
  for (const auto &f : failures) {
    a.failError = f.error;
    TL_LIB_CMD_PARAM_S b = block(TL_CTRL_CMD_TYPE, TL_RESET_CTRL, kItFirst);
    EXPECT_EQ(f.status, ProcessLibCommandIT(&b)) << f.error;
  }
  a.failError = 0;
  // The library has to be shut first: an initialisation while it is up would just repeat the list
  // it holds and would not open the ports again.
  tarnlib_test::exitLibrary(ProcessLibCommandIT);

  machine.addAdapter(1, 7);
  machine.addAdapter(2, 7);
  // Ports 0 to 2 hold usable adapters and port 3 refuses access. The refusal fails the whole
  // initialisation, and the three adapters found before it are not kept.
  machine.denyAccess(3);
  EXPECT_EQ(TL_ERR_PORT_ACCESS_DENIED, tarnlib_test::initLibrary(ProcessLibCommandIT, &list));
  // Nothing of the failed start stays: the library is still shut.
  TL_LIB_CMD_PARAM_S b = block(TL_SYSTEM_CMD_TYPE, TL_GET_CTRL_LIST, 0, &list, sizeof list);
  EXPECT_EQ(TL_ERR_LIB_NOT_INITIALIZED, ProcessLibCommandIT(&b));
}

TEST_F(Library, ResetReachesTheAdapterAndShutDownClosesTheLibrary) {
  FakeAdapter &a = machine.addAdapter(0, 7);
  TL_CTRL_LIST_S list = {};
  ASSERT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(ProcessLibCommandIT, &list));
  // The same block is sent again after the shut-down, where the reset count staying at 1 shows
  // that the refusal came before the adapter.
  TL_LIB_CMD_PARAM_S b = block(TL_CTRL_CMD_TYPE, TL_RESET_CTRL, kItFirst);
  EXPECT_EQ(TL_SUCCESS, ProcessLibCommandIT(&b));
  EXPECT_EQ(1, a.resets);
  EXPECT_EQ(TL_SUCCESS, tarnlib_test::exitLibrary(ProcessLibCommandIT));
  // Later commands find the library shut, and a second shut-down still answers 0.
  EXPECT_EQ(TL_ERR_LIB_NOT_INITIALIZED, ProcessLibCommandIT(&b));
  EXPECT_EQ(1, a.resets);
  EXPECT_EQ(TL_SUCCESS, tarnlib_test::exitLibrary(ProcessLibCommandIT));
  // And it can start again.
  EXPECT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(ProcessLibCommandIT, &list));
  EXPECT_EQ(1u, list.count);
}

// The shut-down frees the controller table, its mutexes and the ports: both copies then take
// themselves for not initialised, so no later command reaches what was freed (the
// adapter sees nothing), until a new initialisation brings the library up again.
TEST_F(Library, AfterTheShutDownNoCommandReachesWhatItFreed) {
  // The copies use different ports and adapter types because the fake machine outlives each round.
  // In the IR3 round the IT adapter of port 0 is still there, yet the list must hold a single
  // controller.
  const struct {
    const char *name;
    TL_ENTRY entry;
    uint32_t port, adapterType;
    uint32_t ctrlId;
  } copies[] = {{"IT", ProcessLibCommandIT, 0, 7, kItFirst}, {"IR3", ProcessLibCommandIR3, 1, 6, kIr3First}};
  for (const auto &c : copies) {
    SCOPED_TRACE(c.name);
    FakeAdapter &a = machine.addAdapter(c.port, c.adapterType);
    TL_CTRL_LIST_S list = {};
    ASSERT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(c.entry, &list));
    ASSERT_EQ(1u, list.count);
    EXPECT_EQ(TL_SUCCESS, tarnlib_test::exitLibrary(c.entry));
    // Taken after the shut-down, so that exchanges made by the shut-down itself are not counted
    // against the refused commands.
    const int exchanges = a.exchanges;
    VX_CTRL_INFO info = {};
    // The blocks are built once and used twice: refused while the library is shut, then sent again
    // after the new initialisation. The third points at list, so that variable has to stay in
    // scope for the whole round.
    TL_LIB_CMD_PARAM_S commands[] = {
        block(TL_CTRL_CMD_TYPE, TL_GET_CTRL_INFO, c.ctrlId, &info, sizeof info),
        block(TL_CTRL_CMD_TYPE, TL_RESET_CTRL, c.ctrlId),
        block(TL_SYSTEM_CMD_TYPE, TL_GET_CTRL_LIST, 0, &list, sizeof list),
    };
    for (TL_LIB_CMD_PARAM_S &b : commands) {
      EXPECT_EQ(TL_ERR_LIB_NOT_INITIALIZED, c.entry(&b)) << int(b.cmdType) << "/" << int(b.cmd);
    }
    EXPECT_EQ(exchanges, a.exchanges) << "the adapter was reached";
    EXPECT_EQ(0, a.resets);
    EXPECT_EQ(TL_SUCCESS, tarnlib_test::exitLibrary(c.entry)) << "a second shut-down";
    list = {};
    ASSERT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(c.entry, &list));
    ASSERT_EQ(1u, list.count);
    // Numbering starts over with each initialisation, so a caller's id from before the shut-down
    // names the same adapter again as long as the adapters are the same.
    EXPECT_EQ(c.ctrlId, list.ctrlId[0]);
    EXPECT_EQ(TL_SUCCESS, c.entry(&commands[1])) << "the reset";
    EXPECT_EQ(1, a.resets);
    EXPECT_EQ(TL_SUCCESS, c.entry(&commands[2])) << "the list";
    EXPECT_EQ(TL_SUCCESS, tarnlib_test::exitLibrary(c.entry));
  }
}

// What the library holds (the controller record, the pages and driver records an entry read)
// serves later entries until something may change the adapter: the tests that change the fake
// adapter between entries drop it, as the change's event would.
void noteChange() {
  // Both copies are told, so a helper may call this whichever entry its test uses. Without it a
  // test that alters a page or the driver's data could be answered from what an earlier entry
  // read.
  tarnlib::NoteAdaptersChanged<tarnlib::ItCopy>();
  tarnlib::NoteAdaptersChanged<tarnlib::Ir3Copy>();
}

// The status goes out through a pointer because the record is the return value, and googletest's
// ASSERT macros work only in functions returning void. Callers must check the status before they
// trust the fields.
VX_CTRL_INFO controllerInfo(TL_ENTRY entry, uint32_t ctrlId, TL_STATUS *status) {
  VX_CTRL_INFO info = {};
  TL_LIB_CMD_PARAM_S b = block(TL_CTRL_CMD_TYPE, TL_GET_CTRL_INFO, ctrlId, &info, sizeof info);
  *status = entry(&b);
  return info;
}

// Builds a 40-byte IO unit page 7 with the first temperature at offset 16 and its unit at 18, the
// second at 20 and its unit at 22. The note at the end is part of the job: without it the next
// controller record could still show the old values.
void setTemperatures(FakeAdapter &a, uint16_t ioc, uint16_t board, uint8_t units) {
  std::vector<uint8_t> p(40, 0);
  std::memcpy(&p[16], &ioc, 2);
  p[18] = units;
  std::memcpy(&p[20], &board, 2);
  p[22] = units;
  FakeMachine::setPage(a, mpi_wire::kMpiPageTypeIoUnit, 7, p);
  noteChange();
}

TEST_F(Library, TheControllerRecordTakesTemperaturesInCelsiusWithinTheirByte) {
  FakeAdapter &a = machine.addAdapter(0, 7);
  TL_CTRL_LIST_S list = {};
  ASSERT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(ProcessLibCommandIT, &list));
  // Unit 1 is Fahrenheit and unit 2 Celsius. 212 gives (212 - 32) * 5 / 9 = 100, 20 would be below
  // zero and gives 0, and 600 would be about 315 and stops at 254. Celsius values are not limited
  // but cut to their low byte: 0x1234 gives 0x34.
  const struct {
    uint16_t value;
    uint8_t units;
    uint8_t expected;
  } cases[] = {{212, 1, 100}, {20, 1, 0}, {600, 1, 254}, {45, 2, 45}, {0x1234, 2, 0x34}};
  for (const auto &c : cases) {
    setTemperatures(a, c.value, c.value, c.units);
    TL_STATUS status = 0;
    const VX_CTRL_INFO info = controllerInfo(ProcessLibCommandIT, kItFirst, &status);
    ASSERT_EQ(TL_SUCCESS, status);
    EXPECT_EQ(c.expected, info.roc_temperature) << c.value;
    EXPECT_EQ(c.expected, info.ctrl_temperature) << c.value;
    EXPECT_EQ(0xC00u, info.hw_present & 0xC00u) << c.value;
  }
  // Unit 0 means there is no reading: the field holds 255 and both bits of 0xC00 are clear. Since
  // converted values stop at 254, a hot Fahrenheit reading is not mistaken for a missing one.
  setTemperatures(a, 50, 50, 0);
  TL_STATUS status = 0;
  const VX_CTRL_INFO info = controllerInfo(ProcessLibCommandIT, kItFirst, &status);
  EXPECT_EQ(255, info.roc_temperature);
  EXPECT_EQ(0u, info.hw_present & 0xC00u);
}

TEST_F(Library, TheControllerRecordOfAnItAdapter) {
  FakeAdapter &a = machine.addAdapter(0, 7);
  TL_CTRL_LIST_S list = {};
  ASSERT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(ProcessLibCommandIT, &list));
  TL_STATUS status = 0;
  VX_CTRL_INFO info = controllerInfo(ProcessLibCommandIT, kItFirst, &status);
  ASSERT_EQ(TL_SUCCESS, status);
  EXPECT_EQ(0x1FC4, info.pci_vendor_id);
  EXPECT_EQ(0x00A2, info.pci_device_id);
  EXPECT_EQ(0x1FC5, info.pci_sub_vendor_id);
  EXPECT_EQ(0, std::memcmp("B0", info.chip_revision, 2));
  EXPECT_STREQ("VX-9400-8i", info.product_name);
  EXPECT_STREQ("VXT12345678", info.serial_no);
  EXPECT_EQ(8, info.back_end_port_count);
  // The port addresses lie one after another, 8 bytes each, so the fourth port is read at 3 * 8 =
  // 24 bytes past the first.
  EXPECT_EQ(0x5000C50000001003ull,
            vx_ctrl_info_lib::get<uint64_t>(info, vx_ctrl_info_lib::kPortSasAddress + 3 * 8));
  EXPECT_EQ(600, info.max_concurrent_cmds);
  ASSERT_EQ(3u, info.image_component_count);
  // The component name is four characters, padded with a space in "APP ". Building the string with
  // an explicit length avoids relying on a terminator after them.
  EXPECT_STREQ("APP ", std::string(info.image_component[0].name, 4).c_str());
  EXPECT_STREQ("16.00.01.00", info.image_component[0].version);
  EXPECT_STREQ("BIOS", std::string(info.image_component[1].name, 4).c_str());
  EXPECT_STREQ("08.01.18.52", info.image_component[1].version);
  EXPECT_STREQ("14.00.01.00", info.image_component[2].version);
  EXPECT_STREQ("16.17.00.00", info.package_version);

  // An empty tracer number: the serial is the SAS address; an unknown chip names its revision.
  std::vector<uint8_t> m0(76, 0);
  // The replacement page holds nothing but the product name at offset 28. Everything else is zero,
  // the tracer number included, and that leads to the substitute serial number.
  std::memcpy(&m0[28], "VX-9400-8i", 10);
  FakeMachine::setPage(a, mpi_wire::kMpiPageTypeManufacturing, 0, m0);
  std::vector<uint8_t> ioc0(28, 0);
  const uint16_t unknown = 0x0777;
  // The device id goes to offset 14 and the revision to offset 16. With an id the library has no
  // chip name for, revision 0x10 yields a text that starts with "X1" in place of one such as "B0".
  std::memcpy(&ioc0[14], &unknown, 2);
  ioc0[16] = 0x10;
  FakeMachine::setPage(a, mpi_wire::kMpiPageTypeIoc, 0, ioc0);
  noteChange();
  info = controllerInfo(ProcessLibCommandIT, kItFirst, &status);
  ASSERT_EQ(TL_SUCCESS, status);
  // The substitute serial is the address written as 16 lower-case hexadecimal digits, leading
  // zeros of its parts kept.
  EXPECT_STREQ("500605b0000a0000", info.serial_no);
  EXPECT_EQ(0, std::memcmp("X1", info.chip_revision, 2));

  // A record cut to a short buffer, and one followed by zeros in a long one.
  std::vector<uint8_t> shortBuffer(100, 0xEE), longBuffer(3000, 0xEE);
  TL_LIB_CMD_PARAM_S b = block(TL_CTRL_CMD_TYPE, TL_GET_CTRL_INFO, kItFirst, shortBuffer.data(), 100);
  EXPECT_EQ(TL_SUCCESS, ProcessLibCommandIT(&b));
  EXPECT_EQ(0, std::memcmp(&info, shortBuffer.data(), 100));
  b = block(TL_CTRL_CMD_TYPE, TL_GET_CTRL_INFO, kItFirst, longBuffer.data(), 3000);
  EXPECT_EQ(TL_SUCCESS, ProcessLibCommandIT(&b));
  EXPECT_EQ(std::vector<uint8_t>(3000 - sizeof info, 0),
            std::vector<uint8_t>(longBuffer.begin() + sizeof info, longBuffer.end()));
}

TEST_F(Library, ConfigurationPagesAskTheirLengthOncePerAdapter) {
  FakeAdapter &a = machine.addAdapter(0, 7);
  FakeAdapter &b2 = machine.addAdapter(1, 7);
  TL_CTRL_LIST_S list = {};
  ASSERT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(ProcessLibCommandIT, &list));
  // Reads the fake adapter's count of header requests for one page. The header is where a page's
  // length comes from, so the count tells how often the length was asked.
  const auto headers = [](FakeAdapter &x, uint8_t type, uint8_t number) {
    return x.configRequests[{type, number, mpi_wire::kMpiConfigActionHeader}];
  };
  // The initialisation has already asked for this header once on each adapter. The two controller
  // records made below must leave both counts where they are.
  const int ioc0a = headers(a, mpi_wire::kMpiPageTypeIoc, 0);
  const int ioc0b = headers(b2, mpi_wire::kMpiPageTypeIoc, 0);
  EXPECT_EQ(1, ioc0a);
  EXPECT_EQ(1, ioc0b); // each adapter asks for itself
  TL_STATUS status = 0;
  controllerInfo(ProcessLibCommandIT, kItFirst, &status);
  controllerInfo(ProcessLibCommandIT, kItFirst, &status);
  EXPECT_EQ(ioc0a, headers(a, mpi_wire::kMpiPageTypeIoc, 0));
  EXPECT_EQ(ioc0b, headers(b2, mpi_wire::kMpiPageTypeIoc, 0));
}

// The page emulation of the firmware opcode, on IO unit page 7 of the first adapter.
struct PageRecord {
  // The first 31 bytes are the request's own fields and the page's content follows them, up to 64
  // bytes. Page offset 16, the temperature, is therefore bytes[47].
  uint8_t bytes[31 + 64];
};

// Fills in the action and the page's type and number, and leaves the other bytes as the caller set
// them, so for a write the content travels in the same record. The record is wrapped in a firmware
// command input, which in turn is the data of the pass-through block.
TL_STATUS emulatePage(TL_ENTRY entry, uint32_t ctrlId, PageRecord *record, uint8_t action,
                      uint8_t form = 1) {
  auto *page = reinterpret_cast<VX_SAS_CONFIG_PAGE *>(record->bytes);
  page->action = action;
  page->page_type = mpi_wire::kMpiPageTypeIoUnit;
  page->page_number = 7;
  TL_DCMD_INPUT_S input = {};
  input.dataTransferLength = sizeof record->bytes;
  input.opcode = VX_DCMD_SAS_CONFIG_PAGE;
  input.pData = record;
  TL_LIB_CMD_PARAM_S b = block(TL_PASSTHRU_CMD_TYPE, TL_DCMD_PASSTHRU, ctrlId, &input, sizeof input);
  b.cmdParam_1b[0] = form;
  return entry(&b);
}

TEST_F(Library, ThePageEmulationReadsWritesAndLeavesOtherActionsAlone) {
  FakeAdapter &a = machine.addAdapter(0, 7);
  TL_CTRL_LIST_S list = {};
  ASSERT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(ProcessLibCommandIT, &list));
  PageRecord record = {};
  EXPECT_EQ(TL_SUCCESS, emulatePage(ProcessLibCommandIT, kItFirst, &record, 1));
  EXPECT_EQ(45, record.bytes[31 + 16]);

  PageRecord untouched = {};
  // The content is filled with a pattern and compared from byte 31 on. The bytes before it differ
  // by design, as emulatePage writes the action and the page's name there. An action that is not
  // carried out still answers success.
  std::memset(untouched.bytes + 31, 0x5A, 64);
  PageRecord copy = untouched;
  EXPECT_EQ(TL_SUCCESS, emulatePage(ProcessLibCommandIT, kItFirst, &copy, 5));
  EXPECT_EQ(0, std::memcmp(untouched.bytes + 31, copy.bytes + 31, 64));

  // Write current is carried out; write NVRAM stops when its NVRAM read fails.
  const size_t writes = a.writes.size();
  // The write starts from the page just read and changes one byte, 45 to 50. The adapter receives
  // the content without the 31 leading bytes, so the new value is at offset 16 of the write.
  PageRecord change = record;
  change.bytes[31 + 16] = 50;
  EXPECT_EQ(TL_SUCCESS, emulatePage(ProcessLibCommandIT, kItFirst, &change, 2));
  ASSERT_EQ(writes + 1, a.writes.size());
  EXPECT_EQ(50, a.writes.back()[16]);
  // The fake page now fails when read. Action 4 must stop there with the page error, and the
  // unchanged write count shows that nothing was sent to the adapter afterwards.
  a.pages[{mpi_wire::kMpiPageTypeIoUnit, 7, 0}].iocStatus = MPI_IOCSTATUS_CONFIG_INVALID_DATA;
  EXPECT_EQ(TL_ERR_INVALID_CONFIG_PAGE, emulatePage(ProcessLibCommandIT, kItFirst, &change, 4));
  EXPECT_EQ(writes + 1, a.writes.size());

  // The adapter that is not ready yet answers so only in the IT copy.
  a.pages.erase({mpi_wire::kMpiPageTypeIoUnit, 7, 0});
  // The state is judged by how the adapter answers for its first SAS device, asked with the
  // address 0xFFFF. The command itself succeeds in both cases, and the state is delivered in the
  // buffer.
  auto &first = a.pages[{mpi_wire::kMpiExtPageTypeSasDevice, 0, 0xFFFF}];
  first.iocStatus = MPI_IOCSTATUS_CONFIG_INVALID_ACTION;
  first.logInfo = 0x000F0001;
  uint32_t state = 99;
  TL_DCMD_INPUT_S input = {};
  input.dataTransferLength = 4;
  input.opcode = VX_DCMD_CTRL_REG_STATE_GET;
  input.pData = &state;
  TL_LIB_CMD_PARAM_S b = block(TL_PASSTHRU_CMD_TYPE, TL_DCMD_PASSTHRU, kItFirst, &input, 36);
  EXPECT_EQ(TL_SUCCESS, ProcessLibCommandIT(&b));
  EXPECT_EQ(VKI_REG_STATE_NOT_READY, state);
  // Clearing the status is enough for the operational answer although the log value is still set,
  // so the log value alone does not make an adapter not ready.
  first.iocStatus = 0;
  EXPECT_EQ(TL_SUCCESS, ProcessLibCommandIT(&b));
  EXPECT_EQ(VKI_REG_STATE_OPERATIONAL, state);
  // The size of the input block is checked as well: 36 bytes passed above, and one byte less is
  // refused.
  b.dataSize = 35;
  EXPECT_EQ(TL_ERR_INCORRECT_DATA_SIZE, ProcessLibCommandIT(&b));
  EXPECT_STREQ("", mpi_wire::iocStatusText(0x05));
}

TEST_F(Library, TwoThreadsOnOneAdapterTakeTurnsAndTwoAdaptersRunSideBySide) {
  FakeAdapter &a = machine.addAdapter(0, 7);
  FakeAdapter &b = machine.addAdapter(1, 7);
  TL_CTRL_LIST_S list = {};
  ASSERT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(ProcessLibCommandIT, &list));
  // The 5 ms delay holds each exchange open long enough for the threads to overlap, without which
  // the concurrency counters would say little.
  a.delayMs = 5;
  b.delayMs = 5;
  auto worker = [](uint32_t ctrlId) {
    for (int i = 0; i < 4; ++i) {
      noteChange();  // the record made again each time, not the one held
      VX_CTRL_INFO info = {};
      TL_LIB_CMD_PARAM_S blk = block(TL_CTRL_CMD_TYPE, TL_GET_CTRL_INFO, ctrlId, &info, sizeof info);
      EXPECT_EQ(TL_SUCCESS, ProcessLibCommandIT(&blk));
    }
  };
  // Two threads share the first adapter and the third has the second adapter to itself. With one
  // exchange at a time per port, the machine can reach at most 2 at once, and it must reach it.
  // The counters are read after all three have finished.
  std::thread t1(worker, kItFirst), t2(worker, kItFirst), t3(worker, kItFirst | 1);
  t1.join();
  t2.join();
  t3.join();
  EXPECT_EQ(1, machine.maxConcurrentOnOnePort());
  EXPECT_EQ(2, machine.maxConcurrent());
}

TEST_F(Library, DriverRecordSplitsTheDriversVersionText) {
  FakeAdapter &a = machine.addAdapter(0, 7);
  TL_CTRL_LIST_S list = {};
  ASSERT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(ProcessLibCommandIT, &list));
  // The text is split at dashes and empty pieces are skipped: "-vxsas3--2.51" still gives "vxsas3"
  // and "2.51". The third piece, "beta", is dropped, and a text without a second piece leaves the
  // version empty.
  const struct {
    const char *text;
    const char *name;
    const char *version;
  } cases[] = {
      {"vxsas3-2.51-beta", "vxsas3", "2.51"},
      {"-vxsas3--2.51", "vxsas3", "2.51"},
      {"vxsas3", "vxsas3", ""},
  };
  for (const auto &c : cases) {
    // Clears the whole field first, so that a shorter text is not followed by the remains of the
    // one before it.
    std::memset(a.info.driverVersion, 0, sizeof a.info.driverVersion);
    std::strcpy(a.info.driverVersion, c.text);
    noteChange();
    uint8_t record[112];
    // With the buffer filled with 0xEE, the terminators and the empty version have to come from
    // the library. The name is at offset 40 and the version at 60, while the texts at 12 and 28 do
    // not depend on the driver's text.
    std::memset(record, 0xEE, sizeof record);
    TL_LIB_CMD_PARAM_S b = block(TL_CTRL_CMD_TYPE, TL_GET_DRIVER_INFO, kItFirst, record, 112);
    EXPECT_EQ(TL_SUCCESS, ProcessLibCommandIT(&b)) << c.text;
    EXPECT_STREQ(c.name, reinterpret_cast<char *>(record + 40)) << c.text;
    EXPECT_STREQ(c.version, reinterpret_cast<char *>(record + 60)) << c.text;
    EXPECT_STREQ("W2K19", reinterpret_cast<char *>(record + 12)) << c.text;
    EXPECT_STREQ("10.00", reinterpret_cast<char *>(record + 28)) << c.text;
  }
  // When the driver cannot be asked, the command fails but the record is still written: the text
  // at offset 12 is there and the driver name is empty. The change has to be noted, or the driver
  // record already held could answer instead.
  a.failError = 31;
  noteChange();
  uint8_t record[112];
  TL_LIB_CMD_PARAM_S b = block(TL_CTRL_CMD_TYPE, TL_GET_DRIVER_INFO, kItFirst, record, 112);
  EXPECT_EQ(TL_ERR_IOCTL_FAILED, ProcessLibCommandIT(&b));
  EXPECT_STREQ("", reinterpret_cast<char *>(record + 40));
  EXPECT_STREQ("W2K19", reinterpret_cast<char *>(record + 12));
}

TEST_F(Library, ImageUploadAnswersTheSizeWithoutABuffer) {
  machine.addAdapter(0, 7);
  TL_CTRL_LIST_S list = {};
  ASSERT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(ProcessLibCommandIT, &list));
  TL_LIB_CMD_PARAM_S b = block(TL_CTRL_CMD_TYPE, TL_UPLOAD_CTRL_IMAGE, kItFirst);
  // The first parameter byte selects the image. With no buffer the command succeeds and puts the
  // image's size into dataSize, so a caller can ask first and allocate afterwards.
  b.cmdParam_1b[0] = 1;
  EXPECT_EQ(TL_SUCCESS, ProcessLibCommandIT(&b));
  EXPECT_EQ(1024u, b.dataSize);
  std::vector<uint8_t> part(1014, 0);
  // The block is built anew because the size answer changed dataSize. 1014 bytes are fewer than
  // the image's 1024, and the call still succeeds with the part that fits.
  b = block(TL_CTRL_CMD_TYPE, TL_UPLOAD_CTRL_IMAGE, kItFirst, part.data(), 1014);
  b.cmdParam_1b[0] = 1;
  EXPECT_EQ(TL_SUCCESS, ProcessLibCommandIT(&b));
  EXPECT_EQ(16, part[23]);
  b.cmdParam_1b[0] = 3;
  // The block still points at the buffer, so a size of 0 is enough to ask for the image's size.
  b.dataSize = 0;
  EXPECT_EQ(TL_SUCCESS, ProcessLibCommandIT(&b));
  EXPECT_EQ(160u, b.dataSize) << "the NVDATA image of the adapter, as its extended header sizes it";
  b.cmdParam_1b[0] = 4; // not an image type of the command
  EXPECT_EQ(TL_ERR_INVALID_PARAM, ProcessLibCommandIT(&b));
}

// A buffer shorter than the image gets the image's start, and only that much is read: the
// size, then one piece, however long the image. The size is asked once: the entries after
// the first take it.
TEST_F(Library, ImageUploadReadsWhatTheBufferTakes) {
  FakeAdapter &a = machine.addAdapter(0, 7);
  std::vector<uint8_t> firmware(200 * 1024);
  for (size_t i = 0; i < firmware.size(); ++i) firmware[i] = static_cast<uint8_t>(i * 7);
  a.images[0] = firmware;
  TL_CTRL_LIST_S list = {};
  ASSERT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(ProcessLibCommandIT, &list));
  struct Case {
    uint32_t buffer;
    int exchanges;  // the size (the first entry alone) and the pieces of 64 KiB
  };
  // The order of the rows matters, as the first one pays for the size request: 36 bytes take the
  // size and one piece, 2 exchanges. 200 KiB then takes pieces of 64, 64, 64 and 8 KiB, 4
  // exchanges, and 300 KiB stops at the image's end with the same 4.
  for (const Case &c : {Case{36, 2}, Case{200 * 1024, 4}, Case{300 * 1024, 4}}) {
    std::vector<uint8_t> out(c.buffer, 0xEE);
    TL_LIB_CMD_PARAM_S b = block(TL_CTRL_CMD_TYPE, TL_UPLOAD_CTRL_IMAGE, kItFirst, out.data(), c.buffer);
    const int before = a.exchanges;
    EXPECT_EQ(TL_SUCCESS, ProcessLibCommandIT(&b)) << c.buffer;
    EXPECT_EQ(c.exchanges, a.exchanges - before) << c.buffer;
    const size_t copied = std::min<size_t>(c.buffer, firmware.size());
    EXPECT_TRUE(std::equal(firmware.begin(), firmware.begin() + copied, out.begin())) << c.buffer;
    // Bytes past the image keep their 0xEE, unlike the controller record, whose longer buffer is
    // filled with zeros. In the first two rows the buffer has no such tail and the check holds
    // trivially.
    EXPECT_TRUE(std::all_of(out.begin() + copied, out.end(), [](uint8_t v) { return v == 0xEE; }))
        << c.buffer << ": nothing past the image";
  }
}

} // namespace

}  // namespace library_entry_test
