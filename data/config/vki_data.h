// VkiData: the reply caches of one controller's configuration data, shared by its RmDataVki
// and the drive data objects: the drive list, the virtual-drive list, the system-drive list
// and the configuration, each fetched on first use and kept until clearCache (or, for the
// configuration, a read with the refresh flag). It also holds the state of the configuration
// writer (the buffer being built, the minimum sizes), which the writer of new virtual drives
// uses.
//
// One instance per controller lives in a process-wide table that grows with the controllers
// (the firmware's own table held 32); release deletes one controller's instance only.
//
// A failed read keeps nothing: the caller gets the status, and the next call asks again.
#pragma once

#include <cstdint>
#include <memory>

#include "core/list.h"
#include "wire/vki/vx_encl_list.h"
#include "wire/vki/vx_ld_list.h"

class Controller;
class PhysicalDevice;
class VirtualDisk;
struct VdCreateParams;

// A reply held on the heap with the number of bytes it holds.
struct HeldReply {
  std::unique_ptr<uint8_t[]> bytes;
  uint32_t length = 0;

  bool held() const { return bytes != nullptr; }
  uint8_t *data() const { return bytes.get(); }
  // A zeroed buffer of `size` bytes; false when memory runs out.
  bool allocate(uint32_t size);
  void release() {
    bytes.reset();
    length = 0;
  }
};

class VkiData {
 public:
  // The controller's instance, made on first use; null for a null controller or when memory
  // runs out (nothing is added to the table then).
  static VkiData *getInstance(Controller *controller);
  // Deletes the controller's instance: 0, or 0xFFFFFFFF when it has none.
  static uint32_t release(Controller *controller);
  static uint16_t instanceCount();

  virtual ~VkiData();

  Controller *getController() const { return controller_; }

  // Frees every cache and the write buffer; 0.
  uint32_t clearCache();

  // The configuration (VX_DCMD_CFG_READ): the held one unless refresh is set or none is held;
  // with refresh set it is asked of the controller itself.
  // length (may be null) gets the bytes held.
  uint32_t getVxCfgData(uint8_t **config, uint8_t refresh, uint32_t *length = nullptr);
  // The drive list of every device (VX_DCMD_PD_GET_LIST) and of the system drives.
  uint32_t getVxPdList(uint8_t **list, uint32_t *length = nullptr);
  uint32_t getVxSystemPdList(uint8_t **list, uint32_t *length = nullptr);
  // The virtual-drive list (VX_DCMD_LD_GET_LIST).
  uint32_t getVxLdList(VX_LD_LIST **list);
  // A new enclosure list the caller owns (delete): 0, the status, or 0xFFFFFFFF.
  uint32_t getVxEnclList(VX_ENCL_LIST **list);

  // The writer of new virtual drives (VX_DCMD_CFG_ADD). addVd: one array of the block's
  // drives (or the array that already holds them) and one virtual drive on it; CreateSvd: one
  // array per span list and a spanned virtual drive with the template's level and policies.
  // The id of the new drive goes into the block (addVd) or the template (CreateSvd).
  uint32_t addVd(VdCreateParams *params);
  uint32_t CreateSvd(VirtualDisk *templateVd, List<ArrayList<PhysicalDevice *> *> *spans,
                     VdCreateParams *params);
  uint32_t fillWrConfigStruct(VdCreateParams *params, uint8_t diskCachePolicy);
  uint32_t fillWrConfigStructForSpan(VirtualDisk *templateVd,
                                     List<ArrayList<PhysicalDevice *> *> *spans,
                                     VdCreateParams *params, uint8_t diskCachePolicy);
  // The cache-policy byte of the block's policies, and its strip code; 0.
  uint32_t fillPolicies(const VdCreateParams *params, uint8_t *cachePolicy, uint8_t *stripCode);

  // Target ids: the lowest below the controller's virtual-drive limit that no virtual drive of
  // the configuration (read afresh), of a peer controller, or of the controller's pinned list
  // holds; kStatusFailure when none is left.
  uint32_t getAvailableTargetId(uint8_t *targetId);
  bool isTargetIdAlreadyUsed(uint8_t targetId);
  bool isTargetIdAlreadyUsedOnAnotherNode(uint8_t targetId);
  // True also when the pinned list cannot be read.
  bool isTargetIdPinned(uint8_t targetId);
  // The target-id list of kind 1 (a new buffer the caller frees with delete[]).
  uint32_t getPinnedTargetIdsList(uint8_t **list);

  // The listed disk at that enclosure and slot: its device id, or -1.
  int32_t getDeviceIdFromEnclSlotId(uint16_t enclDeviceId, uint8_t slot);
  // True when an array of the configuration holds the drive (either layout); the array's
  // position becomes existingArrayIndex.
  bool isDeviceAlreadyConfigured(uint16_t enclDeviceId, uint8_t slot);
  // All ones shifted left by the code (modulo 64); 0.
  static uint32_t getPdBlkSzMask(uint8_t code, uint64_t *mask);

  // Sends a spin-up request for the drives (none: nothing sent) and waits for them; answered
  // holds the number the firmware spun up.
  uint32_t SpinUpPds(uint32_t count, const uint16_t *deviceIds, uint32_t *answered);

  // State of the configuration writer.
  uint16_t existingArrayIndex = 0;
  uint8_t existingArrayFlag = 0;
  uint64_t minDriveSize = 0;
  HeldReply writeBuffer;
  uint64_t spanMinSize[256] = {};
  // The target ids used on another node (VX_LD_TARGETID_LIST of kind 2), fetched once.
  HeldReply otherNodeTargetIds;
  // Drives whose spin-up request failed, sent first by the next spin-up (this controller's).
  ArrayList<uint16_t> pendingSpinUp{4};
  static constexpr uint16_t kMaxPendingSpinUp = 256;

 private:
  explicit VkiData(Controller *controller) : controller_(controller) {}
  uint32_t fetchPdList(uint32_t opcode, HeldReply &cache, const char *name, const char *done,
                       uint8_t **list, uint32_t *length);

  Controller *controller_;
  HeldReply pdList_;
  HeldReply ldList_;
  HeldReply systemPdList_;
  HeldReply cfgData_;
};

// Largest configuration accepted from a controller; a header asking for more is refused.
inline constexpr uint64_t kVxCfgMaxSize = 4u << 20;
