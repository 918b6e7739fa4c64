// PdMixMatrix: which classes of drives may share one virtual drive on a controller. A drive's
// class is (interface not SAS ? 1 : 0) + (medium not rotating ? 2 : 0): 0 SAS hard disk,
// 1 other hard disk, 2 SAS solid-state drive, 3 other solid-state drive; a drive whose
// interface or medium cannot be read counts as class 3.
//
// Each RAID manager keeps its own matrix, filled from its controller's three mixing flags
// when it builds its snapshot, so controllers with different rules never share one.
#pragma once

#include <cstdint>

class PhysicalDevice;

class PdMixMatrix {
 public:
  static constexpr uint8_t kClasses = 4;

  // The three flags: HDD/SSD mix, SAS/SATA mix of SSDs, SAS/SATA mix of HDDs; the table
  // follows from them. Later calls change nothing once the matrix is filled.
  void initialize(uint8_t hddSsdMix, uint8_t ssdSasSataMix, uint8_t hddSasSataMix);
  bool isFilled() const { return filled_ != 0; }

  // False when either class is 4 or more, or before the matrix is filled.
  bool isMixAllowed(uint8_t classA, uint8_t classB) const;
  uint8_t isAllowHDDSSDMix() const { return hddSsdMix_; }
  uint8_t isAllowSSDMixInLd() const { return ssdMix_; }
  uint8_t isAllowMixInLd() const { return hddMix_; }

  // The mix class of a drive (3 when its queries fail).
  static uint8_t mixClass(PhysicalDevice *pd);

 private:
  uint8_t hddSsdMix_ = 0;
  uint8_t ssdMix_ = 0;
  uint8_t hddMix_ = 0;
  uint8_t allowed_[kClasses][kClasses] = {};
  uint8_t filled_ = 0;
};
