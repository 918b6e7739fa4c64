// The write side of the device topology (emu/topology/topology_model.h). Every write of an
// owner's enclosures, drives and expanders goes through the edits below, on a draft: a copy of
// the owner's topology members (and, for a kind that builds more over them, of its own
// members too). The writer that owns the draft checks the model of the result after each edit
// and keeps the draft as it was when the model refuses it; nothing reaches the document
// before its commit.
//
// TopologyChange is that writer for an owner with no more than a topology (a host bus adapter):
//
//   TopologyChange change(x, adapter, topologyHost(adapter, address));
//   if (change.setDriveField(5, "locate", true) != TopologyRefusal::None) return ...;
//   change.commit();
//
// A RAID controller's writer is ConfigChange (emu/vki/cfg/cfg_model.h), over its topology and
// its configuration together; it runs the same edits.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "emu/json_access.h"
#include "emu/topology/topology_model.h"

namespace emu {

struct IoctlExchange;

// Why an edit was refused; each kind answers it in its own protocol's status.
enum class TopologyRefusal : uint8_t { None, NoDevice, Invalid };

// The owner's side of its topology: its SAS address and its PHYs ("phys").
TopologyHost topologyHost(const Json &owner, uint64_t sasAddress);

// The edits of a draft. Each answers None, or the refusal with why.
namespace topology_edit {

// A new drive object (it must carry its "device_id"); the model's check places it.
TopologyRefusal addDrive(Json &draft, const Json &drive, std::string *why);
// The drive goes, and the expander links that name it with it (its PHYs are then unattached).
TopologyRefusal removeDrive(Json &draft, uint16_t deviceId, std::string *why);
// Sets (or, with null, removes) one member of a drive or an enclosure. device_id is refused;
// so are a drive's "state" and "operations", which the kind's own writer keeps.
TopologyRefusal setDriveMember(Json &draft, uint16_t deviceId, const std::string &key,
                               const Json &value, std::string *why);
TopologyRefusal setEnclosureMember(Json &draft, uint16_t deviceId, const std::string &key,
                                   const Json &value, std::string *why);

} // namespace topology_edit

class TopologyChange {
 public:
  TopologyChange(Json &owner, const TopologyHost &host);
  // The change of an exchange: commit() marks it changed.
  TopologyChange(IoctlExchange &io, Json &owner, const TopologyHost &host);
  TopologyChange(const TopologyChange &) = delete;
  TopologyChange &operator=(const TopologyChange &) = delete;
  ~TopologyChange();

  // The model as the change stands: the owner's until an edit succeeds.
  const TopologyModel &model() const { return *model_; }
  // Why the last refused edit was refused.
  const std::string &refusal() const { return refusal_; }

  TopologyRefusal addDrive(const Json &drive);
  TopologyRefusal removeDrive(uint16_t deviceId);
  TopologyRefusal setDriveField(uint16_t deviceId, const std::string &key, const Json &value);
  TopologyRefusal setEnclosureField(uint16_t deviceId, const std::string &key, const Json &value);

  // Writes the draft into the owner; answers whether anything changed.
  bool commit();

 private:
  template <class F> TopologyRefusal apply(F edit);

  Json &owner_;
  TopologyHost host_;
  IoctlExchange *io_ = nullptr;
  std::unique_ptr<Json> draft_;
  std::shared_ptr<const TopologyModel> model_;
  bool touched_ = false;
  std::string refusal_;
};

} // namespace emu
