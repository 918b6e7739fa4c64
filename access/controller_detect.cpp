/*
 * Finds the type id for a detection record and makes the controller object for a type id. A
 * class's list comes into being with its first method and is then owned by the container, while
 * the ClassDetectList keeps a plain pointer to it. Detection must therefore be over before the
 * container is destroyed.
 */
#include "access/controller_detect.h"

#include <new>

CddpData::~CddpData() = default;

namespace {
uint32_t fallbackDetect(CddpData *) { return ControllerDetectMethodList::kFallbackTypeId; }
} // namespace

ControllerDetectMethodList::ControllerDetectMethodList()
    : fallback_(makeFunctor(static_cast<ControllerDetectFunctor *>(nullptr), &fallbackDetect)) {}

void ControllerDetectMethodList::add(const ControllerDetectFunctor &method) {
  if (count_ < kCapacity) {
    entries_[count_++] = method;
  }
}

void ControllerDetectMethodList::get(uint8_t index, ControllerDetectFunctor &method) const {
  // The fallback answers 6 and is reached only through this method; detect() answers 255 when
  // nothing claims the record.
  method = index < count_ ? entries_[index] : fallback_;
}

uint16_t ControllerDetectMethodList::detect(CddpData *data) const {
  uint16_t answer = kNotDetected;
  for (uint8_t i = 0; i < count_; ++i) {
    // Only the low 16 bits count: an answer of 65791 (65536 + 255) becomes 255 and the search goes
    // on.
    answer = static_cast<uint16_t>(entries_[i](data));
    if (answer != kNotDetected) {
      break;
    }
  }
  return answer;
}

ControllerDetectMethodListContainer *ControllerDetectMethodListContainer::getInstance() {
  static ControllerDetectMethodListContainer instance;
  return &instance;
}

ControllerDetectMethodListContainer::ControllerDetectMethodListContainer() : lists_(4) {}

ControllerDetectMethodListContainer::~ControllerDetectMethodListContainer() {
  for (uint16_t i = 0; i < lists_.getCount(); ++i) {
    delete lists_.get(i);
  }
}

void ControllerDetectMethodListContainer::add(ControllerDetectMethodList *list) {
  lists_.add(list);
}

void ClassDetectList::add(const ControllerDetectFunctor &method) {
  if (list_ == nullptr) {
    list_ = new (std::nothrow) ControllerDetectMethodList();
    if (list_ == nullptr) {
      return;
    }
    ControllerDetectMethodListContainer::getInstance()->add(list_);
  }
  list_->add(method);
}

// The own id stands in only while no method is registered. Once there is one and it declines the
// record, the answer is 255.
uint16_t ClassDetectList::detectOwn(CddpData *data) const {
  return list_ != nullptr && list_->getCount() > 0 ? list_->detect(data) : ownTypeId_;
}

uint16_t ClassDetectList::detectOrNone(CddpData *data) const {
  return list_ != nullptr ? list_->detect(data) : kNotDetected;
}

ControllerFactory *ControllerFactory::getInstance() {
  static ControllerFactory instance;
  return &instance;
}

ControllerFactory::~ControllerFactory() = default;

void ControllerFactory::registerCreator(uint16_t index, const ControllerCreator &creator) {
  if (index < kSlots) {
    creators_[index] = creator;
  }
}

Controller *ControllerFactory::create(uint16_t index, ControllerId *id) const {
  // A default-built creator marks an empty slot. The not-detected id 255 is beyond the 32 slots,
  // so it gives null too.
  if (index >= kSlots || creators_[index] == ControllerCreator()) {
    return nullptr;
  }
  return creators_[index](id);
}
