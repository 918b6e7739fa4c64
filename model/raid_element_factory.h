// RaidElementFactory: builds the element of a kind around a data object. Creators are kept per
// kind in registration order; create asks them in that order and answers the first element.
#pragma once

#include <cstdint>

#include "core/functor.h"
#include "core/list.h"

class Controller;
class RaidElement;
class RaidElementData;

// Element kinds.
enum RaidElementKind : uint8_t {
  RAID_ELEMENT_ADAPTER = 0,
  RAID_ELEMENT_PD = 1,
  RAID_ELEMENT_VD = 2,
  RAID_ELEMENT_ARRAY = 3,
  RAID_ELEMENT_DISK_GROUP = 4,
  RAID_ELEMENT_SPARE = 5,
  RAID_ELEMENT_SPAN = 6,
  // Places for kinds 0 to 15; a kind beyond them is refused.
  RAID_ELEMENT_KINDS = 16,
};

// A creator: the data object and its controller in, the element (or null) out.
typedef CBFunctor2wRet<RaidElementData *, Controller *, RaidElement *> RaidElementCreator;

class RaidElementFactory {
 public:
  static RaidElementFactory *getInstance();

  // Appends a creator of a kind; a kind out of range is ignored.
  void registerCreator(uint8_t kind, const RaidElementCreator &creator);
  // The element of the first creator of that kind that answers one, else null. The element
  // owns the data object; with null the caller still owns it.
  RaidElement *create(uint8_t kind, RaidElementData *data, Controller *controller);

  uint16_t creatorCount(uint8_t kind) const;

 private:
  RaidElementFactory() = default;
  ArrayList<RaidElementCreator> creators_[RAID_ELEMENT_KINDS];
};
