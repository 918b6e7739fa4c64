// EnclTopology: the SAS topology behind a firmware-frame RAID controller, walked from the
// controller's own PHYs (its PHY connection record) through every expander with SMP REPORT
// GENERAL and DISCOVER. The walk records each enclosure whose SES device hangs on a virtual
// PHY of an expander, with that expander's SAS address and PHY count: the controller itself
// does not say which expander carries which enclosure.
//
//   EnclTopology walk(controller);
//   if (walk.getTopology() == 0)
//     for (const EnclPhyEntry &e : walk.enclosurePhyTable()) ... e.expanderAddress ...
//
// Every table is bounded: at most kMaxExpanders expanders and kMaxEnclosures enclosures are
// recorded (further ones are left out, never walked), each expander's PHYs as many as its
// REPORT GENERAL gives (at most 255), the controller's PHYs as many as its record holds, and
// the walk goes at most kMaxDepth expanders deep. Each expander is walked once, and a PHY
// whose far end is already known (from the controller or from the expander on its other end)
// is not asked again, so a walk sends one REPORT GENERAL per expander and at most one DISCOVER
// per expander PHY.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class Adapter;
class Controller;

struct EnclPhyEntry {
  uint64_t expanderAddress = 0;
  uint16_t enclDeviceId = 0;
  uint8_t phyCount = 0;  // the expander's
};

class EnclTopology {
 public:
  static constexpr size_t kMaxExpanders = 128;
  static constexpr size_t kMaxEnclosures = 128;
  static constexpr unsigned kMaxDepth = 128;
  static constexpr uint16_t kUnknownDevice = 0xFFFF;

  // Node types of the topology (SMP attached device types 1-3 map to 4, 2, 3).
  enum NodeType : uint8_t { kNone = 0, kController = 1, kEdgeExpander = 2, kFanoutExpander = 3,
                            kEndDevice = 4 };
  // Protocol flags of an end device, from DISCOVER bytes 14 and 15.
  enum : uint8_t { kSspInitiator = 0x01, kStpInitiator = 0x02, kSmpInitiator = 0x04,
                   kSataHost = 0x08, kSspTarget = 0x10, kStpTarget = 0x20, kSmpTarget = 0x40,
                   kSataDevice = 0x80 };

  // What one PHY is attached to: the node type, the PHY on the far end and the node there
  // (-1: none recorded).
  struct Link {
    uint8_t type = kNone;
    uint8_t attachedPhy = 0;
    int32_t node = -1;
    bool nothingAttached = false;  // controller PHYs: disabled, or no address
  };
  struct Node {
    uint8_t type = kNone;
    uint64_t sasAddress = 0;                 // an end device: its first address
    uint64_t secondAddress = 0;              // an end device seen on two addresses
    uint16_t deviceId = kUnknownDevice;      // an end device's, or an expander's enclosure
    uint8_t protocols = 0;
    std::vector<Link> links;                 // an expander's, one per PHY
    std::vector<bool> discovered;            // an expander's PHYs whose far end is known
    bool walked = false;
  };

  explicit EnclTopology(Controller *controller);

  // The walk: 0, or the status of the drive list or PHY connection read, or of the last
  // expander walk that failed (a DISCOVER that fails stops that expander's walk).
  int32_t getTopology();

  const std::vector<EnclPhyEntry> &enclosurePhyTable() const { return enclosures_; }
  // The root's links (one per controller PHY) and the nodes they lead to.
  const std::vector<Link> &controllerLinks() const { return root_; }
  const std::vector<Node> &nodes() const { return nodes_; }

  static uint8_t mapAttachedDeviceType(uint8_t smpType);
  static uint8_t setProtocolFlagsFromDiscover(const uint8_t *response);
  static uint64_t copyBytesReversed(const uint8_t *bytes);  // 8 bytes, most significant first

 private:
  int32_t getPdList();
  int32_t visitExpander(int32_t node, unsigned depth);
  uint8_t getExpanderPhyCount(uint64_t sasAddress);
  // The node of the expander with that address, or a new one (added set); -1 when the table
  // is full.
  int32_t findOrAddExpander(uint64_t sasAddress, bool *added);
  int32_t findOrAddEndDevice(uint64_t sasAddress, bool *added);
  uint16_t getDeviceIdBySasAddress(uint64_t sasAddress) const;
  void markPhyVisited(int32_t expander, uint8_t phy);
  bool isPhyVisited(int32_t expander, uint8_t phy) const;
  void markExpanderVisited(int32_t expander);
  bool isExpanderVisited(int32_t expander) const;
  // A new expander node with its PHY count, or -1.
  int32_t addExpander(uint64_t sasAddress, uint8_t type, bool *added);
  void recordEnclosure(const Node &expander, uint16_t deviceId);

  struct ListedDevice {
    uint16_t deviceId;
    uint64_t addresses[2];
  };

  Controller *controller_;
  Adapter *adapter_ = nullptr;             // the controller's, while a walk runs
  std::vector<ListedDevice> drives_;
  std::vector<int32_t> endDeviceOfDrive_;  // per drive list entry: its node, -1
  std::vector<Link> root_;
  std::vector<Node> nodes_;
  size_t expanderCount_ = 0;
  std::vector<EnclPhyEntry> enclosures_;
  std::vector<uint8_t> response_;          // one SMP response at a time
};
