/*
 * Checks the processor that prints the version banner: its output and status without a controller,
 * with no parsed object and on an emulated controller, and the word ids it registers under. The
 * helper runVersion() captures stdout around one processParsed() call, and the fixture keeps
 * printing directed to the console meanwhile. The emulated case also reads the machine's fault
 * counter afterwards, which shows how often the command was sent.
 */
#include "dispatch/app_version_cp.h"

#include <gtest/gtest.h>

#include <string>

#include "access/controller.h"
#include "access/controller_id.h"
#include "access/controller_mgmt.h"
#include "cli/app_version_parser.h"
#include "cli/token_ids.h"
#include "core/ct_print.h"
#include "dispatch/cp_controller.h"
#include "tests/support/emulated_machine.h"

namespace app_version_cp_test {

namespace {

const char kBanner[] =
    "\n      KorbCli Controller Management Utility Ver 001.0100.0000.0000 December 15, 2026\n\n";

std::string runVersion(CpController *controller, ParsedObject *parsed, int32_t *status) {
  AppVersionCp processor;
  testing::internal::CaptureStdout();
  *status = processor.processParsed(controller, parsed);
  // The banner must leave the stdio buffer before the capture ends, or it could be missing from
  // the returned string.
  fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

class AppVersionCpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The print mode belongs to a shared instance, so the old value is kept and put back in
    // TearDown().
    savedMode = CtPrint::getInstance()->getMode();
    CtPrint::getInstance()->setMode(CTPRINT_CONSOLE);
  }
  void TearDown() override { CtPrint::getInstance()->setMode(savedMode); }
  uint8_t savedMode = 0;
};

TEST_F(AppVersionCpTest, PrintsTheBannerWithoutAController) {
  AppVersionParsedObject parsed(TOKEN_APPVERSION, "", 255);
  CpController none(nullptr, nullptr);
  // Starting at -2, a value no test expects, proves that the 0 checked below was written by the
  // call.
  int32_t status = -2;
  EXPECT_EQ(kBanner, runVersion(&none, &parsed, &status));
  EXPECT_EQ(0, status);
}

TEST_F(AppVersionCpTest, RefusesAMissingParsedObject) {
  CpController none(nullptr, nullptr);
  int32_t status = 0;
  EXPECT_EQ("", runVersion(&none, nullptr, &status));
  EXPECT_EQ(-1, status);
}

TEST_F(AppVersionCpTest, AskedOnAControllerSendsItsCommandOnceWhateverTheReply) {
  test_support::EmulatedMachine machine;
  // The firmware refuses the command; a second use of the fault would remove it.
  machine.addFault({{"opcode", "0x010E8481"}, {"action", "status"}, {"status", 1}, {"count", 2}});
  resetControllerMgmts();
  registerControllerMgmts();
  ControllerMgmt *mgmt = ControllerMgmt::getInstance();
  ArrayList<ControllerId *> *ids = mgmt->getControllerIds();
  ASSERT_NE(nullptr, ids);
  ArrayList<Controller *> *controllers = mgmt->getControllers(ids);
  ASSERT_NE(nullptr, controllers);
  ASSERT_GE(controllers->getCount(), 1);

  AppVersionParsedObject parsed(TOKEN_APPVERSION, "", 0);
  {
    // The inner braces end this wrapper's life before the controller it was given is released
    // below.
    CpController onController(controllers->get(0), nullptr);
    int32_t status = -2;
    EXPECT_EQ(kBanner, runVersion(&onController, &parsed, &status));
    EXPECT_EQ(0, status);
  }
  // The count began at 2. One send leaves 1; no send would leave 2, and two would empty the list
  // and fail the size check.
  nlohmann::json faults = machine.state()["faults"];
  ASSERT_EQ(1u, faults.size());
  EXPECT_EQ(1, faults[0]["count"]);

  // Elements go before their lists: controllers are given back with release(), ids are deleted
  // outright.
  for (uint16_t i = 0; i < controllers->getCount(); ++i) controllers->get(i)->release();
  delete controllers;
  for (uint16_t i = 0; i < ids->getCount(); ++i) delete ids->get(i);
  delete ids;
  resetControllerMgmts();
}

TEST(AppVersionCpRegistration, ServesTheVersionAndHelpWords) {
  ArrayList<unsigned short> *ids = AppVersionCp::getTokenIdList();
  ASSERT_NE(nullptr, ids);
  ASSERT_EQ(4, ids->getCount());
  EXPECT_EQ(TOKEN_APPVERSION, ids->get(0));
  EXPECT_EQ(TOKEN_HELP, ids->get(1));
  EXPECT_EQ(TOKEN_HELP_SHT, ids->get(2));
  EXPECT_EQ(TOKEN_Q_MARK, ids->get(3));
  delete ids;
  CommandProcessor *processor = AppVersionCp::create(15);
  EXPECT_NE(nullptr, processor);
  delete processor;
}

}  // namespace

}  // namespace app_version_cp_test
