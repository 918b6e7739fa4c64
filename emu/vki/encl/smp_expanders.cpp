// SMP frames (frame command 7) to the expanders of an emulated RAID controller: REPORT
// GENERAL, DISCOVER and REPORT PHY ERROR LOG, answered from the expanders of its topology
// (emu/topology/topology_model.h). An SMP request to an address no expander has ends with
// firmware status 0x0C; a PHY beyond an expander's count, or an unknown function, answers a
// non-zero function result.
#include <string>

#include "emu/machine.h"
#include "emu/registry.h"
#include "emu/topology/topology_model.h"
#include "emu/vki/encl/smp_answer.h"
#include "emu/vki/cfg/cfg_model.h"
#include "emu/vki/pd/pd_scsi.h"
#include "wire/scsi/sas_smp.h"
#include "wire/vki/ctrl_sas.h"
#include "wire/vki/frame.h"
#include "wire/vki/fw_status.h"

namespace emu {

namespace {

using namespace vki_wire;

constexpr uint8_t kInitiatorProtocols = kSmpProtocolSsp | kSmpProtocolStp | kSmpProtocolSmp;

// --- The SMP functions ----------------------------------------------------------------------

uint32_t reportGeneral(const TopoExpander &x, Bytes response) {
  response.put8(kSmpGeneralPhyCount, static_cast<uint8_t>(x.phys.size()));
  return kSmpReportGeneralResponseSize;
}

uint32_t discover(const TopologyModel &model, const TopoExpander &x, uint8_t phy, Bytes response) {
  const TopoPhy &p = x.phys[phy];
  uint8_t type = 0, initiators = 0;
  switch (p.kind) {
  case TopoPhy::Kind::None: break;
  case TopoPhy::Kind::Expander: type = static_cast<uint8_t>(model.expanders[p.expander].type); break;
  case TopoPhy::Kind::Owner: type = 1; initiators = kInitiatorProtocols; break;
  default: type = 1; break;
  }
  response.put8(kSmpDiscoverAttachedType, static_cast<uint8_t>(type << 4));
  response.put8(13, type != 0 ? 0x0B : 0x00); // negotiated link rate: 12 Gb/s when attached
  response.put8(kSmpDiscoverInitiators, initiators);
  response.put8(kSmpDiscoverTargets, p.targets);
  putBigEndian(response, kSmpDiscoverSasAddress, x.sasAddress, 8);
  putBigEndian(response, kSmpDiscoverAttachedAddress, p.address, 8);
  response.put8(kSmpDiscoverAttachedPhy, p.remotePhy);
  response.put8(kSmpDiscoverFlags, p.virtualPhy ? kSmpDiscoverVirtualPhy : 0);
  return kSmpDiscoverResponseSize;
}

uint32_t reportPhyErrorLog(const TopoExpander &x, uint8_t phy, Bytes response) {
  for (size_t i = 0; i < kSmpErrorLogCounterCount; ++i) {
    putBigEndian(response, kSmpErrorLogCounters + 4 * i, x.phys[phy].counters[i], 4);
  }
  return kSmpErrorLogResponseSize;
}

} // namespace

bool smpRequestValid(Bytes request, Bytes response) {
  return request.size() >= 2 && request.u8(0) == kSmpRequestFrame && response.size() >= 4;
}

uint32_t answerSmpRequest(const TopologyModel &model, const TopoExpander &x, Bytes request, Bytes response) {
  const uint8_t function = request.u8(kSmpFunction);
  response.fill(0, response.size(), 0);
  response.put8(0, kSmpResponseFrame);
  response.put8(kSmpFunction, function);
  uint32_t produced = 4;
  const bool perPhy = function == kSmpDiscover || function == kSmpReportPhyErrorLog;
  const uint8_t phy = request.u8(kSmpRequestPhy);
  if (perPhy && (request.size() <= kSmpRequestPhy || phy >= x.phys.size())) {
    response.put8(kSmpFunctionResult, kSmpPhyDoesNotExist);
  } else if (function == kSmpReportGeneral) {
    produced = reportGeneral(x, response);
  } else if (function == kSmpDiscover) {
    response.put8(kSmpRequestPhy, phy);
    produced = discover(model, x, phy, response);
  } else if (function == kSmpReportPhyErrorLog) {
    response.put8(kSmpRequestPhy, phy);
    produced = reportPhyErrorLog(x, phy, response);
  } else {
    response.put8(kSmpFunctionResult, kSmpUnknownFunction);
  }
  return produced;
}

namespace {

void smpFrame(FrameExchange &f) {
  Json &controller = *portController(f.io.port);
  const auto held = loadConfigModel(controller);
  const TopologyModel &model = *held->topology;
  const TopoExpander *x = model.expander(f.frame.u64(kSmpSasAddress));
  if (x == nullptr) {
    f.status = kFwNoDevice;
    return;
  }
  if (!smpRequestValid(f.request, f.response)) {
    f.status = kFwInvalidArguments;
    return;
  }
  const uint32_t produced = answerSmpRequest(model, *x, f.request, f.response);
  // The length the driver reports back: what the expander sent, within the room given.
  f.frame.put32(kFrameDataLength, produced < f.response.size() ? produced : uint32_t(f.response.size()));
  f.status = 0;
}

const FrameRegistration smpRegistration(VKI_FRAME_SMP, smpFrame);

} // namespace

} // namespace emu
