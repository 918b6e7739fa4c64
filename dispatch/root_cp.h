// VWCliRootCp, the root command processor. As the processor of the root registry it runs for
// every first word of the current syntax: it resets the per-command state, picks the real
// processor from the sub registry by the command's Cpid and the controller's kind, runs it
// and prints the result document with its command status block. As a base class it gives
// every command processor the shared result parts, the output operations, the firmware status
// texts and the object-list operations.
//
// A processor fills the shared parts and either prints itself through handleOuput (the common
// way: handleOuput(status, description)) or leaves the printing to the root processor, which
// calls handleOuput with the processor's result and the shared description afterwards. Only
// the first handleOuput of a command prints.
#pragma once

#include <cstdint>
#include <string>

#include "core/json.h"
#include "core/list.h"
#include "dispatch/command_processor.h"
#include "model/vd_id.h"

class CmdObject;
class CpController;
class EnclSlotId;
class PhysicalDevice;
class RaidManager;
class VirtualDisk;
struct TlDriveRecord;
struct VX_PD_LIST;

// Per-command state of the command layer, reset by VWCliRootCp::process before each
// processor runs.
extern RaidManager *currentRaidManager;  // null when the command runs without a controller
extern CpController *currentCpController;
extern int32_t commandResult;
extern bool showDetailedStatus;  // print "Detailed Status" even on success
extern bool responsePrinted;     // the command's document is printed; later handleOuput calls
                                 // print nothing
extern uint8_t currentCtrlIndex;
extern bool noController;        // no "Controller" member in the status block
// An output destination failed while this command's document was printed (the document then
// reports the failure, and the command's result is a failure).
extern bool destinationFailed;

// Everything process-wide that dispatch keeps between commands back to its start value: the
// per-command state above, the busy and terminology flags, the object words, the document
// counters and the shared result parts (tests).
void resetDispatchState();

class VWCliRootCp : public CommandProcessor {
 public:
  VWCliRootCp();
  ~VWCliRootCp() override {}

  // Creator of the root registry: a new root processor for kind 0 only.
  static CommandProcessor *create(uint16_t kind);
  // The 27 first words the root processor serves.
  static ArrayList<unsigned short> *getTokenIdList();

  // Dispatch: the processor's result when it is 0 or positive, 255 when it is negative; 0
  // when no processor serves the Cpid for the controller's kind (its status block says
  // "Failure").
  int32_t process(CpController *controller, CmdObject *command) override;

  // Result output. printError answers -1.
  virtual int32_t printError(uint8_t status, uint8_t ctrlId, const char *message);

  uint8_t getCtrlId() const { return currentCtrlIndex; }
  void setCtrlIndex(CpController *controller);
  // Reads the controller information (2384 bytes, zeroed first) into the buffer: the request
  // status.
  int32_t getCtrlInfo(CpController *controller, uint8_t *buffer);

  // Builds and prints the command's result document, once per command; answers the status.
  int32_t handleOuput(int32_t status, std::string description);
  // The status for the root processor to print and the shared description.
  void setStatus(int32_t status, std::string description);
  // Appends {"Drive", "Status" ("Success"/"Failure"), "ErrCd", "ErrMsg"} to "Detailed Status",
  // or to the given rows.
  void buildDriveStatusRow(const std::string &drive, const std::string &message, uint32_t code);
  static void buildDriveStatusRow(const std::string &drive, const std::string &message,
                                  uint32_t code, json::Array &rows);
  // Fills a virtual-drive operation row {"VD"|"EPD"|"JBOD", "Operation", "Status"
  // ("Success"/"Failed"), "ErrCd", "ErrMsg"}; the caller appends it where it wants.
  void crtDtldStatusForLdOp(uint8_t number, std::string operation, uint32_t code,
                            std::string message, json::Object &row, bool isVd, bool isEpd);
  // Prints {"Command Status": status, "Response Data": data (when not empty)}.
  void printStatusAndResponse(const json::Object &status, const json::Object &data);
  // Prints one document and closes the output file, which the next document reopens.
  void printResponse(const json::Object &document);
  // "Status Code", "Status", "Description" and "Object Information" into the output: 0.
  int32_t BuildJsonResponse(uint32_t status, std::string message, const json::Object &info,
                            json::Object &output);
  // BuildJsonResponse, then prints the output: the status.
  int32_t BuildnPrntJsonResponse(uint32_t status, std::string message, const json::Object &info,
                                 json::Object &output);
  static std::string getLegend();

  // Firmware status texts of the wording in use (altTerminology): the text, or the empty text
  // for a code outside 1 to 254 or without a row.
  static std::string getfwerrordescription(int32_t code);
  // Writes the text into a buffer of at least 98 bytes: "-" for a code outside 1 to 254; the
  // buffer is left as it was for a code without a row.
  static void getFWErrorMsg(uint32_t code, char *buffer);
  // getFWErrorMsg as a text: "-" for a code without a text.
  static std::string fwErrorMessage(uint32_t code);
  // The drive address of rows and messages: "/c0/e252/s3", or "/c0/s3" for a drive in no
  // enclosure (enclosure id 0xFFFF).
  static std::string driveAddressText(uint8_t ctrl, uint16_t encl, uint8_t slot);

  // Object lists (firmware-frame controllers, through currentRaidManager).
  int32_t extractDriveList(CpController *controller, CmdObject *command,
                           ArrayList<PhysicalDevice *> *drives,
                           ArrayList<EnclSlotId *> *absentDrives);
  // Object lists of the library's adapters (IT and IR3): the device ids of the drives the
  // command's enclosure and slot options name, in the order of the sorted drive table, with a
  // "Drive not found" or "Enclosure %d not found" row for each name that finds none. 0; -1
  // when nothing was found (the document is printed), or unprinted when the adapter lists no
  // drive; the library's status of a list that cannot be read, or of the last named
  // enclosure's test (unprinted when no named enclosure is there).
  int32_t tlExtractDriveList(CpController *controller, CmdObject *command,
                             ArrayList<unsigned short> *deviceIds);
  // Whether the enclosure answers its configuration page: the library's status, -1 without
  // a provider of the type.
  static int32_t GetEnclConfigInfo(uint32_t ctrlType, uint32_t enclId, uint32_t ctrlId);
  // tlDriveTable of the list's entries, sorted; releaseTlDriveTable frees it.
  int32_t buildTlDriveTable(const VX_PD_LIST &list);
  void releaseTlDriveTable();
  bool GivenPdsValid(CmdObject *command);
  bool GivenVdsValid(CmdObject *command, bool virtualDrives);
  bool GivenDgsValid(CmdObject *command);
  bool isVdInUsrList(VirtualDisk *vd, CmdObject *command);
  bool isDgInGivenDgList(uint32_t dg, CmdObject *command);
  bool isVdInGivenDgList(VirtualDisk *vd, CmdObject *command);
  bool isPdInGivenDgList(PhysicalDevice *pd, CmdObject *command);
  int32_t validateVDorEPDList(CpController *controller, CmdObject *command,
                              std::string operation, bool *virtualDrives, bool *all);
  int32_t validateIsVDorEPD(VirtualDisk *vd, bool virtualDriveWanted, std::string operation,
                            bool quiet, uint16_t number, bool epdWording);

 protected:
  json::Array *detailedStatus;
  json::Array *responseArray;
  json::Object *responseData;
  std::string *description;
  std::string *operationName;
  TlDriveRecord *tlDriveTable;
  uint16_t tlDriveCount = 0;
  uint8_t enclNotFound;

 private:
  void putController(json::Object &status);
  void reportDestinationFailure(const char *text);
};
