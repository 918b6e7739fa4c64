// The images a controller takes: its own flash session, the battery gauge's and the board's
// VPD, and the firmware downloads of its drives and enclosures.
#include "access/dp_params.h"
#include "core/status.h"
#include "data/controller/adapter_data_vki_impl.h"
#include "wire/vki/opcodes.h"

namespace {

// Packs the few arguments of each request into a mailbox and hands the image or record over as the
// data buffer of one sendDcmd call. A flash session is a run of such calls made by the caller:
// openFlash with the whole size, downloadFlashChunk for each piece, flashDownloaded, then
// closeFlash. The methods neither check that order nor keep state between calls, and the status of
// sendDcmd goes back unchanged.
DcmdMailbox firstWord(uint32_t word) {
  DcmdMailbox mailbox;
  mailbox.setWord(0, word);
  return mailbox;
}

}  // namespace

uint32_t AdapterDataVki::openFlash(uint32_t size) {
  DcmdMailbox mailbox = firstWord(size);
  return sendDcmd(VX_DCMD_CTRL_FLASH_FW_OPEN, &mailbox, DpBuffer(), 0);
}

uint32_t AdapterDataVki::downloadFlashChunk(uint32_t offset, uint8_t *data, uint32_t length) {
  if (data == nullptr) return kStatusFailure;
  // The caller moves the offset on: an image of 100000 bytes cut into pieces of 32768 goes out at
  // 0, 32768, 65536 and 98304, the last piece being 1696 bytes long.
  DcmdMailbox mailbox = firstWord(offset);
  return sendDcmd(VX_DCMD_CTRL_FLASH_FW_DOWNLOAD, &mailbox, DpBuffer(data, length), length);
}

uint32_t AdapterDataVki::flashDownloaded(uint8_t online, uint8_t mode, uint8_t target) {
  DcmdMailbox mailbox;
  mailbox.setByte(0, online);
  mailbox.setByte(1, mode);
  mailbox.setByte(2, target);
  return sendDcmd(VX_DCMD_CTRL_FLASH_FW_FLASH, &mailbox, DpBuffer(), 0);
}

uint32_t AdapterDataVki::closeFlash() { return sendDcmd(VX_DCMD_CTRL_FLASH_FW_CLOSE, DpBuffer()); }

uint32_t AdapterDataVki::writeGasGaugeVpd(uint8_t *data, uint32_t total, uint32_t vpdLength) {
  if (data == nullptr || total == 0) return kStatusFailure;
  // The gauge's EEPROM page (bytes 0 to 2), the VPD's length in word 2.
  DcmdMailbox mailbox;
  mailbox.setByte(0, 5);
  mailbox.setByte(1, 0x52);
  mailbox.setByte(2, 1);
  // Sent beside total, which sizes the transfer; the two are not compared here, so the caller
  // answers for both.
  mailbox.setWord(2, vpdLength);
  return sendDcmd(VX_DCMD_CTRL_GG_EEPROM_SET, &mailbox, DpBuffer(data, total), total);
}

uint32_t AdapterDataVki::readVpd(uint8_t region, uint8_t *image, uint32_t length) {
  if (image == nullptr || length == 0) return kStatusFailure;
  DcmdMailbox mailbox = firstWord(region);
  return sendDcmd(VX_DCMD_CTRL_VPD_GET, &mailbox, DpBuffer(image, length), length);
}

uint32_t AdapterDataVki::prepareDeviceFwDownload(uint16_t deviceId, uint8_t *record,
                                                 uint32_t length) {
  if (record == nullptr || length == 0) return kStatusFailure;
  DcmdMailbox mailbox;
  mailbox.setByte(0, static_cast<uint8_t>(deviceId));
  // The id goes low byte first: 0x0123 gives byte 0 = 0x23 and byte 1 = 0x01.
  mailbox.setByte(1, static_cast<uint8_t>(deviceId >> 8));
  return sendDcmd(VX_DCMD_CTRL_DEV_FW_DOWNLOAD, &mailbox, DpBuffer(record, length), length);
}

uint32_t AdapterDataVki::prepareParallelFwDownload(uint8_t force, uint8_t *record,
                                                   uint32_t length) {
  if (record == nullptr || length == 0) return kStatusFailure;
  DcmdMailbox mailbox;
  mailbox.setByte(0, 1);
  // Shares its opcode with prepareDeviceFwDownload, where bytes 0 and 1 are the device id. Byte 0
  // = 1 alone would read there as device 1, so byte 2 is what sets this request apart.
  mailbox.setByte(2, 1);
  mailbox.setByte(3, force != 0 ? 1 : 0);
  return sendDcmd(VX_DCMD_CTRL_DEV_FW_DOWNLOAD, &mailbox, DpBuffer(record, length), length);
}

uint32_t AdapterDataVki::setDeviceFwOffline(uint8_t flag) {
  DcmdMailbox mailbox;
  mailbox.setByte(0, flag);
  return sendDcmd(VX_DCMD_CTRL_DEV_FW_OFFLINE_ENABLE, &mailbox, DpBuffer(), 0);
}

uint32_t AdapterDataVki::readDeviceFwDownloadStatus(uint8_t *record, uint32_t length) {
  if (record == nullptr || length == 0) return kStatusFailure;
  return sendDcmd(VX_DCMD_CTRL_DEV_FW_DOWNLOAD_STATUS, DpBuffer(record, length), length);
}
