// The controller-data interface and the forwarders a facade expands from the same list: each
// forwarder reaches the operation of its own name and hands back its result unchanged, and the
// operations not built yet answer a failure, never a success.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/controller/adapter_data_vki.h"
#include "model/adapter_data.h"

namespace adapter_data_interface_test {

namespace {

// Records which operation was reached; every operation answers 7 (true for bool results).
class RecordingAdapterData : public AdapterData {
 public:
  RecordingAdapterData() : AdapterData(nullptr) {}
  std::vector<std::string> reached;

#define RECORDING_OP(state, result, name, params, args)                                           \
  result name params override {                                                                   \
    ignore args;                                                                                  \
    reached.push_back(#name);                                                                     \
    return static_cast<result>(7);                                                                \
  }
  ADAPTER_DATA_OPERATIONS(RECORDING_OP)
#undef RECORDING_OP

 private:
  template <class... A>
  static void ignore(A &&...) {}
};

class Facade {
 public:
  explicit Facade(AdapterData *data) : data_(data) {}
  ADAPTER_DATA_OPERATIONS(ADAPTER_DATA_FORWARDER)

 private:
  AdapterData *adapterData() { return data_; }
  AdapterData *data_;
};

// An argument for a parameter of type A: null pointers, zero values, objects for references.
template <class A>
struct Arg {
  static A get() { return A(); }
};
template <class A>
struct Arg<A &> {
  static A &get() {
    static A object;
    return object;
  }
};
template <class A>
struct Arg<const A &> {
  static const A &get() {
    static const A object;
    return object;
  }
};

template <class Class, class R, class... A>
R callWithDefaults(Class &object, R (Class::*member)(A...)) {
  return (object.*member)(Arg<A>::get()...);
}

struct Reach {
  std::string name;
  bool (*call)(Facade &);
};

#define FACADE_CALL(state, result, name, params, args)                                            \
  {#name, [](Facade &f) {                                                                         \
     return callWithDefaults(f, static_cast<result(Facade::*) params>(&Facade::name)) ==          \
            static_cast<result>(7);                                                               \
   }},
const Reach kReaches[] = {ADAPTER_DATA_OPERATIONS(FACADE_CALL)};
#undef FACADE_CALL

// The operations that call a pending one's answer: 0xFFFFFFFF (-1 for signed statuses).
struct PendingCall {
  std::string name;
  bool (*answersFailure)(AdapterData &);
};

template <class R>
bool isNotSupported(R value) {
  return value == AdapterDataNotSupported<R>::value();
}

#define PENDING_CALL_PENDING(result, name, params)                                                \
  {#name, [](AdapterData &d) {                                                                    \
     return isNotSupported(callWithDefaults(d, static_cast<result(AdapterData::*) params>(&AdapterData::name))); \
   }},
#define PENDING_CALL_BUILT(result, name, params)
#define PENDING_CALL(state, result, name, params, args) PENDING_CALL_##state(result, name, params)
// A list, not an array: every operation may be built, and an array may not be empty.
const std::vector<PendingCall> kPending = {ADAPTER_DATA_OPERATIONS(PENDING_CALL)};
#undef PENDING_CALL
#undef PENDING_CALL_BUILT
#undef PENDING_CALL_PENDING

} // namespace

TEST(AdapterDataInterface, EveryForwarderReachesItsOwnOperation) {
  RecordingAdapterData data;
  Facade facade(&data);
  size_t index = 0;
  for (const Reach &reach : kReaches) {
    EXPECT_TRUE(reach.call(facade)) << reach.name << ": result not handed back";
    ASSERT_EQ(index + 1, data.reached.size());
    EXPECT_EQ(reach.name, data.reached.back()) << "slot " << index;
    ++index;
  }
  // The destructor comes first; every other operation of the interface follows.
  EXPECT_EQ(588u, index);
}

TEST(AdapterDataInterface, TheOverloadsAreSeparateOperations) {
  RecordingAdapterData data;
  Facade facade(&data);
  facade.setBootVd(static_cast<PhysicalDevice *>(nullptr));
  facade.setBootVd(static_cast<VirtualDisk *>(nullptr));
  facade.setPersonality(uint16_t{1}, uint16_t{2});
  facade.setPersonality(uint16_t{1});
  EXPECT_EQ((std::vector<std::string>{"setBootVd", "setBootVd", "setPersonality", "setPersonality"}),
            data.reached);
}

TEST(AdapterDataInterface, OperationsNotBuiltAnswerAFailure) {
  AdapterDataVki data(nullptr);
  for (const PendingCall &call : kPending) {
    EXPECT_TRUE(call.answersFailure(data)) << call.name;
  }
}

}  // namespace adapter_data_interface_test
