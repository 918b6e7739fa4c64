// The tree's lint: the rules that keep one fact in one place (opcodes, firmware, library and
// system statuses and MPI functions named in their tables, RAID arithmetic in its header, the
// floors' include arrows). Each rule looks at one line of a source file at a time (and a
// `case` at the line after it), knowing the file's path from the tree root; a finding names
// the file, the line and what to write instead.
//
// Adding a rule is adding a function and a row to rules() (lint.cpp); tests/tools/lint_test.cpp
// holds a good and a bad snippet of each.
#pragma once

#include <cstddef>
#include <cstdint>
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

// A number as the line writes it, hex, octal, binary or decimal (digit separators and
// u/l/z suffixes read; a sign is no part of it): where it stands and what it is worth. A
// floating-point number or one past 64 bits is none.
struct Number {
  size_t at;     // offset in the text read
  size_t length; // of the number as written, suffix included
  uint64_t value;
  bool hex;
};

// The numbers of a text, in order.
std::vector<Number> numbersIn(const std::string &text);

// One line of a source file: as written, and as code alone (comments, string and character
// literals blanked to spaces, so offsets agree), with its numbers read once.
struct Line {
  const std::string &path; // from the tree root, '/' separated
  unsigned number;         // from 1
  const std::string &raw;
  const std::string &code;
  const std::string &next;              // the next line's code (empty after the last)
  const std::vector<Number> &numbers;   // of code
  const std::string &cited;             // raw with its double-quoted text blanked
  const std::vector<Number> &citedNumbers; // of cited: the code's and the comments'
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

// A finding the tree keeps on purpose: the rule, the file, a text of the line it stands on,
// and why what the line writes is not the table's fact. The tree's check reports an exception
// that no longer takes a finding away.
struct Exception {
  const char *rule;
  const char *path;
  const char *text;
  const char *why;
};

const std::vector<Exception> &exceptions();

// The findings of one file's text, the includes held against the floors given.
std::vector<Finding> checkText(const std::string &path, const std::string &text,
                               const Floors &floors);

// The findings of every source file of the folders the lint covers, under root, in path order,
// the floors read from root's floor table; unreadable files and an unreadable table are
// findings too, and so is an exception that took no finding away. read, when given, receives
// what the check depends on, from root: the folders it walked, the table and the files.
std::vector<Finding> checkTree(const std::string &root, std::vector<std::string> *read = nullptr);

// "path:line: [rule] message"
std::string describe(const Finding &finding);

} // namespace lint
