/*
 * Keeps the registry of controller managers and combines what they find into one list of ids, then
 * sends each id back to the right manager to get its controller. The state is shared by all
 * managers through the globals below. Controller classes are registered when the first manager is
 * constructed, and the managers themselves by registerControllerMgmts, which must run before ids
 * are asked for.
 */
#include "access/controller_mgmt.h"

#include <new>

#include "access/controller.h"
#include "access/controller_classes.h"
#include "access/controller_id.h"
#include "access/controller_registration.h"
#include "access/tl_it_controller_mgmt.h"
#include "access/windows_controller_mgmt.h"

namespace {

// The registry does not own its managers: entries are removed but not deleted here.
ArrayList<ControllerMgmt *> *g_registry = nullptr;
ArrayList<CtVendorDeviceId *> *g_supportedIds = nullptr;
bool g_classesRegistered = false;
bool g_mgmtsRegistered = false;
ControllerMgmt *g_libraryMgmt = nullptr;

} // namespace

ControllerMgmt *ControllerMgmt::getInstance(uint8_t) {
  static ControllerMgmt instance;
  return &instance;
}

ControllerMgmt::ControllerMgmt() {
  // The constructor also runs as the base part of each derived manager, so the flag keeps the
  // classes from being registered again.
  if (!g_classesRegistered) {
    registerControllerClasses();
    g_classesRegistered = true;
  }
}

// The supported ids are shared, so the first manager destroyed frees them for all; the pointer is
// then null and later destructors do nothing.
ControllerMgmt::~ControllerMgmt() { deleteSupportedIds(); }

void ControllerMgmt::registerMgmt(ControllerMgmt *manager) {
  if (g_registry == nullptr) {
    g_registry = new (std::nothrow) ArrayList<ControllerMgmt *>(5);
  }
  if (g_registry != nullptr) {
    g_registry->add(manager);
  }
}

void ControllerMgmt::addSupportedIds(ArrayList<CtVendorDeviceId *> *ids) {
  if (ids == nullptr) {
    return;
  }
  if (g_supportedIds == nullptr) {
    g_supportedIds = new (std::nothrow) ArrayList<CtVendorDeviceId *>(4);
  }
  for (uint16_t i = 0; i < ids->getCount(); ++i) {
    if (g_supportedIds != nullptr) {
      g_supportedIds->add(ids->get(i));
    } else {
      // Ownership of the ids passes to this function in either case, so without a list to hold
      // them they are deleted. The list object passed in stays with the caller.
      delete ids->get(i);
    }
  }
}

void ControllerMgmt::deleteSupportedIds() {
  if (g_supportedIds == nullptr) {
    return;
  }
  for (uint16_t i = 0; i < g_supportedIds->getCount(); ++i) {
    delete g_supportedIds->get(i);
  }
  delete g_supportedIds;
  g_supportedIds = nullptr;
}

ArrayList<CtVendorDeviceId *> *ControllerMgmt::getSupportedIds() { return g_supportedIds; }

ArrayList<ControllerMgmt *> *ControllerMgmt::getRegistry() { return g_registry; }

void ControllerMgmt::setLibraryMgmt(ControllerMgmt *manager) { g_libraryMgmt = manager; }

namespace {

// The ids of the registered managers that `asked` takes, in registration order; a manager
// that finds nothing leaves the registry.
template <class Asked> ArrayList<ControllerId *> *idsOf(Asked asked) {
  ArrayList<ControllerId *> *result = new (std::nothrow) ArrayList<ControllerId *>(4);
  if (result == nullptr || g_registry == nullptr) {
    delete result;
    return nullptr;
  }
  // Positions of managers that found nothing. They are removed after the loop, because removing
  // one during it would shift the next manager into its place and skip it.
  ArrayList<uint16_t> empty(4);
  for (uint16_t i = 0; i < g_registry->getCount(); ++i) {
    // A manager that is not asked keeps its place in the registry, whatever it would have found.
    if (!asked(g_registry->get(i))) continue;
    ArrayList<ControllerId *> *ids = g_registry->get(i)->getControllerIds();
    // Only a null answer removes a manager, and later calls no longer ask it until it is
    // registered again. An empty list would keep it.
    if (ids == nullptr) {
      empty.add(i);
      continue;
    }
    for (uint16_t j = 0; j < ids->getCount(); ++j) {
      result->add(ids->get(j));
    }
    // The id pointers now belong to the result, so only the list that carried them is deleted.
    delete ids;
  }
  // From the highest position down, so that the positions still to remove stay valid.
  for (int k = empty.getCount() - 1; k >= 0; --k) {
    g_registry->remove(empty.get(static_cast<uint16_t>(k)));
  }
  if (result->getCount() == 0) {
    delete result;
    return nullptr;
  }
  return result;
}

} // namespace

ArrayList<ControllerId *> *ControllerMgmt::getControllerIds() {
  return idsOf([](ControllerMgmt *) { return true; });
}

ArrayList<ControllerId *> *ControllerMgmt::getControllerIds(Managers part) {
  const bool library = part == Managers::Library;
  return idsOf([library](ControllerMgmt *m) {
    // Either test is enough, so a manager given to setLibraryMgmt counts as the library's even if
    // it is of another class.
    const bool libraryMgmt = m == g_libraryMgmt || dynamic_cast<TlItControllerMgmt *>(m) != nullptr;
    return libraryMgmt == library;
  });
}

ArrayList<ControllerId *> *ControllerMgmt::getLibraryCopyIds(uint8_t type) {
  for (uint16_t i = 0; g_registry != nullptr && i < g_registry->getCount(); ++i) {
    if (TlItControllerMgmt *library = dynamic_cast<TlItControllerMgmt *>(g_registry->get(i))) {
      return library->getCopyIds(type);
    }
  }
  return nullptr;
}

// An id that yields no controller is left out, so positions in the two lists may differ: if the
// second of three ids fails, the third id's controller is at index 1. The result can be empty
// without being null. The ids stay with the caller.
ArrayList<Controller *> *ControllerMgmt::getControllers(ArrayList<ControllerId *> *ids) {
  if (ids == nullptr || ids->getCount() == 0) {
    return nullptr;
  }
  ArrayList<Controller *> *controllers = new (std::nothrow) ArrayList<Controller *>(ids->getCount());
  if (controllers == nullptr) {
    return nullptr;
  }
  for (uint16_t i = 0; i < ids->getCount(); ++i) {
    Controller *c = getController(ids->get(i));
    if (c != nullptr) {
      controllers->add(c);
    }
  }
  return controllers;
}

Controller *ControllerMgmt::getController(ControllerId *id) {
  if (id == nullptr) {
    return nullptr;
  }
  // Types 15 and 16 go to the library manager, and every other type goes to the Windows manager.
  // Until setLibraryMgmt has been called, library ids give null.
  bool library = id->getType() == CTRL_ID_TARNLIB_IT || id->getType() == CTRL_ID_TARNLIB_IR3;
  ControllerMgmt *manager = library ? g_libraryMgmt : WindowsControllerMgmt::getInstance();
  return manager != nullptr ? manager->getController(id) : nullptr;
}

uint8_t getCtrlIndexBase() { return 0; }

void registerControllerMgmts() {
  if (g_mgmtsRegistered) {
    return;
  }
  // Set before the registrations, so a call made while they run returns at once.
  g_mgmtsRegistered = true;
  { ControllerMgmtRegistration<WindowsControllerMgmt> r; }
  // The in-house library's manager (IT and IR3 adapters) registers second, so that its ids
  // follow the driver-found ones.
  { ControllerMgmtRegistration<TlItControllerMgmt> r; }
}

// Lets registerControllerMgmts fill the registry again, including managers dropped for finding
// nothing. The empty registry list is kept for reuse, and the class registrations, supported ids
// and library manager stay as they are.
void resetControllerMgmts() {
  g_mgmtsRegistered = false;
  while (g_registry != nullptr && g_registry->getCount() > 0) {
    g_registry->remove(static_cast<uint16_t>(g_registry->getCount() - 1));
  }
}
