// The text writer: result documents as the plain-text report a user reads.

#include <cinttypes>
#include <cstring>

#include "core/json_writer.h"
#include "core/printable_text.h"
#include "core/text_sink.h"

namespace json {

namespace {

// Compared with the kind that the text visitor reports, which is stored unchanged as the column's
// alignment. Whatever is not ALIGN_RIGHT is set to the left.
enum : unsigned int { ALIGN_LEFT = 1, ALIGN_RIGHT = 2 };
const size_t kLongTextLine = 48;

struct CellText {
  std::string text;
  uint32_t kind;
};

bool isDeviceText(const UnknownElement &element) {
  UnknownElement::ConstCastVisitor_T<String> text;
  element.Accept(text);
  return text.result != nullptr && text.result->Format() == FORMAT_DEVICE_TEXT;
}

// Device text is filtered here, before widths are measured, so that the padding fits what is
// really printed.
CellText cellOf(const UnknownElement &element) {
  UnknownElement::const_toStringVisitor visitor;
  element.Accept(visitor);
  if (isDeviceText(element)) return {printableOrBlank(visitor.text), visitor.kind};
  return {visitor.text, visitor.kind};
}

// Null for an element of another kind, which callers use as the test for a table row.
const Object *asObject(const UnknownElement &element) {
  UnknownElement::ConstCastVisitor_T<Object> cast;
  element.Accept(cast);
  return cast.result;
}

// By kind, not by text: a string that reads "<Object>" is still a string.
bool isContainer(const UnknownElement &element) {
  UnknownElement::ConstCastVisitor_T<Array> array;
  element.Accept(array);
  return array.result != nullptr || asObject(element) != nullptr;
}

// The same text stands in the table cell and heads the section printed later: name "X" and number
// 2 give "<X 2>".
std::string placeholder(const std::string &name, int number) {
  return "<" + name + " " + std::to_string(number) + ">";
}

// A trailing ampersand is a display mark: a table prints such a title as blanks of equal length, a
// "name = value" line drops just the mark.
bool endsWithAmpersand(const std::string &name) { return !name.empty() && name.back() == '&'; }

}  // namespace

LWriter &LWriter::getInstance() {
  static LWriter instance;
  return instance;
}

void LWriter::Write(const Null &) { textSinkPuts(this, "null"); }

void LWriter::Write(const Boolean &value) { textSinkPuts(this, value.Value() ? "true" : "false"); }

void LWriter::Write(const UInt64 &value) {
  // This format prints the 64 bits as a signed number, so all ones shows as -1. In the other
  // formats the same bits are a double, copied out bytewise because a cast would convert the
  // number instead.
  if (value.Format() == FORMAT_INTEGER) {
    textSinkPrintf(this, "%" PRId64, static_cast<int64_t>(value.Value()));
    return;
  }
  double d = 0;
  uint64_t bits = value.Value();
  memcpy(&d, &bits, sizeof d);
  textSinkPrintf(this, "%.2f", d);
}

void LWriter::Write(const Long &value) {
  // A negative value shows as 255, or as 0xFF in the hexadecimal form.
  const int32_t shown = value.Value() < 0 ? 255 : value.Value();
  if (value.Format() != FORMAT_DEFAULT)
    textSinkPrintf(this, "0x%" PRIX32, static_cast<uint32_t>(shown));
  else
    textSinkPrintf(this, "%" PRId32, shown);
}

void LWriter::Write(const String &value) {
  if (value.Format() == FORMAT_DEVICE_TEXT) {
    const std::string shown = printableOrBlank(value.Value());
    textSinkWrite(shown.data(), shown.size());
    return;
  }
  const std::string &s = value.Value();
  if (value.Format() != FORMAT_LONG_TEXT) {
    textSinkWrite(s.data(), s.size());
    return;
  }
  // Long text: on lines of its own, 48 characters each.
  textSinkPutc(this, '\n');
  for (size_t at = 0; at < s.size(); at += kLongTextLine) {
    size_t n = s.size() - at < kLongTextLine ? s.size() - at : kLongTextLine;
    textSinkWrite(s.data() + at, n);
    // Just a full line gets its newline: 100 characters print as 48, 48 and 4 with none after the
    // last, while 96 end with one.
    if (n == kLongTextLine) textSinkPutc(this, '\n');
  }
}

void LWriter::writeCell(const std::string &text, size_t column, bool titleLine) {
  const int width = columnWidths[column];
  // Negative when the text is wider than its column; it is then printed whole without padding, and
  // the rest of the row moves right.
  const int pad = width - static_cast<int>(text.size());
  const bool right = columnAlignments[column] == ALIGN_RIGHT;
  if (right && pad > 0) textSinkRepeat(this, ' ', static_cast<uint32_t>(pad));
  if (titleLine && endsWithAmpersand(text))
    textSinkRepeat(this, ' ', static_cast<uint32_t>(text.size()));
  else
    textSinkWrite(text.data(), text.size());
  if (!right && pad > 0) textSinkRepeat(this, ' ', static_cast<uint32_t>(pad));
  textSinkRepeat(this, ' ', columnGap);
}

void LWriter::writeRule() {
  // Each column adds its width and gap, just as writeCell does, so the rule is as long as a row.
  for (int width : columnWidths)
    textSinkRepeat(this, '-', static_cast<uint32_t>(width) + columnGap);
  textSinkPutc(this, '\n');
}

// Prints the members in order, the name choosing the form: marker names enclose a group shown as a
// one-row table, a few names print their value alone, containers get an underlined heading, and
// the rest become "name = value". Nested values come back here or to the array form through
// Write(element).
void LWriter::Write(const Object &value) {
  if (value.Empty()) return;
  bool groupOpen = false;
  std::vector<std::string> groupValues;
  for (Object::const_iterator it = value.begin(); it != value.end(); ++it) {
    const std::string &name = it->name;
    const UnknownElement &element = it->element;
    if (name == kBeginTable) {
      // Array tables use the same column vectors, so what the last table left must go first.
      columnTitles.clear();
      columnWidths.clear();
      columnAlignments.clear();
      groupValues.clear();
      groupOpen = true;
      continue;
    }
    if (name == kEndTable) {
      groupOpen = false;
      for (size_t c = 0; c < columnTitles.size(); ++c) writeCell(columnTitles[c], c, true);
      textSinkPutc(this, '\n');
      writeRule();
      for (size_t c = 0; c < groupValues.size(); ++c) writeCell(groupValues[c], c, false);
      textSinkPutc(this, '\n');
      continue;
    }
    if (name == kObjectInformation) continue;
    if (groupOpen) {
      // A container in a group is shown by its visitor text and not entered, so no nested table
      // can overwrite the column vectors before the end marker prints them.
      CellText cell = cellOf(element);
      columnTitles.push_back(name);
      columnWidths.push_back(static_cast<int>(name.size() > cell.text.size() ? name.size()
                                                                             : cell.text.size()));
      columnAlignments.push_back(cell.kind);
      groupValues.push_back(cell.text);
      continue;
    }
    if (name == kLegacyMessage || name == kCommandStatus || name == kResponseData) {
      Write(element);
      textSinkPutc(this, '\n');
      continue;
    }
    if (isContainer(element)) {
      textSinkPutc(this, '\n');
      textSinkWrite(name.data(), name.size());
      textSinkPuts(this, " :\n");
      textSinkRepeat(this, '=', static_cast<uint32_t>(name.size()));
      textSinkPutc(this, '\n');
      Write(element);
      textSinkPutc(this, '\n');
      continue;
    }
    const size_t shown = endsWithAmpersand(name) ? name.size() - 1 : name.size();
    textSinkWrite(name.data(), shown);
    textSinkPuts(this, " = ");
    Write(element);
    textSinkPutc(this, '\n');
  }
}

// The first row fixes the columns for the whole table; later rows are matched by position, not by
// name. The legacy message is skipped here, in measureRow and in loadRow alike, or the cells would
// shift against their titles.
void LWriter::buildColumns(const Object &firstRow) {
  for (Object::const_iterator it = firstRow.begin(); it != firstRow.end(); ++it) {
    const std::string &name = it->name;
    if (name == kLegacyMessage) continue;
    columnTitles.push_back(name);
    columnWidths.push_back(static_cast<int>(name.size()));
    placeholderCounters.push_back(0);
    const bool sizeColumn = name == "SIZE" || name == "Size" || name == "size";
    columnAlignments.push_back(sizeColumn ? ALIGN_RIGHT : cellOf(it->element).kind);
  }
}

void LWriter::measureRow(const Object &row) {
  size_t c = 0;
  for (Object::const_iterator it = row.begin(); it != row.end() && c < columnWidths.size();
       ++it) {
    if (it->name == kLegacyMessage) continue;
    std::string text =
        isContainer(it->element) ? placeholder(it->name, 999) : cellOf(it->element).text;
    if (static_cast<int>(text.size()) > columnWidths[c])
      columnWidths[c] = static_cast<int>(text.size());
    ++c;
  }
}

// Reuses columnTitles for the cells of the row, so the title line must be printed before the first
// call. A container leaves a placeholder in its cell and is queued in pending, with its heading at
// the same index of sectionTitles.
void LWriter::loadRow(const Object &row, std::vector<UnknownElement> &pending,
                      std::vector<std::string> &sectionTitles) {
  // A row with fewer members than the table has columns shows blank cells, never the
  // cells of the row before.
  for (std::string &cell : columnTitles) cell.clear();
  size_t c = 0;
  for (Object::const_iterator it = row.begin(); it != row.end() && c < columnTitles.size();
       ++it) {
    if (it->name == kLegacyMessage) continue;
    std::string text = cellOf(it->element).text;
    if (isContainer(it->element)) {
      text = placeholder(it->name, placeholderCounters[c]);
      pending.push_back(it->element);
      sectionTitles.push_back(text);
    }
    columnTitles[c] = text;
    // Raised for plain cells too, so the number in a placeholder tells how many earlier rows
    // reached this column, starting at 0.
    ++placeholderCounters[c];
    ++c;
  }
}

// Lays out a table in two passes: the first finds the widths over all rows, which the rules and
// titles need before anything is printed, and the second prints the rows. Elements that are not
// objects are left out of both. Containers found in cells follow below the table as sections of
// their own.
void LWriter::Write(const Array &value) {
  if (inTable || value.Empty()) return;
  inTable = 1;
  textSinkPutc(this, '\n');
  const Object *first = asObject(*value.begin());
  if (first == nullptr) {
    // Without this reset the guard above would drop every later array.
    inTable = 0;
    return;
  }
  columnAlignments.clear();
  columnTitles.clear();
  columnWidths.clear();
  placeholderCounters.clear();

  buildColumns(*first);
  for (Array::const_iterator it = value.begin(); it != value.end(); ++it)
    if (const Object *row = asObject(*it)) measureRow(*row);

  writeRule();
  for (size_t c = 0; c < columnTitles.size(); ++c) writeCell(columnTitles[c], c, true);
  textSinkPutc(this, '\n');
  writeRule();

  std::vector<UnknownElement> pending;
  std::vector<std::string> sectionTitles;
  for (Array::const_iterator it = value.begin(); it != value.end(); ++it) {
    const Object *row = asObject(*it);
    if (row == nullptr) continue;
    loadRow(*row, pending, sectionTitles);
    for (size_t c = 0; c < columnTitles.size(); ++c) writeCell(columnTitles[c], c, false);
    textSinkPutc(this, '\n');
  }
  writeRule();
  // Cleared before the sections are written, because they may hold arrays that the guard would
  // skip. Their tables refill the shared column vectors, but pending and sectionTitles are local
  // and survive the recursion.
  inTable = 0;

  for (size_t i = 0; i < pending.size(); ++i) {
    const std::string &title = sectionTitles[i];
    textSinkPutc(this, '\n');
    textSinkWrite(title.data(), title.size());
    textSinkPuts(this, ":\n");
    textSinkRepeat(this, '=', static_cast<uint32_t>(title.size()));
    textSinkPutc(this, '\n');
    Write(pending[i]);
  }
}

}  // namespace json
