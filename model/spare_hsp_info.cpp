// The hot-spare description of the drive-group topology display. Until that display is built
// a spare has no description to give.
#include "model/spare.h"

uint32_t Spare::getHspInfo(json::Object &info) {
  (void)info;
  return 0xFFFFFFFFu;
}

std::string Spare::toString() { return std::string(); }
