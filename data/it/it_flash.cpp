/*
 * Sends the flash commands of a library adapter: writing an image, erasing, and reading a region
 * back. Each one builds a controller command block, puts its options in the block's parameter
 * bytes and hands it to send(). Reading a region takes two calls, regionSize for the length and
 * then uploadRegion with that length. The backup file's name is worked out from the adapter's SAS
 * address, so the existence test has to query the adapter first.
 */
#include "data/it/it_flash.h"

#include <cstring>

#include "access/tarnlib_it_dp.h"
#include "core/status.h"
#include "data/it/it_utils.h"
#include "platform/os.h"
#include "wire/mpi/fw_download.h"

namespace {

int32_t send(uint32_t type, TL_LIB_CMD_PARAM_S *block) {
  TarnlibItDp *dp = TarnlibItDp::getInstance(type);
  if (dp == nullptr) return kStatusSignedFailure;
  return static_cast<int32_t>(dp->processLibCommand(block));
}

}  // namespace

// Makes the same lookup as send(), so false means that the commands here would return -1.
bool ITFlash::available(uint32_t type) { return TarnlibItDp::getInstance(type) != nullptr; }

bool ITFlash::backupFileExists(uint32_t type, uint32_t ctrlId) {
  return platform::fileFactsOf(backupFileName(type, ctrlId).c_str()).kind != platform::FileKind::ABSENT;
}

int32_t ITFlash::flash(uint32_t type, uint32_t ctrlId, const Request &request) {
  // The cast is there because the block takes a writable pointer, while the request holds the
  // image as const.
  TL_LIB_CMD_PARAM_S block = makeTlBlock(TL_CTRL_CMD_TYPE, TL_FLASH_CTRL, ctrlId,
                                         const_cast<uint8_t *>(request.image), request.size);
  block.cmdParam_1b[0] = request.kind;
  block.cmdParam_1b[1] = request.downgrade ? 1 : 0;
  block.cmdParam_1b[2] = request.noReset ? 1 : 0;
  return send(type, &block);
}

int32_t ITFlash::erase(uint32_t type, uint32_t ctrlId, uint8_t option) {
  TL_LIB_CMD_PARAM_S block = makeTlBlock(TL_CTRL_CMD_TYPE, TL_CLEAR_CTRL_FLASH, ctrlId);
  block.cmdParam_1b[0] = option;
  block.operation = 2;
  return send(type, &block);
}

// The upload command without a buffer: the library answers with the region's length in the block.
// On failure the size is set to 0, so no old value survives.
int32_t ITFlash::regionSize(uint32_t type, uint32_t ctrlId, uint8_t imageType, uint32_t *size) {
  TL_LIB_CMD_PARAM_S block = makeTlBlock(TL_CTRL_CMD_TYPE, TL_UPLOAD_CTRL_IMAGE, ctrlId);
  block.cmdParam_1b[0] = imageType;
  const int32_t status = send(type, &block);
  *size = status == 0 ? block.dataSize : 0;
  return status;
}

int32_t ITFlash::uploadRegion(uint32_t type, uint32_t ctrlId, uint8_t imageType,
                              std::vector<uint8_t> *out, uint32_t size) {
  // A buffer even for a region of no bytes: the library then says the region is absent.
  out->assign(size == 0 ? 1 : size, 0);
  TL_LIB_CMD_PARAM_S block =
      makeTlBlock(TL_CTRL_CMD_TYPE, TL_UPLOAD_CTRL_IMAGE, ctrlId, out->data(), size);
  block.cmdParam_1b[0] = imageType;
  const int32_t status = send(type, &block);
  // Drops the placeholder byte again: for size 0 the buffer had one byte and the caller gets an
  // empty vector. After a failure the vector still has `size` bytes, so only the status tells
  // whether they are valid.
  out->resize(size);
  return status;
}

std::string ITFlash::backupFileName(uint32_t type, uint32_t ctrlId) {
  uint8_t page5[32] = {};
  // Without page 5 there is no address to build a name from, so the fixed fallback name is used.
  if (ITUtils::GetManufacturingPage5(type, ctrlId, page5) != 0) {
    return mpi_wire::kManPageBackupFallbackName;
  }
  uint64_t sas = 0;
  std::memcpy(&sas, page5 + mpi_wire::kMan5SasAddress, sizeof sas);
  char name[mpi_wire::kManPageBackupNameRoom];
  mpi_wire::manPageBackupName(sas, name);
  return name;
}
