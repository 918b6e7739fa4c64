// The controller's logs and dumps, the miniport driver's records and the lists and logs the
// report commands read afresh.
#include <cstring>

#include "access/dp_params.h"
#include "core/status.h"
#include "data/controller/adapter_data_vki_impl.h"
#include "data/controller/ctrl_request.h"
#include "wire/vki/opcodes.h"

// Reads logs, lists and driver data straight into the caller's memory and sends the small requests
// that switch, clear or trigger them. Most go through sendDcmd, with any selector in the mailbox;
// the PCI record is asked of the driver instead. No reply is kept in the object, so a repeated
// call asks again, and the caller owns each buffer and must size it for the length it passes.
uint32_t AdapterDataVki::readTtyLog(uint32_t offset, uint32_t kind, void *buffer, uint32_t length) {
  // A length of 0 would ask for the opcode's default length, more than the buffer may hold.
  if (buffer == nullptr || length == 0) return kStatusFailure;
  DcmdMailbox mailbox;
  mailbox.setWord(0, offset);
  mailbox.setWord(1, kind);
  return sendDcmd(VX_DCMD_CTRL_TTY_READ, &mailbox, DpBuffer(buffer, length), length);
}

uint32_t AdapterDataVki::getTtyBbuHistory(uint8_t *setting) {
  if (setting == nullptr) return kStatusFailure;
  return sendDcmd(VX_DCMD_CTRL_TTY_BBU_GET, DpBuffer(*setting));
}

// The three settings are three opcodes without data. A value that is neither On nor OffThisBoot
// falls through to the plain off request, so a new enumerator needs its own branch here.
uint32_t AdapterDataVki::setTtyBbuHistory(TtyBbuHistory history) {
  const uint32_t opcode = history == TtyBbuHistory::On            ? VX_DCMD_CTRL_TTY_BBU_ON
                          : history == TtyBbuHistory::OffThisBoot ? VX_DCMD_CTRL_TTY_BBU_OFF_THIS_BOOT
                                                                  : VX_DCMD_CTRL_TTY_BBU_OFF;
  return sendDcmd(opcode, DpBuffer());
}

uint32_t AdapterDataVki::clearTtyLog() { return sendDcmd(VX_DCMD_CTRL_TTY_CLEAR, DpBuffer()); }

uint32_t AdapterDataVki::triggerSnapdump() { return sendDcmd(VX_DCMD_CTRL_SNAPDUMP_TRIGGER, DpBuffer()); }

uint32_t AdapterDataVki::deleteSnapdumps() { return sendDcmd(VX_DCMD_CTRL_SNAPDUMP_DELETE, DpBuffer()); }

uint32_t AdapterDataVki::getDriverPciInfo(VX_DRV_PCI_INFO *info) {
  if (info == nullptr) return kStatusFailure;
  std::memset(info, 0, sizeof *info);
  const uint32_t status = static_cast<uint32_t>(
      ctrl_request::driverCommand(getController(), VX_DRIVER_CTRL_INFO_GET, 0, DpBuffer(*info)));
  // A failed request may have left part of a reply: nothing of it is shown.
  if (status != 0) std::memset(info, 0, sizeof *info);
  return status;
}

// The list comes back as raw bytes and the buffer is not cleared first, so its content counts only
// when the status is 0.
uint32_t AdapterDataVki::readPdList(uint8_t *buffer, uint32_t length) {
  if (buffer == nullptr || length == 0) return kStatusFailure;
  return sendDcmd(VX_DCMD_PD_GET_LIST, DpBuffer(buffer, length), length);
}

uint32_t AdapterDataVki::readLdList(VX_LD_LIST *list) {
  if (list == nullptr) return kStatusFailure;
  std::memset(list, 0, sizeof *list);
  return sendDcmd(VX_DCMD_LD_GET_LIST, DpBuffer(*list), sizeof *list);
}

uint32_t AdapterDataVki::readLdInfo(uint8_t targetId, VX_LD_INFO *info) {
  if (info == nullptr) return kStatusFailure;
  std::memset(info, 0, sizeof *info);
  DcmdMailbox mailbox;
  // The one-byte id fills the whole of word 0: target 5 gives the word 5, with its upper three
  // bytes 0.
  mailbox.setWord(0, targetId);
  return sendDcmd(VX_DCMD_LD_GET_INFO, &mailbox, DpBuffer(*info), sizeof *info);
}

uint32_t AdapterDataVki::readBbmLogList(uint8_t *buffer, uint32_t length) {
  if (buffer == nullptr) return kStatusFailure;
  return sendDcmd(VX_DCMD_LD_BBM_LOG_LIST_GET, DpBuffer(buffer, length));
}

// Reads into the caller's record and leaves the held PHY table alone, so getPhyCount and the
// per-PHY getters do not see what this call brought.
uint32_t AdapterDataVki::readPhyConnections(VX_SAS_PHY_CONNECTIONS *phys) {
  return readRecord("readPhyConnections", VX_DCMD_SAS_CONFIG_GET_PHY_CONNECTIONS, phys);
}
