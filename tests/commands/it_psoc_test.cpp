// The PSoC download of the IT flash command ("/c1 download psoc file=...") against the board's
// emulated bootloader: the retried start (each refused enter released, then a pause of one
// second), the one-application kind, and the image texts that stop before the channel is used.
#include <string>

#include "tests/commands/command_run.h"
#include "tests/support/fw_images.h"

namespace it_psoc_test {

namespace {

using nlohmann::json;

constexpr char kProgrammed[] =
    "CRITICAL! PSoC programming successful. Please power cycle the system for changes to take effect.";

class ItPsoc : public command_test::CommandRun {
 protected:
  // The board's PSoC: silicon 0x2E133069 revision 0, the enter answered from `enterFrom`, with
  // the application slots given.
  void board(uint64_t enterFrom, const json &apps) {
    machine.edit([&](json &m) {
      m["ports"][2]["adapter"]["psoc"] = {{"silicon_id", "0x2E133069"}, {"silicon_revision", 0},
                                          {"checksum_type", 0}, {"enter_from_attempt", enterFrom},
                                          {"apps", apps}};
    });
  }
  static json twoApps() {
    return json::array({{{"valid", true}, {"active", true}}, {{"valid", true}, {"active", false}}});
  }
  json psoc() { return machine.state()["ports"][2]["adapter"]["psoc"]; }
  uint64_t clockMs() { return machine.state()["clock"].value("offset_ms", uint64_t{0}); }

  // Runs the download of the image; its exit status, and the description in *text.
  int download(const std::vector<uint8_t> &image, std::string *text) {
    fw_images::writeFile(machine.folder() + "/psoc.img", image);
    const int status = run("/c1 download psoc file=psoc.img J");
    // The progress line goes beside the document, which is standard output whole.
    EXPECT_EQ(0u, noted.find("Downloading image.Please wait...")) << noted;
    const json doc = json::parse(printed, nullptr, false);
    EXPECT_FALSE(doc.is_discarded()) << printed;
    *text = doc.is_discarded() ? std::string()
                               : doc["Controllers"][0]["Command Status"].value("Description", std::string());
    return status;
  }

  static std::vector<uint8_t> plim(int rows = 4, const std::string &lastEnd = "\r\n") {
    const std::string app = fw_images::psocApplication(0x2E133069, 0, 0, rows, 64, lastEnd);
    return fw_images::psocPlimImage(app, app);
  }
};

}  // namespace

TEST_F(ItPsoc, AnEnterAnsweredOnTheFourthAttemptTakesThreeReleasesAndThreePauses) {
  std::string text;
  board(1, twoApps());
  const uint64_t before = clockMs();
  ASSERT_EQ(0, download(plim(), &text)) << printed;
  const uint64_t prompt = clockMs() - before;
  EXPECT_EQ(1u, psoc().value("bus_releases", 0u)); // the end of the bootload only

  board(4, twoApps());
  const uint64_t lateBefore = clockMs();
  ASSERT_EQ(0, download(plim(), &text)) << printed;
  EXPECT_EQ(kProgrammed, text);
  const uint64_t late = clockMs() - lateBefore;
  const json p = psoc();
  EXPECT_EQ(4u, p.value("enter_attempts", 0u));
  EXPECT_EQ(4u, p.value("bus_reserves", 0u));
  EXPECT_EQ(4u, p.value("bus_releases", 0u));
  EXPECT_EQ(4u, p["apps"][1].value("rows", 0u));
  // A second after each refused start (and the channel's short waits before its reads).
  EXPECT_GE(late - prompt, 3000u);
  EXPECT_LT(late - prompt, 4000u);
}

TEST_F(ItPsoc, TenRefusedStartsFailWithoutARowWritten) {
  board(11, twoApps());
  std::string text;
  EXPECT_EQ(255, download(plim(), &text)) << printed;
  EXPECT_EQ("PSoC programming failed.", text);
  const json p = psoc();
  EXPECT_EQ(10u, p.value("enter_attempts", 0u));
  EXPECT_EQ(10u, p.value("bus_releases", 0u));
  EXPECT_FALSE(p["apps"][0].contains("rows"));
  EXPECT_FALSE(p["apps"][1].contains("rows"));
  EXPECT_TRUE(p["apps"][0].value("active", false));
}

TEST_F(ItPsoc, TheOneApplicationKindProgramsItsApplicationInSmallPackets) {
  const std::vector<uint8_t> image =
      fw_images::psocQuorielImage(fw_images::psocApplication(0x2E133069, 0, 0, 3, 64));
  struct Case {
    const char *name;
    json apps;
    int status;
    const char *text;
    uint64_t rows;
  };
  const Case cases[] = {
      {"a board of one application", json::array({{{"valid", true}}}), 0, kProgrammed, 3},
      // A board of two applications is asked which it holds before any row is written: the
      // image would go over the running one, or stand beside it never started.
      {"a board whose first application runs", twoApps(), 255, "PSoC programming failed.", 0},
      {"a board whose second application runs",
       json::array({{{"valid", true}, {"active", false}}, {{"valid", true}, {"active", true}}}), 255,
       "PSoC programming failed.", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    board(1, c.apps);
    std::string text;
    EXPECT_EQ(c.status, download(image, &text)) << printed;
    EXPECT_EQ(c.text, text);
    const json p = psoc();
    EXPECT_EQ(c.rows, p["apps"][0].value("rows", uint64_t{0}));
    // The channel is released once, when the application is written or the bootloader left;
    // no application is chosen, none is marked.
    EXPECT_EQ(1u, p.value("enter_attempts", 0u));
    EXPECT_EQ(1u, p.value("bus_releases", 0u));
    for (size_t a = 0; a < c.apps.size(); ++a) {
      EXPECT_EQ(c.apps[a].value("active", false), p["apps"][a].value("active", false)) << a;
      EXPECT_EQ(c.apps[a]["valid"], p["apps"][a]["valid"]) << a;
      if (c.rows == 0) {
        EXPECT_FALSE(p["apps"][a].contains("rows")) << a;
      }
    }
  }
}

TEST_F(ItPsoc, ImageTextsTheHostCannotTakeStopBeforeTheChannelIsUsed) {
  const std::string app = fw_images::psocApplication(0x2E133069, 0, 0, 4, 64);
  const std::string otherRevision = fw_images::psocApplication(0x2E133069, 1, 0, 4, 64);
  struct Case {
    const char *name;
    std::vector<uint8_t> image;
  };
  std::vector<uint8_t> farText = fw_images::psocQuorielImage(app);
  fw_images::put32(farText, 12, 0xFFFFFF00);
  std::vector<uint8_t> farBlock = plim();
  fw_images::put32(farBlock, 124, 0x7FFFFFF0);
  const Case cases[] = {
      {"another type name", [] {
         std::vector<uint8_t> b = plim();
         fw_images::putText(b, 16, "PSOX");
         return b;
       }()},
      {"two applications of different revisions", fw_images::psocPlimImage(app, otherRevision)},
      {"a text offset past the image", farText},
      {"an extension block past the image", farBlock},
      {"a header line that is no header", fw_images::psocPlimImage("no header\r\n", "no header\r\n")},
      {"a header shorter than its fields", std::vector<uint8_t>(64, 0)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    board(1, twoApps());
    const std::string before = stateText();
    std::string text;
    EXPECT_EQ(255, download(c.image, &text)) << printed;
    EXPECT_EQ("PSoC programming failed.", text);
    EXPECT_EQ(before, stateText());
  }
}

TEST_F(ItPsoc, ALastLineWithoutItsLineEndIsNotProgrammed) {
  board(1, twoApps());
  std::string text;
  ASSERT_EQ(0, download(plim(4, ""), &text)) << printed;
  EXPECT_EQ(3u, psoc()["apps"][1].value("rows", 0u));
  EXPECT_TRUE(psoc()["apps"][1].value("active", false));
}

}  // namespace it_psoc_test
