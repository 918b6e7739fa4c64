// The tree's lint: the rules that keep one fact in one place (opcodes, firmware statuses and
// the system's statuses named in their tables, the layers' include arrows). Each rule looks at
// one line of a source file at a time, knowing the file's path from the tree root; a finding
// names the file, the line and what to write instead.
//
// Adding a rule is adding a function and a row to rules() (lint.cpp); tests/tools/lint_test.cpp
// holds a good and a bad snippet of each.
#pragma once

#include <string>
#include <vector>

namespace lint {

// One line of a source file: as written, and as code alone (comments, string and character
// literals blanked to spaces, so offsets agree).
struct Line {
  const std::string &path; // from the tree root, '/' separated
  unsigned number;         // from 1
  const std::string &raw;
  const std::string &code;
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

// The findings of one file's text.
std::vector<Finding> checkText(const std::string &path, const std::string &text);

// The findings of every source file of the folders the lint covers, under root, in path order;
// unreadable files are findings too.
std::vector<Finding> checkTree(const std::string &root);

// "path:line: [rule] message"
std::string describe(const Finding &finding);

} // namespace lint
