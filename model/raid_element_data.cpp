/*
 * Asks the controller for its id once, at construction (null without a controller), and deletes
 * the owned object at the end.
 */
#include "model/raid_element_data.h"

#include "access/controller.h"

RaidElementData::RaidElementData(Controller *controller, RaidOwnedObject *owned)
    : controller_(controller),
      controllerId_(controller != nullptr ? controller->getControllerId() : nullptr),
      owned_(owned) {}

RaidElementData::~RaidElementData() { delete owned_; }
