// The adapter's loader reads a download as it streams past: whatever the pieces, its sums, its
// component CRC and the fields a check asks for (also those it learns of only from later
// bytes) are the whole image's; a field that points back at bytes it did not keep is no field.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "emu/ioc/ioc_image_stream.h"
#include "emu/ioc/ioc_images.h"
#include "tests/support/fw_images.h"
#include "wire/mpi/fw_image.h"

namespace ioc_image_stream_test {

namespace {

using emu::IocImageStream;

const size_t kPieces[] = {1, 3, 7, 255, 256, 1000, 4099, 1u << 20};

// Bytes that repeat nowhere (a multiplicative sequence), with the fields the cases set.
std::vector<uint8_t> mixed(size_t size) {
  std::vector<uint8_t> b(size);
  uint32_t x = 12345;
  for (uint8_t &v : b) {
    x = x * 1103515245u + 12345u;
    v = static_cast<uint8_t>(x >> 16);
  }
  return b;
}

// Feeds the image in pieces, running the check after each piece as the adapter does (again
// from its start once the bytes it waited for came); answers what it found, or throws
// Unreadable.
template <typename T>
T streamed(const std::vector<uint8_t> &image, size_t piece, bool byteSums, IocImageStream *out,
           const std::function<T(IocImageStream &)> &check) {
  IocImageStream s(static_cast<uint32_t>(image.size()), byteSums);
  uint64_t resumeAt = 0;
  bool done = false;
  T found{};
  for (size_t at = 0; at < image.size(); at += piece) {
    s.take(image.data() + at, std::min(piece, image.size() - at));
    if (!done && s.received() >= resumeAt) {
      try {
        found = check(s);
        done = true;
      } catch (const IocImageStream::Later &later) {
        resumeAt = later.until;
      }
    }
    s.release();
  }
  EXPECT_TRUE(done);
  if (out != nullptr) *out = s;
  return found;
}

uint32_t wholeWordSum(const std::vector<uint8_t> &b) {
  uint32_t sum = 0;
  for (size_t i = 0; i + 4 <= b.size(); i += 4) sum += fw_images::get32(b, i);
  return sum;
}

uint8_t wholeByteSum(const std::vector<uint8_t> &b, size_t from, size_t to) {
  uint8_t sum = 0;
  for (size_t i = from; i < to; ++i) sum = static_cast<uint8_t>(sum + b[i]);
  return sum;
}

}  // namespace

TEST(IocImageStream, TheSumsAndTheCrcAreTheWholeImagesWhateverThePieces) {
  struct Case {
    const char *name;
    size_t size;
    uint32_t area;  // the component form's header area (0: a plain image)
  };
  const Case cases[] = {
      {"a plain image of whole words", 5000, 0},
      {"a plain image with three bytes after its last word", 5003, 0},
      {"a header area inside the head", 5000, 0x100},
      {"a header area past the head and the first pieces", 9001, 7000},
      {"a header area of the whole image", 4096, 4096},
      {"a header area longer than the image", 4096, 4097},
  };
  for (const Case &c : cases) {
    std::vector<uint8_t> image = mixed(c.size);
    if (c.area != 0) {
      fw_images::put32(image, 0, mpi_wire::kComponentSignatureWord);
      fw_images::put32(image, mpi_wire::kComponentHeaderLength, c.area);
    }
    const uint32_t crc = c.area != 0 && c.area <= c.size ? emu::iocComponentCrc(image, c.area) : 0;
    for (size_t piece : kPieces) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      IocImageStream s(1, false);
      streamed<int>(image, piece, true, &s, [](IocImageStream &) { return 0; });
      EXPECT_EQ(wholeWordSum(image), s.wordSum());
      EXPECT_EQ(crc, s.componentCrc());
      for (const auto &range : {std::make_pair(0u, 256u), std::make_pair(256u, 4096u), std::make_pair(512u, 512u),
                                std::make_pair(0u, static_cast<unsigned>(c.size))}) {
        EXPECT_EQ(wholeByteSum(image, range.first, range.second), s.byteSum(range.first, range.second))
            << range.first << ".." << range.second;
      }
    }
  }
}

TEST(IocImageStream, ASumOrFieldStillToComeWaitsForItsBytes) {
  const std::vector<uint8_t> image = mixed(3000);
  IocImageStream s(3000, true);
  s.take(image.data(), 1000);
  EXPECT_EQ(fw_images::get32(image, 996), s.u32(996));
  try {
    s.u32(2000);
    ADD_FAILURE() << "a field not yet come was read";
  } catch (const IocImageStream::Later &later) {
    EXPECT_EQ(2004u, later.until);
  }
  EXPECT_THROW(s.wordSum(), IocImageStream::Later);
  EXPECT_THROW(s.byteSum(0, 1024), IocImageStream::Later);
  EXPECT_EQ(wholeByteSum(image, 256, 768), s.byteSum(256, 768));
  s.release();
  s.take(image.data() + 1000, 2000);
  s.release();
  // Asked for before it came, the field was kept as it passed.
  EXPECT_EQ(fw_images::get32(image, 2000), s.u32(2000));
  // Fields outside the image read 0.
  EXPECT_EQ(0u, s.u32(2998));
  EXPECT_EQ(0u, s.u32(UINT32_MAX));
}

TEST(IocImageStream, FieldsFoundThroughLaterFieldsAreTheWholeImagesFields) {
  // A chain as the firmware images have: the word at 44 names a header, whose word at 48 names
  // the next one (after it, or inside it), whose word at 12 a third.
  struct Case {
    const char *name;
    uint32_t header;
    uint32_t next;   // from the header
    uint32_t third;  // from the header too
  };
  const Case cases[] = {
      {"headers in the head", 0x60, 0x20, 0x60},
      {"a header across the head's end", 0xF0, 0x80, 0x100},
      {"headers far on", 0x3000, 0x1100, 0x1F00},
      {"the next header inside the first", 0x1000, 0x10, 0x90},
      {"headers in the last bytes", 0x4F00, 0x40, 0x80},
  };
  for (const Case &c : cases) {
    std::vector<uint8_t> image = mixed(0x5000);
    fw_images::put32(image, 44, c.header);
    fw_images::put32(image, c.header + 48, c.next);
    fw_images::put32(image, c.header + c.next + 12, c.third);
    const uint32_t expected = fw_images::get32(image, c.header + c.third + 8);
    for (size_t piece : kPieces) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      const uint32_t found = streamed<uint32_t>(image, piece, false, nullptr, [](IocImageStream &s) {
        const uint64_t header = s.u32(44);
        s.want(header, 128);
        const uint64_t next = header + s.u32(header + 48);
        s.want(next, 64);
        const uint64_t third = header + s.u32(next + 12);
        return s.u32(third + 8);
      });
      EXPECT_EQ(expected, found);
    }
  }
}

TEST(IocImageStream, AFieldBehindWhatWasKeptIsUnreadable) {
  std::vector<uint8_t> image = mixed(0x4000);
  fw_images::put32(image, 0x3000, 0x1000);  // points back at bytes long passed
  IocImageStream s(0x4000, false);
  for (size_t at = 0; at < image.size(); at += 4096) {
    s.take(image.data() + at, 4096);
    if (s.received() == 0x4000) {
      const uint32_t back = s.u32(0x3000);
      EXPECT_THROW(s.u32(back), IocImageStream::Unreadable);
    }
    s.release();
  }
}

TEST(IocImageStream, TheCompactTextIsTheSameWhateverThePieces) {
  std::vector<uint8_t> image(3 * emu::kImageRunBytes, 0xFF);
  const std::vector<uint8_t> noise = mixed(100);
  image.insert(image.begin() + 70, noise.begin(), noise.end());
  image.insert(image.end(), emu::kImageRunBytes - 1, 0);
  image.push_back(7);
  image.insert(image.end(), 1000, 0);
  const std::string whole = emu::iocImageText(image);
  for (size_t piece : kPieces) {
    emu::IocImageTextWriter writer;
    for (size_t at = 0; at < image.size(); at += piece) writer.add(image.data() + at, std::min(piece, image.size() - at));
    EXPECT_EQ(whole, writer.finish()) << "pieces of " << piece;
  }
  EXPECT_EQ(image, emu::iocImageBytes(whole, "image", image.size()));
}

}  // namespace ioc_image_stream_test
