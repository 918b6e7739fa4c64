// The VKI requests: direct commands (DCMD), their private variant, driver commands, SCSI, SATA
// and NVMe pass-through and SMP. Each builds its frame once, in its constructor.
#pragma once

#include <cstdint>

#include "access/dp_params.h"

// Direct command: opcode, 12-byte mailbox and one data buffer. Data length, direction and the
// forced mailbox byte come from the opcode table (wire/vki/opcodes.h); a data length of 0
// asks for the opcode's default. Nearly every caller gives timeout 0 and control code 0.
class DcmdVkiDpParams : public VkiDpParams {
 public:
  DcmdVkiDpParams(uint32_t opcode, uint32_t mbox0, uint32_t mbox1, uint32_t mbox2, DpBuffer data,
                  uint32_t dataLength, uint16_t timeout, uint32_t controlCode);
  // mailbox: 12 bytes, or null for an empty mailbox.
  DcmdVkiDpParams(uint32_t opcode, const uint8_t *mailbox, DpBuffer data, uint32_t dataLength,
                  uint16_t timeout, uint32_t controlCode);

  DpType getType() const override { return DP_DCMD; }
  void buildFrame() override;
  uint32_t getDataLength() const override;
  uint16_t getFlags() const override;
  uint32_t getControlCode() const override { return controlCode_; }
  uint16_t getTimeout() override { return timeout_; }
  virtual void applyMboxRules();

  uint32_t getOpcode() const { return opcode_; }
  uint32_t getMboxWord0() const { return mboxWord(0); }
  uint32_t getMboxWord1() const { return mboxWord(1); }
  uint32_t getMboxWord2() const { return mboxWord(2); }
  const uint8_t *getMbox() const { return mbox_; }
  // The mailbox as the completed request came back (the firmware may answer in it); the
  // mailbox sent until an answer arrives.
  const uint8_t *getAnsweredMbox() const { return answeredMbox_; }
  void setAnsweredMbox(const uint8_t *bytes);
  uint16_t getFrameTimeout() const { return 0; }

 protected:
  uint32_t callerDataLength() const { return dataLength_; }
  uint8_t mbox_[12];
  uint8_t answeredMbox_[12] = {};

 private:
  void construct();
  uint32_t mboxWord(int i) const;

  uint32_t opcode_;
  uint32_t dataLength_;
  uint16_t timeout_;
  uint32_t controlCode_;
};

// Direct command whose data length and direction come from the private table. The frame's
// flags word keeps the main table's value; the transport moves data by this class's flags.
class DcmdVkiDpPrvParams : public DcmdVkiDpParams {
 public:
  DcmdVkiDpPrvParams(uint32_t opcode, uint32_t mbox0, uint32_t mbox1, uint32_t mbox2,
                     DpBuffer data, uint32_t dataLength, uint16_t timeout, uint32_t controlCode);
  DcmdVkiDpPrvParams(uint32_t opcode, const uint8_t *mailbox, DpBuffer data, uint32_t dataLength,
                     uint16_t timeout, uint32_t controlCode);

  uint32_t getDataLength() const override;
  uint16_t getFlags() const override;
  void applyMboxRules() override;

 private:
  void rewriteLengths();
};

// SCSI command to a virtual drive (frame command 3, target id) or a drive (4, device id).
class DcdbVkiDpParams : public VkiDpParams {
 public:
  DcdbVkiDpParams(uint32_t frameCmd, uint8_t targetId, uint8_t lun, uint8_t cdbLength,
                  const uint8_t *cdb, uint32_t dataLength, DpBuffer data, uint8_t direction,
                  uint8_t senseLength, void *senseBuffer, uint16_t timeout, uint32_t controlCode);

  DpType getType() const override { return DP_DCDB; }
  void buildFrame() override;
  uint32_t getDataLength() const override { return dataLength_; }
  uint16_t getFlags() const override { return flags_; }
  uint32_t getControlCode() const override { return controlCode_; }
  uint16_t getTimeout() override { return timeout_; }

  uint8_t getTargetId() const { return targetId_; }
  uint8_t getCdbLength() const { return cdbLength_; }
  const uint8_t *getCdb() const { return cdb_; }
  uint8_t getSenseLength() const { return senseLength_; }
  void *getSenseBuffer() const { return senseBuffer_; }

 private:
  uint8_t targetId_;
  uint8_t lun_;
  uint8_t senseLength_;
  void *senseBuffer_;
  uint32_t dataLength_;
  uint16_t flags_;
  uint8_t cdbLength_;
  uint8_t cdb_[16];
  uint16_t timeout_;
  uint32_t controlCode_;
};

// Driver command (0xF00xxxxx), answered by the miniport driver. Its control code is the code
// with the low 16 bits cleared and its timeout always 180 seconds.
class DriverVkiDPParams : public VkiDpParams {
 public:
  DriverVkiDPParams(uint32_t code, uint32_t mbox0, uint32_t mbox1, uint32_t mbox2, DpBuffer data,
                    uint32_t dataLength, uint16_t timeout, uint32_t controlCode);
  DriverVkiDPParams(uint32_t code, const uint8_t *mailbox, DpBuffer data, uint32_t dataLength,
                    uint16_t timeout, uint32_t controlCode);

  DpType getType() const override { return DP_DRIVER_CMD; }
  void buildFrame() override;
  uint32_t getDataLength() const override;
  uint16_t getFlags() const override;
  uint32_t getControlCode() const override { return code_ & 0xFFFF0000u; }
  uint16_t getTimeout() override { return 180; }

  uint32_t getCode() const { return code_; }

 private:
  uint32_t code_;
  uint8_t mbox_[12];
  uint32_t dataLength_;
  uint16_t timeout_;      // kept, not used
  uint32_t controlCode_;  // kept, not used
};

// SATA pass-through with a FIS of at most 20 bytes (frame command 8).
class StpVkiDpParams : public VkiDpParams {
 public:
  StpVkiDpParams(uint32_t frameCmd, uint8_t targetId, uint8_t secondByte, const uint8_t *fis,
                 uint32_t fisLength, DpBuffer replyFis, uint32_t dataLength, DpBuffer data,
                 uint8_t direction, uint32_t stpParam, uint8_t senseLength, void *senseBuffer,
                 uint16_t timeout, uint32_t controlCode);

  DpType getType() const override { return DP_STP; }
  void buildFrame() override;
  uint32_t getDataLength() const override { return dataLength_; }
  uint16_t getFlags() const override { return flags_; }
  uint32_t getControlCode() const override { return controlCode_; }
  uint16_t getTimeout() override { return timeout_; }

  uint32_t getStpParam() const { return stpParam_; }
  DpBuffer getFisReplyBuffer() const { return replyFis_; }
  uint32_t getFisLength() const { return fisLength_; }
  uint8_t getSenseLength() const { return senseLength_; }

 private:
  uint8_t targetId_;
  uint8_t secondByte_; // kept, not sent
  uint8_t senseLength_;
  void *senseBuffer_;
  uint32_t dataLength_;
  uint16_t flags_;
  uint32_t fisLength_;
  DpBuffer replyFis_;
  uint8_t fis_[20];
  uint16_t timeout_;
  uint32_t controlCode_;
  uint32_t stpParam_;
};

// SMP request to an expander (frame command 7). The request buffer is also the request's data
// buffer; the data length is the response length. The timeout is always 180 seconds.
class SMPVkiDpParams : public VkiDpParams {
 public:
  SMPVkiDpParams(uint32_t frameCmd, uint64_t sasAddress, uint8_t direction, DpBuffer request,
                 DpBuffer response, uint32_t requestLength, uint32_t responseLength,
                 uint8_t smpFunction, uint8_t smpFrameType, uint8_t thirdByte, uint16_t timeout,
                 uint32_t controlCode);

  DpType getType() const override { return DP_SMP; }
  void buildFrame() override;
  uint32_t getDataLength() const override { return responseLength_; }
  uint16_t getFlags() const override { return flags_; }
  uint32_t getControlCode() const override { return controlCode_; }
  uint16_t getTimeout() override;

  uint64_t getSasAddress() const { return sasAddress_; }
  uint32_t getRequestLength() const { return requestLength_; }
  uint32_t getResponseLength() const { return responseLength_; }
  DpBuffer getRequestBuffer() const { return getData(); }
  DpBuffer getResponseBuffer() const { return response_; }

 private:
  uint16_t timeout_;
  uint64_t sasAddress_;
  uint32_t requestLength_;
  uint32_t responseLength_;
  DpBuffer response_;
  uint32_t controlCode_;
  uint8_t smpFunction_;  // kept, not sent: the request itself begins with frame type and
  uint8_t smpFrameType_; // function code
  uint8_t thirdByte_;
  uint16_t flags_;
};

class Controller;

// One SMP request (frame command 7, direction 3) to the expander at the SAS address: the
// request frame (frame type at byte 0, function at byte 1) and a response area of
// responseLength bytes, zeroed first. The transport or firmware status, unchanged.
uint32_t sendSmpRequest(Controller *controller, uint64_t sasAddress, uint8_t *request,
                        uint32_t requestLength, uint8_t *response, uint32_t responseLength);

// NVMe pass-through (frame command 9). The frame always states a 212-byte command block.
class NvmeVkiDpParams : public VkiDpParams {
 public:
  NvmeVkiDpParams(uint32_t frameCmd, uint8_t targetId, uint8_t commandLength, DpBuffer command,
                  uint32_t dataLength, DpBuffer data, uint8_t direction, uint16_t nvmeParam,
                  uint8_t byte, void *pointer, uint16_t timeout, uint32_t controlCode);

  DpType getType() const override { return DP_NVME; }
  void buildFrame() override;
  uint32_t getDataLength() const override { return dataLength_; }
  uint16_t getFlags() const override { return flags_; }
  uint32_t getControlCode() const override { return controlCode_; }
  uint16_t getTimeout() override { return timeout_; }

  uint32_t getCommandLength() const { return commandLength_; }
  DpBuffer getCommand() const { return command_; }
  uint16_t getNvmeParam() const { return nvmeParam_; }

 private:
  uint8_t targetId_;
  uint8_t byte_;     // kept, not sent
  void *pointer_;    // kept, not sent
  uint32_t commandLength_;
  uint32_t dataLength_;
  uint16_t nvmeParam_;
  uint16_t flags_;
  DpBuffer command_;
  uint16_t timeout_;
  uint32_t controlCode_;
};
