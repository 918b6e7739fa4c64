// The firmware image reader the flash command and the library share: fields at the very end
// of an image and past it, the word sum over whole words only, and the header tests on images
// cut short.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "wire/mpi/fw_image_words.h"

namespace fw_image_words_test {

namespace {

using mpi_wire::FwImageBytes;

std::vector<uint8_t> bytesOf(std::initializer_list<uint32_t> words) {
  std::vector<uint8_t> b;
  for (uint32_t w : words) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(w >> (8 * i)));
  }
  return b;
}

}  // namespace

TEST(FwImageWords, FieldsReadInsideTheImageOnly) {
  const std::vector<uint8_t> b = bytesOf({0x44332211, 0x88776655});
  const FwImageBytes image(b.data(), 8);
  struct Case {
    uint64_t at;
    uint32_t u32;
    uint16_t u16;
    uint8_t u8;
  };
  const Case cases[] = {
      {0, 0x44332211, 0x2211, 0x11}, {4, 0x88776655, 0x6655, 0x55}, {5, 0, 0x7766, 0x66},
      {6, 0, 0x8877, 0x77},          {7, 0, 0, 0x88},               {8, 0, 0, 0},
      {UINT32_MAX, 0, 0, 0},         {UINT64_MAX - 1, 0, 0, 0},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.u32, image.u32(c.at)) << c.at;
    EXPECT_EQ(c.u16, image.u16(c.at)) << c.at;
    EXPECT_EQ(c.u8, image.u8(c.at)) << c.at;
  }
  EXPECT_EQ(0u, image.from(8).size);
  EXPECT_EQ(0x88776655u, image.from(4).u32(0));
  // No bytes: every field reads 0, whatever size was named.
  EXPECT_EQ(0u, FwImageBytes(nullptr, 64).u32(0));
}

TEST(FwImageWords, TheWordSumTakesWholeWordsOnly) {
  std::vector<uint8_t> b = bytesOf({0x00000001, 0xFFFFFFFF});
  EXPECT_EQ(0u, mpi_wire::fwImageWordSum(FwImageBytes(b.data(), 8)));
  b.push_back(0x7F);  // a byte after the last whole word
  EXPECT_EQ(0u, mpi_wire::fwImageWordSum(FwImageBytes(b.data(), 9)));
  EXPECT_EQ(1u, mpi_wire::fwImageWordSum(FwImageBytes(b.data(), 7)));
  // The byte sum takes every byte: 01 + 4 x FF + 7F.
  EXPECT_EQ(0x7C, mpi_wire::fwImageByteSum(FwImageBytes(b.data(), 9)));
}

TEST(FwImageWords, HeaderTestsNeedTheirWordsInsideTheImage) {
  using namespace mpi_wire;
  const std::vector<uint8_t> published =
      bytesOf({kFwHeaderSignatureWord, kFwHeaderSignature0Word, kFwHeaderSignature1Word, kFwHeaderSignature2Word});
  EXPECT_TRUE(fwHeaderWords(FwImageBytes(published.data(), 16), 0));
  EXPECT_FALSE(fwHeaderWords(FwImageBytes(published.data(), 15), 0));
  const std::vector<uint8_t> masked = bytesOf({0, 0x5AEAA500});
  EXPECT_TRUE(fwHeaderMasked(FwImageBytes(masked.data(), 8), 0));
  EXPECT_FALSE(fwHeaderMasked(FwImageBytes(masked.data(), 7), 0));
  // A Signature0 of zeros past the end is no header.
  EXPECT_FALSE(fwHeaderMasked(FwImageBytes(masked.data(), 8), 4));
}

}  // namespace fw_image_words_test
