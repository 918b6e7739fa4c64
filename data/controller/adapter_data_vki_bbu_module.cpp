// The battery module's own requests: sleep and seal, the mode list, the component pages and
// the gas gauge's EEPROM. Nothing here is held: every call asks the controller.
#include <cstring>

#include "access/dp_params.h"
#include "core/status.h"
#include "data/controller/adapter_data_vki_impl.h"
#include "data/controller/ctrl_request.h"
#include "wire/vki/opcodes.h"

namespace {

// The gas gauge's EEPROM word read: mailbox byte 0 selects it, bytes 4-5 the offset, bytes
// 8-11 the byte count; the reply is always 9 bytes, the word in bytes 7-8.
constexpr uint8_t kEepromWordRead = 1;
constexpr uint32_t kEepromReplySize = 9;
constexpr size_t kEepromWordAt = 7;

}  // namespace

uint32_t AdapterDataVki::bbuSleep() {
  CTRL_ENTER("bbuSleep");
  return sendDcmd(VX_DCMD_BBU_SLEEP, DpBuffer(), 0);
}

uint32_t AdapterDataVki::bbuSeal() {
  CTRL_ENTER("bbuSeal");
  return sendDcmd(VX_DCMD_BBU_SEAL, DpBuffer(), 0);
}

uint32_t AdapterDataVki::readBbuModeHead(VX_BBU_MODES *head) {
  return readRecord("readBbuModeHead", VX_DCMD_BBU_MODES_GET, head);
}

uint32_t AdapterDataVki::readBbuModeList(uint8_t *list, uint32_t size) {
  return readSized("readBbuModeList", VX_DCMD_BBU_MODES_GET, list, size);
}

uint32_t AdapterDataVki::readBbuModeData(uint8_t page, VX_BBU_MODE_DATA *record) {
  CTRL_ENTER("readBbuModeData");
  if (record == nullptr) return kStatusFailure;
  std::memset(record, 0, sizeof *record);
  DcmdMailbox mailbox;
  mailbox.setByte(0, page);
  return sendDcmd(VX_DCMD_BBU_MODE_DATA_GET, &mailbox, DpBuffer(*record), sizeof *record);
}

uint32_t AdapterDataVki::readGasGaugeWord(uint16_t offset, int32_t count, uint16_t *word) {
  CTRL_ENTER("readGasGaugeWord");
  if (word == nullptr) return kStatusFailure;
  DcmdMailbox mailbox;
  mailbox.setByte(0, kEepromWordRead);
  mailbox.setWord(1, offset);
  mailbox.setWord(2, static_cast<uint32_t>(count));
  // Always 9 bytes: the count asked for goes to the firmware, never into the buffer size.
  uint8_t reply[kEepromReplySize] = {};
  const uint32_t status = static_cast<uint32_t>(ctrl_request::privateDcmd(
      getController(), VX_DCMD_CTRL_GG_EEPROM_GET, mailbox.bytes, DpBuffer(reply), sizeof reply));
  if (status != 0) return status;
  *word = static_cast<uint16_t>(reply[kEepromWordAt] | reply[kEepromWordAt + 1] << 8);
  return 0;
}

uint32_t AdapterDataVki::readGasGaugeTable(VX_GG_EEPROM_PRIVATE_TABLE *table) {
  CTRL_ENTER("readGasGaugeTable");
  if (table == nullptr) return kStatusFailure;
  std::memset(table, 0, sizeof *table);
  DcmdMailbox mailbox;
  mailbox.setByte(0, kGgEepromPrivateTable);
  mailbox.setWord(2, kGgEepromPrivateTableBytes);
  return sendDcmd(VX_DCMD_CTRL_GG_EEPROM_GET, &mailbox, DpBuffer(*table), sizeof *table);
}
