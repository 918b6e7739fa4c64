// Enclosures: SES diagnostic pages of the enclosure devices in the drive cache, the
// configuration buffer and element offsets, the two enclosure lists (TL_GET_ENCL_LIST), the configuration
// command (TL_GET_ENCL_CONFIG), the enclosure fix-up of a cache rebuild and the SCSI enclosure processor
// request that drives slot indicators.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tarnlib/pd_cache.h"
#include "tarnlib/tarnlib.h"
#include "wire/mpi/device_messages.h"
#include "wire/vki/vx_encl_list.h"

// The configuration buffer: this 16-byte header, then page 0x01 as received.
struct TL_ENCL_CONFIG_HDR_S {
  uint32_t pageLength;      // 0: the page's PAGE LENGTH + 19
  uint32_t vendorLength;    // 4: first enclosure descriptor length - 36
  uint32_t typeHeaderBytes; // 8: type descriptor headers x 4
  uint32_t typeTextLength;  // 12: sum of their text lengths
};
static_assert(sizeof(TL_ENCL_CONFIG_HDR_S) == 16, "configuration header is 16 bytes");

inline constexpr uint32_t TL_ENCL_CONFIG_HDR_LEN = 16;
inline constexpr uint32_t TL_ENCL_CONFIG_SIZE = 2048;
inline constexpr uint32_t TL_ENCL_CONFIG_PAGE_ROOM = TL_ENCL_CONFIG_SIZE - TL_ENCL_CONFIG_HDR_LEN;
inline constexpr uint32_t TL_ENCL_PAGE_SIZE = 2048;
inline constexpr uint32_t TL_ENCL_LIST_SIZE = sizeof(VX_ENCL_LIST); // 4616
inline constexpr uint32_t TL_ENCL_EXT_LIST_EMPTY_SIZE = kVxEnclExtListFirstReadSize; // 40
// cmdParam_1b[0] of TL_GET_ENCL_LIST selecting the extended form.
inline constexpr uint8_t TL_ENCL_LIST_EXTENDED = 1;

// Enclosure types of the lists.
inline constexpr uint8_t TL_ENCL_LIST_TYPE_UNKNOWN = 0;
inline constexpr uint8_t TL_ENCL_LIST_TYPE_SAFTE = 1;
inline constexpr uint8_t TL_ENCL_LIST_TYPE_SES = 2;
inline constexpr uint8_t TL_ENCL_LIST_TYPE_SGPIO = 3;

namespace tarnlib {

template <typename Copy>
TL_STATUS GetEnclosurePages(uint32_t ctrlId, uint16_t enclDeviceId, uint8_t pageCode,
                            uint16_t length, uint8_t *buffer);
// As GetEnclosurePages, with the count of bytes the enclosure sent.
template <typename Copy>
TL_STATUS GetEnclosurePagesReceived(uint32_t ctrlId, uint16_t enclDeviceId, uint8_t pageCode,
                                    uint16_t length, uint8_t *buffer, uint32_t *received);
// The configuration buffer and its type descriptor headers {type, possible elements}, only
// those inside the bytes the enclosure sent.
struct TL_ENCL_TYPE_HEADER_S {
  uint8_t type;
  uint8_t possible;
};
template <typename Copy>
TL_STATUS ReadEnclTypeHeaders(uint32_t ctrlId, uint16_t enclDeviceId,
                              uint8_t buffer[TL_ENCL_CONFIG_SIZE],
                              std::vector<TL_ENCL_TYPE_HEADER_S> *headers);
template <typename Copy>
TL_STATUS SetEnclosurePages(uint32_t ctrlId, uint16_t enclDeviceId, uint16_t length,
                            const uint8_t *buffer);
template <typename Copy>
TL_STATUS FireEnclConfig(uint32_t ctrlId, uint16_t enclDeviceId, uint8_t buffer[TL_ENCL_CONFIG_SIZE]);
// The byte offset of an element within a status page laid out by the configuration buffer;
// 0 when it cannot be given.
template <typename Copy>
uint16_t SESEnclGetElemOffset(const uint8_t buffer[TL_ENCL_CONFIG_SIZE], uint8_t elementType,
                              uint8_t elementIndex);
template <typename Copy> uint16_t GetEnclSlotCount(uint32_t ctrlId, uint16_t enclDeviceId);
// The slots the additional status page names valid, as the enclosure lists count them (their
// read of the page is shared, tarnlib/enclosures.cpp); slotCount when the page cannot be read.
template <typename Copy>
uint16_t GetValidEnclSlotCount(uint32_t ctrlId, uint16_t enclDeviceId, uint16_t slotCount);
template <typename Copy> TL_STATUS GetEnclListFunc(uint32_t ctrlId, VX_ENCL_LIST *list);
template <typename Copy> TL_STATUS GetEnclListFuncExt(TL_LIB_CMD_PARAM_S *plcp);
template <typename Copy> void UpdateEnclInfo(PdCache<Copy> *cache);
// Sends one request; a read answers the slot status into request->slotStatus.
template <typename Copy> TL_STATUS FireSEPRequest(uint32_t ctrlId, MPI_SEP_REQUEST *request);

// Handlers of the command entry.
template <typename Copy> TL_STATUS GetEnclList(TL_LIB_CMD_PARAM_S *plcp);
template <typename Copy> TL_STATUS GetEnclConfig(TL_LIB_CMD_PARAM_S *plcp);

} // namespace tarnlib
