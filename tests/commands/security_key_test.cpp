// The drive-security lock key on the emulated controller: created, refused, changed,
// compared and deleted; the strength rule; the key id's bound; the OEM form where the pass
// phrase is the key; and no key, pass phrase or key id text in the log or the state file.
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/token_ids.h"
#include "commands/ctrlops/ct_profile_cp.h"
#include "commands/ctrlops/get_vpd_cp.h"
#include "commands/ctrlops/scrty_cp.h"
#include "commands/ctrlops/set_personality_cp.h"
#include "core/app_log.h"
#include "emu/request_trace.h"
#include "tests/commands/command_run.h"
#include "wire/vki/opcodes.h"

namespace security_key_test {

namespace {

using J = nlohmann::json;

size_t requestsOf(uint32_t opcode) {
  size_t n = 0;
  for (const emu::TracedRequest &r : emu::requestTrace()) n += r.opcode == opcode ? 1 : 0;
  return n;
}

// The last request of the opcode (opcode -1 when there was none).
emu::TracedRequest lastRequest(uint32_t opcode) {
  emu::TracedRequest found;
  for (const emu::TracedRequest &r : emu::requestTrace()) {
    if (r.opcode == opcode) found = r;
  }
  return found;
}

// Fixture for runs of the security key commands. The request trace outlives a test, so TearDown
// stops it even when an ASSERT has left the body early.
class SecurityKey : public command_test::CommandRun {
 protected:
  void TearDown() override {
    emu::stopRequestTrace();
    CommandRun::TearDown();
  }
  // The one row of the document: a success row of "Controller Properties" or a failure row.
  static J rowOf(J doc) {
    // The document comes by value because this lookup adds the member when it is missing; the
    // caller's copy stays as it was. A failure document without rows gives an empty object, on
    // which value() returns its default, where a null would throw.
    J &props = doc["Response Data"];
    if (props.is_object() && props.contains("Controller Properties")) return props["Controller Properties"][0];
    const J rows = statusRows(doc);
    return rows.empty() ? J::object() : rows[0];
  }
  // Runs a further command in text form, which replaces printed, so the output of the command
  // under test has to be checked before this call.
  bool lockKeyAssigned() {
    run("/c0 show all");
    return printed.find("Lock Key Assigned = Yes") != std::string::npos;
  }
};

}  // namespace

TEST_F(SecurityKey, TheProcessorsServeTheRaidControllersUnderTheirIds) {
  command_test::expectRaidProcessor<ScrtyCp>(TOKEN_CPID_CTRL_SCRTY);
  command_test::expectRaidProcessor<CtProfileCp>(TOKEN_CPID_CTRL_PRFL_INFO);
  command_test::expectRaidProcessor<SetPersonalityCp>(TOKEN_CPID_SET_PERSONALITY);
  command_test::expectRaidProcessor<GetVPDCp>(TOKEN_CPID_GET_VPD);
}

TEST_F(SecurityKey, TheStrengthRuleWantsFourClassesIn8To32Bytes) {
  struct Case {
    std::string text;
    bool strong;
  };
  const Case cases[] = {
      {"Abcdef1!", true},
      {"Abcde1!", false},                          // 7 bytes
      {"Abcdefgh12345678Abcdefgh123456!x", true},  // 32
      {"Abcdefgh12345678Abcdefgh123456!xy", false},  // 33
      {"Abcdefg1", false},                         // no special character
      {"Abc def1", false},                         // the blank is no special character
      {"Abc def1#", true},                         // but counts toward the length
      {"abcdef1!", false},                         // no upper-case letter
      {"ABCDEF1!", false},                         // no lower-case letter
      {"Abcdefg!", false},                         // no digit
      {"Ab1~\x7f\xe9\x01z", true},                 // DEL, high and control bytes count for nothing
      {"", false},
  };
  // The Ab1~ case reaches 8 bytes just with its DEL, 0xE9 and 0x01 bytes, so they count towards
  // the length although they belong to none of the four classes. The 32- and 33-byte cases hold
  // all four classes and differ by the limit alone.
  for (const Case &c : cases) {
    EXPECT_EQ(c.strong, ScrtyCp::validatePasswordStrength(c.text, "Security Key")) << c.text;
  }
}

TEST_F(SecurityKey, TheKeyIsCreatedChangedComparedAndDeleted) {
  struct Step {
    const char *command;
    int exit;
    const char *method;
    const char *result;   // "Result", or "ErrMsg" of a failure row
    bool changes;
  };
  // The steps build on one another and must stay in this order: Abcdef1! is created, a second
  // create is refused, and the rekey to Newkey9# works with the right old key but not with a wrong
  // one. After that the old text fails the comparison, and the second delete finds no key left.
  const Step steps[] = {
      // Refused before the controller holds any key: not even the security state appears.
      {"/c0 set securitykey=Newkey9# oldsecuritykey=Wrong9#x", 0x48, "update Key", "rekeyLock failed", false},
      {"/c0 set securitykey=Abcdef1!", 0, "set Key", "Success", true},
      {"/c0 set securitykey=Abcdef1!", 255, "Set Security", "FW Already Has Key", false},
      {"/c0 set securitykey=Newkey9# oldsecuritykey=Wrong9#x", 0x48, "update Key", "rekeyLock failed", false},
      {"/c0 set securitykey=Newkey9# oldsecuritykey=Abcdef1!", 0, "update Key", "Success", true},
      {"/c0 compare securitykey=Abcdef1!", 0x48, "compare Key",
       "Securitykey/Passphrase is not valid, authentication failed", false},
      {"/c0 compare securitykey=Newkey9#", 0, "compare Key", "Success", false},
      {"/c0 delete securitykey", 0, "delete Key", "Success", true},
      {"/c0 delete securitykey", 255, "delete Key", "There is no Security key", false},
  };
  run("/c0 show");
  for (const Step &s : steps) {
    SCOPED_TRACE(s.command);
    const std::string before = stateText();
    int exit = -1;
    J row = rowOf(runJson(s.command, &exit));
    EXPECT_EQ(s.exit, exit) << printed;
    EXPECT_EQ(s.method, row.value("Method", ""));
    EXPECT_EQ(s.result, row.value("ErrMsg", row.value("Result", "")));
    // An exit code between 0 and 255 is the controller's status, here 0x48, and has to match
    // ErrCd. 255 marks refusals such as FW Already Has Key, whose row is not checked for a code.
    if (s.exit > 0 && s.exit < 255) {
      EXPECT_EQ(s.exit, row.value("ErrCd", 0));
    }
    if (!s.changes) {
      EXPECT_EQ(before, stateText());
    } else {
      EXPECT_NE(before, stateText());
    }
    // The check runs after the state comparison, and the next step takes its own before text, so
    // this extra command disturbs neither.
    if (std::string(s.command).rfind("/c0 set", 0) == 0 && s.exit == 0) {
      EXPECT_TRUE(lockKeyAssigned());
    }
  }
  EXPECT_FALSE(lockKeyAssigned());
}

TEST_F(SecurityKey, WeakOrOverlongTextsAreRefusedBeforeAnythingIsSent) {
  const std::string keyId256(256, 'k');
  const char *const commands[] = {
      "/c0 set securitykey=Abcde1!",                            // 7
      "/c0 set securitykey=Abcdefgh12345678Abcdefgh123456!xy",  // 33
      "/c0 set securitykey=Abcdefg1",                           // no special character
  };
  run("/c0 show");  // the machine as a first run leaves it
  emu::startRequestTrace();
  for (const char *command : commands) {
    SCOPED_TRACE(command);
    const std::string before = stateText();
    int exit = -1;
    J doc = runJson(command, &exit);
    EXPECT_EQ(255, exit);
    EXPECT_EQ("Invalid Key", doc["Command Status"]["Description"]);
    EXPECT_EQ("Invalid Key", rowOf(doc).value("ErrMsg", ""));
    EXPECT_EQ(before, stateText());
  }
  // A key id with no room for its terminating zero: refused in either form.
  int exit = -1;
  // The two forms report differently: with a key id alone the text stands in Result, with a key in
  // ErrMsg.
  EXPECT_EQ("KeyId Wrong Length", rowOf(runJson("/c0 set securitykey keyid=" + keyId256, &exit))
                                      .value("Result", ""));
  EXPECT_EQ(255, exit);
  EXPECT_EQ("Invalid Key",
            rowOf(runJson("/c0 set securitykey=Abcdef1! keyid=" + keyId256, &exit)).value("ErrMsg", ""));
  // An old or compared key longer than its 103-character field.
  const std::string long104 = "Aa1!" + std::string(100, 'x');
  EXPECT_EQ("Invalid Key",
            rowOf(runJson("/c0 set securitykey=Abcdef1! oldsecuritykey=" + long104, &exit))
                .value("ErrMsg", ""));
  EXPECT_EQ("Invalid Key", rowOf(runJson("/c0 compare securitykey=" + long104, &exit)).value("ErrMsg", ""));
  EXPECT_EQ(255, exit);
  // The trace was started after the first show and covers the commands above, so zero means the
  // texts were turned down before such a request left the program.
  EXPECT_EQ(0u, requestsOf(VX_DCMD_CTRL_LOCK_KEY_CREATE));
  EXPECT_EQ(0u, requestsOf(VX_DCMD_CTRL_LOCK_KEY_KEYID_SET));
  EXPECT_EQ(0u, requestsOf(VX_DCMD_CTRL_LOCK_KEY_VERIFY));
}

TEST_F(SecurityKey, AKeyIdOf255CharactersIsSentWithItsZero) {
  const std::string keyId(255, 'k');
  emu::startRequestTrace();
  int exit = -1;
  EXPECT_EQ("Success", rowOf(runJson("/c0 set securitykey keyid=" + keyId, &exit)).value("Result", ""));
  EXPECT_EQ(0, exit);
  const emu::TracedRequest request = lastRequest(VX_DCMD_CTRL_LOCK_KEY_KEYID_SET);
  const emu::TracedRequest *sent = &request;
  ASSERT_EQ(VX_DCMD_CTRL_LOCK_KEY_KEYID_SET, sent->opcode);
  EXPECT_EQ(0xFF, sent->mailbox[0]);
  EXPECT_EQ(0xFF, sent->mailbox[1]);
  ASSERT_EQ(256u, sent->sent.size());
  EXPECT_EQ(keyId, std::string(sent->sent.begin(), sent->sent.begin() + 255));
  EXPECT_EQ(0, sent->sent[255]);
  // The key id read answers it back, though the state holds it sealed.
  EXPECT_EQ(std::string::npos, stateText().find(keyId));
}

TEST_F(SecurityKey, TheCreateRequestCarriesEachTextInItsField) {
  // With OEM type 2 the pass phrase would take the place of the key, so another type is reported
  // to see both texts in the request.
  reportOem(1);
  emu::startRequestTrace();
  int exit = -1;
  runJson("/c0 set securitykey=Abcdef1! passphrase=Passw0rd#1 keyid=Id42", &exit);
  EXPECT_EQ(0, exit) << printed;
  const emu::TracedRequest request = lastRequest(VX_DCMD_CTRL_LOCK_KEY_CREATE);
  const emu::TracedRequest *sent = &request;
  ASSERT_EQ(VX_DCMD_CTRL_LOCK_KEY_CREATE, sent->opcode);
  ASSERT_EQ(364u, sent->sent.size());
  EXPECT_EQ(0, sent->mailbox[0]);
  // The key starts at 0, the pass phrase at 36 and the key id at 108, which leaves 364 - 108 = 256
  // bytes for the id and its zero. Comparing the whole buffer also shows that the unused bytes go
  // out as zeros.
  std::vector<uint8_t> expected(364, 0);
  std::memcpy(expected.data(), "Abcdef1!", 8);
  std::memcpy(expected.data() + 36, "Passw0rd#1", 10);
  std::memcpy(expected.data() + 108, "Id42", 4);
  EXPECT_EQ(expected, sent->sent);
}

TEST_F(SecurityKey, WithOemType2ThePassPhraseBecomesTheKey) {
  int exit = -1;
  // The built-in controller reports OEM type 2: the pass phrase is held to no rule of its own.
  runJson("/c0 set securitykey=Abcdef1! passphrase=Phrase9#", &exit);
  EXPECT_EQ(0, exit) << printed;
  EXPECT_EQ("Success", rowOf(runJson("/c0 compare securitykey=Phrase9#", &exit)).value("Result", ""));
  // The comma operator finishes the run, which sets exit, before exit is read for the comparison.
  // Abcdef1! fails because Phrase9# was stored in its place.
  EXPECT_EQ(0x48, (runJson("/c0 compare securitykey=Abcdef1!", &exit), exit));
}

TEST_F(SecurityKey, OtherOemTypesHoldThePassPhraseToTheRule) {
  reportOem(1);
  int exit = -1;
  EXPECT_EQ("Invalid Key",
            rowOf(runJson("/c0 set securitykey=Abcdef1! passphrase=weak", &exit)).value("ErrMsg", ""));
  EXPECT_EQ(255, exit);
}

TEST_F(SecurityKey, WithSecurityOffSetAndDeleteFailAndCompareStillAsks) {
  editController([](J &c) { c["adapter_operations"] = "0x3BF7FFDF"; });
  // Run after the edit and before the state text is taken, so that the later comparison sees just
  // what the three key commands do.
  run("/c0 show");
  const std::string before = stateText();
  int exit = -1;
  EXPECT_EQ("Security Not Enabled", rowOf(runJson("/c0 set securitykey=Abcdef1!", &exit)).value("Result", ""));
  EXPECT_EQ(255, exit);
  EXPECT_EQ("Security Not Enabled", rowOf(runJson("/c0 delete securitykey", &exit)).value("Result", ""));
  EXPECT_EQ(255, exit);
  emu::startRequestTrace();
  runJson("/c0 compare securitykey=Abcdef1!", &exit);
  EXPECT_EQ(0x48, exit);
  // Compare does not stop at the missing security support: its request goes out once, and the
  // answer is the controller's 0x48.
  EXPECT_EQ(1u, requestsOf(VX_DCMD_CTRL_LOCK_KEY_VERIFY));
  EXPECT_EQ(before, stateText());
}

TEST_F(SecurityKey, NoSecretReachesTheLogOrTheState) {
  // The second argument is the length of the text, line end included: 13 bytes. The settings are
  // global, so they are reset after the commands.
  AppLogConfig::applyConfigText("DEBUGLEVEL=4\n", 13);
  // The built-in controller reports OEM type 2, so Phrase9#x becomes the key and is the right old
  // key for the second command. Guess0#x is a wrong key, which must stay out of the log as well.
  const char *const commands[] = {
      "/c0 set securitykey=Abcdef1! passphrase=Phrase9#x keyid=SecretId77",
      "/c0 set securitykey=Newkey9# oldsecuritykey=Phrase9#x keyid=OtherId55",
      "/c0 set securitykey keyid=ThirdId33",
      "/c0 compare securitykey=Newkey9#",
      "/c0 compare securitykey=Guess0#x",
  };
  for (const char *command : commands) run(command);
  AppLogConfig::resetSettings();
  std::ifstream in(machine.folder() + "/arvocli.log");
  std::stringstream log;
  log << in.rdbuf();
  const std::string state = stateText();
  // Without this line in the log, the absence of the secrets would prove nothing, since an empty
  // or missing file holds none either.
  EXPECT_NE(std::string::npos, log.str().find("validatePasswordStrength for Security Key"));
  for (const char *secret : {"Abcdef1!", "Phrase9#x", "SecretId77", "Newkey9#", "OtherId55",
                             "ThirdId33", "Guess0#x"}) {
    EXPECT_EQ(std::string::npos, log.str().find(secret)) << secret;
    EXPECT_EQ(std::string::npos, state.find(secret)) << secret;
  }
}

TEST_F(SecurityKey, AKeyTheExternalManagerHoldsIsChangedWithoutTheOldKey) {
  editController([](J &c) {
    // The key entry says external and holds no key text, so the emulated controller has nothing to
    // compare an old key with.
    c["security"] = {{"enabled", true}, {"key", {{"external", true}}}, {"binding", 4}};
  });
  emu::startRequestTrace();
  int exit = -1;
  J row = rowOf(runJson("/c0 set securitykey=Newkey9# oldsecuritykey=Any0ld#k", &exit));
  EXPECT_EQ(0, exit) << printed;
  EXPECT_EQ("update Key", row.value("Method", ""));
  const emu::TracedRequest rekey = lastRequest(VX_DCMD_CTRL_LOCK_KEY_REKEY);
  // 104 zero bytes: the old key given on the command line is not passed on with this request.
  EXPECT_EQ(std::vector<uint8_t>(104, 0), rekey.sent);
  EXPECT_EQ(0, (runJson("/c0 compare securitykey=Newkey9#", &exit), exit));
}

}  // namespace security_key_test
