// What the members of RmDataVki share: their failure status, their trace lines and the
// making of an element around a data object.
#pragma once

#include <cstdint>

#include "core/app_log.h"
#include "core/status.h"
#include "model/raid_element.h"
#include "model/raid_element_factory.h"

class Controller;
class RaidElementData;

namespace rm_data_vki {

// "Entering RmDataVki::<member>" now, "Exiting RmDataVki::<member>" on the way out with 0.
struct Trace {
  explicit Trace(const char *member) : name(member) {
    appLog(AppLogLevel::INFO, "Entering RmDataVki::%s", name);
  }
  uint32_t exit(uint32_t status) const {
    if (status == 0) {
      appLog(AppLogLevel::INFO, "Exiting RmDataVki::%s", name);
    }
    return status;
  }
  const char *name;
};

// The element of a kind around a data object, or null; the data object goes with the element,
// or is deleted when none takes it.
template <class Element>
Element *makeElement(uint8_t kind, RaidElementData *data, Controller *controller) {
  RaidElement *element = RaidElementFactory::getInstance()->create(kind, data, controller);
  Element *typed = dynamic_cast<Element *>(element);
  if (typed == nullptr) {
    if (element != nullptr) {
      delete element;
    } else {
      delete data;
    }
  }
  return typed;
}

} // namespace rm_data_vki
