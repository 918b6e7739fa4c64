/*
 * Implements the element tree behind every result document: deep copying, typed access, equality
 * and the text form of values. An element owns one heap holder for its value, and a null holder
 * pointer stands for Null, which is also what a failed allocation leaves behind. Typed access,
 * comparison and rendering reach the value by visitor double dispatch, so no kind tag is stored.
 * Objects and Arrays are lists of further elements, so copying or deleting a holder recurses
 * through its whole subtree.
 */
#include "core/json.h"

#include <cinttypes>
#include <cstdio>
#include <new>
#include <type_traits>

#include "core/output_mode.h"

namespace json {

// A const at namespace scope would be private to this source; the extern declaration in the header
// gives it external linkage.
const char kLegacyMessage[] = "Legacy Message";

// The holder of an element's value.
class UnknownElement::Imp {
 public:
  // Elements delete their holder through this base, so the destructor must be virtual for the held
  // value to be destroyed.
  virtual ~Imp() {}
  virtual Imp *Clone() const = 0;  // null when out of memory
  virtual bool Compare(const UnknownElement &other) const = 0;
  virtual void Accept(Visitor &visitor) = 0;
  virtual void Accept(ConstVisitor &visitor) const = 0;
};

namespace {

// Equality of two values of one kind: scalars by value; containers always.
template <class T>
bool sameValue(const T &a, const T &b) {
  return a == b;
}
// Being non-templates, these two overloads win over the template above for containers, so contents
// are never compared.
bool sameValue(const Object &, const Object &) { return true; }
bool sameValue(const Array &, const Array &) { return true; }

template <class T>
class Imp_T : public UnknownElement::Imp {
 public:
  explicit Imp_T(const T &v) : value(v) {}
  explicit Imp_T(T &&v) : value(std::move(v)) {}

  Imp *Clone() const override { return new (std::nothrow) Imp_T(value); }

  // The cast visitor leaves its result null unless the other element holds exactly T, so a Long 1
  // and a UInt64 1 compare unequal.
  bool Compare(const UnknownElement &other) const override {
    UnknownElement::ConstCastVisitor_T<T> cast;
    other.Accept(cast);
    return cast.result != nullptr && sameValue(value, *cast.result);
  }

  void Accept(Visitor &visitor) override { visitor.Visit(value); }
  void Accept(ConstVisitor &visitor) const override { visitor.Visit(value); }

 private:
  T value;
};

// The value a Null element shows to visitors; Null has no state to change.
Null sharedNull;

}  // namespace

// Overwrites the holder pointer without freeing it, so it is only for constructors, which set it
// to null first. Decay strips the reference and const that forwarding deduces, so copied and moved
// values get the same holder type.
template <class T>
void UnknownElement::hold(T &&value) {
  typedef typename std::decay<T>::type Held;
  imp = new (std::nothrow) Imp_T<Held>(std::forward<T>(value));
}

UnknownElement::UnknownElement(const UnknownElement &other)
    : imp(other.imp != nullptr ? other.imp->Clone() : nullptr) {}
UnknownElement::UnknownElement(const Boolean &value) : imp(nullptr) { hold(value); }
UnknownElement::UnknownElement(const String &value) : imp(nullptr) { hold(value); }
UnknownElement::UnknownElement(const UInt64 &value) : imp(nullptr) { hold(value); }
UnknownElement::UnknownElement(const Long &value) : imp(nullptr) { hold(value); }
UnknownElement::UnknownElement(const Object &value) : imp(nullptr) { hold(value); }
UnknownElement::UnknownElement(const Array &value) : imp(nullptr) { hold(value); }
UnknownElement::UnknownElement(Object &&value) : imp(nullptr) { hold(std::move(value)); }
UnknownElement::UnknownElement(Array &&value) : imp(nullptr) { hold(std::move(value)); }

UnknownElement::~UnknownElement() { delete imp; }

// The copy is made before the old value goes, so that an element may be assigned from
// an element of its own subtree.
UnknownElement &UnknownElement::operator=(const UnknownElement &other) {
  if (this != &other) {
    Imp *copy = other.imp != nullptr ? other.imp->Clone() : nullptr;
    delete imp;
    imp = copy;
  }
  return *this;
}

UnknownElement &UnknownElement::operator=(UnknownElement &&other) noexcept {
  if (this != &other) {
    // The holder is detached from the source before the old value is deleted, because the source
    // may itself lie inside the subtree that is about to go.
    Imp *taken = other.imp;
    other.imp = nullptr;
    delete imp;
    imp = taken;
  }
  return *this;
}

void UnknownElement::Accept(ConstVisitor &visitor) const {
  if (imp != nullptr) {
    static_cast<const Imp *>(imp)->Accept(visitor);
  } else {
    visitor.Visit(static_cast<const Null &>(sharedNull));
  }
}

void UnknownElement::Accept(Visitor &visitor) {
  if (imp != nullptr) {
    imp->Accept(visitor);
  } else {
    visitor.Visit(sharedNull);
  }
}

bool UnknownElement::operator==(const UnknownElement &other) const {
  if (imp != nullptr) return imp->Compare(other);
  // Reached only when this element is Null; the other one matches if it too shows a Null to the
  // visitor.
  ConstCastVisitor_T<Null> cast;
  other.Accept(cast);
  return cast.result != nullptr;
}

// Asking a Long 5 for an Object finds no match, drops the 5, stores an empty Object and visits
// again to get its address. The reference points into the holder, so it dies when the element is
// next assigned or converted to another kind.
template <class T>
T &UnknownElement::ConvertTo() {
  CastVisitor_T<T> cast;
  Accept(cast);
  if (cast.result != nullptr) return *cast.result;

  *this = UnknownElement(T());
  CastVisitor_T<T> fresh;
  Accept(fresh);
  if (fresh.result != nullptr) return *fresh.result;
  // No memory for the new value: the caller fills a detached one.
  return ListDefault<T>::scratch();
}

// The template body is visible only here, so each kind that other sources ask for must be
// instantiated by name.
template Null &UnknownElement::ConvertTo<Null>();
template Boolean &UnknownElement::ConvertTo<Boolean>();
template String &UnknownElement::ConvertTo<String>();
template UInt64 &UnknownElement::ConvertTo<UInt64>();
template Long &UnknownElement::ConvertTo<Long>();
template Object &UnknownElement::ConvertTo<Object>();
template Array &UnknownElement::ConvertTo<Array>();

// --- text rendering ---

void UnknownElement::const_toStringVisitor::Visit(const Null &) {
  text = "<Null>";
  kind = 1;
}

void UnknownElement::const_toStringVisitor::Visit(const Boolean &value) {
  text = value.Value() ? "true" : "false";
  kind = 1;
}

void UnknownElement::const_toStringVisitor::Visit(const String &value) {
  text = value.Value();
  kind = 1;
}

void UnknownElement::const_toStringVisitor::Visit(const UInt64 &value) {
  // Room for any double with two decimals (DBL_MAX has 309 integer digits).
  char buffer[400];
  // Any tag other than FORMAT_INTEGER means the bits of a double: makeDouble(1.5) reads "1.50",
  // while an integer with all bits set reads "-1".
  if (value.Format() == FORMAT_INTEGER) {
    std::snprintf(buffer, sizeof buffer, "%" PRId64, static_cast<int64_t>(value.Value()));
  } else {
    double d = 0;
    uint64_t bits = value.Value();
    std::memcpy(&d, &bits, sizeof d);
    std::snprintf(buffer, sizeof buffer, "%.2f", d);
  }
  text = buffer;
  kind = 2;
}

void UnknownElement::const_toStringVisitor::Visit(const Long &value) {
  // The replacement comes before the format choice, so -1 reads "255" in decimal and "0xFF" in
  // hexadecimal.
  const int32_t shown = value.Value() < 0 ? 255 : value.Value();
  char buffer[16];
  if (value.Format() == FORMAT_HEX) {
    std::snprintf(buffer, sizeof buffer, "0x%" PRIX32, static_cast<uint32_t>(shown));
  } else {
    std::snprintf(buffer, sizeof buffer, "%" PRId32, shown);
  }
  text = buffer;
  kind = 2;
}

void UnknownElement::const_toStringVisitor::Visit(const Object &) {
  text = "<Object>";
  kind = 1;
}

void UnknownElement::const_toStringVisitor::Visit(const Array &) {
  text = "<Array>";
  kind = 1;
}

// --- Object ---

namespace {

bool isLegacyMessage(const std::string &name) { return name == kLegacyMessage; }

void reportDuplicate() { std::fputs("\nObject member already exists\n", consoleNoteStream()); }

}  // namespace

Object::iterator Object::Find(const std::string &name) {
  iterator at = begin();
  while (at != end() && at->name != name) ++at;
  return at;
}

Object::const_iterator Object::Find(const std::string &name) const {
  const_iterator at = begin();
  while (at != end() && at->name != name) ++at;
  return at;
}

// Legacy Message skips the lookup, so using it twice adds two members, and reading one back needs
// Find, which gives the first.
UnknownElement &Object::operator[](const std::string &name) {
  if (!isLegacyMessage(name)) {
    iterator present = Find(name);
    if (present != end()) return present->element;
  }
  iterator added = insert(end(), Member(name));
  if (added == end()) return ListDefault<UnknownElement>::scratch();
  return added->element;
}

Object::iterator Object::Insert(const Member &member, iterator where) {
  if (!isLegacyMessage(member.name)) {
    iterator present = Find(member.name);
    // A taken name leaves both the old value and the requested position unused; the caller gets
    // the present member's position.
    if (present != end()) {
      reportDuplicate();
      return present;
    }
  }
  return insert(where, member);
}

void Object::AppendMembers(const Object &other) {
  // Appending to itself walks a copy, since Legacy Message members added at the end would
  // otherwise extend the very list being walked. The other names are all taken and are reported as
  // duplicates.
  if (&other == this) {
    const Object copy(other);
    AppendMembers(copy);
    return;
  }
  for (const_iterator at = other.begin(); at != other.end(); ++at) Insert(*at, end());
}

// --- Array ---

UnknownElement &Array::operator[](size_t index) {
  // Keeps the index within int32_t, the type handed to resize; 0x7FFFFFFF is the largest that
  // passes.
  if (index >= 0x80000000u) return ListDefault<UnknownElement>::scratch();
  const uint32_t position = static_cast<uint32_t>(index);
  if (Size() <= position) resize(static_cast<int32_t>(position));
  if (Size() <= position) return ListDefault<UnknownElement>::scratch();  // out of memory
  return get(position);
}

}  // namespace json
