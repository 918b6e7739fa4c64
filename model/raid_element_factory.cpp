/*
 * Keeps one process-wide table of creators and builds an element by trying those of its kind until
 * one answers.
 */
#include "model/raid_element_factory.h"

RaidElementFactory *RaidElementFactory::getInstance() {
  static RaidElementFactory factory;
  return &factory;
}

void RaidElementFactory::registerCreator(uint8_t kind, const RaidElementCreator &creator) {
  if (kind < RAID_ELEMENT_KINDS) {
    creators_[kind].add(creator);
  }
}

RaidElement *RaidElementFactory::create(uint8_t kind, RaidElementData *data,
                                        Controller *controller) {
  if (kind >= RAID_ELEMENT_KINDS) {
    return nullptr;
  }
  // A creator refuses by answering null, as PhysicalDevice::create does for data that is not a
  // PdData, and the next one is tried.
  for (uint16_t i = 0; i < creators_[kind].getCount(); ++i) {
    RaidElement *element = creators_[kind].get(i)(data, controller);
    if (element != nullptr) {
      return element;
    }
  }
  return nullptr;
}

uint16_t RaidElementFactory::creatorCount(uint8_t kind) const {
  return kind < RAID_ELEMENT_KINDS ? creators_[kind].getCount() : 0;
}
