/*
 * Turns the in-house library's commands into functions that fill records, lists and texts for one
 * adapter. Each request is a block from makeTlBlock, handed to the provider of the adapter's
 * library copy, whose status is passed back. Functions that take a Controller find the type and id
 * through its TlItCtrlId; the others are given both and go through send. GetPdList and
 * GetEnclListFunc cut the reported count to what the record holds, so that callers can walk by it.
 * The one thing kept between calls is the map of controller properties, which getTlCtrlProp fills
 * and resetForTests empties.
 */
#include "data/it/it_utils.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <utility>

#include "access/controller.h"
#include "access/controller_id.h"
#include "access/tarnlib_it_dp.h"
#include "access/tl_it_controller_mgmt.h"
#include "core/app_log.h"
#include "core/ct_message.h"
#include "core/printable_text.h"
#include "core/status.h"
#include "wire/mpi/fw_image.h"

namespace {

// The adapter's library id and the provider of its copy; false for anything else.
bool libraryAdapter(Controller *controller, TlItCtrlId **id, TarnlibItDp **dp) {
  *id = controller != nullptr ? dynamic_cast<TlItCtrlId *>(controller->getControllerId())
                              : nullptr;
  *dp = *id != nullptr ? TarnlibItDp::getInstance((*id)->getType()) : nullptr;
  // Both outputs are written in every case. False with *id set means a library adapter whose copy
  // has no provider.
  return *dp != nullptr;
}

// The record is cleared before the adapter is looked up, so a caller that ignores the -1 finds
// zeros and not its old bytes.
int32_t readRecord(Controller *controller, uint8_t cmd, void *record, uint32_t size) {
  std::memset(record, 0, size);
  TlItCtrlId *id = nullptr;
  TarnlibItDp *dp = nullptr;
  if (!libraryAdapter(controller, &id, &dp)) return kStatusSignedFailure;
  TL_LIB_CMD_PARAM_S block = makeTlBlock(TL_CTRL_CMD_TYPE, cmd, id->getCtrlId(), record, size);
  return static_cast<int32_t>(dp->processLibCommand(&block));
}

// One block to the copy of the type: the library's status, -1 without a provider.
int32_t send(uint32_t type, TL_LIB_CMD_PARAM_S *block) {
  TarnlibItDp *dp = TarnlibItDp::getInstance(type);
  if (dp == nullptr) return kStatusSignedFailure;
  return static_cast<int32_t>(dp->processLibCommand(block));
}

int32_t readCtrlRecord(uint32_t type, uint32_t ctrlId, uint8_t cmd, void *record, uint32_t size) {
  std::memset(record, 0, size);
  TL_LIB_CMD_PARAM_S block = makeTlBlock(TL_CTRL_CMD_TYPE, cmd, ctrlId, record, size);
  return send(type, &block);
}

// The properties read so far, per adapter.
std::map<std::pair<uint32_t, uint32_t>, VX_CTLR_PROP> &propertiesRead() {
  // Both numbers form the key, since a controller id belongs to one library copy and may recur in
  // the other.
  static std::map<std::pair<uint32_t, uint32_t>, VX_CTLR_PROP> read;
  return read;
}

}  // namespace

// The field needs no terminator: a 4-byte field filled with four characters gives all four, and
// nothing past `room` is read.
std::string ITUtils::fieldText(const char *field, size_t room) {
  size_t length = 0;
  while (length < room && field[length] != '\0') ++length;
  return std::string(field, length);
}

namespace {

// A version record of a copy's library-wide command.
int32_t readVersion(uint32_t type, uint8_t cmd, char *record, uint32_t size) {
  // A library-wide command concerns no single adapter, so the controller id is passed as 0.
  TL_LIB_CMD_PARAM_S block = makeTlBlock(TL_SYSTEM_CMD_TYPE, cmd, 0, record, size);
  return send(type, &block);
}

}  // namespace

int32_t ITUtils::getItLibraryVersion(std::string *version) {
  char record[sizeof(TL_LIB_VERSION_EXT_S)] = {};
  const int32_t status =
      readVersion(CTRL_ID_TARNLIB_IT, TL_GET_LIB_VERSION_EXT, record, sizeof record);
  if (status != 0) return status;
  // Seven 4-byte texts, each ending within its field.
  std::string text;
  // The pieces are joined without a separator, so any dots in the version come from the fields
  // themselves. The step of 4 relies on the record being nothing but 4-byte fields.
  for (size_t field = 0; field < sizeof record; field += 4) text += fieldText(record + field, 4);
  *version = text;
  return 0;
}

int32_t ITUtils::getIr3LibraryVersion(std::string *version) {
  // For the version "16.07-0" the record holds "07-0" at 0 and "16" at 7.
  char record[sizeof(TL_LIB_VERSION_S)] = {};
  const int32_t status = readVersion(CTRL_ID_TARNLIB_IR3, TL_GET_LIB_VERSION, record, sizeof record);
  if (status != 0) return status;
  // A 7-byte text at 0 and an 8-byte text at 7: shown as the second, a dot, the first.
  *version = fieldText(record + 7, 8) + "." + fieldText(record, 7);
  return 0;
}

int32_t ITUtils::getTlCtrlInfo(Controller *controller, VX_CTRL_INFO *info) {
  return readRecord(controller, TL_GET_CTRL_INFO, info, static_cast<uint32_t>(sizeof *info));
}

int32_t ITUtils::getTlPciInfo(Controller *controller, VX_DRV_PCI_INFO *pci) {
  return readRecord(controller, TL_GET_PCI_INFO, pci, static_cast<uint32_t>(sizeof *pci));
}

int32_t ITUtils::resetController(Controller *controller) {
  TlItCtrlId *id = nullptr;
  TarnlibItDp *dp = nullptr;
  // No provider is a failure of the reset, not something to send through.
  if (!libraryAdapter(controller, &id, &dp)) return kStatusSignedFailure;
  TL_LIB_CMD_PARAM_S block = makeTlBlock(TL_CTRL_CMD_TYPE, TL_RESET_CTRL, id->getCtrlId());
  return static_cast<int32_t>(dp->processLibCommand(&block));
}

// Unlike libraryAdapter this does not ask for a provider. It answers true even when the copy is
// not up, and the request that follows then fails with -1.
bool ITUtils::libraryIds(Controller *controller, uint32_t *type, uint32_t *ctrlId) {
  auto *id = controller != nullptr ? dynamic_cast<TlItCtrlId *>(controller->getControllerId())
                                   : nullptr;
  if (id == nullptr) return false;
  *type = id->getType();
  *ctrlId = id->getCtrlId();
  return true;
}

int32_t ITUtils::GetPdList(uint32_t type, uint32_t ctrlId, VX_PD_LIST *out, size_t room) {
  appLog(AppLogLevel::INFO, "Entering ITUtils::GetPdList");
  // The minimum is the 8-byte header and one 24-byte entry. It keeps the subtraction for `fits`
  // from wrapping and leaves room for the entry that is copied even for an empty list.
  if (out == nullptr || room < kVxPdListFirstReadSize) return kStatusSignedFailure;
  // The library gets a buffer for the full 256 entries whatever `room` is, so a small `out`
  // shortens the list and does not fail the read.
  std::vector<uint8_t> reply(kItPdListSize, 0);
  TL_LIB_CMD_PARAM_S block = makeTlBlock(TL_CTRL_CMD_TYPE, TL_GET_PD_LIST, ctrlId, reply.data(),
                                         kItPdListSize);
  const int32_t status = send(type, &block);
  if (status == 0) {
    VX_PD_LIST header;
    std::memcpy(&header, reply.data(), kVxPdListHeaderSize);
    // A room of 632 bytes gives (632 - 8) / 24 = 26 entries, so a reply of 40 drives is cut to 26.
    const size_t fits = (room - kVxPdListHeaderSize) / sizeof(VX_PD_ADDRESS);
    const uint32_t count = static_cast<uint32_t>(
        std::min<size_t>({header.count, kVxPdListMaxEntries, fits}));
    header.count = count;
    auto *bytes = reinterpret_cast<uint8_t *>(out);
    // Just the header and first entry are cleared. Bytes past the copied entries stay as the
    // caller left them, so walk the list by its count.
    std::memset(bytes, 0, kVxPdListFirstReadSize);
    std::memcpy(bytes, &header, kVxPdListHeaderSize);
    // The first entry always (a zero entry for an empty list), then the rest.
    const size_t entries = std::max<uint32_t>(count, 1);
    std::memcpy(bytes + kVxPdListHeaderSize, reply.data() + kVxPdListHeaderSize,
                entries * sizeof(VX_PD_ADDRESS));
  }
  appLog(AppLogLevel::INFO, "Exiting ITUtils::GetPdList");
  return status;
}

int32_t ITUtils::GetEnclListFunc(uint32_t type, VX_ENCL_LIST *out, uint32_t ctrlId) {
  appLog(AppLogLevel::INFO, "Entering ITUtils::GetEnclListFunc");
  const int32_t status = readCtrlRecord(type, ctrlId, TL_GET_ENCL_LIST, out, sizeof *out);
  if (status == static_cast<int32_t>(TL_ERR_INVALID_CTRL)) {
    printCtMessage(CT_MSG_TEXT, "Invalid controller ID\n");
  }
  // The list holds 32 records at most, whatever its count says.
  if (status == 0 && out->count > kVxEnclListMaxEntries) out->count = kVxEnclListMaxEntries;
  appLog(AppLogLevel::INFO, "Exiting ITUtils::GetEnclListFunc");
  return status;
}

int32_t ITUtils::GetExtEnclList(uint32_t type, uint32_t ctrlId, std::vector<uint8_t> *out) {
  std::vector<uint8_t> first(kVxEnclExtListFirstReadSize, 0);
  TL_LIB_CMD_PARAM_S block = makeTlBlock(TL_CTRL_CMD_TYPE, TL_GET_ENCL_LIST, ctrlId, first.data(),
                                         kVxEnclExtListFirstReadSize);
  // This parameter asks for the extended form; GetEnclListFunc sends the same command without it.
  // It has to be set again once the block is rebuilt for the second read.
  block.cmdParam_1b[0] = 1;
  int32_t status = send(type, &block);
  if (status != 0) return status;
  VX_ENCL_EXT_LIST header;
  std::memcpy(&header, first.data(), sizeof header);
  // The first read has room for one enclosure, so with one or none, or a size that fits, it is
  // already the whole list.
  if (header.count <= 1 || header.size <= kVxEnclExtListFirstReadSize) {
    *out = std::move(first);
    return 0;
  }
  // The one read of the reported size is the list: walkers stay inside what it holds.
  std::vector<uint8_t> whole(header.size, 0);
  // The size is placed at the start of the zeroed buffer before the request, which relies on it
  // being the first field of the list header.
  std::memcpy(whole.data(), &header.size, sizeof header.size);
  block = makeTlBlock(TL_CTRL_CMD_TYPE, TL_GET_ENCL_LIST, ctrlId, whole.data(), header.size);
  block.cmdParam_1b[0] = 1;
  status = send(type, &block);
  if (status != 0) return status;
  *out = std::move(whole);
  return 0;
}

int32_t ITUtils::getTlCtrlInfo(uint32_t type, uint32_t ctrlId, VX_CTRL_INFO *out) {
  appLog(AppLogLevel::INFO, "Entering ITUtils::getTlCtrlInfo");
  const int32_t status = readCtrlRecord(type, ctrlId, TL_GET_CTRL_INFO, out, sizeof *out);
  appLog(AppLogLevel::INFO, "Exiting ITUtils::getTlCtrlInfo");
  return status;
}

int32_t ITUtils::getTlCtrlProp(uint32_t type, uint32_t ctrlId, VX_CTLR_PROP *out) {
  appLog(AppLogLevel::INFO, "Entering ITUtils::getTlCtrlProp");
  auto &read = propertiesRead();
  const auto key = std::make_pair(type, ctrlId);
  auto found = read.find(key);
  int32_t status = 0;
  // Only a successful read is kept: after a failure *out gets the record as the failed read left
  // it, and the next call asks again. Once kept, the values no longer follow changes on the
  // adapter during the run.
  if (found == read.end()) {
    VX_CTLR_PROP prop;
    status = readCtrlRecord(type, ctrlId, TL_GET_CTRL_PROP, &prop, sizeof prop);
    if (status == 0) read[key] = prop;
    *out = prop;
  } else {
    *out = found->second;
  }
  appLog(AppLogLevel::INFO, "Exiting ITUtils::getTlCtrlProp");
  return status;
}

void ITUtils::resetForTests() { propertiesRead().clear(); }

int32_t ITUtils::getPdInfo(uint32_t type, uint32_t ctrlId, uint16_t deviceId, VX_PD_INFO *out) {
  appLog(AppLogLevel::INFO, "Entering ITUtils::getPdInfo");
  // The library writes into a local record, so a read that fails partway does not leave half a
  // record in *out.
  VX_PD_INFO record;
  std::memset(&record, 0, sizeof record);
  TL_LIB_CMD_PARAM_S block = makeTlBlock(TL_PD_CMD_TYPE, TL_GET_PD_INFO, ctrlId, &record,
                                         sizeof record);
  // makeTlBlock is given the controller alone; the drive is named here.
  block.devId = deviceId;
  const int32_t status = send(type, &block);
  if (status == 0) *out = record;
  appLog(AppLogLevel::INFO, "Exiting ITUtils::getPdInfo");
  return status;
}

int32_t ITUtils::getCtrlPciIds(uint32_t type, uint32_t ctrlId, VX_DRV_PCI_INFO *out) {
  appLog(AppLogLevel::INFO, "Entering ITUtils::getCtrlPciIds");
  return readCtrlRecord(type, ctrlId, TL_GET_PCI_INFO, out, sizeof *out);
}

int32_t ITUtils::getDriverInfo(uint32_t type, uint32_t ctrlId, VX_DRV_VERSION_INFO *out) {
  return readCtrlRecord(type, ctrlId, TL_GET_DRIVER_INFO, out, sizeof *out);
}

int32_t ITUtils::getFirmwareProductId(uint32_t type, uint32_t ctrlId, uint16_t *productId,
                                      bool *lengthRead) {
  if (lengthRead != nullptr) *lengthRead = false;
  // The first request carries no buffer and serves to learn the image's length, which comes back
  // in block.dataSize. The second one fetches the bytes.
  TL_LIB_CMD_PARAM_S block = makeTlBlock(TL_CTRL_CMD_TYPE, TL_UPLOAD_CTRL_IMAGE, ctrlId);
  block.cmdParam_1b[0] = 0;  // the firmware
  int32_t status = send(type, &block);
  if (status != 0) return status;
  if (lengthRead != nullptr) *lengthRead = true;
  // The product id lies in the image header: a shorter image names none, and of a longer one
  // only the header's start is read.
  constexpr uint32_t kHeaderStart = mpi_wire::kFwHeaderProductId + sizeof(uint16_t);
  // With the product id at byte 34 and two bytes long, the start is 36 bytes: an image of 35 is
  // refused, one of 36 is enough.
  if (block.dataSize < kHeaderStart) return kStatusSignedFailure;
  std::vector<uint8_t> image(kHeaderStart, 0);
  block = makeTlBlock(TL_CTRL_CMD_TYPE, TL_UPLOAD_CTRL_IMAGE, ctrlId, image.data(), kHeaderStart);
  status = send(type, &block);
  if (status != 0) return status;
  std::memcpy(productId, image.data() + mpi_wire::kFwHeaderProductId, sizeof *productId);
  return 0;
}

// Writes the trimmed texts without terminators or padding, so the caller has to clear `out` first.
// A vendor of "ATA" sets bytes 0 to 2 and leaves 3 to 19 as they were; a field of blanks sets a
// single blank.
int32_t ITUtils::GetInquiryData(const VX_PD_INFO &drive, char (&out)[90]) {
  struct Field {
    size_t from;
    size_t length;
    size_t to;
  };
  // Source offset, length and target. The targets lie 20 bytes apart, and the last text ends by
  // byte 79 of the 90.
  static const Field kFields[] = {{kVxInquiryVendorOffset, 8, 0},
                                  {kVxInquiryProductOffset, 16, 20},
                                  {kVxInquiryRevisionOffset, 4, 40},
                                  {kVxInquirySerialOffset, 20, 60}};
  for (const Field &f : kFields) {
    std::string text = printableOrBlank(drive.inquiry_data + f.from, f.length);
    trimTrailingSpaces(&text);
    std::memcpy(out + f.to, text.data(), std::min<size_t>(text.size(), 20));
  }
  return 0;
}

void ITUtils::trimTrailingSpaces(std::string *text) {
  // The cast to unsigned char is required, because isspace is undefined for negative char values.
  size_t end = text->size();
  while (end > 0 && std::isspace(static_cast<unsigned char>((*text)[end - 1]))) --end;
  if (end == 0) {
    *text = " ";
  } else {
    text->resize(end);
  }
}

// Adds to *counter and does not reset it, so the caller sets the starting value. The enclosure's
// own entry is not counted, as it is neither disk nor tape.
int32_t ITUtils::countPdsInEncl(uint32_t type, uint32_t ctrlId, uint64_t enclDeviceId,
                                uint64_t *counter) {
  std::vector<uint8_t> buffer(kItPdListSize, 0);
  auto *list = reinterpret_cast<VX_PD_LIST *>(buffer.data());
  if (GetPdList(type, ctrlId, list, buffer.size()) != 0) return kStatusSignedFailure;
  for (uint32_t i = 0; i < list->count; ++i) {
    VX_PD_ADDRESS entry;
    // Each entry is copied out of the byte buffer at its computed offset, 8 + 24 x i. The count
    // was already cut by GetPdList, so the offset stays inside the buffer.
    std::memcpy(&entry, buffer.data() + kVxPdListHeaderSize + i * sizeof entry, sizeof entry);
    const bool drive = entry.scsi_dev_type == VX_PD_DEVICE_DISK ||
                       entry.scsi_dev_type == VX_PD_DEVICE_TAPE;
    if (drive && entry.encl_device_id == enclDeviceId) ++*counter;
  }
  return 0;
}

uint64_t hexToValue(const char *text) {
  if (text == nullptr) return 0;
  while (*text == ' ') ++text;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text += 2;
  uint64_t value = 0;
  for (; *text != '\0'; ++text) {
    const char c = *text;
    uint64_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint64_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<uint64_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<uint64_t>(c - 'A' + 10);
    } else {
      break;
    }
    // "0x1F" gives 1, then 1 x 16 + 15 = 31. Beyond 16 significant digits the upper ones are
    // shifted out and the low 64 bits remain.
    value = value * 16 + digit;
  }
  return value;
}
