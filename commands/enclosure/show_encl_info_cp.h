// ShowEncInfoCp: the enclosure views of a firmware-frame RAID controller (/cx/ex show ...):
//   show                      one summary row per enclosure and the legend;
//   show all                  per enclosure its information, inquiry data and summary row;
//   show status [extended]    the state of every enclosure element, read from the
//                             enclosure's SES pages 1 and 2 (show_encl_status.cpp);
//   show phyerrorcounters     the error counters of every PHY of the expander that carries
//                             the enclosure, found by walking the SAS topology
//                             (show_encl_phy_counters.cpp, encl_topology.h).
// An enclosure that fails gets its status row and the others are still shown; a command with
// a failing enclosure ends in "Failure" and a non-zero exit status.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "commands/enclosure/encl_topology.h"
#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/json.h"
#include "core/list.h"
#include "dispatch/root_cp.h"
#include "wire/scsi/ses_pages.h"

class Adapter;
class CmdObject;
class Controller;
class CpController;
class ExtEnclList;
class KeyValueList;
class PhysicalDevice;
class RaidManager;
struct ExtEnclEntry;
struct VX_PD_INFO;

// Page 1 as far as the status form needs it: the type descriptor headers of the primary
// subenclosure, in page order.
struct EnclSesConfig {
  struct Header {
    uint8_t type = 0;
    uint8_t count = 0;  // possible elements
  };
  std::vector<Header> headers;
  bool valid = false;
};

// The elements of the status form by kind, each entry with its four status bytes; only the
// entries page 2 gave are filled.
struct EnclElement {
  uint8_t bytes[kSesElementSize] = {};
  uint8_t code = 0;  // element status code
  bool filled = false;
};
struct EnclStatusTable {
  std::vector<EnclElement> slots;                            // both slot kinds (plain form)
  std::vector<EnclElement> types[kSesLastCountedType + 1];   // by element type
  uint32_t tableSize = 0;  // as the fixed 2048-byte table would record it
  bool bothSlotKinds = false;
};

class ShowEncInfoCp : public kit::RaidProcessor<ShowEncInfoCp, TOKEN_CPID_SHOW_ENCL_INFO> {
 public:
  ShowEncInfoCp();
  ~ShowEncInfoCp() override;

  int32_t process(CpController *controller, CmdObject *command) override;

  // --- The SES pages, decoded without requests ------------------------------------------------
  // Page 1 as read into `size` bytes: 0, or -1 for a page that cannot be used (not page 1, an
  // enclosure descriptor shorter than the standard one, or headers beyond the bytes received
  // or the page's own length); nothing of such a page is used.
  static int32_t decodeSesConfigPage(const uint8_t *page, uint32_t size, EnclSesConfig *config);
  // Byte offset in page 2 of individual element `index` of the first header of `type`; 0 when
  // there is none (no such header, or an index beyond the header's count).
  static uint16_t SESEnclGetElemOffset(const EnclSesConfig &config, uint8_t type, uint8_t index);
  // The element counts of page 1 for the plain and the extended form; a later header of a
  // type replaces the count of an earlier one.
  static void countBasicElements(const EnclSesConfig &config, EnclStatusTable *table);
  static void countExtendedElements(const EnclSesConfig &config, EnclStatusTable *table);
  // Copies the elements from page 2 (`size` bytes read): every element inside both the bytes
  // received and the page's stated length is filled. FillEnclStatus answers the index of the
  // first kind missing from page 1, for its report (-1: none).
  static void fillEnclBasicStatus(const EnclSesConfig &config, EnclStatusTable *table,
                                  const uint8_t *page, uint32_t size);
  static void FillEnclStatus(const EnclSesConfig &config, EnclStatusTable *table,
                             const uint8_t *page, uint32_t size,
                             std::vector<std::string> *reports);
  // The sections of the status object; only filled entries get a row.
  static void printEnclStatus(const EnclStatusTable &table, json::Object &status);
  static void printEnclExStatus(const EnclStatusTable &table, json::Object &status);
  static void setElementStatusText(uint32_t code, json::Object &row);

  // --- Text helpers ---------------------------------------------------------------------------
  // The four INQUIRY texts of a drive record: vendor, product, revision, vendor specific;
  // non-printable characters blank, trailing blanks cut, an all-blank text a single blank.
  struct InquiryStrings {
    std::string vendor, product, revision, vendorSpecific;
  };
  static InquiryStrings getInquiryStrings(const VX_PD_INFO &info);
  static std::string trimTrailingSpace(const std::string &text);
  static std::string joinConnectorTexts(const std::string &a, const std::string &b);

 private:
  enum class Form { Show, ShowAll, Status, StatusExtended, PhyErrorCounters };
  // Where one enclosure's view leaves the command: at the next enclosure, done with every
  // enclosure, or ended with the status.
  struct ViewEnd {
    enum How { Next, Done, Return } how;
    int32_t status;
  };

  // The course of the command.
  static Form formOf(const KeyValueList &options);
  int32_t buildEnclosureTables(Controller *device, ExtEnclList *list);
  bool enclosureIds(const KeyValueList &options, ExtEnclList *list);
  int32_t readTopology(Controller *device);
  ViewEnd showEnclosure(const ExtEnclEntry &entry, uint16_t eid, int32_t validation, Controller *device);
  ViewEnd showSummary(const ExtEnclEntry &entry, Controller *device);
  ViewEnd showProperties(const ExtEnclEntry &entry, uint16_t eid);

  // Enclosure views.
  // The adapter and the enclosure's own device with its partner id: 0, -1 after the report,
  // or kNextEnclosure after the status row naming `missing`.
  int32_t enclosureDevice(uint16_t eid, const char *missing, RaidManager *manager,
                          Adapter **adapter, PhysicalDevice **pd, uint16_t *partner);
  int32_t getEnclSummaryRow(const ExtEnclEntry &entry, json::Array &rows, RaidManager *manager);
  int32_t showAllEnclSummary(Controller *controller, json::Array &rows);
  int32_t getEnclProperties(const ExtEnclEntry &entry, json::Object &target, RaidManager *manager);
  std::string getEnclConnectorText(uint16_t eid, uint16_t partner, RaidManager *manager);
  std::string getDevConnectorText(uint16_t deviceId, RaidManager *manager);
  std::string getPortConnectorNames(uint32_t port, Adapter *adapter);
  bool isMultipath(uint16_t eid, RaidManager *manager);
  void addStatusRow(uint16_t eid, int32_t status, const std::string &message);
  std::string getEnclLegend() const;

  // The status form (show_encl_status.cpp).
  int32_t showEnclStatus(const ExtEnclEntry &entry, Controller *controller);
  int32_t sendReceiveDiagnostic(uint16_t eid, uint8_t page, uint16_t allocation, uint8_t *out,
                                Controller *controller);
  int32_t getSesConfigPage(uint16_t eid, EnclSesConfig *config, bool *unusable,
                           Controller *controller);
  int32_t GetEnclStatusFunc(uint16_t eid, uint32_t bufferSize, EnclStatusTable *table,
                            Controller *controller);
  int32_t GetEnclExStatusFunc(uint16_t eid, uint32_t bufferSize, EnclStatusTable *table,
                              Controller *controller);
  int32_t readStatusPage(uint16_t eid, const char *prefix, const EnclSesConfig &config,
                         EnclStatusTable *table, bool extended, Controller *controller);

  // The PHY error counter form (show_encl_phy_counters.cpp).
  void showEnclPhyErrorCounters(const ExtEnclEntry &entry, int32_t validation);
  void addPhyErrCounterRow(uint16_t eid, uint8_t phy, const uint8_t *response);
  std::string getPhyErrLegend() const;

  Form form_ = Form::Show;
  std::vector<uint16_t> eids_;  // the enclosures to show
  bool allEnclosures_ = false;
  bool failed_ = false;
  bool enclLegend_ = false;
  bool phyLegend_ = false;
  std::unique_ptr<EnclTopology> topology_;
  json::Array counterRows_;
  RaidManager *manager_ = nullptr;
};
