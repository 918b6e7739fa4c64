// The enclosure form of the download: each enclosure named takes the image in mode 7, its
// expander activating it on its own (or at once with forceactivate).
#include "commands/firmware/drv_enc_fw_dwnld_cp.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "model/raid_manager.h"
#include "wire/vki/vx_encl_list.h"

// Every enclosure named is tried in turn: a failure is noted through result and the loop goes on
// to the next id. The enclosure list is read once up front, so all ids are checked against the
// same answer.
int32_t DrvOrEncFWDwnldCp::enclosures(CpController *controller, CmdObject *command,
                                      const Request &r) {
  const KeyValueList options(*command);
  VX_ENCL_LIST list;
  std::memset(&list, 0, sizeof list);
  if (currentRaidManager == nullptr || currentRaidManager->getEnclListInfo(&list) != 0) {
    // A list that could not be read counts as empty, so each id named ends with the "Invalid
    // Enclosure Device ID." row and nothing is sent.
    list.count = 0;
  }
  int32_t result = 0;
  for (int32_t i = 0; i < options.countKey(TOKEN_OBJ_ENCLOSURE); ++i) {
    const int32_t id = options.findKey(TOKEN_OBJ_ENCLOSURE, i)->getIntValue();
    downloadToEnclosure(controller, list, id, r, &result);
  }
  return result;
}

void DrvOrEncFWDwnldCp::downloadToEnclosure(CpController *controller, const VX_ENCL_LIST &list,
                                            int32_t id, const Request &r, int32_t *result) {
  char path[40];
  std::snprintf(path, sizeof path, "/c%d/e%d", getCtrlId(), id);
  // The reported count is capped at the array's capacity, which keeps the search below inside
  // list.encl.
  const uint32_t known = list.count < kVxEnclListMaxEntries ? list.count : kVxEnclListMaxEntries;
  bool present = false;
  for (uint32_t e = 0; e < known; ++e) present = present || list.encl[e].device_id == id;
  if (!present) {
    failTarget(path, "Invalid Enclosure Device ID.", -1, result);
    return;
  }
  const uint16_t deviceId = static_cast<uint16_t>(id);
  if (deviceId > kMaxTarget) {
    failTarget(path, "The device ID does not fit the pass-through target.", -1, result);
    return;
  }
  // An unreadable file (negative size) passes this check; prepare measures the file again and
  // reports "File open failed."
  const char *problem = imageRefusal(fileSize(r.path), 7, false, r.forceActivate);
  if (problem != nullptr) {
    failTarget(path, problem, -1, result);
    return;
  }
  std::string message;
  int32_t status = prepare(controller, deviceId, r.path, 7, r.forceActivate, &message);
  if (status != 0) {
    failTarget(path, orText(message, "Prepare for download failed."), status, result);
    return;
  }
  // With forceactivate the chunks are only stored, and chunkedDownload then sends the activation
  // itself.
  status = chunkedDownload(controller, deviceId, r.path, false, r.forceActivate, 7, &message);
  if (status != 0) {
    failTarget(path, message.empty() ? getfwerrordescription(status) : message, status, result,
               status);
    return;
  }
  // Success here means the image was handed over, hence a text that speaks of an update still in
  // progress.
  report(0, "Expander FW update is in progress. It takes several minutes to complete");
}
