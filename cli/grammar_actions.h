// What the current grammar's actions do to the parsed command. Only the generated parser and
// its tests use this header; a failing check has already reported its message when a function
// returns false.
#ifndef KORB_CLI_GRAMMAR_ACTIONS_H
#define KORB_CLI_GRAMMAR_ACTIONS_H

#include <cstdint>

#include "cli/parser_context.h"
#include "core/list.h"

class KeyValue;

// The option list of ParseCmdObject, taken by the first action of a parse.
extern LinkedList<KeyValue *> *ParseKeyValueList;
// Drives read since the last drives= or hotspare= word.
extern int32_t ParsedDriveCount;
// Enclosure of the last enclosure:slot drive item; 65535 means none.
extern int32_t ParsedEnclosure;
// Token id chosen by the write-policy words of the add-VD command.
extern int32_t ParsedGwPolicy;

// Clears the command object and the values above, so that no option of an earlier parse
// reaches a processor.
void resetCurrentParseState();

// The objects of an object path or list, each with its own limits and messages.
enum ParsedObjectList {
  kControllerList,
  kPhyList,
  kLaneList,
  kEnclosureList,
  kSlotList,
  kArrayList,
  kVdList,
  kDgList,
  kConnectorList,
  kForeignList,
  kJbodList,
};

void parseBegin();
void parseSetNewSyntax();
void parseSetRoot(uint16_t tokenId);
void parseSetCpid(uint16_t cpid);
void parseSetObjectKind(uint32_t kind);
void parseSetOutputMode(uint32_t mode);
void parseSetPageSize(const char *number);

bool parseAddOption(ScannerInstance scanner, uint16_t key, const char *text);
// An option whose text is a number in decimal (as a rule a token id).
bool parseAddOptionNumber(ScannerInstance scanner, uint16_t key, int64_t number);
// One option per non-empty comma-separated part of the text.
bool parseAddCommaParts(ScannerInstance scanner, uint16_t key, const char *text);

// A single number or a range of an object list, and the check of the whole list.
bool parseAddListNumber(ScannerInstance scanner, ParsedObjectList list, const char *number);
bool parseAddListRange(ScannerInstance scanner, ParsedObjectList list, const char *range);
bool parseCheckList(ScannerInstance scanner, ParsedObjectList list);

// Drive items of drives= and hotspare= lists. The enclosure is null for a slot without one.
void parseStartDriveList();
bool parseAddDrive(ScannerInstance scanner, const char *enclosure, const char *slot);
bool parseAddDriveRange(ScannerInstance scanner, const char *enclosure, const char *range);
// The copy-back target of a drive.
bool parseAddCopybackTarget(ScannerInstance scanner, const char *enclosure, const char *slot);

// Checks of single option values.
bool parseCheckAutoConfigType(ScannerInstance scanner, const char *number);
bool parseCheckI2cAddress(ScannerInstance scanner, const char *number);
int32_t parseNumber(const char *text);

// Decimal text of a token id, kept for as long as the scanner lives.
const char *parseIdText(ScannerInstance scanner, uint16_t tokenId);
// A size as the decimal text of a count of 512-byte blocks (unit as in convertSizeToBlocks).
const char *parseSizeToBlocks(ScannerInstance scanner, const char *number, uint16_t unit);

// Hands a refusal to the error printer; always false.
bool parseRefuse(ScannerInstance scanner, const char *message);

#endif  // KORB_CLI_GRAMMAR_ACTIONS_H
