/*
 * Reads PHY, device and expander data from the adapter and builds from it a topology record, SAS
 * PHY and PCIe lane connection tables, PHY resets and a loop-back test. The record is one block of
 * bytes: a controller root at offset 0, then expander and end device nodes appended as they are
 * found, joined by 16-bit byte offsets. Topology first makes nodes for what the root PHYs attach,
 * then visits the expanders recursively, with visited marks ending loops. GetConnectedPortBitmap
 * boils such a record down to a sorted table of device ids and root PHYs. The Copy template
 * argument selects the library variant's behaviour.
 */
#include "tarnlib/phy_topology.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <new>
#include <vector>

#include "tarnlib/config_pages.h"
#include "tarnlib/drive_queries.h"
#include "tarnlib/drives.h"
#include "tarnlib/held_reads.h"
#include "tarnlib/library.h"
#include "tarnlib/os_seam.h"
#include "tarnlib/passthru.h"
#include "tarnlib/pd_cache.h"
#include "wire/mpi/codes.h"
#include "wire/mpi/device_pages.h"
#include "wire/mpi/phy_pages.h"
#include "wire/scsi/sas_smp.h"
#include "wire/vki/ctrl_diag.h"

namespace tarnlib {

namespace {

using namespace mpi_wire;

// Copies a T out of raw bytes at any alignment. A value that does not fit completely reads as
// zero: a 4-byte read at offset 6 of an 8-byte buffer yields 0, not two bytes and garbage.
template <typename T> T readAt(const std::vector<uint8_t> &bytes, size_t at) {
  T value{};
  if (at + sizeof value <= bytes.size()) std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

// The entries of a PHY page that both its count and its bytes hold, at most 24.
size_t pageEntries(const std::vector<uint8_t> &page, size_t countAt, size_t first, size_t entry) {
  if (page.size() <= countAt) return 0;
  // Whole entries that fit behind `first`; a partial one at the end does not count. With 100
  // bytes, first 20 and entry 16, room is 5, so a count byte of 8 yields 5.
  const size_t room = page.size() > first ? (page.size() - first) / entry : 0;
  return std::min<size_t>({page[countAt], room, static_cast<size_t>(VX_SAS_MAX_PHYS)});
}

// Turns the firmware's own verdict into a library status: the bits outside kIocStatusMask are
// dropped, zero is success, and another value is ORed into TL_ERR_IOC_STATUS_BASE. It says nothing
// about whether the request was delivered, so callers check that status first.
TL_STATUS iocResult(const MPI_IO_UNIT_CONTROL_REPLY &reply) {
  const uint16_t ioc = reply.iocStatus & kIocStatusMask;
  return ioc == 0 ? TL_SUCCESS : (TL_ERR_IOC_STATUS_BASE | ioc);
}

// Reads the current copy of an extended config page. *page is replaced on success and left as it
// was on failure.
template <typename Copy>
TL_STATUS readExtendedPage(uint32_t ctrlId, uint8_t extType, uint8_t number, uint32_t address,
                           uint32_t firstLength, std::vector<uint8_t> *page) {
  TL_CONFIG_PAGE_REQ_S req =
      pageRequest(ctrlId, kMpiPageTypeExtended, number, extType, address, firstLength);
  const TL_STATUS status = GetConfigPage<Copy>(&req, kMpiConfigActionReadCurrent);
  if (status != TL_SUCCESS) return status;
  // The page handed out has at least firstLength bytes, padded with zeros, so a structure of that
  // size can be read from it and fields beyond a short page come out as zero.
  req.page.resize(std::max<size_t>(req.dataLen, firstLength), 0);
  *page = std::move(req.page);
  return TL_SUCCESS;
}

// The protocol byte of the topology record: bit 0 SSP, 1 STP, 2 SMP initiator, 3 SATA host,
// 4 SSP, 5 STP, 6 SMP target, 7 SATA device.
uint8_t protocolOfDeviceInfo(uint32_t info) {
  // The mask constants sit at other positions than the record's bits, so each flag is moved one by
  // one. A device that is both SSP and SMP target gives 0x10 | 0x40 = 0x50.
  uint8_t p = 0;
  if (info & kMpiSasDeviceInfoSspInitiator) p |= 0x01;
  if (info & kMpiSasDeviceInfoStpInitiator) p |= 0x02;
  if (info & kMpiSasDeviceInfoSmpInitiator) p |= 0x04;
  if (info & kMpiSasDeviceInfoSataHost) p |= 0x08;
  if (info & kMpiSasDeviceInfoSspTarget) p |= 0x10;
  if (info & kMpiSasDeviceInfoStpTarget) p |= 0x20;
  if (info & kMpiSasDeviceInfoSmpTarget) p |= 0x40;
  if (info & kMpiSasDeviceInfoSataDevice) p |= 0x80;
  return p;
}

// The protocol bits of a PHY connection entry (bit 3 SATA device, 4-6 SMP/STP/SSP initiator,
// 7-9 SMP/STP/SSP target) as DeviceInfo bits, and back.
constexpr uint32_t kConnSataDevice = 1u << 3;
// Initiator bits have the same position in both forms. Target bits move down by one and the SATA
// device bit goes to bit 3, which closes the gap: an SSP target at DeviceInfo bit 10 ends up at
// bit 9.
uint32_t connectionBits(uint32_t info) {
  uint32_t bits = info & (kMpiSasDeviceInfoSmpInitiator | kMpiSasDeviceInfoStpInitiator |
                          kMpiSasDeviceInfoSspInitiator);
  if (info & kMpiSasDeviceInfoSataDevice) bits |= kConnSataDevice;
  bits |= (info & (kMpiSasDeviceInfoSmpTarget | kMpiSasDeviceInfoStpTarget |
                   kMpiSasDeviceInfoSspTarget)) >> 1;
  return bits;
}
// Reverses connectionBits for the protocol bits. The device type in the low three bits is not
// carried over; build takes that from phy_info itself with kConnTypeMask.
uint32_t deviceInfoOfConnection(uint32_t phyInfo) {
  uint32_t info = phyInfo & (kMpiSasDeviceInfoSmpInitiator | kMpiSasDeviceInfoStpInitiator |
                             kMpiSasDeviceInfoSspInitiator);
  if (phyInfo & kConnSataDevice) info |= kMpiSasDeviceInfoSataDevice;
  info |= (phyInfo << 1) & (kMpiSasDeviceInfoSmpTarget | kMpiSasDeviceInfoStpTarget |
                            kMpiSasDeviceInfoSspTarget);
  return info;
}

// Gives the initiator and target bytes of a DISCOVER response the same layout as
// protocolOfDeviceInfo, so a node's protocol field reads alike whether it was learned from pages
// or by SMP.
uint8_t protocolOfSmp(uint8_t initiators, uint8_t targets) {
  uint8_t p = 0;
  if (initiators & kSmpProtocolSata) p |= 0x08;
  if (initiators & kSmpProtocolSmp) p |= 0x04;
  if (initiators & kSmpProtocolStp) p |= 0x02;
  if (initiators & kSmpProtocolSsp) p |= 0x01;
  if (targets & kSmpProtocolSata) p |= 0x80;
  if (targets & kSmpProtocolSmp) p |= 0x40;
  if (targets & kSmpProtocolStp) p |= 0x20;
  if (targets & kSmpProtocolSsp) p |= 0x10;
  return p;
}

// The device type within phy_info, and also within an SMP type field once that has been shifted
// down.
constexpr uint32_t kConnTypeMask = 0x7;
constexpr uint32_t kConnKeptMask = ~0x3FFu; // bits 10-31 stay as the caller had them

// Maps the firmware's type to the record's. An unknown type is logged and treated as no device, so
// the walk makes no node for it and does not follow it.
template <typename Copy> uint8_t GetDeviceType(uint32_t sasType) {
  switch (sasType) {
  case kMpiSasDeviceInfoNoDevice: return TL_TOPO_NO_DEVICE;
  case kMpiSasDeviceInfoEndDevice: return TL_TOPO_END_DEVICE;
  case kMpiSasDeviceInfoEdgeExpander: return TL_TOPO_EDGE_EXPANDER;
  case kMpiSasDeviceInfoFanoutExpander: return TL_TOPO_FANOUT_EXPANDER;
  default:
    TLDebugLog<Copy>(kLogError, "%s: Error: Invalid Type Field 0x%x ", "GetDeviceType", sasType);
    return TL_TOPO_NO_DEVICE;
  }
}

bool isExpander(uint8_t type) { return type == TL_TOPO_EDGE_EXPANDER || type == TL_TOPO_FANOUT_EXPANDER; }

// Sends one SMP request to the expander at sasAddress and hands back the response bytes. On
// success the response has exactly responseLength bytes, whatever the expander filled in, so
// callers may index up to that length.
template <typename Copy>
TL_STATUS smp(uint32_t ctrlId, uint64_t sasAddress, const uint8_t *request, uint32_t requestLength,
              std::vector<uint8_t> *response, uint32_t responseLength) {
  // FireSMPCmd takes one block: the header, then room for the response, then the request. The
  // request therefore starts at header + responseLength, not directly behind the header.
  std::vector<uint8_t> record(TL_SMP_PASSTHRU_HDR_LEN + responseLength + requestLength, 0);
  TL_SMP_PASSTHRU_S head = {};
  head.sasAddress = sasAddress;
  // Byte 1 of an SMP request frame is its function code, so the request must have at least two
  // bytes.
  head.smpFunction = request[1];
  head.timeout = 10;
  head.responseLength = responseLength;
  head.requestLength = requestLength;
  std::memcpy(record.data(), &head, TL_SMP_PASSTHRU_HDR_LEN);
  std::memcpy(record.data() + TL_SMP_PASSTHRU_HDR_LEN + responseLength, request, requestLength);
  auto *r = reinterpret_cast<TL_SMP_PASSTHRU_S *>(record.data());
  const TL_STATUS status = FireSMPCmd<Copy>(ctrlId, r, static_cast<uint32_t>(record.size()));
  if (status != TL_SUCCESS) return status;
  response->assign(record.begin() + TL_SMP_PASSTHRU_HDR_LEN,
                   record.begin() + TL_SMP_PASSTHRU_HDR_LEN + responseLength);
  return TL_SUCCESS;
}

// --- The topology walk ------------------------------------------------------------------

struct VisitedExpander {
  uint32_t node = 0;
  uint64_t sasAddress = 0;
  uint8_t phyVisited[TL_TOPO_MAX_EXPANDER_PHYS] = {};
  bool visited = false;
};

// One per entry of the drive list, at the same index, so that a drive reached on a second path
// finds the node made on the first.
struct VisitedDrive {
  uint32_t node = 0;
  bool visited = false;
};

// Returned in place of a visited mark, which is 0 or 1, when the expander or PHY is not in the
// marks.
constexpr uint8_t kPhyNotFound = 255;

// What an expander PHY attaches: its type, the attached PHY's identifier, the protocol byte and
// the SAS address.
struct AttachedDevice {
  uint8_t type = TL_TOPO_NO_DEVICE;
  uint8_t phy = 0;
  uint8_t protocol = 0;
  uint64_t sasAddress = 0;
};

// State of one walk. The record grows at end_ and nodes refer to each other by offset; drives_ and
// expanders_ tell whether a device met again already has a node. An object serves a single build
// call, since nothing resets the marks.
template <typename Copy> class Topology {
 public:
  // A failed drive list read does not stop the walk. drives_ stays empty, so end devices get
  // TL_INVALID_DEVICE_ID and two paths to one drive become two nodes.
  Topology(uint32_t ctrlId, uint32_t limit) : ctrlId_(ctrlId), limit_(limit) {
    std::vector<uint8_t> list(TL_PD_LIST_MAX_SIZE, 0);
    const TL_STATUS status = GetPDList<Copy>(ctrlId, list.data(), TL_PD_LIST_MAX_SIZE);
    if (status != TL_SUCCESS) {
      TLDebugLog<Copy>(kLogError, "%s: Error in GetPDListIT  rval = %d", "TopologyConstructor",
                       status);
      return;
    }
    // The entry count is at byte 4 of the list, behind which the entries start at
    // kVxPdListHeaderSize. Capping it at TL_MAX_PDS bounds the loop whatever the count says.
    const uint32_t count = std::min<uint32_t>(readAt<uint32_t>(list, 4), TL_MAX_PDS);
    for (uint32_t i = 0; i < count; ++i) {
      VX_PD_ADDRESS a;
      std::memcpy(&a, list.data() + kVxPdListHeaderSize + i * sizeof a, sizeof a);
      drives_.push_back(a);
    }
    // Must match drives_ in length: FindDeviceID's index is used for both, and an index equal to
    // the length means unknown.
    visitedDrives_.resize(drives_.size());
  }

  TL_STATUS build(std::vector<uint8_t> *record, TL_STATUS noExpanderStatus,
                  const VX_SAS_PHY_CONNECTIONS &conn, const VX_PCIE_LANE_CONNECTIONS *lanes);

 private:
  // Room for `size` bytes at the record end, or false (the walk adds nothing more).
  bool room(uint32_t size) const { return end_ + size <= limit_; }
  uint8_t *at(uint32_t offset) { return record_->data() + offset; }
  // Reads past the record give zero and writes past it are dropped, so a bad offset cannot reach
  // outside the buffer. During the walk the record has its full limit_ size, not end_.
  template <typename T> T get(uint32_t offset) const {
    T v{};
    if (offset + sizeof v <= record_->size()) std::memcpy(&v, record_->data() + offset, sizeof v);
    return v;
  }
  template <typename T> void put(uint32_t offset, const T &v) {
    if (offset + sizeof v <= record_->size()) std::memcpy(record_->data() + offset, &v, sizeof v);
  }

  // The pointer goes into a fixed array and stays valid while further expanders are added.
  VisitedExpander *expanderEntry(uint64_t sasAddress) {
    for (uint32_t i = 0; i < expanderCount_; ++i) {
      if (expanders_[i].sasAddress == sasAddress) return &expanders_[i];
    }
    return nullptr;
  }
  // An expander missing from the table counts as not visited, after a log entry.
  bool IsExpVisited(uint64_t sasAddress) {
    const VisitedExpander *e = expanderEntry(sasAddress);
    if (e == nullptr) {
      TLDebugLog<Copy>(kLogError, "%s: Error: Expander NOT FOUND. sasAddr: %llx", "IsExpVisited",
                       static_cast<unsigned long long>(sasAddress));
      return false;
    }
    return e->visited;
  }
  void SetExpanderVisited(uint64_t sasAddress) {
    if (VisitedExpander *e = expanderEntry(sasAddress)) e->visited = true;
  }
  // Gives 0 or 1 for a known PHY and kPhyNotFound otherwise. Callers must test for kPhyNotFound
  // first, as it is also nonzero and would pass for visited.
  uint8_t IsExpPhyVisited(uint64_t sasAddress, uint8_t phy) {
    const VisitedExpander *e = expanderEntry(sasAddress);
    if (e == nullptr || phy >= TL_TOPO_MAX_EXPANDER_PHYS) {
      TLDebugLog<Copy>(kLogError, "%s: expander not found", "IsExpPhyVisited");
      return kPhyNotFound;
    }
    return e->phyVisited[phy];
  }
  void SetExpanderPhyVisited(uint64_t sasAddress, uint8_t phy) {
    VisitedExpander *e = expanderEntry(sasAddress);
    if (e != nullptr && phy < TL_TOPO_MAX_EXPANDER_PHYS) e->phyVisited[phy] = 1;
  }

  uint8_t GetExpanderNumPhy(uint64_t sasAddress);
  // The node of an expander, a new one made at the record end (type, PHYs, protocol), or 0
  // when the walk has no room left for it.
  uint32_t FindExpander(uint64_t sasAddress, uint8_t type, uint8_t protocol, bool *fresh);
  // The node of an end device: an existing one with this path added, or a new one.
  uint32_t endDevice(uint64_t sasAddress, uint8_t protocol);
  uint16_t FindDeviceID(uint64_t sasAddress, size_t *index);
  TL_STATUS VisitExpander(uint32_t node);
  // The expander's device handle: the enumeration of expander page 0 until its address.
  TL_STATUS expanderHandle(uint64_t sasAddress, uint16_t *handle);
  // What expander PHY p attaches, from its expander page 1 (IT copy) or an SMP DISCOVER (IR3
  // copy); the PHY is marked visited once learned. *answered is false when the expander does
  // not answer for the PHY, which then stays as it was.
  TL_STATUS phyFromPages(uint16_t handle, uint64_t sasAddress, uint8_t phy, AttachedDevice *attached);
  TL_STATUS phyFromSmp(uint64_t sasAddress, uint8_t phy, AttachedDevice *attached, bool *answered);
  bool attachedAddress(uint16_t handle, uint64_t *sasAddress, TL_STATUS *status);
  // Expander PHY p of node linked to what it attaches, a new node made for it where needed.
  void linkPhy(uint32_t node, uint8_t phy, const AttachedDevice &attached);
  // The expanders behind the node's PHYs not visited yet, in PHY order; the last visit's status.
  TL_STATUS visitCascaded(uint32_t node, uint8_t phys);
  // Expander PHY p of node gets {type, attached PHY, offset}.
  void linkExpanderPhy(uint32_t node, uint8_t phy, uint8_t type, uint8_t attachedPhy, uint32_t offset) {
    // A PHY number the node has no slot for is ignored. Slots are 8 bytes behind the header, so
    // with 24 PHYs a write for PHY 24 would land in the node that follows.
    if (phy >= get<uint8_t>(node + 1)) return;
    TL_TOPO_EXPANDER_PHY_S e = {};
    e.attachedType = type;
    e.attachedPhy = attachedPhy;
    // The cast loses nothing, because buildTopology keeps the record within UINT16_MAX bytes.
    e.offset = static_cast<uint16_t>(offset);
    put(node + TL_TOPO_EXPANDER_HDR_LEN + 8u * phy, e);
  }

  uint32_t ctrlId_;
  // Highest record size in bytes; a node that would cross it is not made.
  uint32_t limit_;
  // Borrowed from build's caller, not owned; null until build sets it, and get and put depend on
  // it.
  std::vector<uint8_t> *record_ = nullptr;
  // Offset of the first free byte. It doubles as the link value for a PHY that leads to no node.
  uint32_t end_ = 0;
  std::vector<VX_PD_ADDRESS> drives_;
  std::vector<VisitedDrive> visitedDrives_;
  VisitedExpander expanders_[TL_TOPO_MAX_EXPANDERS];
  uint32_t expanderCount_ = 0;
};

// Asks the expander for its PHY count with REPORT GENERAL. Each failure gives 0, be it of the
// transport or a refusal by the expander, so callers cannot tell them from an expander without
// PHYs.
template <typename Copy> uint8_t Topology<Copy>::GetExpanderNumPhy(uint64_t sasAddress) {
  const uint8_t request[kSmpReportGeneralRequestSize] = {kSmpRequestFrame, kSmpReportGeneral, 0, 0};
  std::vector<uint8_t> response;
  const TL_STATUS status =
      smp<Copy>(ctrlId_, sasAddress, request, sizeof request, &response, Copy::kReportGeneralRoom);
  if (status != TL_SUCCESS) {
    if (status == TL_ERR_INVALID_CTRL) {
      TLDebugLog<Copy>(kLogError, "%s: Invalid controller", "GetExpanderNumPhy");
    } else {
      TLDebugLog<Copy>(kLogError, "%s: SendSMPPassthru failed rval:0x%X", "GetExpanderNumPhy", status);
    }
    return 0;
  }
  // The response room differs by Copy, so the size is checked before the count byte is read.
  if (response.size() <= kSmpGeneralPhyCount || response[kSmpFunctionResult] != kSmpFunctionAccepted) {
    return 0;
  }
  return response[kSmpGeneralPhyCount];
}

template <typename Copy>
uint32_t Topology<Copy>::FindExpander(uint64_t sasAddress, uint8_t type, uint8_t protocol, bool *fresh) {
  *fresh = false;
  // Several PHYs of a wide port and the far end of a loop lead to the same address. Returning the
  // first node keeps one node per expander.
  if (const VisitedExpander *e = expanderEntry(sasAddress)) return e->node;
  // 0 can mean failure because offset 0 is the root, which is never an expander node.
  if (expanderCount_ >= TL_TOPO_MAX_EXPANDERS) return 0;
  // An expander of more PHYs than the marks hold is cut to them.
  const uint8_t phys = static_cast<uint8_t>(
      std::min<uint32_t>(GetExpanderNumPhy(sasAddress), TL_TOPO_MAX_EXPANDER_PHYS));
  // A header plus one 8-byte slot per PHY: 24 PHYs take the header and 192 bytes. The slots start
  // as zeros, since the record was zero-filled.
  const uint32_t size = TL_TOPO_EXPANDER_HDR_LEN + 8u * phys;
  if (phys == 0) {
    TLDebugLog<Copy>(kLogError, "%s : number of phys is 0", "FindExpander");
  }
  // Checked before the table entry is taken, so an expander without room leaves neither a node nor
  // a mark behind.
  if (!room(size)) return 0;
  VisitedExpander &e = expanders_[expanderCount_++];
  e = VisitedExpander();
  e.node = end_;
  e.sasAddress = sasAddress;
  put<uint8_t>(end_, type);
  put<uint8_t>(end_ + 1, phys);
  put<uint32_t>(end_ + 4, protocol);
  put<uint64_t>(end_ + 8, sasAddress);
  // Even a node without PHYs keeps its header: links to it must not land in the next node.
  end_ += size;
  *fresh = true;
  return e.node;
}

// Finds a drive by either of its two SAS addresses. When there is none, *index is set to the
// list's length, which endDevice takes as having no mark to look up or set.
template <typename Copy> uint16_t Topology<Copy>::FindDeviceID(uint64_t sasAddress, size_t *index) {
  for (size_t i = 0; i < drives_.size(); ++i) {
    if (drives_[i].sas_address == sasAddress || drives_[i].sas_address2 == sasAddress) {
      *index = i;
      return drives_[i].device_id;
    }
  }
  if (Copy::kLogsUnknownSasAddress) {
    TLDebugLog<Copy>(kLogError, "%s: SAS Address not found in PD list: %llX ", "FindDeviceID",
                     static_cast<unsigned long long>(sasAddress));
  }
  *index = drives_.size();
  return TL_INVALID_DEVICE_ID;
}

// A drive of the list gets one node with up to two paths. A device that is not in the list has
// nowhere to keep a mark, so each call for it makes another node.
template <typename Copy> uint32_t Topology<Copy>::endDevice(uint64_t sasAddress, uint8_t protocol) {
  size_t index = 0;
  const uint16_t deviceId = FindDeviceID(sasAddress, &index);
  if (index < visitedDrives_.size() && visitedDrives_[index].visited) {
    const uint32_t node = visitedDrives_[index].node;
    const uint8_t paths = get<uint8_t>(node + 1);
    // A drive has room for two paths; a way seen again adds none.
    bool known = false;
    // Paths are 16 bytes apart from offset 12 of the node, so path 0 is at node + 12 and path 1 at
    // node + 28. An address already there came by another PHY of the same port.
    for (uint8_t k = 0; k < paths && k < TL_TOPO_MAX_PATHS; ++k) {
      known = known || get<uint64_t>(node + 12 + 16u * k) == sasAddress;
    }
    if (!known && paths < TL_TOPO_MAX_PATHS) {
      put<uint64_t>(node + 12 + 16u * paths, sasAddress);
      put<uint8_t>(node + 1, static_cast<uint8_t>(paths + 1));
    }
    return node;
  }
  // No room: the record end is returned as the link, the same value other PHYs without a node get.
  if (!room(sizeof(TL_TOPO_END_DEVICE_S))) return end_;
  const uint32_t node = end_;
  if (index < visitedDrives_.size()) visitedDrives_[index] = VisitedDrive{node, true};
  TL_TOPO_END_DEVICE_S d = {};
  d.type = TL_TOPO_END_DEVICE;
  d.numPaths = 1;
  d.deviceId = deviceId;
  d.protocol = protocol;
  d.path[0].sasAddress = sasAddress;
  put(node, d);
  end_ += sizeof d;
  return node;
}

// The SAS address of what an expander PHY links: a drive of the cache by either handle (its
// address on that path), else an expander's page 0.
template <typename Copy>
bool Topology<Copy>::attachedAddress(uint16_t handle, uint64_t *sasAddress, TL_STATUS *status) {
  // The drive cache is asked first, as it needs no firmware request. With no cache, or no drive
  // under this handle, the handle is taken for an expander's.
  PdCache<Copy> *cache = pdCacheOf<Copy>(ctrlId_);
  if (cache != nullptr) {
    if (const PdEntry<Copy> *e = GetPdInfoByDeviceHandle<Copy>(cache, handle, false)) {
      *sasAddress = e->sasAddr[0];
      return true;
    }
    // Some copies also look for a drive by its second handle, which gives the address of the
    // second path, or the first address when the second is zero.
    if constexpr (Copy::kSecondPathByHandle) {
      if (const PdEntry<Copy> *e = GetPdInfoByAltDeviceHandle<Copy>(cache, handle, false)) {
        *sasAddress = e->sasAddr[1] != 0 ? e->sasAddr[1] : e->sasAddr[0];
        return true;
      }
    }
  }
  std::vector<uint8_t> page;
  *status = readExtendedPage<Copy>(ctrlId_, kMpiExtPageTypeSasExpander, 0,
                                   kMpiPgadSasExpanderHandle | handle, sizeof(MPI_SAS_EXPANDER_PAGE0), &page);
  // *status is set by the page read alone, so a caller may use it just when the result is false.
  if (*status != TL_SUCCESS) return false;
  *sasAddress = readAt<uint64_t>(page, offsetof(MPI_SAS_EXPANDER_PAGE0, sasAddress));
  return true;
}

// There is no lookup by address, so the expanders are enumerated. Each request names the handle
// found last and gets the next one, until page 0 shows the wanted address or a read fails.
template <typename Copy> TL_STATUS Topology<Copy>::expanderHandle(uint64_t sasAddress, uint16_t *handle) {
  uint16_t previous = kMpiFirstHandle;
  // Handles must rise from reply to reply. After 9 and 10, another 10 would repeat forever, so it
  // ends the search with TL_ERR_NO_DEVICE; n bounds the loop besides.
  for (uint32_t n = 0;; ++n) {
    std::vector<uint8_t> page;
    const TL_STATUS s = readExtendedPage<Copy>(ctrlId_, kMpiExtPageTypeSasExpander, 0,
                                               kMpiPgadSasExpanderGetNextHandle | previous,
                                               sizeof(MPI_SAS_EXPANDER_PAGE0), &page);
    if (s != TL_SUCCESS) return s;
    const uint16_t next = readAt<uint16_t>(page, offsetof(MPI_SAS_EXPANDER_PAGE0, devHandle));
    if (readAt<uint64_t>(page, offsetof(MPI_SAS_EXPANDER_PAGE0, sasAddress)) == sasAddress) {
      *handle = next;
      return TL_SUCCESS;
    }
    // An enumeration that does not move on ends here.
    if ((previous != kMpiFirstHandle && next <= previous) || n > 0xFFFF) return TL_ERR_NO_DEVICE;
    previous = next;
  }
}

template <typename Copy>
TL_STATUS Topology<Copy>::phyFromPages(uint16_t handle, uint64_t sasAddress, uint8_t phy, AttachedDevice *attached) {
  std::vector<uint8_t> page;
  const TL_STATUS s = GetSASExpanderPage1<Copy>(ctrlId_, handle, phy, &page);
  if (s == TL_ERR_INVALID_CTRL) {
    TLDebugLog<Copy>(kLogError, "%s:Invalid controller", "VisitExpander");
    return s;
  }
  if (s != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "%s:GetSASExpanderPage1 failed; rval = 0x%X", "VisitExpander", s);
    return s;
  }
  const MPI_SAS_EXPANDER_PAGE1 e1 = pageAs<MPI_SAS_EXPANDER_PAGE1>(page);
  // Type, attached PHY and protocol come straight from the page. The address is not taken from it,
  // so a device found here needs the lookup by handle below.
  attached->type = GetDeviceType<Copy>(e1.attachedDeviceInfo & kMpiSasDeviceInfoTypeMask);
  attached->phy = e1.attachedPhyIdentifier;
  attached->protocol = protocolOfDeviceInfo(e1.attachedDeviceInfo);
  // Marked before the address lookup, so the PHY counts as learned even if that lookup fails.
  SetExpanderPhyVisited(sasAddress, phy);
  if (attached->type == TL_TOPO_NO_DEVICE) return TL_SUCCESS;
  TL_STATUS a = TL_SUCCESS;
  // `a` holds the reason just when the lookup fails; on success its value does not matter.
  return attachedAddress(e1.attachedDevHandle, &attached->sasAddress, &a) ? TL_SUCCESS : a;
}

template <typename Copy>
TL_STATUS Topology<Copy>::phyFromSmp(uint64_t sasAddress, uint8_t phy, AttachedDevice *attached, bool *answered) {
  // A DISCOVER request of 12 bytes with the PHY number in byte 9.
  const uint8_t request[kSmpPhyRequestSize] = {kSmpRequestFrame, kSmpDiscover, 0, 0, 0, 0, 0, 0, 0, phy, 0, 0};
  std::vector<uint8_t> response;
  const TL_STATUS s = smp<Copy>(ctrlId_, sasAddress, request, sizeof request, &response, kSmpResponseRoom);
  if (s != TL_SUCCESS) {
    if (s == TL_ERR_INVALID_CTRL) TLDebugLog<Copy>(kLogError, "Invalid controller\n");
    return s;
  }
  *answered = response[kSmpFunctionResult] == kSmpFunctionAccepted;
  // The expander refused this PHY. That is no failure of the walk: the PHY stays unmarked and its
  // slot stays zero, so visitCascaded passes over its zero offset.
  if (!*answered) return TL_SUCCESS;
  // The attached type is in bits 4 to 6 of this byte: 0x2A gives 2.
  attached->type = GetDeviceType<Copy>((response[kSmpDiscoverAttachedType] >> 4) & kConnTypeMask);
  attached->phy = response[kSmpDiscoverAttachedPhy];
  // SMP sends addresses with the high byte first. Shifting in eight bytes turns 50 00 C5 ... into
  // 0x5000C5... on a host of either byte order. It relies on sasAddress starting at zero.
  for (uint32_t b = 0; b < 8; ++b) {
    attached->sasAddress = attached->sasAddress << 8 | response[kSmpDiscoverAttachedAddress + b];
  }
  attached->protocol = protocolOfSmp(response[kSmpDiscoverInitiators], response[kSmpDiscoverTargets]);
  SetExpanderPhyVisited(sasAddress, phy);
  return TL_SUCCESS;
}

// An expander links back through its attached PHY; a PHY that leads to no node (no device,
// or no room left for the node) links to the record end.
template <typename Copy> void Topology<Copy>::linkPhy(uint32_t node, uint8_t phy, const AttachedDevice &a) {
  // Both ends of an expander link are written at once. If PHY 4 of this node meets PHY 0 of the
  // child, slot 4 here names the child's offset and PHY 0, and the child's slot 0 names this node
  // and PHY 4.
  if (isExpander(a.type)) {
    bool fresh = false;
    const uint32_t child = FindExpander(a.sasAddress, a.type, a.protocol, &fresh);
    // No table entry or no room for the child: the slot keeps the type and PHY but leads to the
    // record end.
    if (child == 0) {
      linkExpanderPhy(node, phy, a.type, a.phy, end_);
      return;
    }
    linkExpanderPhy(child, a.phy, get<uint8_t>(node), phy, node);
    // The child's end is now known. Without the mark, visiting the child would query this PHY
    // again and link it a second time.
    SetExpanderPhyVisited(a.sasAddress, a.phy);
    linkExpanderPhy(node, phy, a.type, a.phy, child);
  } else if (a.type == TL_TOPO_END_DEVICE) {
    linkExpanderPhy(node, phy, a.type, a.phy, endDevice(a.sasAddress, a.protocol));
  } else {
    linkExpanderPhy(node, phy, a.type, a.phy, end_);
  }
}

// Runs after the node's own PHYs are linked and reads the links back from the record. Slots that
// lead up to the parent are found here too, but the parent is already marked visited, so the
// recursion does not turn back.
template <typename Copy> TL_STATUS Topology<Copy>::visitCascaded(uint32_t node, uint8_t phys) {
  TL_STATUS status = TL_SUCCESS;
  for (uint8_t p = 0; p < phys; ++p) {
    const auto e = get<TL_TOPO_EXPANDER_PHY_S>(node + TL_TOPO_EXPANDER_HDR_LEN + 8u * p);
    // Offset 0 is either the link back to the controller or a slot never filled; neither is an
    // expander to visit.
    if (!isExpander(e.attachedType) || e.offset == 0) continue;
    TLDebugLog<Copy>(kLogInfo, "%s : Cascaded Enclosure: Phy 0x%x AttachedDeviceType 0x%x",
                     "VisitExpander", p, e.attachedType);
    // An expander node has its SAS address at offset 8, and the visited marks are kept by address.
    const uint64_t child = get<uint64_t>(e.offset + 8u);
    if (!IsExpVisited(child)) status = VisitExpander(e.offset);
  }
  return status;
}

// One expander node: each PHY not visited yet learned and linked, then the expanders behind it.
template <typename Copy> TL_STATUS Topology<Copy>::VisitExpander(uint32_t node) {
  const uint64_t address = get<uint64_t>(node + 8);
  // The address is the key for the marks and the target of SMP requests, so a node without one
  // cannot be walked.
  if (address == 0) {
    TLDebugLog<Copy>(kLogError, "%s: pTopoEx->sasAddr is ZERO ", "VisitExpander");
    return TL_ERR_NULL_DATA_PTR;
  }
  if (GetCtrl<Copy>(ctrlId_) == nullptr) {
    TLDebugLog<Copy>(kLogError, "%s: Invalid ctrlID: %d", "VisitExpander", ctrlId_);
    return TL_ERR_INVALID_CTRL;
  }
  // Set before anything is learned, so a loop in the cabling that leads back here finds the
  // expander visited and stops.
  SetExpanderVisited(address);
  const uint8_t phys = get<uint8_t>(node + 1);
  uint16_t handle = 0;
  // Expander page 1 is addressed by device handle, which the record does not have; the SMP way
  // needs just the SAS address.
  if constexpr (Copy::kLearnsExpanderPhysFromPages) {
    const TL_STATUS s = expanderHandle(address, &handle);
    if (s != TL_SUCCESS) return s;
  }
  // All PHYs are linked before any child is visited, so the direct children's nodes come ahead of
  // the nodes found behind them.
  for (uint8_t p = 0; p < phys; ++p) {
    const uint8_t visited = IsExpPhyVisited(address, p);
    if (visited == kPhyNotFound) {
      if (Copy::kRefusesUnknownExpanderPhys) return TL_ERR_INVALID_PARAM;
      continue; // else a PHY the marks do not know counts as visited
    }
    // Already linked from the other side, by a parent expander or by build for the controller's
    // own PHY.
    if (visited != 0) continue;
    AttachedDevice attached;
    bool answered = true;
    TL_STATUS s = TL_SUCCESS;
    if constexpr (Copy::kLearnsExpanderPhysFromPages) {
      s = phyFromPages(handle, address, p, &attached);
    } else {
      s = phyFromSmp(address, p, &attached, &answered);
    }
    // A failure ends this expander here: its later PHYs stay unlinked and the expanders behind it
    // are not visited from it. What is in the record so far remains.
    if (s != TL_SUCCESS) return s;
    if (answered) linkPhy(node, p, attached);
  }
  return visitCascaded(node, phys);
}

template <typename Copy>
TL_STATUS Topology<Copy>::build(std::vector<uint8_t> *record, TL_STATUS noExpanderStatus,
                                const VX_SAS_PHY_CONNECTIONS &conn,
                                const VX_PCIE_LANE_CONNECTIONS *lanes) {
  // Fills the root and everything below it, then cuts the record to the bytes used. The record
  // must come in zero-filled with limit_ bytes, because put drops writes past its end and unfilled
  // slots must read as zero.
  record_ = record;
  const uint8_t phys = static_cast<uint8_t>(std::min<uint32_t>(conn.count, TL_TOPO_MAX_ROOT_PHYS));
  put<uint8_t>(0, TL_TOPO_CONTROLLER);
  put<uint8_t>(7, phys);
  // Nodes start behind the full root, whatever the PHY count, which is why offset 0 stays free to
  // mean the controller.
  end_ = sizeof(TL_TOPO_ROOT_S);
  const uint32_t lanesKnown =
      lanes != nullptr ? std::min<uint32_t>(lanes->count, VX_PCIE_MAX_LANES) : 0;
  // First pass: nodes for the devices directly at the controller, no expander visited yet. Several
  // root PHYs on one expander share the node FindExpander returns.
  for (uint8_t i = 0; i < phys; ++i) {
    const VX_SAS_PHY_CONNECTION &c = conn.phy[i];
    TL_TOPO_ROOT_PHY_S r = {};
    // Starts as the record end of this moment and is replaced below when the PHY leads to a node.
    r.offset = static_cast<uint16_t>(end_);
    if (c.sas_address != 0) {
      r.attachedPhy = c.attached_phy;
      r.attachedType = GetDeviceType<Copy>(c.phy_info & kConnTypeMask);
      const uint8_t protocol = protocolOfDeviceInfo(deviceInfoOfConnection(c.phy_info));
      if (isExpander(r.attachedType)) {
        bool fresh = false;
        const uint32_t node = FindExpander(c.sas_address, r.attachedType, protocol, &fresh);
        if (node != 0) {
          // The expander's slot points back to the controller: offset 0 is the root and i the root
          // PHY. The mark that follows keeps VisitExpander from asking about this PHY.
          linkExpanderPhy(node, c.attached_phy, TL_TOPO_CONTROLLER, i, 0);
          SetExpanderPhyVisited(c.sas_address, c.attached_phy);
          r.offset = static_cast<uint16_t>(node);
        }
      } else if (r.attachedType == TL_TOPO_END_DEVICE) {
        r.offset = static_cast<uint16_t>(endDevice(c.sas_address, protocol));
      }
    } else if (i < lanesKnown && lanes->lane[i].wwid != 0) {
      // The lane table is consulted when the SAS side has nothing at the same index.
      // GetPCIeLaneConnection sets lane_id to 0xFFFF, so the attached PHY becomes 0xFF here; the
      // WWID stands in for the SAS address.
      r.attachedPhy = static_cast<uint8_t>(lanes->lane[i].lane_id);
      r.attachedType = TL_TOPO_END_DEVICE;
      r.offset = static_cast<uint16_t>(endDevice(lanes->lane[i].wwid, 0));
    } else {
      TLDebugLog<Copy>(kLogDetail, "GetTopologyInfo: attached device type is TL_NO_DEVICE");
    }
    put(8u + sizeof r * i, r);
  }
  // This status is returned unchanged when no expander gets visited; otherwise the last root
  // visit's status replaces it.
  TL_STATUS status = noExpanderStatus;
  for (uint8_t i = 0; i < phys; ++i) {
    const auto r = get<TL_TOPO_ROOT_PHY_S>(8u + sizeof(TL_TOPO_ROOT_PHY_S) * i);
    if (!isExpander(r.attachedType) || r.offset == 0) continue;
    // A port of four root PHYs on one expander has four links to the same node; the first one
    // visits it and the other three stop here.
    if (IsExpVisited(get<uint64_t>(r.offset + 8u))) continue;
    TLDebugLog<Copy>(kLogInfo, "%s: Will VisitExpander attached to HBA at Phy 0x%x ",
                     "GetTopologyInfo", i);
    status = VisitExpander(r.offset);
  }
  // The total size goes into the root at byte 2 once the walk is done, as end_ is final just then.
  put<uint16_t>(2, static_cast<uint16_t>(end_));
  record->resize(end_);
  return status;
}

// The record of one controller into `record` (its whole size); the walk's status.
template <typename Copy>
TL_STATUS buildTopology(uint32_t ctrlId, std::vector<uint8_t> *record, bool *built) {
  *built = false;
  // Zeroed because GetSASPhyConnection keeps bits 10 to 31 of phy_info from the buffer it is
  // given.
  VX_SAS_PHY_CONNECTIONS conn = {};
  TL_STATUS status = GetSASPhyConnection<Copy>(ctrlId, &conn);
  if (status != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "%s: ERROR: GetSASPhyConnection Failed :  rval 0x%X",
                     "GetTopologyInfo", status);
    return status;
  }
  TL_STATUS noExpanders = TL_SUCCESS;
  VX_PCIE_LANE_CONNECTIONS lanes = {};
  bool withLanes = false;
  if constexpr (Copy::kAttachesPcieLanes) {
    std::vector<uint8_t> page9;
    // Failing to read this page does not end the build. The lanes are left out, and the error is
    // passed on as the status for a walk that visits no expander.
    noExpanders = ReadPage<Copy>(Page::Man9, ctrlId, &page9);
    if (noExpanders != TL_SUCCESS) {
      TLDebugLog<Copy>(kLogError, "GetTopologyInfo: GetManufacturingPage9 failed rval %d\n", noExpanders);
    } else if ((pageAs<MPI_MANUFACTURING_PAGE9>(page9).word14 & kMpiMan9NvmeSupported) != 0) {
      status = GetPCIeLaneConnection<Copy>(ctrlId, &lanes);
      if (status != TL_SUCCESS) {
        TLDebugLog<Copy>(kLogError, "%s: ERROR: GetPCIeLaneConnection Failed :  rval 0x%X",
                         "GetTopologyInfo", status);
        return status;
      }
      withLanes = true;
    }
  }
  // Offsets in the record are 16 bits: the walk stops where they would no longer reach.
  const uint32_t limit = std::min<uint32_t>(Copy::kTopologyBuffer, UINT16_MAX);
  try {
    // The zero fill matters: a slot the walk does not reach must read as offset 0, not as a link.
    record->assign(limit, 0);
  } catch (const std::bad_alloc &) {
    return TL_ERR_MEMORY_ALLOC_FAILED;
  }
  // The object holds the whole expander table with its PHY marks inline, so it is put on the heap.
  auto *walk = new (std::nothrow) Topology<Copy>(ctrlId, limit);
  if (walk == nullptr) return TL_ERR_MEMORY_ALLOC_FAILED;
  // From here on *built is true whatever the status. A walk that failed part way still gives a
  // usable record, and the status travels beside it.
  status = walk->build(record, noExpanders, conn, withLanes ? &lanes : nullptr);
  delete walk;
  *built = true;
  return status;
}

// The reply buffer of an emulated firmware command, checked.
TL_STATUS dcmdBuffer(const TL_LIB_CMD_PARAM_S *plcp, uint32_t minimum, uint8_t **data,
                     uint32_t *length) {
  // *data and *length are set on success alone. `minimum` is the size of the structure the caller
  // will read or write there.
  const auto *input = static_cast<const TL_DCMD_INPUT_S *>(plcp->pData);
  if (input == nullptr || input->pData == nullptr) return TL_ERR_NULL_DATA_PTR;
  if (input->dataTransferLength < minimum) return TL_ERR_INCORRECT_DATA_SIZE;
  *data = static_cast<uint8_t *>(input->pData);
  *length = input->dataTransferLength;
  return TL_SUCCESS;
}

} // namespace

// Resets one PHY: parameter byte 0 is the operation, byte 1 the PHY number. Operations other than
// link reset and hard reset are refused, so this entry cannot be used to send other IO unit
// control requests.
template <typename Copy> TL_STATUS ResetPhy(TL_LIB_CMD_PARAM_S *plcp) {
  const uint8_t operation = plcp->cmdParam_1b[0];
  const uint8_t phy = plcp->cmdParam_1b[1];
  if (operation != kMpiIoUnitOpPhyLinkReset && operation != kMpiIoUnitOpPhyHardReset) {
    return TL_ERR_INVALID_PARAM;
  }
  MPI_IO_UNIT_CONTROL_REPLY reply = {};
  const TL_STATUS status = DoIoUnitControlRequestResponse<Copy>(phy, plcp->ctrlId, operation, &reply);
  if (status != TL_SUCCESS) return status;
  // The request went through; the firmware may still have declined it, which shows in the reply.
  const TL_STATUS result = iocResult(reply);
  if (result != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "%s: IO unit control 0x%x failed for phy %d, rval 0x%x", "ResetPhy",
                     operation, phy, result);
  }
  return result;
}

// Joins three pages per PHY: the IO unit page gives the number of PHYs, PHY page 0 the attached
// handle, and device page 0 the address and type. A failure of the first fails the call; a failure
// of the others makes that PHY appear empty.
template <typename Copy>
TL_STATUS GetSASPhyConnection(uint32_t ctrlId, VX_SAS_PHY_CONNECTIONS *connections) {
  std::vector<uint8_t> page;
  const TL_STATUS status = ReadPage<Copy>(Page::SasIOUnit0, ctrlId, &page);
  if (status != TL_SUCCESS) return status;
  const size_t phys = pageEntries(page, offsetof(MPI_SAS_IO_UNIT_PAGE0, numPhys),
                                  offsetof(MPI_SAS_IO_UNIT_PAGE0, phyData),
                                  sizeof(MPI_SAS_IO_UNIT0_PHY_DATA));
  connections->count = static_cast<uint32_t>(phys);
  for (size_t i = 0; i < phys; ++i) {
    VX_SAS_PHY_CONNECTION &entry = connections->phy[i];
    std::vector<uint8_t> phy0;
    std::vector<uint8_t> dev;
    uint32_t type = kMpiSasDeviceInfoNoDevice;
    MPI_SAS_PHY_PAGE0 p = {};
    MPI_SAS_DEVICE_PAGE0 d = {};
    if (ReadPage<Copy>(Page::SasPhy0, ctrlId, &phy0, static_cast<uint32_t>(i)) == TL_SUCCESS) {
      p = pageAs<MPI_SAS_PHY_PAGE0>(phy0);
      // Handle 0 means nothing attached, so no device page is asked for. `type` then stays at no
      // device and the entry is cleared below.
      if (p.attachedDevHandle != 0 &&
          GetSASDevicePage0<Copy>(ctrlId, kMpiPgadSasDeviceHandle | p.attachedDevHandle, &dev) == TL_SUCCESS) {
        d = pageAs<MPI_SAS_DEVICE_PAGE0>(dev);
        type = d.deviceInfo & kMpiSasDeviceInfoTypeMask;
      }
    }
    if (type < kMpiSasDeviceInfoEndDevice || type > kMpiSasDeviceInfoFanoutExpander) {
      // Nothing attached: the entry says so, whatever the caller's buffer held.
      entry = VX_SAS_PHY_CONNECTION();
      continue;
    }
    entry.sas_address = d.sasAddress;
    entry.attached_phy = p.attachedPhyIdentifier;
    // Type in bits 0 to 2, protocols in bits 3 to 9, and the caller's bits 10 to 31 kept. The
    // caller must therefore pass an initialised structure.
    entry.phy_info = (entry.phy_info & kConnKeptMask) | type | connectionBits(d.deviceInfo);
  }
  return TL_SUCCESS;
}

// Fills in lanes with an NVMe device. Other lanes stay zero, and build takes a WWID of 0 as an
// empty lane. Lane i of the result belongs to entry i of the page, so skipped lanes do not move
// later ones.
template <typename Copy>
TL_STATUS GetPCIeLaneConnection(uint32_t ctrlId, VX_PCIE_LANE_CONNECTIONS *lanes) {
  *lanes = VX_PCIE_LANE_CONNECTIONS();
  std::vector<uint8_t> page0;
  std::vector<uint8_t> page1;
  TL_STATUS status = ReadPage<Copy>(Page::PcieIOUnit0, ctrlId, &page0);
  if (status != TL_SUCCESS) return status;
  status = readExtendedPage<Copy>(ctrlId, kMpiExtPageTypePcieIoUnit, 1, 0, sizeof(MPI_PCIE_IO_UNIT_PAGE1), &page1);
  if (status != TL_SUCCESS) return status;
  const size_t count = pageEntries(page0, offsetof(MPI_PCIE_IO_UNIT_PAGE0, numPhys),
                                   offsetof(MPI_PCIE_IO_UNIT_PAGE0, phyData),
                                   sizeof(MPI_PCIE_IO_UNIT0_PHY_DATA));
  lanes->count = static_cast<uint32_t>(count);
  for (size_t i = 0; i < count; ++i) {
    const size_t at = offsetof(MPI_PCIE_IO_UNIT_PAGE0, phyData) + i * sizeof(MPI_PCIE_IO_UNIT0_PHY_DATA);
    const auto phy = readAt<MPI_PCIE_IO_UNIT0_PHY_DATA>(page0, at);
    std::vector<uint8_t> dev;
    // An unreadable device page leaves this lane zero and goes on with the next.
    if (GetPCIEDevicePage0<Copy>(ctrlId, kMpiPgadPcieDeviceHandle | phy.attachedDevHandle, &dev) != TL_SUCCESS) {
      continue;
    }
    const MPI_PCIE_DEVICE_PAGE0 d = pageAs<MPI_PCIE_DEVICE_PAGE0>(dev);
    if ((d.deviceInfo & kMpiPcieDeviceInfoTypeMask) != kMpiPcieDeviceInfoNvme) continue;
    VX_PCIE_LANE_CONNECTION &e = lanes->lane[i];
    e.wwid = d.wwid;
    e.lane_id = 0xFFFF;
    e.reserved_10 = 0xFF;
    e.lane_connector_index = 0xFF;
    if ((phy.linkFlags & kMpiPcieLinkFlagsBit3) == 0) e.lane_flags |= 0x8000u;
  }
  return TL_SUCCESS;
}

template <typename Copy> TL_STATUS GetPhyConnections(const TL_LIB_CMD_PARAM_S *plcp) {
  uint8_t *data = nullptr;
  uint32_t length = 0;
  const TL_STATUS checked = dcmdBuffer(plcp, sizeof(VX_SAS_PHY_CONNECTIONS), &data, &length);
  if (checked != TL_SUCCESS) return checked;
  VX_SAS_PHY_CONNECTIONS conn;
  // The caller's buffer is read before it is written, because the upper bits of each phy_info are
  // carried through GetSASPhyConnection. On failure the buffer keeps its old content.
  std::memcpy(&conn, data, sizeof conn);
  const TL_STATUS status = GetSASPhyConnection<Copy>(plcp->ctrlId, &conn);
  if (status == TL_SUCCESS) std::memcpy(data, &conn, sizeof conn);
  return status;
}

namespace {

// A lane's supported rate from byte 7 of its PCIe IO unit page 1 entry.
uint8_t laneSpeed(uint8_t maxRate) {
  // One bit per rate, to be placed at kLaneRateShift of the lane flags; an unknown rate gives no
  // bit.
  switch (maxRate) {
  case kMpiPcieMaxRate2_5: return 0x1;
  case kMpiPcieMaxRate5_0: return 0x2;
  case kMpiPcieMaxRate8_0: return 0x4;
  case kMpiPcieMaxRate16_0: return 0x8;
  default: return 0;
  }
}

constexpr uint32_t kLaneSpeeds = 0x7;     // bits 0-7: 2.5, 5 and 8 GT/s
constexpr uint32_t kLaneLinkShift = 9;    // bits 9-14: the link width
constexpr uint32_t kLaneLinkValid = 0x8000;
constexpr uint32_t kLaneRateShift = 16;   // bits 16-23

} // namespace

// Reports every lane the page holds, with or without a device, unlike GetPCIeLaneConnection, which
// fills in NVMe lanes alone. The link width and rate are added from the two IO unit pages.
template <typename Copy> TL_STATUS GetCtrlPcieConfigLaneConnectionInfo(const TL_LIB_CMD_PARAM_S *plcp) {
  uint8_t *data = nullptr;
  uint32_t length = 0;
  const TL_STATUS checked = dcmdBuffer(plcp, sizeof(VX_PCIE_LANE_CONNECTIONS), &data, &length);
  if (checked != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "%s: dataTransferLength (%d) < VX_PCIE_LANE_CONNECTIONS (%d)",
                     "GetCtrlPcieConfigLaneConnectionInfo", length,
                     static_cast<int>(sizeof(VX_PCIE_LANE_CONNECTIONS)));
    return checked;
  }
  // Cleared before the pages are read, so a later failure leaves zeros in the caller's buffer, not
  // old data.
  std::memset(data, 0, sizeof(VX_PCIE_LANE_CONNECTIONS));
  std::vector<uint8_t> page0;
  std::vector<uint8_t> page1;
  TL_STATUS status = ReadPage<Copy>(Page::PcieIOUnit0, plcp->ctrlId, &page0);
  if (status != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "%s: GetPcieIOUnitPage0 failed %d", "GetCtrlPcieConfigLaneConnectionInfo", status);
    return status;
  }
  status = readExtendedPage<Copy>(plcp->ctrlId, kMpiExtPageTypePcieIoUnit, 1, 0,
                                  sizeof(MPI_PCIE_IO_UNIT_PAGE1), &page1);
  TLDebugLog<Copy>(kLogMpiDump, status == TL_SUCCESS ? "%s:sucess  return value %d" : "%s:failed  return value %d",
                   "GetPcieIOUnitPage1", status);
  if (status != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "%s: GetPcieIOUnitPage1 failed %d", "GetCtrlPcieConfigLaneConnectionInfo", status);
    return status;
  }
  const size_t count = pageEntries(page0, offsetof(MPI_PCIE_IO_UNIT_PAGE0, numPhys),
                                   offsetof(MPI_PCIE_IO_UNIT_PAGE0, phyData),
                                   sizeof(MPI_PCIE_IO_UNIT0_PHY_DATA));
  VX_PCIE_LANE_CONNECTIONS lanes = {};
  lanes.count = static_cast<uint32_t>(count);
  for (size_t i = 0; i < count; ++i) {
    const auto phy = readAt<MPI_PCIE_IO_UNIT0_PHY_DATA>(
        page0, offsetof(MPI_PCIE_IO_UNIT_PAGE0, phyData) + i * sizeof(MPI_PCIE_IO_UNIT0_PHY_DATA));
    // Page 1 may hold fewer entries than page 0 counts. readAt then gives zeros, and no entry
    // beyond the page is touched.
    const auto max = readAt<MPI_PCIE_IO_UNIT1_PHY_DATA>(
        page1, offsetof(MPI_PCIE_IO_UNIT_PAGE1, phyData) + i * sizeof(MPI_PCIE_IO_UNIT1_PHY_DATA));
    std::vector<uint8_t> dev;
    VX_PCIE_LANE_CONNECTION &e = lanes.lane[i];
    // A lane without a readable device keeps WWID 0 but still gets its flags.
    if (GetPCIEDevicePage0<Copy>(plcp->ctrlId, kMpiPgadPcieDeviceHandle | phy.attachedDevHandle, &dev) == TL_SUCCESS) {
      e.wwid = pageAs<MPI_PCIE_DEVICE_PAGE0>(dev).wwid;
    }
    e.lane_id = 0xFFFF;
    e.lane_connector_index = 0xFF;
    // Example: a width of 4 gives 4 << 9 = 0x800, a 16 GT/s maximum gives 0x8 << 16 = 0x80000, and
    // the fixed speeds are 0x7. With kLaneLinkValid added below, the flags are 0x88807.
    e.lane_flags = kLaneSpeeds | uint32_t(phy.link & kMpiPcieLinkWidthMask) << kLaneLinkShift |
                   uint32_t(laneSpeed(max.maxMinLinkRate)) << kLaneRateShift;
    if ((phy.linkFlags & kMpiPcieLinkFlagsBit3) == 0) e.lane_flags |= kLaneLinkValid;
  }
  std::memcpy(data, &lanes, sizeof lanes);
  return TL_SUCCESS;
}

namespace {

constexpr uint32_t kLoopbackMinSeconds = 2;
constexpr uint32_t kLoopbackMaxSeconds = 180;
constexpr uint32_t kLoopbackRetryWaitMs = 10000;
constexpr uint32_t kLoopbackTimeArg = 8; // the first mailbox byte, offset 16 of the input
// The codes from here on are results of a single PHY, except kLoopbackSomePhyFailed, which appears
// in the reply's overall status.
constexpr uint8_t kLoopbackPassed = 0;
constexpr uint8_t kLoopbackDisabled = 1;
constexpr uint8_t kLoopbackSlowLink = 2;
constexpr uint8_t kLoopbackErrors = 4;
constexpr uint8_t kLoopbackLogNotCleared = 6;
constexpr uint8_t kLoopbackSomePhyFailed = 5;

// The test's first step: each PHY's error log cleared, a PHY whose log stays uncleared
// marked so.
template <typename Copy>
TL_STATUS clearPhyErrorLogs(uint32_t ctrlId, std::vector<VX_PHY_LOOPBACK_ENTRY> *entries) {
  // An entry's index is its PHY number. A request that cannot be delivered ends the test, while a
  // PHY whose log the firmware would not clear is marked and the loop goes on.
  for (uint32_t i = 0; i < entries->size(); ++i) {
    MPI_IO_UNIT_CONTROL_REPLY reply = {};
    const TL_STATUS status = DoIoUnitControlRequestResponse<Copy>(static_cast<uint8_t>(i), ctrlId,
                                                                  kMpiIoUnitOpClearPhyErrorLog, &reply);
    if (status != TL_SUCCESS) {
      TLDebugLog<Copy>(kLogError,
                       "%s: DoIoUnitControlRequestResponse failed for clear error log, phy %d rval "
                       "0x%x maskedIOCStatus 0x%x",
                       "StartPhyLoopbackTest", i, status, reply.iocStatus & kIocStatusMask);
      return status;
    }
    (*entries)[i].result = (reply.iocStatus & kIocStatusMask) != 0 ? kLoopbackLogNotCleared : kLoopbackPassed;
  }
  return TL_SUCCESS;
}

// The loop-back diagnostic itself, asked once more after a wait when the adapter refuses it in
// its state; *refused: the status of an adapter that refused it (else 0).
template <typename Copy> TL_STATUS runLoopback(uint32_t ctrlId, TL_STATUS *refused) {
  MPI_IO_UNIT_CONTROL_REPLY reply = {};
  TL_STATUS status = DoIoUnitControlRequestResponse<Copy>(0, ctrlId, kMpiIoUnitOpPhyLoopbackDiag, &reply);
  if (status != TL_SUCCESS) return status;
  // Just this one status is worth a second try, after ten seconds. A second refusal is not
  // retried.
  if ((reply.iocStatus & kIocStatusMask) == MPI_IOCSTATUS_INVALID_STATE) {
    TLDebugLog<Copy>(kLogError, "%s: loop back refused in this state, trying again", "StartPhyLoopbackTest");
    deviceSeam().sleepMilliseconds(kLoopbackRetryWaitMs);
    // A fresh reply, so the status tested below cannot be left over from the first try.
    reply = MPI_IO_UNIT_CONTROL_REPLY();
    status = DoIoUnitControlRequestResponse<Copy>(0, ctrlId, kMpiIoUnitOpPhyLoopbackDiag, &reply);
    if (status != TL_SUCCESS) return status;
  }
  *refused = (reply.iocStatus & kIocStatusMask) != 0 ? iocResult(reply) : TL_SUCCESS;
  // A refusal is no error of this call. It goes out through *refused and ends up in the reply's
  // overall status, with the PHY results still collected.
  return TL_SUCCESS;
}

// One PHY's result from its SAS IO unit page 0 entry and its counters (SAS PHY page 1);
// *passed false when the PHY did not pass.
template <typename Copy>
TL_STATUS phyResult(uint32_t ctrlId, uint32_t phy, const std::vector<uint8_t> &page, VX_PHY_LOOPBACK_ENTRY *e,
                    bool *passed) {
  const size_t at = offsetof(MPI_SAS_IO_UNIT_PAGE0, phyData) + phy * sizeof(MPI_SAS_IO_UNIT0_PHY_DATA);
  // A PHY the page has no entry for did not come up.
  if (at + sizeof(MPI_SAS_IO_UNIT0_PHY_DATA) > page.size()) {
    // An earlier mark, such as a log that was not cleared, is kept, as it explains the failure
    // better.
    if (e->result == kLoopbackPassed) e->result = kLoopbackSlowLink;
    *passed = false;
    return TL_SUCCESS;
  }
  const auto data = readAt<MPI_SAS_IO_UNIT0_PHY_DATA>(page, at);
  if (data.phyFlags == kMpiSasPhyFlagsPhyDisabled) {
    // Flag bit 0 marks a disabled PHY. Its result replaces an earlier one, and its counters are
    // not read.
    e->flags |= 1;
    e->result = kLoopbackDisabled;
    *passed = false;
    return TL_SUCCESS;
  }
  std::vector<uint8_t> phy1;
  const TL_STATUS status = ReadPage<Copy>(Page::SasPhy1, ctrlId, &phy1, phy);
  if (status != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "%s: GetSASPhyPage1 failed rval 0x%x", "StartPhyLoopbackTest", status);
    return status;
  }
  const MPI_SAS_PHY_PAGE1 counters = pageAs<MPI_SAS_PHY_PAGE1>(phy1);
  e->flags &= ~1u;
  // Link rate and counters are reported for failed PHYs too, so the caller can see why.
  e->link_rate = data.negotiatedLinkRate & kMpiRateMask;
  e->invalid_dword_count = counters.invalidDwordCount;
  e->disparity_error_count = counters.runningDisparityErrorCount;
  e->loss_dword_sync_count = counters.lossDwordSynchCount;
  e->phy_reset_problem_count = counters.phyResetProblemCount;
  // Passing takes 12 Gb/s and no invalid dwords or disparity errors; the other two counters are
  // reported but not judged. Three invalid dwords at 12 Gb/s give kLoopbackErrors, a lower rate
  // gives kLoopbackSlowLink even without errors.
  if (e->result == kLoopbackPassed &&
      !(e->invalid_dword_count == 0 && e->disparity_error_count == 0 && e->link_rate == kMpiSasRate12_0)) {
    e->result = e->link_rate == kMpiSasRate12_0 ? kLoopbackErrors : kLoopbackSlowLink;
  }
  *passed = e->result == kLoopbackPassed;
  return TL_SUCCESS;
}

// Every PHY's result once the test has run; *failed when one did not pass.
template <typename Copy>
TL_STATUS loopbackResults(uint32_t ctrlId, std::vector<VX_PHY_LOOPBACK_ENTRY> *entries, bool *failed) {
  // The IO unit page is read once, after the test, and serves all PHYs; the counters are read PHY
  // by PHY.
  std::vector<uint8_t> page;
  TL_STATUS status = ReadPage<Copy>(Page::SasIOUnit0, ctrlId, &page);
  if (status != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "%s: GetSasIOUnitPage0 failed rval 0x%x", "StartPhyLoopbackTest", status);
    return status;
  }
  *failed = false;
  // A PHY that did not pass does not end the loop, so the entries behind it are filled as well. A
  // page that cannot be read does.
  for (uint32_t i = 0; i < entries->size(); ++i) {
    bool passed = true;
    status = phyResult<Copy>(ctrlId, i, page, &(*entries)[i], &passed);
    if (status != TL_SUCCESS) return status;
    *failed = *failed || !passed;
  }
  return TL_SUCCESS;
}

// The reply: the PHYs' entries, their count and the overall status (the refusal's, else
// whether a PHY failed).
void loopbackReply(uint8_t *out, const std::vector<VX_PHY_LOOPBACK_ENTRY> &entries, TL_STATUS refused, bool failed) {
  // Entries follow the header in PHY order. The caller must have checked the buffer's size, since
  // none is passed in here.
  for (size_t i = 0; i < entries.size(); ++i) {
    std::memcpy(out + sizeof(VX_PHY_LOOPBACK_HEADER) + i * sizeof(VX_PHY_LOOPBACK_ENTRY), &entries[i],
                sizeof(VX_PHY_LOOPBACK_ENTRY));
  }
  out[offsetof(VX_PHY_LOOPBACK_HEADER, phy_count)] = static_cast<uint8_t>(entries.size());
  // A refusal outranks failed PHYs. The field is one byte, so just the low byte of the refusal's
  // status is stored.
  out[offsetof(VX_PHY_LOOPBACK_HEADER, overall_status)] =
      refused != TL_SUCCESS ? static_cast<uint8_t>(refused & 0xFF) : failed ? kLoopbackSomePhyFailed : 0;
}

} // namespace

// Steps in fixed order: check the input, clear the error logs, start the test, wait, read the
// results, write the reply. Clearing first makes the counters show errors of the test and not
// older ones.
template <typename Copy> TL_STATUS StartPhyLoopbackTest(const TL_LIB_CMD_PARAM_S *plcp) {
  const auto *input = static_cast<const TL_DCMD_INPUT_S *>(plcp->pData);
  if (input == nullptr || input->pData == nullptr) {
    TLDebugLog<Copy>(kLogError, "%s: Error: pData is NULL", "StartPhyLoopbackTest");
    return TL_ERR_NULL_DATA_PTR;
  }
  // Too short a time is raised, too long a time is refused: 0 and 1 run for 2 seconds, 181 gives
  // TL_ERR_PSOC_PARAM.
  const uint32_t seconds = std::max<uint32_t>(input->args[kLoopbackTimeArg], kLoopbackMinSeconds);
  if (seconds > kLoopbackMaxSeconds) {
    TLDebugLog<Copy>(kLogError, "%s: Error: invalid time is provided for phy loop back - %d",
                     "StartPhyLoopbackTest", seconds);
    return TL_ERR_PSOC_PARAM;
  }
  std::vector<uint8_t> man5;
  TL_STATUS status = ReadPage<Copy>(Page::Man5, plcp->ctrlId, &man5);
  if (status != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "%s: GetManufacturingPage5 failed rval %d\n", "StartPhyLoopbackTest", status);
    return status;
  }
  const uint32_t phys = readAt<uint8_t>(man5, offsetof(MPI_MANUFACTURING_PAGE5, numPhys));
  // Checked before the first PHY is touched. The buffer must hold three entries more than there
  // are PHYs: 11 entries for 8 PHYs.
  if (input->dataTransferLength < (phys + 3) * sizeof(VX_PHY_LOOPBACK_ENTRY)) {
    TLDebugLog<Copy>(kLogError, "%s: Error: Invalid Input Size = %d", "StartPhyLoopbackTest",
                     input->dataTransferLength);
    return TL_ERR_INCORRECT_DATA_SIZE;
  }
  std::vector<VX_PHY_LOOPBACK_ENTRY> entries(phys);
  status = clearPhyErrorLogs<Copy>(plcp->ctrlId, &entries);
  if (status != TL_SUCCESS) return status;
  TL_STATUS refused = TL_SUCCESS;
  status = runLoopback<Copy>(plcp->ctrlId, &refused);
  if (status != TL_SUCCESS) return status;
  // Blocks the calling thread for the whole test time, up to three minutes; the retry in
  // runLoopback can add ten seconds.
  deviceSeam().sleepMilliseconds(seconds * 1000);
  bool failed = false;
  status = loopbackResults<Copy>(plcp->ctrlId, &entries, &failed);
  if (status != TL_SUCCESS) return status;
  // The caller's buffer is written here and nowhere earlier, so an error return leaves it
  // untouched.
  loopbackReply(static_cast<uint8_t *>(input->pData), entries, refused, failed);
  return TL_SUCCESS;
}

// Copies the topology record to the caller and sets dataSize to its full size. When a record was
// built, the walk's status is returned along with the data, so an error status does not imply an
// empty buffer.
template <typename Copy> TL_STATUS GetTopologyInfo(TL_LIB_CMD_PARAM_S *plcp) {
  if (plcp->pData == nullptr) return TL_ERR_NULL_DATA_PTR;
  std::vector<uint8_t> record;
  bool built = false;
  const TL_STATUS status = buildTopology<Copy>(plcp->ctrlId, &record, &built);
  if (!built) return status;
  const auto total = static_cast<uint32_t>(record.size());
  // A short buffer gets as much as fits and the size needed. For a record of 3000 bytes and a
  // dataSize of 1000, the first 1000 bytes are copied, dataSize becomes 3000 and
  // TL_ERR_INCORRECT_DATA_SIZE is returned.
  if (total > plcp->dataSize) {
    if (plcp->dataSize > 0) std::memcpy(plcp->pData, record.data(), plcp->dataSize);
    TLDebugLog<Copy>(kLogError, Copy::kTopologyShortBufferLog, "GetTopologyInfo", total, plcp->dataSize);
    plcp->dataSize = total;
    return TL_ERR_INCORRECT_DATA_SIZE;
  }
  std::memcpy(plcp->pData, record.data(), total);
  plcp->dataSize = total;
  return status;
}

namespace {

constexpr uint32_t kBitmapBuffer = 32768;
// GetConnectedPortBitmap returns one byte, so the status is cut to its low byte.
constexpr uint8_t kBitmapNotFound = TL_ERR_NO_DEVICE & 0xFF;

// Names each end device below the expander `node` after the root PHY `phy`, unless an
// earlier PHY reached it first; each expander is walked once, in the order a search for one
// drive would walk them.
void portsBelow(const std::vector<uint8_t> &r, uint32_t node, uint8_t phy, std::vector<uint64_t> &searched,
                std::map<uint16_t, uint8_t> &first) {
  // The record may have been cut short, so each node and slot is checked against its size before
  // it is read.
  if (node + TL_TOPO_EXPANDER_HDR_LEN > r.size()) return;
  const uint64_t address = readAt<uint64_t>(r, node + 8);
  // `searched` is shared by all root PHYs. It ends loops, and it gives an expander reached from
  // two root PHYs to the first of them.
  if (std::find(searched.begin(), searched.end(), address) != searched.end()) return;
  if (searched.size() >= TL_TOPO_MAX_EXPANDERS) return;
  searched.push_back(address);
  const uint8_t phys = r[node + 1];
  for (uint32_t p = 0; p < phys; ++p) {
    const uint32_t at = node + TL_TOPO_EXPANDER_HDR_LEN + 8 * p;
    if (at + sizeof(TL_TOPO_EXPANDER_PHY_S) > r.size()) return;
    const auto e = readAt<TL_TOPO_EXPANDER_PHY_S>(r, at);
    // Only links into the record are followed, and none back to the root.
    if (e.offset == 0 || e.offset >= r.size()) continue;
    if (e.attachedType == TL_TOPO_END_DEVICE) {
      // The type byte at the target is checked as well as the link's type, since a link to a
      // former record end need not lead to an end device.
      if (e.offset + sizeof(TL_TOPO_END_DEVICE_S) <= r.size() && r[e.offset] == TL_TOPO_END_DEVICE) {
        // emplace leaves an existing entry alone, so the first PHY to reach a drive keeps it. The
        // device id is at offset 2 of the node.
        first.emplace(readAt<uint16_t>(r, e.offset + 2u), phy);
      }
    } else if (isExpander(e.attachedType)) {
      portsBelow(r, e.offset, phy, searched, first);
    }
  }
}

} // namespace

// Turns a record into a table of 3 bytes per device: id low byte, id high byte, root PHY. Device
// 0x0105 behind PHY 2 becomes 05 01 02. A record too short for its root gives an empty table.
std::vector<uint8_t> TopologyPorts(const std::vector<uint8_t> &record) {
  std::vector<uint8_t> ports;
  if (record.size() < sizeof(TL_TOPO_ROOT_S)) return ports;
  // The root PHY that reached each device id first.
  std::map<uint16_t, uint8_t> first;
  const uint8_t phys = std::min<uint8_t>(record[7], TL_TOPO_MAX_ROOT_PHYS);
  std::vector<uint64_t> searched;
  // Root PHYs are taken in rising order, so a drive reachable through several is named after the
  // lowest one that leads to it.
  for (uint8_t i = 0; i < phys; ++i) {
    const auto r = readAt<TL_TOPO_ROOT_PHY_S>(record, 8u + sizeof(TL_TOPO_ROOT_PHY_S) * i);
    if (r.offset == 0 || r.offset >= record.size()) continue;
    if (r.attachedType == TL_TOPO_END_DEVICE) {
      if (r.offset + sizeof(TL_TOPO_END_DEVICE_S) <= record.size()) {
        first.emplace(readAt<uint16_t>(record, r.offset + 2u), i);
      }
    } else if (isExpander(r.attachedType)) {
      portsBelow(record, r.offset, i, searched, first);
    }
  }
  // std::map yields its keys in rising order, and TopologyPortOf's binary search depends on that.
  for (const auto &named : first) {
    ports.push_back(static_cast<uint8_t>(named.first));
    ports.push_back(static_cast<uint8_t>(named.first >> 8));
    ports.push_back(named.second);
  }
  return ports;
}

// Binary search over the table from TopologyPorts, which must be sorted by device id. *phy is set
// just when the device is found.
bool TopologyPortOf(const std::vector<uint8_t> &ports, uint16_t deviceId, uint8_t *phy) {
  size_t low = 0;
  // Counts entries of three bytes, not bytes; `high` is one past the last candidate, so an empty
  // table ends the loop at once.
  size_t high = ports.size() / 3;
  while (low < high) {
    const size_t mid = (low + high) / 2;
    const uint16_t id = static_cast<uint16_t>(ports[3 * mid] | ports[3 * mid + 1] << 8);
    if (id == deviceId) {
      *phy = ports[3 * mid + 2];
      return true;
    }
    if (id < deviceId) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return false;
}

// Returns 0 and a bitmap with the bit of the drive's root PHY, or kBitmapNotFound. PHY 3 gives
// 0x08; PHY 9 is found as well, but its bitmap is 0.
template <typename Copy>
uint8_t GetConnectedPortBitmap(uint32_t ctrlId, uint16_t deviceId, uint8_t *bitmap) {
  // Every drive's answer asks this of the whole fabric: it is walked once while nothing
  // changes the adapter, and the PHY of each of its drives named once from that walk.
  HeldRead<Copy> held(ctrlId, HeldKind::Topology, 0);
  std::vector<uint8_t> named;
  if (!held.found()) {
    std::vector<uint8_t> walked;
    bool built = false;
    // The walk's status is not looked at: a record from a walk that stopped early still names the
    // drives it reached.
    buildTopology<Copy>(ctrlId, &walked, &built);
    if (!built) return kBitmapNotFound;
    // The search reads as far as the buffer it would have had.
    if (walked.size() > kBitmapBuffer) walked.resize(kBitmapBuffer);
    named = TopologyPorts(walked);
    // The short table is held, not the record, so later calls need just the search.
    held.hold(named.data(), named.size());
  }
  uint8_t phy = 0;
  if (!TopologyPortOf(held.found() ? held.bytes() : named, deviceId, &phy)) return kBitmapNotFound;
  // The bitmap has room for the first eight PHYs.
  *bitmap = static_cast<uint8_t>(phy < 8 ? 1u << phy : 0);
  return 0;
}

// The templates are defined in this source file, so other files can link only against the
// instances made here. A new Copy type, or a new public template, needs its line in this list.
#define TARNLIB_PHY_TOPOLOGY(Copy)                                                             \
  template TL_STATUS ResetPhy<Copy>(TL_LIB_CMD_PARAM_S *);                                     \
  template TL_STATUS GetTopologyInfo<Copy>(TL_LIB_CMD_PARAM_S *);                              \
  template TL_STATUS GetPhyConnections<Copy>(const TL_LIB_CMD_PARAM_S *);                      \
  template TL_STATUS GetCtrlPcieConfigLaneConnectionInfo<Copy>(const TL_LIB_CMD_PARAM_S *);    \
  template TL_STATUS StartPhyLoopbackTest<Copy>(const TL_LIB_CMD_PARAM_S *);                   \
  template TL_STATUS GetSASPhyConnection<Copy>(uint32_t, VX_SAS_PHY_CONNECTIONS *);            \
  template TL_STATUS GetPCIeLaneConnection<Copy>(uint32_t, VX_PCIE_LANE_CONNECTIONS *);        \
  template uint8_t GetConnectedPortBitmap<Copy>(uint32_t, uint16_t, uint8_t *);
TARNLIB_PHY_TOPOLOGY(ItCopy)
TARNLIB_PHY_TOPOLOGY(Ir3Copy)
#undef TARNLIB_PHY_TOPOLOGY

} // namespace tarnlib
