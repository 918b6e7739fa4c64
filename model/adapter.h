// Adapter: the RAID model's facade of one controller. It owns its controller data object and
// forwards every operation of AdapterData to it, answering its result unchanged; three
// methods of its own combine the data object's answers with the RAID manager's lists.
#pragma once

#include "model/adapter_data.h"
#include "model/raid_element.h"

class PhysicalDevice;
class VirtualDisk;

class Adapter : public RaidElement {
 public:
  ADAPTER_DATA_OPERATIONS(ADAPTER_DATA_FORWARDER)

  // The element factory's creator (kind 0): a facade over an AdapterData, else null.
  static RaidElement *create(RaidElementData *data, Controller *controller);

  // The drive, and the virtual drive, the BIOS data names as boot device, from the manager's
  // lists: 0 with the element written; 0 with nothing written when none is set or it is not
  // listed (callers preset null); the data object's status, or 0xFFFFFFFF without a RAID
  // manager or list (getBootVd also for a listed virtual drive without id).
  uint32_t getBootPd(PhysicalDevice **pd);
  uint32_t getBootVd(VirtualDisk **vd);
  // Whether one more SSD-cache virtual drive fits the controller's SSD-cache size limit
  // (available), and whether the limit is reached. Always 0.
  uint32_t getSSCSizeStatus(uint8_t *available, uint8_t *limitReached);

 private:
  explicit Adapter(AdapterData *data) : RaidElement(data), data_(data) {}
  AdapterData *adapterData() const { return data_; }

  AdapterData *data_;
};
