#include "help/help_entry.h"

#include <utility>

#include "help/help_text.h"

HelpEntry::HelpEntry(LinkedList<int> keywords, const char *text)
    : HelpEntry(std::move(keywords), text, 0, 0) {}

HelpEntry::HelpEntry(LinkedList<int> keywords, const char *text, uint32_t requiredSubTokenId)
    : HelpEntry(std::move(keywords), text, requiredSubTokenId, 0) {}

HelpEntry::HelpEntry(LinkedList<int> keywords, const char *text, uint32_t requiredSubTokenId,
                     uint32_t buildVendor)
    : keywordIds(std::move(keywords)),
      text(text),
      requiredSubTokenId(requiredSubTokenId),
      buildVendor(buildVendor) {}

void HelpEntry::print() const { printHelpText(text); }

LinkedList<int> buildKeywordList(int count, const uint16_t *ids) {
  LinkedList<int> list;
  if (ids == nullptr) return list;
  for (int i = 0; i < count; ++i) list.pushBack(ids[i]);
  // A row missing one of its ids would be found by words it does not hold; without any it
  // is found by no request that names a word.
  if (count > 0 && list.getCount() != static_cast<uint32_t>(count)) list.clear();
  return list;
}
