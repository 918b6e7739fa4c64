// The result output of the root processor: the command status block, the result document,
// the status rows and the plain status responses.
#include <cstdio>
#include <utility>

#include "core/app_log.h"
#include "core/ct_error.h"
#include "core/ct_print.h"
#include "core/dispatch_output.h"
#include "core/json_writer.h"
#include "core/run_status.h"
#include "core/text_sink.h"
#include "dispatch/result_rows.h"
#include "dispatch/root_cp.h"

namespace {

const char kNoSpace[] = "Destination does not have enough space";

// A document printed beyond the ones announced joins the JSON "Controllers" array instead
// of closing it early.
void announceOneMoreDocument() {
  // Both counters rise together, so their difference stays the same: 3 expected with 1 remaining
  // becomes 4 with 2.
  if (getOutputMode() == OUTPUT_MODE_JSON && remainingDocuments > 0) {
    ++expectedDocuments;
    ++remainingDocuments;
  }
}

}  // namespace

void VWCliRootCp::putController(json::Object &status) {
  if (!noController) status["Controller"] = json::Long(currentCtrlIndex);
}

// The file is abandoned first, so that this document does not go to the destination that has just
// failed. It prints through printResponse and not handleOuput, which keeps the two from calling
// each other.
void VWCliRootCp::reportDestinationFailure(const char *text) {
  abandonOutputFile();
  destinationFailed = true;
  json::Object status;
  putController(status);
  status["Status"] = json::String("Failure");
  status["Description"] = json::String(text);
  json::Object document;
  document[json::kCommandStatus] = status;
  // Has to come before the print, which would otherwise count this document as one of those
  // announced.
  announceOneMoreDocument();
  printResponse(document);
}

// The status comes back unchanged even when the document reports a failed destination;
// destinationFailed carries that news to the caller.
int32_t VWCliRootCp::handleOuput(int32_t status, std::string text) {
  appLog(AppLogLevel::INFO, "Entering VWCliRootCp::handleOuput retCode=%d, DriveFull=%d", status,
         DriveFull);
  CtPrint::getInstance()->print(std::string(), true);
  if (responsePrinted) return status;

  json::Object block;
  json::Object document;
  putStatusBlockHead(block);
  putController(block);

  // The response goes into the document for the print and comes back after it: it is lent,
  // not copied.
  json::Object *lentObject = nullptr;
  json::Array *lentArray = nullptr;
  const char *failure = nullptr;
  // These flags were raised before this document. The one taken is cleared at once, so that the
  // checks after the print do not report the same failure again.
  if (DriveFull != 0) {
    failure = kNoSpace;
    DriveFull = 0;
  } else if (OutputFileOpenFailed != 0) {
    failure = "Could not generate log file";
    OutputFileOpenFailed = 0;
  }
  // A failed destination replaces the command's own result: the block says "Failure" whatever the
  // status, and no response data is added.
  if (failure != nullptr) {
    abandonOutputFile();
    destinationFailed = true;
    block["Status"] = json::String("Failure");
    block["Description"] = json::String(failure);
    document[json::kCommandStatus] = block;
  } else {
    block["Status"] = json::String(status == 0 ? "Success" : "Failure");
    std::string shown = text;
    // An empty text with the operation name "Delete VD" and status 0 becomes "Delete VD
    // Succeeded."; without an operation name it becomes "None".
    if (shown.empty() && !operationName->empty()) {
      shown = *operationName + (status == 0 ? " Succeeded." : " Failed.");
    }
    block["Description"] = json::String(shown.empty() ? std::string("None") : shown);
    if (!detailedStatus->Empty() && (status != 0 || showDetailedStatus)) {
      block["Detailed Status"] = *detailedStatus;
    }
    document[json::kCommandStatus] = block;
    // One of the two containers is printed at most: the array is used when the object is empty.
    if (!responseData->Empty()) {
      document[json::kResponseData] = std::move(*responseData);
      lentObject = responseData;
    } else if (!responseArray->Empty()) {
      document[json::kResponseData] = std::move(*responseArray);
      lentArray = responseArray;
    }
  }
  printResponse(document);
  // At most one pointer is set, and it tells which type the cast may assume. This has to follow
  // the print, because the document holds the response until then.
  if (lentObject != nullptr) {
    *lentObject = std::move(static_cast<json::Object &>(document[json::kResponseData]));
  } else if (lentArray != nullptr) {
    *lentArray = std::move(static_cast<json::Array &>(document[json::kResponseData]));
  }

  // A failure while printing is reported on the console at once; the flag is cleared with
  // it, so that the next controller's document reports its own result.
  if (DriveFull != 0) {
    DriveFull = 0;
    reportDestinationFailure(kNoSpace);
  }
  // Checked separately from DriveFull, so two failures during one print lead to two failure
  // documents.
  if (OutputFileOpenFailed != 0) {
    OutputFileOpenFailed = 0;
    reportDestinationFailure("Destination Path given is worng");
  }
  responsePrinted = true;
  return status;
}

// Stores the result without printing it. Both values are shared, so a later call replaces those of
// an earlier one.
void VWCliRootCp::setStatus(int32_t status, std::string text) {
  commandResult = status;
  *description = text;
}

std::string VWCliRootCp::fwErrorMessage(uint32_t code) {
  // Filled with "-" beforehand because getFWErrorMsg leaves the buffer alone for a code without a
  // row. Its 128 bytes exceed the 98 that function needs.
  char text[128] = "-";
  getFWErrorMsg(code, text);
  return text;
}

std::string VWCliRootCp::driveAddressText(uint8_t ctrl, uint16_t encl, uint8_t slot) {
  // The longest text, such as "/c255/e65534/s255", has 17 characters and fits.
  char name[40];
  if (encl == 0xFFFF) {
    std::snprintf(name, sizeof name, "/c%d/s%d", ctrl, slot);
  } else {
    std::snprintf(name, sizeof name, "/c%d/e%d/s%d", ctrl, encl, slot);
  }
  return name;
}

void VWCliRootCp::buildDriveStatusRow(const std::string &drive, const std::string &message,
                                      uint32_t code) {
  buildDriveStatusRow(drive, message, code, *detailedStatus);
}

void VWCliRootCp::buildDriveStatusRow(const std::string &drive, const std::string &message,
                                      uint32_t code, json::Array &rows) {
  json::Object row;
  rows::driveRow(row, drive, message, code);
  rows.Insert(row);
}

// Fills the row without adding it to a list. isVd wins over isEpd, and with both false the row is
// a "JBOD" row.
void VWCliRootCp::crtDtldStatusForLdOp(uint8_t number, std::string operation, uint32_t code,
                                       std::string message, json::Object &row, bool isVd,
                                       bool isEpd) {
  appLog(AppLogLevel::INFO, "Entering VWCliRootCp::crtDtldStatusForLdOp ldnumber=%d", number);
  rows::vdOperationRow(row, isVd ? "VD" : (isEpd ? "EPD" : "JBOD"), number, operation, code,
                      message);
}

// Neither tests nor sets responsePrinted itself, so the rule of one document per command is not
// applied here.
void VWCliRootCp::printStatusAndResponse(const json::Object &status, const json::Object &data) {
  json::Object document;
  document[json::kCommandStatus] = status;
  if (!data.Empty()) document[json::kResponseData] = data;
  printResponse(document);
}

void VWCliRootCp::printResponse(const json::Object &document) { printResponseDocument(document); }

int32_t VWCliRootCp::BuildJsonResponse(uint32_t status, std::string message,
                                       const json::Object &info, json::Object &output) {
  appLog(AppLogLevel::INFO, "Entering VWCliRootCp::BuildJsonResponse retcode=%d",
         static_cast<int32_t>(status));
  CtError::getInstance().buildJsonStatus(status, message, info, output);
  // The status travels in the output document; the return value is 0 even for a failure status.
  return 0;
}

int32_t VWCliRootCp::BuildnPrntJsonResponse(uint32_t status, std::string message,
                                            const json::Object &info, json::Object &output) {
  appLog(AppLogLevel::INFO, "Entering VWCliRootCp::BuildnPrntJsonResponse retCode=%d",
         static_cast<int32_t>(status));
  BuildJsonResponse(status, message, info, output);
  printDocument(output);
  return static_cast<int32_t>(status);
}

int32_t VWCliRootCp::printError(uint8_t status, uint8_t ctrlId, const char *message) {
  appLog(AppLogLevel::INFO, "Entering VWCliRootCp::printError retCode=%d, adpId=%d", status,
         ctrlId);
  char text[100];
  // A given message is passed through "%s", so a percent sign in it is printed as it is. Text
  // beyond 99 characters is cut.
  if (message != nullptr) {
    std::snprintf(text, sizeof text, "%s", message);
  } else {
    std::snprintf(text, sizeof text, "On Controller %d, Operation failed!", ctrlId);
  }
  json::Object info;
  json::Object output;
  BuildnPrntJsonResponse(status, text, info, output);
  // The status goes into the document alone; callers get -1 even for status 0.
  return -1;
}

std::string VWCliRootCp::getLegend() {
  return "DG=Arrays | Slot=Drive Bay No|VD=Virtual Drive/Logical Drive|EID=Enclosure Device ID";
}
