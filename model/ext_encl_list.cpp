#include "model/ext_encl_list.h"

namespace {

ExtEnclList *&overridden() {
  static ExtEnclList *list = nullptr;
  return list;
}

}  // namespace

ExtEnclList *ExtEnclList::getInstance(Controller *) {
  static ExtEnclList builtIn;
  return overridden() != nullptr ? overridden() : &builtIn;
}

ExtEnclList *ExtEnclList::overrideInstance(ExtEnclList *list) {
  ExtEnclList *previous = overridden();
  overridden() = list;
  return previous;
}

// The enclosure tables are read through the RAID model's enclosure lists; until those are
// in place no controller has a readable enclosure table.
int32_t ExtEnclList::extractEnclosureList(Controller *, uint8_t) { return -1; }

uint8_t ExtEnclList::getExtEnclCount() { return 0; }

int32_t ExtEnclList::getExtEnclDevId(uint8_t, uint16_t *) { return -1; }
