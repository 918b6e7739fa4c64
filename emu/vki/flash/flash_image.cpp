/*
 * Follows a flash image as it streams past and decides whether the controller would take it. The
 * caller derives the rules from the controller's state, restores the reader from JSON, feeds it
 * one chunk and stores it again; when the image is to be flashed, verdict is asked before
 * components is used. Inside feed the reader alternates between collecting a header, which
 * readHeader checks, and passing over a body, which endComponent closes, until padding begins. The
 * first fault stops all further checking, and only the position still advances.
 */
#include "emu/vki/flash/flash_image.h"

#include <algorithm>
#include <cstring>

#include "wire/vki/flash_product.h"

namespace emu {

namespace {

uint32_t le32(const uint8_t *at) {
  return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

constexpr uint32_t kExtMarker = 0x50584546; // "FEXP"
constexpr uint32_t kCpldSupported = 1u << 21;  // VX_CTRL_INFO.adapter_operations4
constexpr uint32_t kCpldUpgradable = 1u << 14; // VX_CTRL_INFO.hw_present

// The model part of a module version: up to the first NUL, ".", "-" or "_".
std::string modelOf(const std::string &version) {
  // The length 4 puts the NUL itself into the search set. With none of the four found, end is npos
  // and the whole version is the model.
  size_t end = version.find_first_of(std::string(".-_\0", 4));
  return version.substr(0, end);
}

bool inGroup(const std::string &text, const flash_product::ModuleModelGroup &g) {
  return text == g.model || text == g.shortForm;
}

// An empty tail matches nothing; otherwise a fitted module of unknown model would accept firmware
// for any model.
bool endsWith(const std::string &text, const std::string &tail) {
  return !tail.empty() && text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A type of four printable characters, or three and a zero.
bool typeText(const uint8_t *at, std::string *type) {
  size_t n = 0;
  while (n < 4 && at[n] >= 0x20 && at[n] < 0x7F) ++n;
  if (n < 3) return false;
  // The field is eight bytes wide, and whatever follows the printable part must be zero.
  for (size_t i = n; i < 8; ++i) {
    if (at[i] != 0) return false;
  }
  std::string text(reinterpret_cast<const char *>(at), n);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  *type = text;
  return !text.empty();
}

// A zero-terminated text inside the header from offset to end.
bool textAt(const std::vector<uint8_t> &h, uint32_t offset, uint32_t end, std::string *text) {
  if (offset >= end || end > h.size()) return false;
  const uint8_t *start = h.data() + offset;
  // The zero must lie before end, so an unterminated text is refused instead of being read past
  // the header.
  const void *zero = std::memchr(start, 0, end - offset);
  if (zero == nullptr) return false;
  text->assign(reinterpret_cast<const char *>(start), static_cast<const uint8_t *>(zero) - start);
  return true;
}

} // namespace

// With no inversion at start or end, the result of one call can be passed to the next: a body
// split over chunks gives the same CRC as one read whole.
uint32_t flashCrc32(uint32_t crc, const uint8_t *data, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
  }
  return crc;
}

FlashRules flashRulesOf(const Json &controller) {
  FlashRules rules;
  rules.checkWord = static_cast<uint32_t>(getUnsigned(controller, "image_check_word", 0, UINT32_MAX));
  if (const Json *battery = findObject(controller, "battery")) {
    // A battery object alone counts as a fitted module; without a design version its model stays
    // empty.
    rules.moduleFitted = true;
    const Json *design = findObject(*battery, "design");
    rules.moduleModel = modelOf(design != nullptr ? getString(*design, "module_version") : "");
  }
  rules.largeMemory = getUnsigned(controller, "memory_size", 0, 0xFFFF) >
                      flash_product::kSubstitutionMemoryMb;
  rules.cpldUpgradable = (getUnsigned(controller, "adapter_operations4", 0, UINT32_MAX) & kCpldSupported) != 0 &&
                         (getUnsigned(controller, "hw_present", 0, UINT32_MAX) & kCpldUpgradable) != 0;
  return rules;
}

FlashImageReader FlashImageReader::fromJson(uint64_t size, const Json &state) {
  FlashImageReader r(size);
  r.pos_ = getUnsigned(state, "pos", 0, size);
  r.start_ = getUnsigned(state, "start", 0, size);
  r.componentSize_ = getUnsigned(state, "component_size", 0, size);
  r.header_ = hexBytes(getString(state, "header"), "header");
  // feed subtracts this size from kHeaderBytes, and a longer header would make that unsigned
  // difference wrap.
  if (r.header_.size() > kHeaderBytes) throw StateError("\"header\" holds more than a header");
  r.crcOn_ = getBool(state, "crc_on", false);
  r.crc_ = static_cast<uint32_t>(getUnsigned(state, "crc", 0, UINT32_MAX));
  r.crcExpected_ = static_cast<uint32_t>(getUnsigned(state, "crc_expected", 0, UINT32_MAX));
  r.padding_ = getBool(state, "padding", false);
  r.checkWord_ = static_cast<uint32_t>(getUnsigned(state, "check_word", 0, UINT32_MAX));
  r.error_ = getString(state, "error");
  if (const Json *list = findArray(state, "components")) {
    for (const Json &c : *list) {
      r.components_.push_back({getString(c, "type"), getString(c, "version"),
                               getString(c, "package"), getString(c, "module_version")});
    }
  }
  return r;
}

// The keys must match those fromJson reads. The image size is not among them, as the transaction
// holds it and hands it back.
Json FlashImageReader::toJson() const {
  Json state = {{"pos", pos_},
                {"start", start_},
                {"component_size", componentSize_},
                {"header", hexOfBytes(header_.data(), header_.size())},
                {"crc_on", crcOn_},
                {"crc", crc_},
                {"crc_expected", crcExpected_},
                {"padding", padding_},
                {"check_word", checkWord_},
                {"error", error_}};
  Json list = Json::array();
  for (const FlashComponent &c : components_) {
    list.push_back({{"type", c.type},
                    {"version", c.version},
                    {"package", c.package},
                    {"module_version", c.moduleVersion}});
  }
  state["components"] = list;
  return state;
}

// Takes the next bytes in order, in chunks of any length; a header, a body or the padding may be
// cut anywhere between two calls.
void FlashImageReader::feed(const FlashRules &rules, const uint8_t *data, size_t length) {
  size_t i = 0;
  while (i < length && error_.empty()) {
    const size_t left = length - i;
    if (padding_) {
      if (std::any_of(data + i, data + length, [](uint8_t b) { return b != 0xFF; })) {
        fault("bytes other than padding follow the last component");
      }
      pos_ += left;
      return;
    }
    if (componentSize_ == 0) {
      const size_t take = std::min(kHeaderBytes - header_.size(), left);
      header_.insert(header_.end(), data + i, data + i + take);
      pos_ += take;
      i += take;
      const bool blank = std::all_of(header_.begin(), header_.end(), [](uint8_t b) { return b == 0xFF; });
      // Four 0xFF bytes fill the place of the check word, so this is padding and not a header. At
      // least one component must come first. Bytes of this chunk not yet taken are tested by the
      // padding branch.
      if (header_.size() >= 4 && blank && !components_.empty()) {
        padding_ = true;
        header_.clear();
        continue;
      }
      if (header_.size() == kHeaderBytes) readHeader(rules);
      continue;
    }
    const uint64_t end = start_ + componentSize_;
    // Stops at the component's end even when the chunk goes on, so the next header starts on its
    // own first byte.
    const size_t take = static_cast<size_t>(std::min<uint64_t>(end - pos_, left));
    if (crcOn_) crc_ = flashCrc32(crc_, data + i, take);
    pos_ += take;
    i += take;
    if (pos_ == end) endComponent();
  }
  // After a fault the rest of the chunk is skipped but counted, which keeps pos_ equal to the
  // bytes received.
  if (!error_.empty()) pos_ += length - i;
}

void FlashImageReader::readHeader(const FlashRules &rules) {
  const std::vector<uint8_t> &h = header_;
  const uint32_t word = le32(h.data());
  if (components_.empty()) {
    if (word != rules.checkWord) return fault("the check word is not the controller's");
    checkWord_ = word;
  } else if (word != checkWord_) {
    return fault("a component of another family");
  }
  if (components_.size() == kMaxComponents) return fault("more than 64 components");
  FlashComponent c;
  if (!typeText(h.data() + 16, &c.type)) return fault("a component without a known type");
  if (c.type == "CPLD" && !rules.cpldUpgradable) return fault("a CPLD image for a controller without an upgradable CPLD");
  const uint32_t size = le32(h.data() + 24);
  // start_ is 64 bits wide, so the sum cannot wrap even for the largest 32-bit size.
  if (size < kHeaderBytes || start_ + size > size_) return fault("a component size outside the image");
  if (!textAt(h, le32(h.data() + 28), kHeaderBytes, &c.version)) {
    return fault("a version text outside the header");
  }
  const uint32_t env = le32(h.data() + 40);
  // An offset at or beyond the component's size means there is no environment block, which is no
  // fault; package then stays empty.
  if (env < size) {
    if (env > kHeaderBytes - 4) return fault("an environment block outside the header");
    const uint32_t length = le32(h.data() + env);
    // The test above keeps this subtraction from wrapping. With env 1000 at most 80 bytes may
    // follow the length word: 1000 + 4 + 80 = 1084.
    if (length > kHeaderBytes - 4 - env) return fault("an environment block outside the header");
    uint32_t at = env + 4;
    const uint32_t stop = env + 4 + length;
    while (at < stop) {
      const char *entry = reinterpret_cast<const char *>(h.data() + at);
      // Entries are separated by zeros; the last may lack its own, and an empty one ends the
      // block.
      const size_t n = strnlen(entry, stop - at);
      if (n == 0) break;
      const std::string text(entry, n);
      if (text.compare(0, 8, "PACKAGE=") == 0) c.package = text.substr(8);
      at += static_cast<uint32_t>(n) + 1;
    }
  }
  crcOn_ = false;
  // Without the marker a BQMI component passes with no model or CRC check, and moduleVersion stays
  // empty.
  if (c.type == "BQMI" && le32(h.data() + 48) == kExtMarker) {
    c.moduleVersion.assign(reinterpret_cast<const char *>(h.data() + 62),
                           strnlen(reinterpret_cast<const char *>(h.data() + 62), 8));
    const std::string model = modelOf(c.moduleVersion);
    if (!rules.moduleFitted) return fault("no module is fitted for gas-gauge firmware");
    const bool substitute = rules.largeMemory && inGroup(rules.moduleModel, flash_product::kInstalledModules);
    // For a substitute only the last characters of the image's model count, as many as the fitted
    // model has: six against four leaves the last four.
    const std::string tail = model.size() > rules.moduleModel.size()
                                 ? model.substr(model.size() - rules.moduleModel.size())
                                 : model;
    const bool fits = substitute ? inGroup(tail, flash_product::kReplacementModules)
                                 : endsWith(model, rules.moduleModel);
    if (!fits) return fault("gas-gauge firmware for another module model");
    crcOn_ = true;
    crcExpected_ = le32(h.data() + 56);
    // The CRC leaves out its own field, bytes 56 to 59. The header's two parts are summed here,
    // and feed goes on with the body.
    crc_ = flashCrc32(0, h.data(), 56);
    crc_ = flashCrc32(crc_, h.data() + 60, kHeaderBytes - 60);
  }
  components_.push_back(c);
  componentSize_ = size;
  // A component that is all header has no body to finish it. If it also ended the last chunk,
  // verdict would find it still open.
  if (pos_ == start_ + size) endComponent();
}

// Prepares for the next header: start_ moves to the following byte, and header_ must be empty or
// there would be no room to collect into.
void FlashImageReader::endComponent() {
  if (crcOn_ && crc_ != crcExpected_) fault("a gas-gauge component whose CRC does not match");
  crcOn_ = false;
  start_ = pos_;
  componentSize_ = 0;
  header_.clear();
}

// Components are listed once their header passes, before their CRC is known, so the list counts
// only when this returns an empty text.
std::string FlashImageReader::verdict(uint64_t received) const {
  if (!error_.empty()) return error_;
  if (received != size_) return "the image is not complete";
  if (components_.empty()) return "no component";
  if (componentSize_ != 0) return "the image ends inside a component";
  const bool blank = std::all_of(header_.begin(), header_.end(), [](uint8_t b) { return b == 0xFF; });
  // One to three trailing 0xFF bytes are too few for feed to switch to padding and still sit in
  // header_; they are accepted here.
  if (!header_.empty() && !blank) return "the image ends inside a component header";
  return std::string();
}

} // namespace emu
