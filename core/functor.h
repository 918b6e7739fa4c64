#pragma once

// Callback functors of one and two arguments with a result. A functor holds either a
// plain function, or an object together with one of its member functions; registries
// keep them by value in their tables and call them later.
//
//   CBFunctor1wRet<unsigned short, CommandProcessor *> creator = makeFunctor(&create);
//   CBFunctor2wRet<Data *, Controller *, Element *> f = makeFunctor(manager, &Mgr::build);
//   creator(7);
//
// When the function's types only convert to the functor's (a create returning a derived
// class pointer), name the functor type with a null pointer of it:
//   makeFunctor((CBFunctor1wRet<unsigned short, CommandProcessor *> *)nullptr, &SwCtPrCp::create)
//
// The default-constructed functor is the null functor; tables compare a slot with it to
// tell whether the slot is free.

#include <cstddef>
#include <cstring>
#include <utility>

class CBFunctorUnknownClass;  // never defined: its member pointers have the widest form

class CBFunctorBase {
 public:
  typedef void (*PFunc)();

  // Room for the image of any member-function pointer, whatever the class's inheritance.
  static constexpr size_t kFunctionBytes = sizeof(void (CBFunctorUnknownClass::*)());

  // The null functor.
  CBFunctorBase() : callee(nullptr) { std::memset(function, 0, sizeof function); }

  // With no callee the plain function is kept; with a callee the memFuncSize bytes at
  // memFunc (a member-function pointer) are kept, zero-padded. An image too large to keep
  // gives the null functor.
  CBFunctorBase(const void *calleeObject, PFunc plain, const void *memFunc, size_t memFuncSize)
      : callee(nullptr) {
    std::memset(function, 0, sizeof function);
    if (calleeObject == nullptr) {
      std::memcpy(function, &plain, sizeof plain);
    } else if (memFunc != nullptr && memFuncSize <= sizeof function) {
      callee = const_cast<void *>(calleeObject);
      std::memcpy(function, memFunc, memFuncSize);
    }
  }

  void *getCallee() const { return callee; }
  // The plain function; null for a member-function functor.
  PFunc getFunction() const {
    PFunc plain = nullptr;
    if (callee == nullptr) std::memcpy(&plain, function, sizeof plain);
    return plain;
  }
  // The bytes of the member-function pointer.
  const void *getMemFunc() const { return function; }

  // Equal when both hold the same plain function, or both the same object and the same
  // member function; a plain-function functor never equals a member-function functor.
  friend bool operator==(const CBFunctorBase &a, const CBFunctorBase &b) {
    return a.callee == b.callee && std::memcmp(a.function, b.function, sizeof a.function) == 0;
  }
  friend bool operator!=(const CBFunctorBase &a, const CBFunctorBase &b) { return !(a == b); }

 protected:
  bool isNull() const { return *this == CBFunctorBase(); }

 private:
  void *callee;
  unsigned char function[kFunctionBytes];
};

// What the two functor templates share: the invoker that performs the call.
template <class RT, class... Args>
class CBFunctorCall : public CBFunctorBase {
 public:
  typedef RT (*Invoker)(const CBFunctorBase &, Args...);

  CBFunctorCall() : invoker(nullptr) {}
  CBFunctorCall(Invoker thunk, const void *calleeObject, PFunc plain, const void *memFunc,
                size_t memFuncSize)
      : CBFunctorBase(calleeObject, plain, memFunc, memFuncSize), invoker(thunk) {
    if (isNull()) invoker = nullptr;
  }

  // Calls the bound function and returns its result. The null functor is never called by
  // its holders; should it be, it returns a value-initialised result.
  RT operator()(Args... args) const {
    if (invoker == nullptr) return RT();
    return invoker(*this, std::forward<Args>(args)...);
  }

  Invoker getInvoker() const { return invoker; }

  // The invokers; Func and MemFunc are the exact types that were stored.
  template <class Func>
  static RT callFunction(const CBFunctorBase &functor, Args... args) {
    Func plain = reinterpret_cast<Func>(functor.getFunction());
    return plain(std::forward<Args>(args)...);
  }
  template <class CallType, class MemFunc>
  static RT callMember(const CBFunctorBase &functor, Args... args) {
    MemFunc member;
    std::memcpy(&member, functor.getMemFunc(), sizeof member);
    CallType *target = static_cast<CallType *>(functor.getCallee());
    return (target->*member)(std::forward<Args>(args)...);
  }

 private:
  Invoker invoker;
};

// Template arguments: the argument types first, the result type last.
template <class P1, class RT>
class CBFunctor1wRet : public CBFunctorCall<RT, P1> {
 public:
  using CBFunctorCall<RT, P1>::CBFunctorCall;
};

template <class P1, class P2, class RT>
class CBFunctor2wRet : public CBFunctorCall<RT, P1, P2> {
 public:
  using CBFunctorCall<RT, P1, P2>::CBFunctorCall;
};

// makeFunctor with the functor type named: the function's argument and result types need
// only convert to the functor's.
template <class F, class TRT, class... TArgs>
F makeFunctor(F *, TRT (*plain)(TArgs...)) {
  typedef TRT (*Func)(TArgs...);
  return F(&F::template callFunction<Func>, nullptr, reinterpret_cast<CBFunctorBase::PFunc>(plain),
           nullptr, 0);
}

template <class F, class Callee, class CallType, class TRT, class... TArgs>
F makeFunctor(F *, Callee &callee, TRT (CallType::*member)(TArgs...)) {
  typedef TRT (CallType::*MemFunc)(TArgs...);
  static_assert(sizeof(MemFunc) <= CBFunctorBase::kFunctionBytes, "member pointer too wide");
  CallType *target = &callee;
  return F(&F::template callMember<CallType, MemFunc>, target, nullptr, &member, sizeof member);
}

template <class F, class Callee, class CallType, class TRT, class... TArgs>
F makeFunctor(F *, const Callee &callee, TRT (CallType::*member)(TArgs...) const) {
  typedef TRT (CallType::*MemFunc)(TArgs...) const;
  static_assert(sizeof(MemFunc) <= CBFunctorBase::kFunctionBytes, "member pointer too wide");
  const CallType *target = &callee;
  return F(&F::template callMember<const CallType, MemFunc>, target, nullptr, &member,
           sizeof member);
}

// makeFunctor with the functor type deduced from the function's own types.
template <class RT, class... Args>
struct CBFunctorFor;
template <class RT, class P1>
struct CBFunctorFor<RT, P1> {
  typedef CBFunctor1wRet<P1, RT> type;
};
template <class RT, class P1, class P2>
struct CBFunctorFor<RT, P1, P2> {
  typedef CBFunctor2wRet<P1, P2, RT> type;
};

template <class RT, class... Args>
typename CBFunctorFor<RT, Args...>::type makeFunctor(RT (*plain)(Args...)) {
  return makeFunctor(static_cast<typename CBFunctorFor<RT, Args...>::type *>(nullptr), plain);
}

template <class Callee, class CallType, class RT, class... Args>
typename CBFunctorFor<RT, Args...>::type makeFunctor(Callee &callee, RT (CallType::*member)(Args...)) {
  return makeFunctor(static_cast<typename CBFunctorFor<RT, Args...>::type *>(nullptr), callee, member);
}

template <class Callee, class CallType, class RT, class... Args>
typename CBFunctorFor<RT, Args...>::type makeFunctor(const Callee &callee,
                                                     RT (CallType::*member)(Args...) const) {
  return makeFunctor(static_cast<typename CBFunctorFor<RT, Args...>::type *>(nullptr), callee, member);
}
