#include "data/it/psoc_handler.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "access/tarnlib_it_dp.h"
#include "core/app_log.h"
#include "core/status.h"
#include "platform/clock.h"
#include "wire/psoc/bootloader.h"

namespace {

using namespace psoc_wire;

constexpr uint32_t kLineBufferSize = 1536;
constexpr int kStartAttempts = 10;
constexpr uint32_t kRetryWaitMs = 1000;
constexpr uint32_t kItLibraryType = 15;
constexpr uint32_t kTransferQuoriel = 32;
constexpr uint32_t kTransferPlim = 128;
constexpr uint32_t kHeaderBytes = 128; // the component header's fields read
constexpr uint32_t kExtensionHead = 64;
constexpr uint32_t kLogLevel = 3;

// The operations of the library's PSoC channel.
constexpr uint32_t kOpReserve = 0;
constexpr uint32_t kOpRelease = 1;
constexpr uint32_t kOpRead = 2;
constexpr uint32_t kOpWrite = 3;

uint32_t word(const uint8_t *p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

struct AppImage {
  const char *text = nullptr;
  uint32_t size = 0;
  uint32_t siliconId = 0;
  uint8_t siliconRevision = 0;
  uint8_t checksumType = 0;
};

// The controller of the programming under way.
uint32_t g_ctrlId = 0;

int32_t channel(uint32_t operation, void *data, uint32_t size) {
  TarnlibItDp *dp = TarnlibItDp::getInstance(kItLibraryType);
  if (dp == nullptr) return kStatusSignedFailure;
  TL_LIB_CMD_PARAM_S block = makeTlBlock(TL_CTRL_CMD_TYPE, TL_PSOC_OPERATION, g_ctrlId, data, size);
  block.operation = operation;
  return static_cast<int32_t>(dp->processLibCommand(&block));
}

int32_t psocReserve() { return channel(kOpReserve, nullptr, 0); }
int32_t psocRelease() { return channel(kOpRelease, nullptr, 0); }

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The value of n hexadecimal digits at `at`; false when one is no digit or the text is short.
bool hexValue(const std::string &text, size_t at, size_t n, uint32_t *value) {
  if (at > text.size() || text.size() - at < n) return false;
  uint32_t v = 0;
  for (size_t i = 0; i < n; ++i) {
    const int d = hexDigit(text[at + i]);
    if (d < 0) return false;
    v = v << 4 | static_cast<uint32_t>(d);
  }
  *value = v;
  return true;
}

bool CyBtldr_ParseHeader(const std::string &line, AppImage *app) {
  uint32_t id = 0, revision = 0, type = 0;
  if (!hexValue(line, 0, 8, &id) || !hexValue(line, 8, 2, &revision) || !hexValue(line, 10, 2, &type) ||
      type > 1) {
    return false;
  }
  app->siliconId = id;
  app->siliconRevision = static_cast<uint8_t>(revision);
  app->checksumType = static_cast<uint8_t>(type);
  return true;
}

// A row line of an application image: ':', the array (2 digits), the row (4), the data length
// (4), that many bytes (2 digits each) and the row checksum (2), nothing before or after.
struct Row {
  uint32_t array = 0;
  uint32_t row = 0;
  std::vector<uint8_t> bytes;
};

int32_t parseRow(const std::string &line, Row *out) {
  uint32_t length = 0;
  if (line.empty() || line[0] != ':' || !hexValue(line, 1, 2, &out->array) || !hexValue(line, 3, 4, &out->row) ||
      !hexValue(line, 7, 4, &length) || line.size() != 11 + 2 * size_t{length} + 2) {
    return kPsocErrData;
  }
  out->bytes.assign(length, 0);
  uint8_t sum = static_cast<uint8_t>(out->array + (out->row >> 8) + out->row + (length >> 8) + length);
  for (uint32_t i = 0; i < length; ++i) {
    uint32_t b = 0;
    if (!hexValue(line, 11 + 2 * size_t{i}, 2, &b)) return kPsocErrData;
    out->bytes[i] = static_cast<uint8_t>(b);
    sum = static_cast<uint8_t>(sum + b);
  }
  uint32_t check = 0;
  if (!hexValue(line, 11 + 2 * size_t{length}, 2, &check) || static_cast<uint8_t>(sum + check) != 0) {
    return kPsocErrChecksum;
  }
  return 0;
}

// The bootloader host: packets out, answers in, at most the transfer size at a time.
struct Host {
  uint32_t maxTransfer = kTransferPlim;
  uint8_t checksumType = 0;

  // 0, the answer's error code, or -1 when the channel failed or no sound answer came.
  int32_t send(uint8_t command, const std::vector<uint8_t> &data, size_t answerBytes,
               std::vector<uint8_t> *answer) {
    std::vector<uint8_t> packet = makePacket(command, data.data(), data.size(), checksumType);
    if (packet.size() > maxTransfer) return kPsocErrLength;
    if (channel(kOpWrite, packet.data(), static_cast<uint32_t>(packet.size())) != 0) return kStatusSignedFailure;
    if (command == kCmdExit) return 0;
    std::vector<uint8_t> in(answerBytes + kPacketOverhead, 0);
    if (channel(kOpRead, in.data(), static_cast<uint32_t>(in.size())) != 0) return kStatusSignedFailure;
    uint8_t code = 0;
    std::vector<uint8_t> got;
    if (!parsePacket(in.data(), in.size(), checksumType, &code, &got)) return kStatusSignedFailure;
    if (code != kPsocOk) return code;
    if (got.size() < answerBytes) return kStatusSignedFailure;
    if (answer != nullptr) *answer = got;
    return 0;
  }

  int32_t start(const AppImage &app, uint32_t *bootloaderVersion) {
    const int32_t reserved = psocReserve();
    if (reserved != 0) return reserved;
    std::vector<uint8_t> answer;
    const int32_t status = send(kCmdEnter, {}, kEnterAnswerBytes, &answer);
    if (status != 0) return status;
    if (word(answer.data()) != app.siliconId || answer[4] != app.siliconRevision) return kPsocErrData;
    *bootloaderVersion = static_cast<uint32_t>(answer[5] | answer[6] << 8 | answer[7] << 16);
    return 0;
  }

  // One row line, checked by parseRow, sent, then programmed.
  int32_t programRow(uint8_t appId, const std::string &line) {
    Row parsed;
    const int32_t parsedStatus = parseRow(line, &parsed);
    if (parsedStatus != 0) return parsedStatus;
    const uint32_t array = parsed.array;
    const uint32_t row = parsed.row;
    const std::vector<uint8_t> &bytes = parsed.bytes;
    const size_t rowRoom = maxTransfer - kPacketOverhead - 4;
    const size_t dataRoom = maxTransfer - kPacketOverhead;
    size_t at = 0;
    while (bytes.size() - at > rowRoom) {
      const size_t n = std::min(dataRoom, bytes.size() - at - rowRoom);
      const int32_t status = send(kCmdSendData, std::vector<uint8_t>(bytes.begin() + at, bytes.begin() + at + n), 0, nullptr);
      if (status != 0) return status;
      at += n;
    }
    std::vector<uint8_t> last = {appId, static_cast<uint8_t>(array), static_cast<uint8_t>(row),
                                 static_cast<uint8_t>(row >> 8)};
    last.insert(last.end(), bytes.begin() + at, bytes.end());
    appLog(kLogLevel, "CyBtldr: appId = %x, arrayId = %x, rowNum = %x\n", appId, array, row);
    return send(kCmdProgramRow, last, 0, nullptr);
  }

  int32_t appStatus(uint8_t appId, bool *valid, bool *active) {
    std::vector<uint8_t> answer;
    const int32_t status = send(kCmdAppStatus, {appId}, kAppStatusAnswerBytes, &answer);
    if (status != 0) return status;
    *valid = answer[0] != 0;
    *active = answer[1] != 0;
    return 0;
  }
  int32_t setActive(uint8_t appId) { return send(kCmdSetActiveApp, {appId}, 0, nullptr); }
  int32_t verify(uint8_t appId) {
    std::vector<uint8_t> answer;
    const int32_t status = send(kCmdVerifyApp, {appId}, 1, &answer);
    if (status != 0) return status;
    return answer[0] != 0 ? 0 : kPsocErrChecksum;
  }
  void end() {
    send(kCmdExit, {}, 0, nullptr);
    psocRelease();
  }
};

int32_t CyBtldr_ProcessImage(uint8_t appId, const char *text, uint32_t size, AppImage *app) {
  appLog(kLogLevel, "PSOCHandler::CyBtldr_ProcessImage - chksumtype:%d appId:%d ImageSize:%ld", 1, appId,
         static_cast<long>(size));
  PSOCHandler::LineReader reader;
  reader.open(text, size);
  std::string line;
  const int read = reader.readLine(&line);
  reader.close();
  if (read != 0) return read;
  if (!CyBtldr_ParseHeader(line, app)) return kPsocErrData;
  app->text = text;
  app->size = size;
  return 0;
}

// Each row line of the application after its header line, in turn, until one answers other
// than 0; answers that, or 0.
template <class Visit> int32_t forEachRow(const AppImage &app, Visit visit) {
  PSOCHandler::LineReader reader;
  reader.open(app.text, app.size);
  std::string line;
  reader.readLine(&line); // the header line
  while (reader.readLine(&line) == 0) {
    if (line.empty()) continue;
    const int32_t status = visit(line);
    if (status != 0) return status;
  }
  return 0;
}

// Every row line of the application, as CyBtldr_ProgramImage will read them: checked before
// the bootloader is entered, so that a refused image never touches the device.
int32_t rowsValid(const AppImage &app) {
  return forEachRow(app, [](const std::string &line) {
    Row row;
    return parseRow(line, &row);
  });
}

bool CyBtldr_ProgramImage(Host &host, uint8_t appId, const AppImage &app) {
  const int32_t status = forEachRow(app, [&](const std::string &line) { return host.programRow(appId, line); });
  if (status != 0) {
    appLog(kLogLevel, "PSOCHandler::CyBtldr_ProgramImage - program operation: failed with error %x\n",
           static_cast<unsigned>(status));
  }
  return status == 0;
}

// The text of an extension block at `at` (from the header): 64 bytes into it, its size less 64.
bool extensionText(const uint8_t *image, uint32_t size, uint32_t at, const char **text, uint32_t *length,
                   uint32_t *next) {
  if (at > size || size - at < kExtensionHead) return false;
  const uint32_t blockSize = word(image + at + 8);
  if (blockSize < kExtensionHead || blockSize > size - at) return false;
  *text = reinterpret_cast<const char *>(image + at + kExtensionHead);
  *length = blockSize - kExtensionHead;
  *next = word(image + at + 12);
  return true;
}

// The application texts of an image and their lengths (one or two, by kind).
struct AppTexts {
  const char *text[2] = {nullptr, nullptr};
  uint32_t length[2] = {0, 0};
};

void imageError() { appLog(kLogLevel, "PSOCProgramming: error in image file"); }

// The one-application kind: its text at the header's offset, of the header's size.
bool quorielTexts(const uint8_t *image, uint32_t size, AppTexts *texts) {
  const uint32_t length = word(image + 8);
  const uint32_t at = word(image + 12);
  if (at > size || length > size - at) return false;
  texts->text[0] = reinterpret_cast<const char *>(image + at);
  texts->length[0] = length;
  return true;
}

// The two-application kind: each text in an extension block, the second block named by the
// first.
bool plimTexts(const uint8_t *image, uint32_t size, AppTexts *texts) {
  uint32_t second = 0, unused = 0;
  if (!extensionText(image, size, word(image + 124), &texts->text[0], &texts->length[0], &second) ||
      !extensionText(image, size, second, &texts->text[1], &texts->length[1], &unused)) {
    return false;
  }
  appLog(kLogLevel, "PSOCProgramming:: hdr %x ext1 base %x, image0 size %x, ext2 base %x, image1 size %x", 0,
         word(image + 124), texts->length[0], second, texts->length[1]);
  return true;
}

// The PSoC kinds, by the type name of the image's component header.
struct PsocKind {
  char name[5];
  const char *logged;
  uint32_t maxTransfer;
  int apps;
  bool (*texts)(const uint8_t *image, uint32_t size, AppTexts *texts);
};
constexpr PsocKind kPsocKinds[] = {
    {"PSOC", "PSOCProgramming: Quoriel PSoC", kTransferQuoriel, 1, quorielTexts},
    {"PBLP", "PSOCProgramming: Plim PSoC", kTransferPlim, 2, plimTexts},
};

// The image's kind and application texts; every offset and size the header gives is checked
// against the image before it is used. Null when the image is none.
const PsocKind *findTexts(const uint8_t *image, uint32_t size, AppTexts *texts) {
  if (size < kHeaderBytes) {
    imageError();
    return nullptr;
  }
  for (const PsocKind &kind : kPsocKinds) {
    if (std::memcmp(image + 16, kind.name, 4) != 0) continue;
    appLog(kLogLevel, "%s", kind.logged);
    if (kind.texts(image, size, texts)) return &kind;
    imageError();
    return nullptr;
  }
  imageError();
  return nullptr;
}

// Each application's header line read, the two of the two-application kind alike, and every
// row line valid: all before the bootloader is entered.
bool readApplications(const PsocKind &kind, const AppTexts &texts, AppImage *apps) {
  int32_t error = 0;
  for (int a = 0; a < kind.apps; ++a) {
    const int32_t e = CyBtldr_ProcessImage(static_cast<uint8_t>(a), texts.text[a], texts.length[a], &apps[a]);
    if (error == 0) error = e;
  }
  if (error == 0 && kind.apps == 2 &&
      (apps[0].siliconId != apps[1].siliconId || apps[0].siliconRevision != apps[1].siliconRevision ||
       apps[0].checksumType != apps[1].checksumType)) {
    appLog(kLogLevel, "PSOCProgramming: failed with app mismatch");
    for (int a = 0; a < 2; ++a) {
      appLog(kLogLevel, "PSOCProgramming: appId %d, siliconId 0x%08x, siliconRev 0x%08x, chksumType 0x%08x", a,
             apps[a].siliconId, apps[a].siliconRevision, apps[a].checksumType);
    }
    error = kStatusSignedFailure;
  }
  for (int a = 0; a < kind.apps && error == 0; ++a) error = rowsValid(apps[a]);
  if (error != 0) {
    appLog(kLogLevel, "PSOCProgramming: error in cypress image file");
    return false;
  }
  return true;
}

// The bootloader entered, at most ten attempts, each refused one released and a second
// waited.
bool startBootloader(Host &host, const AppImage &app) {
  uint32_t version = 0;
  int32_t started = kStatusSignedFailure;
  int attempt = 0;
  for (; attempt < kStartAttempts; ++attempt) {
    started = host.start(app, &version);
    if (started == 0) {
      appLog(kLogLevel, "PSOCProgramming: bootloader started");
      break;
    }
    appLog(kLogLevel, "PSOCProgramming: Issuing psocRelease");
    appLog(kLogLevel, "PSOCProgramming: psocRelease retVal:%d", psocRelease());
    appLog(kLogLevel, "PSOCProgramming: Sleeping.zzz...");
    platform::sleepMilliseconds(kRetryWaitMs);
  }
  if (attempt == kStartAttempts) {
    appLog(kLogLevel, "PSOCProgramming: start bootloader operation: error 0x%08x\n", static_cast<unsigned>(started));
  }
  if (started != 0) {
    appLog(kLogLevel, "PSOCProgramming: start bootloader operation: failed with error 0x%08x\n",
           static_cast<unsigned>(started));
    return false;
  }
  appLog(kLogLevel, "PSOCProgramming: start bootloader operation: bootloaderVer 0x%08x\n", version);
  if (attempt > 0) {
    appLog(kLogLevel, "PSOCProgramming: NOTE-The start bootloader operation required (%d) retries !\n", attempt);
  }
  return true;
}

// The one-application kind: application 0 written, the channel released.
int32_t programOnly(Host &host, const AppImage &app) {
  // Only a bootloader with a second application answers for it: one application image would
  // go over the one that runs there, or stand beside it never started. Asked before any row
  // is written, and the bootloader is left at once.
  bool valid = false, active = false;
  const int32_t second = host.appStatus(1, &valid, &active);
  if (second == 0 || second == kStatusSignedFailure) {
    if (second == 0) {
      appLog(kLogLevel, "PSOCProgramming: the PSoC holds two applications, the image one");
    } else {
      appLog(kLogLevel, "PSOCProgramming: get app status for appId %d: failed with error 0x%08x", 1,
             static_cast<unsigned>(second));
    }
    host.end();
    return kStatusSignedFailure;
  }
  appLog(kLogLevel, "PSOCProgramming: Program Image appId=%d", 0);
  const bool programmed = CyBtldr_ProgramImage(host, 0, app);
  const int32_t released = psocRelease();
  if (released == 0 && programmed) {
    appLog(kLogLevel, "PSOCProgramming: Quoriel: Done PSOC programming, Please reboot");
    return 0;
  }
  appLog(kLogLevel, "PSOCProgramming: psocReleaseChannel: failed with retVal 0x%08x or programmedDevice=0x%08x",
         static_cast<unsigned>(released), programmed ? 1u : 0u);
  return kStatusSignedFailure;
}

// The two-application kind: the first application that is not active is written (*programmed,
// -1 when both are active; *good whether its rows went in). False when a status query failed:
// the bootloader is then left.
bool programInactive(Host &host, const AppImage *apps, int *programmed, bool *good) {
  for (uint8_t a = 0; a < 2 && *programmed < 0; ++a) {
    bool valid = false, active = false;
    const int32_t status = host.appStatus(a, &valid, &active);
    if (status != 0) {
      appLog(kLogLevel, "PSOCProgramming: get app status for appId %d: failed with error 0x%08x", a,
             static_cast<unsigned>(status));
      host.end();
      return false;
    }
    appLog(kLogLevel, "PSOCProgramming: get app status for appId %d: isValid %d isActive %d", a, valid, active);
    if (active) continue;
    *programmed = a;
    *good = CyBtldr_ProgramImage(host, a, apps[a]);
  }
  return true;
}

// The written application made the one to start and verified; a failed verification makes
// the other the one to start again.
bool activateAndVerify(Host &host, uint8_t programmed) {
  const int32_t set = host.setActive(programmed);
  if (set != 0) {
    appLog(kLogLevel, "PSOCProgramming: CyBtldr_SetApplicationStatus failed with error 0x%08x",
           static_cast<unsigned>(set));
    return false;
  }
  appLog(kLogLevel, "PSOCProgramming: CyBtldr_SetApplicationStatus succeeded");
  const int32_t verified = host.verify(programmed);
  if (verified != 0) {
    appLog(kLogLevel, "PSOCProgramming:CyBtldr_VerifyApplication failed with error 0x%08x",
           static_cast<unsigned>(verified));
    host.setActive(static_cast<uint8_t>(programmed == 0 ? 1 : 0));
    return false;
  }
  appLog(kLogLevel, "PSOCProgramming: CyBtldr_VerifyApplication succeeded");
  return true;
}

// The two-application kind, from the status queries to the end of the bootload operation.
int32_t programTwo(Host &host, const AppImage *apps) {
  int programmed = -1;
  bool good = true;
  if (!programInactive(host, apps, &programmed, &good)) return kStatusSignedFailure;
  appLog(kLogLevel, "PSOCProgramming: Setting application status");
  if (programmed >= 0 && good) good = activateAndVerify(host, static_cast<uint8_t>(programmed));
  appLog(kLogLevel, "PSOCProgramming: CyBtldr_EndBootloadOperation for Plim");
  host.end();
  appLog(kLogLevel, "PSOCProgramming: exit bootloader operation");
  appLog(kLogLevel, "PSOCProgramming: Done PSOC programming, Please reboot. Exit\n");
  return programmed >= 0 && good ? 0 : kStatusSignedFailure;
}

}  // namespace

int PSOCHandler::LineReader::readLine(std::string *line) {
  if (text == nullptr) return 1;
  if (position >= size) return 2;
  const char *start = text + position;
  const void *end = std::memchr(start, '\n', size - position);
  if (end == nullptr) return 2;
  const uint32_t n = static_cast<uint32_t>(static_cast<const char *>(end) - start) + 1;
  if (n + 1 > kLineBufferSize) return 2;
  line->assign(start, n);
  position += n;
  while (!line->empty() && (line->back() == '\n' || line->back() == '\r')) line->pop_back();
  return 0;
}

int32_t PSOCHandler::PSOCProgramming(uint32_t ctrlId, const uint8_t *image, uint32_t size) {
  g_ctrlId = ctrlId;
  if (image == nullptr) {
    appLog(kLogLevel, "PSOCProgramming:PSOC Image is NULL");
    return kStatusSignedFailure;
  }
  appLog(kLogLevel, "PSOCProgramming:Find flash header");
  appLog(kLogLevel, "PSOCProgramming:Checking flash header");
  AppTexts texts;
  const PsocKind *kind = findTexts(image, size, &texts);
  if (kind == nullptr) return kStatusSignedFailure;
  AppImage apps[2];
  if (!readApplications(*kind, texts, apps)) return kStatusSignedFailure;
  appLog(kLogLevel, "PSOCProgramming: siliconId 0x%08x, siliconRev 0x%08x, chksumType 0x%08x",
         apps[0].siliconId, apps[0].siliconRevision, apps[0].checksumType);
  Host host;
  host.maxTransfer = kind->maxTransfer;
  host.checksumType = apps[0].checksumType;
  if (!startBootloader(host, apps[0])) return kStatusSignedFailure;
  appLog(kLogLevel, "PSOCProgramming: Checking application status");
  return kind->apps == 1 ? programOnly(host, apps[0]) : programTwo(host, apps);
}
