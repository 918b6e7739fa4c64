// What one controller answered to the requests that read its records, kept so that a record
// nothing has changed is fetched once per command however many data objects, facades and
// report builders ask for it. Controller::sendCommand consults it for every request:
//
//   kind HELD    a record that only a change to the controller alters (controller information,
//                properties, drive and virtual-drive information, the lists and the
//                configuration, ...): answered from the held reply when there is one, else
//                sent and, when it succeeds, held;
//   kind FRESH   a read whose answer moves on by itself (progress, time, events, battery
//                charge, SMART data) or that carries a secret (security keys), and the
//                pass-through commands that only read (INQUIRY, MODE SENSE, ATA IDENTIFY,
//                NVMe Identify, SMP reports, ...), the reads of the auto-configuration
//                settings (whose opcode also writes them) and the flash erase's size query:
//                always sent, never held, changing nothing;
//   kind CHANGE  everything else: a write, an action or a pass-through that may change what
//                the controller answers, and any opcode whose row (wire/vki/opcodes.def) says
//                neither Held nor Fresh. It drops every held reply, before it is sent and after
//                it is answered.
//
// Everything held is also dropped when the process waited (System::sleep: the firmware may
// have moved on), when a new command starts on the controller (Controller::dropReads), when
// the controllers changed in a way no request of this process shows (dropEverywhere: another
// program, a driver event), and a request marked fresh by its caller (DpParams::setFresh) is
// sent and held anew.
// Failed requests are never held. Each drop raises the generation, which tells the RAID
// model whether its snapshot still describes the controller.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class DpParams;

class ReadCache {
 public:
  enum class Kind { HELD, FRESH, CHANGE };

  // How the cache treats the request (see above).
  static Kind kindOf(const DpParams &request);

  // Fills the request's data buffer from the held reply and answers true; false when nothing
  // is held for it (or its buffer cannot take the reply).
  bool serve(DpParams &request);
  // Holds the reply now in the request's data buffer (a request that succeeded).
  void store(const DpParams &request);
  // Drops every held reply and raises the generation.
  void clear();
  // Drops what is held when the process waited, or dropEverywhere was called, since.
  void dropIfStale();
  // Every controller's cache forgets what it holds.
  static void dropEverywhere();

  uint64_t generation() const { return generation_; }
  size_t heldCount() const { return held_.size(); }

  // Largest sum of held reply bytes; replies past it are not held.
  static constexpr size_t kMaxHeldBytes = 16u << 20;

 private:
  // The request as the controller sees it: type, frame command, opcode, mailbox, data
  // length and direction. Empty for a request that cannot be keyed.
  static std::string keyOf(const DpParams &request);

  std::map<std::string, std::vector<uint8_t>> held_;
  size_t heldBytes_ = 0;
  uint64_t generation_ = 0;
  uint64_t waitsSeen_ = 0;
  uint64_t dropsSeen_ = 0;
};
