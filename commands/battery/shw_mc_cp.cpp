/*
 * Reads the energy pack's firmware status and reports it as a single State row. The process method
 * finds the session, asks for the adapter and checks for module hardware before it reads the
 * status record; a refusal returns before any row is stored. The order of kStateBits decides the
 * word, and the finished row goes to both the detailed status and the response data.
 */
#include "commands/battery/shw_mc_cp.h"

#include <new>

#include "access/controller.h"
#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/app_log.h"
#include "dispatch/cp_controller.h"
#include "dispatch/processor_sets.h"
#include "model/adapter.h"
#include "model/raid_manager.h"
#include "wire/vki/ctrl_bbu.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, ShwMcCp);

namespace {

// The bits that decide the state, in the order they are tested.
const struct {
  // A bit number, not a mask: stateWord shifts the status right by it.
  unsigned bit;
  const char *word;
} kStateBits[] = {
    {VX_BBU_FW_STATUS_BIT_PACK_MISSING, "Missing"},
    {VX_BBU_FW_STATUS_BIT_CHARGING, "charging"},
    {VX_BBU_FW_STATUS_BIT_I2C_ERRORS, "Failed"},
    {VX_BBU_FW_STATUS_BIT_REPLACE_PACK, "Failed"},
    {VX_BBU_FW_STATUS_BIT_CABLE_MISSING, "Missing cable"},
};

}  // namespace

ShwMcCp::ShwMcCp(uint16_t) {}

ShwMcCp *ShwMcCp::create(uint16_t kind) { return new (std::nothrow) ShwMcCp(kind); }

ArrayList<unsigned short> *ShwMcCp::getSubTokenIdList() {
  ArrayList<unsigned short> *ids = new (std::nothrow) ArrayList<unsigned short>(4);
  if (ids != nullptr) ids->add(TOKEN_CPID_CTRL_MCINFO);
  return ids;
}

void ShwMcCp::addStateRow(const std::string &state, json::Object &row) {
  row["Property"] = json::String("State");
  row["Value"] = json::String(state);
}

const char *ShwMcCp::stateWord(uint32_t fwStatus) {
  for (const auto &state : kStateBits) {
    // The first table entry whose bit is set wins: 0x208 has bits 3 and 9 set and gives
    // "charging", not "Failed".
    if (((fwStatus >> state.bit) & 1u) != 0) return state.word;
  }
  return "Optimal";
}

int32_t ShwMcCp::process(CpController *controller, CmdObject *) {
  appLog(AppLogLevel::INFO, "Entering ShwMcCp::process");
  json::Array rows;
  json::Object row;
  kit::Session session;
  if (!session.find(controller)) return handleOuput(-1, "Memory allocation failed");
  session.manager->initialize();
  const uint32_t adapterStatus = session.askAdapter();
  adapter = session.adapter;
  if (adapterStatus != 0) return handleOuput(static_cast<int32_t>(adapterStatus), "Failed to Communicate with the Controller");
  // Without module hardware the status record is not even asked for.
  if (!adapter->isBatteryHWPresent()) return handleOuput(-1, "Unsupported Command");

  VX_BBU_STATUS status = {};
  const int32_t read = static_cast<int32_t>(adapter->getBbuStatus(&status));
  // A failed read ends here, since the zeroed record would otherwise show as "Optimal".
  if (read != 0) return handleOuput(read, "Battery is absent!");

  addStateRow(stateWord(status.fw_status), row);
  rows.Insert(json::UnknownElement(row));
  *detailedStatus = rows;
  (*responseData)["Energy Pack Status"] = rows;
  return handleOuput(0, std::string());
}
