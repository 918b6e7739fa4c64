/*
 * Exercises two containers: ArrayList, which keeps its items in a block counted with 16 bits, and
 * LinkedList, a chain between two sentinel positions. Small helpers copy a list into a vector, so
 * order and content are checked in one comparison. Much of the coverage is for the edges, where
 * the lists answer with a default value or ignore the call instead of failing. LinkedList also
 * carries a found flag that reflects its latest search, so the tests read it straight after the
 * call that set it.
 */
#include "core/list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace list_test {

namespace {

// Reads through the iterator rather than by index, so each check built on this helper covers the
// iterator too.
template <class T>
std::vector<T> itemsOf(const ArrayList<T> &list) {
  std::vector<T> out;
  for (ArrayListIterator<T> it(list); !it.isDone(); it.next()) out.push_back(it.current());
  return out;
}

// Works on a const list, so the walk cannot grow it the way get() can.
template <class T>
std::vector<T> itemsOf(const LinkedList<T> &list) {
  std::vector<T> out;
  for (typename LinkedList<T>::const_iterator it = list.begin(); it != list.end(); ++it) {
    out.push_back(*it);
  }
  return out;
}

template <class T>
LinkedList<T> linkedListOf(std::initializer_list<T> values) {
  LinkedList<T> list;
  for (const T &v : values) list.pushBack(v);
  return list;
}

// --- ArrayList ---

TEST(ArrayList, GrowsByFourPlacesWhenFull) {
  // A full block grows by 4, whatever its size: starting at 1, the second item gives 1 + 4 = 5
  // places, and nine items from 0 pass through 4 and 8 to 12. An initial size of 0 is allowed.
  struct Case {
    uint16_t initial;
    int adds;
    uint16_t capacity;
  };
  const Case cases[] = {
      {0, 0, 0}, {0, 1, 4}, {0, 4, 4}, {0, 5, 8}, {0, 9, 12}, {4, 4, 4}, {4, 5, 8}, {1, 2, 5}, {3, 3, 3},
  };
  for (const Case &c : cases) {
    ArrayList<int> list(c.initial);
    for (int i = 0; i < c.adds; ++i) list.add(i * 10);
    EXPECT_EQ(c.capacity, list.getCapacity()) << "initial " << c.initial << ", adds " << c.adds;
    ASSERT_EQ(c.adds, list.getCount());
    for (int i = 0; i < c.adds; ++i) EXPECT_EQ(i * 10, list.get(static_cast<uint16_t>(i)));
  }
}

TEST(ArrayList, RefusesItemsPastTheSixteenBitCount) {
  ArrayList<uint16_t> list(65528);
  for (uint32_t i = 0; i < 65528; ++i) list.add(static_cast<uint16_t>(i));
  // The block of 65528 is full here, so it grows to 65532. The next step would reach 65536, one
  // more than 16 bits can hold.
  list.add(65528);
  EXPECT_EQ(65532, list.getCapacity());
  for (uint32_t i = 65529; i < 65535; ++i) list.add(static_cast<uint16_t>(i));
  // The last growth stops at the largest count, instead of wrapping to a tiny block.
  EXPECT_EQ(65535, list.getCapacity());
  EXPECT_EQ(65535, list.getCount());
  // The list is at its limit, so both items are dropped without any signal to the caller. The
  // checks on the first and last item confirm that nothing was overwritten.
  list.add(7);
  list.add(8);
  EXPECT_EQ(65535, list.getCount());
  EXPECT_EQ(65534, list.get(65534));
  EXPECT_EQ(0, list.get(0));
}

// The limit is the item count, not the capacity. For pointers the default value is null, so a
// caller cannot tell a stored null from a missing item without checking the count.
TEST(ArrayList, GetPastTheCountGivesADefaultValue) {
  int a = 1;
  ArrayList<int *> pointers(4);
  pointers.add(&a);
  EXPECT_EQ(&a, pointers.get(0));
  EXPECT_EQ(nullptr, pointers.get(1));  // inside the storage, past the count
  EXPECT_EQ(nullptr, pointers.get(4));  // past the storage
  ArrayList<std::string> empty(0);
  EXPECT_EQ("", empty.get(0));
}

// An index equal to the count or above it is ignored, also on an empty list. Removing index 1 of
// {1, 2, 3} moves the 3 down into its place.
TEST(ArrayList, RemoveShiftsLaterItemsDown) {
  struct Case {
    std::vector<int> before;
    uint16_t index;
    std::vector<int> after;
  };
  const Case cases[] = {
      {{1, 2, 3}, 0, {2, 3}},    {{1, 2, 3}, 1, {1, 3}}, {{1, 2, 3}, 2, {1, 2}},
      {{1, 2, 3}, 3, {1, 2, 3}}, {{1, 2, 3}, 9, {1, 2, 3}}, {{}, 0, {}},
  };
  for (const Case &c : cases) {
    ArrayList<int> list(4);
    for (int v : c.before) list.add(v);
    list.remove(c.index);
    EXPECT_EQ(c.after, itemsOf(list)) << "index " << c.index;
    EXPECT_EQ(4, list.getCapacity()) << "the storage never shrinks";
  }
}

TEST(ArrayList, RemoveReleasesWhatTheVacatedPlaceHeld) {
  std::shared_ptr<int> first = std::make_shared<int>(1), last = std::make_shared<int>(2);
  ArrayList<std::shared_ptr<int>> list(2);
  list.add(first);
  list.add(last);
  // The last item moves into place 0 and the place it left must be reset. A leftover copy there
  // would show as a use count of 3 for last, where 2 stands for the local variable and the list.
  list.remove(0);
  EXPECT_EQ(1, first.use_count());
  EXPECT_EQ(2, last.use_count());
  EXPECT_EQ(last, list.get(0));
}

// Compares instead of subtracting, because the difference of two large ints of opposite sign can
// overflow and give the wrong order.
int ascending(const void *a, const void *b) {
  const int x = *static_cast<const int *>(a), y = *static_cast<const int *>(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

// Receives pointers to the stored std::string objects, so the sort has to move items as objects.
// Strings of equal length compare as 0, which makes the order of ties visible.
int byLength(const void *a, const void *b) {
  const size_t x = static_cast<const std::string *>(a)->size();
  const size_t y = static_cast<const std::string *>(b)->size();
  return x < y ? -1 : (x > y ? 1 : 0);
}

TEST(ArrayList, SortOrdersItemsWithTheComparator) {
  const std::vector<std::vector<int>> inputs = {{}, {5}, {3, 1, 2}, {2, 2, 1, 9, -4, 0, 7, 7}};
  // The inputs cover no items, a single item, duplicates and a negative number; std::sort on the
  // same input supplies the expected order.
  for (const std::vector<int> &input : inputs) {
    ArrayList<int> list(0);
    for (int v : input) list.add(v);
    list.sort(ascending);
    std::vector<int> expected = input;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, itemsOf(list));
  }
}

TEST(ArrayList, SortOfClassItemsKeepsEqualItemsInOrder) {
  ArrayList<std::string> list(4);
  for (const char *s : {"ccc", "b", "aaa", "a", "bb", "c", "dd"}) list.add(s);
  // The three strings of length 1 stay in their input order b, a, c, and likewise bb before dd, so
  // the sort must be stable. A null comparator is accepted and loses no items.
  list.sort(byLength);
  EXPECT_EQ((std::vector<std::string>{"b", "a", "c", "bb", "dd", "ccc", "aaa"}), itemsOf(list));
  list.sort(nullptr);
  EXPECT_EQ(7, list.getCount());
}

// Adding to and removing from the copy must leave the source alone, so the two cannot share
// storage. Self-assignment goes through a reference and must keep both items.
TEST(ArrayList, CopiesAreIndependent) {
  ArrayList<std::string> source(1);
  source.add("x");
  source.add("y");
  ArrayList<std::string> copy(source);
  copy.add("z");
  copy.remove(0);
  EXPECT_EQ((std::vector<std::string>{"x", "y"}), itemsOf(source));
  EXPECT_EQ((std::vector<std::string>{"y", "z"}), itemsOf(copy));
  source = copy;
  const ArrayList<std::string> &same = source;
  source = same;  // assigned to itself
  EXPECT_EQ((std::vector<std::string>{"y", "z"}), itemsOf(source));
}

TEST(ArrayList, ReachedThroughTheListInterface) {
  // The object is deleted through the interface type, which requires List to have a virtual
  // destructor.
  std::unique_ptr<List<unsigned short>> ids(new ArrayList<unsigned short>(4));
  ids->add(12);
  ids->add(3);
  ids->remove(0);
  EXPECT_EQ(1, ids->getCount());
  EXPECT_EQ(3, ids->get(0));
}

TEST(ArrayListIterator, WalksFromTheStartIndex) {
  ArrayList<int> list(4);
  // Created before any item exists; on an empty list even a reset iterator is done at once, so a
  // loop body would not run.
  ArrayListIterator<int> overEmpty(list);
  overEmpty.reset();
  EXPECT_TRUE(overEmpty.isDone());

  for (int v : {10, 20, 30}) list.add(v);
  ArrayListIterator<int> it(&list, 1);
  EXPECT_EQ(1, it.getIndex());
  EXPECT_EQ(20, it.current());
  it.next();
  it.next();
  EXPECT_TRUE(it.isDone());
  // Reset goes back to index 0, not to the start index 1 given at construction, so the current
  // item is 10 rather than 20.
  it.reset();
  EXPECT_EQ(10, it.current());

  // The cast picks the pointer constructor, as a bare nullptr has no list type. An iterator over
  // no list counts as finished.
  ArrayListIterator<int> overNothing(static_cast<const ArrayList<int> *>(nullptr));
  EXPECT_TRUE(overNothing.isDone());
}

// --- LinkedList ---

TEST(LinkedList, EmptyListIsTheTwoSentinels) {
  LinkedList<int> list;
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(0u, list.getCount());
  EXPECT_EQ(0, list.getFound());
  EXPECT_TRUE(list.begin() == list.end());
  EXPECT_TRUE(list.end().atEnd());
  EXPECT_FALSE(list.beforeBegin().atEnd());
  EXPECT_TRUE(++list.beforeBegin() == list.end());

  LinkedList<int>::iterator end = list.end();
  ++end;
  EXPECT_TRUE(end == list.end()) << "++ stays on the end";
  EXPECT_EQ(0, *list.end());
  EXPECT_EQ(0, *list.beforeBegin());
}

TEST(LinkedList, PushBackAndPushFrontKeepOrder) {
  LinkedList<int> list;
  list.pushBack(2);
  list.pushFront(1);
  list.pushBack(3);
  EXPECT_EQ((std::vector<int>{1, 2, 3}), itemsOf(list));
  EXPECT_EQ(3u, list.getCount());
  EXPECT_FALSE(list.empty());
}

// Insertion places the element after the given position. Nothing can follow the end, so there it
// is appended, and beforeBegin() is the way to put an element in front.
TEST(LinkedList, InsertAfterAPosition) {
  LinkedList<int> atEnd = linkedListOf({1, 2});
  atEnd.insert(atEnd.end(), 3);
  EXPECT_EQ((std::vector<int>{1, 2, 3}), itemsOf(atEnd));

  LinkedList<int> atHead = linkedListOf({1, 2});
  atHead.insert(atHead.beforeBegin(), 0);
  EXPECT_EQ((std::vector<int>{0, 1, 2}), itemsOf(atHead));

  // The result is the new element even when an earlier one holds the same value.
  LinkedList<int> middle = linkedListOf({1, 2});
  // The new 1 goes behind an existing 1. A result found by searching for the value would point at
  // the first of them, so it is compared with the second position.
  LinkedList<int>::iterator added = middle.insert(middle.begin(), 1);
  EXPECT_EQ((std::vector<int>{1, 1, 2}), itemsOf(middle));
  EXPECT_TRUE(added == LinkedList<int>::iterator(middle.begin()).advance(1));
  EXPECT_EQ(3u, middle.getCount());
}

TEST(LinkedList, FindAndFindPrevSetTheFoundFlag) {
  LinkedList<int> list = linkedListOf({4, 5, 4});
  LinkedList<int>::iterator at = list.find(4);
  EXPECT_EQ(1, list.getFound());
  EXPECT_TRUE(at == list.begin());

  // The position before a match is what unlinking in a forward chain needs. When the first element
  // matches, that is beforeBegin(); a miss gives end(), so the two outcomes stay distinguishable.
  EXPECT_TRUE(list.findPrev(4) == list.beforeBegin());
  EXPECT_TRUE(list.findPrev(5) == list.begin());
  EXPECT_EQ(1, list.getFound());

  EXPECT_TRUE(list.find(9) == list.end());
  EXPECT_EQ(0, list.getFound());
  EXPECT_TRUE(list.findPrev(9) == list.end());
  EXPECT_EQ(0, list.getFound());
}

// The sentinels read as the default value, which is null for pointers. A search that compared them
// would report a match for nullptr and let remove() unlink a sentinel, so it must stop before the
// end.
TEST(LinkedList, TheDefaultValueNeverMatchesASentinel) {
  int a = 1, b = 2;
  LinkedList<int *> options;
  options.pushBack(&a);
  options.pushBack(&b);
  EXPECT_TRUE(options.findPrev(nullptr) == options.end());
  EXPECT_EQ(0, options.getFound());
  options.remove(nullptr);
  EXPECT_EQ(2u, options.getCount());
}

TEST(LinkedList, RemoveTakesOnlyTheFirstEqualElement) {
  LinkedList<int> list = linkedListOf({1, 2, 1, 3});
  list.remove(1);
  EXPECT_EQ((std::vector<int>{2, 1, 3}), itemsOf(list));
  list.remove(7);
  EXPECT_EQ(3u, list.getCount());
  // The removals take the last, the first and the sole remaining element in turn, and the list
  // must end up linked as an empty one.
  list.remove(3);
  list.remove(2);
  list.remove(1);
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(list.begin() == list.end());
}

// remove() sets the flag as the searches do, which is how a caller learns whether anything was
// taken. The second 753 stays, now in last place.
TEST(LinkedList, RemoveOfAValueHeldTwiceTakesTheFirstAndSetsTheFoundFlag) {
  LinkedList<int> list = linkedListOf({5, 753, 9, 753});
  list.remove(753);
  EXPECT_EQ(1, list.getFound());
  EXPECT_EQ((std::vector<int>{5, 9, 753}), itemsOf(list));
  list.remove(42);
  EXPECT_EQ(0, list.getFound());
  EXPECT_EQ(3u, list.getCount());
}

// With equal values an approach that removes by value could stop early or loop, so the list must
// be empty afterwards and accept new elements.
TEST(LinkedList, ClearOfEqualElementsEmptiesTheList) {
  LinkedList<int> list = linkedListOf({6, 6, 6, 6});
  list.clear();
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(0u, list.getCount());
  list.pushBack(1);
  EXPECT_EQ((std::vector<int>{1}), itemsOf(list));
}

TEST(LinkedList, GetPastTheEndGrowsANonEmptyList) {
  LinkedList<int> empty;
  EXPECT_EQ(0, empty.get(0));
  EXPECT_TRUE(empty.empty()) << "an empty list does not grow";

  LinkedList<int> one = linkedListOf({7});
  // Growing stops once the requested index exists: from {7}, index 3 appends three defaults. The
  // returned reference is the real last element, so the 9 written through it is stored.
  int &last = one.get(3);
  EXPECT_EQ(0, last);
  EXPECT_EQ((std::vector<int>{7, 0, 0, 0}), itemsOf(one));
  last = 9;
  EXPECT_EQ(9, one.getConst(3));

  // Indexes of 2^31 or more are negative for the growth rule: nothing is appended.
  EXPECT_EQ(0, one.get(0x80000000u));
  EXPECT_EQ(4u, one.getCount());
}

// A missing element is answered with a spare default value that can be written to. The 5 and the 6
// must not be seen by later calls, so each access has to hand out a clean default.
TEST(LinkedList, WritesThroughTheSharedDefaultDoNotStick) {
  LinkedList<int> empty;
  empty.get(0) = 5;
  *empty.end() = 6;
  EXPECT_EQ(0, empty.get(0));
  EXPECT_EQ(0, empty.getConst(0));
  EXPECT_EQ(0, *empty.end());
  EXPECT_TRUE(empty.empty());
}

// The read-only access returns a default past the end and leaves the size at 5, even for the
// largest index.
TEST(LinkedList, GetConstNeverGrows) {
  const LinkedList<std::string> list = linkedListOf<std::string>({"a", "b", "c", "d", "e"});
  const std::vector<std::string> expected = {"a", "b", "c", "d", "e"};
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(expected[i], list.getConst(i));
  EXPECT_EQ("", list.getConst(5));
  EXPECT_EQ("", list.getConst(0xFFFFFFFFu));
  EXPECT_EQ(5u, list.getCount());
}

// The argument is the last index wanted, not a size: index 4 on two elements gives five. Unlike
// get(), this also grows an empty list. Negative indexes change nothing, so -1 does not empty a
// list.
TEST(LinkedList, ResizeAppendsDefaultsUpToTheIndex) {
  struct Case {
    std::vector<int> before;
    int32_t index;
    size_t size;
  };
  const Case cases[] = {{{}, 0, 1}, {{}, 2, 3}, {{1, 2}, 1, 2}, {{1, 2}, 4, 5}, {{1}, -1, 1}, {{}, -5, 0}};
  for (const Case &c : cases) {
    LinkedList<int> list;
    for (int v : c.before) list.pushBack(v);
    list.resize(c.index);
    EXPECT_EQ(c.size, list.getCount()) << "index " << c.index;
  }
}

TEST(LinkedList, IteratorAdvanceStopsAtTheEnd) {
  LinkedList<int> list = linkedListOf({1, 2, 3});
  LinkedList<int>::iterator it = list.begin();
  EXPECT_EQ(3, *it.advance(2));
  // Ten steps are more than the list has left; the walk stops at the end instead of running past
  // it.
  EXPECT_TRUE(it.advance(10) == list.end());
  EXPECT_TRUE(list.begin().advance(0) == list.begin());
  LinkedList<int>::const_iterator readOnly = list.begin();
  EXPECT_EQ(1, *readOnly);
}

TEST(LinkedList, AssignmentCopiesElementsInOrder) {
  LinkedList<std::string> source = linkedListOf<std::string>({"x", "y", "z"});
  LinkedList<std::string> target = linkedListOf<std::string>({"old"});
  // The old content is replaced, and the elements are copied: removing "y" from the target leaves
  // the source with three.
  target = source;
  EXPECT_EQ(itemsOf(source), itemsOf(target));
  EXPECT_EQ(3u, target.getCount());
  target.remove("y");
  EXPECT_EQ(3u, source.getCount());

  LinkedList<std::string> &self = source;
  source = self;
  EXPECT_EQ((std::vector<std::string>{"x", "y", "z"}), itemsOf(source));

  LinkedList<std::string> copy(source);
  EXPECT_EQ(itemsOf(source), itemsOf(copy));

  // The list moved from is empty and linked properly, so it can be filled again. It then serves as
  // the source of a move assignment, which replaces the three elements moved held.
  LinkedList<std::string> moved(std::move(copy));
  EXPECT_EQ(3u, moved.getCount());
  EXPECT_TRUE(copy.empty());
  copy.pushBack("again");
  EXPECT_EQ((std::vector<std::string>{"again"}), itemsOf(copy));
  moved = std::move(copy);
  EXPECT_EQ((std::vector<std::string>{"again"}), itemsOf(moved));
}

}  // namespace

}  // namespace list_test
