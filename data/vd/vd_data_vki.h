// VdDataVki: the data object behind one virtual drive of a firmware-frame controller. It reads
// the LD information (VX_DCMD_LD_GET_INFO) on first use and answers the VdData operations from
// its properties and parameters blocks, which live in one of three places: inside the held LD
// information, inside an LD record of a configuration (setLdProperties / setLdParameters, for
// drives built from a configuration), or in two blocks of its own (a drive still to be
// created).
//
// The held LD information is one buffer for the object's whole life: a new read refreshes it
// in place, so the blocks pointing into it stay valid; while properties are being changed
// (propsDirty_) it is not read again, so no change is lost.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "data/vd/vd_geometry.h"
#include "model/vd_data.h"
#include "model/vd_id.h"

class VdDataVki : public VdData {
 public:
  // An existing virtual drive. id: owned.
  VdDataVki(Controller *controller, VdIdVki *id);
  // A virtual drive still to be created (target id 255, sequence number 65535), with the
  // values its blocks start with.
  VdDataVki(Controller *controller, VdIdVki *id, uint8_t prl, uint8_t strip, uint8_t currentCache,
            uint8_t defaultCache, uint8_t encryption, uint8_t powerPolicy);
  ~VdDataVki() override;

#define VD_DATA_DECLARE_OVERRIDE(state, result, name, params, args) result name params override;
  VD_DATA_OPERATIONS(VD_DATA_DECLARE_OVERRIDE)
#undef VD_DATA_DECLARE_OVERRIDE

  // Fetchers: 0 or the request's status; 0xFFFFFFFF without an id or memory.
  uint32_t getVxLdInfo();
  uint32_t getVxLdParameters();
  uint32_t getVxLdProperties();

  // Blocks inside a configuration's LD record (record + 32 and record + 0); not owned.
  void setLdParameters(VX_LD_PARAMS *parameters) { ldParameters_ = parameters; }
  void setLdProperties(VX_LD_PROP *properties) { ldProperties_ = properties; }

  // Whether the firmware validates operations (supported is cleared first); when it does, the
  // allowed-operations word, and on controllers with the extended block that block, are
  // fetched anew. 0, the first failing status, or 0xFFFFFFFF without a RAID manager or adapter.
  uint32_t fetchAllowedOps(uint8_t *supported);

  // Helpers of the virtual-drive row (vd_row.cpp); each answers 0 or the failing query's
  // status in its low byte (a failure never reads 0).
  // The drive-group number of the virtual drive: its disk group's place in the snapshot's
  // list, not counting groups of EPD volumes; 255 when no group holds it.
  uint8_t getDgIndex(uint16_t targetId, uint8_t *index);
  // The RAID level as the row shows it ("5", "10", "00", ...), into 8 bytes.
  uint8_t getRAIDLvl(char *text);
  // The SSD-caching state of a virtual drive ("RW", "R", "-"), into 8 bytes.
  uint8_t getCacheDetails(uint8_t targetId, char *text);
  // The virtual-drive list row, or (foreign) the row of a virtual drive of a foreign
  // configuration, with its "EPD" member.
  uint32_t listRow(json::Object &row, bool foreign);
  uint16_t spanBlockSize();
  uint8_t isSchedCCEnabled(uint8_t *enabled);
  // True when every drive of the virtual drive is of the flash-volume kind (2), and when the
  // parameters cannot be read.
  bool isFlaxoVd();

  // The number of drives the RAID manager lists for the virtual drive.
  uint32_t getNumberOfDrives(uint8_t *count);
  uint32_t getSSCDType(uint8_t *type);
  bool isSscdR1EC();

  // Sends an operation's opcode with the LD reference and the flag in mailbox byte 4, no data.
  uint32_t startVdOperations(uint32_t opcode, uint8_t flag);

  const VdIdVki *vdId() const { return vdId_; }
  uint8_t targetId() const;
  bool isToBeCreated() const;
  const VX_LD_INFO *heldLdInfo() const { return ldInfo_.get(); }
  // The drive's GUID text from the controller's GUID list, empty when not known.
  std::string guidOfDrive();

 protected:
  // Property setters (built with the update protocol) mark the block changed.
  void markPropsDirty() { propsDirty_ = 1; }

 private:
  // The members of the list row (vd_row.cpp), which read the blocks as they stand at each.
  struct ListRowRun;

  // Reads the first sectors (and a GPT behind a protective MBR) into hasBootPartition_ and
  // hasUserPartition_: 0, or the status of what could not be read.
  uint32_t scanPartitions();
  uint32_t needProperties();
  uint32_t needParameters();
  uint32_t spanShapes(VdSpanShape *shapes, uint8_t depth, bool arrayDrives);
  uint32_t listDrives(ArrayList<PhysicalDevice *> *list);
  bool pointsIntoLdInfo(const void *block) const;
  // The LD reference of the mailbox's first word: target id, 0, sequence number.
  uint32_t ldReference() const;
  // Sends a request without data carrying the LD reference and the flag in byte 4.
  uint32_t sendLdRequest(uint32_t opcode, uint8_t flag);

  uint8_t hasBootPartition_ = 0;
  uint8_t hasUserPartition_ = 0;
  uint8_t keepLdInfo_ = 0;
  uint8_t propsDirty_ = 0;
  // The properties as the controller last took them (beginUpdate, a successful endUpdate).
  VX_LD_PROP committedProps_ = {};
  bool committedHeld_ = false;
  VX_LD_PROP *ldProperties_ = nullptr;
  VX_LD_PARAMS *ldParameters_ = nullptr;
  std::unique_ptr<VX_LD_INFO> ldInfo_;
  uint32_t allowedOps_ = 0;
  uint8_t extAllowedOps_[8] = {};
  ArrayList<Span *> *spanList_ = nullptr;
  VdIdVki *vdId_;
  std::unique_ptr<VX_LD_PROP> ownProperties_;
  std::unique_ptr<VX_LD_PARAMS> ownParameters_;
  char name_[16] = {};
};
