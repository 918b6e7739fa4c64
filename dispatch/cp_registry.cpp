/*
 * Stores processor creators by id and later turns a parsed command into a processor by trying that
 * id's creators in registration order until one answers non-null. Registration must therefore come
 * before lookup. The sub registry also keeps a per-id snapshot rule, which starts out as "needed".
 */
#include "dispatch/cp_registry.h"

#include <cstdio>
#include <new>

#include "cli/parsed_command.h"
#include "core/ct_message.h"
#include "core/list.h"
#include "dispatch/cp_controller.h"
#include "dispatch/cp_registration.h"

template <uint8_t MaxCreators>
void CpCreatorTable<MaxCreators>::registerCreator(uint16_t id, const CpCreator &creator) {
  if (id >= MAX_FIRST_OPTION_TOKENS) {
    printCtText("TokenID %d exceeded MAX_FIRST_OPTION_TOKENS\n", id);
    return;
  }
  std::vector<CpCreator> &entry = entries_[id];
  // With MaxCreators 4, a fifth creator is reported and dropped; the first four stay.
  if (entry.size() >= MaxCreators) {
    printCtText("Count %d exceeded for token id %d\n", MaxCreators, id);
    return;
  }
  entry.push_back(creator);
}

template <uint8_t MaxCreators>
void CpCreatorTable<MaxCreators>::reset() {
  for (std::vector<CpCreator> &entry : entries_) entry.clear();
}

// The member templates are defined in this source file, so a table of another size needs its own
// instantiation here.
template class CpCreatorTable<20>;
template class CpCreatorTable<4>;

CpRegistry *CpRegistry::getInstance() {
  static CpRegistry registry;
  return &registry;
}

CommandProcessor *CpRegistry::create(CpController *, ParsedObject *command) {
  if (command == nullptr) return nullptr;
  return createFor(command->getTokenId(), [] { return static_cast<uint16_t>(0); });
}

CpSubRegistry *CpSubRegistry::getInstance() {
  static CpSubRegistry registry;
  return &registry;
}

CommandProcessor *CpSubRegistry::create(CpController *controller, CmdObject *command) {
  if (command == nullptr) return nullptr;
  // The kind is read inside the lambda, so an id without creators never queries the controller.
  return createFor(command->getSubTokenId(), [controller] {
    return controller != nullptr ? controller->getType() : static_cast<uint16_t>(0);
  });
}

void CpSubRegistry::noteSnapshotTest(uint16_t id, SnapshotFreeTest test) {
  if (id >= MAX_FIRST_OPTION_TOKENS) return;
  SnapshotRule &rule = snapshotRules_[id];
  // A null test or a second, different one makes the need permanent until reset(); registering the
  // same test twice changes nothing.
  if (test == nullptr || (rule.test != nullptr && rule.test != test)) {
    rule.needed = true;
  } else {
    rule.test = test;
  }
}

bool CpSubRegistry::needsSnapshot(CmdObject *command) const {
  if (command == nullptr) return true;
  const uint16_t id = command->getSubTokenId();
  if (id >= MAX_FIRST_OPTION_TOKENS) return true;
  const SnapshotRule &rule = snapshotRules_[id];
  return rule.needed || rule.test == nullptr || !rule.test(command);
}

// Hides the base reset(), which would clear the creators but leave old snapshot rules behind.
void CpSubRegistry::reset() {
  CpCreatorTable<4>::reset();
  for (SnapshotRule &rule : snapshotRules_) rule = SnapshotRule();
}

ArrayList<unsigned short> *makeIdList(const uint16_t *ids, uint8_t count) {
  ArrayList<unsigned short> *list = new (std::nothrow) ArrayList<unsigned short>(count);
  if (list == nullptr) return nullptr;
  for (uint8_t i = 0; i < count; ++i) list->add(ids[i]);
  return list;
}
