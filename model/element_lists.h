// Helpers of the elements' link lists: a list made on its first item, and the hand-out of a
// list that may not exist yet. Lists never own the elements they point at.
#pragma once

#include <cstdint>
#include <new>

#include "core/list.h"
#include "core/status.h"

namespace model_lists {

// Appends the item, making the list (room for 4) first: 0, or kStatusFailure when the list cannot
// be made or grown (the list is then as it was).
template <class T>
uint32_t appendTo(ArrayList<T> *&list, T item) {
  if (list == nullptr) {
    list = new (std::nothrow) ArrayList<T>(4);
    if (list == nullptr) return kStatusFailure;
  }
  const uint16_t before = list->getCount();
  list->add(item);
  return list->getCount() > before ? 0 : kStatusFailure;
}

// 0 and the list; kStatusFailure when it was never made (out left alone).
template <class T>
uint32_t handOut(ArrayList<T> *list, ArrayList<T> **out) {
  if (out == nullptr || list == nullptr) return kStatusFailure;
  *out = list;
  return 0;
}

// Deletes every element of an owning list, then the list; null is fine.
template <class T>
void deleteAll(ArrayList<T *> *&list) {
  if (list == nullptr) return;
  for (uint16_t i = 0; i < list->getCount(); ++i) delete list->get(i);
  delete list;
  list = nullptr;
}

// Removes the first entry equal to item; true when one was there.
template <class T>
bool removeFirst(ArrayList<T> *list, T item) {
  if (list == nullptr) return false;
  for (uint16_t i = 0; i < list->getCount(); ++i) {
    if (list->get(i) == item) {
      list->remove(i);
      return true;
    }
  }
  return false;
}

} // namespace model_lists
