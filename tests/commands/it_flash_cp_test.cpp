// The IT flash command's answer to each library status: its text, the status it prints and
// the result it gives back.
#include <gtest/gtest.h>

#include <string>

#include "commands/it/it_ct_flsh_cp.h"
#include "tarnlib/tarnlib.h"

namespace it_flash_cp_test {

TEST(ItFlashStatusText, EachLibraryStatusHasItsTextStatusAndResult) {
  struct Case {
    uint32_t status;
    const char *text;
    int32_t printed;
    int32_t result;
  };
  const Case cases[] = {
      {0x8160, "CRITICAL! Flash successful. Please power cycle the system for the changes to take effect", 0, 0},
      {105, "newly flashed FW doesn\x92t support OFU and a system reboot is required....", 105, 105},
      {0x4002, "Controller is busy. Please retry after sometime", 0x4002, 0x4002},
      {0x800A, "Invalid controller", 0x800A, 0x800A},
      {0x8109, "Invalid Flash Image Check Sum", 0x8109, 0x8109},
      {0x810B, "Invalid Flash Image NVDATA", 0x810B, 0x810B},
      {0x8135, "Reset controller failed.Please restart the system.", 0x8135, 0x8135},
      {0x8019, "Flash failed.\n", 0x8019, -1},
      {0x810F, "Flash failed.\n", 0x810F, -1},
      {0x4004, "Flash failed.\n", 0x4004, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.status);
    int32_t printed = 7;
    int32_t result = 7;
    EXPECT_EQ(std::string(c.text), ITCtFlshCp::flashStatusText(c.status, &printed, &result));
    EXPECT_EQ(c.printed, printed);
    EXPECT_EQ(c.result, result);
  }
}

}  // namespace it_flash_cp_test
