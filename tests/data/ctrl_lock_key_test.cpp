// The lock-key requests: each text in its zero-filled field, the external key manager's
// forms, and texts without room for their terminating zero refused before anything is sent.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "emu/request_trace.h"
#include "tests/data/ctrl_data_support.h"
#include "wire/vki/ctrl_lock_key.h"
#include "wire/vki/opcodes.h"

namespace ctrl_lock_key_test {

namespace {

// Each test calls the lock-key members and then inspects the requests that reached the emulator,
// since the returned status alone does not show which bytes travelled. The trace starts after the
// fixture is opened and stops in TearDown; sent() narrows it to the lock-key commands, and field()
// builds the zero-padded bytes a text should occupy. A call refused by the adapter data leaves no
// request, while one refused by the emulated firmware does, and the tests rely on that difference.
class LockKey : public CtrlDataTest {
 protected:
  void SetUp() override {
    open("ctrl_plain.json");
    emu::startRequestTrace();
  }
  void TearDown() override { emu::stopRequestTrace(); }
  static std::vector<emu::TracedRequest> sent() {
    std::vector<emu::TracedRequest> found;
    for (const emu::TracedRequest &r : emu::requestTrace()) {
      // Keeps only opcodes 0x0115xxxx, so other commands sent on the way do not upset the counts
      // and indexes.
      if (r.opcode >= 0x01150000 && r.opcode < 0x01160000) found.push_back(r);
    }
    return found;
  }
  // The text must not be longer than size, because the copy does not check it.
  static std::vector<uint8_t> field(const std::string &text, size_t size) {
    std::vector<uint8_t> bytes(size, 0);
    std::memcpy(bytes.data(), text.data(), text.size());
    return bytes;
  }
};

}  // namespace

TEST_F(LockKey, TheExternalKeyManagerFormsSendZeroRecords) {
  EXPECT_EQ(0u, data().createLockKeyUseEKMS(VX_LOCK_KEY_MODE_EKMS));
  EXPECT_EQ(0u, data().createLockKeyUseEKMS(VX_LOCK_KEY_MODE_EKMS_STAGE));
  // The key the manager holds is re-keyed with an empty text.
  EXPECT_EQ(0u, data().RekeyLockKeyinEKMS());
  const std::vector<emu::TracedRequest> requests = sent();
  ASSERT_EQ(3u, requests.size());
  // 364 bytes are the three fields of the create request together: 36 for the key, 72 for the
  // second text and 256 for the identifier.
  EXPECT_EQ(std::vector<uint8_t>(364, 0), requests[0].sent);
  // The mode travels in the first mailbox byte and not in the zero record, which is how the two
  // forms are told apart.
  EXPECT_EQ(16, requests[0].mailbox[0]);
  EXPECT_EQ(20, requests[1].mailbox[0]);
  EXPECT_EQ(VX_DCMD_CTRL_LOCK_KEY_REKEY, requests[2].opcode);
  EXPECT_EQ(std::vector<uint8_t>(104, 0), requests[2].sent);
  reopen();  // the controller information as the next command reads it
  uint8_t binding = 0;
  EXPECT_EQ(0u, data().getlockKeyBinding(&binding));
  EXPECT_EQ(VX_LOCK_KEY_BINDING_EKMS, binding);
}

TEST_F(LockKey, EachTextTravelsInItsFieldAndLongerOnesAreRefused) {
  const std::string key103(103, 'k');
  // 103 characters are the most a 104-byte field takes with its zero. The 0x48 is the firmware's
  // answer, as the request is found in the trace below.
  EXPECT_EQ(0x48u, data().verifyLockKey(key103, 0));
  EXPECT_EQ(0x48u, data().lockKeyFromEscrow("Escrow1!"));
  EXPECT_EQ(0x3u, data().rekeyLock("Old1!key"));  // nothing staged
  ASSERT_EQ(3u, sent().size());
  EXPECT_EQ(field(key103, 104), sent()[0].sent);
  EXPECT_EQ(VX_DCMD_CTRL_LOCK_KEY_FROM_ESCROW, sent()[1].opcode);
  EXPECT_EQ(field("Escrow1!", 104), sent()[1].sent);

  // Begins an empty trace, so that the check after the refusals does not see the three requests
  // above.
  emu::startRequestTrace();
  EXPECT_EQ(0xFFFFFFFFu, data().verifyLockKey(std::string(104, 'k'), 0));
  EXPECT_EQ(0xFFFFFFFFu, data().lockKeyFromEscrow(std::string(104, 'k')));
  EXPECT_EQ(0xFFFFFFFFu, data().rekeyLock(std::string(104, 'k')));
  EXPECT_EQ(0xFFFFFFFFu, data().setKeyID(std::string(256, 'i')));
  // Each of the three create calls has one text exactly as long as its field, 36, 72 or 256, while
  // the others fit, so each limit is tested alone.
  EXPECT_EQ(0xFFFFFFFFu, data().createLockKey(std::string(36, 'k'), "", "", 0));
  EXPECT_EQ(0xFFFFFFFFu, data().createLockKey("Abcdef1!", std::string(72, 'p'), "", 0));
  EXPECT_EQ(0xFFFFFFFFu, data().createLockKey("Abcdef1!", "", std::string(256, 'i'), 0));
  EXPECT_TRUE(sent().empty());
  // The longest texts that fit are sent.
  EXPECT_EQ(0u, data().createLockKey(std::string(35, 'k'), std::string(71, 'p'), std::string(255, 'i'), 0));
  ASSERT_EQ(1u, sent().size());
  // The three padded fields follow one another without gaps, in the order of the arguments.
  std::vector<uint8_t> expected = field(std::string(35, 'k'), 36);
  for (uint8_t b : field(std::string(71, 'p'), 72)) expected.push_back(b);
  for (uint8_t b : field(std::string(255, 'i'), 256)) expected.push_back(b);
  EXPECT_EQ(expected, sent()[0].sent);
}

TEST_F(LockKey, DestroyNeedsAKey) {
  EXPECT_EQ(0x3u, data().destroyLockKey());
  EXPECT_EQ(0u, data().createLockKey("Abcdef1!", "", "", 0));
  EXPECT_EQ(0u, data().destroyLockKey());
  // The first destroy is counted too: status 3 came from the firmware, not from a check before
  // sending. Index 2 is thus the successful destroy, which carries no data.
  ASSERT_EQ(3u, sent().size());
  EXPECT_TRUE(sent()[2].sent.empty());
}

}  // namespace ctrl_lock_key_test
