// korb_lint ROOT: checks the source tree under ROOT, prints each finding and exits 1 when there
// is any.
#include <cstdio>

#include "tools/lint/lint.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: korb_lint <source tree>\n");
    return 2;
  }
  const std::vector<lint::Finding> findings = lint::checkTree(argv[1]);
  for (const lint::Finding &finding : findings) {
    std::printf("%s\n", lint::describe(finding).c_str());
  }
  if (!findings.empty()) {
    std::printf("%zu findings\n", findings.size());
    return 1;
  }
  return 0;
}
