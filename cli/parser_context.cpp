/*
 * Defines the shared scan and parse state; resetting drops pointers without deleting their
 * objects.
 */
#include "cli/parser_context.h"

CmdObject *ParseCmdObject = nullptr;
ArrayList<Token *> *ScanTokenList = nullptr;
ScannerInstance ScannerHandle = nullptr;
uint8_t NewSyntaxMode = 0;

void resetParserContext() {
  ParseCmdObject = nullptr;
  ScanTokenList = nullptr;
  ScannerHandle = nullptr;
  NewSyntaxMode = 0;
}
