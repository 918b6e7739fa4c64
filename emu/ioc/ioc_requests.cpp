// The adapter's own MPI requests beside the pages: IOC FACTS and PORT FACTS from its model
// ("facts"), IO UNIT CONTROL on its PHYs, FW_UPLOAD of its flash images (emu/ioc/ioc_images.h)
// and the TOOLBOX: the flash clean and the two-wire bus that reaches the board's PSoC.
#include <algorithm>
#include <cstddef>
#include <iterator>

#include "emu/device_validation.h"
#include "emu/ioc/ioc_adapter.h"
#include "emu/ioc/ioc_exchange.h"
#include "emu/ioc/ioc_images.h"
#include "emu/ioc/ioc_phys.h"
#include "emu/ioc/ioc_psoc.h"
#include "emu/ioc/page_store.h"
#include "wire/mpi/codes.h"
#include "wire/mpi/messages.h"
#include "wire/mpi/phy_pages.h"

namespace emu {

namespace {

using namespace mpi_wire;

// The fallback applies when the model has no "facts" object and when that object lacks the key.
// Callers pass as max the largest value the reply field can hold, to match the cast that narrow
// makes afterwards.
uint64_t fact(const Json *facts, const char *key, uint64_t fallback, uint64_t max) {
  return facts != nullptr ? getUnsigned(*facts, key, fallback, max) : fallback;
}

// The cast drops high bits without a word, so the range has to be settled by the max given to fact
// or getUnsigned before the value gets here.
template <class T> T narrow(uint64_t v) { return static_cast<T>(v); }

// Allowed unless the adapter says "toolbox_clean": false, in which case clean() answers
// INVALID_FIELD before it touches the pages.
bool cleanAllowed(const Json &adapter) { return getBool(adapter, "toolbox_clean", true); }

// The counters the adapter's requests count up.
const char *const kPhyCounters[] = {"link_resets", "hard_resets"};
// This count sits on the adapter itself, while the two names in kPhyCounters are members of a
// single PHY's object.
const char kFlashCleans[] = "flash_cleans";

// The PSoC's version, as the board answers it ("psoc_version"; none without a PSoC).
std::vector<uint8_t> psocVersion(const Json &adapter) {
  // Both callers first test that the member is there, because a missing one means a board without
  // a PSoC and not an empty version.
  return hexBytes(getString(adapter, "psoc_version"), "psoc_version");
}


// Builds the whole reply from the model without an exchange, so that checkRequests can run it at
// load and read the same members with the same limits as a real request.
MPI_IOC_FACTS_REPLY factsOf(const Json &adapter) {
  const Json *facts = findObject(adapter, "facts");
  // The family only moves defaults: message version, product id, the integrated RAID capability
  // and the number of volumes (2 or 0). A member given in "facts" still wins over each of them.
  const bool ir = iocFamily(adapter) == IocFamily::Ir3;
  const Json *fw = findObject(adapter, "firmware");
  // The version of the "firmware" object is the default for "fw_version" in "facts" below. With
  // neither of them given, the reply carries 0x10000300.
  const uint64_t fwVersion = fw != nullptr ? getUnsigned(*fw, "version", 0x10000300, UINT32_MAX) : 0x10000300;
  MPI_IOC_FACTS_REPLY r = {};
  r.msgVersion = narrow<uint16_t>(fact(facts, "msg_version", ir ? kMpiMsgVersion25 : kMpiMsgVersion26, 0xFFFF));
  // The length counts 32-bit words, hence the division by 4; a 64-byte reply would give 16.
  r.msgLength = sizeof r / 4;
  r.function = MPI_FUNCTION_IOC_FACTS;
  r.headerVersion = narrow<uint16_t>(fact(facts, "header_version", 0x2A00, 0xFFFF));
  r.maxChainDepth = narrow<uint8_t>(fact(facts, "max_chain_depth", 128, 0xFF));
  r.numberOfPorts = 1;
  r.maxMsixVectors = narrow<uint8_t>(fact(facts, "max_msix_vectors", 96, 0xFF));
  r.requestCredit = narrow<uint16_t>(fact(facts, "request_credit", 9856, 0xFFFF));
  r.productId = narrow<uint16_t>(fact(facts, "product_id", ir ? 0x2291 : 0x2290, 0xFFFF));
  r.iocCapabilities = narrow<uint32_t>(fact(facts, "ioc_capabilities",
                                            ir ? 0x000022DC | kMpiIocCapIntegratedRaid : 0x000022DC,
                                            UINT32_MAX));
  r.fwVersion = narrow<uint32_t>(fact(facts, "fw_version", fwVersion, UINT32_MAX));
  r.iocRequestFrameSize = narrow<uint16_t>(fact(facts, "ioc_request_frame_size", 32, 0xFFFF));
  r.iocMaxChainSegmentSize = narrow<uint16_t>(fact(facts, "max_chain_segment_size", 8, 0xFFFF));
  r.maxInitiators = narrow<uint16_t>(fact(facts, "max_initiators", 32, 0xFFFF));
  r.maxTargets = narrow<uint16_t>(fact(facts, "max_targets", 1024, 0xFFFF));
  r.maxSasExpanders = narrow<uint16_t>(fact(facts, "max_sas_expanders", 64, 0xFFFF));
  r.maxEnclosures = narrow<uint16_t>(fact(facts, "max_enclosures", 65, 0xFFFF));
  r.protocolFlags = 0x0003;
  r.highPriorityCredit = narrow<uint16_t>(fact(facts, "high_priority_credit", 104, 0xFFFF));
  r.maxReplyDescriptorPostQueueDepth = 0xFFFF;
  // Read from the adapter itself and not from its "facts", unlike the sizes and credits around it.
  r.replyFrameSize = narrow<uint8_t>(getUnsigned(adapter, "reply_frame_size", 32, 0xFF));
  r.maxVolumes = narrow<uint8_t>(fact(facts, "max_volumes", ir ? 2 : 0, 0xFF));
  r.maxDevHandle = iocMaxDevHandle(adapter);
  r.maxPersistentEntries = narrow<uint16_t>(fact(facts, "max_persistent_entries", 128, 0xFFFF));
  r.minDevHandle = 1;
  return r;
}

// The copy covers the reply from byte 0, so the status is set after it and not before.
void iocFacts(MpiExchange &x) {
  const MPI_IOC_FACTS_REPLY r = factsOf(x.adapter);
  x.reply.putBytes(0, &r, sizeof r);
  x.status(MPI_IOCSTATUS_SUCCESS);
}

// The adapter has one port, number 0, in step with numberOfPorts in factsOf. Another number gets
// INVALID_FIELD with that number echoed and the port type and buffer count left at zero.
void portFacts(MpiExchange &x) {
  MPI_PORT_FACTS_REPLY r = {};
  r.function = MPI_FUNCTION_PORT_FACTS;
  r.portNumber = x.frame().u8(offsetof(MPI_PORT_FACTS_REQUEST, portNumber));
  if (r.portNumber == 0) {
    r.portType = 0x30; // SAS
    r.maxPostedCmdBuffers = 128;
  }
  x.reply.putBytes(0, &r, sizeof r);
  x.status(r.portNumber == 0 ? MPI_IOCSTATUS_SUCCESS : MPI_IOCSTATUS_INVALID_FIELD);
}

// What "loopback" {"phys"} scripts for each PHY, as far as the adapter has PHYs.
const Json *loopbackScript(const Json &adapter) {
  const Json *script = findObject(adapter, "loopback");
  const Json *results = script != nullptr ? findArray(*script, "phys") : nullptr;
  // Entries past the adapter's PHY count are neither checked nor cut off, so whoever walks the
  // returned array has to apply the same bound again.
  for (size_t i = 0; results != nullptr && i < results->size() && i < iocPhyCount(adapter); ++i) {
    const Json &r = (*results)[i];
    if (!r.is_object()) throw StateError("every entry of \"loopback\" \"phys\" must be an object");
    // The PHY takes them over: they must be what its readers take.
    uint32_t counters[4];
    (void)iocPhyLinkRate(r, 0);
    iocPhyErrorCounters(r, counters);
  }
  return results;
}

// The loop-back leaves each PHY with the rate and counters "loopback" {"phys"} scripts.
void loopback(MpiExchange &x) {
  // The script is checked as a whole here, before the first PHY is written, so a bad entry throws
  // while the PHYs still have their old values.
  const Json *results = loopbackScript(x.adapter);
  Json *phys = findArray(x.adapter, "phys");
  for (size_t i = 0; results != nullptr && phys != nullptr && i < results->size() &&
                     i < iocPhyCount(x.adapter); ++i) {
    const Json &r = (*results)[i];
    if (!(*phys)[i].is_object()) continue;
    // Only the members an entry names are taken over. An entry with just "link_rate" changes the
    // rate and leaves the PHY's "error_counters" as they were.
    for (const char *member : {"link_rate", "error_counters"}) {
      if (r.contains(member)) (*phys)[i][member] = r[member];
    }
    x.setChanged();
  }
  // An adapter without a script also answers success, with its PHYs unchanged.
  x.status(MPI_IOCSTATUS_SUCCESS);
}

// The operation is echoed before the switch, so a refused request carries it as well. phyNum picks
// the PHY for the error log and the two resets; the loop-back ignores it and goes over the
// scripted PHYs.
void ioUnitControl(MpiExchange &x) {
  Bytes request = x.frame();
  const uint8_t operation = request.u8(offsetof(MPI_IO_UNIT_CONTROL_REQUEST, operation));
  x.reply.put8(offsetof(MPI_IO_UNIT_CONTROL_REPLY, operation), operation);
  const uint8_t phy = request.u8(offsetof(MPI_IO_UNIT_CONTROL_REQUEST, phyNum));
  switch (operation) {
  case kMpiIoUnitOpClearPhyErrorLog: {
    Json *phys = findArray(x.adapter, "phys");
    if (phys == nullptr || phy >= iocPhyCount(x.adapter) || !(*phys)[phy].is_object()) {
      x.status(MPI_IOCSTATUS_INVALID_FIELD);
      return;
    }
    // Clearing removes the member instead of writing zeros. A PHY without it is already clear, so
    // the state is not marked as changed.
    if ((*phys)[phy].contains("error_counters")) {
      (*phys)[phy].erase("error_counters");
      x.setChanged();
    }
    x.status(MPI_IOCSTATUS_SUCCESS);
    return;
  }
  case kMpiIoUnitOpPhyLinkReset:
  case kMpiIoUnitOpPhyHardReset: {
    // The link comes back at the rate it had: the adapter counts the resets.
    Json *phys = findArray(x.adapter, "phys");
    if (phys == nullptr || phy >= iocPhyCount(x.adapter) || !(*phys)[phy].is_object()) {
      x.status(MPI_IOCSTATUS_INVALID_FIELD);
      return;
    }
    // The index relies on the order of kPhyCounters: 0 is "link_resets", 1 is "hard_resets". A PHY
    // without the counter starts from 0, so its first reset stores 1.
    const char *counter = kPhyCounters[operation == kMpiIoUnitOpPhyLinkReset ? 0 : 1];
    (*phys)[phy][counter] = getUnsigned((*phys)[phy], counter, 0) + 1;
    x.setChanged();
    x.status(MPI_IOCSTATUS_SUCCESS);
    return;
  }
  case kMpiIoUnitOpPhyLoopbackDiag:
    loopback(x);
    return;
  default:
    x.status(MPI_IOCSTATUS_INVALID_FIELD);
    return;
  }
}

// Image types an upload may name, by family; the adapter has some of them.
const uint8_t kItUploads[] = {0, 1, 2, 5, 6, 9, 10, 11, 13, 14, 15};
// A subset of the IT list: type 9, for example, is known on an IT adapter and refused on an IR3
// one.
const uint8_t kIr3Uploads[] = {0, 1, 2, 5, 6, 10};

// The IR3 list serves whatever family is not It. checkRequests uses the same test to choose the
// images it loads, so a type added to a list is also checked at load.
bool uploadTypeKnown(IocFamily family, uint8_t type) {
  if (family == IocFamily::It) {
    return std::find(std::begin(kItUploads), std::end(kItUploads), type) != std::end(kItUploads);
  }
  return std::find(std::begin(kIr3Uploads), std::end(kIr3Uploads), type) != std::end(kIr3Uploads);
}

// The checks run from type to range, and the reply is filled along the way: actualImageSize is set
// before the range test, so a host that asked for too much still learns the real size.
void fwUpload(MpiExchange &x) {
  Bytes request = x.frame();
  const uint8_t type = request.u8(offsetof(MPI_FW_UPLOAD_REQUEST, imageType));
  x.reply.put8(offsetof(MPI_FW_UPLOAD_REPLY, imageType), type);
  if (!uploadTypeKnown(iocFamily(x.adapter), type)) {
    x.status(MPI_IOCSTATUS_INVALID_FIELD);
    return;
  }
  // The shared pointer has to live until the end of the function, because image below is only a
  // reference to what it holds.
  const std::shared_ptr<const IocImage> held = heldIocImage(x.adapter, type);
  const IocImage &image = *held;
  const uint32_t offset = request.u32(offsetof(MPI_FW_UPLOAD_REQUEST, imageOffset));
  const uint32_t size = request.u32(offsetof(MPI_FW_UPLOAD_REQUEST, imageSize));
  x.reply.put32(offsetof(MPI_FW_UPLOAD_REPLY, actualImageSize), image.size);
  // The sum is taken in 64 bits: offset 0xFFFFFFFF with size 2 would wrap to 1 in 32 bits and
  // pass. A range may end exactly at the image's end, so offset 4000 with size 96 fits an image of
  // 4096 bytes and size 97 does not.
  if (uint64_t{offset} + size > image.size) {
    x.status(size == 0 && offset == 0 ? MPI_IOCSTATUS_SUCCESS : MPI_IOCSTATUS_INVALID_FIELD);
    return;
  }
  readIocImage(image, offset, x.read.sub(0, size));
  x.status(MPI_IOCSTATUS_SUCCESS);
}

// The clean of the persistent configuration region (or of the manufacturing pages) drops
// what was written to NVRAM.
void clean(MpiExchange &x) {
  const uint32_t flags = x.frame().u32(offsetof(MPI_TOOLBOX_CLEAN_REQUEST, flags));
  // The flags must equal one of the two values. Both bits together, 0x24000000, are refused.
  if ((flags != 0x04000000 && flags != 0x20000000) || !cleanAllowed(x.adapter)) {
    x.status(MPI_IOCSTATUS_INVALID_FIELD);
    return;
  }
  if (Json *pages = findObject(x.adapter, "pages")) {
    for (auto it = pages->begin(); it != pages->end(); ++it) {
      // Only the "nvram" member inside a page goes; the page entry stays, which also keeps the
      // iterator over the pages valid.
      if (it->is_object()) it->erase("nvram");
    }
  }
  // Counts each accepted clean, even one that found nothing to drop.
  x.adapter[kFlashCleans] = getUnsigned(x.adapter, kFlashCleans, 0) + 1;
  x.setChanged();
  x.status(MPI_IOCSTATUS_SUCCESS);
}

// The two-wire bus: reserve, release, writes and reads of the PSoC channel (the bytes move and
// nothing is kept), and the read of the PSoC's version.
void istwi(MpiExchange &x) {
  Bytes request = x.frame();
  const uint8_t action = request.u8(offsetof(MPI_TOOLBOX_ISTWI_REQUEST, action));
  switch (action) {
  case kMpiIstwiReserveBus:
  case kMpiIstwiReleaseBus:
    psocBusReservation(x, action == kMpiIstwiReserveBus);
    x.status(MPI_IOCSTATUS_SUCCESS);
    return;
  case kMpiIstwiWrite:
    if (request.u32(offsetof(MPI_TOOLBOX_ISTWI_REQUEST, deviceAddress)) == kMpiIstwiAddressPsocChannel) {
      psocChannelWrite(x);
      return;
    }
    // A write to any other address succeeds without its bytes being looked at.
    x.status(MPI_IOCSTATUS_SUCCESS);
    return;
  case kMpiIstwiRead:
    if (request.u32(offsetof(MPI_TOOLBOX_ISTWI_REQUEST, deviceAddress)) == kMpiIstwiAddressPsocChannel) {
      psocChannelRead(x);
      return;
    }
    if (request.u32(offsetof(MPI_TOOLBOX_ISTWI_REQUEST, deviceAddress)) ==
        kMpiIstwiAddressPsocVersion) {
      if (!x.adapter.contains("psoc_version")) {
        x.status(MPI_IOCSTATUS_INVALID_FIELD); // no PSoC on this board
        return;
      }
      const std::vector<uint8_t> version = psocVersion(x.adapter);
      // The shorter length wins: an 8-byte version read with rxDataLength 4 gives its first 4
      // bytes, and with 16 it gives 8.
      x.read.putBytes(0, version.data(), std::min<size_t>(version.size(), request.u16(offsetof(MPI_TOOLBOX_ISTWI_REQUEST, rxDataLength))));
    }
    // Reads of addresses other than the two above also end here, with success and nothing put into
    // the read buffer.
    x.status(MPI_IOCSTATUS_SUCCESS);
    return;
  default:
    x.status(MPI_IOCSTATUS_INVALID_FIELD);
    return;
  }
}

void toolbox(MpiExchange &x) {
  // The tool is not known yet, so its byte is read through the clean request's layout. This needs
  // the byte to be at the same offset in the two-wire request.
  const uint8_t tool = x.frame().u8(offsetof(MPI_TOOLBOX_CLEAN_REQUEST, tool));
  x.reply.put8(offsetof(MPI_TOOLBOX_ISTWI_REPLY, tool), tool);
  if (tool == kMpiToolboxClean) {
    clean(x);
  } else if (tool == kMpiToolboxIstwi) {
    istwi(x);
  } else {
    x.status(MPI_IOCSTATUS_INVALID_FIELD);
  }
}

// The load check: the facts, every image an upload reads, the loop-back's script, the board's
// PSoC version and what the requests count up.
void checkRequests(const Json &, const Json &, const Json &adapter) {
  (void)factsOf(adapter);
  const IocFamily family = iocFamily(adapter);
  // The counter is wider than the type it stands for: a uint8_t would wrap from 0xFF to 0 and the
  // loop would not end.
  for (unsigned type = 0; type <= 0xFF; ++type) {
    if (uploadTypeKnown(family, static_cast<uint8_t>(type))) (void)iocImage(adapter, static_cast<uint8_t>(type));
  }
  (void)loopbackScript(adapter);
  (void)cleanAllowed(adapter);
  (void)getUnsigned(adapter, kFlashCleans, 0);
  if (adapter.contains("psoc_version")) (void)psocVersion(adapter);
  for (size_t i = 0; i < iocPhyCount(adapter); ++i) {
    const Json *phy = iocPhy(adapter, i);
    for (const char *counter : kPhyCounters) {
      if (phy != nullptr) (void)getUnsigned(*phy, counter, 0);
    }
  }
}

// These objects do their work in their constructors, at static initialization. Nothing here calls
// the handlers by name, so a new request needs its own registration line.
const DeviceValidationRegistration requestsValidation(PortKind::Adapter, checkRequests);

const MpiRegistration iocFactsRegistration(MPI_FUNCTION_IOC_FACTS, iocFacts);
const MpiRegistration portFactsRegistration(MPI_FUNCTION_PORT_FACTS, portFacts);
const MpiRegistration ioUnitControlRegistration(MPI_FUNCTION_IO_UNIT_CONTROL, ioUnitControl);
const MpiRegistration fwUploadRegistration(MPI_FUNCTION_FW_UPLOAD, fwUpload);
const MpiRegistration toolboxRegistration(MPI_FUNCTION_TOOLBOX, toolbox);

} // namespace

} // namespace emu
