// korb_lint ROOT [STAMP]: checks the source tree under ROOT, prints each finding and exits 1
// when there is any. The build names a STAMP: the program then writes STAMP.d, the folders and
// files the check read as the stamp's dependencies (a new file changes its folder), and
// touches STAMP when the tree passes, so that the build checks again only after a change.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tools/lint/lint.h"

namespace {

// A path as a make-style dependency list writes it.
std::string escaped(const std::string &path) {
  std::string out;
  for (char c : path) {
    if (c == ' ' || c == '#' || c == '\\') out += '\\';
    if (c == '$') out += '$';
    out += c;
  }
  return out;
}

bool writeDependencies(const std::string &stamp, const std::string &root,
                       const std::vector<std::string> &read) {
  std::ofstream out(stamp + ".d", std::ios::binary | std::ios::trunc);
  out << escaped(stamp) << ":";
  for (const std::string &path : read) out << " \\\n  " << escaped(root + "/" + path);
  out << "\n";
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: korb_lint <source tree> [<stamp>]\n");
    return 2;
  }
  const std::string root = argv[1];
  std::vector<std::string> read;
  const std::vector<lint::Finding> findings = lint::checkTree(root, &read);
  for (const lint::Finding &finding : findings) {
    std::printf("%s\n", lint::describe(finding).c_str());
  }
  if (argc == 3) {
    const std::string stamp = argv[2];
    if (!writeDependencies(stamp, root, read)) {
      std::fprintf(stderr, "korb_lint: cannot write %s.d\n", stamp.c_str());
      return 2;
    }
    if (findings.empty() && !std::ofstream(stamp, std::ios::binary | std::ios::trunc)) {
      std::fprintf(stderr, "korb_lint: cannot write %s\n", stamp.c_str());
      return 2;
    }
  }
  if (!findings.empty()) {
    std::printf("%zu findings\n", findings.size());
    return 1;
  }
  return 0;
}
