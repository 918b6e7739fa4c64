#pragma once

// The system's containers:
//   List<T> / ArrayList<T>  a growable array with a 16-bit count, reached through a
//                           virtual interface (get, add, sort, remove);
//   ArrayListIterator<T>    a forward cursor over an ArrayList;
//   LinkedList<T>           a doubly linked list between a head and a tail sentinel.
// Both hold their items by value; for pointer items they never delete the pointees.
// Allocation is non-throwing: when memory runs out the allocator prints its warning
// and the operation that needed the memory leaves the container as it was.

#include <algorithm>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

// The value a list hands out for a position that holds no item: zero for pointers and
// integers, a default-constructed value for class types.
template <class T>
struct ListDefault {
  // Never handed out for writing, so it stays a default value.
  static const T &value() {
    static const T pristine{};
    return pristine;
  }
  // Handed out where a writable reference is needed; reset before every use so that a
  // caller writing through it cannot leak the write to the next caller.
  static T &scratch() {
    static T spare{};
    spare = T();
    return spare;
  }
};

// Compares two items given their addresses: negative, zero or positive, as for qsort.
typedef int (*ListComparator)(const void *, const void *);

template <class T>
class List {
 public:
  virtual ~List() {}
  virtual T get(uint16_t index) const = 0;
  virtual void add(T item) = 0;
  virtual void sort(ListComparator comparator) = 0;
  virtual void remove(uint16_t index) = 0;

  uint16_t getCount() const { return count; }
  uint16_t getCapacity() const { return capacity; }
  void setCapacity(uint16_t newCapacity) { capacity = newCapacity; }

  // The count can never pass this: the list refuses items once it holds so many.
  static constexpr uint16_t kMaxItems = 0xFFFF;

 protected:
  explicit List(uint16_t initialCapacity) : count(0), capacity(initialCapacity) {}
  List(const List &) = default;
  List &operator=(const List &) = default;

  uint16_t count;
  uint16_t capacity;
};

template <class T>
class ArrayList : public List<T> {
 public:
  // Places for `initialCapacity` items; no storage at all for 0.
  explicit ArrayList(uint16_t initialCapacity = 4) : List<T>(0), items(nullptr) {
    if (initialCapacity == 0) return;
    items = new (std::nothrow) T[initialCapacity];
    if (items != nullptr) this->setCapacity(initialCapacity);
  }

  ArrayList(const ArrayList &other) : List<T>(0), items(nullptr) { copyFrom(other); }

  ArrayList &operator=(const ArrayList &other) {
    if (this != &other) {
      ArrayList copy(other);
      std::swap(items, copy.items);
      std::swap(this->count, copy.count);
      std::swap(this->capacity, copy.capacity);
    }
    return *this;
  }

  // Frees the storage only; the owner of pointer items deletes them first.
  ~ArrayList() override { delete[] items; }

  // The item at the index; a default value (null for pointers) at or past the count.
  T get(uint16_t index) const override {
    if (index >= this->count) return T();
    return items[index];
  }

  // Appends the item, growing the storage by 4 places when it is full. The item is
  // dropped, and the list left as it was, when the list already holds kMaxItems or the
  // larger storage cannot be allocated.
  void add(T item) override {
    if (this->count >= this->capacity && !grow()) return;
    items[this->count] = std::move(item);
    ++this->count;
  }

  // Sorts the items in place; items that compare equal keep their order. A null
  // comparator leaves the list as it is.
  void sort(ListComparator comparator) override {
    if (comparator == nullptr || this->count < 2) return;
    std::stable_sort(items, items + this->count, [comparator](const T &a, const T &b) {
      return comparator(&a, &b) < 0;
    });
  }

  // Moves the later items one place down; an index at or past the count changes nothing.
  // The storage never shrinks.
  void remove(uint16_t index) override {
    if (index >= this->count) return;
    std::move(items + index + 1, items + this->count, items + index);
    --this->count;
    items[this->count] = T();  // release what the vacated place still held
  }

 private:
  bool grow() {
    const uint16_t oldCapacity = this->capacity;
    if (oldCapacity >= List<T>::kMaxItems) return false;
    const uint16_t newCapacity = oldCapacity > List<T>::kMaxItems - 4
                                     ? List<T>::kMaxItems
                                     : static_cast<uint16_t>(oldCapacity + 4);
    T *bigger = new (std::nothrow) T[newCapacity];
    if (bigger == nullptr) return false;
    std::move(items, items + this->count, bigger);
    delete[] items;
    items = bigger;
    this->setCapacity(newCapacity);
    return true;
  }

  void copyFrom(const ArrayList &other) {
    if (other.capacity == 0) return;
    items = new (std::nothrow) T[other.capacity];
    if (items == nullptr) return;
    std::copy(other.items, other.items + other.count, items);
    this->capacity = other.capacity;
    this->count = other.count;
  }

  T *items;
};

// A cursor over an ArrayList: reset; while !isDone(): current(), work, next().
// It neither keeps the list alive nor notices changes to it.
template <class T>
class ArrayListIterator {
 public:
  explicit ArrayListIterator(const ArrayList<T> *walked, uint16_t start = 0)
      : list(walked), index(start) {}
  explicit ArrayListIterator(const ArrayList<T> &walked, uint16_t start = 0)
      : list(&walked), index(start) {}
  virtual ~ArrayListIterator() {}

  void reset() { index = 0; }
  T current() const { return list != nullptr ? list->get(index) : T(); }
  void next() { ++index; }
  bool isDone() const { return list == nullptr || index >= list->getCount(); }
  uint16_t getIndex() const { return index; }

 private:
  const ArrayList<T> *list;
  uint16_t index;
};

template <class T>
class LinkedList {
  struct Link {
    Link *next;
    Link *prev;
  };
  struct Node : Link {
    explicit Node(const T &v) : Link{nullptr, nullptr}, value(v) {}
    T value;
  };

  // Only element nodes have both neighbours; the sentinels and a null link hold nothing.
  static bool holdsValue(const Link *link) {
    return link != nullptr && link->next != nullptr && link->prev != nullptr;
  }

  template <bool Const>
  class Position {
    typedef typename std::conditional<Const, const Link, Link>::type LinkType;
    typedef typename std::conditional<Const, const Node, Node>::type NodeType;
    typedef typename std::conditional<Const, const T, T>::type Value;

   public:
    Position() : node(nullptr) {}
    explicit Position(LinkType *at) : node(at) {}
    // A writable position converts to a read-only one.
    template <bool C = Const, typename std::enable_if<C, int>::type = 0>
    Position(const Position<false> &other) : node(other.node) {}

    // True on the tail sentinel (the end), the only node without a successor.
    bool atEnd() const { return node == nullptr || node->next == nullptr; }

    Position &operator++() {
      if (!atEnd()) node = node->next;
      return *this;
    }
    Position operator++(int) {
      Position before = *this;
      ++*this;
      return before;
    }
    // Up to n steps forward, stopping at the end.
    Position &advance(uint32_t n) {
      while (n-- > 0 && !atEnd()) node = node->next;
      return *this;
    }

    // The element's value, or the shared default value on a sentinel.
    Value &operator*() const {
      if (holdsValue(node)) return static_cast<NodeType *>(node)->value;
      if constexpr (Const) {
        return ListDefault<T>::value();
      } else {
        return ListDefault<T>::scratch();
      }
    }
    Value *operator->() const { return &**this; }

    bool operator==(const Position &other) const { return node == other.node; }
    bool operator!=(const Position &other) const { return node != other.node; }

   private:
    friend class LinkedList;
    friend class Position<true>;
    LinkType *node;
  };

 public:
  typedef Position<false> iterator;
  typedef Position<true> const_iterator;

  LinkedList() : found(0), count(0), headLink{&tailLink, nullptr}, tailLink{nullptr, &headLink} {}

  LinkedList(const LinkedList &other) : LinkedList() { appendCopies(other); }

  LinkedList(LinkedList &&other) noexcept : LinkedList() { swapElements(other); }

  ~LinkedList() { clear(); }

  // An element-wise copy of the other list. The copy is made before this list lets go of
  // its own elements, so a list may be assigned from an element inside itself.
  LinkedList &operator=(const LinkedList &other) {
    if (this != &other) {
      LinkedList copy(other);
      swapElements(copy);
    }
    return *this;
  }

  LinkedList &operator=(LinkedList &&other) noexcept {
    if (this != &other) {
      LinkedList taken(std::move(other));
      swapElements(taken);
    }
    return *this;
  }

  uint32_t getCount() const { return count; }
  bool empty() const { return headLink.next == &tailLink; }
  // 1 when the last find or findPrev matched, else 0.
  uint8_t getFound() const { return found; }

  iterator begin() { return iterator(headLink.next); }
  iterator end() { return iterator(&tailLink); }
  iterator beforeBegin() { return iterator(&headLink); }
  const_iterator begin() const { return const_iterator(headLink.next); }
  const_iterator end() const { return const_iterator(&tailLink); }
  const_iterator beforeBegin() const { return const_iterator(&headLink); }

  void pushBack(const T &value) { linkAfter(tailLink.prev, value); }
  void pushFront(const T &value) { linkAfter(&headLink, value); }

  // Inserts a copy after the position (at end: appends; at beforeBegin: prepends) and
  // yields the new element's position, or end when it could not be allocated.
  iterator insert(iterator position, const T &value) {
    Link *after = position.node;
    if (after == nullptr || after == &tailLink) after = tailLink.prev;
    Link *created = linkAfter(after, value);
    return created != nullptr ? iterator(created) : end();
  }

  // The first element equal to the value, else end.
  iterator find(const T &value) { return iterator(const_cast<Link *>(findLink(value))); }
  const_iterator find(const T &value) const { return const_iterator(findLink(value)); }

  // The node before the first element equal to the value (beforeBegin for the first
  // element), else end.
  iterator findPrev(const T &value) {
    Link *match = const_cast<Link *>(findLink(value));
    return match != &tailLink ? iterator(match->prev) : end();
  }

  // Unlinks and destroys the first element equal to the value; nothing when none is.
  void remove(const T &value) {
    Link *match = const_cast<Link *>(findLink(value));
    if (match != &tailLink) unlink(match);
  }

  void clear() {
    while (!empty()) unlink(headLink.next);
  }

  // The element at the index. On a non-empty list an index past the end first appends
  // default values up to it; on an empty list the shared default value is the result.
  T &get(uint32_t index) {
    if (!empty() && index > count - 1) resize(static_cast<int32_t>(index));
    Link *at = walk(index);
    if (at == nullptr) return ListDefault<T>::scratch();
    return static_cast<Node *>(at)->value;
  }

  // As get, but never grows: a missing element yields the shared default value.
  const T &getConst(uint32_t index) const {
    const Link *at = walk(index);
    if (at == nullptr) return ListDefault<T>::value();
    return static_cast<const Node *>(at)->value;
  }

  // Appends default values until an element exists at the index. The comparison is
  // signed, so an index of 2^31 or more appends nothing. Stops at the first failed
  // allocation.
  void resize(int32_t index) {
    int64_t missing = static_cast<int64_t>(index) - static_cast<int64_t>(count) + 1;
    const T filler{};
    while (missing-- > 0) {
      if (linkAfter(tailLink.prev, filler) == nullptr) return;
    }
  }

 private:
  Link *linkAfter(Link *after, const T &value) {
    Node *node = new (std::nothrow) Node(value);
    if (node == nullptr) return nullptr;
    node->prev = after;
    node->next = after->next;
    after->next->prev = node;
    after->next = node;
    ++count;
    return node;
  }

  void unlink(Link *link) {
    link->prev->next = link->next;
    link->next->prev = link->prev;
    delete static_cast<Node *>(link);
    --count;
  }

  const Link *findLink(const T &value) const {
    found = 0;
    for (const Link *at = headLink.next; at != &tailLink; at = at->next) {
      if (static_cast<const Node *>(at)->value == value) {
        found = 1;
        return at;
      }
    }
    return &tailLink;
  }

  // The element node at the index, or null when there is none. Walks from the nearer end.
  const Link *walk(uint32_t index) const {
    if (index >= count) return nullptr;
    const Link *at;
    if (index < count / 2) {
      at = headLink.next;
      for (uint32_t step = 0; step < index; ++step) at = at->next;
    } else {
      at = tailLink.prev;
      for (uint32_t step = count - 1; step > index; --step) at = at->prev;
    }
    return at;
  }
  Link *walk(uint32_t index) {
    return const_cast<Link *>(static_cast<const LinkedList *>(this)->walk(index));
  }

  void appendCopies(const LinkedList &other) {
    for (const Link *at = other.headLink.next; at != &other.tailLink; at = at->next) {
      if (linkAfter(tailLink.prev, static_cast<const Node *>(at)->value) == nullptr) return;
    }
  }

  // Exchanges the element chains (and counts) of the two lists.
  void swapElements(LinkedList &other) {
    Link *mineFirst = headLink.next, *mineLast = tailLink.prev;
    Link *theirsFirst = other.headLink.next, *theirsLast = other.tailLink.prev;
    const bool mineEmpty = empty(), theirsEmpty = other.empty();
    relink(theirsEmpty, theirsFirst, theirsLast);
    other.relink(mineEmpty, mineFirst, mineLast);
    std::swap(count, other.count);
  }
  void relink(bool none, Link *first, Link *last) {
    if (none) {
      headLink.next = &tailLink;
      tailLink.prev = &headLink;
      return;
    }
    headLink.next = first;
    first->prev = &headLink;
    tailLink.prev = last;
    last->next = &tailLink;
  }

  mutable uint8_t found;
  uint32_t count;
  Link headLink;
  Link tailLink;
};
