/*
 * Sorts drives into classes by interface and media and answers from a symmetric table whether two
 * classes may mix; until initialize has filled the table, every answer is no.
 */
#include "model/pd_mix_matrix.h"

#include "model/physical_device.h"
#include "wire/vki/vx_pd_info.h"

void PdMixMatrix::initialize(uint8_t hddSsdMix, uint8_t ssdSasSataMix, uint8_t hddSasSataMix) {
  // The first call wins: later settings are ignored once the table is filled.
  if (filled_ != 0) return;
  hddSsdMix_ = hddSsdMix;
  ssdMix_ = ssdSasSataMix;
  hddMix_ = hddSasSataMix;
  for (uint8_t i = 0; i < kClasses; ++i) {
    for (uint8_t j = 0; j < kClasses; ++j) {
      // Bit 1 of a class marks solid state, bit 0 a non-SAS interface, so classes 1 and 2 differ
      // in media and follow hddSsdMix.
      const bool iSolid = i >= 2, jSolid = j >= 2;
      uint8_t cell;
      if (i == j) {
        cell = 1;
      } else if (iSolid != jSolid) {
        cell = hddSsdMix == 1 ? 1 : 0;
      } else {
        cell = (iSolid ? ssdSasSataMix : hddSasSataMix) != 0 ? 1 : 0;
      }
      allowed_[i][j] = cell;
    }
  }
  filled_ = 1;
}

bool PdMixMatrix::isMixAllowed(uint8_t classA, uint8_t classB) const {
  if (filled_ == 0 || classA >= kClasses || classB >= kClasses) return false;
  return allowed_[classA][classB] != 0;
}

uint8_t PdMixMatrix::mixClass(PhysicalDevice *pd) {
  // A null drive or a failed read leaves 255 in place, which gives 1 + 2 = class 3.
  uint8_t interface = 255, type = 255;
  if (pd != nullptr) {
    pd->getDeviceInterface(&interface);
    pd->getPhyDeviceType(&type);
  }
  return static_cast<uint8_t>((interface != VX_PD_INTERFACE_SAS ? 1 : 0) + (type != 0 ? 2 : 0));
}
