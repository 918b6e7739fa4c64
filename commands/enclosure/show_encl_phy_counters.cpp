// The PHY error counter form of the enclosure views: for an enclosure the topology walk found
// behind an expander, REPORT PHY ERROR LOG for every PHY of that expander, one row each.
#include <memory>

#include "commands/enclosure/show_encl_info_cp.h"
#include "core/app_log.h"
#include "core/run_flags.h"
#include "model/ext_encl_list.h"
#include "model/physical_device.h"
#include "model/raid_manager.h"
#include "wire/scsi/sas_smp.h"

namespace {

// The bytes are read high byte first, so 00 00 01 02 gives 258. Widening to uint32_t before the
// shift keeps a top byte of 0x80 or more out of the sign bit of an int.
uint32_t bigEndian32(const uint8_t *p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

std::string firmwareTextOr(int32_t status, const char *fallback) {
  const std::string text = VWCliRootCp::getfwerrordescription(status);
  return text.empty() ? std::string(fallback) : text;
}

} // namespace

// The order of kCounters must match the order of the counters in the response, since one index
// picks both the key and the 4-byte field. The response is read without a length or result check,
// so the caller tests the function result first.
void ShowEncInfoCp::addPhyErrCounterRow(uint16_t eid, uint8_t phy, const uint8_t *response) {
  static const char *const kCounters[kSmpErrorLogCounterCount] = {"InDwdCnt", "RnDiErCnt",
                                                                  "LsDwSyCnt", "PRstPrbCnt"};
  json::Object row;
  row["EID"] = json::Long(eid);
  row["PNO"] = json::Long(phy);
  for (uint32_t i = 0; i < kSmpErrorLogCounterCount; ++i) {
    // The counters are unsigned 32-bit: shown whole, never as negative numbers.
    row[kCounters[i]] = json::UInt64(bigEndian32(response + kSmpErrorLogCounters + 4 * i),
                                     json::FORMAT_INTEGER);
  }
  counterRows_.Insert(row);
}

std::string ShowEncInfoCp::getPhyErrLegend() const {
  if (altTerminology) {
    return "Slot=Bay Count | EID=Enclosure Device ID | PNO=Phy Number |InDwdCnt=Invalid dword "
           "Count |\nRnDiErCnt=Running Disparity Count |LsDwSyCnt=Loss of dword Count |\n"
           "PRstPrbCnt=Phy reset prob Count\n";
  }
  return "EID=Enclosure Device ID | PNO=Phy Number |InDwdCnt=Invalid dword count |\n"
         "RnDiErCnt=Running Disparity count |LsDwSyCnt=Loss of dword count |\n"
         "PRstPrbCnt=Phy reset prob count\n";
}

void ShowEncInfoCp::showEnclPhyErrorCounters(const ExtEnclEntry &entry, int32_t validation) {
  appLog(AppLogLevel::EVERYTHING,
         "Entering ShowEncInfoCp::process processing EnclShow phyerrorcounters");
  const uint16_t eid = entry.deviceId;
  // Connector 0xFF passes only with enclType 2 and a typeDetail other than 5; with another
  // connector value neither field is looked at.
  if (entry.connector == 0xFF && (entry.enclType != 2 || entry.typeDetail == 5)) {
    addStatusRow(eid, -1, "Invalid command for requested device type");
    return;
  }
  const EnclPhyEntry *found = nullptr;
  for (const EnclPhyEntry &e : topology_->enclosurePhyTable()) {
    if (e.enclDeviceId == eid) {
      found = &e;
      break;
    }
  }
  if (found == nullptr || found->phyCount == 0) {
    addStatusRow(eid, -1, firmwareTextOr(validation, "Failed to get Enclosure Phy Information"));
    return;
  }
  // Starting from validation means a non-zero value there gives every PHY a failure row and sends
  // no request. The status also carries over between PHYs: with 12 PHYs and a failure at PHY 3,
  // PHYs 3 to 11 each get a status row.
  int32_t status = validation;
  for (uint16_t p = 0; p < found->phyCount; ++p) {
    PhysicalDevice *pd = manager_->getPd(eid);
    if (status == 0 && pd == nullptr) status = -1;  // a missing device is no success
    if (status != 0) {
      // Once a PHY has failed, the later ones are not asked.
      addStatusRow(eid, status,
                   firmwareTextOr(status, "Failed to get Enclosure Physical drive Information"));
      continue;
    }
    uint8_t *raw = nullptr;
    status = static_cast<int32_t>(
        pd->getPhyEnclErrorCounters(found->expanderAddress, static_cast<uint8_t>(p), &raw));
    // Ownership is taken before the status test, so a buffer handed back with a failing status is
    // released too.
    std::unique_ptr<uint8_t[]> response(raw);
    if (status != 0) {
      addStatusRow(eid, status,
                   firmwareTextOr(status, "Failed to get Enclosure Physical drive Information"));
      continue;
    }
    // Without an accepted response the PHY gets no counter row, but status stays 0 and the next
    // PHY is still asked.
    if (response != nullptr && response[kSmpFunctionResult] == kSmpFunctionAccepted) {
      addPhyErrCounterRow(eid, static_cast<uint8_t>(p), response.get());
      showDetailedStatus = true;
      phyLegend_ = true;
    }
  }
  *responseArray = counterRows_;
  // counterRows_ outlives this call, so rows of successive enclosures collect in one list and the
  // key is rewritten with the longer list. With no rows the key is not set here.
  if (!responseArray->Empty()) (*responseData)["Detailed Status"] = *responseArray;
}
