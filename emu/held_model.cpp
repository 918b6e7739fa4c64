#include "emu/held_model.h"

namespace emu {

namespace {

struct Kinds {
  std::mutex guard;
  std::vector<HeldModelsBase *> all;
};

// Never destroyed: the held models of function-local statics leave it at exit in any order.
Kinds &kinds() {
  static Kinds *k = new Kinds;
  return *k;
}

// The kinds are asked outside the list's lock: a kind's build may make another kind.
std::vector<HeldModelsBase *> allKinds() {
  std::lock_guard<std::mutex> lock(kinds().guard);
  return kinds().all;
}

} // namespace

HeldModelsBase::HeldModelsBase() {
  std::lock_guard<std::mutex> lock(kinds().guard);
  kinds().all.push_back(this);
}

HeldModelsBase::~HeldModelsBase() {
  std::lock_guard<std::mutex> lock(kinds().guard);
  auto &all = kinds().all;
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void forgetHeldModels(std::initializer_list<const Json *> objects) {
  for (HeldModelsBase *kind : allKinds()) {
    for (const Json *object : objects) kind->forget(object);
  }
}

void shareHeldModels(const Json &from, const Json &to) {
  for (HeldModelsBase *kind : allKinds()) kind->share(&from, &to);
}

} // namespace emu
