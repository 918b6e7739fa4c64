// Every syntax row of the help catalogue, written out as a user would type it, must be a
// command the current grammar accepts and hands to the processor the row describes: a help
// line the grammar refuses is a wrong help line. A command keeps the order of the options its
// row shows, and each form of a row this build shows is typed whole (every option, one
// alternative of each choice) once for each alternative it offers.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cmd_tool_manager.h"
#include "cli/parsed_command.h"
#include "help/help_cp.h"
#include "tests/cli/grammar_test_support.h"

namespace help_syntax_commands_test {

namespace {

using namespace grammar_test;

// The words of a typed command that name options or verbs: the object path, values after "="
// and numbers left out.
std::vector<std::string> keywordsOf(const std::string &typed) {
  // Gives the words in typing order, with repeats kept, because inOrder needs the sequence.
  // "/c0/e252/s1 start copyback target=252:5" becomes start, copyback, target.
  std::vector<std::string> words;
  std::istringstream in(typed);
  std::string token;
  // Both flags carry over from one blank-separated token to the next: first is true only for the
  // opening token, and valueNext says that the coming token is a value.
  bool valueNext = false, first = true;
  while (in >> token) {
    // Only the opening token can be the object path; a later token that begins with a slash is
    // read like any other.
    const bool path = first && token[0] == '/';
    first = false;
    // Covers an equals sign typed with blanks around it: in "securitykey = Abcdef1!" the name was
    // taken in the round before, and the value is skipped in the round after.
    if (path || token == "=") {
      valueNext = token == "=";
      continue;
    }
    // Without this skip the letters of a value such as Abcdef would be looked for in the help row
    // as if they were an option.
    if (valueNext) {
      valueNext = false;
      continue;
    }
    // Cuts at the first equals sign, so "name=data,logs" leaves "name". When the sign is the last
    // character, as in "name= data", the value is the following token and valueNext is set for it.
    const size_t equals = token.find('=');
    if (equals != std::string::npos) {
      valueNext = equals + 1 == token.size();
      token.resize(equals);
    }
    std::string word;
    // The added blank ends the last word, which would otherwise never be pushed.
    for (char c : token + " ") {
      if (std::isalpha(static_cast<unsigned char>(c))) {
        // The rows are lower-cased by lowered(), so the typed words have to be as well for the
        // comparisons to be exact.
        word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      } else {
        // Single letters are dropped: "r5" breaks at the digit into a lone r and leaves nothing,
        // and "verbose h" leaves only verbose. Such parts of a command are therefore not checked
        // against the row; only the parse judges them.
        if (word.size() > 1) words.push_back(word);
        word.clear();
      }
    }
  }
  return words;
}

// The cast to unsigned char is needed because tolower is undefined for negative values other than
// EOF, which a plain char can hold.
std::string lowered(const char *text) {
  std::string out = text;
  for (char &c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The forms of a row's syntax: a row that lists several puts each on its own "%s" line.
std::vector<std::string> formsOf(const std::string &syntax) {
  // Each form keeps its own "%s" at the front, which optionGroupsOf relies on. "%s /cx show\n%s
  // /cx show all\n" gives two forms, each with its line end. Text ahead of the first marker is
  // dropped, and a text without one gives no forms.
  std::vector<std::string> forms;
  for (size_t at = syntax.find("%s"); at != std::string::npos;) {
    // Searches from behind the current marker, since a search from at would find the same one
    // again.
    const size_t next = syntax.find("%s", at + 2);
    forms.push_back(syntax.substr(at, next == std::string::npos ? std::string::npos : next - at));
    // Taking over npos is what ends the loop after the last form.
    at = next;
  }
  return forms;
}

bool isLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

// The end of the bracket opened at `at`, or the text's end.
size_t closingBracket(const std::string &text, size_t at) {
  // The caller passes the position of an opening bracket; the depth then returns to 0 at its
  // partner. In "[a[b]c]" from 0 the inner bracket closes at 4 with depth 1, and the answer is 6.
  int depth = 0;
  for (size_t i = at; i < text.size(); ++i) {
    if (text[i] == '[') ++depth;
    // The depth goes down only when the character is a closing bracket, because the left side of
    // the condition is tested first.
    if (text[i] == ']' && --depth == 0) return i;
  }
  // For a bracket that is never closed. The callers cope with it: their substr and erase calls
  // stop at the end of the text.
  return text.size();
}

// The words (two letters or more, not one letter repeated like "hh") of a text.
std::set<std::string> wordsIn(const std::string &text) {
  // A set, since only presence matters here: a word written twice is needed once. Case is left
  // alone, so the text has to be lower-cased before.
  std::set<std::string> words;
  std::string word;
  // The extra blank closes the last word, as in keywordsOf.
  for (char c : text + " ") {
    if (isLetter(c)) {
      word += c;
      continue;
    }
    // The second test drops runs of one letter such as "hh" or "xx", which stand for digits and
    // are never typed as they are. A single letter falls to the first test.
    if (word.size() > 1 && word.find_first_not_of(word[0]) != std::string::npos) words.insert(word);
    word.clear();
  }
  return words;
}

// A group of the options of a form: the alternatives, each the words it needs typed; a group
// with an alternative that needs nothing is no requirement.
using OptionGroup = std::vector<std::set<std::string>>;

// The option groups of one form of a row, as it writes them (lower-cased): each word outside
// brackets (a named option with its "=", a command word, "a|b" alternatives) and each bracket
// at the outer level ("[a|b]" alternatives at its own level). Left out: the program name and
// the object path, placeholders "<...>", values after "=" (up to a blank, across words joined
// by "|", or a bracket right after it), and aliases "GlowDial(gw)" stand for their inner word.
std::vector<OptionGroup> optionGroupsOf(std::string form) {
  // The marker has to be present, which holds for every form from formsOf. The parameter is a
  // copy, so cutting it does not touch the caller's text.
  form.erase(0, form.find("%s") + 2);
  const size_t start = form.find_first_not_of(" \t");
  // Only a path right behind the program name is removed, up to the next white space: " /cx/vx
  // show all" becomes " show all". A form without a path, such as the one for plain help, keeps
  // its first word.
  if (start != std::string::npos && form[start] == '/') {
    form.erase(0, form.find_first_of(" \t\n", start));
  }
  std::string text;
  // Counts open angle brackets, so nested placeholders vanish whole. The count rises before the
  // character is copied and falls after it, which keeps both brackets themselves out. A stray ">"
  // outside a placeholder stays.
  int angle = 0;
  for (char c : form) {
    if (c == '<') ++angle;
    if (angle == 0) text += c;
    if (c == '>' && angle > 0) --angle;
  }
  // Has to come before the split into words, or both the long name and its alias would be asked of
  // one command. "glowdial(gw)=" becomes "gw=", so commands have to use the short spelling to
  // count as whole.
  for (size_t open = text.find('('); open != std::string::npos; open = text.find('(', open)) {
    const size_t close = text.find(')', open);
    size_t word = open;
    while (word > 0 && isLetter(text[word - 1])) --word;
    // An opening parenthesis without a partner ends the replacement and leaves the remaining text
    // as it is.
    if (close == std::string::npos) break;
    // Joins what stands before the long name, the inner word and what follows the parenthesis.
    // With no letters directly before it, only the parentheses go.
    text = text.substr(0, word) + text.substr(open + 1, close - open - 1) + text.substr(close + 1);
    // The text has become shorter, so the search resumes where the inner word now begins.
    open = word;
  }
  // The equals sign itself stays and the search goes on behind it. Values have to go before the
  // split at "|", since "wrcache=wt|wb" offers values and not two separate options.
  for (size_t eq = text.find('='); eq != std::string::npos; eq = text.find('=', eq + 1)) {
    size_t end = text.find_first_not_of(" \t", eq + 1);
    // A value list in brackets is removed whole, nested brackets included. Left in, it would be
    // taken below for an option group of its own.
    if (end != std::string::npos && text[end] == '[') {
      end = closingBracket(text, end) + 1;
    } else {
      // Walks over values joined by a bar with a blank after it. In "state=on| off force" the
      // first stop is the blank behind the bar, so the walk goes on to "off" and stops at the
      // blank behind that, leaving "state= force".
      while (end != std::string::npos && end < text.size()) {
        end = text.find_first_of(" \t\n[]", end);
        // Stops at the end of the text, at an empty value such as "size=]" left by a removed
        // placeholder, or at a separator not preceded by a bar, which is where the value really
        // ends.
        if (end == std::string::npos || end == eq + 1 || text[end - 1] != '|') break;
        end = text.find_first_not_of(" \t\n", end);
      }
    }
    // Without a separator the value runs to the end of the text and everything behind the equals
    // sign goes.
    text.erase(eq + 1, end == std::string::npos ? std::string::npos : end - eq - 1);
  }
  // Alternatives joined across blanks ("-h| -help") stand as one.
  for (size_t bar = text.find("| "); bar != std::string::npos; bar = text.find("| ")) {
    // Removes one blank a round until none follows a bar. The words are split at white space
    // below, so a blank left here would tear one choice into two groups that are both required.
    text.erase(bar + 1, 1);
  }
  // The same for blanks in front of a bar, so "a | b" has become "a|b" after both loops.
  for (size_t bar = text.find(" |"); bar != std::string::npos; bar = text.find(" |")) {
    text.erase(bar, 1);
  }
  // Splits at bars of the outer level only. "wt|wb|awb" gives three sets of one word each, while a
  // bar inside a nested bracket stays within its alternative.
  auto alternativesOf = [](const std::string &part) {
    OptionGroup group;
    std::string alternative;
    int depth = 0;
    // The bar added at the end closes the last alternative, so even an empty part yields a group
    // with one empty set.
    for (char c : part + "|") {
      if (c == '[') ++depth;
      if (c == ']') --depth;
      if (c == '|' && depth == 0) {
        // Words inside a nested bracket count towards the alternative around it: "type=[raid]|all"
        // style values are gone by now, but in "a bracket holding mode[force]" both mode and force
        // are needed.
        group.push_back(wordsIn(alternative));
        alternative.clear();
      } else {
        alternative += c;
      }
    }
    return group;
  };
  // Collects the groups in the order the form writes them, so a failure can be compared with the
  // row from left to right.
  std::vector<OptionGroup> groups;
  std::string bare;
  // Turns the text gathered outside brackets into one group for each blank-separated word and
  // empties it for the next stretch. The groups are thus joined by "and", the alternatives inside
  // each by "or".
  auto takeBare = [&]() {
    std::istringstream in(bare);
    std::string token;
    while (in >> token) groups.push_back(alternativesOf(token));
    bare.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '[') {
      bare += text[i];
      continue;
    }
    // The text before a bracket is handed over first, or words on both sides of the bracket would
    // run together in bare.
    takeBare();
    const size_t close = closingBracket(text, i);
    groups.push_back(alternativesOf(text.substr(i + 1, close - i - 1)));
    // Jumps to the closing bracket, and the loop's own step then leaves it. Inner brackets are
    // therefore never taken as groups of their own.
    i = close;
  }
  // Handles the words behind the last bracket, or the whole form when it has no brackets.
  takeBare();
  // Drops groups that can be met by typing no word. For " add vd r[0|1|5] drives= [wt|wb]" the
  // lone r and the digits give empty sets, and what stays is add, vd, drives and the choice of wt
  // or wb.
  std::vector<OptionGroup> needed;
  for (const OptionGroup &group : groups) {
    bool optional = false;
    for (const std::set<std::string> &alternative : group) {
      // One empty alternative is enough, because a command choosing it shows no word that could be
      // checked.
      optional = optional || alternative.empty();
    }
    if (!optional) needed.push_back(group);
  }
  return needed;
}

// Asks whether the alternative is a subset of the typed words. Extra typed words do no harm, and
// an empty alternative is always carried.
bool carries(const std::set<std::string> &words, const std::set<std::string> &alternative) {
  for (const std::string &word : alternative) {
    if (words.count(word) == 0) return false;
  }
  return true;
}

// Whether the typed keywords carry one alternative of every group, and the given alternative
// of the group at `chosen` (when one is chosen).
bool carriesEveryGroup(const std::vector<OptionGroup> &groups,
                       const std::vector<std::string> &typed, size_t chosen = SIZE_MAX,
                       size_t alternative = 0) {
  // Order and repeats are lost here on purpose of the lookup; the order is the concern of inOrder.
  const std::set<std::string> words(typed.begin(), typed.end());
  for (size_t g = 0; g < groups.size(); ++g) {
    bool one = false;
    for (size_t a = 0; a < groups[g].size(); ++a) {
      // At the chosen group only the given alternative counts, at the others any will do. With wt
      // and wb as alternatives 0 and 1 and alternative 1 chosen, a command with wt fails and one
      // with wb passes. The default SIZE_MAX equals no index, so then nothing is pinned.
      if (g == chosen && a != alternative) continue;
      one = one || carries(words, groups[g][a]);
    }
    // A single unmet group settles the answer. With no groups at all the loop does not run and
    // every command is accepted.
    if (!one) return false;
  }
  return true;
}

// Whether the words stand in the form as whole words, in this order.
bool inOrder(const std::string &form, const std::vector<std::string> &words) {
  // Taking the earliest match of each word is enough, since it leaves the most room for the words
  // that follow. An empty word list is in order in every form.
  size_t from = 0;
  for (const std::string &word : words) {
    size_t at = form.find(word, from);
    // Passes over matches inside longer words: "pd" is not found in "pdcache". Only letters count
    // as part of a word, so "gw" is found in "glowdial(gw)" and a name right before "=" is found
    // too.
    while (at != std::string::npos &&
           ((at > 0 && isLetter(form[at - 1])) ||
            (at + word.size() < form.size() && isLetter(form[at + word.size()])))) {
      at = form.find(word, at + 1);
    }
    if (at == std::string::npos) return false;
    // The next search starts behind this match, so a word typed twice has to stand twice in the
    // form, and options typed in another order than the row's are refused.
    from = at + word.size();
  }
  return true;
}

// The syntax rows open the table, so this is both the number of rows the coverage loop visits and
// the last S number. It has to grow with the catalogue, or the added rows would go unchecked.
constexpr size_t kSyntaxRowCount = 420;

// The row field is the letter S and the row's number counted from 1. The test compares it with a
// built name and also reads the number behind the letter as an index, so it has to name an
// existing row.
struct TypedCommand {
  const char *row;   // the syntax row it is written from
  const char *text;  // as typed after the program name
  uint16_t cpid;     // the command-processor id it must reach
};

// Works in two passes over the same table. The first goes from the rows to the commands and finds
// forms or alternatives nobody typed; the second goes from each command to its row and then
// through the grammar. Neither replaces the other.
TEST_F(CurrentGrammarTest, EverySyntaxRowWrittenOutParsesToItsProcessor) {
  // A row has several entries when its forms or choices need them. Alternatives are covered one by
  // one and not in every combination: for a choice of three and a choice of two, three commands
  // can be enough. A new option in a help row needs an entry here that types it along with the
  // rest of its form.
  const TypedCommand commands[] = {
      {"S1", "help", 1},
      {"S1", "verbose h", 1},
      {"S2", "show", 14},
      {"S3", "show all", 14},
      {"S4", "show ctrlcount", 14},
      {"S5", "show file=fw.rom", 14},
      {"S6", "get rttdump", 97},
      {"S7",
       "/c0 add vd r5 size=100gb,200gb name=data,logs drives=252:0-3 pdperarray=2 sed pdcache=off "
       "pi gw=auto awb ra cached cachevd unmap strip=256 aftervd=1 emulationtype=1 spares=252:5 "
       "force exclusiveaccess cbsize=1 cbmode=4",
       2},
      {"S8", "/c0 add vd r1 size=all drives=252:0-1 wb nora direct", 2},
      {"S8", "/c0 add vd r5 size=100gb name=a drives=252:0-3 pdperarray=2 sed pdcache=default pi "
       "gw=max fwb ra cached cachevd unmap strip=64 aftervd=0 emulationtype=0 spares=252:5 "
       "force exclusiveaccess cbsize=0 cbmode=5", 2},
      {"S8", "/c0 add vd r0 drives=252:0 wt nora", 2},
      {"S8", "/c0 add vd r5 size=100gb name=a drives=252:0-3 pdperarray=2 sed pdcache=on pi gw=auto "
       "wb nora direct cachevd unmap strip=128 aftervd=1 emulationtype=2 spares=252:6 force "
       "exclusiveaccess cbsize=1 cbmode=3", 2},
      {"S8", "/c0 add vd r6 size=all name=b drives=252:0-3 pdperarray=4 sed pdcache=off pi gw=none "
       "wt ra cached cachevd unmap strip=256 aftervd=0 emulationtype=1 spares=252:6 force "
       "exclusiveaccess cbsize=2 cbmode=7", 2},
      {"S9", "/c0 add vd r6 drives=252:0-5 strip=64 spares=252:6", 2},
      {"S10", "/c0 add vd each r0 name=a drives=252:0-3 pdcache=on wt ra direct", 2},
      {"S11", "/c0 add vd each r0 drives=252:4 fwb strip=128", 2},
      {"S11", "/c0 add vd each r0 name=a drives=252:0-3 sed pdcache=off pi gw=none wt nora cached "
       "emulationtype=1 strip=256 exclusiveaccess cachevd unmap", 2},
      {"S11", "/c0 add vd each r0 name=a drives=252:0-3 sed pdcache=on pi gw=auto wb ra direct "
       "emulationtype=0 strip=64 exclusiveaccess cachevd unmap", 2},
      {"S11", "/c0 add vd each r0 name=a drives=252:0-3 sed pdcache=on pi gw=max fwb ra direct "
       "emulationtype=2 strip=1024 exclusiveaccess cachevd unmap", 2},
      {"S12", "/c0 add vd each r0", 2},
      {"S13", "/c0 add vd swiftkeep r1 drives=252:6-7 wb assignvds=0,1", 2},
      {"S13", "/c0 add vd swiftkeep r5 name=cache drives=252:6-7 wt assignvds=0", 2},
      {"S13", "/c0 add vd swiftkeep r1 name=cache drives=252:6-7 wb assignvds=0,1", 2},
      {"S14", "/c0/e252 show", 25},
      {"S15", "/c0/eall show all", 25},
      {"S16", "/c0/e252 show status extended", 25},
      {"S17", "/c0/e252 show phyerrorcounters", 25},
      {"S18", "/c0/v1 del discardcache force", 4},
      {"S18", "/c0/vall delete swiftkeep", 4},
      {"S18", "/c0/vall delete swiftkeep discardcache force", 4},
      {"S18", "/c0/vall del swiftkeep discardcache force", 4},
      {"S19", "/c0 delete config force", 4},
      {"S20", "/c0 delete events", 7},
      {"S21", "/c0 show events type=sincereboot filter=warning,critical file=events.txt", 7},
      {"S21", "/c0 show events type=latest=20 filter=fatal", 7},
      {"S21", "/c0 show events type=ccincon vd=0,1 file=cc.txt", 7},
      {"S22", "/c0 show eventloginfo", 7},
      {"S23", "/c0 delete securitykey", 44},
      {"S24", "/c0 set securitykey=Abcdef1! passphrase=Pass1234! keyid=key1", 44},
      {"S25", "/c0 set sasaddress=500605b001234567", 55},
      {"S26", "/c0 set securitykey keyid=key2", 44},
      {"S27", "/c0 compare securitykey=Abcdef1!", 44},
      {"S28", "/c0 set termlog=offthisboot", 42},
      {"S29", "/c0 set termlog=on", 42},
      {"S30", "/c0 show termlog type=contents", 42},
      {"S30", "/c0 show termlog type=contents logfile=termlog.txt", 42},
      {"S31", "/c0 delete termlog", 42},
      {"S32", "/c0 get factorysettings file=fs.bin", 63},
      {"S33", "/c0 set factorysettings file=fs.bin", 64},
      {"S34", "/c0 compare factorysettings file=fs.bin", 65},
      {"S35", "/c0 compare factorysettings raw file=fs.bin", 65},
      {"S36", "/c0 set securitykey=Newkey12! oldsecuritykey=Abcdef1!", 44},
      {"S36", "/c0 set securitykey=Newkey12! oldsecuritykey=Abcdef1! passphrase=Pass1234! keyid=key3", 44},
      {"S37", "/c0 set sesmonitoring=on", 27},
      {"S38", "/c0 show sesmonitoring", 12},
      {"S39", "/c0 set failpdonsmarterror=off", 27},
      {"S40", "/c0 show failpdonsmarterror", 12},
      {"S41", "/c0/d0 show", 3},
      {"S42", "/c0/dall show swiftkeep", 3},
      {"S43", "/c0/d1 show all", 3},
      {"S44", "/c0/dall show mirror", 3},
      {"S45", "/c0/dall split mirror", 73},
      {"S46", "/c0/dall add mirror src=1 force", 73},
      {"S47", "/c0 show freespace", 5},
      {"S48", "/c0/fall show all securitykey = Abcdef1!", 33},
      {"S48", "/c0/fall show", 33},
      {"S49", "/c0/fall del", 33},
      {"S49", "/c0/fall delete securitykey = Abcdef1!", 33},
      {"S49", "/c0/fall del securitykey = Abcdef1!", 33},
      {"S50", "/c0/fall import preview", 33},
      {"S50", "/c0/fall import", 33},
      {"S50", "/c0/fall import preview securitykey = Abcdef1!", 33},
      {"S51", "/c0/v0 set ssdcaching=on", 36},
      {"S52", "/c0/v0 set hidden=off", 36},
      {"S53", "/c0/d0 set hidden=on", 37},
      {"S54", "/c0/d0 set security=on", 37},
      {"S55", "/c0/v0 show expansion", 45},
      {"S56", "/c0/v0 expand size=200gb expandarray", 45},
      {"S57", "/c0 set vpd region=1 file=vpd.bin", 84},
      {"S58", "/c0 get vpd file=vpd.txt", 85},
      {"S59", "/c0 set persistentpage file=page.bin", 88},
      {"S60", "/c0/e252/s1 show", 15},
      {"S61", "/c0/eall/sall show all", 15},
      {"S62", "/c0/e252/s1 start rebuild", 19},
      {"S63", "/c0 start diag duration=60 type=1", 57},
      {"S64", "/c0/e252/s1 stop rebuild", 20},
      {"S65", "/c0/e252/s1 pause rebuild", 21},
      {"S66", "/c0/e252/s1 resume rebuild", 24},
      {"S67", "/c0/e252/s1 show rebuild", 18},
      {"S68", "/c0/e252/s1 show poh ignoreselftest", 15},
      {"S69", "/c0/e252/s1 show smart", 18},
      {"S70", "/c0/e252/s1 start copyback target=252:5", 19},
      {"S71", "/c0/e252/s1 stop copyback", 20},
      {"S72", "/c0/e252/s1 pause copyback", 21},
      {"S73", "/c0/e252/s1 resume copyback", 24},
      {"S74", "/c0/e252/s1 reset phyerrorcounters", 52},
      {"S75", "/c0/e252/s1 reset errorcounters type=2", 52},
      {"S76", "/c0/e252/s1 show copyback", 18},
      {"S77", "/c0/e252/s1 show patrolread", 18},
      {"S78", "/c0/e252/s1 show phyerrorcounters", 18},
      {"S79", "/c0/e252/s1 show errorcounters", 18},
      {"S80", "/c0/e252/s1 start initialization", 19},
      {"S81", "/c0/e252/s1 stop initialization", 20},
      {"S82", "/c0/e252/s1 show initialization", 18},
      {"S83", "/c0/e252/s1 start locate", 19},
      {"S84", "/c0/e252/s1 stop locate", 20},
      {"S85", "/c0/e252/s1 show securitykey keyid", 15},
      {"S86", "/c0/e252/s1 add hotsparedrive dgs=0,1 enclaffinity nonrevertible", 16},
      {"S87", "/c0/e252/s1 delete hotsparedrive", 17},
      {"S88", "/c0/e252/s1 spinup", 19},
      {"S89", "/c0/e252/s1 spindown", 19},
      {"S90", "/c0/e252/s1 set online", 34},
      {"S91", "/c0/e252/s1 set offline", 34},
      {"S92", "/c0/e252/s1 set missing", 34},
      {"S93", "/c0/e252/s1 set jbod", 34},
      {"S94", "/c0/e252/s1 set security=on", 34},
      {"S95", "/c0/e252/s1 set good force", 34},
      {"S96", "/c0/e252/s1 show scnvram", 99},
      {"S97", "/c0/e252/s1 clear scnvram", 99},
      {"S98", "/c0 set challengeval", 101},
      {"S99", "/c0 verify challengeval", 101},
      {"S100", "/c0/e252/s1 insert dg=0 array=0 row=1", 35},
      {"S101", "/c0/v0 set emulationtype=2", 36},
      {"S102", "/c0/v0 set unmap=on", 36},
      {"S103", "/c0/v0 show unmap", 26},
      {"S104", "/c0/v0 set cbsize=1 cbmode=3", 36},
      {"S105", "/c0/v0 set wrcache=awb", 36},
      {"S106", "/c0/vall set wrcache=fwb", 36},
      {"S107", "/c0/v0 set wrcache=wt", 36},
      {"S108", "/c0/v0 set rdcache=nora", 36},
      {"S109", "/c0/v0 set iopolicy=direct", 36},
      {"S110", "/c0/v0 set accesspolicy=blocked", 36},
      {"S111", "/c0/v0 set pdcache=default", 36},
      {"S112", "/c0/v0 set name=backup", 36},
      {"S113", "/c0/v0 set hostaccess=sharedaccess", 36},
      {"S114", "/c0/v0 set gw=maxnocache", 36},
      {"S115", "/c0/v0 set gw=none", 36},
      {"S116", "/c0/v0 set autobgi=off", 36},
      {"S117", "/c0/v0 set pi=off", 36},
      {"S118", "/c0/vall show", 26},
      {"S119", "/c0/v0 show all", 26},
      {"S120", "/c0/v0 show init", 26},
      {"S121", "/c0/v0 show cc", 26},
      {"S122", "/c0/v0 show erase", 26},
      {"S123", "/c0/v0 show migrate", 26},
      {"S124", "/c0/v0 show bgi", 26},
      {"S125", "/c0/v0 show autobgi", 26},
      {"S126", "/c0 set cc=seq delay=2 starttime=2026/12/24 22 excludevd=1-2,4", 27},
      {"S127", "/c0 show cc", 12},
      {"S128", "/c0 show ocr", 12},
      {"S129", "/c0 set ocr=on", 27},
      {"S130", "/c0 show sesmultipathcfg", 12},
      {"S131", "/c0 set sesmultipathcfg=off", 27},
      {"S132", "/c0/v0 start init full force", 38},
      {"S133", "/c0/v0 start erase normal patterna=10 patternb=20 force", 38},
      {"S133", "/c0/v0 start erase simple patternb=1", 38},
      {"S133", "/c0/v0 start erase thorough patterna=1 patternb=0 force", 38},
      {"S133", "/c0/v0 start erase standard force", 38},
      {"S133", "/c0/v0 start erase simple patterna=1 force", 38},
      {"S134", "/c0/v0 start cc force", 38},
      {"S135", "/c0/v0 start migrate type=raid5 option=add drives=252:4 force", 38},
      {"S135", "/c0/v0 start migrate type=raid0 option=remove drives=252:2", 38},
      {"S136", "/c0/v0 stop init", 39},
      {"S137", "/c0/v0 stop erase", 39},
      {"S138", "/c0/v0 stop cc", 39},
      {"S139", "/c0/v0 stop bgi", 39},
      {"S140", "/c0/v0 pause cc", 40},
      {"S141", "/c0/v0 pause bgi", 40},
      {"S142", "/c0/v0 resume cc", 41},
      {"S143", "/c0/v0 resume bgi", 41},
      {"S144", "/c0 show", 12},
      {"S145", "/c0 show all", 48},
      {"S146", "/c0 show preservedcache", 47},
      {"S147", "/c0/v0 delete preservedcache force", 47},
      {"S148", "/c0/e252/s1 download src=drive.fw satabridge mode=7 parallel force", 46},
      {"S149", "/c0/e252/s1 download status", 46},
      {"S150", "/c0/e252 download src=encl.fw forceactivate", 46},
      {"S151", "/c0/e252/s1 download src=drive.fw mode=e offline activatenow delay=10", 46},
      {"S152", "/c0/e252/s1 download mode=f offline delay=20", 46},
      {"S153", "/c0/e252/s1 secureerase force", 19},
      {"S154", "/c0/e252/s1 start erase crypto patterna=1 patternb=2", 19},
      {"S154", "/c0/e252/s1 start erase simple patterna=1", 19},
      {"S154", "/c0/e252/s1 start erase thorough patterna=1 patternb=10", 19},
      {"S154", "/c0/e252/s1 start erase threepass", 19},
      {"S154", "/c0/e252/s1 start erase normal patterna=1 patternb=10", 19},
      {"S154", "/c0/e252/s1 start erase standard", 19},
      {"S155", "/c0/e252/s1 start sanitize overwrite ause", 19},
      {"S156", "/c0/e252/s1 stop erase", 20},
      {"S157", "/c0/e252/s1 show erase", 18},
      {"S158", "/c0/e252/s1 show sanitize", 18},
      {"S159", "/c0/e252/s1 show jbod", 15},
      {"S160", "/c0/e252/s1 show jbod all", 15},
      {"S161", "/c0/e252/s1 delete jbod force", 34},
      {"S162", "/c0/e252/s1 set bootdrive=on", 34},
      {"S163", "/c0/v0 set bootdrive=on", 36},
      {"S164", "/c0 show bootdrive", 12},
      {"S165", "/c0 show bootwithpinnedcache", 12},
      {"S166", "/c0 set bootwithpinnedcache=on", 27},
      {"S167", "/c0 show activityforlocate", 12},
      {"S168", "/c0 set activityforlocate=off", 27},
      {"S169", "/c0 show copyback", 12},
      {"S170", "/c0 set copyback=on type=smartssd", 27},
      {"S171", "/c0 show jbod", 12},
      {"S172", "/c0 set jbod=off force", 27},
      {"S173", "/c0 set autorebuild=on", 27},
      {"S174", "/c0 set ldlimit=max", 27},
      {"S175", "/c0 show autorebuild", 12},
      {"S176",
       "/c0 set autoconfig=r0 immediate sesmgmt=on securesed=off multipath=on multiinit=off "
       "discardpinnedcache=1 failpdonreadme=on lowlatency=low",
       27},
      {"S177", "/c0 set autoconfig=jbod", 27},
      {"S177", "/c0 set autoconfig=r0 immediate sesmgmt=on securesed=off multipath=on multiinit=off "
       "discardpinnedcache=1 failpdonreadme=on lowlatency=low", 27},
      {"S178", "/c0 set autoconfig sesmgmt=on", 27},
      {"S179", "/c0 show autoconfig", 12},
      {"S180", "/c0 show cachebypass", 12},
      {"S181", "/c0 set cachebypass=on", 27},
      {"S182", "/c0 show usefdeonlyencrypt", 12},
      {"S183", "/c0 set usefdeonlyencrypt=on", 27},
      {"S184", "/c0 show prcorrectunconfiguredareas", 12},
      {"S185", "/c0 set prcorrectunconfiguredareas=off", 27},
      {"S186", "/c0 show batterywarning", 12},
      {"S187", "/c0 set batterywarning=on", 27},
      {"S188", "/c0 show abortcconerror", 12},
      {"S189", "/c0 set abortcconerror=on", 27},
      {"S190", "/c0 show ncq", 12},
      {"S191", "/c0 show configautobalance", 12},
      {"S192", "/c0 set ncq=off", 27},
      {"S193", "/c0 set configautobalance=on", 27},
      {"S194", "/c0 show maintainpdfailhistory", 12},
      {"S195", "/c0 set maintainpdfailhistory=on", 27},
      {"S196", "/c0 show restorehotspare", 12},
      {"S197", "/c0 set restorehotspare=on", 27},
      {"S198", "/c0 set bios state=on mode=soe abs=on", 27},
      {"S198", "/c0 set bios mode=pe abs=off", 27},
      {"S198", "/c0 set bios state=on deviceexposure=4", 27},
      {"S198", "/c0 set bios deviceexposure=4", 27},
      {"S199", "/c0 show bios", 12},
      {"S200", "/c0 show alarm", 12},
      {"S201", "/c0 set alarm=silence", 27},
      {"S202", "/c0 show deviceorderbyfirmware", 12},
      {"S203", "/c0 set deviceorderbyfirmware=on", 27},
      {"S204", "/c0 show foreignautoimport", 12},
      {"S205", "/c0 set foreignautoimport=off", 27},
      {"S206", "/c0 show directpdmapping", 12},
      {"S207", "/c0 set directpdmapping=on", 27},
      {"S208", "/c0 show rebuildrate", 12},
      {"S209", "/c0 set rebuildrate=30", 27},
      {"S210", "/c0 show loadbalancemode", 12},
      {"S211", "/c0 set loadbalancemode=on", 27},
      {"S212", "/c0 show eghs", 12},
      {"S213", "/c0 set eghs state=on smarter=on eug=off", 27},
      {"S214", "/c0 show cacheflushint", 12},
      {"S215", "/c0 set cacheflushint=4", 27},
      {"S216", "/c0 show prrate", 12},
      {"S217", "/c0 set prrate=30", 27},
      {"S218", "/c0 show ccrate", 12},
      {"S219", "/c0 set ccrate=30", 27},
      {"S220", "/c0 show bgirate", 12},
      {"S221", "/c0 set bgirate=30", 27},
      {"S222", "/c0 show dpm", 12},
      {"S223", "/c0 set dpm=on", 27},
      {"S224", "/c0 show sgpioforce", 12},
      {"S225", "/c0 set sgpioforce=off", 27},
      {"S226", "/c0 set supportssdpatrolread=on", 27},
      {"S227", "/c0 show migraterate", 12},
      {"S227", "/c0 show reconrate", 12},
      {"S228", "/c0 set reconrate=30", 27},
      {"S228", "/c0 set migraterate=30", 27},
      {"S229", "/c0 show spinupdrivecount", 12},
      {"S230", "/c0 show wbsupport", 12},
      {"S231", "/c0 set spinupdrivecount=4", 27},
      {"S232", "/c0 show spinupdelay", 12},
      {"S233", "/c0 set spinupdelay=6", 27},
      {"S234", "/c0 show coercion", 12},
      {"S235", "/c0 set coercion=2", 27},
      {"S236", "/c0 show limitmaxratesata", 12},
      {"S237", "/c0 set limitmaxratesata=on", 27},
      {"S238", "/c0 show hddthermalpollinterval", 12},
      {"S239", "/c0 set hddthermalpollinterval=60", 27},
      {"S240", "/c0 show ssdthermalpollinterval", 12},
      {"S241", "/c0 set ssdthermalpollinterval=60", 27},
      {"S242", "/c0 show smartpollinterval", 12},
      {"S243", "/c0 set smartpollinterval=300", 27},
      {"S244", "/c0 show eccbucketsize", 12},
      {"S245", "/c0 set eccbucketsize=15", 27},
      {"S246", "/c0 show eccbucketleakrate", 12},
      {"S247", "/c0 set eccbucketleakrate=1440", 27},
      {"S248", "/c0 show backplane", 12},
      {"S249", "/c0 set backplane mode=1 expose=on", 27},
      {"S250", "/c0 show perfmode", 12},
      {"S251", "/c0 set perfmode=1 maxflushlines=64 numiostoorder=8", 27},
      {"S252", "/c0 show perfmodevalues", 12},
      {"S253", "/c0 show pi", 12},
      {"S254", "/c0 set pi state=on import=off", 27},
      {"S255", "/c0 show time", 12},
      {"S256", "/c0 set time=20261215 10:30:00", 27},
      {"S257", "/c0 show gw", 12},
      {"S258",
       "/c0 set gw=on type=2 defaultldtype=auto disableldps=22:30 interval=4 spindowntime=30 "
       "spinupencdrvcnt=4 spinupencdelay=10",
       27},
      {"S259", "/c0 set gw=off type=1", 27},
      {"S260", "/c0 set gw=on type=4 spindowntime=60", 27},
      {"S260", "/c0 set gw=on type=3 defaultldtype=max disableldps=22:30 interval=4 spindowntime=60", 27},
      {"S261", "/c0 show pci", 12},
      {"S262", "/c0 set factory defaults", 61},
      {"S263", "/c0 set factory mfgdata file=mfg.bin", 62},
      {"S263", "/c0 set factory file=mfg.bin", 62},
      {"S263", "/c0 set factory sasaddress file=mfg.bin", 62},
      {"S263", "/c0 set factory pcidata file=pci.bin", 62},
      {"S263", "/c0 set factory mfcdata file=mfc.bin", 62},
      {"S264", "/c0 compare factory file=mfg.bin", 62},
      {"S265", "/c0 download file=fw.bin noverchk noreset forcehcb", 103},
      {"S266", "/c0 download file=fw.rom fwtype=1 resetnow nosigchk noverchk force", 103},
      {"S267", "/c0 download file=fw.rom fwtype=0 nosigchk", 103},
      {"S267", "/c0 download file=fw.rom fwtype=1 resetnow nosigchk noverchk force", 103},
      {"S268", "/c0 download file=fw.rom locale=active resetnow noverchk", 103},
      {"S269", "/c0 download completeflash fileone=a.bin filetwo=b.bin forcehcb", 104},
      {"S270", "/c0 download component fileone=a.bin filetwo=b.bin", 89},
      {"S271", "/c0 get flash fileone=a.bin filetwo=b.bin", 98},
      {"S272", "/c0 download file=pkg.rom package", 105},
      {"S273", "/c0 flushcache", 49},
      {"S274", "/c0 set pcilinkspeed=3", 69},
      {"S275", "/c0 set sbr", 28},
      {"S276", "/c0/p0-3 show", 108},
      {"S277", "/c0/p0 show phyerrorcounters", 108},
      {"S278", "/c0/pall show all", 108},
      {"S279", "/c0/ln0 show", 109},
      {"S280", "/c0 show linkconfig", 12},
      {"S281", "/c0 set linkconfig conname=c0,c1 configid=2", 27},
      {"S282", "/c0/p0,2 set linkspeed=1.5", 108},
      {"S283", "/c0 show energypack", 100},
      {"S284", "/c0/p1 set state=off", 108},
      {"S285", "/c0/pall reset hard", 108},
      {"S286", "/c0/lnall set lanespeed=2.5", 109},
      {"S287", "/c0/bbu show", 30},
      {"S288", "/c0/bbu show all", 30},
      {"S289", "/c0/bbu show status", 30},
      {"S290", "/c0/bbu show properties", 30},
      {"S291", "/c0/bbu show learn", 30},
      {"S292", "/c0/bbu show gasgauge offset=0x10 numbytes=16", 30},
      {"S293", "/c0/bbu start retentiontest", 66},
      {"S294", "/c0/bbu start learn", 31},
      {"S295", "/c0/bbu show modes", 30},
      {"S296", "/c0/bbu set learndelayinterval=24 autolearnmode=1 learnstarttime=mon 2", 31},
      {"S296", "/c0/bbu set powermode=sleep", 31},
      {"S296", "/c0/bbu set writeaccess=sealed", 31},
      {"S296", "/c0/bbu set learndelayinterval=24 bbumode=3 autolearnmode=1 learnstarttime=mon 2 "
       "powermode=sleep writeaccess=sealed", 31},
      {"S297", "/c0/bbu set mfg file=bbu.txt", 22},
      {"S298", "/c0/cg show", 30},
      {"S299", "/c0/cg show all", 30},
      {"S300", "/c0/cg show status", 30},
      {"S301", "/c0/cg show learn", 30},
      {"S302", "/c0/cg start learn", 31},
      {"S303", "/c0/cg start retentiontest", 66},
      {"S304", "/c0 show securitykey keyid", 12},
      {"S305", "/c0 start patrolread", 10},
      {"S306", "/c0 stop patrolread", 8},
      {"S307", "/c0 pause patrolread", 9},
      {"S308", "/c0 resume patrolread", 6},
      {"S309", "/c0 show patrolread", 12},
      {"S310", "/c0 show powermonitoringinfo", 12},
      {"S311", "/c0 show ldlimit", 12},
      {"S312",
       "/c0 set patrolread=on mode=manual starttime=2026/12/24 02 maxconcurrentpd=4 "
       "includessds=onlymixed uncfgareas=on excludevd=0-1,3 delay=2",
       27},
      {"S312", "/c0 set patrolread=off", 27},
      {"S313", "/c0 show badblocks", 12},
      {"S314", "/c0 flasherase", 50},
      {"S315", "/c0 shutdown", 56},
      {"S316", "/c0/m0 set mode=external", 23},
      {"S317", "/c0/mall show", 23},
      {"S318", "/c0 transform ivx", 54},
      {"S319", "/c0 restart", 51},
      {"S320", "/c0 show suboemid", 60},
      {"S321", "/c0 set suboemid=2", 60},
      {"S322", "/c0 show mfg", 83},
      {"S323", "/c0 set mfg file=mfg.txt", 67},
      {"S324", "/c0/vall show bbmt", 70},
      {"S325", "/c0/v0 delete bbmt", 70},
      {"S326", "/c0 delete nvram", 71},
      {"S327",
       "/c0 get hwdevice devicetype=1 bus=0 slaveaddress=0xa0 offset=0x10 size=16 file=dev.bin",
       59},
      {"S328", "/c0 set hwdevice devicetype=1 file=dev.bin", 59},
      {"S328", "/c0 set hwdevice devicetype=1 bus=0 slaveaddress=0xa0 offset=0x10 size=16 file=dev.bin", 59},
      {"S329", "/c0 show dequeuelog file=dq.bin", 43},
      {"S330", "/c0 set memscrubpattern=2 force", 72},
      {"S331", "/c0 show memscrubpatterns", 72},
      {"S332", "/c0 show maintenance", 12},
      {"S333", "/c0 set maintenance mode=nodevices", 27},
      {"S334", "/c0 show fwbootregion", 102},
      {"S335", "/c0 set fwbootregion=secondary", 102},
      {"S336", "/c0 show personality", 12},
      {"S337", "/c0 set personality=hba", 27},
      {"S338", "/c0 set personality=ehba", 27},
      {"S339", "/c0 set personality=jbod", 27},
      {"S340", "/c0 show profile", 92},
      {"S341", "/c0 set profile profileid=2", 92},
      {"S342", "/c0 show jbodwritecache", 12},
      {"S343", "/c0 show jbodwritecache", 12},
      {"S344", "/c0 set jbodwritecache=default", 27},
      {"S345", "/c0 set jbodwritecache=on", 27},
      {"S346", "/c0 show immediateio", 12},
      {"S347", "/c0 show driveactivityled", 12},
      {"S348", "/c0 set immediateio=on", 27},
      {"S349", "/c0 show largeiosupport", 12},
      {"S350", "/c0 set largeiosupport=on", 27},
      {"S351", "/c0 show unmap", 12},
      {"S352", "/c0 set unmap=off", 27},
      {"S353", "/c0 set driveactivityled=on", 27},
      {"S354", "/c0 show pdfailevents lastoneday lastseqnum=100 file=media.csv", 7},
      {"S355", "/c0 show pdfaileventoptions", 12},
      {"S356", "/c0 show pdfaileventoptions", 12},
      {"S357", "/c0 set pdfaileventoptions detectiontype=1 correctiveaction=1 errorthreshold=2",
       27},
      {"S358", "/c0 set pdfaileventoptions detectiontype=2", 27},
      {"S359", "/c0/v0 show vfmap", 107},
      {"S360", "/c0/v0 set vfmap vf=1 access=ro", 107},
      {"S361", "/c0 set assemblynumber=A123", 28},
      {"S362", "/c0 show alilog logfile=all.txt", 93},
      {"S363", "/c0 get config file=cfg.bin", 94},
      {"S364", "/c0 set config file=cfg.bin", 94},
      {"S365", "/c0 show flushwriteverify", 12},
      {"S366", "/c0 set flushwriteverify=on", 27},
      {"S367", "/c0/d0 set transport=on edhsp=on sdhsp=off", 37},
      {"S368", "/c0 show largeqd", 12},
      {"S369", "/c0 set largeqd=on", 27},
      {"S370", "/c0 set debug type=2 option=1 level=ff", 27},
      {"S371", "/c0 set debug reset all", 27},
      {"S371", "/c0 set debug reset all", 27},
      {"S372", "/c0 show assemblynumber", 12},
      {"S373", "/c0 set tracernumber=T123", 28},
      {"S374", "/c0 show tracernumber", 12},
      {"S375", "/c0 show boardname", 12},
      {"S376", "/c0 set sasadd=500605b001234567 devicename", 28},
      {"S376", "/c0 set sasadd=500605b001234567 methodport", 28},
      {"S377", "/c0 set sasaddhi=500605b0 sasaddlow=01234567 methodport", 28},
      {"S377", "/c0 set sasaddhi=500605b0 sasaddlow=01234567 devicename", 28},
      {"S378", "/c0 show sasadd", 12},
      {"S379", "/c0/p0 compare linkspeed=3", 108},
      {"S380", "/c0 set updatevpd file=vpd.txt", 91},
      {"S381", "/c0 show vpd", 87},
      {"S382", "/c0 erase nvsram", 77},
      {"S383", "/c0 erase fwbackup", 77},
      {"S384", "/c0 erase bootservices", 77},
      {"S385", "/c0 erase all excludemfg file=keep.bin", 95},
      {"S386", "/c0 erase perconfpage", 77},
      {"S387", "/c0 erase mpb", 77},
      {"S388", "/c0 download efibios file=efi.rom", 103},
      {"S389", "/c0 download cpld file=cpld.bin", 103},
      {"S390", "/c0 download psoc file=psoc.bin", 103},
      {"S391", "/c0 download bios file=bios.rom", 103},
      {"S392", "/c0 download fcode file=fcode.rom", 103},
      {"S393", "/c0 compare bios ver=8.37", 82},
      {"S394", "/c0 compare fwprodid ver=2221", 82},
      {"S395", "/c0 compare ssid ver=1000:3090", 82},
      {"S396", "/c0 compare firmware ver=16.00.01.00", 82},
      {"S397", "/c0 get bios file=bios.bin", 75},
      {"S398", "/c0 get firmware file=fw.bin", 75},
      {"S399", "/c0 get mpb file=mpb.bin", 75},
      {"S400", "/c0 get fwbackup file=fwb.bin", 75},
      {"S401", "/c0 get nvdata file=nv.bin", 75},
      {"S402", "/c0 get flash file=flash.bin", 75},
      {"S403", "/c0 set oob mode=pcie maxpayloadsize=128 maxpacketsize=64", 96},
      {"S404", "/c0 show oob", 96},
      {"S405", "/c0 show snapdump", 110},
      {"S406", "/c0 show snapdump", 110},
      {"S407", "/c0 set snapdump state=on", 110},
      {"S408", "/c0 set snapdump state=off", 110},
      {"S409", "/c0 set snapdump savecount=5", 110},
      {"S410", "/c0 set snapdump delayocr=20", 110},
      {"S410", "/c0 set snapdump savecount=5", 110},
      {"S411", "/c0 get snapdump id=all norttdump", 110},
      {"S412", "/c0 get snapdump id=2 file=snap.zip", 110},
      {"S412", "/c0 get snapdump id=all norttdump", 110},
      {"S413", "/c0 get snapdump", 110},
      {"S414", "/c0 delete snapdump force", 110},
      {"S415", "/c0 delete snapdump", 110},
      {"S415", "/c0 delete snapdump force", 110},
      {"S416", "/c0 show colinfo", 80},
      {"S417", "/c0 delete colinfo", 80},
      {"S418", "/c0 show htbparams", 12},
      {"S419", "/c0 set htbparams=off", 28},
      {"S420", "/c0 set htbparams=on maxsize=2048 minsize=512 decrementsize=256", 28},
      {"S420", "/c0 set htbparams maxsize=2048 minsize=512 decrementsize=256", 28},
  };
  HelpCp help;
  // The pointer is indexed from 0 while the row names count from 1, hence the n - 1 and the minus
  // one further down.
  const HelpEntry *rows = help.getHelpTable();
  // Every form of a row this build shows is typed out whole at least once: each of its
  // options, one alternative of each choice, in its order; so a form that promises options
  // the grammar does not take together fails the parse.
  for (size_t n = 1; n <= kSyntaxRowCount; ++n) {
    const HelpEntry &row = rows[n - 1];
    // Codes 0 and 2 are the ones the gate rule test expects this build to show once the processor
    // is registered. Rows of other codes need no whole form here, but commands written for them
    // still go through the second pass.
    if (row.buildVendor != 0 && row.buildVendor != 2) continue;
    const std::string name = "S" + std::to_string(n);
    // Every form has to be covered by itself: a command that types one form whole does not count
    // for a longer one of the same row.
    for (const std::string &form : formsOf(lowered(row.text))) {
      // A form whose groups all turn out optional gives an empty list and asks for no command.
      const std::vector<OptionGroup> groups = optionGroupsOf(form);
      for (size_t g = 0; g < groups.size(); ++g) {
        // Each alternative is asked for in turn as the chosen one, while the other groups accept
        // any of theirs.
        for (size_t a = 0; a < groups[g].size(); ++a) {
          bool whole = false;
          // One command may serve many choices: an entry with wb and ra answers both the question
          // for wb and the one for ra, provided it carries the rest of the form too.
          for (const TypedCommand &typed : commands) {
            whole = whole ||
                    (name == typed.row && carriesEveryGroup(groups, keywordsOf(typed.text), g, a));
          }
          // Only for the message: the words of the missing alternative, each with a blank before
          // it.
          std::string choice;
          for (const std::string &word : groups[g][a]) choice += " " + word;
          // An EXPECT rather than an ASSERT, so one run lists every form and choice that lacks a
          // command.
          EXPECT_TRUE(whole) << name << ": no command types this form whole with" << choice << ":"
                             << form;
        }
      }
    }
  }
  // Visits every entry, including those whose row the first pass left out, so each command has to
  // parse whatever edition its row belongs to.
  for (const TypedCommand &typed : commands) {
    // Written from its row: the keywords typed stand in one of the row's forms, in the order
    // the row shows them, so a row whose order the grammar refuses fails the parse below.
    const std::string syntax = lowered(rows[std::stoul(typed.row + 1) - 1].text);
    // The words are compared in typing order, without the path and the values, because the row
    // shows placeholders in their place.
    const std::vector<std::string> words = keywordsOf(typed.text);
    bool shown = false;
    // All the words have to stand in one and the same form; words spread over two forms of a row
    // do not pass.
    for (const std::string &form : formsOf(syntax)) shown = shown || inOrder(form, words);
    EXPECT_TRUE(shown) << typed.row << ": " << typed.text << " is not written as the row shows it";
    std::string normalised;
    // Filled by reference and not read afterwards; the call needs a variable to write to.
    int32_t lastMasked = -1;
    normalizeCommandText(typed.text, normalised, 0, lastMasked);
    // Done before each parse, so that no scanner state of the previous command reaches this one
    // and the entries can stand in any order.
    resetScannerState();
    // Made anew in each round, so the options and ids of an earlier command cannot stand in for
    // something the present one failed to set.
    CmdObject command;
    // Parses the normalised text and not the typed one, so a fault in either step shows up here.
    const Parsed parsed = parseInto(command, normalised);
    // The text reported by the parser is added to the message, which tells why the grammar refused
    // the line.
    EXPECT_EQ(0, parsed.result) << typed.row << ": " << typed.text << parsed.reported;
    // Acceptance alone is not enough: a line can parse and still go to another processor. "/c0/bbu
    // show" has to give 30, for example, and "/c0/bbu start learn" 31.
    EXPECT_EQ(typed.cpid, command.getSubTokenId())
        << typed.row << ": " << typed.text << " gives " << parsed.command;
  }
}

}  // namespace

}  // namespace help_syntax_commands_test
