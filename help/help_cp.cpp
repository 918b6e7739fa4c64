/*
 * Answers a help request by filtering one shared table of help rows and printing the rows that
 * remain. The table is built from the row blocks on first use and then shared by every HelpCp,
 * each of which keeps only a pointer to it and its size in bytes. process() must therefore call
 * getHelpTable() before anything that counts or reads rows. It gathers the keyword ids from the
 * command's options, may switch the request from syntax to detailed rows, and then prints each row
 * that passes both the gate check and the keyword match. If no row is left, the general help text
 * is printed instead.
 */
#include "help/help_cp.h"

#include <new>
#include <vector>

#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "core/app_log.h"
#include "core/json_writer.h"
#include "core/output_mode.h"
#include "core/text_sink.h"
#include "core/version.h"
#include "dispatch/cp_registry.h"
#include "dispatch/processor_sets.h"
#include "help/help_text.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_IT, HelpCp);
KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, HelpCp);

namespace {

// Raised by the HelpTable constructor, so it shows whether the table was really built just once.
uint32_t tableBuilds = 0;

// The row sources in table order.
const HelpRowBlock *const kRowBlocks[] = {
    &kHelpSyntaxRows,    &kHelpDetailedRows1, &kHelpDetailedRows2,
    &kHelpDetailedRows3, &kHelpDetailedRows4, &kHelpClosingRow,
};

// Picks the constructor by the gates that are set; the shorter ones store 0 for the rest. A vendor
// code on a row without a required id is dropped, which changes nothing, because isHelpRowGatedOut
// shows such a row before it looks at the vendor.
HelpEntry entryOf(const HelpRow &row) {
  LinkedList<int> keywords = buildKeywordList(row.keywordCount, row.keywordIds);
  if (row.requiredSubTokenId == 0) return HelpEntry(std::move(keywords), row.text);
  if (row.buildVendor == 0) return HelpEntry(std::move(keywords), row.text, row.requiredSubTokenId);
  return HelpEntry(std::move(keywords), row.text, row.requiredSubTokenId, row.buildVendor);
}

// The catalogue, built from the row sources; destroyed at exit from the last row to the first.
class HelpTable {
 public:
  HelpTable() {
    size_t count = 0;
    for (const HelpRowBlock *block : kRowBlocks) count += block->count;
    // The total is counted first so that the vector allocates once and never has to move entries,
    // with their keyword lists, while it is filled.
    entries.reserve(count);
    for (const HelpRowBlock *block : kRowBlocks) {
      for (size_t i = 0; i < block->count; ++i) entries.push_back(entryOf(block->rows[i]));
    }
    ++tableBuilds;
  }
  ~HelpTable() {
    while (!entries.empty()) entries.pop_back();
  }
  // HelpCp objects hold raw pointers into entries, so there is a single table that is neither
  // copied nor assigned.
  HelpTable(const HelpTable &) = delete;
  HelpTable &operator=(const HelpTable &) = delete;

  // Valid for as long as the table lives, since entries does not change between the constructor
  // and the destructor.
  const HelpEntry *first() const { return entries.data(); }
  uint64_t bytes() const { return static_cast<uint64_t>(entries.size()) * sizeof(HelpEntry); }

 private:
  std::vector<HelpEntry> entries;
};

// Hands this build's configuration to isHelpRowGatedOut, which takes the build as a template
// parameter so that the same rule can be asked about another build.
struct ThisBuild {
  bool forVendor(uint8_t code) const { return isBuildForVendor(code); }
  bool optionEnabled() const { return isBuildOptionEnabled(); }
};

bool holds(const LinkedList<int> &list, int value) { return list.find(value) != list.end(); }

}  // namespace

uint32_t getHelpTableBuildCount() { return tableBuilds; }

// Uses the non-throwing new, so the caller gets null and not an exception when memory runs out.
CommandProcessor *HelpCp::create(uint16_t) { return new (std::nothrow) HelpCp(); }

ArrayList<unsigned short> *HelpCp::getSubTokenIdList() {
  static const uint16_t kIds[] = {TOKEN_CPID_HELP};
  return makeIdList(kIds, 1);
}

const HelpEntry *HelpCp::getHelpTable() {
  // A function-local static is constructed on the first call only. Later calls, also from other
  // HelpCp objects, just copy the pointer and size into their own fields; until then
  // getHelpEntryCount() is 0.
  static const HelpTable table;
  helpEntries = table.first();
  helpEntriesSize = table.bytes();
  return helpEntries;
}

bool HelpCp::isEntryHidden(const HelpEntry &row) {
  CpSubRegistry *registry = CpSubRegistry::getInstance();
  // Without a registry every row that requires a processor is hidden, while rows with a required
  // id of 0 are still shown, as the gate rule ignores this flag for them.
  const bool registered =
      registry != nullptr && !registry->isEmpty(static_cast<uint16_t>(row.requiredSubTokenId));
  return isHelpRowGatedOut(row.requiredSubTokenId, row.buildVendor, registered, ThisBuild());
}

// A subset test: the row may hold more ids than the request, in any order. A request of
// TOKEN_TAG_CTRL and TOKEN_TAG_SHOW matches a row holding those two and TOKEN_EVENTS, but a
// request that adds TOKEN_TAG_SET does not match it.
bool HelpCp::entryMatches(const LinkedList<int> &request, const HelpEntry &row) {
  for (LinkedList<int>::const_iterator id = request.begin(); !id.atEnd(); ++id) {
    if (*id == TOKEN_ASTERIX) continue;
    if (!holds(row.keywordIds, *id)) return false;
  }
  return true;
}

void HelpCp::selectDetailedOnSingleMatch(LinkedList<int> &request) {
  size_t matches = 0;
  const size_t count = getHelpEntryCount();
  // Stops at the second match, because only the difference between exactly one and any other
  // number matters.
  for (size_t i = 0; i < count && matches < 2; ++i) {
    if (!isEntryHidden(helpEntries[i]) && entryMatches(request, helpEntries[i])) ++matches;
  }
  if (matches != 1) return;
  LinkedList<int>::iterator syntaxMark = request.find(TOKEN_TAG_CMDSYTX);
  // Changed in place, so the other words stay and the next match looks for detailed rows holding
  // the same words.
  if (syntaxMark != request.end()) *syntaxMark = TOKEN_TAG_DETAILED;
}

bool HelpCp::wantsDetailed(const LinkedList<int> &request) {
  return holds(request, TOKEN_TAG_DETAILED);
}

int32_t HelpCp::process(CpController *, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering HelpCp::process");
  LinkedList<int> request;
  // Has to come before selectDetailedOnSingleMatch and the print loop; both see an empty table
  // until the pointer and size are set.
  getHelpTable();
  KeyValueList options(command != nullptr ? command->getKeyValueList() : nullptr);
  bool general = false, version = false;
  // With no command the loop is skipped, the request stays empty and neither flag is set, so every
  // visible row is printed.
  for (uint32_t i = 0; command != nullptr && i < options.size(); ++i) {
    const KeyValue *option = options.itemAt(i);
    if (option == nullptr) continue;
    // Each option with this key carries one keyword id as its integer value; together they form
    // the request.
    if (option->getKey() == TOKEN_HELP_TAG) request.pushBack(option->getIntValue());
    if (option->getKey() == TOKEN_HELP_HELP) general = true;
    if (option->getKey() == TOKEN_CLIVERSION) version = true;
  }
  // May write the detailed mark into the request, so it must run before wantsDetailed reads it.
  selectDetailedOnSingleMatch(request);
  const bool detailed = wantsDetailed(request);

  // Help is text, whatever output the command asked for.
  setOutputMode(OUTPUT_MODE_TEXT);
  jsonOutput.clear();
  json::Writer *writer = currentWriter();
  // Printed in every case; for a version request it is the whole answer.
  textSinkPrintf(writer, kHelpBannerFormat, kCliVersion);

  // General help wins when both flags are set. Either flag keeps the rows from being searched.
  if (general) {
    printHelpText(kGeneralHelpText);
  } else if (!version) {
    size_t printed = 0;
    const size_t count = getHelpEntryCount();
    for (size_t i = 0; i < count; ++i) {
      const HelpEntry &row = helpEntries[i];
      if (isEntryHidden(row) || !entryMatches(request, row)) continue;
      ++printed;
      row.print();
      if (detailed) textSinkPrintf(writer, "%s", kHelpDetailedSeparator);
    }
    // Reached when no row holds all the words or when the gates hide each row that does; the user
    // then gets a note and the general help.
    if (printed == 0) {
      textSinkPrintf(writer, "%s", kHelpNoMatchText);
      printHelpText(kGeneralHelpText);
    }
  }
  flushOutput();
  responsePrinted = true;
  appLog(AppLogLevel::INFO, "Exiting HelpCp::process");
  return 0;
}
