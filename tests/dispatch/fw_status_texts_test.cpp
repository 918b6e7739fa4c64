/*
 * Checks that firmware status codes turn into the right text through both public lookups, one
 * returning the text and the other filling a caller's buffer. Each case picks the standard or the
 * alternate wording through the global altTerminology before it calls them. A separate sweep over
 * codes 1 to 254 reads the tables directly, to hold their ranges and the buffer size constant in
 * place.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/run_flags.h"
#include "dispatch/cp_controller.h"
#include "dispatch/root_cp.h"
#include "tests/dispatch/dispatch_test_support.h"
#include "tests/support/case_name.h"
#include "wire/vki/fw_status.h"

namespace fw_status_texts_test {

namespace {

// A preset that no table text equals, so a buffer left alone can be told from one that received
// the empty text, as code 0x29 writes.
const char *const kUntouched = "<untouched>";

struct TextCase {
  uint32_t code;
  bool alternate;
  const char *description;  // getfwerrordescription
  const char *message;      // what getFWErrorMsg leaves in a buffer preset to kUntouched
};

class FwStatusTexts : public dispatch_test::DispatchTest,
                      public testing::WithParamInterface<TextCase> {};

TEST_P(FwStatusTexts, BothLookups) {
  const TextCase &c = GetParam();
  altTerminology = c.alternate;
  // The description lookup takes a signed code, so 0xFFFFFFFF arrives as -1 and must give the
  // empty text.
  EXPECT_EQ(c.description, VWCliRootCp::getfwerrordescription(static_cast<int32_t>(c.code)));
  // The extra byte holds the terminator: the longest text is exactly kFwStatusTextMax characters.
  char buffer[kFwStatusTextMax + 1];
  std::strcpy(buffer, kUntouched);
  VWCliRootCp::getFWErrorMsg(c.code, buffer);
  EXPECT_STREQ(c.message, buffer);
}

// The buffer lookup has three outcomes: a row's text, "-" for a code outside 1 to 254, and no
// write at all for a code in range without a row. The description lookup answers the empty text in
// both cases without a row.
INSTANTIATE_TEST_SUITE_P(
    Codes, FwStatusTexts,
    testing::Values(
        TextCase{0x0C, false, "device does not exist", "device does not exist"},
        TextCase{0x0C, true, "device does not exist", "device does not exist"},
        TextCase{0x09, false, "array index not valid", "array index not valid"},
        TextCase{0x09, true, "span index not valid", "span index not valid"},
        TextCase{0x1A, true, "reached maximum supported Logical drives",
                 "reached maximum supported Logical drives"},
        TextCase{0x29, false, "", ""},                       // the row holds the empty text
        TextCase{0, false, "", "-"},                         // outside 1 to 254
        TextCase{255, true, "", "-"},
        TextCase{0xFFFFFFFF, false, "", "-"},                // no wrap into the valid range
        TextCase{0x97, false, "Virtual disk/device does not support the requested policy",
                 "Virtual disk/device does not support the requested policy"},
        TextCase{0x97, true, "", kUntouched},                // no row in the alternate table
        TextCase{0x5B, false, "", kUntouched},               // no row in either table
        TextCase{0x5B, true, "", kUntouched},
        TextCase{0x90, true, "OEM specific backplane authentication failure \n",
                 "OEM specific backplane authentication failure \n"},
        TextCase{0x9F, false,
                 "New firmware download is not allowed due to a Secure Boot pending key change",
                 "New firmware download is not allowed due to a Secure Boot pending key change"}),
    [](const ::testing::TestParamInfo<TextCase> &info) {
      return test_support::caseName(info.index, test_support::hexText(info.param.code) + (info.param.alternate ? " alternate" : ""));
    });

TEST(FwStatusTextTables, EveryTextFitsTheCallersBuffer) {
  size_t longest = 0;
  for (uint32_t code = 1; code <= 254; ++code) {
    for (bool alternate : {false, true}) {
      const char *text = findFwStatusText(code, alternate);
      // A code without a row gives a null pointer, which strlen must not receive.
      if (text != nullptr && std::strlen(text) > longest) longest = std::strlen(text);
    }
  }
  // Equality is stricter than a limit: a longer text would overrun buffers sized from the
  // constant, and a constant larger than needed fails too.
  EXPECT_EQ(kFwStatusTextMax, longest);
  // The tables' ranges: the standard one 0x01-0x5A and 0x5F-0x9F, the alternate one to 0x96.
  for (uint32_t code = 1; code <= 254; ++code) {
    // Codes 0x5B to 0x5E have no row in either table, and 0x97 to 0x9F have one in the standard
    // table alone. The empty text of 0x29 still counts as a row, because its pointer is not null.
    const bool standard = (code <= 0x5A) || (code >= 0x5F && code <= 0x9F);
    const bool alternate = (code <= 0x5A) || (code >= 0x5F && code <= 0x96);
    EXPECT_EQ(standard, findFwStatusText(code, false) != nullptr) << code;
    EXPECT_EQ(alternate, findFwStatusText(code, true) != nullptr) << code;
  }
}

}  // namespace

}  // namespace fw_status_texts_test
