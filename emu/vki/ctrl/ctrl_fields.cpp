/*
 * Moves values between a JSON object and the raw bytes of a wire record, guided by a table of
 * fields. fillRecord goes from state to bytes and storeRecord from bytes to state, and both lay
 * numbers out low byte first, so a value survives the round trip. Record bytes that no table row
 * covers are left alone by the first and lost by the second.
 */
#include "emu/vki/ctrl/ctrl_fields.h"

#include <cstring>
#include <string>

namespace emu {

void fillRecord(const Json *object, const RecordField *fields, size_t count, uint8_t *record,
                size_t recordSize) {
  if (object == nullptr) {
    return;
  }
  for (size_t f = 0; f < count; ++f) {
    const RecordField &field = fields[f];
    // A row reaching past the record is skipped, not cut: four bytes at offset 62 of a 64-byte
    // record would end at 66.
    if (field.offset + field.size > recordSize) {
      continue;
    }
    uint8_t *at = record + field.offset;
    switch (field.kind) {
      case RecordField::Number: {
        // Eight bytes need their own case because shifting a 64-bit value by 64 is undefined; two
        // bytes give 65535.
        uint64_t max = field.size >= 8 ? UINT64_MAX : (uint64_t{1} << (8 * field.size)) - 1;
        uint64_t v = getUnsigned(*object, field.key, 0, max);
        for (size_t i = 0; i < field.size; ++i) {
          at[i] = static_cast<uint8_t>(v >> (8 * i));
        }
        break;
      }
      case RecordField::Text: {
        std::string text = getString(*object, field.key);
        // Clearing first zeroes the tail after a short text. A text that fills the field has no
        // terminator.
        std::memset(at, 0, field.size);
        std::memcpy(at, text.data(), text.size() < field.size ? text.size() : field.size);
        break;
      }
      case RecordField::ByteArray: {
        const Json *values = findArray(*object, field.key);
        std::memset(at, 0, field.size);
        if (values != nullptr) {
          size_t i = 0;
          for (const Json &v : *values) {
            // Tested before the store, so one value too many throws instead of writing past the
            // field; fewer values leave zeros.
            if (i == field.size) {
              throw StateError(std::string("\"") + field.key + "\" holds more than " +
                               std::to_string(field.size) + " values");
            }
            at[i++] = static_cast<uint8_t>(asUnsigned(v, field.key, 255));
          }
        }
        break;
      }
    }
  }
}

void storeRecord(Json &object, const RecordField *fields, size_t count, const uint8_t *record,
                 size_t recordSize) {
  // Any other kind of value is discarded here, so the assignments below have an object to write
  // into.
  if (!object.is_object()) {
    object = Json::object();
  }
  for (size_t f = 0; f < count; ++f) {
    const RecordField &field = fields[f];
    if (field.offset + field.size > recordSize) {
      continue;
    }
    const uint8_t *at = record + field.offset;
    switch (field.kind) {
      case RecordField::Number: {
        uint64_t v = 0;
        for (size_t i = 0; i < field.size; ++i) {
          // The cast comes before the shift because a byte promotes to int, too narrow for the
          // upper bytes of an eight-byte field.
          v |= static_cast<uint64_t>(at[i]) << (8 * i);
        }
        object[field.key] = field.size >= 4 ? Json(hexText(v, static_cast<int>(2 * field.size)))
                                            : Json(v);
        break;
      }
      case RecordField::Text: {
        const char *text = reinterpret_cast<const char *>(at);
        // The length is bounded by the field, since a full text carries no zero.
        object[field.key] = std::string(text, strnlen(text, field.size));
        break;
      }
      case RecordField::ByteArray: {
        Json values = Json::array();
        for (size_t i = 0; i < field.size; ++i) {
          values.push_back(at[i]);
        }
        object[field.key] = values;
        break;
      }
    }
  }
}

} // namespace emu
