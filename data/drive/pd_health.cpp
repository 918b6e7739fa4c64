// PdDataVki: how long the drive has been powered and how warm it is, asked of the drive
// itself: the self-test results and temperature log pages of SAS drives, the SMART attributes
// of SATA drives (SATA pass-through), and a short self-test followed through the sense data.
#include <cstdio>
#include <cstring>
#include <new>

#include "access/controller.h"
#include "access/vki_data_provider.h"
#include "access/vki_requests.h"
#include "data/drive/pd_support.h"
#include "platform/clock.h"
#include "wire/scsi/cdb.h"
#include "wire/scsi/sas_smp.h"
#include "wire/scsi/ses_pages.h"

namespace {

constexpr size_t kLogPageSize = 32;
constexpr uint32_t kSelfTestDataLength = 256;
constexpr size_t kSmartDataSize = 512;
constexpr size_t kFisSize = 20;
constexpr uint8_t kDirectionFromDevice = 2;

// The SMART attribute table: 30 entries of 12 bytes from byte 2.
constexpr size_t kAttributeTable = 2;
constexpr size_t kAttributeSize = 12;
constexpr size_t kAttributeCount = 30;
constexpr uint8_t kPowerOnHoursAttribute = 9;
constexpr float kMillisecondsPerHour = 3600000.0f;

// Short self-test completed without error (code 1 in bits 5-7, result 0).
constexpr uint8_t kShortSelfTestPassed = 0x20;
// Any sense key stands until the first sense answer replaces it: a test never followed
// counts as failed.
constexpr uint8_t kNoSenseYet = 0xFF;

const char kSelfTestNotStarted[] = "Self test failed or un-supported on the drive.";
const char kSelfTestFailed[] = "Self test failed on the drive";
const char kNoHours[] = "Unable to retrieve accumulated power on hours from the drive";
const char kUnsupportedDrive[] = "Un-supported drive";

void say(char *message, const char *text) {
  if (message != nullptr) {
    std::snprintf(message, kPdMessageSize, "%s", text);
  }
}

bool selfTestInProgress(uint8_t key, uint8_t asc, uint8_t ascq) {
  return key == scsi::kSenseNotReady && asc == scsi::kAscNotReady &&
         ascq == scsi::kAscqSelfTestInProgress;
}

void lingerForSelfTest() { platform::sleepMilliseconds(PdDataVki::kSelfTestPollMs); }

// The hours of the last power-on-hours attribute: the low four raw bytes, plus the next three
// bytes counted in milliseconds.
uint64_t hoursFromAttributes(const uint8_t *data) {
  uint64_t hours = 0;
  for (size_t i = 0; i < kAttributeCount; ++i) {
    const uint8_t *entry = data + kAttributeTable + i * kAttributeSize;
    if (entry[0] != kPowerOnHoursAttribute) {
      continue;
    }
    const uint32_t whole = uint32_t(entry[5]) | uint32_t(entry[6]) << 8 |
                           uint32_t(entry[7]) << 16 | uint32_t(entry[8]) << 24;
    const uint32_t ms = uint32_t(entry[9]) | uint32_t(entry[10]) << 8 | uint32_t(entry[11]) << 16;
    hours = whole + static_cast<uint32_t>(static_cast<float>(ms) / kMillisecondsPerHour);
  }
  return hours;
}

// LOG SENSE of one 32-byte page (the page control and code in CDB byte 2) to the drive.
uint32_t logSensePage(PdDataVki &pd, const char *member, uint8_t page, uint8_t *out) {
  uint32_t status = pd.getVxPdInfo();
  if (status != 0) {
    return status;
  }
  const uint16_t id = pd.heldPdInfo()->device_id;
  appLog(AppLogLevel::INFO, "Drive deviceID=%d (PdDataVki::%s) ", id, member);
  if (out == nullptr) {
    return kStatusFailure;
  }
  const scsi::Cdb cdb = scsi::logSense(page, 0x20);
  return pdScsiCommand(pd.getController(), id, cdb.bytes, cdb.length, out, kLogPageSize);
}

} // namespace

uint32_t PdDataVki::getSASPdPOH(uint8_t *page) {
  // The status stays whole: a failure whose low 16 bits are zero is still a failure.
  return logSensePage(*this, "getSASPdPOH", 0x10, page);
}

uint32_t PdDataVki::getPdTemparatureData(uint8_t *page) {
  return logSensePage(*this, "getPdTemparatureData", 0x4D, page);
}

uint32_t PdDataVki::smartReadData(uint8_t *data) {
  uint32_t status = getVxPdInfo();
  if (status != 0) {
    return status;
  }
  if (data == nullptr || getController() == nullptr) {
    return kStatusFailure;
  }
  // Host-to-device register FIS: SMART (0xB0) READ DATA (0xD0), signature 4F C2, count 1.
  uint8_t fis[kFisSize] = {0x27, 0x80, 0xB0, 0xD0, 0x00, 0x4F, 0xC2};
  fis[12] = 1;
  uint8_t replyFis[kFisSize] = {};
  StpVkiDpParams request(VKI_FRAME_STP, static_cast<uint8_t>(pdInfo_->device_id), 0, fis,
                         sizeof fis, DpBuffer(replyFis), kSmartDataSize,
                         DpBuffer(data, kSmartDataSize), kDirectionFromDevice, 0, 0, nullptr, 0,
                         0);
  return static_cast<uint32_t>(getController()->sendCommand(&request));
}

uint32_t PdDataVki::getPDPowerOnHours(uint64_t *hours, char *message, uint8_t skipSelfTest) {
  uint32_t status = getVxPdInfo();
  if (status != 0) {
    return status;
  }
  if (VkiDataProvider::getInstance() == nullptr || hours == nullptr) {
    return kStatusFailure;
  }
  const uint16_t id = pdInfo_->device_id;
  appLog(AppLogLevel::EVERYTHING, "Drive deviceID=%d (PdDataVki::getPDPowerOnHours) skipSelfTest=%d",
         id, skipSelfTest);
  const bool sata = isNativeSata(*pdInfo_);
  const bool sas = pdInterfaceCode(*pdInfo_) == VX_PD_INTERFACE_SAS;
  // Only a drive that can report its hours is put through a self-test.
  if (!sata && !sas) {
    say(message, kUnsupportedDrive);
    return kStatusFailure;
  }

  if (skipSelfTest == 0) {
    uint8_t none[kSelfTestDataLength] = {};
    const scsi::Cdb cdb = scsi::sendDiagnosticSelfTest(scsi::kSelfTestBackgroundShort);
    status = pdScsiCommand(getController(), id, cdb.bytes, cdb.length, none, sizeof none,
                           kPdDirectionNone);
    if (status != 0) {
      say(message, kSelfTestNotStarted);
      return status;
    }
    uint8_t key = kNoSenseYet;
    uint32_t waited = 0;
    for (;;) {
      uint8_t k = 0, asc = 0, ascq = 0;
      if (requestSenseData(static_cast<uint8_t>(id), &k, &asc, &ascq, message) != 0) {
        break;
      }
      key = k;
      // A test that never ends is given up after the limit; it counts as failed.
      if (!selfTestInProgress(k, asc, ascq) || waited >= kSelfTestWaitLimitMs) {
        break;
      }
      lingerForSelfTest();
      waited += kSelfTestPollMs;
    }
    if (key != 0) {
      say(message, kSelfTestFailed);
      return kStatusFailure;
    }
  }

  uint64_t found = 0;
  if (sata) {
    uint8_t data[kSmartDataSize] = {};
    status = smartReadData(data);
    if (status != 0) {
      say(message, kNoHours);
      return status;
    }
    found = hoursFromAttributes(data);
  } else {
    uint8_t page[kLogPageSize] = {};
    status = getSASPdPOH(page);
    if (status != 0) {
      say(message, kNoHours);
      return status;
    }
    if (page[10] != 0 || page[11] != 0) {
      found = uint32_t(page[10]) << 8 | page[11];
    } else if (page[8] != kShortSelfTestPassed) {
      say(message, kNoHours);
      return kStatusFailure;
    }
  }
  *hours = found;
  appLog(AppLogLevel::EVERYTHING, "Drive deviceID=%d (PdDataVki::getPDPowerOnHours) poh=%llu", id,
         static_cast<unsigned long long>(found));
  return 0;
}

// --- Enclosure and expander data ----------------------------------------------------------------

uint32_t PdDataVki::getPhyEnclErrorCounters(uint64_t sasAddress, uint8_t phy, uint8_t **response) {
  uint32_t status = getVxPdInfo();
  if (status != 0) {
    return status;
  }
  appLog(AppLogLevel::INFO, "Drive deviceID=%d (PdDataVki::getPhyEnclErrorCounters) phy=%d",
         pdInfo_->device_id, phy);
  if (response == nullptr) {
    return kStatusFailure;
  }
  *response = new (std::nothrow) uint8_t[kSmpResponseRoom]();
  if (*response == nullptr) {
    return kStatusFailure;
  }
  uint8_t request[kSmpPhyRequestSize] = {kSmpRequestFrame, kSmpReportPhyErrorLog};
  request[kSmpRequestPhy] = phy;
  return sendSmpRequest(getController(), sasAddress, request, sizeof request, *response,
                        kSmpResponseRoom);
}

uint32_t PdDataVki::getEnclExpanderData(uint8_t *buffer, uint8_t targetId) {
  uint32_t status = getVxPdInfo();
  if (status != 0) {
    return status;
  }
  appLog(AppLogLevel::INFO, "Drive deviceID=%d (PdDataVki::getEnclExpanderData) target=%d",
         pdInfo_->device_id, targetId);
  if (buffer == nullptr) {
    return kStatusFailure;
  }
  std::memset(buffer, 0, kSesAdditionalPageBuffer);
  const scsi::Cdb cdb =
      scsi::receiveDiagnostic(kSesAdditionalStatusPage, kSesAdditionalPageAllocation);
  return pdScsiCommand(getController(), targetId, cdb.bytes, cdb.length, buffer,
                       kSesAdditionalPageBuffer);
}
