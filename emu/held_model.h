// Models derived from a controller object of the machine's document, held while the machine
// is unchanged (machineEpoch): a read-only command asks for the same model on every exchange,
// and building one reads much of the controller. Only for objects that live in the state (the
// model is keyed by the object's address). Each kind is made once and never destroyed: the
// process's end frees what it holds.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "emu/json_access.h"
#include "emu/state.h"

namespace emu {

class HeldModelsBase {
 public:
  HeldModelsBase();
  virtual ~HeldModelsBase();
  HeldModelsBase(const HeldModelsBase &) = delete;
  HeldModelsBase &operator=(const HeldModelsBase &) = delete;
  virtual void forget(const Json *object) = 0;
  virtual void share(const Json *from, const Json *to) = 0;
};

template <class Model>
class HeldModels : public HeldModelsBase {
 public:
  // The held model of the controller, or a new one from build() (which may throw; nothing
  // is held then).
  template <class Build>
  std::shared_ptr<const Model> get(const Json &controller, Build build) {
    std::lock_guard<std::mutex> lock(guard_);
    const uint64_t epoch = machineEpoch();
    for (const Held &h : held_) {
      if (h.controller == &controller && h.epoch == epoch) return h.model;
    }
    auto model = std::make_shared<const Model>(build());
    held_.erase(std::remove_if(held_.begin(), held_.end(),
                               [&](const Held &h) {
                                 return h.epoch != epoch || h.controller == &controller;
                               }),
                held_.end());
    held_.push_back(Held{&controller, epoch, model});
    return model;
  }

  void share(const Json *from, const Json *to) override {
    std::lock_guard<std::mutex> lock(guard_);
    const uint64_t epoch = machineEpoch();
    std::shared_ptr<const Model> model;
    for (const Held &h : held_) {
      if (h.controller == from && h.epoch == epoch) model = h.model;
    }
    if (model == nullptr) return;
    held_.erase(std::remove_if(held_.begin(), held_.end(), [&](const Held &h) { return h.controller == to; }),
                held_.end());
    held_.push_back(Held{to, epoch, model});
  }

  void forget(const Json *object) override {
    std::lock_guard<std::mutex> lock(guard_);
    held_.erase(std::remove_if(held_.begin(), held_.end(),
                               [&](const Held &h) { return h.controller == object; }),
                held_.end());
  }

 private:
  struct Held {
    const Json *controller;
    uint64_t epoch;
    std::shared_ptr<const Model> model;
  };
  std::mutex guard_;
  std::vector<Held> held_;
};

} // namespace emu
