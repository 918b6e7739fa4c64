/*
 * Slurps a file into a string through its stream buffer.
 */
#include "tests/support/files.h"

#include <fstream>
#include <sstream>

namespace test_support {

std::string fileText(const std::string &path) {
  // Binary mode keeps line endings untranslated.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

} // namespace test_support
