// Controller actions: requests that make the controller do something at once.
#include "core/json.h"
#include "data/controller/adapter_data_vki.h"
#include "data/controller/adapter_data_vki_impl.h"
#include "wire/vki/ctrl_flash.h"
#include "wire/vki/ctrl_mfc.h"
#include "wire/vki/ctrl_ssc_flush.h"
#include "wire/vki/opcodes.h"

// Sends one request per action and returns the controller's status, with trace lines around it.
// Selectors travel in the mailbox, and replies land in a zeroed local record from which the
// caller's outputs are filled only on success. Most actions leave the object's state alone;
// setting the SAS address may go through the held manufacturing defaults, which must be fetched
// first.
uint32_t AdapterDataVki::flushCache() {
  CTRL_ENTER("flushCache");
  DcmdMailbox mailbox;
  mailbox.setWord(0, VX_CACHE_FLUSH_CTRL_AND_DISKS);
  const uint32_t status = sendDcmd(VX_DCMD_CTRL_CACHE_FLUSH, &mailbox, DpBuffer(), 0);
  CTRL_EXIT_RC("flushCache", status);
  return status;
}

uint32_t AdapterDataVki::clearPreservedCacheData(uint8_t targetId) {
  CTRL_ENTER("clearPreservedCacheData");
  DcmdMailbox mailbox;
  mailbox.setByte(0, targetId);
  mailbox.setByte(1, 1);
  const uint32_t status = sendDcmd(VX_DCMD_LD_PRESERVED_CACHE_CLEAR, &mailbox, DpBuffer(), 0);
  CTRL_EXIT_RC("clearPreservedCacheData", status);
  return status;
}

// Restart (mailbox byte 1; byte 0, the shutdown, stays 0).
uint32_t AdapterDataVki::adpRestart(uint8_t restart) {
  CTRL_ENTER("adpRestart");
  // Restart and shutdown share one opcode and differ only in the mailbox byte they fill, so
  // setting the wrong byte here would ask for the other action.
  DcmdMailbox mailbox;
  mailbox.setByte(1, restart);
  const uint32_t status = sendDcmd(VX_DCMD_CTRL_SHUTDOWN, &mailbox, DpBuffer(), 0);
  appLog(AppLogLevel::INFO, "Exiting AdapterDataVki::adpRestart retCode = %u", status);
  return status;
}

// Shutdown (mailbox byte 0; byte 1, the restart, stays 0).
uint32_t AdapterDataVki::adpShutDown(uint8_t shutdown) {
  CTRL_ENTER("adpShutDown");
  DcmdMailbox mailbox;
  mailbox.setByte(0, shutdown);
  const uint32_t status = sendDcmd(VX_DCMD_CTRL_SHUTDOWN, &mailbox, DpBuffer(), 0);
  CTRL_EXIT_RC("adpShutDown", status);
  return status;
}

uint32_t AdapterDataVki::adpFlashErase(uint64_t *badBlocks, uint8_t erase, uint64_t *flashSize) {
  // With erase 0 nothing is erased: the same two outputs are filled by queryCacheFlash instead.
  if (erase == 0) {
    const uint32_t status = queryCacheFlash(badBlocks, flashSize);
    CTRL_EXIT_RC("adpFlashErase", status);
    return status;
  }
  CTRL_ENTER("adpFlashErase");
  VX_FLASH_ERASE_INFO reply = {};
  DcmdMailbox mailbox;  // byte 0 = 0: the erase itself
  const uint32_t status = sendDcmd(VX_DCMD_CTRL_FLASH_ERASE, &mailbox, DpBuffer(reply), 0);
  // After a failed erase the caller's values stay as they were. Either pointer may be null when
  // only the other figure is wanted.
  if (status == 0) {
    if (badBlocks != nullptr) *badBlocks = reply.bad_block_count;
    if (flashSize != nullptr) *flashSize = reply.flash_size_kb;
  }
  CTRL_EXIT_RC("adpFlashErase", status);
  return status;
}

uint32_t AdapterDataVki::adpBBUTest() {
  CTRL_ENTER("adpBBUTest");
  if (!haveVkiProvider()) return kStatusFailure;
  const uint32_t status = sendDcmd(VX_DCMD_CTRL_BBU_TEST, DpBuffer(), 0);
  CTRL_EXIT_RC("adpBBUTest", status);
  return status;
}

uint32_t AdapterDataVki::adpSetSASAdd(uint64_t sasAddress, uint8_t gen2) {
  CTRL_ENTER("adpSetSASAdd");
  // A nonzero gen2 sends the address alone in the mailbox; otherwise the whole defaults record is
  // written back with the new address in it.
  if (gen2 != 0) {
    appLog(AppLogLevel::INFO, "AdapterDataVki::adpSetSASAdd - isGen2Adapter");
    DcmdMailbox mailbox;
    // High half first: 0x5000000000000010 gives word 0 = 0x50000000 and word 1 = 0x10. The held
    // defaults are not touched on this path.
    mailbox.setWord(0, static_cast<uint32_t>(sasAddress >> 32));
    mailbox.setWord(1, static_cast<uint32_t>(sasAddress));
    const uint32_t status = sendDcmd(VX_DCMD_CTRL_MFC_SAS_ADDRESS_SET, &mailbox, DpBuffer(), 0);
    if (status != 0) return status;
    appLog(AppLogLevel::INFO, "Exiting AdapterDataVki::adpSetSASAdd, retCode = %d", 0);
    return 0;
  }
  // The record must be there before the address is changed, because all its other fields are sent
  // back to the controller with it.
  uint32_t status = getMFCdata();
  if (status != 0) return status;
  if (!mfcDefaults_.held()) return kStatusFailure;
  // The held defaults keep the new address only once the controller took it.
  const uint64_t before = mfcDefaults_->sas_address;
  mfcDefaults_->sas_address = sasAddress;
  status = sendDcmd(VX_DCMD_CTRL_MFC_DEFAULTS_SET, DpBuffer(*mfcDefaults_.get()), 0);
  if (status != 0) mfcDefaults_->sas_address = before;
  CTRL_EXIT_RC("adpSetSASAdd", status);
  return status;
}

uint32_t AdapterDataVki::downgrade() {
  CTRL_ENTER("downgrade");
  const uint32_t status = sendDcmd(VX_DCMD_CTRL_DOWNGRADE, DpBuffer(), 0);
  CTRL_EXIT_RC("downgrade", status);
  return status;
}

uint32_t AdapterDataVki::setfactoryDefaults() {
  CTRL_ENTER("setfactoryDefaults");
  const uint32_t status = sendDcmd(VX_DCMD_CTRL_FACTORY_DEFAULTS, DpBuffer(), 0);
  CTRL_EXIT_RC("setfactoryDefaults", status);
  return status;
}

uint32_t AdapterDataVki::sscForceFlush(uint8_t all, uint16_t value) {
  CTRL_ENTER("sscForceFlush");
  DcmdMailbox mailbox;
  // Uses the opcode of flushCache, but fills single bytes: byte 0 the scope, byte 1 the value.
  mailbox.setByte(0, all != 0 ? VX_CACHE_FLUSH_ALL : VX_CACHE_FLUSH_SSC);
  // Only the low byte is sent: 300 (0x012C) would go out as 44 (0x2C), so callers must stay within
  // 0 to 255.
  mailbox.setByte(1, static_cast<uint8_t>(value));
  const uint32_t status = sendDcmd(VX_DCMD_CTRL_CACHE_FLUSH, &mailbox, DpBuffer(), 0);
  CTRL_EXIT_RC("sscForceFlush", status);
  return status;
}

uint32_t AdapterDataVki::showSSCDFlush(json::Array *results) {
  CTRL_ENTER("showSSCDFlush");
  VX_SSC_FLUSH_STATUS reply = {};
  const uint32_t status = sendDcmd(VX_DCMD_CTRL_SSC_FLUSH_STATUS, DpBuffer(reply), 0);
  if (status != 0) return status;
  // A null array still sends the request and returns its status. Otherwise one row is added after
  // those already in the array, and a failed request adds none.
  if (results != nullptr) {
    json::Object row;
    row["ForceFlushCount"] = json::UInt64(reply.force_flush_count, json::FORMAT_INTEGER);
    row["CurrentDirtyWindows"] = json::UInt64(reply.current_dirty_windows, json::FORMAT_INTEGER);
    results->Insert(json::UnknownElement(row));
  }
  CTRL_EXIT("showSSCDFlush");
  return 0;
}
