// ExtEnclList: the enclosures of the controller a command works on, in two tables of one
// process-wide object:
//   the enclosure table  one entry per enclosure record the controller reports, in its order
//                        (buildEnclList);
//   the extracted table  the same with the second path of a dual-ported enclosure removed,
//                        so an enclosure reached over two connectors is listed once
//                        (extractEnclosureList).
// Both have the same entries whichever of the two list formats (plain or extended) the
// controller delivers. Each build replaces its table whole; counts are bounded by the bytes
// received (at most 32 plain records, 255 entries).
//
// The healthy flag falls to 0 for good once a build copies an enclosure reporting a critical
// status; it starts at 1 again when the tables are built for another controller.
#pragma once

#include <cstdint>
#include <memory>

class Controller;
struct VX_ENCL_INFO;

struct ExtEnclEntry {
  uint16_t deviceId = 0;
  uint16_t slotCount = 0;
  uint8_t psuCount = 0;
  uint8_t fanCount = 0;
  uint8_t tempSensorCount = 0;
  uint8_t alarmCount = 0;
  uint8_t simCount = 0;
  uint8_t status = 0;      // non-zero: a critical condition
  uint8_t enclType = 0;
  uint8_t enclSubtype = 0; // the record byte after the type, copied unchanged
  uint8_t enclLevel = 0;   // enclosure level (the extended record's position byte)
  uint8_t connector = 0;   // 255: none
  uint8_t typeDetail = 0;  // extended records only (0 from the plain list)
  uint16_t pdCount = 0;
};

// The entry of a plain enclosure record (the library's adapters list them so too).
ExtEnclEntry plainEnclEntry(const VX_ENCL_INFO &record);

class ExtEnclList {
 public:
  static ExtEnclList *getInstance(Controller *controller);
  // Replaces the process-wide object (tests); null restores the built-in one. Answers the
  // previous one.
  static ExtEnclList *overrideInstance(ExtEnclList *list);

  ExtEnclList();
  virtual ~ExtEnclList();
  ExtEnclList(const ExtEnclList &) = delete;
  ExtEnclList &operator=(const ExtEnclList &) = delete;

  // Rebuilds the enclosure table: 0, the list read's status, or -1 without RAID manager or
  // adapter (the tables stay as they were then).
  virtual int32_t buildEnclList(Controller *controller);
  // Rebuilds the extracted table; with keepAllPaths every path stays. 0, the list read's
  // status, or -1 as for the build (also when the partner-id support cannot be read).
  virtual int32_t extractEnclosureList(Controller *controller, uint8_t keepAllPaths);

  virtual uint8_t getEnclCount();
  virtual uint8_t getExtEnclCount();
  // Entry i of a table: 0, or -1 at or past the count (nothing written).
  virtual int32_t getEnclDevId(uint8_t index, uint16_t *devId);
  virtual int32_t getEnclInfo(uint8_t index, const ExtEnclEntry **entry);
  virtual int32_t getExtEnclDevId(uint8_t index, uint16_t *devId);
  virtual int32_t getExtEnclInfo(uint8_t index, const ExtEnclEntry **entry);
  virtual int32_t getExtEnclConnector(uint8_t index, uint16_t *connector);
  virtual int32_t getExtEnclType(uint8_t index, uint16_t *type);
  virtual bool isExtEnclFaulty(uint8_t index);
  virtual bool isEnclHealthy();
  // Whether the last build or extraction read the extended format.
  bool isExtended() const { return extended_ != 0; }

 private:
  struct Table {
    std::unique_ptr<ExtEnclEntry[]> entries;
    uint8_t count = 0;
    const ExtEnclEntry *at(uint8_t index) const {
      return index < count ? &entries[index] : nullptr;
    }
  };
  struct Records;
  int32_t readRecords(Controller *controller, Records *records);
  bool fill(Table &table, const Records &records, const bool *keep);
  void startFor(Controller *controller);

  Table extracted_;
  Table all_;
  uint8_t extended_ = 0;
  uint8_t healthy_ = 1;
  Controller *builtFor_ = nullptr;
};
