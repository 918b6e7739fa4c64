/*
 * Answers and changes configuration pages by laying the hex copies kept in an adapter's "pages"
 * over what registered builders make. A read first asks the pages held for that adapter, then
 * falls to buildPage, which picks the stored or modelled bytes and stamps the header. A write
 * starts from such a read, lays the caller's payload over it and stores the whole page as hex.
 * Builders must be registered before the load check or a read can see them; the check runs the
 * same builders and decoders to bring faults out early.
 */
#include "emu/ioc/page_store.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "emu/device_validation.h"
#include "emu/handler_table.h"
#include "emu/held_model.h"

namespace emu {

namespace {

// Type in the high byte, number in the low one: 0x13 and 2 give 0x1302. The address is no part of
// the key, so one builder serves every address of its page.
uint32_t builderKey(uint8_t type, uint8_t number) { return uint32_t{type} << 8 | number; }

// A function's static is made at first use, so a registration that runs during static
// initialization of another source file finds the table ready.
HandlerTable<uint32_t, PageBuilder> &builders() {
  static HandlerTable<uint32_t, PageBuilder> t("configuration page");
  return t;
}

// The table above only finds a builder by key; the load check has to walk them all with their
// addresses, so each is kept here too.
struct Registered {
  PageBuilder builder;
  PageAddresses addresses;
};

std::vector<Registered> &registered() {
  static std::vector<Registered> all;
  return all;
}

// Longest page a header can describe: 255 dwords, or 65535 for an extended page.
size_t maxPageBytes(const PageKey &key) { return key.extended() ? 0xFFFFu * 4 : 0xFFu * 4; }

bool parseNumber(const std::string &text, uint64_t max, uint64_t *value) {
  if (text.empty()) return false;
  char *end = nullptr;
  // Base 0 takes 0x as hex and a leading 0 as octal, so "010" is 8. An overflowing text gives the
  // largest value, which is above every limit parseKey passes.
  const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
  if (end == nullptr || *end != '\0' || v > max) return false;
  *value = v;
  return true;
}

// "type/number[/address]", numbers as decimal or 0x texts.
bool parseKey(const std::string &text, PageKey *key) {
  uint64_t parts[3] = {0, 0, 0};
  const uint64_t limits[3] = {0xFF, 0xFF, UINT32_MAX};
  size_t count = 0;
  size_t from = 0;
  bool more = true;
  // Each turn takes the text up to the next slash. "0x13/0/3" fills all three parts, while "9/"
  // fails on its empty second part.
  while (more) {
    if (count == 3) return false; // a fourth part
    const size_t slash = text.find('/', from);
    const std::string part = text.substr(from, slash == std::string::npos ? slash : slash - from);
    if (!parseNumber(part, limits[count], &parts[count])) return false;
    ++count;
    more = slash != std::string::npos;
    // This wraps to 0 when no slash was found, but then more is false and the value goes unused.
    from = slash + 1;
  }
  // A missing address stays 0, so "9/0" and "9/0/0" name the same page.
  if (count < 2) return false;
  key->type = static_cast<uint8_t>(parts[0]);
  key->number = static_cast<uint8_t>(parts[1]);
  key->address = static_cast<uint32_t>(parts[2]);
  return true;
}

// Writes a key in the form parseKey reads back. The longest text, "0xFF/255/0xFFFFFFFF", has 19
// characters and fits the buffer.
std::string keyText(const PageKey &key) {
  char text[40];
  if (key.address != 0) {
    std::snprintf(text, sizeof text, "0x%02X/%u/0x%08X", key.type, key.number, key.address);
  } else {
    std::snprintf(text, sizeof text, "0x%02X/%u", key.type, key.number);
  }
  return text;
}

bool sameKey(const PageKey &a, const PageKey &b) {
  return a.type == b.type && a.number == b.number && a.address == b.address;
}

// The key an entry of "pages" names; its value must be an object.
PageKey entryKey(const std::string &name, const Json &entry) {
  PageKey key;
  if (!parseKey(name, &key)) {
    throw StateError("\"pages\" names no page by " + shownText(name) + " (type/number[/address])");
  }
  if (!entry.is_object()) throw StateError("page " + shownText(name) + " must be an object");
  return key;
}

// The adapter's entry of "pages" for the key, whatever way the fixture wrote it.
template <class J> J *entryOf(J &adapter, const PageKey &key, std::string *name = nullptr) {
  auto *pages = findObject(adapter, "pages");
  if (pages == nullptr) return nullptr;
  // Names are compared as parsed keys because "9/0" and "0x09/0" are one page, which a lookup by
  // text would miss. The first match wins, and a malformed name met before it throws.
  for (auto it = pages->begin(); it != pages->end(); ++it) {
    if (!sameKey(entryKey(it.key(), *it), key)) continue;
    if (name != nullptr) *name = it.key();
    return &*it;
  }
  return nullptr;
}

const char *copyMember(PageCopy copy) {
  switch (copy) {
  case PageCopy::Current:
    return "current";
  case PageCopy::Nvram:
    return "nvram";
  case PageCopy::Default:
    break;
  }
  return "default";
}

// The copy as stored, when it is; its length a whole number of dwords within the header's reach.
bool storedCopy(const Json &entry, const PageKey &key, PageCopy copy, std::vector<uint8_t> *bytes) {
  const char *member = copyMember(copy);
  // False leaves bytes as they were and lets buildPage go on to the copy below.
  if (!entry.contains(member)) return false;
  *bytes = hexBytes(getString(entry, member), member);
  // Checked before the padding below; the limit is itself a whole number of dwords, so padding
  // cannot carry a copy past it.
  if (bytes->size() > maxPageBytes(key)) {
    throw StateError("page " + keyText(key) + ": the " + member + " copy is longer than a page");
  }
  // Rounds up to whole dwords with zeros: 5 bytes become (5 + 3) / 4 * 4 = 8.
  bytes->resize((bytes->size() + 3) / 4 * 4, 0);
  return true;
}

// The header the store writes over every copy it answers.
void stampHeader(const PageKey &key, PageImage *page) {
  // Even an empty copy must have room for the header fields written below.
  if (page->bytes.size() < pageHeaderSize(key)) page->bytes.resize(pageHeaderSize(key), 0);
  page->bytes.resize((page->bytes.size() + 3) / 4 * 4, 0);
  Bytes b(page->bytes.data(), page->bytes.size());
  // The length counts the header too, so a 28-byte page says 7. It is taken after padding, or the
  // last partial dword would be lost.
  const size_t dwords = page->bytes.size() / 4;
  b.put8(0, page->version);
  b.put8(2, key.number);
  // An extended page has 0x0F as its basic type, its own type in byte 6 and a 16-bit length; type
  // 0x13 with attributes 0x20 gets 0x2F in byte 3.
  if (key.extended()) {
    b.put8(1, 0);
    b.put8(3, static_cast<uint8_t>(page->attributes | 0x0F));
    b.put16(4, static_cast<uint16_t>(dwords));
    b.put8(6, key.type);
    b.put8(7, 0);
  } else {
    b.put8(1, static_cast<uint8_t>(dwords));
    // Types here are below 0x10, so they leave the high four bits to the attributes: type 0x09
    // with 0x20 gives 0x29.
    b.put8(3, static_cast<uint8_t>(page->attributes | key.type));
  }
}

// The load check: every page the model makes, at every address it has one, and every copy of
// a page the adapter keeps, so that no request meets a damaged one later (a reset drops the
// written current copies and brings the NVRAM copies below them back).
void checkPages(const Json &, const Json &port, const Json &adapter) {
  for (const Registered &r : registered()) {
    const std::vector<uint32_t> addresses =
        r.addresses != nullptr ? r.addresses(adapter) : std::vector<uint32_t>{0};
    // Builders run only for the faults they may throw; a false answer just means no page at that
    // address.
    for (uint32_t address : addresses) {
      PageImage page;
      (void)r.builder(port, adapter, address, &page);
    }
  }
  const Json *pages = findObject(adapter, "pages");
  if (pages == nullptr) return;
  for (auto it = pages->begin(); it != pages->end(); ++it) {
    const PageKey key = entryKey(it.key(), *it);
    (void)getBool(*it, "absent", false);
    (void)getUnsigned(*it, "attributes", 0, 0xF0);
    std::vector<uint8_t> bytes;
    for (PageCopy copy : {PageCopy::Current, PageCopy::Nvram, PageCopy::Default}) {
      (void)storedCopy(*it, key, copy, &bytes);
    }
  }
}

const DeviceValidationRegistration pageValidation(PortKind::Adapter, checkPages);

} // namespace

void registerPageBuilder(uint8_t type, uint8_t number, PageBuilder builder, PageAddresses addresses) {
  // Both stores need the entry: buildPage looks in the table, checkPages walks the list.
  builders().add(builderKey(type, number), builder);
  registered().push_back(Registered{builder, addresses});
}

size_t pageHeaderSize(const PageKey &key) { return key.extended() ? 8 : 4; }

namespace {

// The pages an adapter answered last while the machine is unchanged: a page's read follows the
// read of its header, and each made the whole page anew from the adapter's model.
struct HeldPages {
  struct Page {
    // Compared by address, not by content, so equal settings in two ports are still two pages.
    const Json *port = nullptr;
    PageKey key;
    PageCopy copy = PageCopy::Current;
    // An answer of "no such page" is held as well, with an empty image.
    bool found = false;
    PageImage image;
  };
  static constexpr size_t kKept = 4;
  HeldPages() = default;
  // A mutex cannot be moved, so without this the set would have no move constructor to be returned
  // or stored by.
  HeldPages(HeldPages &&) noexcept {} // a set made anew holds nothing yet
  // Mutable because readPage gets the set as const, yet take and hold must lock and change it.
  mutable std::mutex lock;
  mutable std::array<Page, kKept> pages;
  mutable size_t used = 0;

  // The return value tells whether the answer was held, *found what the answer was. The image is
  // left alone when the held answer is that the page is absent.
  bool take(const Json &port, const PageKey &key, PageCopy copy, bool *found, PageImage *image) const {
    std::lock_guard<std::mutex> guard(lock);
    for (size_t i = 0; i < used; ++i) {
      const Page &p = pages[i];
      if (p.port != &port || p.key.type != key.type || p.key.number != key.number ||
          p.key.address != key.address || p.copy != copy) {
        continue;
      }
      *found = p.found;
      if (p.found) *image = p.image;
      return true;
    }
    return false;
  }

  void hold(const Json &port, const PageKey &key, PageCopy copy, bool found, const PageImage &image) const {
    std::lock_guard<std::mutex> guard(lock);
    // The oldest goes first.
    const size_t at = used < kKept ? used++ : kKept - 1;
    if (at == kKept - 1 && used == kKept) {
      for (size_t i = 0; i + 1 < kKept; ++i) pages[i] = std::move(pages[i + 1]);
    }
    pages[at] = Page{&port, key, copy, found, found ? image : PageImage()};
  }
};

bool buildPage(const Json &port, const Json &adapter, const PageKey &key, PageCopy copy, PageImage *page);

} // namespace

bool readPage(const Json &port, const Json &adapter, const PageKey &key, PageCopy copy,
              PageImage *page) {
  // Never destroyed, so a read during program exit still finds it.
  static HeldModels<HeldPages> &held = *new HeldModels<HeldPages>;
  const std::shared_ptr<const HeldPages> pages = held.get(adapter, [] { return HeldPages(); });
  bool found = false;
  // The lock is not kept while the page is built, so two threads that miss together both build it.
  if (pages->take(port, key, copy, &found, page)) return found;
  found = buildPage(port, adapter, key, copy, page);
  pages->hold(port, key, copy, found, *page);
  return found;
}

namespace {

bool buildPage(const Json &port, const Json &adapter, const PageKey &key, PageCopy copy,
               PageImage *page) {
  const Json *entry = entryOf(adapter, key);
  // "absent" beats both the builder and any stored copy.
  if (entry != nullptr && getBool(*entry, "absent", false)) return false;
  PageImage built;
  const PageBuilder builder = builders().find(builderKey(key.type, key.number));
  // The builder runs even when a stored copy will supply the bytes, since attributes and version
  // come from it. Without a builder both stay 0.
  const bool modelled = builder != nullptr && builder(port, adapter, key.address, &built);
  std::vector<uint8_t> stored;
  const PageCopy order[3] = {PageCopy::Current, PageCopy::Nvram, PageCopy::Default};
  bool found = false;
  // The index follows the fallback order, not the enum's: Nvram starts at 1 and tries "nvram",
  // then "default", but never "current".
  for (size_t i = static_cast<size_t>(copy == PageCopy::Current ? 0 : copy == PageCopy::Nvram ? 1 : 2);
       i < 3 && entry != nullptr && !found; ++i) {
    found = storedCopy(*entry, key, order[i], &stored);
  }
  if (!found && !modelled) return false;
  page->attributes = built.attributes;
  page->version = built.version;
  page->bytes = found ? stored : built.bytes;
  if (entry != nullptr && entry->contains("attributes")) {
    // The range check lets 0x25 through; the mask makes it 0x20, keeping the type bits of header
    // byte 3 clear.
    page->attributes = static_cast<uint8_t>(getUnsigned(*entry, "attributes", 0, 0xF0) & 0xF0);
  }
  // Stored copies were already held to this limit, so the cut is for builders. An ordinary page of
  // 1024 bytes would be 256 dwords, which its one-byte length would show as 0.
  if (page->bytes.size() > maxPageBytes(key)) page->bytes.resize(maxPageBytes(key));
  stampHeader(key, page);
  return true;
}

} // namespace

PageWrite writePage(const Json &port, Json &adapter, const PageKey &key, PageCopy copy,
                    Bytes data) {
  PageImage page;
  // Because of the fallback, a first write to the current copy starts from the NVRAM or default
  // bytes, and short data leaves the rest of them in place.
  if (!readPage(port, adapter, key, copy, &page)) return PageWrite::Absent;
  // Attributes 0x10 allow a current write but not an NVRAM one; 0x20 allows both.
  const bool writable = copy == PageCopy::Nvram ? (page.attributes & 0x20) != 0
                                                : (page.attributes & 0x30) != 0;
  if (!writable) return PageWrite::ReadOnly;
  const size_t header = pageHeaderSize(key);
  Bytes into(page.bytes.data(), page.bytes.size());
  // Data no longer than the header carries no payload, and the subtraction below would wrap for
  // anything shorter.
  if (data.size() > header) {
    into.putBytes(header, data.data() + header, data.size() - header);
  }
  std::string name;
  Json *entry = entryOf(adapter, key, &name);
  // The page came from its builder alone, so the adapter gets its first entry for it here.
  if (entry == nullptr) {
    entry = &objectMember(adapter, "pages")[keyText(key)];
    *entry = Json::object();
  }
  (*entry)[copyMember(copy)] = hexOfBytes(page.bytes.data(), page.bytes.size());
  return PageWrite::Done;
}

bool pagesAfterReset(Json &adapter) {
  Json *pages = findObject(adapter, "pages");
  if (pages == nullptr) return false;
  bool changed = false;
  // Erasing yields the next iterator, so only the other branch steps forward.
  for (auto it = pages->begin(); it != pages->end();) {
    if (it->is_object() && it->contains("current")) {
      it->erase("current");
      changed = true;
    }
    // An entry that held nothing but its current copy goes entirely; one with "nvram" or "absent"
    // stays.
    if (it->is_object() && it->empty()) {
      it = pages->erase(it);
    } else {
      ++it;
    }
  }
  return changed;
}

} // namespace emu
