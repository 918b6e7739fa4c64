// The tree's lint: the rules that keep one fact in one place (opcodes, firmware statuses and
// the system's statuses named in their tables, the floors' include arrows). Each rule looks at
// one line of a source file at a time, knowing the file's path from the tree root; a finding
// names the file, the line and what to write instead.
//
// Adding a rule is adding a function and a row to rules() (lint.cpp); tests/tools/lint_test.cpp
// holds a good and a bad snippet of each.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace lint {

// The floors of the house as docs/architecture.md's table gives them: each top folder's floor
// (a file includes its own floor and the floors below it) and, for a folder that only some
// reach, who may include it.
struct Floors {
  std::map<std::string, int> floorOf;                           // "data/" -> 7
  std::map<std::string, std::vector<std::string>> reachedFrom; // "emu/" -> {"platform/", ...}
  std::string error; // why the table could not be read; empty when it could
};

// Where the table stands, from the tree root.
inline constexpr char kFloorTable[] = "docs/architecture.md";

// The table under the "## Floors" heading of that document: rows "| floor | `a/`, `b/` |
// what stands there | `c/`, ... |", the last cell naming the only folders that may include
// the row's (empty: every floor above).
Floors floorsFrom(const std::string &markdown);

// One line of a source file: as written, and as code alone (comments, string and character
// literals blanked to spaces, so offsets agree).
struct Line {
  const std::string &path; // from the tree root, '/' separated
  unsigned number;         // from 1
  const std::string &raw;
  const std::string &code;
  const Floors &floors;
};

struct Rule {
  const char *id;
  bool (*applies)(const std::string &path);
  // The finding on the line (what is wrong and what to use instead), or empty.
  std::string (*check)(const Line &line);
};

struct Finding {
  std::string path;
  unsigned line;
  std::string rule;
  std::string message;
};

const std::vector<Rule> &rules();

// The findings of one file's text, the includes held against the floors given.
std::vector<Finding> checkText(const std::string &path, const std::string &text,
                               const Floors &floors);

// The findings of every source file of the folders the lint covers, under root, in path order,
// the floors read from root's floor table; unreadable files and an unreadable table are
// findings too.
std::vector<Finding> checkTree(const std::string &root);

// "path:line: [rule] message"
std::string describe(const Finding &finding);

} // namespace lint
