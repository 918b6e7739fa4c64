/*
 * Copies a driver's RTT log into a file while the driver's logging is switched off. The parameter
 * block has to be read before logging is stopped, because the whole block is written back with one
 * field changed. The header is read, stamped and then written by createFile, so a later stamp
 * would not reach the file. copyChunks appends the payloads and commitFile keeps the result; the
 * destructor discards an unfinished file and turns logging back on.
 */
#include "commands/events/rtt_dump.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/app_log.h"
#include "core/file_io.h"
#include "core/status.h"

namespace {

bool keptInName(char c) {
  // isalnum is undefined for negative values other than EOF, which a plain char above 0x7F can be,
  // hence the cast.
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_';
}

} // namespace

RttDump::RttDump(DriverRttLog &log) : log_(log) {}

RttDump::~RttDump() {
  file_.discard();
  if (loggingStopped_) resumeLogging();
}

int32_t RttDump::readParams() {
  std::memset(&params_, 0, sizeof params_);
  return log_.readParams(&params_);
}

int32_t RttDump::writeParams(uint8_t logging) {
  params_.logging = logging;
  return log_.writeParams(&params_);
}

int32_t RttDump::stopLogging() {
  const int32_t status = writeParams(0);
  if (status == 0) loggingStopped_ = true;
  return status;
}

int32_t RttDump::resumeLogging() {
  if (!loggingStopped_) return 0;
  // Cleared before the write, so a failed attempt is not repeated by the destructor.
  loggingStopped_ = false;
  return writeParams(1);
}

int32_t RttDump::readHeader() {
  std::memset(&header_, 0, sizeof header_);
  return log_.readHeader(&header_);
}

void RttDump::stamp(const platform::LocalTime &time) {
  header_.time.year = static_cast<uint16_t>(time.year);
  header_.time.month = static_cast<uint16_t>(time.month);
  header_.time.day = static_cast<uint16_t>(time.day);
  header_.time.hour = static_cast<uint16_t>(time.hour);
  header_.time.minute = static_cast<uint16_t>(time.minute);
  header_.time.second = static_cast<uint16_t>(time.second);
}

std::string RttDump::safeName(const char *field, size_t fieldSize) {
  std::string name;
  // The field need not be terminated: its size ends the loop too.
  for (size_t i = 0; i < fieldSize && field[i] != '\0' && name.size() < kMaxNameLength; ++i) {
    name += keptInName(field[i]) ? field[i] : '_';
  }
  return name;
}

std::string RttDump::fileName(int number, const platform::LocalTime &time) const {
  char name[80] = {};
  // The buffer holds 79 characters. A 43-character name and the fixed parts take 76, which leaves
  // three digits for the number.
  std::snprintf(name, sizeof name, "Rttdump_%s_%d_%04d_%02d_%02d_%02d_%02d_%02d.rtt",
                safeName(header_.name, sizeof header_.name).c_str(), number, time.year,
                time.month, time.day, time.hour, time.minute, time.second);
  return name;
}

RttDump::FileResult RttDump::createFile(const std::string &name) {
  if (!file_.openReplacing(name.c_str())) return FileResult::NotCreated;
  created_ = true;
  if (FileIO::getInstance()->write(&header_, sizeof header_, 1, file_.handle) != 1) {
    return FileResult::WriteFailed;
  }
  return FileResult::Written;
}

int32_t RttDump::copyChunks(std::string *message) {
  std::unique_ptr<RttLogChunk> chunk(new (std::nothrow) RttLogChunk());
  if (chunk == nullptr) {
    *message = "Mem allocation failed";
    return kStatusSignedFailure;
  }
  FileIO *io = FileIO::getInstance();
  int64_t remaining = header_.total_size;
  chunk->flag = kRttChunkFirst;
  for (;;) {
    // Goes in as the room in the payload and comes back as the bytes delivered, so it is set anew
    // for each request.
    chunk->length = kRttChunkPayloadMax;
    const int32_t status = log_.readChunk(chunk.get());
    appLog(AppLogLevel::EVERYTHING, "RttDump::copyChunks status=%d length=%u flag=%u",
           static_cast<int>(status), chunk->length, chunk->flag);
    if (status != 0) {
      *message = "RTT Log read error";
      return status;
    }
    const bool last = chunk->flag == kRttChunkLast;
    // A length past the payload, or no progress before the last chunk, is no answer.
    if (chunk->length > kRttChunkPayloadMax || (chunk->length == 0 && !last)) {
      *message = "RTT Log read error";
      return kStatusSignedFailure;
    }
    if (chunk->length != 0 && io->write(chunk->payload, chunk->length, 1, file_.handle) != 1) {
      *message = "File write failed.";
      return kStatusSignedFailure;
    }
    remaining -= chunk->length;
    // A total of 70000 can arrive as chunks of 32760, 32760 and 4480; remaining then falls to
    // 37240, 4480 and 0.
    if (remaining <= 0 || last) break;
    // Clears the flag as well, so the next request is not marked as the first again.
    std::memset(chunk.get(), 0, sizeof *chunk);
  }
  if (io->flush(file_.handle) != 0) {
    *message = "File write failed.";
    return kStatusSignedFailure;
  }
  return 0;
}

bool RttDump::commitFile() { return file_.commit(); }
