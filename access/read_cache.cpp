#include "access/read_cache.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "access/dp_params.h"
#include "access/vki_requests.h"
#include "core/system.h"
#include "wire/nvme/admin.h"
#include "wire/scsi/cdb.h"
#include "wire/scsi/sas_smp.h"
#include "wire/vki/frame.h"
#include "wire/vki/opcodes.h"

namespace {

using namespace vki_wire;

// A SCSI command to a drive or virtual drive: the reading ones and the ATA pass-through of a
// reading ATA command leave the controller as it was.
bool readingCdb(const VkiFrame &frame) {
  uint8_t cdb[16];  // the frame's CDB field
  for (uint32_t i = 0; i < sizeof cdb; ++i) cdb[i] = frame.getU8(kDcdbCdb + i);
  return scsi::cdbOnlyReads(cdb, sizeof cdb);
}

ReadCache::Kind kindOfCode(uint32_t code, bool driverCommand) {
  switch (opcodeCacheClass(code, driverCommand)) {
    case OpcodeCacheClass::Held:
      return ReadCache::Kind::HELD;
    case OpcodeCacheClass::Fresh:
      return ReadCache::Kind::FRESH;
    case OpcodeCacheClass::Change:
      break;
  }
  return ReadCache::Kind::CHANGE;
}

// The reply is what the transport copies into the caller's buffer: the request's data
// length, from the device.
bool readsData(const VkiDpParams &request) {
  return (request.getFlags() & kFlagFromDevice) != 0 && (request.getFlags() & kFlagToDevice) == 0;
}

uint64_t everywhereDrops = 0;

}  // namespace

ReadCache::Kind ReadCache::kindOf(const DpParams &request) {
  const auto *vki = dynamic_cast<const VkiDpParams *>(&request);
  if (vki == nullptr) return Kind::CHANGE;
  const VkiFrame *frame = vki->getFrame();
  switch (request.getType()) {
    case DP_DCMD:
    case DP_DRIVER_CMD: {
      const uint32_t code = frame->getU32(kDcmdOpcode);
      // One opcode reads and writes the auto-configuration settings; mailbox word 0 tells
      // which (0 the current settings, 3 the supported ones, 1 and 2 a write).
      if (request.getType() == DP_DCMD && code == VX_DCMD_CFG_AUTO_CONFIG_PARAMS) {
        const uint32_t operation = frame->getU32(kDcmdMailbox);
        return operation == 0 || operation == 3 ? Kind::FRESH : Kind::CHANGE;
      }
      // The flash erase with mailbox byte 0 = 1 only asks the flash's size and bad blocks.
      if (request.getType() == DP_DCMD && code == VX_DCMD_CTRL_FLASH_ERASE) {
        return frame->getU8(kDcmdMailbox) == 1 ? Kind::FRESH : Kind::CHANGE;
      }
      const Kind kind = kindOfCode(code, request.getType() == DP_DRIVER_CMD);
      // A held record is one the controller hands out; anything else moves data both ways.
      return kind == Kind::HELD && !readsData(*vki) ? Kind::CHANGE : kind;
    }
    case DP_DCDB:
      return readingCdb(*frame) ? Kind::FRESH : Kind::CHANGE;
    case DP_STP:
      // A host-to-device register FIS: the command at byte 2, the features at byte 3.
      return ata::commandOnlyReads(frame->getU8(kStpFis + 2), frame->getU8(kStpFis + 3))
                 ? Kind::FRESH
                 : Kind::CHANGE;
    case DP_NVME: {
      const auto *nvme = dynamic_cast<const NvmeVkiDpParams *>(vki);
      const DpBuffer command = nvme != nullptr ? nvme->getCommand() : DpBuffer();
      const uint8_t opcode =
          command.data != nullptr && command.capacity > 0 ? *static_cast<uint8_t *>(command.data)
                                                          : 0xFF;
      return nvme::adminOnlyReads(opcode) ? Kind::FRESH : Kind::CHANGE;
    }
    case DP_SMP: {
      const DpBuffer smp = request.getData();
      const bool reporting = smp.data != nullptr && smp.capacity > 1 &&
                             smpFunctionOnlyReports(static_cast<const uint8_t *>(smp.data)[1]);
      return reporting ? Kind::FRESH : Kind::CHANGE;
    }
    default:
      return Kind::CHANGE;
  }
}

std::string ReadCache::keyOf(const DpParams &request) {
  const auto *vki = dynamic_cast<const VkiDpParams *>(&request);
  if (vki == nullptr) return std::string();
  const VkiFrame *frame = vki->getFrame();
  std::string key;
  key.reserve(2 + kDcmdMailboxSize + 4 + 4 + 2);
  key.push_back(static_cast<char>(request.getType()));
  key.push_back(static_cast<char>(frame->getU8(kFrameCmd)));
  // The opcode and the mailbox as the frame carries them (forced mailbox bytes included).
  key.append(reinterpret_cast<const char *>(frame->getBuffer() + kDcmdOpcode),
             4 + kDcmdMailboxSize);
  const uint32_t length = vki->getDataLength();
  const uint16_t flags = vki->getFlags();
  key.append(reinterpret_cast<const char *>(&length), sizeof length);
  key.append(reinterpret_cast<const char *>(&flags), sizeof flags);
  return key;
}

bool ReadCache::serve(DpParams &request) {
  dropIfStale();
  if (request.isFresh()) return false;
  const auto found = held_.find(keyOf(request));
  if (found == held_.end()) return false;
  const std::vector<uint8_t> &reply = found->second;
  if (!reply.empty()) {
    if (request.getDataBuffer() == nullptr || request.getDataCapacity() < reply.size()) {
      return false;
    }
    std::memcpy(request.getDataBuffer(), reply.data(), reply.size());
  }
  return true;
}

void ReadCache::store(const DpParams &request) {
  dropIfStale();
  const auto *vki = dynamic_cast<const VkiDpParams *>(&request);
  if (vki == nullptr) return;
  const uint32_t length = vki->getDataLength();
  if (length > request.getDataCapacity() || (length != 0 && request.getDataBuffer() == nullptr)) {
    return;
  }
  const std::string key = keyOf(request);
  auto found = held_.find(key);
  const size_t before = found != held_.end() ? found->second.size() : 0;
  if (heldBytes_ - before + length > kMaxHeldBytes) return;
  const uint8_t *data = static_cast<const uint8_t *>(request.getDataBuffer());
  held_[key].assign(data, data + length);
  heldBytes_ = heldBytes_ - before + length;
}

void ReadCache::clear() {
  held_.clear();
  heldBytes_ = 0;
  ++generation_;
  waitsSeen_ = waitCount();
  dropsSeen_ = everywhereDrops;
}

void ReadCache::dropIfStale() {
  if (waitsSeen_ != waitCount() || dropsSeen_ != everywhereDrops) clear();
}

void ReadCache::dropEverywhere() { ++everywhereDrops; }
