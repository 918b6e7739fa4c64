// The CONFIG message: a page's header, its current, default or NVRAM copy, and writes of the
// current and NVRAM copies (emu/ioc/page_store.h). An adapter that is not ready yet
// ("not_ready") refuses every page with an invalid action and its not-ready log info.
#include <algorithm>
#include <cstddef>

#include "emu/device_validation.h"
#include "emu/ioc/ioc_events.h"
#include "emu/ioc/ioc_exchange.h"
#include "emu/ioc/page_store.h"
#include "wire/mpi/codes.h"
#include "wire/mpi/messages.h"
#include "wire/mpi/pages.h"

namespace emu {

namespace {

using namespace mpi_wire;

// Offsets from the request struct also place fields in the reply, so both structs must hold those
// fields at the same offsets.
constexpr size_t kCfgAction = offsetof(MPI_CONFIG_REQUEST, action);
constexpr size_t kCfgExtPageLength = offsetof(MPI_CONFIG_REPLY, extPageLength);
constexpr size_t kCfgExtPageType = offsetof(MPI_CONFIG_REQUEST, extPageType);
constexpr size_t kCfgPageVersion = offsetof(MPI_CONFIG_REQUEST, pageVersion);
constexpr size_t kCfgPageLength = offsetof(MPI_CONFIG_REQUEST, pageLength);
constexpr size_t kCfgPageNumber = offsetof(MPI_CONFIG_REQUEST, pageNumber);
constexpr size_t kCfgPageType = offsetof(MPI_CONFIG_REQUEST, pageType);
constexpr size_t kCfgPageAddress = offsetof(MPI_CONFIG_REQUEST, pageAddress);
constexpr size_t kCfgMsgLength = offsetof(MPI_CONFIG_REPLY, msgLength);
constexpr uint8_t kConfigReplyDwords = sizeof(MPI_CONFIG_REPLY) / 4;

// Basic and extended types share key.type: for an extended page the extended type byte takes the
// place of the marker. The mask comes first, since other bits left in the type byte would make the
// comparison with the marker fail.
PageKey keyOf(Bytes request) {
  PageKey key;
  const uint8_t type = request.u8(kCfgPageType) & kMpiPageTypeMask;
  key.type = type == kMpiPageTypeExtended ? request.u8(kCfgExtPageType) : type;
  key.number = request.u8(kCfgPageNumber);
  key.address = request.u32(kCfgPageAddress);
  return key;
}

// The page's header in the reply, as its copy stands.
void replyHeader(MpiExchange &x, const PageKey &key, const PageImage &page) {
  Bytes b(const_cast<uint8_t *>(page.bytes.data()), page.bytes.size());
  x.reply.put8(kCfgPageVersion, b.u8(0));
  x.reply.put8(kCfgPageNumber, b.u8(2));
  x.reply.put8(kCfgPageType, b.u8(3));
  // An extended page keeps a 16-bit length at byte 4 and its type at byte 6. Byte 1 is not copied,
  // so the reply's short length stays zero from the clearing in mpiPassThrough.
  if (key.extended()) {
    x.reply.put16(kCfgExtPageLength, b.u16(4));
    x.reply.put8(kCfgExtPageType, b.u8(6));
  } else {
    x.reply.put8(kCfgPageLength, b.u8(1));
  }
}

// A header request also lands on the current copy, as does any action not named here.
PageCopy readCopy(uint8_t action) {
  return action == kMpiConfigActionReadDefault ? PageCopy::Default
         : action == kMpiConfigActionReadNvram ? PageCopy::Nvram
                                      : PageCopy::Current;
}

// An adapter that is not ready refuses every page.
bool notReady(const Json &adapter) { return getBool(adapter, "not_ready", false); }

// Reads the flag just as config does, so a value getBool rejects shows up at validation and not in
// the middle of a request.
void checkReadiness(const Json &, const Json &, const Json &adapter) { (void)notReady(adapter); }

const DeviceValidationRegistration readinessValidation(PortKind::Adapter, checkReadiness);

void config(MpiExchange &x) {
  Bytes request = x.frame();
  const uint8_t action = request.u8(kCfgAction);
  // Length and action are set before any check, so refusals carry them too.
  x.reply.put8(kCfgMsgLength, kConfigReplyDwords);
  x.reply.put8(kCfgAction, action);
  const PageKey key = keyOf(request);
  if (notReady(x.adapter)) {
    x.status(MPI_IOCSTATUS_CONFIG_INVALID_ACTION, kLogInfoNotReady);
    return;
  }
  switch (action) {
  case kMpiConfigActionHeader:
  case kMpiConfigActionReadCurrent:
  case kMpiConfigActionReadDefault:
  case kMpiConfigActionReadNvram: {
    PageImage page;
    if (!readPage(x.io.port, x.adapter, key, readCopy(action), &page)) {
      x.status(MPI_IOCSTATUS_CONFIG_INVALID_PAGE);
      return;
    }
    replyHeader(x, key, page);
    if (action != kMpiConfigActionHeader) {
      // The smaller of page and read area bounds the copy: a 64-byte page read into 16 bytes gives
      // its first 16, still with success. A larger area keeps zeros after the page.
      x.read.putBytes(0, page.bytes.data(), std::min(page.bytes.size(), x.read.size()));
    }
    x.status(MPI_IOCSTATUS_SUCCESS);
    return;
  }
  case kMpiConfigActionWriteCurrent:
  case kMpiConfigActionWriteNvram: {
    const PageCopy copy = action == kMpiConfigActionWriteNvram ? PageCopy::Nvram : PageCopy::Current;
    if (key.type == kMpiExtPageTypeLog && key.number == 0 && copy == PageCopy::Current) {
      clearFirmwareLog(x.adapter); // the firmware empties its log; no copy of the page is kept
    } else {
      // Both refusals return before setChanged, so a refused write does not mark a change.
      switch (writePage(x.io.port, x.adapter, key, copy, x.written())) {
      case PageWrite::Absent:
        x.status(MPI_IOCSTATUS_CONFIG_INVALID_PAGE);
        return;
      case PageWrite::ReadOnly:
        x.status(MPI_IOCSTATUS_CONFIG_INVALID_ACTION);
        return;
      case PageWrite::Done:
        break;
      }
    }
    x.setChanged();
    PageImage page;
    // Read again so that the header describes the copy after the write. If that read fails, the
    // header fields stay zero and the status is still success.
    if (readPage(x.io.port, x.adapter, key, copy, &page)) replyHeader(x, key, page);
    x.status(MPI_IOCSTATUS_SUCCESS);
    return;
  }
  default:
    x.status(MPI_IOCSTATUS_CONFIG_INVALID_ACTION);
    return;
  }
}

const MpiRegistration configRegistration(MPI_FUNCTION_CONFIG, config);

} // namespace

} // namespace emu
