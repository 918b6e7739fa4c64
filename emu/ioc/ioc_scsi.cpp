// SCSI I/O (and, on an IR3 adapter, the RAID SCSI I/O pass-through) to the devices behind the
// adapter, answered by the device the handle names (emu/ioc/ioc_devices.h): INQUIRY (standard
// data; VPD pages 0x00, 0x80, 0x83, 0x89 of SATA drives, 0xB1 of disks), READ CAPACITY(10)
// and (16) of disks, host-managed zoned ones included (above 2^32 blocks the 10 form answers
// all ones), ATA PASS-THROUGH(12) IDENTIFY DEVICE of SATA drives, which the adapter's
// SCSI-to-ATA layer hands to the drive (its 512 bytes of identify data), MODE SENSE(6) of the
// SAS PHY page (0x19, subpage 1) of SAS drives, RECEIVE DIAGNOSTIC RESULTS of the SES pages
// 0x01, 0x02, 0x05 and 0x0A of a SES device and SEND DIAGNOSTIC of its pages 0x02 and 0x05,
// TEST UNIT READY. The drive's identity is the one the
// RAID controllers' drives have (emu/vki/pd/pd_info.h).
//
// The reply: IOC status 0x43 for a handle no device has, and on an IR3 adapter for plain SCSI
// I/O to a volume member or spare, which only the RAID pass-through reaches (any other device
// it addresses: 0x07); a GOOD answer shorter than the
// data length asked is an underrun (0x45) with its transfer count; a CHECK CONDITION carries
// autosense, in fixed form or, for a drive with "sense_format": "descriptor", descriptor
// form. Drive members that hold a device back, each counting down by one per command
// (the firmware keeps the count): "not_ready_commands" (NOT READY, becoming ready: 02/04/01),
// "unit_attention_commands" (06/29/00, a reset happened); "no_read_capacity16": true refuses
// READ CAPACITY(16) as an unknown command.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "emu/device_validation.h"
#include "emu/ioc/ioc_adapter.h"
#include "emu/ioc/ioc_devices.h"
#include "emu/ioc/ioc_exchange.h"
#include "emu/ioc/ioc_microcode.h"
#include "emu/ioc/ioc_raid_model.h"
#include "emu/topology/topology_change.h"
#include "emu/vki/encl/encl_ses.h"
#include "emu/vki/pd/pd_identity.h"
#include "emu/vki/pd/pd_info.h"
#include "emu/vki/pd/pd_scsi.h"
#include "wire/mpi/codes.h"
#include "wire/mpi/device_messages.h"
#include "wire/mpi/device_pages.h"
#include "wire/scsi/cdb.h"
#include "wire/scsi/ses_pages.h"
#include "wire/vki/vx_pd_info.h"

namespace emu {

namespace {

using namespace mpi_wire;

constexpr uint8_t kZonedBlockDevice = 0x14; // host-managed zoned block device
constexpr uint8_t kAtaProtocolMask = 0x1E;  // CDB byte 1: the ATA protocol

struct Answer {
  uint8_t status = scsi::kStatusGood;
  std::vector<uint8_t> data;
  size_t allocation = SIZE_MAX;
  uint8_t key = 0, asc = 0, ascq = 0;
};

void check(Answer &a, uint8_t key, uint8_t asc, uint8_t ascq) {
  a.status = scsi::kStatusCheckCondition;
  a.data.clear();
  a.key = key;
  a.asc = asc;
  a.ascq = ascq;
}
void invalidField(Answer &a) { check(a, scsi::kSenseIllegalRequest, scsi::kAscInvalidField, 0); }
void invalidOpcode(Answer &a) { check(a, scsi::kSenseIllegalRequest, scsi::kAscInvalidOpcode, 0); }

struct Target {
  const IocDevices &view;
  const IocDevice &device;
  const ConfigModel &model() const { return *view.model; }
  bool isSep() const { return device.kind == IocDeviceKind::Sep; }
  const Json &json() const { return isSep() ? *device.enclosure->json : *device.drive->json; }
  uint8_t peripheralType() const { return inquiry()[0] & 0x1F; }
  VX_PD_INFO info() const {
    VX_PD_INFO i;
    if (isSep()) {
      buildEnclosurePdInfo(model(), *device.enclosure, i);
    } else {
      buildPdInfo(model(), *device.drive, i);
    }
    return i;
  }
  std::vector<uint8_t> inquiry() const {
    const VX_PD_INFO i = info();
    return std::vector<uint8_t>(i.inquiry_data, i.inquiry_data + sizeof i.inquiry_data);
  }
  // A disk: a direct-access block device, or one that is host-managed zoned.
  bool disk() const {
    return !isSep() && (peripheralType() == VX_PD_DEVICE_DISK || peripheralType() == kZonedBlockDevice);
  }
  bool sata() const { return !isSep() && device.drive->protocol == DriveProtocol::Sata; }
  bool sas() const { return !isSep() && device.drive->protocol == DriveProtocol::Sas; }
};

size_t allocation16(Bytes cdb, size_t at) { return size_t{cdb.u8(at)} << 8 | cdb.u8(at + 1); }

void putBe(std::vector<uint8_t> &v, size_t at, uint64_t value, size_t width) {
  putBigEndian(Bytes(v.data(), v.size()), at, value, width);
}

std::vector<uint8_t> serialPage(const Target &t, uint8_t peripheral) {
  std::string serial;
  if (t.isSep()) {
    const VX_PD_INFO i = t.info();
    serial.assign(reinterpret_cast<const char *>(i.inquiry_data + kVxInquirySerialOffset), 20);
    serial.erase(serial.find_last_not_of(' ') + 1);
  } else {
    serial = driveIdentity(t.model(), *t.device.drive).serialPage;
  }
  serial.resize(std::min<size_t>(serial.size(), 251));
  std::vector<uint8_t> page(4 + serial.size(), 0);
  page[0] = peripheral;
  page[1] = scsi::kVpdUnitSerial;
  page[3] = static_cast<uint8_t>(serial.size());
  std::memcpy(page.data() + 4, serial.data(), serial.size());
  return page;
}

// The ATA information page of a SATA drive: the translating layer's identity, the drive's
// signature and its IDENTIFY DEVICE data from byte 60.
std::vector<uint8_t> ataInformationPage(const Target &t) {
  std::vector<uint8_t> page(572, 0);
  page[1] = scsi::kVpdAtaInformation;
  putBe(page, 2, page.size() - 4, 2);
  putPadded(page.data() + 8, 8, "VANTORIX", ' ');
  putPadded(page.data() + 16, 16, "VX-SAT", ' ');
  putPadded(page.data() + 32, 4, "0100", ' ');
  page[36] = 0x34; // the device-to-host register FIS of its signature
  page[56] = ata::kIdentifyDevice;
  uint8_t identify[kAtaIdentifySize];
  buildAtaIdentify(t.model(), *t.device.drive, identify);
  std::memcpy(page.data() + 60, identify, sizeof identify);
  return page;
}

std::vector<uint8_t> blockCharacteristicsPage(const Target &t) {
  std::vector<uint8_t> page(64, 0);
  page[1] = scsi::kVpdBlockDeviceCharacteristics;
  page[3] = 0x3C;
  const uint64_t rate = t.device.drive->medium != 0 ? 1 : getUnsigned(t.json(), "rotation_rate", 7200, 0xFFFE);
  putBe(page, 4, rate, 2);
  page[7] = 0x03; // 2.5 inch
  return page;
}

void inquiry(const Target &t, Bytes cdb, Answer &a) {
  a.allocation = allocation16(cdb, 3);
  const std::vector<uint8_t> standard = t.inquiry();
  if ((cdb.u8(1) & 1) == 0) {
    if (cdb.u8(2) != 0) return invalidField(a);
    a.data = standard;
    return;
  }
  const uint8_t peripheral = standard[0];
  switch (cdb.u8(2)) {
  case scsi::kVpdSupportedPages: {
    a.data = {peripheral, scsi::kVpdSupportedPages, 0, 0, scsi::kVpdSupportedPages,
              scsi::kVpdUnitSerial, scsi::kVpdDeviceIdentification};
    if (t.sata()) a.data.push_back(scsi::kVpdAtaInformation);
    if (t.disk()) a.data.push_back(scsi::kVpdBlockDeviceCharacteristics);
    a.data[3] = static_cast<uint8_t>(a.data.size() - 4);
    return;
  }
  case scsi::kVpdUnitSerial:
    a.data = serialPage(t, peripheral);
    return;
  case scsi::kVpdDeviceIdentification: {
    const VX_PD_INFO i = t.info();
    uint8_t image[128];
    std::memcpy(image, i.vpd_page83, 64);
    std::memcpy(image + 64, i.vpd_page83_ext, 64);
    a.data.assign(image, image + 4 + std::min<size_t>(image[3], 124));
    return;
  }
  case scsi::kVpdAtaInformation:
    if (!t.sata()) return invalidField(a);
    a.data = ataInformationPage(t);
    return;
  case scsi::kVpdBlockDeviceCharacteristics:
    if (!t.disk()) return invalidField(a);
    a.data = blockCharacteristicsPage(t);
    return;
  default:
    return invalidField(a);
  }
}

void readCapacity10(const Target &t, Answer &a) {
  if (!t.disk()) return invalidOpcode(a);
  a.data = readCapacityData(*t.device.drive, false);
}

void serviceActionIn(const Target &t, Bytes cdb, Answer &a) {
  if ((cdb.u8(1) & 0x1F) != scsi::kReadCapacity16Action) return invalidField(a);
  if (!t.disk() || getBool(t.json(), "no_read_capacity16", false)) return invalidOpcode(a);
  a.allocation = size_t{cdb.u8(10)} << 24 | size_t{cdb.u8(11)} << 16 | size_t{cdb.u8(12)} << 8 | cdb.u8(13);
  a.data = readCapacityData(*t.device.drive, true);
}

// The SAS PHY page of a SAS drive: one 48-byte descriptor per port, each with its address and
// its hardware maximum rate ("phy_max_rates": [port 0, port 1], default 12 Gb/s).
void modeSense6(const Target &t, Bytes cdb, Answer &a) {
  a.allocation = cdb.u8(4);
  const uint8_t page = cdb.u8(2) & 0x3F;
  if (!t.sas() || page != scsi::kModeProtocolSpecificPort || cdb.u8(3) != scsi::kModeSasPhyControlSubpage) {
    return invalidField(a);
  }
  const CfgDrive &d = *t.device.drive;
  const size_t ports = d.secondSasAddress != 0 ? 2 : 1;
  const Json *rates = findArray(t.json(), "phy_max_rates");
  std::vector<uint8_t> data(4 + 8 + 48 * ports, 0);
  data[0] = static_cast<uint8_t>(data.size() - 1);
  const size_t p = 4; // no block descriptors
  data[p] = 0x40 | scsi::kModeProtocolSpecificPort; // the subpage format
  data[p + 1] = scsi::kModeSasPhyControlSubpage;
  putBe(data, p + 2, 4 + 48 * ports, 2);
  data[p + 5] = 0x06; // SAS
  data[p + 7] = static_cast<uint8_t>(ports);
  for (size_t i = 0; i < ports; ++i) {
    const size_t at = p + 8 + 48 * i;
    const uint8_t rate = static_cast<uint8_t>(
        rates != nullptr && i < rates->size() ? asUnsigned((*rates)[i], "phy_max_rates", 0x0F) : kMpiSasRate12_0);
    data[at + 1] = static_cast<uint8_t>(i);
    data[at + 4] = 0x10; // an end device is attached
    data[at + 5] = rate;
    putBe(data, at + 8, i == 0 ? d.sasAddress : d.secondSasAddress, 8);
    data[at + 32] = 0x88; // programmed and hardware minimum 1.5 Gb/s
    data[at + 33] = static_cast<uint8_t>(kMpiSasRate12_0 << 4 | rate);
  }
  a.data = std::move(data);
}

void receiveDiagnostic(const Target &t, Bytes cdb, Answer &a) {
  if (!t.isSep()) return invalidOpcode(a);
  a.allocation = allocation16(cdb, 3);
  if ((cdb.u8(1) & 1) == 0) return invalidField(a);
  const CfgEnclosure &e = *t.device.enclosure;
  switch (cdb.u8(2)) {
  case 0x01: a.data = sesConfigPage(t.model(), e); return;
  case 0x02: a.data = sesStatusPage(t.model(), e); return;
  case kSesThresholdPage: a.data = sesThresholdPage(t.model(), e); return;
  case 0x0A: a.data = sesAdditionalStatusPage(t.model(), e); return;
  default: return invalidField(a);
  }
}

// ATA PASS-THROUGH(12) through the adapter's SCSI-to-ATA layer: IDENTIFY DEVICE, PIO data-in,
// answers the drive's identify data; the drive takes no other command this way (its microcode
// download is answered before). Only a SATA drive has an ATA layer.
void ataPassThrough12(const Target &t, Bytes cdb, Answer &a) {
  if (!t.sata()) return invalidOpcode(a);
  if ((cdb.u8(1) & kAtaProtocolMask) != scsi::kAtaPioDataIn || cdb.u8(9) != ata::kIdentifyDevice) {
    return invalidField(a);
  }
  uint8_t identify[kAtaIdentifySize];
  buildAtaIdentify(t.model(), *t.device.drive, identify);
  a.data.assign(identify, identify + sizeof identify);
}

void answer(const Target &t, Bytes cdb, Answer &a) {
  switch (cdb.u8(0)) {
  case scsi::kTestUnitReady: return;
  case scsi::kInquiry: return inquiry(t, cdb, a);
  case scsi::kReadCapacity10: return readCapacity10(t, a);
  case scsi::kServiceActionIn16: return serviceActionIn(t, cdb, a);
  case scsi::kModeSense6: return modeSense6(t, cdb, a);
  case scsi::kReceiveDiagnostic: return receiveDiagnostic(t, cdb, a);
  case scsi::kAtaPassThrough12: return ataPassThrough12(t, cdb, a);
  default: return invalidOpcode(a);
  }
}

// SEND DIAGNOSTIC of a page to an enclosure: the enclosure keeps what the page sets.
void sendDiagnostic(MpiExchange &x, const Target &t, Bytes cdb, Answer &a) {
  if (!t.isSep() || (cdb.u8(1) & 0x10) == 0) return invalidField(a);
  const size_t length = std::min(allocation16(cdb, 3), x.written().size());
  const std::vector<uint8_t> page(x.written().data(), x.written().data() + length);
  if (page.empty() || (page[0] != kSesStatusPage && page[0] != kSesThresholdPage)) return invalidField(a);
  Json ses;
  if (!sesApplyPage(t.model(), *t.device.enclosure, page.data(), page.size(), &ses)) return invalidField(a);
  TopologyChange change(x.io, x.adapter, topologyHost(x.adapter, iocSasAddress(x.adapter)));
  if (change.setEnclosureField(t.device.enclosure->deviceId, "ses", ses) != TopologyRefusal::None) {
    return invalidField(a);
  }
  change.commit();
}

struct Hold {
  const char *member;
  uint8_t key, asc, ascq;
};
const Hold kHolds[] = {
    {"not_ready_commands", scsi::kSenseNotReady, scsi::kAscNotReady, scsi::kAscqBecomingReady},
    {"unit_attention_commands", scsi::kSenseUnitAttention, scsi::kAscPowerOnReset, 0},
};

uint64_t holdLeft(const Target &t, const Hold &h) { return getUnsigned(t.json(), h.member, 0, UINT32_MAX); }

// A drive held back by its fixture answers the hold and counts it down; the count is the
// firmware's, so the change is kept.
bool heldBack(MpiExchange &x, const Target &t, Answer &a) {
  if (t.isSep()) return false;
  for (const Hold &h : kHolds) {
    const uint64_t left = holdLeft(t, h);
    if (left == 0) continue;
    TopologyChange change(x.io, x.adapter, topologyHost(x.adapter, iocSasAddress(x.adapter)));
    if (change.setDriveField(t.device.drive->deviceId, h.member, Json(left - 1)) == TopologyRefusal::None) {
      change.commit();
    }
    check(a, h.key, h.asc, h.ascq);
    return true;
  }
  return false;
}

std::vector<uint8_t> senseData(const Target &t, const Answer &a) {
  if (getString(t.json(), "sense_format", "fixed") == "descriptor") {
    std::vector<uint8_t> s(8, 0);
    s[0] = scsi::kSenseDescriptorCurrent;
    s[scsi::kSenseDescriptorKeyOffset] = a.key;
    s[scsi::kSenseDescriptorAscOffset] = a.asc;
    s[scsi::kSenseDescriptorAscqOffset] = a.ascq;
    return s;
  }
  std::vector<uint8_t> s(18, 0);
  s[0] = scsi::kSenseFixedCurrent;
  s[scsi::kSenseFixedKeyOffset] = a.key;
  s[7] = 10; // additional sense length
  s[scsi::kSenseFixedAscOffset] = a.asc;
  s[scsi::kSenseFixedAscqOffset] = a.ascq;
  return s;
}

void scsiIo(MpiExchange &x) {
  Bytes request = x.frame();
  MPI_SCSI_IO_REPLY r = {};
  r.devHandle = request.u16(offsetof(MPI_SCSI_IO_REQUEST, devHandle));
  r.msgLength = sizeof r / 4;
  r.function = x.function;
  const auto view = iocDevices(x.adapter);
  const IocDevice *device = view->byHandle(r.devHandle);
  const bool raidPath = x.function == MPI_FUNCTION_RAID_SCSI_IO_PASSTHROUGH;
  if (raidPath && iocFamily(x.adapter) != IocFamily::Ir3) {
    x.reply.putBytes(0, &r, sizeof r);
    x.status(MPI_IOCSTATUS_INVALID_FUNCTION);
    return;
  }
  // An IR3 adapter keeps its RAID physical disks (volume members and spares) from plain SCSI
  // I/O, which the host's driver sends; the RAID pass-through reaches only those.
  const bool physDisk = device != nullptr && device->drive != nullptr && raidPhysDisk(x.adapter, device->drive->deviceId);
  if (raidPath && !physDisk) {
    x.reply.putBytes(0, &r, sizeof r);
    x.status(MPI_IOCSTATUS_INVALID_FIELD);
    return;
  }
  if (device == nullptr || device->kind == IocDeviceKind::Expander || (physDisk && !raidPath)) {
    r.scsiState = kMpiScsiStateNoScsiStatus;
    x.reply.putBytes(0, &r, sizeof r);
    x.status(MPI_IOCSTATUS_SCSI_DEVICE_NOT_THERE);
    return;
  }
  const Target t{*view, *device};
  const size_t cdbLength = std::min<size_t>(request.u16(offsetof(MPI_SCSI_IO_REQUEST, ioFlags)) & kMpiScsiIoCdbLengthMask,
                                            kMpiScsiMaxCdbLength);
  Bytes cdb = request.sub(offsetof(MPI_SCSI_IO_REQUEST, cdb), cdbLength);
  Answer a;
  if (cdb.size() > 0 && cdb.u8(0) == scsi::kSendDiagnostic && t.isSep()) {
    sendDiagnostic(x, t, cdb, a);
  } else if (!heldBack(x, t, a)) {
    switch (iocMicrocodeCommand(x, *view, *device, cdb)) {
    case IocMicrocodeAnswer::NotMicrocode: answer(t, cdb, a); break;
    case IocMicrocodeAnswer::Taken: break;
    case IocMicrocodeAnswer::Refused: invalidField(a); break;
    }
  }

  const uint32_t asked = request.u32(offsetof(MPI_SCSI_IO_REQUEST, dataLength));
  const bool reads = (request.u32(offsetof(MPI_SCSI_IO_REQUEST, control)) & kMpiScsiIoControlRead) != 0;
  uint32_t moved = 0;
  if (a.status == scsi::kStatusGood && reads) {
    const size_t n = std::min({a.data.size(), a.allocation, size_t{asked}, x.read.size()});
    x.read.putBytes(0, a.data.data(), n);
    moved = static_cast<uint32_t>(n);
  }
  r.scsiStatus = a.status;
  r.transferCount = moved;
  uint16_t status = MPI_IOCSTATUS_SUCCESS;
  if (a.status == scsi::kStatusCheckCondition) {
    const std::vector<uint8_t> sense = senseData(t, a);
    const size_t n = x.sense.putBytes(0, sense.data(), sense.size());
    r.senseCount = static_cast<uint32_t>(n);
    if (n > 0) r.scsiState = kMpiScsiStateAutosenseValid;
  } else if (reads && moved < asked) {
    status = MPI_IOCSTATUS_SCSI_DATA_UNDERRUN;
  }
  x.reply.putBytes(0, &r, sizeof r);
  x.status(status);
}

// The load check asks every device each question it answers from its members (its INQUIRY
// data and pages, its capacity, its SAS PHY page, its SES pages), and reads its holds and its
// sense form.
void checkAnswers(const Json &, const Json &, const Json &adapter) {
  using namespace scsi;
  static const uint8_t kQuestions[][16] = {
      {kInquiry, 0, 0, 0, 0xFF},
      {kInquiry, 1, kVpdSupportedPages, 0, 0xFF},
      {kInquiry, 1, kVpdUnitSerial, 0, 0xFF},
      {kInquiry, 1, kVpdDeviceIdentification, 0, 0xFF},
      {kInquiry, 1, kVpdAtaInformation, 0x02, 0x40},
      {kInquiry, 1, kVpdBlockDeviceCharacteristics, 0, 0x40},
      {kReadCapacity10},
      {kServiceActionIn16, kReadCapacity16Action, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 32},
      {kModeSense6, 0, kModeProtocolSpecificPort, kModeSasPhyControlSubpage, 0xFF},
      {kReceiveDiagnostic, 1, 0x01, 0xFF, 0xFF},
      {kReceiveDiagnostic, 1, 0x02, 0xFF, 0xFF},
      {kReceiveDiagnostic, 1, kSesThresholdPage, 0xFF, 0xFF},
      {kReceiveDiagnostic, 1, 0x0A, 0xFF, 0xFF},
  };
  const auto view = iocDevices(adapter);
  for (const IocDevice &d : view->devices) {
    if (d.kind == IocDeviceKind::Expander) continue;
    const Target t{*view, d};
    for (const auto &question : kQuestions) {
      uint8_t cdb[16];
      std::memcpy(cdb, question, sizeof cdb);
      Answer a;
      answer(t, Bytes(cdb, sizeof cdb), a);
    }
    (void)senseData(t, Answer());
    if (!t.isSep()) {
      for (const Hold &h : kHolds) (void)holdLeft(t, h);
    }
  }
}

const DeviceValidationRegistration answersValidation(PortKind::Adapter, checkAnswers);

const MpiRegistration scsiIoRegistration(MPI_FUNCTION_SCSI_IO_REQUEST, scsiIo);
const MpiRegistration raidScsiIoRegistration(MPI_FUNCTION_RAID_SCSI_IO_PASSTHROUGH, scsiIo);

} // namespace

} // namespace emu
