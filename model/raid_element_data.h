// RaidElementData: the common base of the data objects behind the RAID model's elements. It
// keeps the controller every request goes to, the controller's id (asked once, here) and an
// owned object that is deleted with it.
#pragma once

class Controller;
class ControllerId;

// Anything a data object may own; deleted through this base.
class RaidOwnedObject {
 public:
  virtual ~RaidOwnedObject() {}
};

class RaidElementData {
 public:
  virtual ~RaidElementData();

  Controller *getController() const { return controller_; }
  ControllerId *getControllerId() const { return controllerId_; }

 protected:
  // owned: deleted by the destructor; may be null.
  RaidElementData(Controller *controller, RaidOwnedObject *owned);
  RaidElementData(const RaidElementData &) = delete;
  RaidElementData &operator=(const RaidElementData &) = delete;

 private:
  Controller *controller_;
  ControllerId *controllerId_;
  RaidOwnedObject *owned_;
};
