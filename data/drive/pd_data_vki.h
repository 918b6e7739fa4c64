// PdDataVki: the data object behind one drive (or enclosure device) of a firmware-frame
// controller. It sends the drive-group DCMDs with the device id of its PdIdVki, keeps the
// drive-information replies (fetched on first use; a failed fetch keeps nothing, so the next
// member asks again) and answers the PdData operations from them.
#pragma once

#include <cstdint>
#include <memory>

#include "data/drive/pd_data.h"
#include "model/pd_id.h"

class Adapter;

class PdDataVki : public PdData {
 public:
  // id: owned; its device id keys every request.
  PdDataVki(Controller *controller, PdIdVki *id);
  ~PdDataVki() override;

#define PD_DATA_DECLARE_OVERRIDE(state, result, name, params, args) result name params override;
  PD_DATA_OPERATIONS(PD_DATA_DECLARE_OVERRIDE)
#undef PD_DATA_DECLARE_OVERRIDE

  // Fetchers of the held replies: 0, the request's status, or 0xFFFFFFFF without an id or
  // memory. A held reply is never fetched again.
  uint32_t getVxPdInfo();
  uint32_t getVxPdDFFInfo();
  uint32_t getSecondaryPdInfo();
  // Drops the held secondary information, so that the next getSecondaryPdInfo reads it anew.
  void dropSecondaryPdInfo() { pdInfoExt_.reset(); }

  const PdIdVki *pdId() const { return pdId_; }
  const VX_PD_INFO *heldPdInfo() const { return pdInfo_.get(); }
  const VX_PD_INFO_EXT *heldPdInfoExt() const { return pdInfoExt_.get(); }
  const VX_PD_SMART_INFO *heldSmartInfo() const { return pdSmartInfo_.get(); }

  // The controller's Adapter facade through its RAID manager: 0, or 0xFFFFFFFF with null.
  uint32_t getAdapter(Adapter **adapter);

  // Where the drive sits in the configuration: its drive group (counting the groups without
  // EPD drives), span (the array's place in the group) and arm (its place in the array).
  // With `regular` 0 (an enhanced RAID 1E layout) only the group is written. 0 when the
  // drive was found, else 255 or a status.
  uint32_t getPdConfigInfo(uint8_t *dg, uint8_t *span, uint8_t *arm, uint8_t *regular);

  // White-space trimming in place; a null text is returned as it is. rtrim never clears the
  // first character, so an all-blank text keeps one blank; trim (rtrim, then ltrim) of an
  // all-blank or empty text gives the empty text.
  static char *ltrim(char *text);
  static char *rtrim(char *text);
  static char *trim(char *text);

  // A size in KB as sizeKBToString writes it, split into its number and the first two
  // characters of its unit.
  static uint32_t getSizeAndUnit(uint64_t sizeKB, double *value, uint16_t *unit);

 private:
  template <class Record>
  uint32_t fetch(std::unique_ptr<Record> &held, uint32_t opcode);
  // The getter pattern: fetch the drive information, store value(info) in out, log it.
  template <class Out, class Value>
  uint32_t answer(const char *name, Out *out, Value value, bool logged = true);
  uint16_t loggedId() const;

  PdIdVki *pdId_;
  std::unique_ptr<VX_PD_INFO> pdInfo_;
  std::unique_ptr<VX_PD_INFO_EXT> pdInfoExt_;
  std::unique_ptr<VX_PD_SMART_INFO> pdSmartInfo_;
  uint32_t validationWord_ = 0;
  uint16_t frnFwState_ = 0xFFFF;
  uint8_t seqNumZero_ = 0;
};
