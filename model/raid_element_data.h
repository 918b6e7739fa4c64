// RaidElementData: the common base of the data objects behind the RAID model's elements. It
// keeps the controller every request goes to, the controller's id (asked once, here) and an
// owned object (the element's id, or null) that is deleted with it.
#pragma once

class Controller;
class ControllerId;

// Anything a data object may own; deleted through this base.
class RaidOwnedObject {
 public:
  virtual ~RaidOwnedObject() {}
};

// The base of element ids (drive, virtual drive, array, drive-group ids).
class RaidElementId : public RaidOwnedObject {};

class RaidElementData {
 public:
  virtual ~RaidElementData();

  Controller *getController() const { return controller_; }
  ControllerId *getControllerId() const { return controllerId_; }
  // The owned object (the element's id), or null; the data object keeps it.
  RaidOwnedObject *getId() const { return owned_; }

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
