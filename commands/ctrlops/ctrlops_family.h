// The shape shared by the processors of a family: each member is a class of its own, derived
// from the family's base, whose process runs the base's run with the member's description.
//
//   KORB_CTRLOPS_CP_CLASS(RestartCp, CtrlActionCp);                          // header
//   KORB_CTRLOPS_CP_MEMBERS(RestartCp, TOKEN_CPID_CTRL_RESTART, kKinds, kRestart)  // source
#pragma once

#include <cstdint>
#include <new>

#include "core/list.h"
#include "dispatch/cp_registration.h"

class CmdObject;
class CpController;

#define KORB_CTRLOPS_CP_CLASS(Name, Base)                                                  \
  class Name : public Base {                                                               \
   public:                                                                                 \
    explicit Name(uint16_t kind);                                                          \
    ~Name() override {}                                                                    \
    /* a new processor for the family's kinds, else null */                                \
    static Name *create(uint16_t kind);                                                    \
    /* the member's command-processor id; the caller deletes the list */                   \
    static ArrayList<unsigned short> *getSubTokenIdList();                                 \
    int32_t process(CpController *controller, CmdObject *command) override;                \
  }

#define KORB_CTRLOPS_CP_MEMBERS(Name, cpid, kinds, description)                              \
  Name::Name(uint16_t) {}                                                                     \
  Name *Name::create(uint16_t kind) {                                                         \
    if (!isAcceptedKind(kinds, kind)) return nullptr;                                         \
    return new (std::nothrow) Name(kind);                                                     \
  }                                                                                           \
  ArrayList<unsigned short> *Name::getSubTokenIdList() {                                      \
    const uint16_t ids[] = {cpid};                                                            \
    return makeIdList(ids, 1);                                                                \
  }                                                                                           \
  int32_t Name::process(CpController *controller, CmdObject *command) {                       \
    return run(controller, command, description);                                             \
  }
