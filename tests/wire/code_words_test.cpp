// Looking firmware codes up in the word tables: a view without a word for a code, and a view
// that names only the first codes of a table.
#include <gtest/gtest.h>

#include <string>

#include "wire/vki/vx_common.h"
#include "wire/vki/vx_pd_info.h"

namespace code_words_test {

namespace {

constexpr VxCodeWords<2> kTwoViews[] = {{1, {"one", nullptr}}, {2, {"two", "TWO"}}};

TEST(CodeWords, EachViewAnswersItsOwnWordOrTheDefault) {
  const struct {
    unsigned view;
    uint32_t code;
    const char *word;
  } cases[] = {
      {0, 1, "one"}, {0, 2, "two"}, {1, 2, "TWO"},
      {1, 1, "-"},  // the code is listed, the view has no word for it
      {0, 3, "-"},  // the code is not listed
      {2, 2, "-"},  // a view the table does not have
  };
  for (const auto &c : cases) {
    EXPECT_STREQ(c.word, vxWordOf(kTwoViews, c.view, c.code, "-")) << c.view << "/" << c.code;
  }
}

TEST(CodeWords, AViewOfTheFirstCodesIgnoresTheLaterOnes) {
  // The full text report names four interfaces, the tape report five, the rows all six.
  EXPECT_STREQ("FC", vxWordOfFirst(kVxPdInterfaceWords, kVxPdDdfReportInterfaceCodes,
                                   VX_PD_INTERFACE_FC, "Unknown"));
  EXPECT_STREQ("Unknown", vxWordOfFirst(kVxPdInterfaceWords, kVxPdDdfReportInterfaceCodes,
                                        VX_PD_INTERFACE_NVME, "Unknown"));
  EXPECT_STREQ("NVMe", vxWordOfFirst(kVxPdInterfaceWords, kVxPdTapeInterfaceCodes,
                                     VX_PD_INTERFACE_NVME, "Unknown"));
  EXPECT_STREQ("Unknown", vxWordOfFirst(kVxPdInterfaceWords, kVxPdTapeInterfaceCodes,
                                        VX_PD_INTERFACE_AHCI, "Unknown"));
  EXPECT_STREQ("AHCI", vxWordOf(kVxPdInterfaceWords, VX_PD_INTERFACE_AHCI, "Unknown"));
  EXPECT_STREQ("AHCI", vxWordOfFirst(kVxPdInterfaceWords, 100, VX_PD_INTERFACE_AHCI, "Unknown"))
      << "a count past the table reads the whole table";
}

}  // namespace

}  // namespace code_words_test
