#include "data/it/it_utils.h"

#include <cstring>

#include "access/controller.h"
#include "access/controller_id.h"
#include "access/tarnlib_it_dp.h"
#include "access/tl_it_controller_mgmt.h"
#include "core/app_log.h"

namespace {

constexpr int32_t kNoProvider = -1;

// The adapter's library id and the provider of its copy; false for anything else.
bool libraryAdapter(Controller *controller, TlItCtrlId **id, TarnlibItDp **dp) {
  *id = controller != nullptr ? dynamic_cast<TlItCtrlId *>(controller->getControllerId())
                              : nullptr;
  *dp = *id != nullptr ? TarnlibItDp::getInstance((*id)->getType()) : nullptr;
  return *dp != nullptr;
}

int32_t readRecord(Controller *controller, uint8_t cmd, void *record, uint32_t size) {
  std::memset(record, 0, size);
  TlItCtrlId *id = nullptr;
  TarnlibItDp *dp = nullptr;
  if (!libraryAdapter(controller, &id, &dp)) return kNoProvider;
  TL_LIB_CMD_PARAM_S block = makeTlBlock(TL_CTRL_CMD_TYPE, cmd, id->getCtrlId(), record, size);
  return static_cast<int32_t>(dp->processLibCommand(&block));
}

}  // namespace

std::string ITUtils::fieldText(const char *field, size_t room) {
  size_t length = 0;
  while (length < room && field[length] != '\0') ++length;
  return std::string(field, length);
}

namespace {

// A version record of a copy's library-wide command.
int32_t readVersion(uint32_t type, uint8_t cmd, char *record, uint32_t size) {
  TarnlibItDp *dp = TarnlibItDp::getInstance(type);
  if (dp == nullptr) return kNoProvider;
  TL_LIB_CMD_PARAM_S block = makeTlBlock(TL_SYSTEM_CMD_TYPE, cmd, 0, record, size);
  return static_cast<int32_t>(dp->processLibCommand(&block));
}

}  // namespace

int32_t ITUtils::getItLibraryVersion(std::string *version) {
  char record[TL_LIB_VERSION_EXT_SIZE] = {};
  const int32_t status =
      readVersion(CTRL_ID_TARNLIB_IT, TL_GET_LIB_VERSION_EXT, record, sizeof record);
  if (status != 0) return status;
  // Seven 4-byte texts, each ending within its field.
  std::string text;
  for (size_t field = 0; field < sizeof record; field += 4) text += fieldText(record + field, 4);
  *version = text;
  return 0;
}

int32_t ITUtils::getIr3LibraryVersion(std::string *version) {
  char record[TL_LIB_VERSION_SIZE] = {};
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
  if (!libraryAdapter(controller, &id, &dp)) return kNoProvider;
  TL_LIB_CMD_PARAM_S block = makeTlBlock(TL_CTRL_CMD_TYPE, TL_RESET_CTRL, id->getCtrlId());
  return static_cast<int32_t>(dp->processLibCommand(&block));
}
