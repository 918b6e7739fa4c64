/*
 * Deleting an element deletes its data object, which deletes the id.
 */
#include "model/raid_element.h"

RaidElement::~RaidElement() { delete data_; }
