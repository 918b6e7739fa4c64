// One line of ordinary output through the console print service (not an error, and not a
// result document: the output mode does not apply).
#pragma once

#include <string>

void printString(const std::string &text);
