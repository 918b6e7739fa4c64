// The controller classes. Three independent traits, one class of each combined in a concrete
// class: who made it (OemController: QenController, TlItController), which protocol it speaks
// (ProtocolController: SasController) and what RAID capability it has (RaidBaseController:
// HwrController). Controller is a virtual base throughout; every constructor appends its
// class's type id to the object's type list, so the list names the whole class chain.
//
// Objects ever made: QenSasHwrController (every driver-found controller) and TlItController
// (adapters of the in-house library).
#pragma once

#include <cstdint>
#include <string>

#include "access/controller.h"
#include "access/controller_detect.h"
#include "core/list.h"

// One supported PCI id (vendor, device).
class CtVendorDeviceId {
 public:
  CtVendorDeviceId(uint32_t vendor, uint32_t device) : vendor(vendor), device(device) {}
  virtual ~CtVendorDeviceId();
  uint32_t vendor;
  uint32_t device;
};

class OemController : public virtual Controller {
 public:
  static constexpr uint16_t kTypeId = 1;
  explicit OemController(ControllerId *id);
  ~OemController() override;
  virtual uint16_t getCommonTypeId(ControllerTypeList *list) = 0;
};

class ProtocolController : public virtual Controller {
 public:
  static constexpr uint16_t kTypeId = 2;
  explicit ProtocolController(ControllerId *id);
  ~ProtocolController() override;
  virtual uint16_t getCommonTypeId(ControllerTypeList *list) = 0;
};

class RaidBaseController : public virtual Controller {
 public:
  static constexpr uint16_t kTypeId = 10;
  explicit RaidBaseController(ControllerId *id);
  ~RaidBaseController() override;
  virtual uint16_t getCommonTypeId(ControllerTypeList *list) = 0;
};

class QenController : public OemController {
 public:
  static constexpr uint16_t kTypeId = 4;
  explicit QenController(ControllerId *id);
  ~QenController() override;
  bool getIndexOffset() const override { return false; }
  std::string &getVendorName(std::string &name) const override;

  static uint16_t detect(CddpData *data);
  static void addDetectMethod(const ControllerDetectFunctor &method);
};

class TlItController : public OemController {
 public:
  static constexpr uint16_t kTypeId = 15;
  explicit TlItController(ControllerId *id);
  ~TlItController() override;
  uint32_t getTypeId() const override { return kTypeId; }
  const char *getDisplayName() const override;
  bool getIndexOffset() const override { return false; }
  std::string &getVendorName(std::string &name) const override;
  uint16_t getCommonTypeId(ControllerTypeList *) override { return 0; }

  static Controller *create(ControllerId *id);
  static uint16_t detect(CddpData *data);
  static void addDetectMethod(const ControllerDetectFunctor &method);
};

class SasController : public ProtocolController {
 public:
  static constexpr uint16_t kTypeId = 5;
  explicit SasController(ControllerId *id);
  ~SasController() override;
};

class HwrController : public RaidBaseController {
 public:
  static constexpr uint16_t kTypeId = 11;
  explicit HwrController(ControllerId *id);
  ~HwrController() override;
};

// The firmware-frame RAID controllers of the family.
class QenSasHwrController : public QenController, public SasController, public HwrController {
 public:
  static constexpr uint16_t kTypeId = 7;
  explicit QenSasHwrController(ControllerId *id);
  ~QenSasHwrController() override;
  uint32_t getTypeId() const override { return kTypeId; }
  const char *getDisplayName() const override;
  // The last entry of this object's type list that the given list also holds; 255 for none.
  uint16_t getCommonTypeId(ControllerTypeList *list) override;

  static Controller *create(ControllerId *id);
  static uint16_t detect(CddpData *data);
  static void addDetectMethod(const ControllerDetectFunctor &method);
  static ArrayList<CtVendorDeviceId *> *getSupportedIds();
};

// Registered for the IT adapters, but the library manager makes TlItController objects.
class ITSasHwrController : public TlItController, public SasController, public HwrController {
 public:
  static constexpr uint16_t kTypeId = 15;
  explicit ITSasHwrController(ControllerId *id);
  ~ITSasHwrController() override;
  uint32_t getTypeId() const override { return kTypeId; }
  const char *getDisplayName() const override;
  uint16_t getCommonTypeId(ControllerTypeList *list) override;

  static Controller *create(ControllerId *id);
  static uint16_t detect(CddpData *data);
  static void addDetectMethod(const ControllerDetectFunctor &method);
  static ArrayList<CtVendorDeviceId *> *getSupportedIds();
};

// Registers the classes' detect methods, supported PCI ids and creators; run once by the
// first ControllerMgmt constructed.
void registerControllerClasses();
