// The drive path of a command (its enclosure and slot values) walked over a controller's
// drives: the part of the walk that the RAID controllers' drive list and the library
// adapters' drive table share. Each list is a DriveSource; what differs between them (how an
// enclosure is found, which enclosures "all" means, what the walk answers) stays with its
// caller.
//
//   DriveSource  takes the drives of an enclosure, or of one of its slots, into the caller's
//                output, and may note a drive that is not there instead of giving it a row.
//   DrivePathWalk  the drives of one enclosure (all slots, or each named slot with its
//                "Drive not found" row), the drives in no enclosure as a whole, and the
//                "No drive found!" ending.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CmdObject;
class VWCliRootCp;

namespace drive_path {

inline constexpr uint16_t kNoEnclosure = 0xFFFF;

// The command's enclosure and slot values, in their order (0 for a value that is no number).
struct DrivePath {
  std::vector<int32_t> enclosures;
  std::vector<int32_t> slots;
  bool allSlots = false;       // the first slot value is "all"
  bool allEnclosures = false;  // the first enclosure value is "all"

  static DrivePath of(CmdObject *command);
};

// A slot the user names is a slot only within 0 to 255: a larger number must not wrap onto
// another slot.
bool isSlotNumber(int32_t value);

// What the walk asks of a controller's drives.
class DriveSource {
 public:
  virtual ~DriveSource() = default;
  // Takes every drive of the enclosure (kNoEnclosure: every drive in none): whether any was.
  virtual bool takeAll(uint16_t encl) = 0;
  // Takes the drive (or drives) in the slot of the enclosure: whether any was.
  virtual bool takeSlot(uint16_t encl, int32_t slot) = 0;
  // A slot that holds no drive is noted instead of getting its row: whether it was.
  virtual bool noteAbsent(uint16_t, int32_t) { return false; }
  // Whether the output holds a drive this walk took.
  virtual bool anyTaken() const = 0;
};

class DrivePathWalk {
 public:
  DrivePathWalk(VWCliRootCp &cp, const DrivePath &path, DriveSource &source);

  // The drives of one enclosure (kNoEnclosure: those in none): every one for all slots, else
  // those of each named slot in its order; a slot that finds none is noted by the source or
  // gets the row "Drive not found", its name with the enclosure when `named`.
  void enclosure(uint16_t encl, bool named);
  // The drives in no enclosure, as a whole: 0; -1 when the source noted an absent drive, or
  // when none was taken (nothingFound with allName).
  int32_t direct(const char *allName);
  // Prints "No drive found!" with status 1, after the row "Drives not found" named allName
  // (a pattern of the controller number) when all slots were asked and allName is given: -1.
  int32_t nothingFound(const char *allName);
  // A row of the walk: the name, the message, code -1.
  void row(const std::string &name, const std::string &message);
  // The name of a pattern of the controller number and up to two more numbers.
  std::string name(const char *pattern, int32_t a = 0, int32_t b = 0) const;

 private:
  VWCliRootCp &cp_;
  const DrivePath &path_;
  DriveSource &source_;
  bool noted_ = false;
};

}  // namespace drive_path
