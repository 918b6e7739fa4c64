// Command-layer controllers. A CpController is one controller as the command layer sees it
// for one command: the discovered Controller (none for a command that addresses no
// controller), the parsed command for it, and the root processor that carries the command
// out. Its process is the gate every command passes for a controller: the controller answers,
// its RAID model is rebuilt, its OEM code picks the object words, firmware and application
// are compatible; then the command's first word is looked up in the root registry.
//
// Classes: only CpController itself (no controller), QenSasHwrCpController (kind 7, the
// firmware-frame RAID controllers) and ITCpController (kind 15, the in-house library's IT and
// IR3 adapters) are ever made; the others are abstract traits shared through virtual bases.
#pragma once

#include <cstdint>

#include "core/functor.h"

class CmdObject;
class CommandProcessor;
class Controller;
class ParsedObject;
class Resource;

// The kinds CpController::getType answers; processor creators see 0, 7 and 15. The library's
// processors accept its two copies' kinds, IT and IR3; the IR3 copy's adapters are served
// through ITCpController and so answer CP_KIND_IT.
enum CpControllerKind : uint16_t {
  CP_KIND_NO_CONTROLLER = 0,
  CP_KIND_OEM = 1,
  CP_KIND_PROTOCOL = 2,
  CP_KIND_QEN = 4,
  CP_KIND_SAS = 5,
  CP_KIND_QEN_SAS_HWR = 7,
  CP_KIND_RAID = 10,
  CP_KIND_HWR = 11,
  CP_KIND_IT = 15,
  CP_KIND_IR3 = 16,
};

// The object-word resource selected by the controller processed last; every processor takes
// the words "VD", "Drive Group" (or their alternates) from it. Starts as the resource's
// default selection.
extern Resource *currentResource;

class CpController {
 public:
  // Takes ownership of the command (null is allowed: nothing is then read of it).
  CpController(Controller *controller, ParsedObject *command);
  CpController(const CpController &) = delete;
  CpController &operator=(const CpController &) = delete;

  virtual uint16_t getType();
  // Runs the command on the controller: the processor's status, 250 when the controller
  // information cannot be read, -1 for a failure of the controller checks.
  virtual int32_t process();
  virtual Controller *getController();
  // Deletes the command and the processor; the controller is left as it is.
  virtual ~CpController();

  // True when no processor was made, else the processor's completion predicate.
  bool isComplete();

  ParsedObject *getParsedObject() const { return command_; }
  // The command when it is a current-syntax command object, else null.
  CmdObject *getCommand() const;
  // The controller number the command names.
  uint8_t getCommandCtrlId() const;
  // A command lent to several command-layer controllers (one that cannot be copied) is
  // deleted by its lender, not here.
  void setOwnsCommand(bool owns) { ownsCommand_ = owns; }

 private:
  int32_t runControllerChecks();

  Controller *controller_;
  ParsedObject *command_;
  CommandProcessor *processor_ = nullptr;
  bool ownsCommand_ = true;
  int32_t held_ = 0;  // the status of the last check that does not stop the command
};

class OemCpController : public virtual CpController {
 public:
  uint16_t getType() override { return CP_KIND_OEM; }
  ~OemCpController() override = 0;

 protected:
  OemCpController() : CpController(nullptr, nullptr) {}
};

class ProtocolCpController : public virtual CpController {
 public:
  uint16_t getType() override { return CP_KIND_PROTOCOL; }
  ~ProtocolCpController() override = 0;

 protected:
  ProtocolCpController() : CpController(nullptr, nullptr) {}
};

class RAIDCpController : public virtual CpController {
 public:
  uint16_t getType() override { return CP_KIND_RAID; }
  ~RAIDCpController() override = 0;

 protected:
  RAIDCpController() : CpController(nullptr, nullptr) {}
};

class QenCpController : public OemCpController {
 public:
  uint16_t getType() override { return CP_KIND_QEN; }
  ~QenCpController() override = 0;

 protected:
  QenCpController() : CpController(nullptr, nullptr) {}
};

class SasCpController : public ProtocolCpController {
 public:
  uint16_t getType() override { return CP_KIND_SAS; }
  ~SasCpController() override = 0;

 protected:
  SasCpController() : CpController(nullptr, nullptr) {}
};

class HwrCpController : public RAIDCpController {
 public:
  uint16_t getType() override { return CP_KIND_HWR; }
  ~HwrCpController() override = 0;

 protected:
  HwrCpController() : CpController(nullptr, nullptr) {}
};

class QenSasHwrCpController : public QenCpController, public SasCpController,
                              public HwrCpController {
 public:
  static const uint16_t kControllerTypeId = 7;

  QenSasHwrCpController(Controller *controller, ParsedObject *command)
      : CpController(controller, command) {}
  uint16_t getType() override { return CP_KIND_QEN_SAS_HWR; }
  ~QenSasHwrCpController() override {}

  // A new object, as its CpController part; null when memory runs out.
  static CpController *create(Controller *controller, ParsedObject *command);
};

class ITCpController : public QenCpController {
 public:
  static const uint16_t kControllerTypeId = 15;

  ITCpController(Controller *controller, ParsedObject *command)
      : CpController(controller, command) {}
  uint16_t getType() override { return CP_KIND_IT; }
  ~ITCpController() override {}

  static CpController *create(Controller *controller, ParsedObject *command);
};

typedef CBFunctor2wRet<Controller *, ParsedObject *, CpController *> CpControllerCreator;

// One creator per controller type id (0 to 31).
class CpControllerFactory {
 public:
  static const uint16_t kSlots = 32;

  static CpControllerFactory *getInstance();

  // Copies the creator into the slot of the type id; an id of 32 or more is ignored.
  virtual void registerCreator(uint16_t typeId, const CpControllerCreator &creator);
  // The command-layer controller of the controller's class, or null when its type id has no
  // creator. The command is handed to it.
  virtual CpController *create(Controller *controller, ParsedObject *command);
  virtual ~CpControllerFactory() {}

 private:
  CpControllerFactory() {}
  CpControllerCreator slots_[kSlots];
};

// Constructing one registers T::create at T's controller type id.
template <class T>
class CpControllerRegistration {
 public:
  CpControllerRegistration() {
    CpControllerFactory::getInstance()->registerCreator(
        T::kControllerTypeId, makeFunctor(static_cast<CpControllerCreator *>(nullptr), &T::create));
  }
  virtual ~CpControllerRegistration() {}
};

// Registers the two command-layer controller classes, once per process.
void registerCpControllers();
