// A scripted adapter of the in-house library for the IT layer's and the IT processors' tests:
// its drive list and drive records, its configuration pages, the drives' INQUIRY, ATA identify
// and NVMe identify data, its firmware image and driver record. Installed as the `more` hook
// of a fake library copy (tests/support/fake_library.h); every block stays in the copy's list.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "access/tl_link.h"
#include "wire/vki/ctrl_prop.h"
#include "wire/vki/vx_ctrl_info.h"
#include "wire/vki/vx_driver_info.h"
#include "wire/vki/vx_encl_list.h"
#include "wire/vki/vx_pd_info.h"
#include "wire/vki/vx_pd_list.h"

namespace it_support {

struct Drive {
  VX_PD_ADDRESS address = {};
  VX_PD_INFO info = {};
  uint32_t infoStatus = 0;
  int infoReads = 0;          // controller information reads so far
  int infoFailFrom = -1;      // from this read on (counted from 0) the read answers infoStatus
  std::vector<uint8_t> inquiry;       // what the standard INQUIRY answers
  std::vector<uint8_t> ataIdentify;   // the ATA IDENTIFY DEVICE data
  std::vector<uint8_t> nvmeIdentify;  // the NVMe Identify Controller data
  std::vector<uint8_t> serialPage;    // VPD page 0x80
  std::vector<uint8_t> identificationPage;  // VPD page 0x83
  uint32_t nvmeStatus = 0;
  uint8_t scsiStatus = 0;             // the SCSI status every pass-through answers
};

// A page by (type, number) of an ordinary page or (0x0F, ext type << 8 | number).
using PageKey = std::pair<uint8_t, uint16_t>;

struct Adapter {
  std::vector<Drive> drives;
  uint32_t listStatus = 0;
  uint32_t listedCount = 0;  // the count the list claims; 0: the number of drives
  std::map<PageKey, std::vector<uint8_t>> pages;  // each with its own header
  std::map<PageKey, uint32_t> pageStatus;         // a status every read of the page answers
  std::map<PageKey, uint32_t> headerStatus;       // a status of the page's header read only
  std::map<PageKey, std::vector<uint8_t>> currentPages;  // a current copy that differs (read 1)
  std::vector<uint8_t> firmwareImage;
  uint32_t uploadStatus = 0;
  VX_DRV_VERSION_INFO driver = {};
  uint32_t driverStatus = 0;
  uint32_t pciStatus = 0;
  bool ownInfo = false;  // answer the controller information below instead of the fake's
  VX_CTRL_INFO info = {};
  uint32_t infoStatus = 0;
  int infoReads = 0;          // controller information reads so far
  int infoFailFrom = -1;      // from this read on (counted from 0) the read answers infoStatus
  int infoFailTo = -1;        // and before this one (-1: every later read)
  VX_CTLR_PROP prop = {};
  uint32_t propStatus = 0;
  std::vector<uint8_t> extEnclList;  // the extended enclosure list whole
  // The plain enclosure list: its records, the count it claims (0: their number), its status.
  std::vector<VX_ENCL_INFO> enclosures;
  uint32_t enclListedCount = 0;
  uint32_t enclStatus = 0;
  int pageReads = 0;

  bool answer(TL_LIB_CMD_PARAM_S *block, TL_STATUS *status);
};

PageKey ordinaryPage(uint8_t type, uint8_t number);
PageKey extendedPage(uint8_t extType, uint8_t number);

// A page of `size` bytes with its header (version, length in dwords, number, type).
std::vector<uint8_t> page(uint8_t type, uint8_t number, size_t size);

// A drive of the kind, in the enclosure and slot (0xFFFF: in no enclosure): its list entry
// and record agree; 1000000 blocks of 512 bytes, unconfigured good, spun up.
Drive disk(uint16_t deviceId, uint16_t encl, uint8_t slot, uint8_t interfaceCode,
           const std::string &product);

// Installs the adapter as the scripted answers of the IT (type 15) or IR3 (16) copy's
// adapter of that id; the adapter must outlive the test.
void install(uint32_t type, uint32_t ctrlId, Adapter *adapter);

}  // namespace it_support
