// Test files are compiled several to a translation unit (KORB_TEST_BATCH): a file whose names
// are not in a namespace of its own may compile today and clash once the batches shift.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace batch_namespace_test {

namespace {

namespace fs = std::filesystem;

// The test files batched into the unit-test program (the shared support is compiled alone).
std::vector<fs::path> batchedFiles(const fs::path &root) {
  std::vector<fs::path> files;
  for (const auto &entry : fs::recursive_directory_iterator(root)) {
    const fs::path &path = entry.path();
    const std::string relative = fs::relative(path, root).generic_string();
    if (!entry.is_regular_file() || path.extension() != ".cpp") continue;
    if (relative.rfind("e2e/", 0) == 0 || relative.rfind("fuzz/", 0) == 0 ||
        relative.rfind("support/", 0) == 0)
      continue;
    const std::string stem = path.stem().string();
    if (stem.size() >= 8 && stem.compare(stem.size() - 8, 8, "_support") == 0) continue;
    files.push_back(path);
  }
  std::sort(files.begin(), files.end());
  return files;
}

// What is wrong with the file's layout, or empty: its code lies in "namespace <file name> {",
// closed on its last line.
std::string layoutFault(const std::string &stem, const std::string &text) {
  const std::string open = "\nnamespace " + stem + " {\n";
  const size_t opened = text.find(open);
  if (opened == std::string::npos) return "no \"namespace " + stem + " {\"";
  std::string tail = text.substr(opened + open.size());
  while (!tail.empty() && (tail.back() == '\n' || tail.back() == ' ')) tail.pop_back();
  const std::string close = "}  // namespace " + stem;
  if (tail.size() < close.size() || tail.compare(tail.size() - close.size(), close.size(), close) != 0)
    return "the file does not end with \"" + close + "\"";
  return "";
}

TEST(BatchNamespace, TheLayoutCheckTellsEachFault) {
  struct Case {
    const char *text;
    bool fine;
  } cases[] = {
      {"#include <a>\n\nnamespace x_test {\n\nTEST(A, B) {}\n\n}  // namespace x_test\n", true},
      {"// about\n#include <a>\n\nnamespace x_test {\n}  // namespace x_test\n", true},
      {"#include <a>\n\nnamespace {\nTEST(A, B) {}\n}  // namespace\n", false},
      {"#include <a>\n\nnamespace x_test {\nTEST(A, B) {}\n}  // namespace x_test\nint y;\n", false},
      {"#include <a>\n\nnamespace y_test {\n}  // namespace y_test\n", false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.fine, layoutFault("x_test", c.text).empty()) << c.text;
}

TEST(BatchNamespace, EveryBatchedTestFileKeepsItsNamesInANamespaceOfItsOwn) {
  const fs::path root = fs::path(KORB_FIXTURES_DIR).parent_path();
  const std::vector<fs::path> files = batchedFiles(root);
  ASSERT_GT(files.size(), 100u) << root;
  for (const fs::path &file : files) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string fault = layoutFault(file.stem().string(), "\n" + text.str());
    EXPECT_TRUE(fault.empty()) << fs::relative(file, root).generic_string() << ": " << fault;
  }
}

}  // namespace

}  // namespace batch_namespace_test
