/*
 * Keeps two sets of object words and fills them into message templates. The shared instance
 * follows the current controller through setPersonality, which points the word fields at one set;
 * getString then copies a template into the instance's own buffer and replaces the placeholders
 * there. Since each getString call clears that buffer, a caller that needs two texts must copy the
 * first.
 */
#include "core/resource.h"

#include <cstring>

namespace {

struct WordSet {
  const char *vd, *vdDet, *recon, *dg, *dgs, *ctrl, *epd, *jbod, *pd, *spare, *pi, *bbu,
      *migrate, *spare2;
};

const WordSet kWordsDefault = {"VD",   "Virtual Drive", "Reconstruction", "Drive Group",
                               "Drive Groups", "Controller", "EPD", "JBOD", "PD",
                               "Hot Spare", "Data Protection", "BBU", "Migrate", "HotSpare"};
const WordSet kWordsOem3 = {"LD",     "Logical Drive", "Transformation", "Array",
                            "Arrays", "Adapter",       "EPD",            "JBOD",
                            "Drive",  "Spare",         "Data Integrity", "Energy Pack",
                            "Transformation", "Spare"};

// Replaces every occurrence of the placeholder in place; each word is shorter than its
// placeholder, so the text only shrinks.
void replaceAll(char *text, const char *placeholder, const char *word) {
  size_t p = strlen(placeholder);
  size_t w = strlen(word);
  for (char *at = strstr(text, placeholder); at != nullptr; at = strstr(at + w, placeholder)) {
    // The tail moves left over itself, hence memmove, and the extra byte carries the terminator
    // along. For "[STR_VD_OBJ]" and "VD" it moves by 10. The search goes on behind the inserted
    // word.
    memmove(at + w, at + p, strlen(at + p) + 1);
    memcpy(at, word, w);
  }
}

}  // namespace

Resource *Resource::getInstance() {
  static Resource instance;
  return &instance;
}

Resource::Resource(bool alternate) : oemType(0) {
  memset(text, 0, sizeof(text));
  selectWords(alternate);
}

const Resource &Resource::wordsOf(bool alternate) {
  // Two constant objects apart from the shared instance, so setPersonality never changes their
  // words.
  static const Resource standard(false);
  static const Resource second(true);
  return alternate ? second : standard;
}

Resource::~Resource() = default;

// The fields point at string literals, so a pointer fetched before a switch stays valid and keeps
// the old word.
void Resource::selectWords(bool alternate) {
  const WordSet &w = alternate ? kWordsOem3 : kWordsDefault;
  strVdObj = w.vd;
  strVdDetObj = w.vdDet;
  strReconObj = w.recon;
  strDgObj = w.dg;
  strDgsObj = w.dgs;
  strCtrlObj = w.ctrl;
  strEpdObj = w.epd;
  strJbodObj = w.jbod;
  strPdObj = w.pd;
  strObjSpare = w.spare;
  strObjPi = w.pi;
  strObjBbu = w.bbu;
  strObjMigrate = w.migrate;
  strObjSpare2 = w.spare2;
}

void Resource::setPersonality(uint32_t type) {
  oemType = type;
  selectWords(type == 3);
}

const char *Resource::getString(int32_t row) {
  memset(text, 0, sizeof(text));
  if (row < 0 || static_cast<size_t>(row) >= kResourceTemplateRows) return text;
  // A template is cut at 199 characters; the cleared last byte ends it.
  strncpy(text, kResourceTemplates[row], sizeof(text) - 1);
  const struct {
    const char *placeholder;
    const char *word;
  } order[] = {
      {"[STR_CTRL_OBJ]", strCtrlObj},       {"[STR_VD_OBJ]", strVdObj},
      {"[STR_VD_DET_OBJ]", strVdDetObj},    {"[STR_DG_OBJ]", strDgObj},
      {"[STR_DGS_OBJ]", strDgsObj},         {"[STR_PD_OBJ]", strPdObj},
      {"[STR_RECON_OBJ]", strReconObj},     {"[STR_OBJ_SPARE]", strObjSpare},
      {"[STR_JBOD_OBJ]", strJbodObj},       {"[STR_EPD_OBJ]", strEpdObj},
      {"[STR_OBJ_BBU]", strObjBbu},         {"[STR_OBJ_MIGRATE]", strObjMigrate},
      {"[STR_OBJ_SPARE2]", strObjSpare2},
  };
  // The order of the pairs does not matter: no word contains a bracket, and the closing bracket
  // keeps "[STR_OBJ_SPARE]" from matching inside "[STR_OBJ_SPARE2]".
  for (const auto &r : order) replaceAll(text, r.placeholder, r.word);
  return text;
}
