/*
 * Plays a bootloader behind a two-wire channel: a write carries one command packet, and the next
 * read fetches the answer it left, once. The write drops any pending answer, parses the packet and
 * runs the command, which edits the adapter's "psoc" JSON and fills the answer. The entered flag,
 * pending answer and row data live in a session per port number, outside the JSON; attempts, row
 * counts and application flags live in the JSON. Other commands are ignored until an enter
 * succeeds. Bootloader errors travel inside the answer packet, while the MPI status stays success.
 */
#include "emu/ioc/ioc_psoc.h"

#include <algorithm>
#include <map>
#include <vector>

#include "emu/device_validation.h"
#include "wire/mpi/codes.h"
#include "wire/psoc/bootloader.h"

namespace emu {

namespace {

using namespace psoc_wire;

// What the bootloader holds while it runs: the answer to be read and the row data sent so far.
struct Session {
  bool entered = false;
  std::vector<uint8_t> answer;
  std::vector<uint8_t> row;
};

// Keyed by port number. Indexing makes an idle session for a port not seen before, and references
// into the map stay good while other ports are added.
std::map<uint32_t, Session> &sessions() {
  static std::map<uint32_t, Session> all;
  return all;
}

// The bootloader's members as its commands read them.
uint8_t checksumType(const Json &psoc) { return static_cast<uint8_t>(getUnsigned(psoc, "checksum_type", 0, 1)); }
uint64_t enterAttempts(const Json &psoc) { return getUnsigned(psoc, "enter_attempts", 0); }
uint64_t enterFromAttempt(const Json &psoc) { return getUnsigned(psoc, "enter_from_attempt", 1); }
uint32_t siliconId(const Json &psoc) {
  return static_cast<uint32_t>(getUnsigned(psoc, "silicon_id", 0x2E133069, UINT32_MAX));
}
uint8_t siliconRevision(const Json &psoc) { return static_cast<uint8_t>(getUnsigned(psoc, "silicon_revision", 0, 0xFF)); }
bool verifyFails(const Json &psoc) { return getBool(psoc, "verify_fails", false); }
uint64_t appRows(const Json &app) { return getUnsigned(app, "rows", 0); }
bool appActive(const Json &app) { return getBool(app, "active", false); }
bool appValid(const Json &app) { return getBool(app, "valid", false); }
// Reservation uses index 0 and release index 1, so the order matters; the load check walks the
// same list.
const char *const kBusCounters[] = {"bus_reserves", "bus_releases"};

Json *appOf(Json &psoc, size_t app) {
  Json *apps = findArray(psoc, "apps");
  if (apps == nullptr || app >= apps->size()) return nullptr;
  return const_cast<Json *>(&asRecord((*apps)[app]));
}

void answer(Session &s, uint8_t code, const std::vector<uint8_t> &data, uint8_t checksumType) {
  s.answer = makePacket(code, data.data(), data.size(), checksumType);
}

void command(MpiExchange &x, Json &psoc, Session &s, uint8_t code, const std::vector<uint8_t> &data) {
  const uint8_t sumType = checksumType(psoc);
  if (code == kCmdEnter) {
    // Counted before the comparison and not reset here: with "enter_from_attempt" 3, attempts 1
    // and 2 leave no answer and attempt 3 and later ones are answered.
    const uint64_t attempt = enterAttempts(psoc) + 1;
    psoc["enter_attempts"] = attempt;
    x.setChanged();
    if (attempt < enterFromAttempt(psoc)) {
      s.entered = false; // not listening yet: still in its application
      s.row.clear();
      return;
    }
    s.entered = true;
    s.row.clear();
    const uint32_t id = siliconId(psoc);
    const uint8_t revision = siliconRevision(psoc);
    // The id goes out low byte first: 0x2E133069 is sent as 69 30 13 2E, then the revision.
    answer(s, kPsocOk, {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id >> 16),
                        static_cast<uint8_t>(id >> 24), revision, 1, 1, 0}, sumType);
    return;
  }
  // Outside the bootloader a command leaves no answer at all, not even an error, so the read that
  // follows copies nothing.
  if (!s.entered) return;
  if (code == kCmdExit) {
    s.entered = false;
    return;
  }
  if (code == kCmdSendData) {
    s.row.insert(s.row.end(), data.begin(), data.end());
    answer(s, kPsocOk, {}, sumType);
    return;
  }
  // The remaining commands name their application in the first data byte. That is checked before
  // the command code, so an unknown command with a bad number gets the data error, not the command
  // error.
  Json *app = data.empty() ? nullptr : appOf(psoc, data[0]);
  if (app == nullptr) {
    answer(s, kPsocErrData, {}, sumType);
    return;
  }
  switch (code) {
  case kCmdProgramRow:
    if (data.size() < 4) {
      answer(s, kPsocErrLength, {}, sumType);
    } else if (findArray(psoc, "apps")->size() > 1 && appActive(*app)) {
      answer(s, kPsocErrActiveApp, {}, sumType); // the running application is never written
    } else {
      // A one-application bootloader checks its application as it takes the rows (it has no
      // other to start); a two-application one marks the written one unchecked until verified.
      const bool single = findArray(psoc, "apps")->size() == 1;
      (*app)["valid"] = single && !verifyFails(psoc);
      (*app)["rows"] = appRows(*app) + 1;
      x.setChanged();
      answer(s, kPsocOk, {}, sumType);
    }
    // Taken or refused, the row ends here; otherwise its bytes would run into the next row's.
    s.row.clear();
    return;
  case kCmdVerifyApp: {
    // Valid needs at least one counted row as well as "verify_fails" off. The exchange is marked
    // changed only when the flag really flips.
    const bool valid = appRows(*app) > 0 && !verifyFails(psoc);
    if (appValid(*app) != valid) {
      (*app)["valid"] = valid;
      x.setChanged();
    }
    answer(s, kPsocOk, {static_cast<uint8_t>(valid ? 1 : 0)}, sumType);
    return;
  }
  case kCmdAppStatus:
    answer(s, kPsocOk, {static_cast<uint8_t>(appValid(*app) ? 1 : 0),
                        static_cast<uint8_t>(appActive(*app) ? 1 : 0)}, sumType);
    return;
  case kCmdSetActiveApp: {
    Json *apps = findArray(psoc, "apps");
    // appOf has already refused a number past the end, so this pass sets the chosen slot and
    // clears the others.
    for (size_t i = 0; i < apps->size(); ++i) {
      if ((*apps)[i].is_object()) (*apps)[i]["active"] = i == data[0];
    }
    x.setChanged();
    answer(s, kPsocOk, {}, sumType);
    return;
  }
  default:
    answer(s, kPsocErrCommand, {}, sumType);
    return;
  }
}

// The load check: what the bootloader's commands read.
void checkPsoc(const Json &, const Json &, const Json &adapter) {
  // The values read here are thrown away. The reads go through the commands' own getters, so
  // defaults and ranges stay in one place; a member added to the commands needs its read here too.
  const Json *psoc = findObject(adapter, "psoc");
  if (psoc == nullptr) return;
  (void)checksumType(*psoc);
  (void)enterAttempts(*psoc);
  (void)enterFromAttempt(*psoc);
  (void)siliconId(*psoc);
  (void)siliconRevision(*psoc);
  (void)verifyFails(*psoc);
  for (const char *counter : kBusCounters) (void)getUnsigned(*psoc, counter, 0);
  const Json *apps = findArray(*psoc, "apps");
  for (size_t i = 0; apps != nullptr && i < apps->size(); ++i) {
    const Json &app = asRecord((*apps)[i]);
    (void)appRows(app);
    (void)appActive(app);
    (void)appValid(app);
  }
}

const DeviceValidationRegistration psocValidation(PortKind::Adapter, checkPsoc);

} // namespace

void psocChannelWrite(MpiExchange &x) {
  Json *psoc = findObject(x.adapter, "psoc");
  if (psoc == nullptr) {
    x.status(MPI_IOCSTATUS_SUCCESS); // nothing on the bus hears it
    return;
  }
  Session &s = sessions()[x.io.portNumber];
  s.answer.clear();
  Bytes written = x.written();
  uint8_t code = 0;
  std::vector<uint8_t> data;
  const uint8_t sumType = checksumType(*psoc);
  if (parsePacket(written.data(), written.size(), sumType, &code, &data)) {
    command(x, *psoc, s, code, data);
  } else if (s.entered) {
    // A packet that does not parse is answered only inside the bootloader; before an enter it
    // meets silence, like any other command.
    answer(s, kPsocErrChecksum, {}, sumType);
  }
  x.status(MPI_IOCSTATUS_SUCCESS);
}

// Only counts, and sets no reply status itself.
void psocBusReservation(MpiExchange &x, bool reserve) {
  Json *psoc = findObject(x.adapter, "psoc");
  if (psoc == nullptr) return;
  const char *counter = kBusCounters[reserve ? 0 : 1];
  (*psoc)[counter] = getUnsigned(*psoc, counter, 0) + 1;
  x.setChanged();
}

void psocChannelRead(MpiExchange &x) {
  Session &s = sessions()[x.io.portNumber];
  // A short read gets the start of the answer and loses the rest, because the answer is cleared
  // below: 10 bytes read with room for 8 drop the last 2.
  const size_t n = std::min(s.answer.size(), x.read.size());
  if (n > 0) x.read.putBytes(0, s.answer.data(), n);
  s.answer.clear();
  x.status(MPI_IOCSTATUS_SUCCESS);
}

} // namespace emu
