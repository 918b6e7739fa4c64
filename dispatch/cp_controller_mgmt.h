// CpControllerMgmt carries out the parsed commands of one run. For each command it finds the
// controllers the command names, numbers them as the user sees them (controller 0, 1, ...),
// keeps those this build serves, wraps each in a command-layer controller, registers the
// processor sets and lets each command-layer controller process the command. It reports the
// failures that belong to the run (no controller, an absent controller number, a busy
// controller, incomplete configuration data), re-runs processors that report themselves
// unfinished, and on the way out shuts the library copies down and deletes the command-layer
// controllers, the RAID managers, the controllers and their ids.
#pragma once

#include <cstdint>
#include <string>

#include "core/list.h"

class Controller;
class ControllerId;
class CpController;
class ParsedObject;

// Controller numbers of a parsed command besides 0 to 250.
const uint8_t kCtrlNumberAll = 252;
const uint8_t kCtrlNumberNone = 255;

class CpControllerMgmt {
 public:
  static CpControllerMgmt *getInstance();

  // Runs the commands in list order and tidies up; takes the list and its commands. The run
  // status is the first failure's, in the order the run reports them: a command-layer
  // controller's non-zero status (the driver loop's included), -1 for a controller that is
  // absent or busy or a legacy-mode failure, the library's status when its shut-down fails.
  // 0 only when every selected controller succeeded, and for an empty list.
  int32_t execute(ArrayList<ParsedObject *> *commands);

  // Command-layer controllers for every served controller, each with its own copy of the
  // command (which stays the caller's); null when there is none. A controller that answers
  // busy stays, so that the run reports it.
  ArrayList<CpController *> *getCpControllers(ParsedObject *command);
  // The command-layer controller of the one controller the command names, holding the
  // command; null when there is none (the command stays the caller's).
  CpController *getCpController(ParsedObject *command);
  // Fills the controller-id list once (and adds the library's adapters when they still
  // wait, below).
  void loadControllerIds();
  // The first served controller whose id carries the number.
  Controller *findController(uint8_t number);
  // Prints {"Command Status": {"Controller" (not for 252), "Status", "ErrCd" (1000 - status
  // when negative; only on failure), "Description" (or "None")}}.
  void printCtrlStatus(int32_t status, std::string text, uint8_t number);

  virtual ~CpControllerMgmt();

 private:
  CpControllerMgmt();
  CpControllerMgmt(const CpControllerMgmt &) = delete;
  CpControllerMgmt &operator=(const CpControllerMgmt &) = delete;

  enum Verdict { KEEP, DROP, STOP };
  Verdict keepController(Controller *controller, bool busyStays);
  // The alternate terminology is the run's whatever the port order: a command that names one
  // controller also reads the OEM code of the driver-found controllers after it (from the
  // id at `from`), which stay unnumbered and are let go again.
  void noteAlternateTerms(uint16_t from);
  enum Step { RUN, NEXT, END };
  Step controllersFor(ParsedObject *command, ArrayList<ParsedObject *> &retired,
                      ArrayList<CpController *> **list, int32_t *status);
  bool runControllers(ArrayList<CpController *> *list, uint8_t number,
                      ArrayList<CpController *> &pending, int32_t *status);
  void releaseControllers();
  // The driver-found controllers' ids, when there is no id list yet; the library's adapters
  // wait (loadLibraryIds) unless nothing was found through the driver.
  void loadDriverFoundIds();
  // Adds the ids of the next library copy whose adapters wait (the IT copy's, then the IR3
  // copy's: the order they are numbered in, so that a command for an IT adapter starts no IR3
  // copy): false when none waits, or no waiting copy lists any.
  bool loadLibraryIds();

  ArrayList<ControllerId *> *controllerIds_ = nullptr;
  ArrayList<Controller *> *controllers_ = nullptr;
  // The next library copy to ask (kLibraryCopies: none waits).
  uint8_t libraryStage_ = kLibraryCopies;
  static constexpr uint8_t kLibraryCopies = 2;
  // Keeps the run's first failure; 0 while everything succeeded.
  void noteFailure(int32_t status) {
    if (firstFailure_ == 0) firstFailure_ = status;
  }
  int32_t firstFailure_ = 0;
};
