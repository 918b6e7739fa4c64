#include "dispatch/cp_controller_mgmt.h"

#include <cstdio>
#include <memory>
#include <new>

#include "access/controller.h"
#include "access/controller_id.h"
#include "access/controller_mgmt.h"
#include "access/ctrl_records.h"
#include "access/library_reads.h"
#include "cli/build_config.h"
#include "cli/cmd_tool_manager.h"
#include "cli/parsed_command.h"
#include "cli/parser_context.h"
#include "cli/token_ids.h"
#include "core/command_flags.h"
#include "core/ct_message.h"
#include "core/dispatch_output.h"
#include "core/json_writer.h"
#include "core/run_flags.h"
#include "core/run_status.h"
#include "core/status.h"
#include "dispatch/cp_controller.h"
#include "dispatch/library_link.h"
#include "dispatch/processor_sets.h"
#include "model/raid_manager.h"

namespace {

const uint32_t kOemRecordSize = 24;
const uint8_t kOemAlternateTerms = 3;
const uint8_t kUnnumbered = 255;

const char kBusyText[] = "At least one controller is busy, try after sometime";
const char kIncompleteText[] = "Incomplete configuration data received";

bool inNewSyntaxMode() { return NewSyntaxMode != 0; }

bool isLibraryType(uint8_t type) { return type == CTRL_ID_TARNLIB_IT || type == CTRL_ID_TARNLIB_IR3; }

// Numbering a command's one controller starts each library copy it reaches for a summary: a
// copy numbered past serves the command no more, and the copy of the controller found
// completes its start at once, its drive caches this command's; but for its event
// registration when the command is that controller's summary, which watches no events.
class NumberingStarts {
 public:
  NumberingStarts() : kept_(SummaryStart) {
    for (size_t i = 0; i < kCopies; ++i) before_[i] = library_reads::copyStarted(kTypes[i]);
    SummaryStart = 1;
  }
  ~NumberingStarts() { SummaryStart = kept_; }
  NumberingStarts(const NumberingStarts &) = delete;
  NumberingStarts &operator=(const NumberingStarts &) = delete;

  // A copy that was up before the numbering started is left as it stands.
  void found(Controller *controller, bool summary) const {
    const ControllerId *id = controller->getControllerId();
    if (id == nullptr) return;
    for (size_t i = 0; i < kCopies; ++i) {
      if (kTypes[i] != id->getType() || before_[i]) continue;
      if (summary) {
        library_reads::startSummaryRun(kTypes[i]);
      } else {
        library_reads::completeStart(kTypes[i]);
      }
    }
  }

 private:
  static constexpr size_t kCopies = 2;
  static constexpr uint8_t kTypes[kCopies] = {CTRL_ID_TARNLIB_IT, CTRL_ID_TARNLIB_IR3};
  uint8_t kept_;
  bool before_[kCopies] = {};
};

// "/cx show": the controller's summary.
bool asksControllerSummary(ParsedObject *command) {
  const CmdObject *object = dynamic_cast<const CmdObject *>(command);
  return object != nullptr && object->getSubTokenId() == TOKEN_CPID_CTRL_INFO &&
         namesOnlyControllers(KeyValueList(*object));
}

// First words that run without a controller when none can be found: the version query (1)
// and the help words; for all controllers also the full help.
bool needsNoController(uint16_t token, bool allControllers) {
  if (token == 1 || token == TOKEN_HELP || token == TOKEN_HELP_SHT || token == TOKEN_Q_MARK) {
    return true;
  }
  return allControllers && token == TOKEN_HELP_VWCLI;
}

uint8_t numberOf(Controller *controller) {
  ControllerId *id = controller != nullptr ? controller->getControllerId() : nullptr;
  return id != nullptr ? id->getIndex() : kUnnumbered;
}

void setNumber(Controller *controller, uint8_t number) {
  ControllerId *id = controller->getControllerId();
  if (id != nullptr) id->setIndex(number);
}

// The number of the first controller kept in a run, or the one after the last given.
uint8_t nextNumber(bool numbered, uint8_t last, Controller *controller) {
  if (!numbered) {
    return static_cast<uint8_t>(getCtrlIndexBase() + (controller->getIndexOffset() ? 1 : 0));
  }
  return static_cast<uint8_t>(last + 1);
}

// The controller's OEM record: the request's status, byte 0 in *oem.
int32_t readOemCode(Controller *controller, uint8_t *oem) {
  uint8_t record[kOemRecordSize] = {};
  const int32_t status = ctrl_records::readOem(controller, DpBuffer(record, sizeof record));
  *oem = record[0];
  return status;
}

void deleteCpControllers(ArrayList<CpController *> *list, uint16_t from = 0) {
  if (list == nullptr) return;
  for (uint16_t i = from; i < list->getCount(); ++i) delete list->get(i);
}

// Reports one controller's busy or incomplete result as the syntax mode wants it.
void reportControllerFailure(const char *text, uint8_t number) {
  if (inNewSyntaxMode()) {
    printRunStatus(-1, text, number);
  } else {
    printCtMessage(CT_MSG_TEXT, text);
  }
}

// The run ends with the next document: in JSON mode it closes the "Controllers" array, which
// the documents of the commands that will not run would otherwise leave open.
void endDocumentsWithNext() {
  if (remainingDocuments <= 1) return;
  if (remainingDocuments == expectedDocuments) {
    setDocumentCounts(1);
  } else {
    remainingDocuments = 1;
  }
}

}  // namespace

CpControllerMgmt *CpControllerMgmt::getInstance() {
  static CpControllerMgmt instance;
  return &instance;
}

namespace {

// The command manager's runs are carried out here.
int32_t runParsedCommands(ArrayList<ParsedObject *> *commands) {
  return CpControllerMgmt::getInstance()->execute(commands);
}

const CommandRunnerInstall kDispatchRunsCommands(&runParsedCommands);

}  // namespace

CpControllerMgmt::CpControllerMgmt() {
  registerCpControllers();
  controllerBusy = false;
  ControllerMgmt::getInstance();
  registerControllerMgmts();
}

CpControllerMgmt::~CpControllerMgmt() {}

void CpControllerMgmt::loadControllerIds() {
  if (controllerIds_ != nullptr) {
    while (loadLibraryIds()) {
    }
    return;
  }
  ControllerMgmt *manager = ControllerMgmt::getInstance();
  if (manager == nullptr) {
    printCtMessage(0x30001);
    return;
  }
  controllerIds_ = manager->getControllerIds();
}

void CpControllerMgmt::loadDriverFoundIds() {
  if (controllerIds_ != nullptr) return;
  ControllerMgmt *manager = ControllerMgmt::getInstance();
  if (manager == nullptr) {
    printCtMessage(0x30001);
    return;
  }
  controllerIds_ = manager->getControllerIds(ControllerMgmt::Managers::DriverFound);
  libraryStage_ = 0;
  if (controllerIds_ == nullptr) loadLibraryIds();
}

bool CpControllerMgmt::loadLibraryIds() {
  static const uint8_t kCopies[kLibraryCopies] = {CTRL_ID_TARNLIB_IT, CTRL_ID_TARNLIB_IR3};
  while (libraryStage_ < kLibraryCopies) {
    ArrayList<ControllerId *> *ids =
        ControllerMgmt::getInstance()->getLibraryCopyIds(kCopies[libraryStage_++]);
    if (ids == nullptr) continue;
    if (controllerIds_ == nullptr) {
      controllerIds_ = ids;
      return true;
    }
    for (uint16_t i = 0; i < ids->getCount(); ++i) controllerIds_->add(ids->get(i));
    delete ids;
    return true;
  }
  return false;
}

Controller *CpControllerMgmt::findController(uint8_t number) {
  if (controllers_ == nullptr) return nullptr;
  for (uint16_t i = 0; i < controllers_->getCount(); ++i) {
    Controller *controller = controllers_->get(i);
    if (controller != nullptr && numberOf(controller) == number) return controller;
  }
  return nullptr;
}

CpControllerMgmt::Verdict CpControllerMgmt::keepController(Controller *controller,
                                                          bool busyStays) {
  ControllerId *id = controller->getControllerId();
  uint8_t oem = 0;
  if (id != nullptr && isLibraryType(id->getType())) {
    // One the library could not bring up tells no OEM code: it keeps its place all the same.
    if (libraryAdapterDown(controller) != 0) return KEEP;
    if (!getLibraryAdapterOem(controller, &oem)) return STOP;
    return isBuildForVendor(oem) ? KEEP : DROP;
  }
  const int32_t status = readOemCode(controller, &oem);
  bool busy = false;
  if (status == kStatusControllerBusy) {
    controllerBusy = true;
    busy = true;
  } else if (status != 0 && status != kStatusBusyAccepted) {
    return DROP;
  }
  if (oem == kOemAlternateTerms) altTerminology = true;
  if (busy && busyStays) return KEEP;
  return isBuildForVendor(oem) ? KEEP : DROP;
}

ArrayList<CpController *> *CpControllerMgmt::getCpControllers(ParsedObject *command) {
  if (controllers_ == nullptr) {
    loadControllerIds();
    if (controllerIds_ == nullptr) return nullptr;
    ControllerMgmt *manager = ControllerMgmt::getInstance();
    ArrayList<Controller *> *answered = manager->getControllers(controllerIds_);
    if (answered == nullptr) return nullptr;
    ArrayList<Controller *> *kept = new (std::nothrow) ArrayList<Controller *>(answered->getCount());
    bool stopped = kept == nullptr;
    for (uint16_t i = 0; i < answered->getCount(); ++i) {
      Controller *controller = answered->get(i);
      if (controller == nullptr) continue;
      const Verdict verdict = stopped ? STOP : keepController(controller, true);
      if (verdict == STOP) stopped = true;
      if (verdict == KEEP) {
        kept->add(controller);
      } else {
        releaseController(controller);
      }
    }
    delete answered;
    if (stopped) {
      for (uint16_t i = 0; kept != nullptr && i < kept->getCount(); ++i) {
        releaseController(kept->get(i));
      }
      delete kept;
      return nullptr;
    }
    if (kept->getCount() == 0) {
      delete kept;
      return nullptr;
    }
    controllers_ = kept;
    uint8_t last = 0;
    for (uint16_t i = 0; i < controllers_->getCount(); ++i) {
      last = nextNumber(i > 0, last, controllers_->get(i));
      setNumber(controllers_->get(i), last);
    }
  }

  CpControllerFactory *factory = CpControllerFactory::getInstance();
  if (factory == nullptr || command == nullptr) return nullptr;
  ArrayList<CpController *> *result =
      new (std::nothrow) ArrayList<CpController *>(controllers_->getCount());
  if (result == nullptr) return nullptr;
  CmdObject *source = dynamic_cast<CmdObject *>(command);
  for (uint16_t i = 0; i < controllers_->getCount(); ++i) {
    Controller *controller = controllers_->get(i);
    // A command object is copied whole; another parsed object (the legacy version query's)
    // makes its own copy, and one that cannot is lent to every controller (its lender, the
    // run, deletes it at the end).
    ParsedObject *copy = source != nullptr ? new (std::nothrow) CmdObject(*source, 0)
                                           : command->create();
    const bool lent = copy == nullptr && source == nullptr;
    if (copy != nullptr) copy->setCtrlId(numberOf(controller));
    CpController *cp = factory->create(controller, lent ? command : copy);
    if (cp == nullptr) {
      delete copy;
      deleteCpControllers(result);
      delete result;
      return nullptr;
    }
    if (lent) cp->setOwnsCommand(false);
    result->add(cp);
  }
  return result;
}

CpController *CpControllerMgmt::getCpController(ParsedObject *command) {
  if (command == nullptr) return nullptr;
  const uint8_t wanted = command->getCtrlId();
  const bool noControllerWord = needsNoController(command->getTokenId(), false);
  if (wanted == kCtrlNumberNone) return new (std::nothrow) CpController(nullptr, command);

  Controller *found = findController(wanted);
  if (found == nullptr) {
    NumberingStarts starts;
    loadDriverFoundIds();
    if (controllerIds_ == nullptr) {
      if (noControllerWord) return new (std::nothrow) CpController(nullptr, command);
      if (!inNewSyntaxMode()) {
        std::fputs("ERROR:Could not detect controller.\n", stdout);
        printCtMessage(0x30002);
      }
      return nullptr;
    }

    // Numbering goes on after the last id that carries a number.
    uint16_t start = 0;
    bool numbered = false;
    uint8_t last = 0;
    for (uint16_t i = controllerIds_->getCount(); i > 0; --i) {
      ControllerId *id = controllerIds_->get(static_cast<uint16_t>(i - 1));
      if (id != nullptr && id->getIndex() != kUnnumbered) {
        start = i;
        numbered = true;
        last = id->getIndex();
        break;
      }
    }
    if (start >= controllerIds_->getCount() && !loadLibraryIds()) return nullptr;

    ControllerMgmt *manager = ControllerMgmt::getInstance();
    uint16_t i = start;
    // The library's adapters are numbered after the driver-found controllers: they are found
    // only when numbering runs past those, so a command for one of those starts no library.
    do {
      for (; i < controllerIds_->getCount() && found == nullptr; ++i) {
        Controller *controller = manager->getController(controllerIds_->get(i));
        if (controller == nullptr) continue;
        const Verdict verdict = keepController(controller, true);
        if (verdict != KEEP) {
          releaseController(controller);
          if (verdict == STOP) return nullptr;
          continue;
        }
        last = nextNumber(numbered, last, controller);
        numbered = true;
        setNumber(controller, last);
        if (controllers_ == nullptr) controllers_ = new (std::nothrow) ArrayList<Controller *>(4);
        if (controllers_ == nullptr) {
          releaseController(controller);
          return nullptr;
        }
        controllers_->add(controller);
        if (last == wanted) found = controller;
      }
    } while (found == nullptr && loadLibraryIds());
    if (found == nullptr) {
      if (noControllerWord) return new (std::nothrow) CpController(nullptr, command);
      if (!inNewSyntaxMode()) printCtMessage(0x30003);
      return nullptr;
    }
    starts.found(found, asksControllerSummary(command));
    noteAlternateTerms(i);
  }

  CpControllerFactory *factory = CpControllerFactory::getInstance();
  if (factory == nullptr) return nullptr;
  CpController *cp = factory->create(found, command);
  if (cp == nullptr) printCtMessage(0x30004);
  return cp;
}

void CpControllerMgmt::noteAlternateTerms(uint16_t from) {
  ControllerMgmt *manager = ControllerMgmt::getInstance();
  for (uint16_t i = from; i < controllerIds_->getCount() && !altTerminology; ++i) {
    ControllerId *id = controllerIds_->get(i);
    if (id == nullptr || isLibraryType(id->getType())) continue;
    Controller *controller = manager->getController(id);
    if (controller == nullptr) continue;
    uint8_t oem = 0;
    const int32_t status = readOemCode(controller, &oem);
    const bool answered =
        status == 0 || status == kStatusBusyAccepted || status == kStatusControllerBusy;
    if (answered && oem == kOemAlternateTerms) altTerminology = true;
    releaseController(controller);
  }
}

void CpControllerMgmt::printCtrlStatus(int32_t status, std::string text, uint8_t number) {
  json::Object block;
  if (number != kCtrlNumberAll) block["Controller"] = json::Long(number);
  block["Status"] = json::String(status != 0 ? "Failure" : "Success");
  if (status != 0) block["ErrCd"] = json::Long(status < 0 ? 1000 - status : status);
  block["Description"] = json::String(text.empty() ? std::string("None") : text);
  json::Object document;
  document[json::kCommandStatus] = block;
  printDocument(document);
}

void CpControllerMgmt::releaseControllers() {
  if (controllers_ != nullptr) {
    for (uint16_t i = 0; i < controllers_->getCount(); ++i) releaseController(controllers_->get(i));
    delete controllers_;
    controllers_ = nullptr;
  }
  if (controllerIds_ != nullptr) {
    for (uint16_t i = 0; i < controllerIds_->getCount(); ++i) delete controllerIds_->get(i);
    delete controllerIds_;
    controllerIds_ = nullptr;
  }
  libraryStage_ = kLibraryCopies;
}

// The command-layer controllers of one command, into *list. RUN: run them; NEXT: the command
// was reported (or needs nothing) and the next one follows; END: the run ends with *status.
CpControllerMgmt::Step CpControllerMgmt::controllersFor(ParsedObject *command,
                                                        ArrayList<ParsedObject *> &retired,
                                                        ArrayList<CpController *> **list,
                                                        int32_t *status) {
  const uint8_t number = command->getCtrlId();
  if (number == kCtrlNumberAll) {
    *list = getCpControllers(command);
    if (*list != nullptr) {
      retired.add(command);  // each controller holds its own copy
    } else if (needsNoController(command->getTokenId(), true)) {
      *list = new (std::nothrow) ArrayList<CpController *>(1);
      CpController *cp = *list != nullptr ? new (std::nothrow) CpController(nullptr, command) : nullptr;
      if (cp == nullptr) {
        delete *list;
        *list = nullptr;
        delete command;
        *status = -1;
        return END;
      }
      (*list)->add(cp);
    } else {
      delete command;
      if (inNewSyntaxMode()) {
        printRunStatus(-1, "No Controller found", kCtrlNumberAll);
        noteFailure(-1);
        return NEXT;
      }
      *status = -1;
      return END;
    }
    setDocumentCounts((*list)->getCount());
    return RUN;
  }

  CpController *cp = getCpController(command);
  if (cp == nullptr) {
    delete command;
    if (!controllerBusy) {
      if (inNewSyntaxMode()) {
        char text[64];
        std::snprintf(text, sizeof text, "Controller %d not found", number);
        printRunStatus(-1, text, number);
        noteFailure(-1);
        return NEXT;
      }
      printCtMessage(0x30005);
      *status = -1;
      return END;
    }
  }
  *list = new (std::nothrow) ArrayList<CpController *>(1);
  if (*list == nullptr) {
    delete cp;
    *status = -1;
    return END;
  }
  (*list)->add(cp);
  return RUN;
}

// Processes each command-layer controller of the list; unfinished ones go to pending. False
// when a legacy-mode failure ends the command loop.
bool CpControllerMgmt::runControllers(ArrayList<CpController *> *list, uint8_t number,
                                      ArrayList<CpController *> &pending, int32_t *status) {
  uint8_t lastNumber = kCtrlNumberNone;
  bool goOn = true;
  for (uint16_t j = 0; j < list->getCount() && goOn; ++j) {
    CpController *cp = list->get(j);
    if (cp == nullptr) continue;
    bool library = false;
    Controller *device = cp->getController();
    if (device != nullptr && device->getControllerId() != nullptr) {
      lastNumber = device->getControllerId()->getIndex();
      library = isLibraryType(device->getControllerId()->getType());
    }
    registerAppVersionCp();
    if (library) {
      registerITProcessorSet();
    } else {
      registerRaidProcessorSet();
    }

    const uint32_t down = library ? libraryAdapterDown(device) : 0;
    if (down != 0) {
      printRunStatus(static_cast<int32_t>(down), libraryAdapterDownText(down), lastNumber);
      *status = static_cast<int32_t>(down);
    } else {
      *status = cp->process();
    }
    noteFailure(*status);
    if (*status == 0) {
      if (cp->isComplete()) {
        delete cp;
      } else {
        pending.add(cp);
      }
    } else if (*status == kStatusControllerBusy || *status == -1) {
      reportControllerFailure(*status == kStatusControllerBusy ? kBusyText : kIncompleteText, number);
      delete cp;
      if (!inNewSyntaxMode()) {
        *status = -1;
        goOn = false;
      }
    } else {
      delete cp;
      goOn = inNewSyntaxMode();
    }
    // Controllers not processed when the list is left are not lost.
    if (!goOn) deleteCpControllers(list, static_cast<uint16_t>(j + 1));
  }
  std::fputs("\n", stdout);
  if (*status == kStatusUnsupported) {
    const uint8_t shown = list->getCount() <= 1 ? lastNumber : 0;
    if (shown != kCtrlNumberNone) printCtrlStatus(-1, "Un-supported command", shown);
  }
  return goOn;
}

int32_t CpControllerMgmt::execute(ArrayList<ParsedObject *> *commands) {
  if (commands == nullptr) return 0;
  int32_t status = 0;
  bool busyEnd = false;
  firstFailure_ = 0;
  ArrayList<CpController *> pending(4);
  // Commands copied for every controller, or lent to controllers that had no copy; deleted
  // once no command-layer controller of the run can read them any more.
  ArrayList<ParsedObject *> retired(4);
  setDocumentCounts(commands->getCount());

  uint16_t next = 0;
  while (next < commands->getCount()) {
    ParsedObject *command = commands->get(next++);
    if (command == nullptr) continue;
    ArrayList<CpController *> *list = nullptr;
    const Step step = controllersFor(command, retired, &list, &status);
    if (step == NEXT) continue;
    if (step == END) break;

    if (controllerBusy) {
      endDocumentsWithNext();
      reportControllerFailure(kBusyText, kCtrlNumberNone);
      deleteCpControllers(list);
      delete list;
      status = -1;
      busyEnd = true;
      break;
    }
    const bool goOn = runControllers(list, command->getCtrlId(), pending, &status);
    delete list;
    if (!goOn) break;
  }
  noteFailure(status);
  // Commands never reached (a legacy failure ends the loop) still belong to the run.
  while (next < commands->getCount()) delete commands->get(next++);
  delete commands;

  // The driver loop: processors that report themselves unfinished run again.
  bool allComplete = busyEnd;
  while (status == 0 && pending.getCount() > 0 && !allComplete) {
    allComplete = true;
    for (uint16_t i = 0; i < pending.getCount() && status == 0; ++i) {
      CpController *cp = pending.get(i);
      if (cp->isComplete()) continue;
      allComplete = false;
      status = cp->process();
      noteFailure(status);
    }
  }

  // The library copies are shut down and everything is released on every road out, also when
  // a copy fails to shut down or a controller was busy.
  const uint32_t libraryStatus = exitLibraries();
  deleteCpControllers(&pending);
  RaidManager::deleteInstances();
  releaseControllers();
  for (uint16_t i = 0; i < retired.getCount(); ++i) delete retired.get(i);

  // One selected controller's failure fails the run, whichever controller came last.
  noteFailure(static_cast<int32_t>(libraryStatus));
  return firstFailure_;
}
