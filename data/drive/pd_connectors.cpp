// Connector and enclosure naming: through which controller connector a drive or its enclosure
// is reached, where that connector sits and where the enclosure stands. The drive's own
// information gives its paths; the controller's connector, PHY and PCIe-lane tables (through
// the Adapter facade) name them; an enclosure is itself a device that answers for its drives.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "core/status.h"
#include "data/drive/pd_support.h"
#include "model/adapter.h"
#include "model/physical_device.h"
#include "model/raid_manager.h"
#include "model/rm_data.h"
#include "wire/vki/ctrl_sas.h"
#include "wire/vki/vx_encl_list.h"

namespace {

// Marks both a path without a connector and an empty slot in a list of recorded connectors. As the
// largest uint8_t, it lets a "less than" test pick out real indexes.
constexpr uint8_t kNoConnector = 0xFF;
constexpr size_t kMaxRecordedConnectors = 8;
constexpr size_t kPdConnectorNameSize = 30; // the caller's buffer of getPDConnectorName
constexpr size_t kConnectorNameSize = 16;   // a controller connector's name and its NUL

// snprintf cuts the text to size - 1 characters plus a NUL, and the caller is not told of the cut.
// A null buffer or a size of 0 does nothing.
void copyOut(const std::string &text, char *out, size_t size) {
  if (out != nullptr && size > 0) {
    std::snprintf(out, size, "%s", text.c_str());
  }
}

// The connector index of the first path that is active and names a connector.
uint8_t firstQualifyingConnector(const VX_PD_INFO &info) {
  uint8_t paths = info.path_count < 2 ? info.path_count : 2;
  for (uint8_t i = 0; i < paths; ++i) {
    // Bit i of path_flags set means path i is passive. With path_flags 0x01 and two paths, path 0
    // is skipped and path 1 supplies the index if it has one.
    bool passive = (info.path_flags >> i & 1) != 0;
    if (!passive && info.connector_index[i] < kNoConnector) {
      return info.connector_index[i];
    }
  }
  return kNoConnector;
}

// The controller connector's name, kept in a string; false when it cannot be read.
bool connectorName(Adapter *adapter, uint8_t index, std::string *name) {
  char *text = nullptr;
  // The name arrives in an array this function must release, so it is copied into *name before the
  // delete, which runs on success and failure alike. On failure *name keeps its old value.
  uint32_t status = adapter->getConnectorName(index, &text);
  bool ok = status == 0 && text != nullptr;
  if (ok) {
    *name = text;
  }
  delete[] text;
  return ok;
}

// The type and subtype of the enclosure record of the controller's enclosure list.
bool enclosureKind(RaidManager *manager, uint16_t enclDeviceId, uint8_t *type, uint8_t *subtype) {
  if (manager == nullptr || manager->getRmData() == nullptr) {
    return false;
  }
  std::unique_ptr<VX_ENCL_LIST> list(new (std::nothrow) VX_ENCL_LIST());
  if (list == nullptr || manager->getRmData()->getEnclListInfo(list.get()) != 0) {
    return false;
  }
  uint32_t count = list->count < kVxEnclListMaxEntries ? list->count : kVxEnclListMaxEntries;
  for (uint32_t i = 0; i < count; ++i) {
    if (list->encl[i].device_id == enclDeviceId) {
      *type = list->encl[i].encl_type;
      *subtype = list->encl[i].encl_subtype;
      return true;
    }
  }
  return false;
}

} // namespace

// Collects the distinct connectors whose PHYs or lanes belong to the port, sorts them, joins their
// names and adds the number of matching PHYs or lanes as a width. Four PHYs on connector 1 (named
// B) and four on connector 0 (named A) give "A & B x8"; a nonzero noWidth drops the "x8" but keeps
// the space before it. Once the adapter is found the result is 0, even if the text is empty.
uint32_t PdDataVki::getConnectorName(uint8_t port, char *name, size_t size, uint8_t noWidth) {
  getVxPdInfo(); // the interface chooses PHYs or lanes; without it, PHYs
  appLog(AppLogLevel::INFO, "Drive deviceID=%d (PdDataVki::getConnectorName) value=0x%02X intf=%d",
         pdLoggedId(*this), port, pdInfo_ != nullptr ? pdInfo_->interface_type : 0);
  Adapter *adapter = nullptr;
  uint32_t status = getAdapter(&adapter);
  if (status != 0) {
    return status;
  }
  uint8_t connectors = 0;
  // Without a readable count, room becomes 0: record still counts the width but keeps no
  // connector, so no name is looked up.
  if (adapter->getConnectorCount(&connectors) != 0) {
    connectors = 0;
  }
  // The list holds 8 connectors, whatever count the controller reports.
  size_t room = std::min<size_t>(connectors, kMaxRecordedConnectors);
  uint8_t recorded[kMaxRecordedConnectors];
  std::memset(recorded, kNoConnector, sizeof recorded);
  size_t distinct = 0;
  uint32_t width = 0;
  // Width grows with every call, even when the connector is already listed or the list is full:
  // indexes 1, 1, 0, 0 give width 4 and the list 1, 0. An index of kNoConnector equals the first
  // empty slot, so it adds to the width but is not recorded.
  auto record = [&](uint8_t index) {
    ++width;
    for (size_t j = 0; j < room; ++j) {
      if (recorded[j] == index) {
        return;
      }
      if (recorded[j] == kNoConnector) {
        recorded[j] = index;
        ++distinct;
        return;
      }
    }
  };
  if (pdInfo_ != nullptr && pdInfo_->interface_type == VX_PD_INTERFACE_NVME) {
    std::unique_ptr<VX_PCIE_LANE_CONNECTIONS> lanes(new (std::nothrow) VX_PCIE_LANE_CONNECTIONS());
    if (lanes != nullptr && adapter->getAllLaneConnectionInfo(lanes.get()) == 0 && lanes->count != 0) {
      uint32_t count = std::min<uint32_t>(lanes->count, VX_PCIE_MAX_LANES);
      for (uint32_t i = 0; i < count; ++i) {
        uint32_t flags = lanes->lane[i].lane_flags;
        // A lane counts if bit 15 of its flags is set and bits 9 to 14 equal the port. Flags
        // 0x8600 shift to 0x43, and the mask 0x3F leaves port 3.
        if ((flags & 0x8000) != 0 && ((flags >> 9) & 0x3F) == port) {
          record(lanes->lane[i].lane_connector_index);
        }
      }
    }
  } else {
    uint32_t phys = 0;
    if (adapter->getPhyCount(&phys) != 0) {
      phys = 0;
    }
    for (uint32_t phy = 0; phy < phys; ++phy) {
      uint32_t phyPort = 0, valid = 0;
      uint8_t index = kNoConnector;
      int32_t p = static_cast<int32_t>(phy);
      // A PHY that fails one of the three queries is left out of both width and list; the others
      // still count.
      if (adapter->getSASPortNumber(p, &phyPort) != 0 ||
          adapter->getSASPortNumberValid(p, &valid) != 0 ||
          adapter->getConnectorIndex(p, &index) != 0) {
        continue;
      }
      if (valid != 0 && phyPort == port) {
        record(index);
      }
    }
  }
  // Sorting makes the joined name independent of the order in which the PHYs or lanes were
  // visited.
  for (size_t i = 1; i < distinct; ++i) { // ascending; at most 8 entries
    for (size_t j = i; j > 0 && recorded[j - 1] > recorded[j]; --j) {
      std::swap(recorded[j - 1], recorded[j]);
    }
  }
  std::string text;
  for (size_t i = 0; i < distinct; ++i) {
    std::string one;
    if (!connectorName(adapter, recorded[i], &one)) {
      continue;
    }
    appLog(AppLogLevel::EVERYTHING, "Drive deviceID=%d (PdDataVki::getConnectorName) index=%d name=%s",
           pdLoggedId(*this), recorded[i], one.c_str());
    if (text.empty()) {
      text = one + " ";
    } else if (text.compare(0, one.size(), one) != 0) {
      text += "& " + one + " ";
    }
  }
  if (noWidth == 0 && width != 0) {
    text += "x" + std::to_string(width);
  }
  copyOut(text, name, size);
  appLog(AppLogLevel::EVERYTHING, "Drive deviceID=%d (PdDataVki::getConnectorName) ret with connname=%s",
         pdLoggedId(*this), text.c_str());
  return 0;
}

// Looks up a name for each of the drive's two paths with getConnectorName and joins them with
// sortConName when both exist. The caller's buffer must hold kPdConnectorNameSize bytes. When
// neither path yields a name the result is still 0 and the buffer keeps its earlier content.
uint32_t PdDataVki::getPDConnectorName(char *name) {
  appLog(AppLogLevel::INFO, "Drive deviceID=%d (PdDataVki::getPDConnectorName) ", pdLoggedId(*this));
  uint32_t status = getVxPdInfo();
  if (status != 0) {
    return status;
  }
  Adapter *adapter = nullptr;
  // The status can be ignored because a null adapter turns both PHY flags off below, and then no
  // path is looked up.
  getAdapter(&adapter);
  const VX_PD_INFO &info = *pdInfo_;
  uint8_t type = 0, subtype = 0;
  bool found = enclosureKind(RaidManager::getInstance(getController()), info.encl_device_id, &type,
                             &subtype);
  bool pathConnector = info.connector_index[0] < kNoConnector || info.connector_index[1] < kNoConnector;
  // The width is left out only when the enclosure record was found, its type is not 3, its subtype
  // is neither 5 nor 6 and at least one path names a connector. For an unknown enclosure the width
  // is shown.
  uint8_t noWidth = found && type != 3 && subtype != 5 && subtype != 6 && pathConnector ? 1 : 0;
  uint8_t more16 = 0, more8 = 0;
  if (adapter == nullptr || adapter->moreThan16Phys(&more16) != 0) {
    more16 = 0;
  }
  if (adapter == nullptr || adapter->moreThan8Phys(&more8) != 0) {
    more8 = 0;
  }
  appLog(AppLogLevel::EVERYTHING,
         "Drive deviceID=%d (PdDataVki::getPDConnectorName) moreThan16Phys=%d moreThan8Phys=%d",
         info.device_id, more16, more8);
  char names[2][kPdConnectorNameSize] = {};
  bool named[2] = {false, false};
  // With neither flag set no port is looked up. With only the 8-PHY flag set, a
  // connected_port_bitmap of 0x52 puts path 0 on port 2 and path 1 on port 5.
  if (more16 != 0 || more8 != 0) {
    for (int path = 0; path < 2; ++path) {
      if (info.sas_address[path] == 0) {
        continue;
      }
      // Past 16 PHYs each path records its port; up to 16 the bitmap keeps one per nibble.
      uint8_t port = more16 != 0 ? info.port_number[path]
                                 : static_cast<uint8_t>(info.connected_port_bitmap >> (4 * path) & 0x0F);
      named[path] = getConnectorName(port, names[path], sizeof names[path], noWidth) == 0;
    }
  }
  if (name == nullptr) {
    return kStatusFailure;
  }
  if (named[0] && named[1]) {
    sortConName(names[0], names[1], name, kPdConnectorNameSize);
  } else if (named[0] || named[1]) {
    copyOut(named[0] ? names[0] : names[1], name, kPdConnectorNameSize);
  }
  return 0;
}

// Orders the names by the first number in each, so "C2" comes before "C10", which a plain text
// comparison would reverse. If either name has no digit, strcmp decides; equal numbers keep the
// given order. One empty name yields the other alone, and two empty names return 0 without
// touching out.
uint32_t PdDataVki::sortConName(const char *first, const char *second, char *out, size_t size) {
  const char *a = first != nullptr ? first : "";
  const char *b = second != nullptr ? second : "";
  appLog(AppLogLevel::EVERYTHING, "PdDataVki::sortConName name1=%s name2=%s", a, b);
  uint32_t na = 0, nb = 0;
  bool numbers = splitConnectorName(a, &na) == 0 && splitConnectorName(b, &nb) == 0;
  std::string text;
  if (numbers) {
    text = na <= nb ? std::string(a) + " & " + b : std::string(b) + " & " + a;
  } else if (*a != '\0' && *b != '\0') {
    text = std::strcmp(a, b) <= 0 ? std::string(a) + " & " + b : std::string(b) + " & " + a;
  } else if (*a != '\0' || *b != '\0') {
    text = *a != '\0' ? a : b;
  } else {
    return 0;
  }
  copyOut(text, out, size);
  return 0;
}

// Reads the first run of digits: "C12 x4" gives 12, because the run ends at the space. Returns 1
// for a null argument or a text without digits, and *number, if there is one, is then 0xFFFFFFFF.
uint32_t PdDataVki::splitConnectorName(const char *text, uint32_t *number) {
  appLog(AppLogLevel::EVERYTHING, "PdDataVki::splitConnectorName name=%s", text != nullptr ? text : "");
  if (number == nullptr) {
    return 1;
  }
  *number = 0xFFFFFFFFu;
  if (text == nullptr) {
    return 1;
  }
  const char *digit = text;
  while (*digit != '\0' && !std::isdigit(static_cast<unsigned char>(*digit))) {
    ++digit;
  }
  if (*digit == '\0') {
    return 1;
  }
  // A long digit run saturates below the "no number" value instead of wrapping.
  uint64_t value = 0;
  for (; std::isdigit(static_cast<unsigned char>(*digit)); ++digit) {
    value = std::min<uint64_t>(value * 10 + uint64_t(*digit - '0'), 0xFFFFFFFEu);
  }
  *number = static_cast<uint32_t>(value);
  return 0;
}

// --- Enclosure members -------------------------------------------------------------------------

namespace {

struct EnclosureContext {
  RaidManager *manager = nullptr;
  Adapter *adapter = nullptr;
};

// What the enclosure members require: somewhere to answer, the drive in an enclosure (unless
// the check is skipped), a RAID manager, the adapter and enclosure enumeration (-1 when one
// is missing), then the drive information (its status).
uint32_t enclosurePrologue(PdDataVki &pd, const void *answer, bool checkEnclosure,
                           EnclosureContext *c) {
  if (answer == nullptr || (checkEnclosure && !pd.isPdInEnclosure())) {
    return kStatusFailure;
  }
  c->manager = RaidManager::getInstance(pd.getController());
  if (c->manager == nullptr || pd.getAdapter(&c->adapter) != 0) {
    return kStatusFailure;
  }
  uint8_t supported = 0;
  if (c->adapter->isEnclEnumSupported(&supported) != 0 || supported != 1) {
    return kStatusFailure;
  }
  // A status of 0 means pdInfo_ is loaded, which the members rely on when they dereference it
  // without a test.
  return pd.getVxPdInfo();
}

// The drive's enclosure device, when it describes itself as one (so that asking it never
// leads further).
PhysicalDevice *enclosureOf(RaidManager *manager, const VX_PD_INFO &drive) {
  PhysicalDevice *enclosure = manager->getPd(drive.encl_device_id);
  if (enclosure == nullptr) {
    return nullptr;
  }
  VX_PD_INFO info;
  // The members call the same method on the returned device, so it has to answer from its own
  // record. For a drive in enclosure 32, device 32 must report both ids as 32; if it named 40 as
  // its enclosure, the question would be passed on again.
  if (enclosure->getPDInfo(&info) != 0 || info.encl_device_id != info.device_id ||
      info.device_id != drive.encl_device_id) {
    return nullptr;
  }
  return enclosure;
}

bool isEnclosureDevice(const VX_PD_INFO &info) { return info.encl_device_id == info.device_id; }

// The connector of the drive's enclosure: the drive's own first qualifying one when it is the
// enclosure device (kNoConnector when none qualifies, the value left as it was), else what
// its enclosure answers; false when that enclosure cannot be asked.
bool enclosureConnector(RaidManager *manager, const VX_PD_INFO &info, uint8_t skipCheck,
                        uint8_t *connector) {
  if (isEnclosureDevice(info)) {
    const uint8_t own = firstQualifyingConnector(info);
    if (own != kNoConnector) {
      *connector = own;
    }
    // True even without a qualifying path, so a caller that must tell the difference presets
    // *connector to kNoConnector.
    return true;
  }
  PhysicalDevice *enclosure = enclosureOf(manager, info);
  return enclosure != nullptr && enclosure->getEnclosureConnectorIndex(connector, skipCheck) == 0;
}

} // namespace

// Takes the position from the enclosure's own record: directly if this device is the enclosure,
// otherwise by calling the same method on the enclosure device, where the first branch ends the
// recursion. A nonzero skipCheck drops the isPdInEnclosure test in both calls.
uint32_t PdDataVki::getEnclosurePosition(uint8_t *position, uint8_t skipCheck) {
  EnclosureContext c;
  if (const uint32_t status = enclosurePrologue(*this, position, skipCheck == 0, &c)) {
    return status;
  }
  const VX_PD_INFO &info = *pdInfo_;
  appLog(AppLogLevel::EVERYTHING, "Drive deviceID=%d (PdDataVki::getEnclosurePosition) encID=%d pos=%d",
         info.device_id, info.encl_device_id, info.encl_position);
  if (isEnclosureDevice(info)) {
    *position = info.encl_position;
    return 0;
  }
  PhysicalDevice *enclosure = enclosureOf(c.manager, info);
  if (enclosure == nullptr || enclosure->getEnclosurePosition(position, skipCheck) != 0) {
    return kStatusFailure;
  }
  return 0;
}

// Status 0 can come back with *index unwritten, when the enclosure has no active path that names a
// connector. That is why isPdInEnclosure presets its variable to kNoConnector.
uint32_t PdDataVki::getEnclosureConnectorIndex(uint8_t *index, uint8_t skipCheck) {
  EnclosureContext c;
  if (const uint32_t status = enclosurePrologue(*this, index, skipCheck == 0, &c)) {
    return status;
  }
  const VX_PD_INFO &info = *pdInfo_;
  if (!enclosureConnector(c.manager, info, skipCheck, index)) {
    return kStatusFailure;
  }
  appLog(AppLogLevel::EVERYTHING,
         "Drive deviceID=%d (PdDataVki::getEnclosureConnectorIndex) encID=%d pos=%d",
         info.device_id, info.encl_device_id, *index);
  return 0;
}

uint32_t PdDataVki::getEnclosureConnectorLocation(uint8_t *location) {
  appLog(AppLogLevel::INFO, "Drive deviceID=%d (PdDataVki::getEnclosureConnectorLocation) ",
         pdLoggedId(*this));
  EnclosureContext c;
  if (const uint32_t status = enclosurePrologue(*this, location, true, &c)) {
    return status;
  }
  // An enclosure that cannot be asked leaves no connector.
  uint8_t connector = kNoConnector;
  enclosureConnector(c.manager, *pdInfo_, 0, &connector);
  return c.adapter->getConnectorLocation(connector, location) != 0 ? kStatusFailure : 0;
}

// Fails when the enclosure cannot be asked, unlike getEnclosureConnectorLocation; an enclosure
// that answers without a connector gets the fallback below. The buffer must hold
// kConnectorNameSize bytes, and a longer name is cut.
uint32_t PdDataVki::getEnclosureConnectorName(char *name, uint8_t skipCheck) {
  EnclosureContext c;
  if (const uint32_t status = enclosurePrologue(*this, name, skipCheck == 0, &c)) {
    return status;
  }
  const VX_PD_INFO &info = *pdInfo_;
  uint8_t connector = kNoConnector;
  if (!enclosureConnector(c.manager, info, skipCheck, &connector)) {
    return kStatusFailure;
  }
  // The fallback takes the drive's own first named path, passive or not, if partnerIds is 1, and
  // connector 0 otherwise. With connector_index {0xFF, 2}, partnerIds 1 gives 2 and partnerIds 0
  // gives 0.
  if (connector == kNoConnector) {
    uint8_t partnerIds = 0;
    if (c.adapter->isEnclPartnerDevIdSupported(&partnerIds) != 0) {
      return kStatusFailure;
    }
    connector = 0;
    if (partnerIds == 1) {
      if (info.connector_index[0] != kNoConnector) {
        connector = info.connector_index[0];
      } else if (info.connector_index[1] != kNoConnector) {
        connector = info.connector_index[1];
      }
    }
  }
  std::string text;
  if (!connectorName(c.adapter, connector, &text)) {
    return kStatusFailure;
  }
  copyOut(text, name, kConnectorNameSize);
  appLog(AppLogLevel::EVERYTHING, "Drive deviceID=%d (PdDataVki::getEnclosureConnectorName) connName=%s",
         info.device_id, name);
  return 0;
}

uint32_t PdDataVki::getEnclPartnerDevId(uint16_t *partner) {
  Adapter *adapter = nullptr;
  if (RaidManager::getInstance(getController()) == nullptr || getAdapter(&adapter) != 0) {
    return kStatusFailure;
  }
  uint8_t supported = 0;
  if (adapter->isEnclPartnerDevIdSupported(&supported) != 0 || supported != 1 || partner == nullptr) {
    return kStatusFailure;
  }
  uint32_t status = getVxPdInfo();
  if (status != 0) {
    return status;
  }
  appLog(AppLogLevel::EVERYTHING,
         "Drive deviceID=%d (PdDataVki::getEnclPartnerDevId) enclPartnerDevID=%d "
         "PartnerDevIdsupported=%d",
         pdInfo_->device_id, pdInfo_->encl_partner_device_id, supported);
  *partner = pdInfo_->encl_partner_device_id;
  return 0;
}

// Gives the raw index of both paths, without skipping passive ones as firstQualifyingConnector
// does; 0xFF stands for no connector.
uint32_t PdDataVki::getPDConnectorIndexes(uint8_t *index0, uint8_t *index1) {
  uint32_t status = getVxPdInfo();
  if (status != 0) {
    return status;
  }
  if (index0 == nullptr || index1 == nullptr) {
    return kStatusFailure;
  }
  *index0 = pdInfo_->connector_index[0];
  *index1 = pdInfo_->connector_index[1];
  appLog(AppLogLevel::EVERYTHING, "Drive deviceID=%d (PdDataVki::getPDConnectorIndexes) indexes=%d, %d",
         pdInfo_->device_id, *index0, *index1);
  return 0;
}

bool PdDataVki::isPdInEnclosure() {
  if (getVxPdInfo() != 0) {
    return false;
  }
  const VX_PD_INFO &info = *pdInfo_;
  appLog(AppLogLevel::EVERYTHING, "Drive deviceID=%d (PdDataVki::isPdInEnclosure) value=%d",
         info.device_id, info.encl_device_id);
  if (info.encl_device_id == kVxNoDevice) {
    return false;
  }
  if (isEnclosureDevice(info)) {
    return true;
  }
  // Without every answer the drive is taken to be in its enclosure.
  RaidManager *manager = RaidManager::getInstance(getController());
  Adapter *adapter = nullptr;
  uint8_t supported = 0;
  if (manager == nullptr || getAdapter(&adapter) != 0 ||
      adapter->isEnclEnumSupported(&supported) != 0 || supported == 0) {
    return true;
  }
  PhysicalDevice *enclosure = enclosureOf(manager, info);
  uint8_t connector = kNoConnector, connectors = 0;
  if (enclosure == nullptr || enclosure->getEnclosureConnectorIndex(&connector, 1) != 0 ||
      adapter->getConnectorCount(&connectors) != 0) {
    return true;
  }
  // The enclosure counts only if its connector is one the controller has. With 2 connectors, index
  // 1 gives true; an enclosure without a qualifying path leaves 0xFF, which cannot be below a
  // uint8_t count, and gives false.
  return connector < connectors;
}

// True only when the lookup succeeds and yields kNoConnector. False therefore also covers a failed
// read or a missing manager, not just an enclosure with a connector.
bool PdDataVki::isPdInBackPlaneEnclosure() {
  if (getVxPdInfo() != 0) {
    return false;
  }
  RaidManager *manager = RaidManager::getInstance(getController());
  if (manager == nullptr || manager->getRmData() == nullptr) {
    return false;
  }
  uint8_t connector = kNoConnector;
  if (manager->getRmData()->getEnclConnId(pdInfo_->encl_device_id, &connector) != 0) {
    return false;
  }
  return connector == kNoConnector;
}
