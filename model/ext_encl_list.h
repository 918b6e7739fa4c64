// The enclosures of the controller a command works on, with the second path of a dual-ported
// enclosure removed (the extracted table): one process-wide object whose tables are rebuilt
// for each controller that asks.
#pragma once

#include <cstdint>

class Controller;

class ExtEnclList {
 public:
  static ExtEnclList *getInstance(Controller *controller);
  // Replaces the process-wide object (tests); null restores the built-in one. Answers the
  // previous one.
  static ExtEnclList *overrideInstance(ExtEnclList *list);

  virtual ~ExtEnclList() {}
  // Rebuilds the extracted table for the controller: 0, or -1 when the controller's
  // enclosures cannot be read (the table is then empty).
  virtual int32_t extractEnclosureList(Controller *controller, uint8_t keepAllPaths);
  virtual uint8_t getExtEnclCount();
  // The device id of entry i of the extracted table; callers stay below the count.
  virtual int32_t getExtEnclDevId(uint8_t index, uint16_t *devId);
};
