// ArraySpaceInfo: one segment of an array's blocks, from a start block for a number of blocks
// on each drive of the array, occupied by a virtual drive or free (null).
#pragma once

#include <cstdint>

class VirtualDisk;

class ArraySpaceInfo {
 public:
  ArraySpaceInfo(uint64_t startBlock, uint64_t numBlocks, VirtualDisk *vd)
      : startBlock_(startBlock), numBlocks_(numBlocks), vd_(vd) {}
  virtual ~ArraySpaceInfo() {}

  uint64_t getStartBlock() const { return startBlock_; }
  uint64_t getNumBlocks() const { return numBlocks_; }
  // The virtual drive in the segment; null for free space.
  VirtualDisk *getVd() const { return vd_; }
  // Same start and length; the virtual drive is not compared.
  bool isSame(const ArraySpaceInfo *other) const {
    return other != nullptr && other->startBlock_ == startBlock_ &&
           other->numBlocks_ == numBlocks_;
  }

 private:
  uint64_t startBlock_;
  uint64_t numBlocks_;
  VirtualDisk *vd_;
};
