// The two registries of command-processor creators. The root registry (CpRegistry) is keyed
// by a command's first word and finds the root processor (or the version processor); the sub
// registry (CpSubRegistry) is keyed by the command-processor id (Cpid) and finds the processor
// that carries the command out for the controller's kind. Both are filled at run time by the
// processor sets (dispatch/processor_sets.h); entries are only ever appended.
#pragma once

#include <cstdint>
#include <vector>

#include "core/functor.h"

class CommandProcessor;
class CpController;
class CmdObject;
class ParsedObject;

// A creator: the controller kind (0, 7 or 15) to a new processor, or null when the class
// does not serve that kind.
typedef CBFunctor1wRet<uint16_t, CommandProcessor *> CpCreator;

// Ids of both registries run from 0 to 254.
const uint16_t MAX_FIRST_OPTION_TOKENS = 255;

// One entry per id, each with up to MaxCreators creators in registration order.
template <uint8_t MaxCreators>
class CpCreatorTable {
 public:
  static const uint8_t kMaxCreators = MaxCreators;

  // Appends the creator under the id; a full entry or an id out of range is reported through
  // the coded-message printer and nothing is stored.
  void registerCreator(uint16_t id, const CpCreator &creator);
  uint8_t getCount(uint16_t id) const {
    return id < MAX_FIRST_OPTION_TOKENS ? static_cast<uint8_t>(entries_[id].size()) : 0;
  }
  // Empties every entry (tests).
  void reset();

 protected:
  CpCreatorTable() {}
  // The first processor that a creator of the id answers for the kind asked by kindOf
  // (asked anew for each creator).
  template <class KindOf>
  CommandProcessor *createFor(uint16_t id, KindOf kindOf) const {
    if (id >= MAX_FIRST_OPTION_TOKENS) return nullptr;
    for (const CpCreator &creator : entries_[id]) {
      CommandProcessor *processor = creator(kindOf());
      if (processor != nullptr) return processor;
    }
    return nullptr;
  }

 private:
  // Each id's creators, grown as they register: most ids have none, and a table of every
  // id's full room would be pages the process writes at start and never reads.
  std::vector<CpCreator> entries_[MAX_FIRST_OPTION_TOKENS];
};

class CpRegistry : public CpCreatorTable<20> {
 public:
  static CpRegistry *getInstance();
  // The processor for the command's first word; its creators are asked for kind 0.
  CommandProcessor *create(CpController *controller, ParsedObject *command);

 private:
  CpRegistry() {}
};

// A processor class that carries some of its commands out without the controller's RAID
// snapshot (an event listing, a log, a dump) says which: true for a command it needs none for.
typedef bool (*SnapshotFreeTest)(CmdObject *command);

class CpSubRegistry : public CpCreatorTable<4> {
 public:
  static CpSubRegistry *getInstance();
  // The processor for the command's Cpid and the kind of the command-layer controller.
  CommandProcessor *create(CpController *controller, CmdObject *command);
  // True when no creator is registered under the id.
  bool isEmpty(uint16_t cpid) const { return getCount(cpid) == 0; }

  // Notes how a class registered under the id treats the snapshot: null when it needs one for
  // every command.
  void noteSnapshotTest(uint16_t id, SnapshotFreeTest test);
  // Whether the command's processor needs the RAID snapshot: true unless every class
  // registered under its Cpid gave one test, the same, and it answers true.
  bool needsSnapshot(CmdObject *command) const;
  void reset();

 private:
  CpSubRegistry() {}
  struct SnapshotRule {
    bool needed = false;  // a class needs the snapshot for every command
    SnapshotFreeTest test = nullptr;
  };
  SnapshotRule snapshotRules_[MAX_FIRST_OPTION_TOKENS];
};
