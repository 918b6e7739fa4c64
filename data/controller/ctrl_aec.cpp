// AEC controls: one DCMD whose mailbox word 0 names the operation, and the settings read.
#include <cstring>

#include "data/controller/adapter_data_vki.h"
#include "data/controller/adapter_data_vki_impl.h"
#include "wire/vki/opcodes.h"

namespace {

// Switches AEC through a single set request: sendAec puts the operation in word 0 and its
// arguments in words 1 and 2, and the public methods only choose these. The two mask changes go
// through changeAecMask, which also compares the mask left in the mailbox after the call. The
// settings come from a separate read, and nothing is held in the object.
enum AecOperation : uint32_t {
  kAecDisable = 0,
  kAecStop = 1,
  kAecStart = 2,
  kAecCaptureMode = 3,
  kAecFilterMask = 4,
  kAecClearMask = 5,
};

constexpr uint32_t kAecSettingsSize = 40;

}  // namespace

uint32_t AdapterDataVki::sendAec(uint32_t operation, uint32_t word1, uint32_t word2,
                                 uint32_t *echoedWord2) {
  DcmdMailbox mailbox;
  mailbox.setWord(0, operation);
  mailbox.setWord(1, word1);
  mailbox.setWord(2, word2);
  const uint32_t status = sendDcmd(VX_DCMD_CTRL_AEC_SET, &mailbox, DpBuffer(), 0);
  // The word is taken from the mailbox that was sent, so it is still the caller's own value unless
  // sendDcmd changed it. It is stored even after a failure; the caller must look at the status
  // first.
  if (echoedWord2 != nullptr) *echoedWord2 = mailbox.word(2);
  return status;
}

uint32_t AdapterDataVki::disableAEC() {
  CTRL_ENTER("disableAEC");
  return sendAec(kAecDisable, 0, 0, nullptr);
}

uint32_t AdapterDataVki::stopAEC() {
  CTRL_ENTER("stopAEC");
  return sendAec(kAecStop, 0, 0, nullptr);
}

uint32_t AdapterDataVki::startAEC(uint32_t value) {
  CTRL_ENTER("startAEC");
  return sendAec(kAecStart, value, 0, nullptr);
}

uint32_t AdapterDataVki::setAECCaptureMode(uint8_t mode) {
  CTRL_ENTER("setAECCaptureMode");
  return sendAec(kAecCaptureMode, mode, 0, nullptr);
}

// The controller answers the mask it took in word 2: another one is a failure.
uint32_t AdapterDataVki::changeAecMask(const char *name, uint32_t operation, int32_t mask,
                                       uint8_t value) {
  CTRL_ENTER(name);
  uint32_t echoed = 0;
  const uint32_t status = sendAec(operation, value, static_cast<uint32_t>(mask), &echoed);
  CTRL_EXIT(name);
  if (status != 0) return status;
  // Status 0 is not enough: with mask 6 sent and 2 found in word 2, the call fails. Comparing as
  // unsigned lets a negative mask match too, -1 being 0xFFFFFFFF on both sides.
  return echoed == static_cast<uint32_t>(mask) ? 0 : kStatusFailure;
}

uint32_t AdapterDataVki::filterAECMask(int32_t mask, uint8_t value) {
  return changeAecMask("filterAECMask", kAecFilterMask, mask, value);
}

uint32_t AdapterDataVki::clearAECMask(int32_t mask, uint8_t value) {
  return changeAecMask("clearAECMask", kAecClearMask, mask, value);
}

uint32_t AdapterDataVki::showAECSettings(uint8_t *settings40) {
  CTRL_ENTER("showAECSettings");
  if (settings40 == nullptr) return kStatusFailure;
  // The caller must give at least 40 bytes, since that many are cleared before the request is even
  // sent.
  std::memset(settings40, 0, kAecSettingsSize);
  return sendDcmd(VX_DCMD_CTRL_AEC_SETTINGS_GET, DpBuffer(settings40, kAecSettingsSize), 0);
}
