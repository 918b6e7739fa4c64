// Controller records kept in the machine's state as named members. A field table gives each
// member's place in the record; the same table fills a reply from the state and stores a
// record the system writes back, so a value read after a write is the value written.
//
//   const emu::RecordField kFields[] = {
//       EMU_FIELD(VX_CTLR_PROP, rebuild_rate),      // a number as wide as the field
//       EMU_TEXT(VX_MFC_MFG, serial_no),            // a text of at most the field's size
//       EMU_BYTES(VX_CTLR_PROP, perf_tuner_value),  // an array of byte values
//   };
#pragma once

#include <cstddef>
#include <cstdint>

#include "emu/bytes.h"
#include "emu/json_access.h"
#include "wire/vki/fw_status.h"

namespace emu {

struct RecordField {
  enum Kind { Number, Text, ByteArray };
  const char *key;
  size_t offset;
  size_t size;
  Kind kind;
};

#define EMU_FIELD(record, field)                                                                  \
  emu::RecordField { #field, offsetof(record, field), sizeof(record::field), emu::RecordField::Number }
#define EMU_TEXT(record, field)                                                                   \
  emu::RecordField { #field, offsetof(record, field), sizeof(record::field), emu::RecordField::Text }
#define EMU_BYTES(record, field)                                                                  \
  emu::RecordField { #field, offsetof(record, field), sizeof(record::field), emu::RecordField::ByteArray }

// Fills the record's fields from the object's members (absent members read 0); a null object
// leaves the record as it is.
void fillRecord(const Json *object, const RecordField *fields, size_t count, uint8_t *record,
                size_t recordSize);

// Stores the record's fields as the object's members.
void storeRecord(Json &object, const RecordField *fields, size_t count, const uint8_t *record,
                 size_t recordSize);

template <class Record, size_t N>
void fillRecord(const Json *object, const RecordField (&fields)[N], Record &record) {
  fillRecord(object, fields, N, reinterpret_cast<uint8_t *>(&record), sizeof record);
}

template <class Record, size_t N>
void storeRecord(Json &object, const RecordField (&fields)[N], const Record &record) {
  storeRecord(object, fields, N, reinterpret_cast<const uint8_t *>(&record), sizeof record);
}

// Copies the record a request writes out of its data; false when the request carries less.
template <class Record>
bool takeWritten(const Bytes &data, Record &record) {
  if (data.size() < sizeof record) return false;
  data.getBytes(0, &record, sizeof record);
  return true;
}

} // namespace emu
