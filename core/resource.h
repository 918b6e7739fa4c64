#pragma once

// The object words of the current controller ("VD" or "LD", "Drive Group" or "Array", ...)
// and the message templates whose "[STR_*]" placeholders take them.

#include <cstddef>
#include <cstdint>

class Resource {
 public:
  static Resource *getInstance();

  // OEM type 3 selects the second word set ("LD", "Array", "Adapter", ...), any other value
  // the first ("VD", "Drive Group", "Controller", ...). The first set is in place from the
  // start.
  void setPersonality(uint32_t oemType);
  // The words of one set whatever the current controller's: the second set when
  // `alternate` (texts that follow the run's terminology rather than the controller's).
  static const Resource &wordsOf(bool alternate);
  // The template of the row (0 to 123) with its placeholders replaced; printf conversions
  // stay. Valid until the next call; an unknown row gives the empty text.
  const char *getString(int32_t row);
  virtual ~Resource();

  char text[200];
  const char *strVdObj;
  const char *strVdDetObj;
  const char *strReconObj;
  const char *strDgObj;
  const char *strDgsObj;
  const char *strCtrlObj;
  const char *strEpdObj;
  const char *strJbodObj;
  const char *strPdObj;
  const char *strObjSpare;
  const char *strObjPi;
  const char *strObjBbu;
  const char *strObjMigrate;
  const char *strObjSpare2;
  uint32_t oemType;

 private:
  explicit Resource(bool alternate = false);
  void selectWords(bool alternate);
};

extern const char *const kResourceTemplates[];
extern const size_t kResourceTemplateRows;
