#include "model/adapter.h"

#include <new>

RaidElement *Adapter::create(RaidElementData *data, Controller *controller) {
  (void)controller;
  AdapterData *adapter = dynamic_cast<AdapterData *>(data);
  return adapter != nullptr ? new (std::nothrow) Adapter(adapter) : nullptr;
}
