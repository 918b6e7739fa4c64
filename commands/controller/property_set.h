// The set side of the controller property table: one run of "/cx set <property>=<value> ...".
//
// The loop takes the options in order and runs the Setting of each option's token (the
// table's rows, property_table.cpp): its gate, its value, its setter and its row. A refused
// option (gate closed, value out of range) changes nothing; a failed setter gives its failure
// row; neither stops the loop. Batched changes wait in the held properties and are written in
// one request once the options are done (or before an option that ends the command prints).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "commands/controller/property_rows.h"
#include "core/json.h"

class CpController;
class KeyValue;
class KeyValueList;
class StCtPrCp;

namespace property {

struct SetRun {
  SetRun(StCtPrCp &processor, const KeyValueList &list, const VX_CTRL_INFO &controllerInfo)
      : cp(processor), options(list), info(controllerInfo) {}

  StCtPrCp &cp;
  const KeyValueList &options;
  const VX_CTRL_INFO &info;
  uint8_t ctrl = 0;
  CpController *controller = nullptr;
  Controller *device = nullptr;
  RaidManager *manager = nullptr;
  Adapter *adapter = nullptr;
  uint32_t oemType = 0;

  // The option being carried out.
  uint32_t index = 0;        // its position in the option list
  uint32_t skip = 0;         // items after it that it read as its own
  const KeyValue *item = nullptr;
  std::string word;          // the value text, upper-cased
  int32_t number = 0;        // the value text as a decimal number
  std::string label;         // the label of its next row
  std::string previousLabel; // the label the option before left

  int32_t status = 0;        // the status the last option left
  bool failed = false;       // a failure or refusal row was made
  bool special = false;      // an option wrote its own change at once
  bool pending = false;      // a batched setter changed the held properties
  bool ended = false;        // an option ended the command; endResult is its result
  int32_t endResult = 0;
  bool ccStartRefused = false;  // the schedule's start-time refusal is made once

  // Success rows with whether they wait for the batched write, and the failure rows.
  json::Array successes;
  std::vector<bool> waitsForWrite;  // per success row: it is stored only by the batched write
  json::Array failures;

  // A row of the current label: status 0 a success, else a failure with that code.
  void success(const std::string &value, bool batched = false);
  void failure(uint32_t status, const std::string &message);
  // A refusal: failure code -1, and the running status -1.
  void refuse(const std::string &message);
  // Writes the pending batched changes now: the write's status (0 when none were pending).
  uint32_t commitPending();
  // Ends the command now, with the rows made so far (pending changes written first).
  void endWithRows(int32_t status);
  // Ends the command now with a bare response: no rows, nothing pending written.
  void endBare(int32_t status, const std::string &text);
  // A row object of the failure list that the row builder does not make.
  void addFailureObject(const json::Object &row);
  // A row object of the success list that the row builder does not make (stored at once).
  void addSuccessObject(const json::Object &row);

  // The n-th item with the key, or null.
  const KeyValue *find(uint16_t key, uint32_t n = 0) const;
  // The item right after the option (skip counts it), or null.
  const KeyValue *next(uint32_t offset) const;
};

// Carries out one option: false when its token has no setting.
bool runSetting(SetRun &run, uint16_t key);

// The multi-step options (property_set_steps.cpp).
void setAutoConfig(SetRun &run, const Setting &setting);
void setBackplane(SetRun &run, const Setting &setting);
void setBiosMode(SetRun &run, const Setting &setting);
void setCc(SetRun &run, const Setting &setting);
void setCopyback(SetRun &run, const Setting &setting);
void setDebug(SetRun &run, const Setting &setting);
void setDeviceExposure(SetRun &run, const Setting &setting);
void setDirectPdMapping(SetRun &run, const Setting &setting);
void setGw(SetRun &run, const Setting &setting);
void setJbod(SetRun &run, const Setting &setting);
void setLinkConfig(SetRun &run, const Setting &setting);
void setPatrolRead(SetRun &run, const Setting &setting);
void setPdFailEventOptions(SetRun &run, const Setting &setting);
void setPerfMode(SetRun &run, const Setting &setting);
void setPersonality(SetRun &run, const Setting &setting);
void setSesMonitoring(SetRun &run, const Setting &setting);
void setTime(SetRun &run, const Setting &setting);

// Days of a month of a year (no century rule, as the controller's schedules keep it).
int daysOfMonth(int year, int month);

}  // namespace property
