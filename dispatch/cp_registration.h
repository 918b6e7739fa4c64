// The registration objects of command processors. Constructing CpSubRegistration<T> puts
// T::create into the sub registry under every id of T::getSubTokenIdList; CpRegistration<T>
// does the same in the root registry with T::getTokenIdList. The objects do nothing else:
// the registry entries outlive them.
//
// What T provides: T derives from CommandProcessor; a static create(uint16_t kind) answering
// a new T for the kinds it serves and null otherwise; a static getSubTokenIdList() (sub) or
// getTokenIdList() (root) answering a new ArrayList<unsigned short> of its ids, which the
// registration deletes. A sub processor may add a static readsNoSnapshot(CmdObject *) (see
// SnapshotFreeTest).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/list.h"
#include "dispatch/cp_registry.h"

namespace cp_registration_detail {

// Hands T's creator to the registry once per id of the list, in list order, and deletes the
// list. A missing registry or list registers nothing.
template <class T, class Registry>
void registerAll(Registry *registry, ArrayList<unsigned short> *(*idList)()) {
  if (registry == nullptr) return;
  ArrayList<unsigned short> *ids = idList();
  if (ids == nullptr) return;
  const CpCreator creator = makeFunctor(static_cast<CpCreator *>(nullptr), &T::create);
  for (uint8_t i = 0; i < ids->getCount(); ++i) registry->registerCreator(ids->get(i), creator);
  delete ids;
}

// T's snapshot test: its static readsNoSnapshot(CmdObject *) when it has one, else null.
template <class T, class = void>
struct SnapshotTestOf {
  static SnapshotFreeTest get() { return nullptr; }
};
template <class T>
struct SnapshotTestOf<T, decltype(void(&T::readsNoSnapshot))> {
  static SnapshotFreeTest get() { return &T::readsNoSnapshot; }
};

}  // namespace cp_registration_detail

template <class T>
class CpSubRegistration {
 public:
  CpSubRegistration() {
    CpSubRegistry *registry = CpSubRegistry::getInstance();
    cp_registration_detail::registerAll<T>(registry, &T::getSubTokenIdList);
    ArrayList<unsigned short> *ids = T::getSubTokenIdList();
    if (ids == nullptr) return;
    for (uint8_t i = 0; i < ids->getCount(); ++i) {
      registry->noteSnapshotTest(ids->get(i), cp_registration_detail::SnapshotTestOf<T>::get());
    }
    delete ids;
  }
  virtual ~CpSubRegistration() {}
};

template <class T>
class CpRegistration {
 public:
  CpRegistration() {
    cp_registration_detail::registerAll<T>(CpRegistry::getInstance(), &T::getTokenIdList);
  }
  virtual ~CpRegistration() {}
};

// A creator's accepted kinds, kept in a list local to the creator:
//   static const uint16_t kKinds[] = {7};
//   if (!isAcceptedKind(kKinds, kind)) return nullptr;
//   return new (std::nothrow) SwCtPrCp(kind);
template <size_t N>
bool isAcceptedKind(const uint16_t (&kinds)[N], uint16_t kind) {
  for (size_t i = 0; i < N; ++i) {
    if (kinds[i] == kind) return true;
  }
  return false;
}

// A new id list holding the given ids; null when memory runs out.
ArrayList<unsigned short> *makeIdList(const uint16_t *ids, uint8_t count);
