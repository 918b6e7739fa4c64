// What the drive and enclosure commands of the library's adapters do to them: the sorted drive
// table of a drive list, a drive's locate indication, an enclosure's configuration-page test,
// a drive's microcode download (the prepare request and the SCSI pass-through that carries the
// microcode) and the BIOS page 2 write of the boot drive. Every request goes to the data
// provider of the adapter's library copy (IT type 15, IR3 type 16): the library's status, or
// -1 (kStatusSignedFailure) when no provider exists.
#pragma once

#include <cstdint>
#include <vector>

#include "wire/vki/vx_pd_list.h"

// One drive of the sorted drive table.
struct TlDriveRecord {
  uint16_t enclDeviceId;
  uint16_t slotNumber;
  uint16_t deviceId;
  uint64_t sasAddress;
  uint16_t enclDeviceIdCopy;  // 0xFFFF: in no enclosure
  uint64_t enclLogicalId;     // filled by the callers that need it
};

// The microcode download descriptor: the prepare request's record, and what the download
// steps read of the file.
#pragma pack(push, 1)
struct VX_DEV_FW_DOWNLOAD_INFO {
  uint8_t chunk_count;  // 0
  uint8_t timeout;      // 1
  uint8_t reserved_2[2];
  uint32_t file_size;   // 4
  uint8_t reserved_8[1024];
};
#pragma pack(pop)
static_assert(sizeof(VX_DEV_FW_DOWNLOAD_INFO) == 1032, "the download descriptor is 1032 bytes");

class ITDriveOps {
 public:
  // The entries of a drive list (its count bounded by the 256 a list holds) sorted by
  // enclosure device id, then slot; drives equal in both keep the library's order.
  static std::vector<TlDriveRecord> sortedDriveTable(const VX_PD_LIST &list);

  // The drive's locate indication on or off.
  static int32_t locateDrive(uint32_t type, uint32_t ctrlId, uint16_t deviceId, bool on);
  // The enclosure's SES configuration page read (2048 bytes, not kept): 0 when the
  // enclosure answers.
  static int32_t readEnclConfig(uint32_t type, uint32_t ctrlId, uint16_t enclDeviceId);

  // The library's preparation of the drive for a microcode download, with the descriptor as
  // its record: the library's status.
  static int32_t prepareDeviceDownload(uint32_t type, uint32_t ctrlId, uint16_t deviceId,
                                       VX_DEV_FW_DOWNLOAD_INFO *descriptor);
  // One SCSI command carrying `data` to the drive (no data: an empty vector and `room` zero
  // bytes): the library's status when not 0, else the drive's SCSI status.
  static int32_t sendToDevice(uint32_t type, uint32_t ctrlId, uint16_t deviceId,
                              const uint8_t *cdb, uint8_t cdbLength, uint16_t timeout,
                              const std::vector<uint8_t> &data, uint32_t dataLength);

  // BIOS page 2 (120 bytes, its header first) written to NVRAM.
  static int32_t setBiosPage2(uint32_t type, uint32_t ctrlId, const uint8_t (&page)[120]);
};
