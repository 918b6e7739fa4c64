// The IT flash command's answer to each library status: its text, the status it prints and
// the result it gives back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/it/it_ct_flsh_cp.h"
#include "core/list.h"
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

// The image a download names: the first of bios, efibios, fcode and cpld given (in that
// order, whatever the command's), with the library's kind and the text of its flash; none
// named is a firmware download.
TEST(ItFlashImageKind, TheFirstNamedImageGivesTheKindAndTheText) {
  struct Case {
    std::vector<uint16_t> keys;
    uint16_t token;
    uint8_t kind;
    const char *done;
  };
  const Case cases[] = {
      {{}, TOKEN_FIRMWARE, TL_FLASH_KIND_FIRMWARE, "Firmware Flash Successful"},
      {{TOKEN_NORESET, TOKEN_NOVERCHK}, TOKEN_FIRMWARE, TL_FLASH_KIND_FIRMWARE, "Firmware Flash Successful"},
      {{TOKEN_BIOS}, TOKEN_BIOS, TL_FLASH_KIND_X86_BIOS, "Bios Flash Successful"},
      {{TOKEN_EFIBIOS}, TOKEN_EFIBIOS, TL_FLASH_KIND_EFI_BIOS, "EFI Bios Flash Successful"},
      {{TOKEN_FCODE}, TOKEN_FCODE, TL_FLASH_KIND_FCODE, "Fcode Flash Successful"},
      {{TOKEN_CPLD}, TOKEN_CPLD, TL_FLASH_KIND_CPLD, "CPLD Flash Successful"},
      {{TOKEN_FCODE, TOKEN_EFIBIOS}, TOKEN_EFIBIOS, TL_FLASH_KIND_EFI_BIOS, "EFI Bios Flash Successful"},
  };
  for (const Case &c : cases) {
    std::vector<KeyValue> items;
    for (uint16_t key : c.keys) items.emplace_back(key, "");
    LinkedList<KeyValue *> list;
    for (KeyValue &item : items) list.insert(list.end(), &item);
    const ITCtFlshCp::ImageKind &named = ITCtFlshCp::imageKind(KeyValueList(&list));
    SCOPED_TRACE(named.done);
    EXPECT_EQ(c.token, named.token);
    EXPECT_EQ(c.kind, named.kind);
    EXPECT_EQ(std::string(c.done), named.done);
  }
}

}  // namespace it_flash_cp_test
