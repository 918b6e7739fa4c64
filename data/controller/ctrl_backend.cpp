// The controller's back end: connectors, PHY connections, PCIe lanes, multiplexers, MPI
// configuration pages and the PHY count of an expander. The counts of these records come from
// the firmware and are cut to the entries each record has room for.
#include <cstring>
#include <memory>
#include <new>

#include "access/controller.h"
#include "access/dp_params.h"
#include "access/vki_requests.h"
#include "core/status.h"
#include "data/controller/adapter_data_vki_impl.h"
#include "wire/scsi/sas_smp.h"
#include "wire/vki/opcodes.h"

namespace {

// Answers questions about connectors, PHYs, lanes and multiplexers, mostly from records the object
// holds, and reads configuration pages and expander data afresh. A getter first calls the fetch
// method of its record, then checks the index and copies one value out. Page reads build a zeroed
// record of header and page, send it through sendConfigPage and take the page from the same
// buffer. Multiplexer modes are changed in the held record and only marked for writing.
template <class T>
T atMost(T value, T limit) {
  return value < limit ? value : limit;
}

// A new zero-terminated copy of a text field of the given size; null without memory.
char *copyField(const char *field, size_t size) {
  // The search stops at the field's end, so a field filled to its last byte needs no terminator:
  // four letters in a 4-byte field give length 4 and a 5-byte copy. The caller frees the copy with
  // delete[].
  size_t length = strnlen(field, size);
  char *text = new (std::nothrow) char[length + 1];
  if (text != nullptr) {
    std::memcpy(text, field, length);
    text[length] = '\0';
  }
  return text;
}

// MPI configuration actions and page kinds used here.
constexpr uint8_t kActionHeader = 0;
constexpr uint8_t kActionReadCurrent = 1;
constexpr uint8_t kActionReadNonVolatile = 6;
// Marks a page whose real kind is in ext_page_type, so readPhyPage1 sets both fields.
constexpr uint8_t kPageTypeExtended = 15;
constexpr uint8_t kExtPageTypeSasPhy = 19;
constexpr uint16_t kExtPageLength = 28;

// A zeroed configuration-page record: the 31-byte header and room for the page.
struct ConfigPageRecord {
  // Owns the buffer sent to the controller. The reference from header() and the pointer from
  // page() lead into it, so they may be used only after allocate succeeded and while the record
  // lives.
  std::unique_ptr<uint8_t[]> bytes;
  uint32_t size = 0;

  bool allocate(uint32_t pageSize) {
    // Header and page share one block: a 4-byte page needs 31 + 4 = 35 bytes. The size is also the
    // transfer length given to sendConfigPage.
    size = VX_SAS_CONFIG_PAGE_DATA + pageSize;
    bytes.reset(new (std::nothrow) uint8_t[size]());
    return bytes != nullptr;
  }
  VX_SAS_CONFIG_PAGE &header() { return *reinterpret_cast<VX_SAS_CONFIG_PAGE *>(bytes.get()); }
  uint8_t *page() { return bytes.get() + VX_SAS_CONFIG_PAGE_DATA; }
};

} // namespace

uint32_t AdapterDataVki::getConnectorCount(uint8_t *count) {
  return answer("getConnectorCount", &AdapterDataVki::getConnectors, connectors_, count,
                [](const VX_SAS_CONNECTORS &c) {
                  return atMost<uint32_t>(c.count, VX_SAS_MAX_CONNECTORS);
                });
}

uint32_t AdapterDataVki::getConnectorLocation(uint8_t index, uint8_t *location) {
  CTRL_ENTER("getConnectorLocation");
  if (location == nullptr) return kStatusFailure;
  uint32_t status = getConnectors();
  if (status != 0) return status;
  // The count is cut to the table's room before the test, so a larger count from the firmware
  // cannot let an index past the array. With a count of 0 every index fails.
  if (index >= atMost<uint32_t>(connectors_->count, VX_SAS_MAX_CONNECTORS)) {
    return kStatusFailure;
  }
  *location = connectors_->connector[index].location;
  CTRL_EXIT("getConnectorLocation");
  return 0;
}

// On success the caller owns the text and frees it with delete[]. If the connectors cannot be
// fetched, the caller's pointer is left as it was; a bad index or lack of memory sets it to null.
uint32_t AdapterDataVki::getConnectorName(uint8_t index, char **name) {
  CTRL_ENTER("getConnectorName");
  if (name == nullptr) return kStatusFailure;
  uint32_t status = getConnectors();
  if (status != 0) return status;
  *name = nullptr;
  if (index >= atMost<uint32_t>(connectors_->count, VX_SAS_MAX_CONNECTORS)) {
    return kStatusFailure;
  }
  const VX_SAS_CONNECTOR &connector = connectors_->connector[index];
  *name = copyField(connector.name, sizeof connector.name);
  if (*name == nullptr) return kStatusFailure;
  CTRL_EXIT("getConnectorName");
  return 0;
}

// Hands out a copy, so changes the caller makes to it do not reach the held record.
uint32_t AdapterDataVki::getConnectorsValue(VX_SAS_CONNECTORS *connectors) {
  return answer("getConnectorsValue", &AdapterDataVki::getConnectors, connectors_, connectors,
                [](const VX_SAS_CONNECTORS &c) { return c; });
}

uint32_t AdapterDataVki::getPhyCount(uint32_t *count) {
  return answer("getPhyCount", &AdapterDataVki::getAllPhyConnections, phyConnections_, count,
                [](const VX_SAS_PHY_CONNECTIONS &p) {
                  return atMost<uint32_t>(p.count, VX_SAS_MAX_PHYS);
                });
}

// Fetches the table without handing anything out; the per-PHY getters make the same call
// themselves, so they do not depend on this one coming first.
uint32_t AdapterDataVki::getPhyConnection() { return getAllPhyConnections(); }

// Per-PHY getters: the PHY number must name an entry of the record (0 to 23).
template <class Out, class Compute>
static uint32_t answerForPhy(AdapterDataVki &data, const char *name, int32_t phy, Out *out,
                             Compute compute) {
  CTRL_ENTER(name);
  if (out == nullptr) return kStatusFailure;
  // The fetch comes before the range check, because a failed fetch leaves no table to read and its
  // status is the one the caller should see.
  uint32_t status = data.getAllPhyConnections();
  if (status != 0) return status;
  // The bound is the table's room, not the count reported: with 8 PHYs reported, phy 12 still
  // answers what its entry holds, while 24 and -1 fail.
  if (phy < 0 || static_cast<uint32_t>(phy) >= VX_SAS_MAX_PHYS) return kStatusFailure;
  *out = static_cast<Out>(compute(data.phyConnections()->phy[phy]));
  CTRL_EXIT(name);
  return 0;
}

uint32_t AdapterDataVki::getPhySASAddress(int32_t phy, uint64_t *address) {
  return answerForPhy(*this, "getPhySASAddress", phy, address,
                      [](const VX_SAS_PHY_CONNECTION &e) { return e.sas_address; });
}

// The port is taken out of phy_info without looking at its valid flag; getSASPortNumberValid
// answers that separately, and a caller needs both to trust the number.
uint32_t AdapterDataVki::getSASPortNumber(int32_t phy, uint32_t *port) {
  return answerForPhy(*this, "getSASPortNumber", phy, port,
                      [](const VX_SAS_PHY_CONNECTION &e) { return phyInfoPort(e.phy_info); });
}

uint32_t AdapterDataVki::getSASPortNumberValid(int32_t phy, uint32_t *valid) {
  return answerForPhy(*this, "getSASPortNumberValid", phy, valid,
                      [](const VX_SAS_PHY_CONNECTION &e) { return phyInfoPortValid(e.phy_info); });
}

uint32_t AdapterDataVki::getConnectorIndex(int32_t phy, uint8_t *index) {
  return answerForPhy(*this, "getConnectorIndex", phy, index,
                      [](const VX_SAS_PHY_CONNECTION &e) { return e.connector_index; });
}

uint32_t AdapterDataVki::getLinkSpeed(int32_t phy, uint32_t *speed) {
  return answerForPhy(*this, "getLinkSpeed", phy, speed,
                      [](const VX_SAS_PHY_CONNECTION &e) { return phyInfoLinkSpeed(e.phy_info); });
}

uint32_t AdapterDataVki::isPhyDisable(int32_t phy, uint8_t *flag) {
  // Connector index 255 is the mark tested here: an entry with 255 gives 1, one with index 3 gives
  // 0.
  return answerForPhy(*this, "isPhyDisable", phy, flag,
                      [](const VX_SAS_PHY_CONNECTION &e) { return e.connector_index == 255 ? 1 : 0; });
}

// Reads the whole lane table into the caller's record on every call; it is not held, unlike the
// connector and PHY tables.
uint32_t AdapterDataVki::getAllLaneConnectionInfo(VX_PCIE_LANE_CONNECTIONS *lanes) {
  if (lanes == nullptr) return kStatusFailure;
  uint32_t status = sendDcmd(VX_DCMD_PCIE_GET_LANE_CONNECTIONS, DpBuffer(*lanes), 0);
  CTRL_EXIT("getAllLaneConnectionInfo");
  return status;
}

uint32_t AdapterDataVki::getLaneConnectionInfo(VX_PCIE_LANE_CONNECTION *entry, uint8_t lane) {
  if (entry == nullptr) return kStatusFailure;
  // The record is zeroed on creation and released on every return path by the unique_ptr.
  std::unique_ptr<VX_PCIE_LANE_CONNECTIONS> lanes(new (std::nothrow) VX_PCIE_LANE_CONNECTIONS());
  if (lanes == nullptr) return kStatusFailure;
  uint32_t status = getAllLaneConnectionInfo(lanes.get());
  if (status != 0) return status;
  // Cutting the count to VX_PCIE_MAX_LANES keeps the index inside the array even if the firmware
  // reports more lanes.
  if (lane < atMost<uint32_t>(lanes->count, VX_PCIE_MAX_LANES)) {
    *entry = lanes->lane[lane];
  }
  return 0;
}

uint32_t AdapterDataVki::getMuxCount(uint8_t *count) {
  return answer("getMuxCount", &AdapterDataVki::getMuxInfo, muxInfo_, count,
                [](const VX_SAS_MUX_INFO &m) { return atMost<uint32_t>(m.count, VX_SAS_MAX_MUX); });
}

uint32_t AdapterDataVki::getMuxMode(uint8_t *mode, uint8_t index) {
  CTRL_ENTER("getMuxMode");
  if (mode == nullptr) return kStatusFailure;
  uint8_t count = 0;
  // This call also brings in the held multiplexer record that is read below, and its count is
  // already cut to the table's room, so the index test needs no further limit.
  uint32_t status = getMuxCount(&count);
  if (status != 0) return status;
  if (index >= count) return kStatusFailure;
  *mode = muxInfo_->mode[index];
  CTRL_EXIT("getMuxMode");
  return 0;
}

// The mode (1 internal, 2 external, 3 auto) goes into the held record, written by
// endMuxInfoUpdate; a multiplexer whose mode is 0 cannot be set.
uint32_t AdapterDataVki::setMuxMode(uint8_t mode, uint8_t index) {
  CTRL_ENTER("setMuxMode");
  uint8_t count = 0;
  uint32_t status = getMuxCount(&count);
  if (status != 0) return status;
  // The order matters: the held mode is looked at last, once the index is known to be in range.
  if (index >= count || mode == 0 || mode > 3 || muxInfo_->mode[index] == 0) {
    return kStatusFailure;
  }
  // Setting the mode already held succeeds without raising muxChanged_, so it gives no reason for
  // a write.
  if (muxInfo_->mode[index] != mode) {
    muxInfo_->mode[index] = mode;
    muxChanged_ = 1;
  }
  CTRL_EXIT("setMuxMode");
  return 0;
}

uint32_t AdapterDataVki::getConfigPageHeader(uint8_t pageType, uint8_t extPageType,
                                             uint8_t pageNumber, uint32_t pageAddress,
                                             uint32_t *header) {
  if (header == nullptr) return kStatusFailure;
  ConfigPageRecord record;
  // Only the 4 header bytes are asked for, so this works before the length of the page is known.
  if (!record.allocate(4)) return kStatusFailure;
  VX_SAS_CONFIG_PAGE &h = record.header();
  h.action = kActionHeader;
  h.mpi2_format = 1;
  h.ext_page_length = kExtPageLength;
  h.ext_page_type = extPageType;
  h.page_number = pageNumber;
  h.page_type = pageType;
  h.page_address = pageAddress;
  uint32_t status = sendConfigPage(record.bytes.get(), record.size);
  // The four bytes are copied as they came, with no field taken apart; getConfigPageGeneric picks
  // the length out of them. On failure the caller's header stays unchanged.
  if (status == 0) std::memcpy(header, record.page(), 4);
  return status;
}

// SAS PHY page 1 of one PHY: the MPI 1 form addresses PHYs 8 and up as the upper group.
uint32_t AdapterDataVki::readPhyPage1(uint32_t phy, uint8_t *page, bool mpi2) {
  // The page buffer must hold VX_SAS_PHY_PAGE1_SIZE bytes; its size is not passed in and cannot be
  // checked.
  if (page == nullptr) return kStatusFailure;
  uint32_t count = 0;
  uint32_t status = getPhyCount(&count);
  if (status != 0) return status;
  // Here the reported count is the limit, unlike in the per-PHY getters: with 8 PHYs, 7 is the
  // last one accepted.
  if (count == 0 || phy >= count) return kStatusFailure;
  ConfigPageRecord record;
  if (!record.allocate(VX_SAS_PHY_PAGE1_SIZE)) return kStatusFailure;
  VX_SAS_CONFIG_PAGE &h = record.header();
  h.action = kActionReadCurrent;
  h.mpi2_format = mpi2 ? 1 : 0;
  h.ext_page_length = kExtPageLength;
  h.page_number = 1;
  h.page_type = kPageTypeExtended;
  h.ext_page_type = kExtPageTypeSasPhy;
  // In the MPI 1 form phy 10 becomes upper group 1 with address 2, and phy 7 keeps address 7. In
  // the MPI 2 form phy 10 is simply address 10.
  if (!mpi2 && phy >= 8) {
    h.upper_phy_group = 1;
    h.page_address = phy - 8;
  } else {
    h.page_address = phy;
  }
  status = sendConfigPage(record.bytes.get(), record.size);
  if (status == 0) {
    std::memcpy(page, record.page(), VX_SAS_PHY_PAGE1_SIZE);
    CTRL_EXIT("getPhyCount");
  }
  return status;
}

// The record serves as request and reply: the callers fill its header, and after status 0 they
// read the page from the same bytes, so it must stay alive through the call.
uint32_t AdapterDataVki::sendConfigPage(uint8_t *record, uint32_t size) {
  if (!haveVkiProvider()) return kStatusFailure;
  return sendDcmd(VX_DCMD_SAS_CONFIG_PAGE, DpBuffer(record, size), size);
}

uint32_t AdapterDataVki::getConfigPageInfo(uint32_t phy, uint8_t *page) {
  return readPhyPage1(phy, page, false);
}

uint32_t AdapterDataVki::getConfigPageInfoMPI2(uint32_t phy, uint8_t *page) {
  return readPhyPage1(phy, page, true);
}

// Any page: its header tells its length (in 4-byte words, as MPI counts it); the whole page is
// handed out in a new buffer.
uint32_t AdapterDataVki::getConfigPageGeneric(uint8_t pageType, uint8_t extPageType,
                                              uint8_t pageNumber, uint32_t pageAddress,
                                              uint8_t nonVolatile, uint8_t **page,
                                              uint32_t *size) {
  if (page == nullptr || size == nullptr) return kStatusFailure;
  uint32_t header = 0;
  // Any failure of the header request is returned as kStatusFailure, while the page request
  // further down returns its own status.
  if (getConfigPageHeader(pageType, extPageType, pageNumber, pageAddress, &header) != 0) {
    return kStatusFailure;
  }
  // Bits 8 to 15 hold the length in words: a header of 0x00000A00 gives 10 words, so 40 bytes. The
  // largest page read this way is 255 * 4 = 1020 bytes.
  uint32_t pageSize = ((header >> 8) & 0xFF) * 4;
  ConfigPageRecord record;
  if (!record.allocate(pageSize)) return kStatusFailure;
  VX_SAS_CONFIG_PAGE &h = record.header();
  h.action = nonVolatile != 0 ? kActionReadNonVolatile : kActionReadCurrent;
  h.mpi2_format = 1;
  h.ext_page_length = kExtPageLength;
  h.ext_page_type = extPageType;
  h.page_number = pageNumber;
  h.page_type = pageType;
  h.page_address = pageAddress;
  uint32_t status = sendConfigPage(record.bytes.get(), record.size);
  if (status != 0) return status;
  // A page of length 0 still gets a one-byte buffer, so success means a non-null pointer that the
  // caller frees with delete[]. Both outputs are written only after this allocation, so failures
  // leave them untouched.
  uint8_t *copy = new (std::nothrow) uint8_t[pageSize > 0 ? pageSize : 1]();
  if (copy == nullptr) return kStatusFailure;
  std::memcpy(copy, record.page(), pageSize);
  *page = copy;
  *size = pageSize;
  return 0;
}

// SMP REPORT GENERAL to the expander; byte 9 of the response is its PHY count.
uint32_t AdapterDataVki::GetExpanderNumPhy(uint64_t sasAddress, uint8_t *count) {
  CTRL_ENTER("GetExpanderNumPhy");
  if (count == nullptr) return kStatusFailure;
  Controller *controller = getController();
  if (controller == nullptr) return kStatusFailure;
  uint8_t request[kSmpReportGeneralRequestSize] = {kSmpRequestFrame, kSmpReportGeneral, 0, 0};
  // Zeroed because the count is taken from it whatever the status: if no reply was written, the
  // caller gets 0. The count means something only with status 0.
  std::unique_ptr<uint8_t[]> response(new (std::nothrow) uint8_t[kSmpResponseRoom]());
  if (response == nullptr) return kStatusFailure;
  uint32_t status = sendSmpRequest(controller, sasAddress, request, sizeof request, response.get(),
                                   kSmpResponseRoom);
  *count = response[kSmpGeneralPhyCount];
  CTRL_EXIT("GetExpanderNumPhy");
  return status;
}

const char *AdapterDataVki::GetSASPhyLinkSpeed(uint8_t code) {
  CTRL_ENTER("GetSASPhyLinkSpeed");
  // Turns a speed code into text from a fixed table without asking the controller; "N/A" is passed
  // along for a code that has no word.
  return vxWordOf(kVxSasLinkSpeedWords, kVxSasLinkSpeedSettingView, code, "N/A");
}
