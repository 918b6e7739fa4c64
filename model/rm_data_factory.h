// RmDataFactory: the registry of RmData creators. create asks them in registration order and
// answers the first RmData. The data objects register their creator before main runs
// (data/config/rm_data_vki.cpp); the model knows only this interface.
// registerModelFactories registers the element creators of the RAID model once, before the
// first RAID manager is made.
#pragma once

#include "core/functor.h"
#include "core/list.h"

class Controller;
class RmData;

typedef CBFunctor1wRet<Controller *, RmData *> RmDataCreator;

class RmDataFactory {
 public:
  static RmDataFactory *getInstance();
  // An empty registry (the process's one is getInstance's).
  RmDataFactory() : creators_(4) {}
  virtual ~RmDataFactory() {}

  void registerCreator(const RmDataCreator &creator);
  // The first creator's non-null RmData; null with no creator or when every creator refuses.
  virtual RmData *create(Controller *controller);

  uint16_t creatorCount() const { return creators_.getCount(); }

 private:
  ArrayList<RmDataCreator> creators_;
};

// A file-scope object of the data objects: registers their creator with the process's
// registry before main runs.
struct RmDataRegistration {
  explicit RmDataRegistration(RmData *(*create)(Controller *controller));
};

// Registers, once per process, the element creators with RaidElementFactory (in kind order).
void registerModelFactories();
