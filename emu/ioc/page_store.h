// The configuration pages of an MPI adapter. Each page has three copies, as the adapter's
// NVRAM keeps them: the default copy (what the adapter's model makes of it, through the page's
// builder), the NVRAM copy and the current copy. A copy that was never written is the one
// below it (current falls back to NVRAM, NVRAM to default). Written copies, and a fixture's
// own, live in the adapter's "pages":
//
//   "pages": {"0x09/0": {"current": "<hex>", "nvram": "<hex>", "default": "<hex>"},
//             "0x13/0/0x00000003": {"absent": true}}
//
// keyed by page type (an extended page's extended type), page number and, when not 0, page
// address; "absent" removes a page the model has, "attributes" replaces its attribute bits.
// A copy holds the whole page, header included; its header fields are the store's own
// (the length is the copy's). The reset makes NVRAM current: the written current copies go.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "emu/bytes.h"
#include "emu/json_access.h"

namespace emu {

struct PageKey {
  uint8_t type = 0;    // the page type; for an extended page its extended type (0x10 and up)
  uint8_t number = 0;
  uint32_t address = 0;
  bool extended() const { return type >= 0x10; }
};

enum class PageCopy { Current, Default, Nvram };

struct PageImage {
  std::vector<uint8_t> bytes; // header included; a whole number of dwords
  uint8_t attributes = 0;     // 0 read only, 0x10 changeable, 0x20 persistent
  uint8_t version = 0;
};

// Makes the default copy of a page at an address from the adapter's model (and its port's
// PCI link); false when the adapter has no such page there. The builder leaves the header bytes to the store.
using PageBuilder = bool (*)(const Json &port, const Json &adapter, uint32_t address,
                            PageImage *page);

// A builder's page: `size` bytes, the record's first, with its attributes.
template <class T>
void keepPage(PageImage *page, const T &record, uint8_t attributes, size_t size = sizeof(T)) {
  page->bytes.assign(size, 0);
  std::memcpy(page->bytes.data(), &record, size < sizeof(T) ? size : sizeof(T));
  page->attributes = attributes;
}

// The addresses at which the adapter has a page, each of which the load check builds it at
// (emu/device_validation.h); a page registered without them is built at address 0.
using PageAddresses = std::vector<uint32_t> (*)(const Json &adapter);

void registerPageBuilder(uint8_t type, uint8_t number, PageBuilder builder,
                         PageAddresses addresses = nullptr);

struct PageBuilderRegistration {
  PageBuilderRegistration(uint8_t type, uint8_t number, PageBuilder b,
                          PageAddresses addresses = nullptr) {
    registerPageBuilder(type, number, b, addresses);
  }
};

// The bytes of a page's header: 4, or 8 for an extended page.
size_t pageHeaderSize(const PageKey &key);

// One copy of a page; false when the adapter has no such page.
bool readPage(const Json &port, const Json &adapter, const PageKey &key, PageCopy copy,
              PageImage *page);

enum class PageWrite { Done, Absent, ReadOnly };

// Lays data (a whole page, header included, as long as the caller sends; its header bytes are
// not taken) over the current or the NVRAM copy and keeps the result.
PageWrite writePage(const Json &port, Json &adapter, const PageKey &key, PageCopy copy,
                    Bytes data);

// The reset: every written current copy goes, so NVRAM is current again. Answers whether
// anything changed.
bool pagesAfterReset(Json &adapter);

} // namespace emu
