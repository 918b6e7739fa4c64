// The registration objects: each does its work in its constructor and is built and destroyed
// at once inside the registering function.
#pragma once

#include "access/controller_detect.h"
#include "access/controller_mgmt.h"

template <class T> class ControllerMgmtRegistration {
 public:
  ControllerMgmtRegistration() { ControllerMgmt::registerMgmt(T::getInstance()); }
  virtual ~ControllerMgmtRegistration() {}
};

// Adds T's detect method to the list of its base class B.
template <class T, class B> class OemControllerRegistration {
 public:
  OemControllerRegistration() {
    B::addDetectMethod(makeFunctor(static_cast<ControllerDetectFunctor *>(nullptr), &T::detect));
  }
  virtual ~OemControllerRegistration() {}
};

// Passes T's supported PCI ids to ControllerMgmt, adds T's detect method to B's list and
// registers T's creator at T's type id.
template <class T, class B> class OemProtocolRaidBaseControllerRegistration {
 public:
  OemProtocolRaidBaseControllerRegistration() {
    ArrayList<CtVendorDeviceId *> *ids = T::getSupportedIds();
    ControllerMgmt::addSupportedIds(ids);
    delete ids;
    B::addDetectMethod(makeFunctor(static_cast<ControllerDetectFunctor *>(nullptr), &T::detect));
    ControllerFactory::getInstance()->registerCreator(
        T::kTypeId, makeFunctor(static_cast<ControllerCreator *>(nullptr), &T::create));
  }
  virtual ~OemProtocolRaidBaseControllerRegistration() {}
};
