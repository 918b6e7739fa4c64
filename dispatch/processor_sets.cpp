/*
 * Decides which processor registrations each set constructs, and in which order. Static
 * CpSetMember objects join before main, in an order that differs between source files; joining
 * only records the class, its place in the set's table and a registrar function. A set's register
 * function later sorts the joined members by place and calls their registrars, once until the
 * flags are reset. Table and member meet only as strings, so a renamed class must be renamed in
 * its table too, or it is left out.
 */
#include "dispatch/processor_sets.h"

#include <algorithm>
#include <cstring>

namespace {

struct TableRow {
  const char *className;
  CpRegistryKind registry;
};

const CpRegistryKind ROOT = CP_ROOT_REGISTRY;
const CpRegistryKind SUB = CP_SUB_REGISTRY;

// The tables hold constants only, so they are ready before the first static CpSetMember looks up
// its place in them.
const TableRow kVersionSet[] = {
    {"AppVersionCp", ROOT},
};

// Construction order decides which creator an id tries first: id 20 on an IT adapter finds
// ITStopDrCp before ITDrlocateCp.
const TableRow kItSet[] = {
    {"ShowSystemCp", SUB},  {"VWCliRootCp", ROOT},   {"ITCtFlshCp", SUB},
    {"ITSwCtPrCp", SUB},    {"ITStCtPrCp", SUB},     {"ITRestartCp", SUB},
    {"ITSwCtAlCp", SUB},    {"ITStopDrCp", SUB},     {"ITStVpdCp", SUB},
    {"ITtestCp", SUB},      {"ITShwEncCp", SUB},     {"ITShwDrvCp", SUB},
    {"ITGetImageCp", SUB},  {"ITDrlocateCp", SUB},   {"ITCtPhyCp", SUB},
    {"ITStBootDevCp", SUB}, {"ITEraseCp", SUB},      {"ITDrEnFwCp", SUB},
    {"StartDiagCp", SUB},   {"HelpCp", SUB},
};

// A row's position is its class's place: VWCliRootCp is constructed after the three rows above it,
// whichever source file joins first.
const TableRow kRaidSet[] = {
    {"SwEvtCp", SUB},          {"CtFlshCp", SUB},
    {"DrvOrEncFWDwnldCp", SUB}, {"VWCliRootCp", ROOT},
    {"SwCtPrCp", SUB},         {"StCtPrCp", SUB},
    {"ResCtrP", SUB},          {"StopCtrP", SUB},
    {"StrtCtrP", SUB},         {"SusCtrP", SUB},
    {"ScrtyCp", SUB},          {"SwCtAlCp", SUB},
    {"SwAliLogCp", SUB},       {"StBbuCp", SUB},
    {"SwBbuCp", SUB},          {"ShowSystemCp", SUB},
    {"ShowVdInfoCp", SUB},     {"ShowDriveCp", SUB},
    {"AddHSPCp", SUB},         {"DeleteHSPCp", SUB},
    {"StartDrvOps", SUB},      {"StopDrvOps", SUB},
    {"PauseDrvOps", SUB},      {"ResumeDrvOps", SUB},
    {"ShowDrvOpStatus", SUB},  {"CpDelVD", SUB},
    {"CpShowFreeSpc", SUB},    {"CpShowDgrp", SUB},
    {"AddVDCp", SUB},          {"ForeignCp", SUB},
    {"HelpCp", SUB},           {"SetDrvStateCp", SUB},
    {"InsertDrvCp", SUB},      {"SetVdPropCp", SUB},
    {"StartVdOpCp", SUB},      {"StopVdOpCp", SUB},
    {"SuspendVdOpCp", SUB},    {"ResumeVdOpCp", SUB},
    {"ExpandVdCp", SUB},       {"CtPhyCp", SUB},
    {"CtLaneCp", SUB},         {"PreservedCacheCp", SUB},
    {"ShowEncInfoCp", SUB},    {"ShwMcCp", SUB},
    {"FlushCacheCp", SUB},     {"FlashEraseCp", SUB},
    {"DownGradeCp", SUB},      {"RestartCp", SUB},
    {"SetDgCp", SUB},          {"CtModeMuxCp", SUB},
    {"ShutDownCp", SUB},       {"SetFacDefaultsCp", SUB},
    {"BbmtCp", SUB},           {"TrmLgCP", SUB},
    {"MirrorCp", SUB},         {"SetGetConfigCp", SUB},
    {"CtProfileCp", SUB},      {"ShowEpdInfoCp", SUB},
    {"SetPersonalityCp", SUB}, {"StartDiagCp", SUB},
    {"ResetDrvPhyErrorCcounters", SUB}, {"CtGGFlashCp", SUB},
    {"DeqLgCp", SUB},          {"SnapdumpCp", SUB},
    {"SystemGetCp", SUB},      {"GetVPDCp", SUB},
};

struct SetTable {
  const TableRow *rows;
  size_t count;
};

SetTable tableOf(CpSetId set) {
  switch (set) {
    case CP_SET_VERSION: return {kVersionSet, sizeof kVersionSet / sizeof kVersionSet[0]};
    case CP_SET_IT: return {kItSet, sizeof kItSet / sizeof kItSet[0]};
    case CP_SET_RAID: return {kRaidSet, sizeof kRaidSet / sizeof kRaidSet[0]};
  }
  // A value outside the enumeration gets an empty table, so lookups in it end as kUnplaced and its
  // listing is empty.
  return {nullptr, 0};
}

// The largest size_t, which can't be the index of a row.
const size_t kUnplaced = static_cast<size_t>(-1);

// The row of the class in the set's table, or kUnplaced (also for a registry that differs
// from the table's).
size_t placeOf(CpSetId set, CpRegistryKind registry, const char *className) {
  const SetTable table = tableOf(set);
  for (size_t i = 0; i < table.count; ++i) {
    if (std::strcmp(table.rows[i].className, className) == 0) {
      return table.rows[i].registry == registry ? i : kUnplaced;
    }
  }
  return kUnplaced;
}

struct Member {
  CpSetId set;
  CpRegistryKind registry;
  // The pointer is kept, not a copy of the text, so the name must last for the whole run, as the
  // string literal made by the macro does.
  const char *className;
  size_t place;
  CpSetMember::Registrar registrar;
};

// Filled by static objects before main runs, so it is made on first use.
std::vector<Member> &members() {
  static std::vector<Member> joined;
  return joined;
}

struct OneShotFlags {
  bool version = true;
  bool it = true;
  bool raid = true;
};

OneShotFlags &flags() {
  static OneShotFlags oneShot;
  return oneShot;
}

void constructSet(CpSetId set) {
  std::vector<const Member *> placed;
  for (const Member &member : members()) {
    if (member.set == set && member.place != kUnplaced) placed.push_back(&member);
  }
  // Sorting by place undoes the joining order: ITStopDrCp (place 7) comes before ITDrlocateCp
  // (place 13) even when the latter joined first.
  std::stable_sort(placed.begin(), placed.end(),
                   [](const Member *a, const Member *b) { return a->place < b->place; });
  // The pointers lead into the members() vector, so a registrar must not create a CpSetMember:
  // growth of the vector would leave them dangling.
  for (const Member *member : placed) member->registrar();
}

void runOnce(bool &flag, CpSetId set) {
  if (!flag) return;
  // Cleared before the construction, so a nested call for the same set returns at once instead of
  // constructing it twice.
  flag = false;
  constructSet(set);
}

}  // namespace

CpSetMember::CpSetMember(CpSetId set, CpRegistryKind registry, const char *className,
                         Registrar registrar) {
  // A class without a place is still recorded, so that getUnplacedSetMembers can name it. As the
  // first joining wins, one made with the wrong registry kind keeps the class unplaced even if a
  // right one follows.
  const size_t place = placeOf(set, registry, className);
  for (const Member &member : members()) {
    // A class joins each set once; its place is taken by the first joining.
    // (A few hundred classes join before main: the first letter spares most comparisons.)
    if (member.set == set && member.className[0] == className[0] &&
        std::strcmp(member.className, className) == 0) {
      return;
    }
  }
  members().push_back(Member{set, registry, className, place, registrar});
}

void registerITProcessorSet() { runOnce(flags().it, CP_SET_IT); }

void registerRaidProcessorSet() { runOnce(flags().raid, CP_SET_RAID); }

void registerAppVersionCp() { runOnce(flags().version, CP_SET_VERSION); }

// The joined members stay, so the next register call runs the registrars of its set again.
void resetProcessorSets() { flags() = OneShotFlags(); }

std::vector<std::string> getProcessorSetTable(CpSetId set) {
  std::vector<std::string> names;
  const SetTable table = tableOf(set);
  for (size_t i = 0; i < table.count; ++i) names.push_back(table.rows[i].className);
  return names;
}

std::vector<std::string> getUnplacedSetMembers() {
  std::vector<std::string> names;
  for (const Member &member : members()) {
    if (member.place == kUnplaced) names.push_back(member.className);
  }
  return names;
}
