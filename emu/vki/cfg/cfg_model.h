// The configuration model of an emulated RAID controller: its device topology (enclosures,
// expanders and drives, emu/topology/topology_model.h) and, over it, its RAID configuration
// (drive groups as arrays, virtual drives with spans, hot spares), which names the topology's
// drives by device id. It lives in the controller's object of the state file:
//
//   "enclosures": [...], "drives": [...], "expanders": [...]     (the topology)
//   "config": {
//     "arrays": [ {"ref": 0, "drives": [8, 9, 10]} ],            (65535 = a missing drive)
//     "lds":    [ {"target_id": 0, "name": "Data", "raid": 5,
//                  "spans": [ {"array": 0, "start": 0, "blocks": 4194304} ]} ],
//     "spares": [ {"device_id": 15}, {"device_id": 16, "arrays": [0]} ]
//   }
//
// The firmware's replies (drive list and information, virtual-drive list and information, the
// configuration, the enclosure lists) are all computed from this one model, so they agree with
// one another. A model owns a copy of the members it was built from: the records' "json"
// pointers point into that copy (the topology's for drives and enclosures), never into the
// machine's document, so a model stays valid (and unchanged) however the document changes
// after it was built. Values a drive's role implies are derived: an array member is online, a
// spare is a hot spare, everything else unconfigured good, unless "state" says otherwise; a
// virtual drive's state follows its drives unless "state" says otherwise. The target of a
// drive's copyback is reserved for it: in state copyback, in no array, spare or operation of
// its own. loadConfigModel checks the model and throws StateError, naming the fault, for one
// that no controller could hold.
//
// Drive members of the RAID view beside the topology's: seq, coerced_blocks,
// non_coerced_blocks, state (a name of kDriveStates or a number), foreign, jbod (a system
// drive: state "jbod"), operations; the firmware's answers read vendor, product, revision,
// serial, speed, link_speed, temperature, media_errors, other_errors, pred_fail, power_state,
// security_flags, properties, allowed_ops, smart ({life_left, flash_type, flags, ...}),
// carrier ({...}). Enclosures are the topology's; their answers read vendor, product,
// revision, psu, fans, temp_sensors, alarms, sims.
// Array members: ref, drives, size (usable blocks per drive; default: the smallest member).
// LD members: target_id, seq, name, raid (0, 1, 5, 6, 17 = 0x11), rlq, srl, strip, spans,
// state, default_cache, current_cache, access, disk_cache, no_bgi, flags, power_policy,
// cache_bypass, consistent, init_state, encryption, pi, sscd, os_not_ready, volume_flags,
// ld_flags, created (seconds since 2000; absent = not recorded), snapshot.
// Span members: array, start, blocks (per drive; default: the rest of the array).
// Spare members: device_id, arrays (dedicated to these array refs), revertible, affinity.
// "config.ssc_targets": the target ids of the virtual drives associated with the SSD cache
// (each an LD that is no SSD-cache drive itself, each once); an SSD-cache LD ("sscd" 1 or 2)
// with "cached_data": true holds data not yet written to its virtual drives.
// "config.extended_arrays" (default true) says whether the controller keeps 544-byte arrays.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "emu/json_access.h"
#include "emu/registry.h"
#include "emu/topology/topology_model.h"
#include "wire/vki/fw_status.h"

namespace emu {

using CfgEnclosure = TopoEnclosure;

// A drive of the topology as the RAID controller sees it: the topology's record, its codes in
// the controller's terms and its role in the configuration.
struct CfgDrive : TopoDrive {
  uint16_t seqNum = 0;
  uint8_t interface = 2;       // 2 SAS, 3 SATA, 5 NVMe
  uint64_t nonCoercedBlocks = 0;
  uint64_t coercedBlocks = 0;
  uint16_t fwState = 0;
  uint16_t ddfType = 0;        // role bits and the interface code
  bool foreign = false;
  int arrayIndex = -1;         // the array holding the drive
  int spareIndex = -1;
  uint16_t copybackSource = 0xFFFF; // the drive whose copyback writes this one (its target)
};

struct CfgArray {
  const Json *json = nullptr;
  uint16_t ref = 0;
  std::vector<uint16_t> drives; // 0xFFFF = missing
  uint64_t size = 0;            // usable blocks per drive
  bool usedByLd = false;
};

struct CfgSpan {
  uint16_t arrayRef = 0;
  int arrayIndex = -1;
  uint64_t start = 0;
  uint64_t blocks = 0;
};

struct CfgLd {
  const Json *json = nullptr;
  uint8_t targetId = 0;
  uint16_t seqNum = 0;
  uint8_t prl = 0;
  uint8_t state = 3;
  std::vector<CfgSpan> spans;
  uint8_t drivesPerSpan = 0;
  uint64_t size = 0; // blocks
};

struct CfgSpare {
  const Json *json = nullptr;
  uint16_t deviceId = 0;
  uint8_t type = 0; // VX_SPARE_* bits
  std::vector<uint16_t> arrays;
};

// Records a held model derives from itself alone, kept the first time each is asked for: a held
// model does not change. A copy may be changed, so it keeps nothing and is not held.
class DerivedRecords {
 public:
  DerivedRecords() = default;
  DerivedRecords(const DerivedRecords &) {}
  DerivedRecords(DerivedRecords &&other) noexcept : held_(other.held_), kept_(std::move(other.kept_)) {}
  DerivedRecords &operator=(const DerivedRecords &other) {
    if (this != &other) {
      held_ = false;
      kept_.clear();
    }
    return *this;
  }
  DerivedRecords &operator=(DerivedRecords &&other) noexcept {
    held_ = other.held_;
    kept_ = std::move(other.kept_);
    return *this;
  }

  // The model is held from now on (and no longer changes).
  void hold() { held_ = true; }

  // Fills out (size bytes) with the record of slot, made by make(out) the first time; while
  // the model is not held, made every time.
  template <class Make>
  void get(size_t slot, void *out, size_t size, Make make) const {
    if (!held_) {
      make(out);
      return;
    }
    {
      std::lock_guard<std::mutex> lock(guard_);
      if (slot < kept_.size() && kept_[slot].size() == size) {
        std::memcpy(out, kept_[slot].data(), size);
        return;
      }
    }
    make(out);
    std::lock_guard<std::mutex> lock(guard_);
    if (slot >= kept_.size()) kept_.resize(slot + 1);
    kept_[slot].assign(static_cast<const uint8_t *>(out), static_cast<const uint8_t *>(out) + size);
  }

 private:
  bool held_ = false;
  mutable std::mutex guard_;
  mutable std::vector<std::vector<uint8_t>> kept_;
};

struct ConfigModel {
  std::vector<CfgEnclosure> enclosures;
  std::vector<CfgDrive> drives;
  std::vector<CfgArray> arrays;
  std::vector<CfgLd> lds;
  std::vector<CfgSpare> spares;
  std::vector<uint8_t> sscTargets; // the SSD cache's association list, in its order
  bool extendedArrays = true;
  // The topology the configuration is built over; drives and enclosures point into its copy.
  std::shared_ptr<const TopologyModel> topology;
  // The controller's "config" as it was when the model was built; the records point into it.
  std::shared_ptr<const Json> source;
  // Each drive's information record (buildPdInfo), by its place in drives.
  DerivedRecords pdInfos;

  const CfgDrive *drive(uint16_t deviceId) const;
  const CfgEnclosure *enclosure(uint16_t deviceId) const;
  const CfgLd *ld(uint8_t targetId) const;
  const CfgArray *array(uint16_t ref) const;
};

// Limits the firmware keeps to.
inline constexpr size_t kCfgMaxEnclosures = 32;
inline constexpr size_t kCfgMaxDevices = 256; // drives and enclosures of the drive list
inline constexpr size_t kCfgMaxLds = 255;     // target ids 0-254
inline constexpr size_t kCfgMaxArrays = 128;
inline constexpr size_t kCfgMaxSpares = 64;

// Reads and checks the model of a controller object of the machine state; throws StateError.
// The model is held while the machine is unchanged (machineEpoch), keyed by the object's
// address, so it is only for objects that live in the state; every caller shares it.
std::shared_ptr<const ConfigModel> loadConfigModel(const Json &controller);

// The same, built afresh every time: for a temporary controller object.
ConfigModel buildConfigModel(const Json &controller);
// The same for a copy of the controller's model members (a writer's draft), with the
// controller's side of its topology.
ConfigModel buildConfigModel(const Json &members, const TopologyHost &host);
// The same over the topology model of the members, built already (the one held for an owner
// of the state).
ConfigModel buildConfigModel(const Json &members, std::shared_ptr<const TopologyModel> topology);

// The models built so far by the process (for the tests of what is held).
uint64_t configModelsBuilt();

// The controller as its topology sees it: its SAS address and its PHYs.
TopologyHost raidTopologyHost(const Json &controller);

// The SSD-cache LDs present: their blocks (in their drives' blocks) and their bytes. The
// configuration's ssc_size and the controller's current SSD-cache size follow them.
uint64_t sscLdBlocks(const ConfigModel &m);
// Data blocks of one span of n drives of b blocks each at a level (0 for another level).
uint64_t spanData(uint8_t prl, uint64_t n, uint64_t b);
uint64_t sscLdBytes(const ConfigModel &m);

// The configuration image of VX_DCMD_CFG_READ for a model: the header, the arrays (544-byte
// records when extended), the LD records and the spares.
std::vector<uint8_t> configImage(const ConfigModel &m, bool extended, uint64_t sscSize);

// Drive-state names of the "state" member.
struct DriveStateName {
  const char *name;
  uint16_t code;
};
extern const DriveStateName kDriveStates[];
extern const size_t kDriveStateCount;

// The name of a drive state code ("online"), or its number as text.
std::string driveStateName(uint16_t code);

// --- The write side ----------------------------------------------------------------------
//
// ConfigChange is the one writer of a RAID controller's two models: its topology ("enclosures",
// "drives", "expanders", through the topology's edits of emu/topology/topology_change.h) and
// its configuration ("config": arrays, virtual drives, spares), with the drives' "state" and
// the "operations" of its drives and virtual drives. It works on a draft of both: each mutator applies its change to the draft and checks the model of
// the result; a change the model refuses leaves the draft as it was before the call and answers
// a firmware status (refusal() tells why). Nothing reaches the document before commit(), so a
// firmware command that fails half-way changes nothing: it simply does not commit.
//
//   ConfigChange change(x);                          // x: the DcmdExchange
//   uint16_t ref = 0;
//   if (uint8_t s = change.addArray({14, 15}, &ref)) return s;
//   if (uint8_t s = change.addLd(plan)) return s;
//   change.commit();                                  // saved, with its events
//
// The events a change implies are found by comparing the models before and after each
// mutator (drive and virtual-drive state changes, drives added and removed, virtual drives
// created, deleted and changed, spares, drive groups), plus those of the operations; commit
// appends them to the controller's event log (emu/vki/events/event_log.h) in that order.

// Where an LD span starts when the plan leaves it: after the spans already in the array.
inline constexpr uint64_t kCfgNextFreeBlock = UINT64_MAX;

struct ArrayPlan {
  int ref = -1;                  // -1: the lowest free ref
  std::vector<uint16_t> drives;  // kVxNoDevice: a missing row
  uint64_t size = 0;             // usable blocks per drive; 0: the smallest member's
};

struct SpanPlan {
  uint16_t array = 0;
  uint64_t start = kCfgNextFreeBlock;
  uint64_t blocks = 0; // per drive; 0: the rest of the array from start
};

struct LdPlan {
  int targetId = -1; // -1: the lowest free target id
  std::string name;
  uint8_t raid = 0;  // 0, 1, 5, 6, 17
  std::vector<SpanPlan> spans;
  // Further LD members (strip, default_cache, access, ...), checked like any LD member.
  Json members = Json::object();
};

struct SparePlan {
  uint16_t deviceId = 0;
  std::vector<uint16_t> arrays = {}; // dedicated to these array refs; empty: a global spare
  bool revertible = false;
  bool affinity = false;
};

enum class OpOwner { Drive, Ld };

// Where the devices of each owner kind keep their "operations" in a controller object: the
// list (inside the section object, or the controller's own member without one) and the
// member that names a device (defaulting to its place in the list where that is the rule).
// Machine time walks every place; the writer finds an owner by it.
struct OpOwnerPlace {
  OpOwner owner;
  const char *section;
  const char *list;
  const char *idKey;
  bool idDefaultsToIndex;
};
inline constexpr OpOwnerPlace kOpOwnerPlaces[] = {
    {OpOwner::Drive, nullptr, "drives", "device_id", false},
    {OpOwner::Ld, "config", "lds", "target_id", true},
};
const OpOwnerPlace &opOwnerPlace(OpOwner owner);
// The place's list in a controller object (or a draft of its members), or null.
const Json *opOwnerList(const Json &controller, const OpOwnerPlace &place);
Json *opOwnerList(Json &controller, const OpOwnerPlace &place);

struct EventArgs;

class ConfigChange {
 public:
  ConfigChange(Json &machine, Json &controller);
  // The change of a firmware command: commit() marks the exchange changed.
  explicit ConfigChange(DcmdExchange &x);
  // The same for a frame the drive answers itself (pass-through SCSI, ATA, ...).
  ConfigChange(FrameExchange &f, Json &controller);
  ConfigChange(const ConfigChange &) = delete;
  ConfigChange &operator=(const ConfigChange &) = delete;
  ~ConfigChange();

  // The model as the change stands: the controller's until a mutator succeeds.
  const ConfigModel &model() const { return *model_; }
  std::shared_ptr<const ConfigModel> heldModel() const { return model_; }
  // Why the last refused mutator was refused.
  const std::string &refusal() const { return refusal_; }
  bool changed() const { return touched_; }

  // Arrays (drive groups). addArray takes the lowest free ref; addPlannedArray takes the plan's
  // ref and size, and missing rows. A member's explicit unconfigured state goes: it is online.
  uint8_t addArray(const std::vector<uint16_t> &drives, uint16_t *ref = nullptr);
  uint8_t addPlannedArray(const ArrayPlan &plan, uint16_t *ref = nullptr);
  uint8_t removeArray(uint16_t ref);
  uint8_t setArraySize(uint16_t ref, uint64_t blocksPerDrive);
  // Puts a drive in a row of an array (kVxNoDevice: the row's drive goes missing).
  uint8_t setArrayDrive(uint16_t ref, size_t row, uint16_t deviceId);
  // The drive's row goes missing and the drive leaves the array (unconfigured good).
  uint8_t markDriveMissing(uint16_t deviceId);
  // A drive takes a missing row in the state given (rebuild, online, ...), in one step.
  uint8_t fillMissingRow(uint16_t ref, size_t row, uint16_t deviceId, uint16_t state);

  // Virtual drives. addLd gives the drive the controller's next sequence number (a counter
  // kept in "config.next_ld_seq", never reused) and its creation time. removeLd also removes
  // the arrays no virtual drive spans any more, and their dedication from the hot spares (a
  // dedicated spare left without array goes, unconfigured good), and takes the target id off
  // the SSD cache's association list. The members of a removed array become unconfigured good,
  // failed or offline ones unconfigured bad, and their rebuilds and copybacks end.
  uint8_t addLd(const LdPlan &plan, uint8_t *targetId = nullptr);
  uint8_t removeLd(uint8_t targetId);
  // Removes every virtual drive, array and hot spare and empties the SSD cache's association
  // list; the drives go back as removeLd leaves them.
  uint8_t clearConfig();
  // The SSD cache's association list as a whole.
  uint8_t setSscTargets(const std::vector<uint8_t> &targetIds);
  // Sets (or, with null, removes) members of a virtual drive, all in one step; the members
  // that place it (target_id, spans) and its operations are refused.
  uint8_t setLdField(uint8_t targetId, const std::string &key, const Json &value);
  uint8_t setLdFields(uint8_t targetId, const Json &members);

  // Drives. A removed drive leaves its array row missing and stops being a spare.
  uint8_t addDrive(const Json &drive);
  uint8_t removeDrive(uint16_t deviceId);
  // The drive's firmware state (VX_PD_STATE_*); the state its role implies is not stored.
  uint8_t setDriveState(uint16_t deviceId, uint16_t state);
  // Sets (or, with null, removes) one drive member; device_id, state and operations are refused.
  uint8_t setDriveField(uint16_t deviceId, const std::string &key, const Json &value);
  // The same for one member of an enclosure; device_id is refused.
  uint8_t setEnclosureField(uint16_t deviceId, const std::string &key, const Json &value);

  // A drive's explicit unconfigured state goes: it is a hot spare.
  uint8_t addSpare(const SparePlan &plan);
  uint8_t removeSpare(uint16_t deviceId);

  // Background operations of a drive or virtual drive (emu/vki/ops/bg_ops.h). start appends one that
  // moves with the clock from now; stop removes it (aborted); finish removes it and applies
  // its end state (emu/vki/ops/machine_time.h); update merges members into the entry at index.
  uint8_t startOperation(OpOwner owner, uint16_t id, const std::string &kind, uint32_t durationS);
  uint8_t stopOperation(OpOwner owner, uint16_t id, const std::string &kind);
  uint8_t finishOperation(OpOwner owner, uint16_t id, size_t index);
  uint8_t updateOperation(OpOwner owner, uint16_t id, size_t index, const Json &members);
  // Logs that an operation passed a progress milestone (percent).
  void logOperationProgress(OpOwner owner, uint16_t id, const std::string &kind, unsigned percent);
  // Logs that an operation was paused or resumed.
  void logOperationPause(OpOwner owner, uint16_t id, const std::string &kind, bool resumed);
  // Logs an act on a drive that changes nothing the model holds (locate, spin down and up,
  // task management): its text is before + the drive's label + after.
  void logDriveEvent(uint16_t deviceId, uint32_t code, int8_t eventClass, const std::string &before,
                     const std::string &after = "");

  // The events that follow are stamped with this time (seconds since 2000-01-01, local)
  // instead of the controller's present time.
  void stampEventsAt(uint32_t timeStamp);

  // Writes the draft into the controller and appends the change's events; answers whether
  // anything changed.
  bool commit();

  struct PendingEvent;

 private:
  template <class F> uint8_t apply(F edit);
  uint8_t refuse(uint8_t status, const std::string &why);
  Json &draft();
  Json *ownerJson(Json &draft, OpOwner owner, uint16_t id);
  void queue(uint32_t code, int8_t eventClass, uint16_t locale, const EventArgs &args,
             const std::string &text);
  void diffEvents(const ConfigModel &before, const ConfigModel &after);

  Json &machine_;
  Json &controller_;
  TopologyHost host_;
  IoctlExchange *io_ = nullptr;
  std::unique_ptr<Json> draft_;
  std::shared_ptr<const ConfigModel> model_;
  std::vector<PendingEvent> events_;
  uint32_t stamp_; // kEventTimeNow: the controller clock
  bool touched_ = false;
  std::string refusal_;
};

// Text member of a JSON object copied into a fixed field, space-padded (INQUIRY style) or
// zero-padded; what does not fit is cut.
void putPadded(uint8_t *field, size_t size, const std::string &text, char pad);

} // namespace emu
