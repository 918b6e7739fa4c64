/*
 * Keeps one controller's configuration replies on the heap and hands out pointers into them, so
 * that repeated questions need no new exchange with the controller. getInstance finds or makes the
 * controller's object in a process-wide table, and the getters fill a HeldReply when it is empty.
 * Replies of variable size are read first for the header that states the size and then in full,
 * and a reply moves into its member only after its last read succeeded. The pointers belong to the
 * caches, so clearCache, release or a refresh ends their life; the enclosure list instead goes to
 * the caller.
 */
#include "data/config/vki_data.h"

#include <cstring>
#include <new>

#include "access/controller.h"
#include "access/vki_requests.h"
#include "core/app_log.h"
#include "core/status.h"
#include "data/config/cfg_view.h"
#include "model/adapter.h"
#include "model/raid_manager.h"
#include "wire/vki/list_views.h"
#include "wire/vki/opcodes.h"

namespace {

ArrayList<VkiData *> &table() {
  static ArrayList<VkiData *> instances(32);
  return instances;
}

// fresh: asked of the controller itself, never answered from what it answered before.
uint32_t send(Controller *controller, uint32_t opcode, uint32_t mbox0, void *data, uint32_t size,
              uint32_t length, bool fresh = false) {
  // Callers pass length 0 for a first or fixed-size read and the buffer size for the second read
  // of a two-step fetch.
  DcmdVkiDpParams request(opcode, mbox0, 0, 0, DpBuffer(data, size), length, 0, 0);
  request.setFresh(fresh);
  return static_cast<uint32_t>(controller->sendCommand(&request));
}

// Mailbox byte 0 of the configuration read: 2 (extended arrays) unless the controller's
// adapter says it keeps standard ones. Without an adapter the extended layout is asked for;
// the header's record size tells the reader which layout came.
uint32_t cfgReadLayout(Controller *controller);

} // namespace

bool HeldReply::allocate(uint32_t size) {
  // The new buffer is made and zeroed before reset frees the old one. When memory runs out the old
  // buffer is gone too, and length 0 agrees with held().
  bytes.reset(new (std::nothrow) uint8_t[size]());
  length = bytes != nullptr ? size : 0;
  return bytes != nullptr;
}

VkiData *VkiData::getInstance(Controller *controller) {
  if (controller == nullptr) {
    return nullptr;
  }
  ArrayList<VkiData *> &all = table();
  for (uint16_t i = 0; i < all.getCount(); ++i) {
    if (all.get(i)->controller_ == controller) {
      return all.get(i);
    }
  }
  VkiData *created = new (std::nothrow) VkiData(controller);
  if (created == nullptr) {
    return nullptr;
  }
  // The count before and after shows whether add took the entry. An object outside the table would
  // be found by no later call and freed by no release, so it is deleted.
  uint16_t before = all.getCount();
  all.add(created);
  if (all.getCount() == before) {
    appLog(AppLogLevel::WARNING, "VkiData::getInstance: no room for another controller");
    delete created;
    return nullptr;
  }
  return created;
}

// Pointers from getInstance and from this instance's cached lists dangle afterwards; a later
// getInstance for the same controller starts with empty caches.
uint32_t VkiData::release(Controller *controller) {
  ArrayList<VkiData *> &all = table();
  for (uint16_t i = 0; i < all.getCount(); ++i) {
    if (all.get(i)->controller_ == controller) {
      delete all.get(i);
      all.remove(i);
      return 0;
    }
  }
  return kStatusFailure;
}

uint16_t VkiData::instanceCount() { return table().getCount(); }

VkiData::~VkiData() = default;

// Also drops the write image and the peer target ids, but leaves pendingSpinUp, minDriveSize and
// the existing-array fields as they are.
uint32_t VkiData::clearCache() {
  pdList_.release();
  systemPdList_.release();
  ldList_.release();
  cfgData_.release();
  writeBuffer.release();
  otherNodeTargetIds.release();
  return 0;
}

uint32_t VkiData::getVxCfgData(uint8_t **config, uint8_t refresh, uint32_t *length) {
  appLog(AppLogLevel::INFO, "Entering VkiData::getVxCfgData");
  if (config == nullptr) {
    return kStatusFailure;
  }
  if (cfgData_.held() && refresh == 0) {
    *config = cfgData_.data();
    if (length != nullptr) {
      *length = cfgData_.length;
    }
    return 0;
  }
  // The old configuration goes before the new one is asked for, so a refresh ends earlier pointers
  // and CfgViews even when the read then fails.
  cfgData_.release();
  HeldReply first;
  if (!first.allocate(kVxCfgFirstReadSize)) {
    return kStatusFailure;
  }
  uint32_t mbox0 = cfgReadLayout(controller_);
  const bool fresh = refresh != 0;
  uint32_t status =
      send(controller_, VX_DCMD_CFG_READ, mbox0, first.data(), first.length, 0, fresh);
  if (status != 0) {
    // A failed read is a failure: an empty configuration would mislead every later step.
    return status;
  }
  const VX_CONFIG_DATA *h = reinterpret_cast<const VX_CONFIG_DATA *>(first.data());
  // The header's counts and record sizes give the full length in 64 bits, so the limit is tested
  // before the value is narrowed to 32.
  uint64_t needed = CfgView::sizeFor(h->array_count, h->array_size, h->ld_count, h->ld_size,
                                     h->spare_count, h->spare_size);
  if (needed > kVxCfgMaxSize) {
    appLog(AppLogLevel::WARNING, "VkiData::getVxCfgData: configuration of %llu bytes refused",
           static_cast<unsigned long long>(needed));
    return kStatusFailure;
  }
  uint16_t lds = h->ld_count;
  uint16_t spares = h->spare_count;
  // One read is enough with no virtual drives, at most one spare and a total that fits the first
  // buffer; the length held is then that of the first buffer, not needed. A single virtual drive
  // or a second spare already leads to the second read.
  if (lds == 0 && spares < 2 && needed <= kVxCfgFirstReadSize) {
    cfgData_ = std::move(first);
  } else {
    // The whole configuration, every array included, whatever the counts.
    HeldReply whole;
    if (!whole.allocate(static_cast<uint32_t>(needed))) {
      return kStatusFailure;
    }
    // Same layout and fresh flag as the first read, so that the size worked out from the header
    // fits this reply.
    status = send(controller_, VX_DCMD_CFG_READ, mbox0, whole.data(), whole.length, whole.length,
                  fresh);
    if (status != 0) {
      return status;
    }
    cfgData_ = std::move(whole);
  }
  *config = cfgData_.data();
  if (length != nullptr) {
    *length = cfgData_.length;
  }
  appLog(AppLogLevel::INFO, "Logical drive count = %d, Spare count = %d", lds, spares);
  appLog(AppLogLevel::INFO, "Exiting VkiData::getVxCfgData ");
  return 0;
}

// The two reads of a drive list: the header, then as many entries as it states (bounded).
// Held until clearCache; `done` is the trace line written after a fetch.
uint32_t VkiData::fetchPdList(uint32_t opcode, HeldReply &cache, const char *name,
                              const char *done, uint8_t **list, uint32_t *length) {
  if (list == nullptr) {
    return kStatusFailure;
  }
  if (!cache.held()) {
    uint8_t first[kVxPdListFirstReadSize] = {};
    uint32_t status = send(controller_, opcode, 0, first, sizeof first, 0);
    if (status != 0) {
      return status;
    }
    // The first reply serves only for its count; the list that is kept comes from the second read,
    // with its own header.
    uint32_t count = PdListView(first, sizeof first).statedCount();
    if (count > kVxPdListMaxEntries) {
      appLog(AppLogLevel::WARNING, "VkiData::%s: %u devices stated, %u read", name, count,
             kVxPdListMaxEntries);
    }
    HeldReply whole;
    if (!whole.allocate(PdListView::readSize(count))) {
      return kStatusFailure;
    }
    status = send(controller_, opcode, 0, whole.data(), whole.length, whole.length);
    if (status != 0) {
      return status;
    }
    // Assigned only after both reads succeeded, so a failure leaves the cache empty and the next
    // call starts over.
    cache = std::move(whole);
    appLog(AppLogLevel::INFO, done, PdListView(cache.data(), cache.length).count());
  }
  *list = cache.data();
  if (length != nullptr) {
    *length = cache.length;
  }
  return 0;
}

uint32_t VkiData::getVxPdList(uint8_t **list, uint32_t *length) {
  appLog(AppLogLevel::INFO, "Entering VkiData::getVxPdList");
  return fetchPdList(VX_DCMD_PD_GET_LIST, pdList_, "getVxPdList",
                     "Exiting VkiData::getVxPdList, PD count = %u", list, length);
}

uint32_t VkiData::getVxSystemPdList(uint8_t **list, uint32_t *length) {
  return fetchPdList(VX_DCMD_PD_LIST_QUERY, systemPdList_, "getVxSystemPdList",
                     "Entering VkiData::getVxSystemPdList PD count = %u", list, length);
}

uint32_t VkiData::getVxLdList(VX_LD_LIST **list) {
  appLog(AppLogLevel::INFO, "Entering VkiData::getVxLdList");
  if (list == nullptr) {
    return kStatusFailure;
  }
  if (!ldList_.held()) {
    HeldReply reply;
    if (!reply.allocate(sizeof(VX_LD_LIST))) {
      return kStatusFailure;
    }
    uint32_t status = send(controller_, VX_DCMD_LD_GET_LIST, 0, reply.data(), reply.length, 0);
    if (status != 0) {
      // Nothing is kept: a zeroed list would read as a controller without virtual drives.
      return status;
    }
    ldList_ = std::move(reply);
    appLog(AppLogLevel::INFO, "Exiting VkiData::getVxLdList Ld count = %u",
           LdListView(ldList_.data(), ldList_.length).count());
  }
  *list = reinterpret_cast<VX_LD_LIST *>(ldList_.data());
  return 0;
}

uint32_t VkiData::getVxEnclList(VX_ENCL_LIST **list) {
  if (list == nullptr) {
    return kStatusFailure;
  }
  // Not cached: each call asks the controller and makes a new object, and list is written only on
  // success.
  VX_ENCL_LIST *reply = new (std::nothrow) VX_ENCL_LIST();
  if (reply == nullptr) {
    return kStatusFailure;
  }
  uint32_t status = send(controller_, VX_DCMD_ENCL_GET_LIST, 0, reply, sizeof *reply, 0);
  if (status != 0) {
    delete reply;
    return status;
  }
  *list = reply;
  return 0;
}

namespace {

uint32_t cfgReadLayout(Controller *controller) {
  RaidManager *manager = RaidManager::getInstance(controller);
  Adapter *adapter = nullptr;
  if (manager == nullptr || manager->getAdapter(&adapter) != 0 || adapter == nullptr) {
    return kVxCfgReadExtendedArrays;
  }
  return adapter->isSupportVxArrayExt() ? kVxCfgReadExtendedArrays : 0;
}

} // namespace
