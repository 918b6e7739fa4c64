// Whole files read back in the tests.
#pragma once

#include <string>

namespace test_support {

// The file's bytes; empty when it cannot be read.
std::string fileText(const std::string &path);

} // namespace test_support
