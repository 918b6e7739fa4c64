// Controller managers: ControllerMgmt, the process's entry point of discovery, runs the
// platform managers registered with it (WindowsControllerMgmt for controllers behind the
// miniport driver; the in-house library's manager for IT and IR3 adapters) and turns the ids
// they find into controller objects.
#pragma once

#include <cstdint>

#include "core/list.h"

class Controller;
class ControllerId;
class CtVendorDeviceId;

class ControllerMgmt {
 public:
  static ControllerMgmt *getInstance(uint8_t unused = 0);

  // The ids of all registered managers, in registration order (driver-found controllers
  // first), or null when none found any. A manager that finds nothing is dropped from the
  // registry, so a later call asks only the managers that found controllers.
  virtual ArrayList<ControllerId *> *getControllerIds();
  // The same for a part of the managers: the driver-found controllers' (every manager but the
  // library's) or the library's adapters'. The library's ids follow the others', so the two
  // parts in that order are what getControllerIds answers.
  enum class Managers { DriverFound, Library };
  ArrayList<ControllerId *> *getControllerIds(Managers part);
  // The library's adapters of one copy (type 15 IT, 16 IR3), for a command that numbers the
  // adapters only up to the one it addresses; null when the copy lists none or the library's
  // manager left the registry. Nothing leaves the registry here: the other copy may list some.
  ArrayList<ControllerId *> *getLibraryCopyIds(uint8_t type);
  // One controller per id for which one can be made (the result may be shorter, or empty);
  // null for a missing or empty id list.
  virtual ArrayList<Controller *> *getControllers(ArrayList<ControllerId *> *ids);
  // The controller of the id, made by the manager of the id's type; null when none can be.
  virtual Controller *getController(ControllerId *id);
  virtual ~ControllerMgmt();

  static void registerMgmt(ControllerMgmt *manager);
  // Takes over the entries of the list; the caller deletes the list container.
  static void addSupportedIds(ArrayList<CtVendorDeviceId *> *ids);
  static void deleteSupportedIds();
  static ArrayList<CtVendorDeviceId *> *getSupportedIds();
  static ArrayList<ControllerMgmt *> *getRegistry();

  // The manager of the in-house library's adapters (id types 15 and 16), set by that manager
  // when it is constructed; none until then.
  static void setLibraryMgmt(ControllerMgmt *manager);

 protected:
  ControllerMgmt();
};

// The number the command layer gives the first controller: 0.
uint8_t getCtrlIndexBase();

// Registers the platform managers (the driver's first); runs once.
void registerControllerMgmts();

// Empties the manager registry and lets registerControllerMgmts run again (for tests).
void resetControllerMgmts();
