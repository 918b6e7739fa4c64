// Typed reads of the machine's JSON state. A member that is absent answers the given default;
// a member that is present with the wrong type or out of range throws StateError, which the
// emulator reports as a damaged state file naming the file and the member.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace emu {

using Json = nlohmann::json;

class StateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  // A fault found in a value that can only be named by its place in the document (a record
  // of a list that is no object): the load check names that place (placedFault).
  StateError(const std::string &what, const Json *at) : std::runtime_error(what), at_(at) {}
  const Json *at() const { return at_; }

 private:
  const Json *at_ = nullptr;
};

// A present member is read as what it must be, null included: null is no absent member. The
// object read from must be an object (a record of a list may be anything in the file).
// Numbers may be written as JSON numbers or as "0x..." / decimal texts.
uint64_t getUnsigned(const Json &object, const char *key, uint64_t fallback,
                     uint64_t max = UINT64_MAX);
int64_t getSigned(const Json &object, const char *key, int64_t fallback);
bool getBool(const Json &object, const char *key, bool fallback);
std::string getString(const Json &object, const char *key, const std::string &fallback = "");

// The value itself as an unsigned number (for array elements).
uint64_t asUnsigned(const Json &value, const char *what, uint64_t max = UINT64_MAX);

// The value as a record of a list: the object it is, else StateError (the load check names
// its place in the document).
const Json &asRecord(const Json &value);

// Where a value lies below `root`, as a JSON pointer; false when it lies elsewhere.
bool pathTo(const Json &root, const Json *value, std::string *path);
// A fault a reader found in `copy`, a copy of `original` (or of its members), carried over to
// the value at the same place of the original, so that the load check can name it.
StateError faultInOriginal(const StateError &fault, const Json &copy, const Json &original);
// A model that reads a copy of an object's members (the copy held with the model) notes it,
// so that a fault met in the copy is named by its place in the document (placedFault).
void noteCopyOf(const std::shared_ptr<const Json> &copy, const Json &original);

// The member as an object or array, or null when absent. Wrong type: StateError.
const Json *findObject(const Json &object, const char *key);
Json *findObject(Json &object, const char *key);
const Json *findArray(const Json &object, const char *key);
Json *findArray(Json &object, const char *key);

// The member as an object or array, created empty when absent.
Json &objectMember(Json &object, const char *key);
Json &arrayMember(Json &object, const char *key);

// The fault's message, naming its place in `root` as a JSON pointer when the fault carries one
// that lies in `root`.
std::string placedFault(const Json &root, const StateError &fault);

// A text of the state as an error message shows it: quoted, and cut to a few dozen
// characters ("...") so that a huge member never floods a message.
std::string shownText(const std::string &text);

// The bytes of a text of hex digits (spaces ignored), the value of the member named; StateError
// for any other character or an odd count of digits.
std::vector<uint8_t> hexBytes(const std::string &text, const char *member);
// The hex text of bytes (lower case, no spaces), as hexBytes reads it.
std::string hexOfBytes(const uint8_t *bytes, size_t size);

// "0x01010000" style text of a code, for state written by the emulator.
std::string hexText(uint64_t value, int digits = 8);

} // namespace emu
