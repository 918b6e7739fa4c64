/*
 * Keeps the help command's fixed texts and prints help texts through the text sink. The printer
 * walks a text from one "%s" mark to the next: it sends the stretch before the mark, then the
 * program name, and after the last mark whatever is left. The banner does not belong on that path.
 * Its mark takes the version text, so it has to serve as a format with its own argument, while the
 * printer would put the program name there.
 */
#include "help/help_text.h"

#include <cstring>

#include "cli/build_config.h"
#include "core/json_writer.h"
#include "core/text_sink.h"

const char kHelpBannerFormat[] = "     Controller Command Line Tool  Ver %s\n\n";
const char kHelpNoMatchText[] = "\nCould not find help for the given combination of commands\n\n";
const char kHelpDetailedSeparator[] = "\n\n";

// The five "%s" marks all receive the same program name, so a new usage example needs only another
// mark and no change to the printer. Adjacent literals are joined without a separator, which is
// why each row carries its own "\n".
const char kGeneralHelpText[] =
    "help - lists all the commands with their usage. E.g. %s help\n"
    "<command> help - gives details about a particular command. E.g. %s add help\n"
    "\n"
    "List of commands:\n"
    "\n"
    "Commands   Description\n"
    "-------------------------------------------------------------------\n"
    "add        Adds/creates a new element to controller like VD,Spare..etc\n"
    "delete     Deletes an element like VD,Spare\n"
    "show       Displays information about an element\n"
    "set        Set a particular value to a property \n"
    "get        Get a particular value to a property \n"
    "compare    Compares particular value to a property\n"
    "start      Start background operation\n"
    "stop       Stop background operation\n"
    "pause      Pause background operation\n"
    "resume     Resume background operation\n"
    "download   Downloads file to given device\n"
    "expand     expands size of given drive\n"
    "insert     inserts new drive for missing\n"
    "transform  downgrades the controller\n"
    "reset      resets the controller phy\n"
    "/cx        Controller specific commands\n"
    "/ex        Enclosure specific commands\n"
    "/sx        Slot/PD specific commands\n"
    "/vx        Virtual drive specific commands\n"
    "/dx        Disk group specific commands\n"
    "/fall      Foreign configuration specific commands\n"
    "/px        Phy specific commands\n"
    "/lnx       Lane specific commands\n"
    "/[bbu|cg]  Battery Backup Unit, Cellguard commands\n"
    "Other aliases : swiftkeep, freespace, sysinfo\n"
    "\n"
    "Use a combination of commands to filter the output of help further.\n"
    "E.g. '%s cx show help' displays all the show operations on cx.\n"
    "Use verbose for detailed description E.g. '%s add  verbose help'\n"
    "Use 'page[=x]' as the last option in all the commands to set the page break.\n"
    "X=lines per page. E.g. '%s help page=10'\n"
    "Use J as the last option to print the command output in JSON format\n"
    "Command options must be entered in the same order as displayed in the help of \n"
    "the respective commands.\n";

// For "E.g. %s help" and a program named abc, the mark is found at offset 5: "E.g. " goes out
// first, then "abc", then " help" from offset 7. There is no escape form: "%%s" prints one "%"
// followed by the name.
void printHelpText(const char *text) {
  if (text == nullptr) return;
  // The text between the marks is printed as an argument, never as a format; the text is
  // only read, so no working copy is needed.
  json::Writer *writer = currentWriter();
  const char *name = getProgramName(false);
  const char *at = text;
  for (const char *mark = std::strstr(at, "%s"); mark != nullptr; mark = std::strstr(at, "%s")) {
    // A mark at the start of the text, or directly after another mark, has nothing before it and
    // skips this call. The stretch has no terminator of its own, so the precision bounds it, and
    // "%.*s" requires that precision as an int, hence the cast.
    if (mark > at) textSinkPrintf(writer, "%.*s", static_cast<int>(mark - at), at);
    textSinkPrintf(writer, "%s", name);
    // Steps over the two characters of the mark; without this the next search would find the same
    // mark again and the loop would never end.
    at = mark + 2;
  }
  // Here at points behind the last mark, or at the whole text when it holds no mark.
  textSinkPrintf(writer, "%s", at);
}
