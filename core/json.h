#pragma once

// The result document of every command: a tree of elements whose root is a json::Object.
// The model stores values only; the writers walk it through the visitor interfaces.
//
//   json::Object root;
//   root["Controller"] = json::Long(0);
//   root["Size"] = json::UInt64(bytes, json::FORMAT_INTEGER);
//   json::Object &info = root["Info"];           // a fresh member becomes an Object
//   info["Model"] = json::String("X");
//   json::Array rows;
//   rows.Insert(json::UnknownElement(rowObject));  // copies: rowObject may be reused
//   root["Rows"] = rows;
//
// Every wrap and insertion copies the whole subtree. Nothing throws. Typed access to an
// element of another kind replaces its value by an empty one of the asked kind. The only
// message printed is "\nObject member already exists\n", when a member is inserted under
// a name that is already taken ("Legacy Message" may be present any number of times).

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "core/list.h"

namespace json {

class Object;
class Array;

class Null {};
inline bool operator==(const Null &, const Null &) { return true; }

// A scalar with its display-format tag. The tag travels with the value and takes no part
// in equality.
template <class T>
class TrivialType_T {
 public:
  TrivialType_T(const T &v = T(), uint32_t fmt = 0) : value(v), format(fmt) {}

  T &Value() { return value; }
  const T &Value() const { return value; }
  uint32_t Format() const { return format; }

  bool operator==(const TrivialType_T &other) const { return value == other.value; }
  bool operator!=(const TrivialType_T &other) const { return !(value == other.value); }

 private:
  T value;
  uint32_t format;
};

typedef TrivialType_T<bool> Boolean;
typedef TrivialType_T<std::string> String;
typedef TrivialType_T<uint64_t> UInt64;  // a 64-bit integer, or the bits of a double
typedef TrivialType_T<int32_t> Long;     // the 32-bit integer

// Format tags.
enum : uint32_t {
  FORMAT_DEFAULT = 0,    // Long: decimal; UInt64: the bits of a double; String: plain text
  FORMAT_HEX = 1,        // Long: hexadecimal in text output
  FORMAT_INTEGER = 2,    // UInt64: a signed 64-bit integer
  FORMAT_LONG_TEXT = 1,  // String: set on lines of its own by the text writer
  FORMAT_DEVICE_TEXT = 2,  // String: a device's text, shown printable-or-blank by the text writer
};

// A text a controller, an adapter or a drive gave: the text writer shows it printable-or-blank
// (core/printable_text.h), the JSON writer as it is, escaped.
inline String deviceText(const std::string &text) { return String(text, FORMAT_DEVICE_TEXT); }

// A double carried as its bit pattern (shown with two decimals).
inline UInt64 makeDouble(double d) {
  uint64_t bits = 0;
  static_assert(sizeof bits == sizeof d, "double is not 64 bits");
  std::memcpy(&bits, &d, sizeof bits);
  return UInt64(bits, FORMAT_DEFAULT);
}

// Visit operations in the order of the kinds: null, boolean, string, 64-bit value,
// 32-bit integer, object, array.
class Visitor {
 public:
  virtual ~Visitor() {}
  virtual void Visit(Null &value) = 0;
  virtual void Visit(Boolean &value) = 0;
  virtual void Visit(String &value) = 0;
  virtual void Visit(UInt64 &value) = 0;
  virtual void Visit(Long &value) = 0;
  virtual void Visit(Object &value) = 0;
  virtual void Visit(Array &value) = 0;
};

class ConstVisitor {
 public:
  virtual ~ConstVisitor() {}
  virtual void Visit(const Null &value) = 0;
  virtual void Visit(const Boolean &value) = 0;
  virtual void Visit(const String &value) = 0;
  virtual void Visit(const UInt64 &value) = 0;
  virtual void Visit(const Long &value) = 0;
  virtual void Visit(const Object &value) = 0;
  virtual void Visit(const Array &value) = 0;
};

// One node of the tree. It owns its value: copies are deep, and destroying it destroys
// the whole subtree. It holds a Null when built without a value, and when the memory for
// its value could not be allocated.
class UnknownElement {
 public:
  UnknownElement() : imp(nullptr) {}
  UnknownElement(const UnknownElement &other);
  UnknownElement(UnknownElement &&other) noexcept : imp(other.imp) { other.imp = nullptr; }
  UnknownElement(const Null &) : imp(nullptr) {}
  UnknownElement(const Boolean &value);
  UnknownElement(const String &value);
  UnknownElement(const UInt64 &value);
  UnknownElement(const Long &value);
  UnknownElement(const Object &value);
  UnknownElement(const Array &value);
  UnknownElement(Object &&value);
  UnknownElement(Array &&value);
  ~UnknownElement();

  // The value becomes a copy of the other's, whatever kinds both held.
  UnknownElement &operator=(const UnknownElement &other);
  UnknownElement &operator=(UnknownElement &&other) noexcept;

  // Typed access for Null, Boolean, String, UInt64, Long, Object and Array: the held
  // value when it is of that kind; otherwise the value is first replaced by an empty one
  // of that kind (an empty Object, the empty string with format 0, ...).
  template <class T>
  T &ConvertTo();

  operator Object &();
  operator String &() { return ConvertTo<String>(); }
  operator Array &();

  void Accept(ConstVisitor &visitor) const;
  void Accept(Visitor &visitor);

  // Same kind and, for scalars, the same value (format tags aside). Two Objects are
  // equal whatever they hold, and so are two Arrays.
  bool operator==(const UnknownElement &other) const;
  bool operator!=(const UnknownElement &other) const { return !(*this == other); }

  // Typed access and equality go through these: after a value has accepted one,
  // `result` points at it when it is of kind T, and is null otherwise.
  class CastVisitor : public Visitor {
   public:
    void Visit(Null &) override {}
    void Visit(Boolean &) override {}
    void Visit(String &) override {}
    void Visit(UInt64 &) override {}
    void Visit(Long &) override {}
    void Visit(Object &) override {}
    void Visit(Array &) override {}
  };
  template <class T>
  class CastVisitor_T : public CastVisitor {
   public:
    using CastVisitor::Visit;
    void Visit(T &value) override { result = &value; }
    T *result = nullptr;
  };
  class ConstCastVisitor : public ConstVisitor {
   public:
    void Visit(const Null &) override {}
    void Visit(const Boolean &) override {}
    void Visit(const String &) override {}
    void Visit(const UInt64 &) override {}
    void Visit(const Long &) override {}
    void Visit(const Object &) override {}
    void Visit(const Array &) override {}
  };
  template <class T>
  class ConstCastVisitor_T : public ConstCastVisitor {
   public:
    using ConstCastVisitor::Visit;
    void Visit(const T &value) override { result = &value; }
    const T *result = nullptr;
  };

  // The text of a value as the text output shows it. After an element has accepted it,
  // `text` holds the text and `kind` is 2 for the two number kinds and 1 for the others.
  // A negative 32-bit integer reads 255.
  class const_toStringVisitor : public ConstVisitor {
   public:
    void Visit(const Null &value) override;
    void Visit(const Boolean &value) override;
    void Visit(const String &value) override;
    void Visit(const UInt64 &value) override;
    void Visit(const Long &value) override;
    void Visit(const Object &value) override;
    void Visit(const Array &value) override;

    std::string text;
    uint32_t kind = 0;
  };

  class Imp;

 private:
  template <class T>
  void hold(T &&value);

  Imp *imp;  // null holds a Null
};

struct ObjectMember {
  ObjectMember() {}
  explicit ObjectMember(const std::string &memberName, const UnknownElement &value = UnknownElement())
      : name(memberName), element(value) {}

  bool operator==(const ObjectMember &other) const {
    return name == other.name && element == other.element;
  }

  std::string name;
  UnknownElement element;
};

// The name that an Object may hold any number of times; each use appends a member.
extern const char kLegacyMessage[];  // "Legacy Message"

// Members in insertion order, at most one per name except kLegacyMessage. Names are
// compared byte for byte. Lookups are linear scans.
class Object : public LinkedList<ObjectMember> {
 public:
  typedef ObjectMember Member;

  // The member's element; a missing name (and kLegacyMessage always) appends a member
  // holding a Null, which keeps its place from then on.
  UnknownElement &operator[](const std::string &name);

  // Adds a copy of the member at the position (end appends) and yields its position.
  // When the name is taken, prints "\nObject member already exists\n", adds nothing and
  // yields the present member, which keeps its value.
  iterator Insert(const Member &member, iterator where);
  iterator Insert(const Member &member) { return Insert(member, end()); }

  // Inserts copies of all the other's members at the end, in order (see Insert).
  void AppendMembers(const Object &other);

  // The first member with exactly that name, else end.
  iterator Find(const std::string &name);
  const_iterator Find(const std::string &name) const;

  void Clear() { clear(); }
  bool Empty() const { return empty(); }
};

// Elements in insertion order.
class Array : public LinkedList<UnknownElement> {
 public:
  // Appends a copy and yields its position (end when it could not be allocated).
  iterator Insert(const UnknownElement &element) { return insert(end(), element); }

  // The element at the index, appending Null elements up to it when the array is
  // shorter. Indexes of 2^31 or more are beyond any array: they change nothing and give
  // a detached Null element.
  UnknownElement &operator[](size_t index);

  uint32_t Size() const { return getCount(); }
  bool Empty() const { return empty(); }
  void Clear() { clear(); }
};

inline UnknownElement::operator Object &() { return ConvertTo<Object>(); }
inline UnknownElement::operator Array &() { return ConvertTo<Array>(); }

}  // namespace json
