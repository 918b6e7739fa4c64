// Names of parameterised test cases, shown after the case's test name
// ("RecognisesTheLegacySyntax/3_c0_show_all").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

// The case's index, then the text with letters and digits kept and every run of other
// characters one underscore (gtest takes no other characters and no name twice).
std::string caseName(size_t index, const std::string &text);

// Words joined with spaces, for a case whose text is a list of arguments.
std::string joined(const std::vector<std::string> &words);

// "0x0C": a code as a name's text.
std::string hexText(uint64_t value);

} // namespace test_support
