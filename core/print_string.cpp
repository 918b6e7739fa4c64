/*
 * Passes the text on to the shared CtPrint object, which prints it.
 */
#include "core/print_string.h"

#include "core/ct_print.h"

void printString(const std::string &text) { CtPrint::getInstance()->print(text, false); }
