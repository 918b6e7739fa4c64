// The help command's own texts and the printer of help texts.
#pragma once

// "     Controller Command Line Tool  Ver %s\n\n", its argument the version text.
extern const char kHelpBannerFormat[];
// "\nCould not find help for the given combination of commands\n\n".
extern const char kHelpNoMatchText[];
// Printed after each row in detailed mode.
extern const char kHelpDetailedSeparator[];
// The general help text (41 lines), a help text like the rows'.
extern const char kGeneralHelpText[];

// Prints a help text through the text sink, every "%s" replaced by the lower-case program
// name. The text between the marks is printed as it stands: any other "%" prints unchanged.
// A null text prints nothing.
void printHelpText(const char *text);
