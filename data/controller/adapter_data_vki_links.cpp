// The PHY table, the PCIe link configuration and the lanes' speed, read afresh or written;
// nothing here is held. Also the two request shapes these and the battery module's share.
#include <cstring>

#include "access/dp_params.h"
#include "core/status.h"
#include "data/controller/adapter_data_vki_impl.h"
#include "wire/vki/opcodes.h"

uint32_t AdapterDataVki::readPcieLinkConfigHead(VX_PCIE_LINK_CONFIG *head) {
  return readRecord("readPcieLinkConfigHead", VX_DCMD_PCIE_LINK_CONFIG_GET, head);
}

uint32_t AdapterDataVki::readPcieLinkConfig(uint8_t *reply, uint32_t size) {
  return readSized("readPcieLinkConfig", VX_DCMD_PCIE_LINK_CONFIG_GET, reply, size);
}

uint32_t AdapterDataVki::setPcieLinkConfig(uint8_t pcieSwitch, uint8_t configId) {
  return sendTwoBytes("setPcieLinkConfig", VX_DCMD_PCIE_LINK_CONFIG_SET, pcieSwitch, configId);
}

uint32_t AdapterDataVki::setPcieLaneSpeed(uint8_t lane, uint8_t speed) {
  return sendTwoBytes("setPcieLaneSpeed", VX_DCMD_PCIE_SET_LANE_SPEED, lane, speed);
}

uint32_t AdapterDataVki::readSized(const char *name, uint32_t opcode, uint8_t *buffer,
                                   uint32_t size) {
  CTRL_ENTER(name);
  if (buffer == nullptr || size == 0) return kStatusFailure;
  std::memset(buffer, 0, size);
  return sendDcmd(opcode, DpBuffer(buffer, size), size);
}

uint32_t AdapterDataVki::sendTwoBytes(const char *name, uint32_t opcode, uint8_t byte0,
                                      uint8_t byte1) {
  CTRL_ENTER(name);
  DcmdMailbox mailbox;
  mailbox.setByte(0, byte0);
  mailbox.setByte(1, byte1);
  return sendDcmd(opcode, &mailbox, DpBuffer(), 0);
}
