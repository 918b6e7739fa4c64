// The elements of the RAID model as the command layer asks them: the adapter's OEM code and
// compatibility versions, a drive's address, a virtual drive's number and kind, and the
// membership lists of arrays and drive groups. Only what command dispatch reads is here; the
// facades over the data objects complete them.
#pragma once

#include <cstdint>

#include "core/list.h"

class PhysicalDevice;
class VirtualDisk;
class Array;

class Adapter {
 public:
  virtual ~Adapter() {}
  // The controller's OEM code; the out value is untouched on failure.
  virtual uint32_t getOem(uint32_t *oemType) = 0;
  // needed = 1 when the firmware's forward compatibility version asks for a newer
  // application; the two versions are the firmware's and the application's.
  virtual uint32_t doesAppNeedToBeUpdated(uint8_t *needed, uint16_t *fwVersion,
                                          uint16_t *appVersion) = 0;
  // needed = 1 when the application asks for a newer firmware.
  virtual uint32_t doesFwNeedToBeUpdated(uint8_t *needed, uint16_t *fwVersion,
                                         uint16_t *appVersion) = 0;
};

class PhysicalDevice {
 public:
  virtual ~PhysicalDevice() {}
  // Each: 0 and the value, or a failure status with the out value untouched.
  virtual int32_t getDeviceId(uint16_t *deviceId) = 0;
  virtual int32_t getEnclDeviceId(uint16_t *enclDeviceId) = 0;  // 0xFFFF: no enclosure
  virtual int32_t getSlotNumber(uint8_t *slot) = 0;
};

class VirtualDisk {
 public:
  virtual ~VirtualDisk() {}
  // The number by which commands name the virtual drive (its target id).
  virtual uint16_t getTargetId() = 0;
  virtual bool isVolumeEPD() = 0;
};

class Array {
 public:
  virtual ~Array() {}
  // 0 and the list, or -1 when there is none; the lists stay the array's.
  virtual int32_t getPdList(ArrayList<PhysicalDevice *> **drives) = 0;
  virtual int32_t getVdList(ArrayList<VirtualDisk *> **vds) = 0;
};

class DiskGroup {
 public:
  virtual ~DiskGroup() {}
  // 0 and the group's arrays, or -1 when there are none; the list stays the group's.
  virtual int32_t getArrayList(ArrayList<Array *> **arrays) = 0;
};
