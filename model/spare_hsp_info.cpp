// The two descriptions of a hot spare that go with the drive-group topology display: result
// members for the drive show command, and a few lines of text.
#include <string>

#include "core/resource.h"
#include "model/array.h"
#include "model/spare.h"

namespace {

// The references of the spare's arrays in decimal, joined by ", "; an array whose reference
// cannot be read is left out.
std::string arrayRefs(ArrayList<Array *> *arrays) {
  std::string out;
  for (uint16_t i = 0; arrays != nullptr && i < arrays->getCount(); ++i) {
    uint16_t ref = 0;
    if (arrays->get(i) == nullptr || arrays->get(i)->getArrayRef(&ref) != 0) {
      continue;
    }
    out += (out.empty() ? "" : ", ") + std::to_string(ref);
  }
  return out;
}

bool answersYes(uint32_t status, uint8_t flag) { return status == 0 && flag == 1; }

} // namespace

uint32_t Spare::getHspInfo(json::Object &info) {
  ArrayList<Array *> *arrays = nullptr;
  const bool dedicated = getArrayList(&arrays) == 0;
  const char *word = Resource::getInstance()->strObjSpare;
  info["Type"] = json::String(std::string(dedicated ? "Dedicated " : "Global ") + word);
  uint8_t affinity = 0, revertible = 0;
  uint32_t status = isEnclAffinity(&affinity);
  info["Enclosure Affinity"] = json::String(answersYes(status, affinity) ? "Yes" : "No");
  status = isRevertible(&revertible);
  info["Revertible"] = json::String(answersYes(status, revertible) ? "Yes" : "No");
  if (dedicated) {
    info["Dedicated Array(s)"] = json::String(arrayRefs(arrays));
  }
  return 0;
}

std::string Spare::toString() {
  ArrayList<Array *> *arrays = nullptr;
  const bool dedicated = getArrayList(&arrays) == 0;
  std::string out = "Hotspare Information: \n";
  out += dedicated ? "Type: Dedicated" : "Type: Global";
  uint8_t affinity = 0, revertible = 0;
  uint32_t status = isEnclAffinity(&affinity);
  if (answersYes(status, affinity)) {
    out += ", with enclosure affinity";
  }
  status = isRevertible(&revertible);
  if (answersYes(status, revertible)) {
    out += ", is revertible";
  }
  out += "\n";
  if (dedicated) {
    out += "Array #: " + arrayRefs(arrays);
  }
  return out + "\n";
}
