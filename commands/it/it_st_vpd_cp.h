// ITStVpdCp: the VPD of an IT or IR3 adapter, kept in manufacturing page 1 (the header and a
// 256-byte area in the PCI vital product data format): "korbcli /cx show vpd" (command-
// processor id 87) prints it; "korbcli /cx set updatevpd file=<file>" (id 91) compiles a
// source text of keys and values into that format and writes it to the page's NVRAM copy.
//
// The source text: tokens separated by blanks, tabs, line ends and "="; ";" starts a comment
// to the end of its line; double quotes keep blanks and "=" inside a token. Keys, in order:
// LR_ID_STRING_TAG, LR_ID_STRING_LENGTH, LR_ID_STRING; then section headers (LR_VPD_TAG,
// LR_VPD_LENGTH) and keyword blocks (VPD_KEYWORD, VPD_LENGTH, VPD_DATA) in any order; then
// SR_END_TAG. Numbers are "0x" and hexadecimal digits within their field (8 or 16 bits).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/list.h"
#include "dispatch/root_cp.h"

class CmdObject;
class CpController;

class ITStVpdCp
    : public kit::LibraryProcessor<ITStVpdCp, TOKEN_CPID_SHOW_IT_VPD, TOKEN_CPID_SET_GD_VPD> {
 public:
  int32_t process(CpController *controller, CmdObject *command) override;

  // Compiles the source text into *image: true when every part compiled and the image fits
  // the 256-byte area. Problems are printed as they are met.
  bool parseVpd(const char *text, std::vector<uint8_t> *image);
  // The 8-bit checksum that makes the bytes add up to 0.
  static uint8_t calcVPDChecksum(const uint8_t *start, size_t count);
  // Prints the VPD of a page copy (header and area); true when it ended at the end tag.
  bool PrintVPD(const uint8_t (&page)[260]);

  static constexpr size_t kTokenRoom = 100;  // 99 characters and the terminator
  static constexpr size_t kVpdArea = 256;

 private:
  // What show vpd finds in a VPD area, in the order it reads it: the identifier string, each
  // section, the end tag; and in a section its keyword entries. `at` is the offset of the item's
  // first byte in the area and `first` points at it; its data bytes follow the three of its tag
  // and length (or keyword and length), `length` of them as read (held to the area and to the
  // section).
  struct VpdItem {
    enum Kind : uint8_t { kIdentifier, kSection, kKeyword, kEnd };
    Kind kind = kIdentifier;
    size_t at = 0;
    size_t length = 0;
    const uint8_t *first = nullptr;
  };
  enum class VpdRead : uint8_t { kNotProgrammed, kComplete, kIncomplete };
  using VpdVisit = std::function<void(const VpdItem &)>;
  // Reads a 256-byte area as show vpd does, handing the identifier, each section and the end
  // tag to `visit`.
  static VpdRead readVpd(const uint8_t *area, const VpdVisit &visit);
  // Hands each keyword entry of a section `readVpd` found to `visit`.
  static void readSection(const VpdItem &section, const VpdVisit &visit);

  void ClearOutNonStrings();
  bool GetVPDString();
  bool GetIDStringInfo();
  bool GetVPDTagInfo();
  bool LoadVPDKeywordInfo();
  bool CopyVPDString();
  bool append(const uint8_t *bytes, size_t count);
  bool appendNumber(uint64_t value, size_t width);
  // The current token as a number of `width` bytes: "0x" and at most 2 x width digits.
  bool tokenNumber(size_t width, uint64_t *value) const;
  bool tokenIs(const char *key) const;
  // Prints the keyword entries of a section `readVpd` found.
  void VpdParseResTag(const VpdItem &section);
  // The line of the source text the current token stands on, from 1.
  unsigned tokenLine() const;
  // After a compilation: every length the text states holds its data, and an RV checksum of a
  // read-only section holds; else prints what does not and answers false.
  bool lengthsHold() const;
  // After a compilation: show vpd reads the image item by item as it was compiled; else prints
  // the line from which it would not and answers false.
  bool readsBack() const;

  // A length the text states, and the line it stands on.
  struct StatedLength {
    uint32_t value = 0;
    unsigned line = 0;
  };
  // A section as compiled: its tag, the length stated, where its bytes begin and end in the
  // image, and where its RV keyword's first data byte stands (0: it has none) and its line.
  struct Section {
    uint8_t tag = 0;
    unsigned tagLine = 0;
    StatedLength length;
    uint32_t begin = 0;
    uint32_t end = 0;
    uint32_t checksumAt = 0;
    unsigned checksumLine = 0;
  };
  // A keyword entry as compiled: where it begins in the image, its data bytes, its line.
  struct Keyword {
    uint32_t at = 0;
    uint32_t bytes = 0;
    unsigned line = 0;
  };

  char vpdToken[kTokenRoom] = {};
  uint8_t vpdImage[kVpdArea] = {};
  const char *vpdCursor = nullptr;
  uint32_t vpdImageLength = 0;
  uint32_t vpdKeywordLength = 0;
  bool overflow_ = false;
  const char *text_ = nullptr;
  const char *tokenAt_ = nullptr;
  StatedLength idLength_;
  unsigned idTagLine_ = 0;
  uint32_t idStringBytes_ = 0;
  std::vector<Section> sections_;
  std::vector<Keyword> keywords_;
  unsigned endTagLine_ = 0;  // 0: the text has no end tag
};
