/*
 * Reads a configuration buffer through bounds worked out once, when the CfgView is constructed.
 * The constructor compares the header's counts and record sizes with the bytes held and stores how
 * many records of each kind can be read; the accessors check their index against those numbers.
 * Array records are handed out as CfgArrayView, which hides the difference between the two
 * layouts. Both views point into the caller's bytes and copy nothing, so the buffer must outlive
 * them.
 */
#include "data/config/cfg_view.h"

namespace {

// Callers check for a null record first; the cast itself checks nothing.
const VX_ARRAY &standard(const uint8_t *record) { return *reinterpret_cast<const VX_ARRAY *>(record); }
const VX_ARRAY_EXT &extendedRecord(const uint8_t *record) {
  return *reinterpret_cast<const VX_ARRAY_EXT *>(record);
}

// How many records of `size` bytes, `stated` of them from `base`, lie wholly inside `length`.
uint16_t recordsHeld(uint64_t base, uint16_t stated, uint64_t size, uint64_t length) {
  // A size of 0 marks a record size that cannot be read and must not reach the division; a base at
  // or past the end would make the unsigned subtraction wrap.
  if (size == 0 || base >= length) {
    return 0;
  }
  // With 1000 bytes held, a base of 100 and records of 288 bytes, 900 / 288 gives 3 whole records:
  // 5 stated are cut to 3, while 2 stated stay 2.
  uint64_t fit = (length - base) / size;
  return static_cast<uint16_t>(fit < stated ? fit : stated);
}

} // namespace

uint64_t CfgArrayView::size() const {
  if (record_ == nullptr) {
    return 0;
  }
  return extended_ ? extendedRecord(record_).size : standard(record_).size;
}

uint16_t CfgArrayView::arrayRef() const {
  if (record_ == nullptr) {
    // An absent record has no ref, and 0 would be mistaken for a real one.
    return 0xFFFF;
  }
  return extended_ ? extendedRecord(record_).array_ref : standard(record_).array_ref;
}

uint16_t CfgArrayView::statedDriveCount() const {
  if (record_ == nullptr) {
    return 0;
  }
  return extended_ ? extendedRecord(record_).num_drives : standard(record_).num_drives;
}

uint8_t CfgArrayView::driveCount() const {
  uint16_t n = statedDriveCount();
  // The limit is applied before narrowing to 8 bits; a stated 256 gives 32 here, where a plain
  // cast would give 0.
  return static_cast<uint8_t>(n < kVxArrayMaxDrives ? n : kVxArrayMaxDrives);
}

CfgArrayDrive CfgArrayView::drive(uint8_t i) const {
  CfgArrayDrive d;
  // driveCount is 0 for an absent record, so this check also keeps the null pointer from being
  // read below.
  if (i >= driveCount()) {
    return d;
  }
  if (extended_) {
    const VX_ARRAY_EXT_PD &e = extendedRecord(record_).pd[i];
    d.deviceId = e.device_id;
    d.seqNum = e.seq_num;
    d.fwState = e.fw_state;
  } else {
    const VX_ARRAY_PD &e = standard(record_).pd[i];
    d.deviceId = e.device_id;
    d.seqNum = e.seq_num;
    d.fwState = e.fw_state;
  }
  return d;
}

bool CfgArrayView::holdsDevice(uint16_t deviceId) const {
  // Empty slots carry this same value, so searching for it would match a missing drive.
  if (deviceId == kVxNoDevice) {
    return false;
  }
  for (uint8_t i = 0; i < driveCount(); ++i) {
    if (drive(i).deviceId == deviceId) {
      return true;
    }
  }
  return false;
}

CfgView::CfgView(const void *data, uint64_t length)
    : bytes_(static_cast<const uint8_t *>(data)), length_(data != nullptr ? length : 0) {
  // Leaving here keeps the three counts at 0, so every record accessor returns null or an empty
  // view, and header_ stays null.
  if (bytes_ == nullptr || length_ < sizeof(VX_CONFIG_DATA)) {
    return;
  }
  header_ = reinterpret_cast<const VX_CONFIG_DATA *>(bytes_);
  valid_ = true;
  // The layout follows the record size the header names; a record too small for the standard
  // layout cannot be read at all.
  extended_ = header_->array_size >= sizeof(VX_ARRAY_EXT);
  // A record size below the known layout becomes 0, which makes recordsHeld return 0. A larger
  // size is accepted, and the accessors step by the size the header states.
  uint64_t arraySize = header_->array_size >= sizeof(VX_ARRAY) ? header_->array_size : 0;
  uint64_t ldSize = header_->ld_size >= sizeof(VX_LD_CONFIG) ? header_->ld_size : 0;
  uint64_t spareSize = header_->spare_size >= sizeof(VX_SPARE) ? header_->spare_size : 0;
  arrays_ = recordsHeld(sizeof(VX_CONFIG_DATA), header_->array_count, arraySize, length_);
  // The base comes from the stated array count, not the held one. When the arrays are cut short,
  // it lies past the end and no LD is read from the wrong place.
  lds_ = recordsHeld(ldBase(), header_->ld_count, ldSize, length_);
  spares_ = recordsHeld(spareBase(), header_->spare_count, spareSize, length_);
}

uint64_t CfgView::ldBase() const {
  // Widened before multiplying, because two 16-bit values near their maximum overflow a 32-bit
  // int. Needs header_ to be set, so the constructor assigns that first.
  return sizeof(VX_CONFIG_DATA) + uint64_t(header_->array_count) * header_->array_size;
}

uint64_t CfgView::spareBase() const {
  return ldBase() + uint64_t(header_->ld_count) * header_->ld_size;
}

uint64_t CfgView::sizeFor(uint16_t arrayCount, uint16_t arraySize, uint16_t ldCount,
                          uint16_t ldSize, uint16_t spareCount, uint16_t spareSize) {
  return sizeof(VX_CONFIG_DATA) + uint64_t(arrayCount) * arraySize + uint64_t(ldCount) * ldSize +
         uint64_t(spareCount) * spareSize;
}

uint64_t CfgView::statedSize() const {
  if (!valid_) {
    return 0;
  }
  return sizeFor(header_->array_count, header_->array_size, header_->ld_count, header_->ld_size,
                 header_->spare_count, header_->spare_size);
}

bool CfgView::complete() const {
  // Also false when records are stated with a size too small to read, since none of those count as
  // held.
  return valid_ && arrays_ == header_->array_count && lds_ == header_->ld_count &&
         spares_ == header_->spare_count;
}

CfgArrayView CfgView::array(uint16_t i) const {
  if (i >= arrays_) {
    return CfgArrayView();
  }
  return CfgArrayView(bytes_ + sizeof(VX_CONFIG_DATA) + uint64_t(i) * header_->array_size,
                      extended_);
}

CfgArrayView CfgView::findArray(uint16_t arrayRef) const {
  for (uint16_t i = 0; i < arrays_; ++i) {
    CfgArrayView a = array(i);
    // The first match wins if two records carry the same ref; callers test present() on the
    // result.
    if (a.arrayRef() == arrayRef) {
      return a;
    }
  }
  return CfgArrayView();
}

const VX_LD_CONFIG *CfgView::ld(uint16_t i) const {
  if (i >= lds_) {
    return nullptr;
  }
  return reinterpret_cast<const VX_LD_CONFIG *>(bytes_ + ldBase() + uint64_t(i) * header_->ld_size);
}

const VX_LD_CONFIG *CfgView::findLd(uint8_t targetId) const {
  for (uint16_t i = 0; i < lds_; ++i) {
    // Not null here, because the loop stays below the held count.
    const VX_LD_CONFIG *l = ld(i);
    if (l->properties.ld_ref.target_id == targetId) {
      return l;
    }
  }
  return nullptr;
}

const VX_SPARE *CfgView::spare(uint16_t i) const {
  if (i >= spares_) {
    return nullptr;
  }
  return reinterpret_cast<const VX_SPARE *>(bytes_ + spareBase() +
                                            uint64_t(i) * header_->spare_size);
}

uint8_t CfgView::spanCount(const VX_LD_CONFIG &ld) {
  uint8_t n = ld.parameters.span_depth;
  // Loops over the span entries must use this count, as span_depth may state more than the record
  // has room for.
  return static_cast<uint8_t>(n < kVxLdMaxSpans ? n : kVxLdMaxSpans);
}

uint8_t CfgView::spareArrayCount(const VX_SPARE &spare) {
  uint8_t n = spare.array_count;
  return static_cast<uint8_t>(n < kVxSpareMaxArrays ? n : kVxSpareMaxArrays);
}

bool CfgView::deviceInAnyArray(uint16_t deviceId) const {
  for (uint16_t i = 0; i < arrays_; ++i) {
    // An id of kVxNoDevice gives false here too, since holdsDevice refuses it.
    if (array(i).holdsDevice(deviceId)) {
      return true;
    }
  }
  return false;
}
