// ShowEpdInfoCp: the show verb on JBOD drives and EPD volumes of the firmware-frame RAID
// controllers (single drives the controller presents as logical drives):
//
//   /cx/jbodx show           the table of the drives behind the volumes and its legend
//   /cx/jbodx show all       the full report of each
//   /cx/jbodx show unmap     the unmap setting of each
//
// Each drive handled or refused gets a row in "Detailed Status"; a refused or failed drive
// fails the command.
#pragma once

#include <cstdint>

#include "core/list.h"
#include "dispatch/root_cp.h"

class CmdObject;
class CpController;

class ShowEpdInfoCp : public VWCliRootCp {
 public:
  ShowEpdInfoCp() {}
  ~ShowEpdInfoCp() override {}

  // A new processor for the firmware-frame RAID controllers (kind 7), else null.
  static ShowEpdInfoCp *create(uint16_t kind);
  // The command-processor id of the view (79); the caller deletes the list.
  static ArrayList<unsigned short> *getSubTokenIdList();

  int32_t process(CpController *controller, CmdObject *command) override;
};
