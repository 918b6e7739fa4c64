/*
 * Checks the functor objects that makeFunctor builds from a plain function or from an object with
 * a member function, and that are then called through one type such as CBFunctor1wRet. The small
 * types at the top supply the difficult cases: a const member, a virtual one, one inherited from a
 * second base, and a function whose result type has to be converted. Later tests cover the empty
 * functor, equality, and copies kept in a list, which together let a table of callbacks have
 * entries that do nothing.
 */
#include "core/functor.h"

#include <gtest/gtest.h>

#include <string>

#include "core/list.h"

namespace functor_test {

namespace {

int twice(int x) { return 2 * x; }
int thrice(int x) { return 3 * x; }
std::string joined(const std::string &a, int b) { return a + std::to_string(b); }

struct Counter {
  int base = 0;
  // Changes the object, so the results of successive calls show whether the functor works on the
  // original or on a copy.
  int add(int x) { return base += x; }
  int peek(int x) const { return base + x; }
  int sum(int x, int y) { return base + x + y; }
};

struct Shape {
  virtual ~Shape() {}
  // Gives 0 for any scale, so a call that failed to reach the override cannot be mistaken for the
  // 8 of Square.
  virtual int sides(int scale) { return 0 * scale; }
};
struct Square : Shape {
  int sides(int scale) override { return 4 * scale; }
};

// A member of the second base reached through the derived class: the member pointer
// carries a this-adjustment that must survive the functor.
struct Left {
  int left = 1;
};
struct Right {
  int right = 40;
  int value(int x) { return right + x; }
};
struct Both : Left, Right {};

struct Processor {
  virtual ~Processor() {}
};
struct ShowProcessor : Processor {
  // Returns the derived pointer while the functor type in the test promises the base pointer, so
  // the call has to convert the result.
  static ShowProcessor *create(unsigned short kind) { return kind == 7 ? &instance : nullptr; }
  static ShowProcessor instance;
};
ShowProcessor ShowProcessor::instance;

TEST(Functor, CallsAPlainFunction) {
  CBFunctor1wRet<int, int> f = makeFunctor(&twice);
  EXPECT_EQ(10, f(5));
  // A functor holds either a function or an object: for a plain function the callee is null, and
  // for a member function getFunction() is null.
  EXPECT_EQ(nullptr, f.getCallee());
  EXPECT_EQ(reinterpret_cast<CBFunctorBase::PFunc>(&twice), f.getFunction());

  CBFunctor2wRet<const std::string &, int, std::string> g = makeFunctor(&joined);
  EXPECT_EQ("id7", g(std::string("id"), 7));
}

TEST(Functor, CallsAMemberFunctionOnItsObject) {
  Counter counter;
  // The functor keeps the address of the counter and not a copy, so the counter must outlive it.
  // Starting from 0, the calls give 3 and then 5, and base is 5 afterwards.
  CBFunctor1wRet<int, int> add = makeFunctor(counter, &Counter::add);
  EXPECT_EQ(3, add(3));
  EXPECT_EQ(5, add(2));
  EXPECT_EQ(5, counter.base);
  EXPECT_EQ(&counter, add.getCallee());
  EXPECT_EQ(nullptr, add.getFunction());

  const Counter &readOnly = counter;
  CBFunctor1wRet<int, int> peek = makeFunctor(readOnly, &Counter::peek);
  EXPECT_EQ(6, peek(1));

  CBFunctor2wRet<int, int, int> sum = makeFunctor(counter, &Counter::sum);
  // peek left base at 5, so the sum is 5 + 1 + 2.
  EXPECT_EQ(8, sum(1, 2));
}

TEST(Functor, VirtualMemberFunctionsDispatch) {
  Square square;
  Shape &shape = square;
  CBFunctor1wRet<int, int> sides = makeFunctor(shape, &Shape::sides);
  EXPECT_EQ(8, sides(2));
}

TEST(Functor, KeepsTheWholeMemberPointer) {
  Both both;
  // The conversion to a member pointer of Both records how far Right lies inside Both. With it,
  // right is read and 40 + 2 gives 42; if the adjustment were lost, the call could read left,
  // which is 1, and give 3.
  int (Both::*member)(int) = &Right::value;
  CBFunctor1wRet<int, int> f = makeFunctor(both, member);
  EXPECT_EQ(42, f(2));
  CBFunctor1wRet<int, int> g = makeFunctor(both, &Right::value);
  EXPECT_EQ(43, g(3));
}

TEST(Functor, ConvertsToTheNamedFunctorType) {
  typedef CBFunctor1wRet<unsigned short, Processor *> Creator;
  // The null pointer is never followed. Its type alone tells makeFunctor which functor type to
  // build.
  Creator creator = makeFunctor(static_cast<Creator *>(nullptr), &ShowProcessor::create);
  EXPECT_EQ(&ShowProcessor::instance, creator(7));
  EXPECT_EQ(nullptr, creator(15));
}

TEST(Functor, NullFunctorIsEmptyAndCallsNothing) {
  CBFunctor1wRet<int, int> none;
  EXPECT_TRUE(none == CBFunctorBase());
  // Calling an empty functor is allowed and gives the zero value of the result type, so callers
  // need no check before the call.
  EXPECT_EQ(0, none(4));
  EXPECT_EQ(nullptr, none.getInvoker());

  CBFunctor1wRet<int, int> fromNullFunction =
      makeFunctor(static_cast<int (*)(int)>(nullptr));
  EXPECT_TRUE(fromNullFunction == CBFunctorBase());
  EXPECT_EQ(0, fromNullFunction(4));
}

TEST(Functor, EqualityRules) {
  Counter one, other;
  const CBFunctorBase empty;
  const CBFunctor1wRet<int, int> null;
  const CBFunctor1wRet<int, int> plainTwice = makeFunctor(&twice);
  const CBFunctor1wRet<int, int> plainTwiceAgain = makeFunctor(&twice);
  const CBFunctor1wRet<int, int> plainThrice = makeFunctor(&thrice);
  const CBFunctor1wRet<int, int> addOnOne = makeFunctor(one, &Counter::add);
  const CBFunctor1wRet<int, int> addOnOneAgain = makeFunctor(one, &Counter::add);
  const CBFunctor1wRet<int, int> addOnOther = makeFunctor(other, &Counter::add);
  const CBFunctor1wRet<int, int> peekOnOne = makeFunctor(one, &Counter::peek);
  // Holds references to the common base, so an empty base object and typed functors can be
  // compared in one table. The functors are locals of the test and outlive it.
  struct Case {
    const char *what;
    const CBFunctorBase &a;
    const CBFunctorBase &b;
    bool equal;
  };
  const Case cases[] = {
      {"null, null", null, empty, true},
      {"null, plain", null, plainTwice, false},
      {"null, member", null, addOnOne, false},
      {"same plain function", plainTwice, plainTwiceAgain, true},
      {"other plain function", plainTwice, plainThrice, false},
      {"plain, member", plainTwice, addOnOne, false},
      {"same member, same object", addOnOne, addOnOneAgain, true},
      {"same member, other object", addOnOne, addOnOther, false},
      {"other member, same object", addOnOne, peekOnOne, false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.equal, c.a == c.b) << c.what;
    // Equality must not depend on which side is which, so each pair is compared both ways.
    EXPECT_EQ(c.equal, c.b == c.a) << c.what;
    EXPECT_EQ(!c.equal, c.a != c.b) << c.what;
  }
}

TEST(Functor, TablesHoldCopiesByValue) {
  Counter counter;
  ArrayList<CBFunctor1wRet<int, int>> table(2);
  // The list takes the temporaries by value, so the entries stay callable after these statements
  // end. The counter is still shared, and the second entry turns its 0 into 6.
  table.add(makeFunctor(&twice));
  table.add(makeFunctor(counter, &Counter::add));
  table.add(CBFunctor1wRet<int, int>());
  EXPECT_EQ(12, table.get(0)(6));
  EXPECT_EQ(6, table.get(1)(6));
  EXPECT_TRUE(table.get(2) == CBFunctorBase());
  // An index past the three entries gives an empty functor, so a failed lookup can be called
  // without harm and compares equal to an entry left empty on purpose.
  EXPECT_TRUE(table.get(9) == CBFunctorBase());
  EXPECT_TRUE(table.get(1) == makeFunctor(counter, &Counter::add));
}

}  // namespace

}  // namespace functor_test
