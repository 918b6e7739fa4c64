/*
 * Answers library command blocks from data that a test has placed in an Adapter, in place of a
 * real controller. install hooks the adapter into a fake library copy, whose blocks then reach
 * Adapter::answer; this picks a branch by command type and command, and pass-through blocks go on
 * to the addressed drive or configuration page. A true result means that the block was answered
 * and its status set, which may be a scripted failure. The adapter is shared with the test and not
 * copied, so read counters and written pages stay visible there.
 */
#include "tests/data/it_adapter_support.h"

#include <algorithm>
#include <cstring>

#include "tarnlib/passthru.h"
#include "tests/support/fake_library.h"
#include "wire/mpi/pages.h"
#include "wire/vki/ctrl_sas.h"
#include "wire/vki/vx_ctrl_info.h"

namespace it_support {

namespace {

// Copies no more than fits and leaves the rest of the destination as it was.
void copyIn(void *to, size_t room, const std::vector<uint8_t> &from) {
  std::memcpy(to, from.data(), std::min(room, from.size()));
}

// Picks the data by the command bytes and answers in the caller's record. A command without
// scripted data still succeeds, with a data length of 0.
bool scsi(Drive &d, TL_LIB_CMD_PARAM_S *block, TL_STATUS *status) {
  auto *record = static_cast<uint8_t *>(block->pData);
  TL_SCSI_PASSTHRU_S head;
  std::memcpy(&head, record, TL_SCSI_PASSTHRU_HDR_LEN);
  // The block must be at least as long as the pass-through header, because this unsigned
  // difference would wrap otherwise.
  const size_t room = block->dataSize - TL_SCSI_PASSTHRU_HDR_LEN;
  const std::vector<uint8_t> *data = nullptr;
  // Bit 0 of the second command byte asks INQUIRY (0x12) for a vital product data page, and the
  // third byte names the page. With the bit clear the standard data is meant.
  if (head.cdb[0] == 0x12 && (head.cdb[1] & 1) == 0) data = &d.inquiry;
  if (head.cdb[0] == 0x12 && (head.cdb[1] & 1) != 0 && head.cdb[2] == 0x80) data = &d.serialPage;
  if (head.cdb[0] == 0x12 && (head.cdb[1] & 1) != 0 && head.cdb[2] == 0x83) {
    data = &d.identificationPage;
  }
  if (head.cdb[0] == 0xA1) data = &d.ataIdentify;
  // A failing SCSI command is reported only inside the record; the library status stays 0, as the
  // pass-through itself worked.
  head.scsiStatus = d.scsiStatus;
  // The smallest of buffer, scripted data and requested length wins. With room for 512 bytes, 96
  // bytes of data and 36 requested, 36 are copied, and dataSize then reports 36.
  const size_t n = data != nullptr ? std::min({room, data->size(), size_t{head.dataSize}}) : 0;
  if (n > 0) std::memcpy(record + TL_SCSI_PASSTHRU_HDR_LEN, data->data(), n);
  head.dataSize = static_cast<uint32_t>(n);
  std::memcpy(record, &head, TL_SCSI_PASSTHRU_HDR_LEN);
  *status = 0;
  return true;
}

// Gives the identify data for whatever NVMe command is sent, as the command is not looked at. With
// a failing status the block's data stays untouched.
bool nvme(Drive &d, TL_LIB_CMD_PARAM_S *block, TL_STATUS *status) {
  *status = d.nvmeStatus;
  if (d.nvmeStatus == 0) {
    copyIn(static_cast<uint8_t *>(block->pData) + TL_NVME_PASSTHRU_HDR_LEN,
           block->dataSize - TL_NVME_PASSTHRU_HDR_LEN, d.nvmeIdentify);
  }
  return true;
}

}  // namespace

PageKey ordinaryPage(uint8_t type, uint8_t number) { return {type, number}; }
PageKey extendedPage(uint8_t extType, uint8_t number) {
  // Packs the extended type above the page number, so that 0x10 and 1 give 0x1001. Pages with the
  // same number but different extended types keep separate keys.
  return {mpi_wire::kMpiPageTypeExtended, static_cast<uint16_t>(extType << 8 | number)};
}

std::vector<uint8_t> page(uint8_t type, uint8_t number, size_t size) {
  std::vector<uint8_t> bytes(size, 0);
  // The header counts dwords in one byte: 40 bytes give 10. The size should be a multiple of 4, at
  // least 4 and at most 1020 for this byte to be right.
  bytes[1] = static_cast<uint8_t>(size / 4);
  bytes[2] = number;
  bytes[3] = type;
  return bytes;
}

Drive disk(uint16_t deviceId, uint16_t encl, uint8_t slot, uint8_t interfaceCode,
           const std::string &product) {
  Drive d;
  d.address.device_id = deviceId;
  d.address.encl_device_id = encl;
  d.address.slot_number = slot;
  // Adding the device id gives each drive its own address, as long as the ids differ.
  d.address.sas_address = 0x5000C50000000000ull + deviceId;
  d.info.device_id = deviceId;
  d.info.encl_device_id = encl;
  d.info.slot_number = slot;
  d.info.ddf_type = static_cast<uint16_t>(interfaceCode << kVxPdDdfInterfaceShift);
  d.info.interface_type = interfaceCode;
  d.info.coerced_size = 1000000;
  d.info.raw_size = 1000000;
  d.info.sas_address[0] = d.address.sas_address;
  std::memcpy(d.info.inquiry_data + kVxInquiryVendorOffset, "VANTORIX", 8);
  char field[16];
  // The product field is 16 characters, filled with spaces and without a terminating zero. A
  // four-letter name gets 12 spaces, a longer one than 16 is cut.
  std::memset(field, ' ', sizeof field);
  std::memcpy(field, product.data(), std::min(product.size(), sizeof field));
  std::memcpy(d.info.inquiry_data + kVxInquiryProductOffset, field, sizeof field);
  // Taken after vendor and product are in place. It is a copy, so a test that later changes
  // info.inquiry_data must change inquiry as well.
  d.inquiry.assign(d.info.inquiry_data, d.info.inquiry_data + 96);
  return d;
}

// Handles one block and returns false, with status untouched, for a command it has no script for.
bool Adapter::answer(TL_LIB_CMD_PARAM_S *block, TL_STATUS *status) {
  if (block->cmdType == TL_CTRL_CMD_TYPE && block->cmd == TL_GET_PD_LIST) {
    *status = listStatus;
    if (listStatus != 0) return true;
    auto *bytes = static_cast<uint8_t *>(block->pData);
    VX_PD_LIST header = {};
    // A nonzero listedCount lets the header claim another number of drives than the entries that
    // follow. The size field follows the claimed count: 3 gives 80.
    header.count = listedCount != 0 ? listedCount : static_cast<uint32_t>(drives.size());
    header.size = 8 + 24 * header.count;
    std::memcpy(bytes, &header, 8);
    // Copies whole entries only. A 32-byte buffer gets the header and one entry, while the header
    // still tells the full count.
    for (size_t i = 0; i < drives.size() && 8 + 24 * (i + 1) <= block->dataSize; ++i) {
      std::memcpy(bytes + 8 + 24 * i, &drives[i].address, 24);
    }
    return true;
  }
  if (block->cmdType == TL_PD_CMD_TYPE && block->cmd == TL_GET_PD_INFO) {
    // The first drive with the id answers. An id that no drive has ends with status 12.
    for (Drive &d : drives) {
      if (d.info.device_id != block->devId) continue;
      *status = d.infoStatus;
      if (d.infoStatus == 0) std::memcpy(block->pData, &d.info, sizeof d.info);
      return true;
    }
    *status = 12;
    return true;
  }
  if (block->cmdType == TL_CTRL_CMD_TYPE && block->cmd == TL_GET_CTRL_INFO && ownInfo) {
    // The record is copied before the status is chosen, so a read that is scripted to fail
    // delivers data too.
    std::memcpy(block->pData, &info, sizeof info);
    // Reads are counted from 0. With infoFailFrom 1 and infoFailTo 3, reads 1 and 2 answer
    // infoStatus and the others 0. A negative infoFailFrom gives infoStatus on every read.
    const int read = infoReads++;
    *status = infoFailFrom < 0 || (read >= infoFailFrom && (infoFailTo < 0 || read < infoFailTo))
                  ? infoStatus
                  : 0;
    return true;
  }
  if (block->cmdType == TL_CTRL_CMD_TYPE && block->cmd == TL_GET_CTRL_PROP) {
    *status = propStatus;
    if (propStatus == 0) std::memcpy(block->pData, &prop, sizeof prop);
    return true;
  }
  if (block->cmdType == TL_CTRL_CMD_TYPE && block->cmd == TL_GET_ENCL_LIST &&
      block->cmdParam_1b[0] == 1) {
    *status = 0;
    auto *out = static_cast<uint8_t *>(block->pData);
    std::memcpy(out, extEnclList.data(), std::min<size_t>(block->dataSize, extEnclList.size()));
    return true;
  }
  if (block->cmdType == TL_CTRL_CMD_TYPE && block->cmd == TL_GET_ENCL_LIST &&
      block->cmdParam_1b[0] == 0) {
    *status = enclStatus;
    // A buffer too small for the whole list is left unwritten, and the status is still enclStatus.
    if (enclStatus != 0 || block->dataSize < sizeof(VX_ENCL_LIST)) return true;
    VX_ENCL_LIST list = {};
    list.count = enclListedCount != 0 ? enclListedCount : static_cast<uint32_t>(enclosures.size());
    // Entries stop at the capacity of the record, but the count above is not limited by it.
    for (size_t i = 0; i < enclosures.size() && i < kVxEnclListMaxEntries; ++i) {
      list.encl[i] = enclosures[i];
    }
    std::memcpy(block->pData, &list, sizeof list);
    return true;
  }
  if (block->cmdType == TL_CTRL_CMD_TYPE && block->cmd == TL_UPLOAD_CTRL_IMAGE) {
    *status = uploadStatus;
    if (uploadStatus != 0) return true;
    // Without a buffer the call only reports the image size in dataSize, so a caller can ask for
    // the size first and then upload.
    if (block->dataSize == 0 || block->pData == nullptr) {
      block->dataSize = static_cast<uint32_t>(firmwareImage.size());
    } else {
      copyIn(block->pData, block->dataSize, firmwareImage);
    }
    return true;
  }
  if (block->cmdType == TL_CTRL_CMD_TYPE && block->cmd == TL_GET_DRIVER_INFO) {
    *status = driverStatus;
    if (driverStatus == 0) std::memcpy(block->pData, &driver, sizeof driver);
    return true;
  }
  // Only a scripted failure is answered here; with pciStatus 0 the block falls through to the
  // final false.
  if (block->cmdType == TL_CTRL_CMD_TYPE && block->cmd == TL_GET_PCI_INFO && pciStatus != 0) {
    *status = pciStatus;
    return true;
  }
  if (block->cmdType == TL_PASSTHRU_CMD_TYPE && block->cmd == TL_SCSI_PASSTHRU) {
    TL_SCSI_PASSTHRU_S head;
    std::memcpy(&head, block->pData, TL_SCSI_PASSTHRU_HDR_LEN);
    for (Drive &d : drives) {
      // The drive is chosen by the device in the pass-through header, not by the block's devId.
      if (d.info.device_id == head.device) return scsi(d, block, status);
    }
    *status = TL_ERR_NO_DEVICE;
    return true;
  }
  if (block->cmdType == TL_PASSTHRU_CMD_TYPE && block->cmd == TL_NVME_ENCAP_PASSTHRU) {
    TL_NVME_ENCAP_PASSTHRU_S head;
    std::memcpy(&head, block->pData, TL_NVME_PASSTHRU_HDR_LEN);
    for (Drive &d : drives) {
      if (d.info.device_id == head.device) return nvme(d, block, status);
    }
    *status = TL_ERR_NO_DEVICE;
    return true;
  }
  if (block->cmdType == TL_PASSTHRU_CMD_TYPE && block->cmd == TL_DCMD_PASSTHRU) {
    const auto *input = static_cast<const TL_DCMD_INPUT_S *>(block->pData);
    auto *record = static_cast<uint8_t *>(input->pData);
    VX_SAS_CONFIG_PAGE head;
    std::memcpy(&head, record, sizeof head);
    const PageKey key = head.page_type == mpi_wire::kMpiPageTypeExtended
                            ? extendedPage(head.ext_page_type, head.page_number)
                            : ordinaryPage(head.page_type, head.page_number);
    // Counted before any lookup, so failing requests, header reads and writes count as well.
    ++pageReads;
    // A scripted status goes before the page lookup. It therefore holds for every action and also
    // for a page that has no bytes.
    auto failing = pageStatus.find(key);
    if (failing != pageStatus.end()) {
      *status = failing->second;
      return true;
    }
    auto found = pages.find(key);
    if (found == pages.end()) {
      *status = TL_ERR_INVALID_CONFIG_PAGE;
      return true;
    }
    std::vector<uint8_t> &bytes = found->second;
    const size_t room = input->dataTransferLength - VX_SAS_CONFIG_PAGE_DATA;
    *status = 0;
    if (head.action == mpi_wire::kMpiConfigActionHeader) {
      // Fails the header read alone; a read of the page's contents still succeeds.
      auto header = headerStatus.find(key);
      if (header != headerStatus.end()) {
        *status = header->second;
        return true;
      }
      std::memcpy(record + VX_SAS_CONFIG_PAGE_DATA, bytes.data(), std::min<size_t>(4, room));
      if (head.page_type == mpi_wire::kMpiPageTypeExtended) {
        // An extended page reports its length in dwords in the request record, taken from the
        // stored size and not from the page's own header byte.
        head.ext_page_length = static_cast<uint16_t>(bytes.size() / 4);
        std::memcpy(record, &head, sizeof head);
      }
    } else if (head.action == mpi_wire::kMpiConfigActionWriteNvram) {
      // Overwrites the stored page in place without changing its size, so later reads return the
      // new bytes. A separate copy in currentPages is not touched.
      std::memcpy(bytes.data(), record + VX_SAS_CONFIG_PAGE_DATA, std::min(room, bytes.size()));
    } else {
      auto current = currentPages.find(key);
      // Only a read of the current values looks in currentPages, and it falls back to the stored
      // page when no separate copy exists. Every other action left here reads the stored page.
      const std::vector<uint8_t> &copy =
          head.action == mpi_wire::kMpiConfigActionReadCurrent && current != currentPages.end()
              ? current->second
              : bytes;
      std::memcpy(record + VX_SAS_CONFIG_PAGE_DATA, copy.data(), std::min(room, copy.size()));
    }
    return true;
  }
  return false;
}

// Type 16 selects the IR3 copy, any other type the IT copy. Each copy has one hook, so a second
// install on it replaces the first, even for another controller id.
void install(uint32_t type, uint32_t ctrlId, Adapter *adapter) {
  test_support::FakeCopy &copy = type == 16 ? test_support::fakeIr3() : test_support::fakeIt();
  copy.more = [adapter, ctrlId](TL_LIB_CMD_PARAM_S *block, TL_STATUS *status) {
    // Blocks for other controllers are declined before the adapter sees them, so they do not move
    // its counters.
    return block->ctrlId == ctrlId && adapter->answer(block, status);
  };
}

}  // namespace it_support
