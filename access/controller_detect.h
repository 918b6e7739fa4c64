// Detection of a found controller's class: each registered class adds a detect method to the
// list of its base class; the first method that claims the controller names its class's type
// id, and the controller factory then makes an object of that class.
#pragma once

#include <cstdint>

#include "core/functor.h"
#include "core/list.h"

class Controller;
class ControllerId;

// The detection record of one controller.
class CddpData {
 public:
  CddpData(uint16_t vendor, uint16_t device, uint16_t subVendor, uint16_t subDevice)
      : device(device), subDevice(subDevice), vendor(vendor), subVendor(subVendor) {}
  virtual ~CddpData();

  uint16_t device;
  uint16_t subDevice;
  uint16_t vendor;
  uint16_t subVendor;
};

// Answers a type id (low 16 bits), or 255 for a controller the method does not claim.
typedef CBFunctor1wRet<CddpData *, uint32_t> ControllerDetectFunctor;

inline constexpr uint16_t kNotDetected = 255;

class ControllerDetectMethodList {
 public:
  static constexpr uint8_t kCapacity = 32;
  // What get() hands out for an index at or beyond the count.
  static constexpr uint16_t kFallbackTypeId = 6;

  ControllerDetectMethodList();

  // Appends while there is room; a 33rd method is dropped.
  void add(const ControllerDetectFunctor &method);
  void get(uint8_t index, ControllerDetectFunctor &method) const;
  uint8_t getCount() const { return count_; }
  // The first answer other than 255, in registration order; 255 when none claims it.
  uint16_t detect(CddpData *data) const;

 private:
  uint8_t count_ = 0;
  ControllerDetectFunctor entries_[kCapacity];
  ControllerDetectFunctor fallback_;
};

// Owns every class-level detect-method list.
class ControllerDetectMethodListContainer {
 public:
  static ControllerDetectMethodListContainer *getInstance();
  virtual ~ControllerDetectMethodListContainer();
  void add(ControllerDetectMethodList *list);

 private:
  ControllerDetectMethodListContainer();
  ArrayList<ControllerDetectMethodList *> lists_;
};

// The class-level list of one class: created, and handed to the container, with the first
// method added to it.
class ClassDetectList {
 public:
  explicit ClassDetectList(uint16_t ownTypeId) : ownTypeId_(ownTypeId) {}
  void add(const ControllerDetectFunctor &method);
  // The list's answer when it holds a method, otherwise the class's own type id.
  uint16_t detectOwn(CddpData *data) const;
  // The list's answer, or 255 when there is no list.
  uint16_t detectOrNone(CddpData *data) const;
  const ControllerDetectMethodList *list() const { return list_; }

 private:
  uint16_t ownTypeId_;
  ControllerDetectMethodList *list_ = nullptr;
};

// Creators of controller objects, one per type id.
typedef CBFunctor1wRet<ControllerId *, Controller *> ControllerCreator;

class ControllerFactory {
 public:
  static constexpr uint16_t kSlots = 32;
  static ControllerFactory *getInstance();
  virtual ~ControllerFactory();

  // Replaces the creator at the index (0 to 31).
  void registerCreator(uint16_t index, const ControllerCreator &creator);
  // The new controller, or null for an empty slot (or a failed creation).
  Controller *create(uint16_t index, ControllerId *id) const;

 private:
  ControllerFactory() = default;
  ControllerCreator creators_[kSlots];
};
