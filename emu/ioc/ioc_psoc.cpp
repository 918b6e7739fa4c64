#include "emu/ioc/ioc_psoc.h"

#include <algorithm>
#include <map>
#include <vector>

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

std::map<uint32_t, Session> &sessions() {
  static std::map<uint32_t, Session> all;
  return all;
}

Json *appOf(Json &psoc, size_t app) {
  Json *apps = findArray(psoc, "apps");
  if (apps == nullptr || app >= apps->size() || !(*apps)[app].is_object()) return nullptr;
  return &(*apps)[app];
}

void answer(Session &s, uint8_t code, const std::vector<uint8_t> &data, uint8_t checksumType) {
  s.answer = makePacket(code, data.data(), data.size(), checksumType);
}

void command(MpiExchange &x, Json &psoc, Session &s, uint8_t code, const std::vector<uint8_t> &data) {
  const uint8_t sumType = static_cast<uint8_t>(getUnsigned(psoc, "checksum_type", 0, 1));
  if (code == kCmdEnter) {
    const uint64_t attempt = getUnsigned(psoc, "enter_attempts", 0) + 1;
    psoc["enter_attempts"] = attempt;
    x.setChanged();
    if (attempt < getUnsigned(psoc, "enter_from_attempt", 1)) {
      s.entered = false; // not listening yet: still in its application
      s.row.clear();
      return;
    }
    s.entered = true;
    s.row.clear();
    const uint32_t id = static_cast<uint32_t>(getUnsigned(psoc, "silicon_id", 0x2E133069, UINT32_MAX));
    const uint8_t revision = static_cast<uint8_t>(getUnsigned(psoc, "silicon_revision", 0, 0xFF));
    answer(s, kPsocOk, {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id >> 16),
                        static_cast<uint8_t>(id >> 24), revision, 1, 1, 0}, sumType);
    return;
  }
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
  Json *app = data.empty() ? nullptr : appOf(psoc, data[0]);
  if (app == nullptr) {
    answer(s, kPsocErrData, {}, sumType);
    return;
  }
  switch (code) {
  case kCmdProgramRow:
    if (data.size() < 4) {
      answer(s, kPsocErrLength, {}, sumType);
    } else if (findArray(psoc, "apps")->size() > 1 && getBool(*app, "active", false)) {
      answer(s, kPsocErrActiveApp, {}, sumType); // the running application is never written
    } else {
      // A one-application bootloader checks its application as it takes the rows (it has no
      // other to start); a two-application one marks the written one unchecked until verified.
      const bool single = findArray(psoc, "apps")->size() == 1;
      (*app)["valid"] = single && !getBool(psoc, "verify_fails", false);
      (*app)["rows"] = getUnsigned(*app, "rows", 0) + 1;
      x.setChanged();
      answer(s, kPsocOk, {}, sumType);
    }
    s.row.clear();
    return;
  case kCmdVerifyApp: {
    const bool valid = getUnsigned(*app, "rows", 0) > 0 && !getBool(psoc, "verify_fails", false);
    if (getBool(*app, "valid", false) != valid) {
      (*app)["valid"] = valid;
      x.setChanged();
    }
    answer(s, kPsocOk, {static_cast<uint8_t>(valid ? 1 : 0)}, sumType);
    return;
  }
  case kCmdAppStatus:
    answer(s, kPsocOk, {static_cast<uint8_t>(getBool(*app, "valid", false) ? 1 : 0),
                        static_cast<uint8_t>(getBool(*app, "active", false) ? 1 : 0)}, sumType);
    return;
  case kCmdSetActiveApp: {
    Json *apps = findArray(psoc, "apps");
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
  const uint8_t sumType = static_cast<uint8_t>(getUnsigned(*psoc, "checksum_type", 0, 1));
  if (parsePacket(written.data(), written.size(), sumType, &code, &data)) {
    command(x, *psoc, s, code, data);
  } else if (s.entered) {
    answer(s, kPsocErrChecksum, {}, sumType);
  }
  x.status(MPI_IOCSTATUS_SUCCESS);
}

void psocBusReservation(MpiExchange &x, bool reserve) {
  Json *psoc = findObject(x.adapter, "psoc");
  if (psoc == nullptr) return;
  const char *counter = reserve ? "bus_reserves" : "bus_releases";
  (*psoc)[counter] = getUnsigned(*psoc, counter, 0) + 1;
  x.setChanged();
}

void psocChannelRead(MpiExchange &x) {
  Session &s = sessions()[x.io.portNumber];
  const size_t n = std::min(s.answer.size(), x.read.size());
  if (n > 0) x.read.putBytes(0, s.answer.data(), n);
  s.answer.clear();
  x.status(MPI_IOCSTATUS_SUCCESS);
}

} // namespace emu
