// HelpCp: the help command. Registered under command-processor id 1 in both processor sets
// and accepting every controller kind, it answers every help request of the command line:
//
//   korbcli                  banner and the general help text (also "J" or "vxonly" alone)
//   korbcli version          banner only
//   korbcli help             banner, every visible syntax row, the closing note
//   korbcli cx show help     the visible syntax rows holding every word typed; a single match
//                            prints the detailed rows of the same words instead
//   korbcli add verbose help the visible detailed rows holding the words
//
// It prints text whatever output mode was asked for, straight into the text sink, and marks
// the response printed, so no status block follows. Its result is always 0.
#pragma once

#include <cstdint>

#include "cli/build_config.h"
#include "core/list.h"
#include "dispatch/root_cp.h"
#include "help/help_entry.h"

class CmdObject;
class CpController;

// The gate rule of a row: true when the row is hidden. `registered` says whether a processor
// is registered under the row's requiredSubTokenId; `build` answers the build-configuration
// questions (forVendor(code), optionEnabled()) of the build asked about.
template <class Build>
bool isHelpRowGatedOut(uint32_t requiredSubTokenId, uint32_t buildVendor, bool registered,
                       const Build &build) {
  if (requiredSubTokenId == 0) return false;
  if (!registered) return true;
  if (buildVendor == 0) return false;
  // 255 marks rows of the generic build only, whose option switch is off.
  if (buildVendor == 255 && build.forVendor(BUILD_VENDOR_GENERIC)) return build.optionEnabled();
  if (!build.forVendor(static_cast<uint8_t>(buildVendor))) return true;
  if (!build.forVendor(BUILD_VENDOR_GENERIC)) return false;
  return !build.optionEnabled();
}

class HelpCp : public VWCliRootCp {
 public:
  HelpCp() : helpEntries(nullptr), helpEntriesSize(0) {}
  ~HelpCp() override {}

  // A new processor for every kind; null only when memory runs out.
  static CommandProcessor *create(uint16_t kind);
  // {1}; the caller deletes the list.
  static ArrayList<unsigned short> *getSubTokenIdList();

  // One help request; the controller is not used. Always 0.
  int32_t process(CpController *controller, CmdObject *command) override;

  // The catalogue, built on the first call of the process; keeps it, and its size in bytes,
  // in this object.
  const HelpEntry *getHelpTable();
  uint64_t getHelpEntriesSize() const { return helpEntriesSize; }
  size_t getHelpEntryCount() const {
    return static_cast<size_t>(helpEntriesSize / sizeof(HelpEntry));
  }

  // The gate rule for this build and the processors registered now.
  static bool isEntryHidden(const HelpEntry &row);
  // True when every request id other than the wildcard (557) is among the row's ids; an
  // empty request matches every row.
  static bool entryMatches(const LinkedList<int> &request, const HelpEntry &row);
  // When exactly one visible row matches a request that holds the syntax mark (753), its
  // first 753 becomes the detailed mark (752); otherwise the request stays as it is.
  void selectDetailedOnSingleMatch(LinkedList<int> &request);
  static bool wantsDetailed(const LinkedList<int> &request);

 private:
  const HelpEntry *helpEntries;
  uint64_t helpEntriesSize;
};

// How many times the catalogue has been built in this process (1 once any help ran).
uint32_t getHelpTableBuildCount();
