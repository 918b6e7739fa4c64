#pragma once

// The writers of result documents and document printing. Every command ends by handing its
// document to printDocument, which prints it with the writer of OutputMode: JSON
// (JWriter), text tables (LWriter) or nothing (UnknowWriter). In JSON mode the documents
// of one run are wrapped in one object with a "Controllers" array, counted down from
// expectedDocuments.

#include <cstdint>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/output_mode.h"

// Documents the current command prints; command dispatch sets both before the first.
extern uint32_t expectedDocuments;
extern uint32_t remainingDocuments;

namespace json {

// The member names with a meaning of their own to the writers.
extern const char kBeginTable[];     // "Begin Table"
extern const char kEndTable[];       // "End Table"
extern const char kObjectInformation[];  // "Object Information"
extern const char kCommandStatus[];  // "Command Status"
extern const char kResponseData[];   // "Response Data"

class Writer {
 public:
  virtual void Write(const UnknownElement &element) = 0;
  virtual void Write(const Null &value) = 0;
  virtual void Write(const Boolean &value) = 0;
  virtual void Write(const UInt64 &value) = 0;
  virtual void Write(const Long &value) = 0;
  virtual void Write(const String &value) = 0;
  virtual void Write(const Array &value) = 0;
  virtual void Write(const Object &value) = 0;

 protected:
  ~Writer() = default;
};

// The visitor side of every writer: each visit writes the visited value.
template <class W>
class WriterVisits : public ConstVisitor {
 protected:
  void Visit(const Null &value) override { writer().Write(value); }
  void Visit(const Boolean &value) override { writer().Write(value); }
  void Visit(const String &value) override { writer().Write(value); }
  void Visit(const UInt64 &value) override { writer().Write(value); }
  void Visit(const Long &value) override { writer().Write(value); }
  void Visit(const Object &value) override { writer().Write(value); }
  void Visit(const Array &value) override { writer().Write(value); }

 private:
  W &writer() { return static_cast<W &>(*this); }
};

// JSON, indented with tabs: "name" : value, members and elements one per line. Names and
// strings are escaped so that the text is valid JSON whatever bytes they hold.
class JWriter : private WriterVisits<JWriter>, public Writer {
  friend class WriterVisits<JWriter>;

 public:
  static JWriter &getInstance();
  ~JWriter() override = default;

  void Write(const UnknownElement &element) override { element.Accept(visits()); }
  void Write(const Null &value) override;
  void Write(const Boolean &value) override;
  void Write(const UInt64 &value) override;
  void Write(const Long &value) override;
  void Write(const String &value) override;
  void Write(const Array &value) override;
  void Write(const Object &value) override;

 private:
  ConstVisitor &visits() { return *this; }
  void writeTabs();

  uint32_t depth = 0;
};

// Text: "name = value" lines, titled sections, and arrays of objects as tables.
class LWriter : private WriterVisits<LWriter>, public Writer {
  friend class WriterVisits<LWriter>;

 public:
  static LWriter &getInstance();
  ~LWriter() override = default;

  void Write(const UnknownElement &element) override { element.Accept(visits()); }
  void Write(const Null &value) override;
  void Write(const Boolean &value) override;
  void Write(const UInt64 &value) override;
  void Write(const Long &value) override;
  void Write(const String &value) override;
  void Write(const Array &value) override;
  void Write(const Object &value) override;

 private:
  ConstVisitor &visits() { return *this; }
  void buildColumns(const Object &firstRow);
  void measureRow(const Object &row);
  void loadRow(const Object &row, std::vector<UnknownElement> &pending,
               std::vector<std::string> &sectionTitles);
  void writeCell(const std::string &text, size_t column, bool titleLine);
  void writeRule();

  uint8_t inTable = 0;
  std::vector<int> columnWidths;
  std::vector<std::string> columnTitles;   // while rows print: the current row's cells
  std::vector<int> placeholderCounters;
  std::vector<unsigned int> columnAlignments;  // 1 left, 2 right
  uint32_t columnGap = 1;
};

// Prints nothing at all.
class UnknowWriter : private WriterVisits<UnknowWriter>, public Writer {
  friend class WriterVisits<UnknowWriter>;

 public:
  static UnknowWriter &getInstance();
  ~UnknowWriter() override = default;

  void Write(const UnknownElement &) override {}
  void Write(const Null &) override {}
  void Write(const Boolean &) override {}
  void Write(const UInt64 &) override {}
  void Write(const Long &) override {}
  void Write(const String &) override {}
  void Write(const Array &) override {}
  void Write(const Object &) override {}
};

}  // namespace json

// The writer of OutputMode: 1 JSON, 2 text, anything else the silent one.
json::Writer *currentWriter();

// Prints one result document and closes it (flushOutput); jsonOutput is emptied after.
void printDocument(const json::Object &document);

// Closes one printed document: in JSON mode writes the collected text to standard output
// inside the "Controllers" wrapping; otherwise flushes the text sink.
void flushOutput();

// Parts of the result shared by every command processor of a run (the root processor's
// defaults), made at start-up and kept to exit.
struct SharedResponseParts {
  json::Array detailedStatus;
  json::Array responses;
  json::Object response;
  std::string description;
  std::string operationName;
};
SharedResponseParts &sharedResponseParts();

// The link-configuration mode words, by mode 0 to 2.
extern const char *const kLinkConfigModeTexts[3];

// Back to the start-up state of the writers and counters (text mode); for tests.
void resetDocumentOutput();
