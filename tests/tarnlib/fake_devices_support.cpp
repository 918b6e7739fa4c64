/*
 * Turns a table of described devices and enclosures into the configuration pages of a fake adapter
 * and plays those devices when messages reach them. install() writes the pages and hooks the
 * adapter's message callback; answer() then picks a path by the function byte, and SCSI commands
 * go on to scsi(). The pages are a snapshot taken by install(), while the answers read the stored
 * devices at the time of the message. So a change to a device shows in its answers at once, but in
 * its pages after the next install().
 */
#include "tests/tarnlib/fake_devices_support.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <tuple>

#include "wire/mpi/codes.h"
#include "wire/mpi/device_messages.h"
#include "wire/mpi/device_pages.h"
#include "wire/mpi/pages.h"

namespace tarnlib_test {

namespace {

using namespace mpi_wire;

// Stores the low n bytes of v, most significant first, filling from the last byte backwards;
// higher bytes of v are dropped. With v = 0x1234 and n = 2, p[1] gets 0x34 and p[0] gets 0x12.
void putBe(uint8_t *p, uint64_t v, int n) {
  for (int i = n - 1; i >= 0; --i, v >>= 8) p[i] = static_cast<uint8_t>(v);
}
uint16_t be16(const uint8_t *p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// Copies the object as it lies in memory, so T must be trivially copyable and its fields keep the
// host's byte order.
template <typename T> std::vector<uint8_t> bytesOf(const T &page) {
  std::vector<uint8_t> v(sizeof page);
  std::memcpy(v.data(), &page, sizeof page);
  return v;
}

// Sense key, additional sense code and qualifier, in the order in which check() in scsi() takes
// them apart.
constexpr uint8_t kSenseNotReady[3] = {0x02, 0x04, 0x01};
constexpr uint8_t kSenseIllegal[3] = {0x05, 0x20, 0x00};

} // namespace

// A second device with the same handle replaces the first. The reference is to the stored copy,
// and since map nodes do not move it stays valid until that handle is removed.
FakeDevice &FakeDevices::add(const FakeDevice &d) { return devices_[d.handle] = d; }

// A slot that was not written reads as 0, and looking it up with find() adds no entry.
uint32_t FakeDevices::slotStatus(uint16_t enclosureHandle, uint16_t slot) const {
  auto it = slots_.find({enclosureHandle, slot});
  return it == slots_.end() ? 0 : it->second;
}

// Drops the pages addressed by the handle, of both device types, so the caller need not know which
// it was. The get-next pages still lead to the device until install() lays the walk again.
void FakeDevices::remove(uint16_t handle) {
  devices_.erase(handle);
  adapter_.pages.erase({kMpiExtPageTypeSasDevice, 0, kMpiPgadSasDeviceHandle | handle});
  adapter_.pages.erase({kMpiExtPageTypePcieDevice, 0, kMpiPgadPcieDeviceHandle | handle});
}

void FakeDevices::install() {
  // The walks are laid anew: no get-next page of an earlier install stays.
  for (auto it = adapter_.pages.begin(); it != adapter_.pages.end();) {
    const uint8_t type = std::get<0>(it->first);
    const uint32_t address = std::get<2>(it->first);
    // Form bits of 0 mark a get-next address. Pages addressed by handle have another form and
    // stay.
    const bool walk = (type == kMpiExtPageTypeSasDevice || type == kMpiExtPageTypePcieDevice) &&
                      (address & kMpiPgadFormMask) == 0;
    it = walk ? adapter_.pages.erase(it) : std::next(it);
  }
  // Each page is stored under the get-next address of the handle before it, in ascending handle
  // order, with one chain for SAS and one for PCIe. SAS handles 9 and 10 with NVMe handle 11 give
  // 9 after kMpiFirstHandle, 10 after 9, and 11 after kMpiFirstHandle in the PCIe chain. Nothing
  // is stored after a chain's last handle, which is where its walk ends.
  uint16_t previousSas = kMpiFirstHandle, previousPcie = kMpiFirstHandle;
  for (const auto &[handle, d] : devices_) {
    if (d.nvme) {
      MPI_PCIE_DEVICE_PAGE0 p = {};
      p.slot = d.slot;
      p.enclosureHandle = d.enclosureHandle;
      p.wwid = d.sasAddress;
      p.parentDevHandle = d.parentHandle;
      p.accessStatus = d.accessStatus;
      p.devHandle = handle;
      p.deviceInfo = kMpiPcieDeviceInfoNvme;
      p.supportedLinkRates = 0x8;
      p.negotiatedLinkRate = kMpiPcieRate8_0;
      const std::vector<uint8_t> page = bytesOf(p);
      FakeMachine::setPage(adapter_, kMpiPageTypeExtended, 0, page,
                           kMpiPgadPcieDeviceGetNextHandle | previousPcie, kMpiExtPageTypePcieDevice);
      FakeMachine::setPage(adapter_, kMpiPageTypeExtended, 0, page,
                           kMpiPgadPcieDeviceHandle | handle, kMpiExtPageTypePcieDevice);
      previousPcie = handle;
      // An NVMe device has neither a SAS phy page nor an expander page, so the rest of the loop is
      // skipped.
      continue;
    }
    MPI_SAS_DEVICE_PAGE0 p = {};
    p.slot = d.slot;
    p.enclosureHandle = d.enclosureHandle;
    p.sasAddress = d.sasAddress;
    p.parentDevHandle = d.parentHandle;
    p.phyNum = d.phy;
    p.accessStatus = d.accessStatus;
    p.devHandle = handle;
    p.deviceInfo = d.deviceInfo;
    const std::vector<uint8_t> page = bytesOf(p);
    FakeMachine::setPage(adapter_, kMpiPageTypeExtended, 0, page,
                         kMpiPgadSasDeviceGetNextHandle | previousSas, kMpiExtPageTypeSasDevice);
    FakeMachine::setPage(adapter_, kMpiPageTypeExtended, 0, page, kMpiPgadSasDeviceHandle | handle,
                         kMpiExtPageTypeSasDevice);
    previousSas = handle;
    // The link rate stands in a different page by attachment: a direct device is found by the
    // adapter's phy number, one behind an expander by phy and expander handle together. Phy 5 of
    // parent 0x0009 gives the low address bits 0x00050009.
    if ((d.deviceInfo & kMpiSasDeviceInfoDirectAttach) != 0) {
      MPI_SAS_PHY_PAGE0 phy = {};
      phy.attachedDevHandle = handle;
      phy.negotiatedLinkRate = kMpiSasRate12_0;
      FakeMachine::setPage(adapter_, kMpiPageTypeExtended, 0, bytesOf(phy), d.phy,
                           kMpiExtPageTypeSasPhy);
    } else {
      MPI_SAS_EXPANDER_PAGE1 exp = {};
      exp.physicalPort = 1;
      exp.attachedDevHandle = handle;
      exp.negotiatedLinkRate = kMpiSasRate6_0;
      FakeMachine::setPage(adapter_, kMpiPageTypeExtended, 1, bytesOf(exp),
                           kMpiPgadSasExpanderHandlePhy | uint32_t(d.phy) << 16 | d.parentHandle,
                           kMpiExtPageTypeSasExpander);
    }
  }
  for (const auto &[handle, e] : enclosures_) {
    MPI_SAS_ENCLOSURE_PAGE0 p = {};
    p.enclosureLogicalId = e.logicalId;
    p.flags = e.flags;
    p.enclosureHandle = handle;
    p.numSlots = e.numSlots;
    p.chassisSlot = e.chassisSlot;
    p.enclosureLevel = e.level;
    p.sepDevHandle = e.sepHandle;
    FakeMachine::setPage(adapter_, kMpiPageTypeExtended, 0, bytesOf(p),
                         kMpiPgadEnclosureHandle | handle, kMpiExtPageTypeEnclosure);
  }
  // The callback holds this object's address, so the object must live as long as the adapter can
  // still receive messages.
  adapter_.onMessage = [this](const FakeAdapter::Message &m) { return answer(m); };
}

// Returns the IOC status, while reply, data and sense go straight into the message's buffers. The
// first two bytes of the frame are read as the device handle and byte 3 as the function; SEP
// requests are decoded again through their own structure.
uint16_t FakeDevices::answer(const FakeAdapter::Message &m) {
  const std::vector<uint8_t> &f = m.frame;
  uint16_t handle;
  std::memcpy(&handle, f.data(), 2);
  switch (f[3]) {
  case MPI_FUNCTION_SCSI_IO_REQUEST:
  case MPI_FUNCTION_RAID_SCSI_IO_PASSTHROUGH: {
    auto it = devices_.find(handle);
    if (it == devices_.end()) return MPI_IOCSTATUS_SCSI_DEVICE_NOT_THERE;
    return scsi(it->second, m);
  }
  case MPI_FUNCTION_SCSI_ENCLOSURE_PROCESSOR: {
    // Counted before the checks, so refused requests are included.
    ++sepRequests;
    MPI_SEP_REQUEST r;
    std::memcpy(&r, f.data(), sizeof r);
    if (r.flags != kMpiSepFlagsEnclosureSlot || enclosures_.count(r.enclosureHandle) == 0) {
      return MPI_IOCSTATUS_INVALID_FIELD;
    }
    MPI_SEP_REPLY rep = {};
    rep.function = f[3];
    // Any action other than reading the status is taken as a write of the slot.
    if (r.action == kMpiSepActionReadStatus) {
      rep.slotStatus = slotStatus(r.enclosureHandle, r.slot);
    } else {
      slots_[{r.enclosureHandle, r.slot}] = r.slotStatus;
    }
    std::memcpy(m.reply, &rep, sizeof rep);
    return 0;
  }
  case MPI_FUNCTION_SMP_PASSTHROUGH:
    // The handle is not looked up, and the data is filled even when the test has set a failing
    // status.
    m.reply[13] = smpSasStatus;
    std::memset(m.data, 0x41, m.dataSize);
    return smpIocStatus;
  case MPI_FUNCTION_SATA_PASSTHROUGH: {
    if (devices_.count(handle) == 0) return MPI_IOCSTATUS_SCSI_DEVICE_NOT_THERE;
    m.reply[20] = 0x34; // device-to-host register FIS
    m.reply[22] = 0x50; // status: ready
    std::memset(m.data, 0x5A, m.dataSize);
    return 0;
  }
  case MPI_FUNCTION_NVME_ENCAPSULATED: {
    if (devices_.count(handle) == 0) return MPI_IOCSTATUS_SCSI_DEVICE_NOT_THERE;
    std::memset(m.sense, 0x77, std::min<uint32_t>(m.senseSize, 16));
    std::memset(m.data, 0x66, m.dataSize);
    return 0;
  }
  default:
    return MPI_IOCSTATUS_INVALID_FUNCTION;
  }
}

// Answers one CDB for a device: each case fills `out`, and the end trims it, copies it and reports
// the count. The command is counted first, so refused ones count too.
uint16_t FakeDevices::scsi(FakeDevice &d, const FakeAdapter::Message &m) {
  ++d.commands;
  const uint8_t *cdb = &m.frame[offsetof(MPI_SCSI_IO_REQUEST, cdb)];
  MPI_SCSI_IO_REPLY rep = {};
  rep.function = m.frame[3];
  // Ends the command with CHECK CONDITION. The IOC status is still 0, since the transport worked
  // and the error lies in the SCSI status. Descriptor sense (0x72) has key, code and qualifier in
  // bytes 1 to 3, fixed sense (0x70) in bytes 2, 12 and 13.
  auto check = [&](const uint8_t codes[3]) {
    rep.scsiStatus = 2;
    rep.scsiState = kMpiScsiStateAutosenseValid;
    std::memset(m.sense, 0, std::min<uint32_t>(m.senseSize, 32));
    if (d.descriptorSense) {
      m.sense[0] = 0x72;
      m.sense[1] = codes[0];
      m.sense[2] = codes[1];
      m.sense[3] = codes[2];
    } else {
      m.sense[0] = 0x70;
      m.sense[2] = codes[0];
      m.sense[12] = codes[1];
      m.sense[13] = codes[2];
    }
    std::memcpy(m.reply, &rep, sizeof rep);
    return uint16_t(0);
  };
  // Comes before the opcode is looked at, so INQUIRY is refused as well. With notReady = 2 the
  // first two commands fail and the third is answered normally.
  if (d.notReady > 0) {
    --d.notReady;
    return check(kSenseNotReady);
  }
  std::vector<uint8_t> out;
  // Starts as the host's buffer size and can only shrink, to the allocation length where a case
  // reads one from the CDB.
  uint32_t wanted = m.dataSize;
  switch (cdb[0]) {
  case 0x12: { // INQUIRY
    if (d.inquiryFails) return check(kSenseIllegal);
    wanted = std::min<uint32_t>(wanted, be16(cdb + 3));
    if ((cdb[1] & 1) == 0) {
      out.assign(96, ' ');
      out[0] = d.peripheralType;
      out[1] = out[2] = out[3] = 0;
      // Additional length: the 96 bytes less the 5 up to and including this one.
      out[4] = 91;
      std::memcpy(&out[8], "VANTORIX", 8);
      std::memcpy(&out[16], d.product.data(), std::min<size_t>(d.product.size(), 16));
      std::memcpy(&out[32], "0001", 4);
    } else if (cdb[2] == 0x00) {
      out = {0, 0, 0, 5, 0x00, 0x80, 0x83, 0x89, 0xB1};
    } else if (cdb[2] == 0x83) {
      out.assign(256, 0xC3); // a long identification page
      out[1] = 0x83;
    } else if (cdb[2] == 0x89) {
      out.assign(572, 0);
      out[1] = 0x89;
      out[212] = 16; // SATA 6.0 Gb/s and below
    } else if (cdb[2] == 0xB1) {
      out.assign(64, 0);
      out[1] = 0xB1;
      putBe(&out[4], d.rotation, 2);
    } else {
      return check(kSenseIllegal);
    }
    break;
  }
  case 0x25: // READ CAPACITY(10)
    out.assign(8, 0);
    // A last block that does not fit below 0xFFFFFFFF is given as 0xFFFFFFFF, the mark that tells
    // the host to use READ CAPACITY(16). The default 0x1FFFFF goes out as it is.
    putBe(&out[0], d.lastLba > 0xFFFFFFFEull ? 0xFFFFFFFFull : d.lastLba, 4);
    putBe(&out[4], d.blockSize, 4);
    break;
  case 0x9E: // READ CAPACITY(16)
    if (d.readCap16Fails) return check(kSenseIllegal);
    out.assign(32, 0);
    putBe(&out[0], d.lastLba, 8);
    putBe(&out[8], d.blockSize, 4);
    // Power of two of logical blocks in a physical one: 512-byte blocks with exponent 3 mean
    // 4096-byte sectors.
    out[13] = d.exponent;
    break;
  case 0x1A: // MODE SENSE(6), the SAS PHY subpage
    // A 4-byte mode header, 8 bytes of page header and one 48-byte phy descriptor starting at byte
    // 12.
    out.assign(12 + 48, 0);
    out[4] = 0x59;
    out[5] = 0x01;
    out[11] = 1;
    putBe(&out[12 + 8], d.sasAddress, 8);
    out[12 + 33] = kMpiSasRate12_0;
    break;
  case 0x1C: // RECEIVE DIAGNOSTIC RESULTS
    wanted = std::min<uint32_t>(wanted, be16(cdb + 3));
    if (cdb[2] == 0x01 && !d.sesConfig.empty()) {
      out = d.sesConfig;
    } else if (cdb[2] == 0x02) {
      out = d.sesStatus.empty() ? std::vector<uint8_t>{0x02, 0x00, 0x00, 0x04, 0, 0, 0, 0}
                                : d.sesStatus;
    } else if (cdb[2] == 0x0A) {
      out.assign(8, 0);
      out[0] = 0x0A;
      for (int i = 0; i < 12; ++i) {
        // Four bytes per element. The last two of the twelve have bit 7 set, which marks the
        // descriptor invalid.
        out.insert(out.end(), {static_cast<uint8_t>(i < 10 ? 0x16 : 0x96), 2, 0, 0});
      }
      // Page length counts what follows the first four bytes: 8 + 12 x 4 = 56 bytes give 52.
      putBe(&out[2], out.size() - 4, 2);
    } else {
      return check(kSenseIllegal);
    }
    break;
  case 0x1D: // SEND DIAGNOSTIC
    break;
  default:
    return check(kSenseIllegal);
  }
  const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(out.size()), wanted);
  if (n > 0) std::memcpy(m.data, out.data(), std::min(n, m.dataSize));
  rep.transferCount = n;
  std::memcpy(m.reply, &rep, sizeof rep);
  // Less data than the host's buffer is an underrun, though the data is good: a standard INQUIRY
  // into 255 bytes returns 96 and this status. SEND DIAGNOSTIC returns no data by nature and is
  // exempt.
  return n < m.dataSize && cdb[0] != 0x1D ? MPI_IOCSTATUS_SCSI_DATA_UNDERRUN : 0;
}

std::vector<uint8_t> sesConfigPage(const std::vector<std::pair<uint8_t, uint8_t>> &types) {
  // An 8-byte page header and a 40-byte enclosure descriptor, whose length byte (36) leaves out
  // its own first four bytes. Two type headers make 48 + 8 = 56 bytes and a page length of 52.
  std::vector<uint8_t> p(48, 0);
  p[0] = 0x01;
  p[10] = static_cast<uint8_t>(types.size());
  p[11] = 36;
  for (const auto &[type, possible] : types) p.insert(p.end(), {type, possible, 0, 0});
  putBe(&p[2], p.size() - 4, 2);
  return p;
}

} // namespace tarnlib_test
