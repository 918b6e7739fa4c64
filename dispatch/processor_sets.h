// The processor sets: which registration objects the IT set, the RAID set and the version
// registration construct, and in which order. The order is a table of class names, kept as
// data in processor_sets.cpp; each processor joins its set from its own source file:
//
//   // commands/ctrl/sw_ct_pr_cp.cpp
//   KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, SwCtPrCp);
//
// Joining puts nothing into a registry: the set function does that, at run time, before the
// first controller of its family is processed (CpControllerMgmt::execute). Members absent from
// the build are simply missing from their set.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dispatch/cp_registration.h"

enum CpSetId : uint8_t {
  CP_SET_VERSION = 0,  // the version processor, under the version and help words
  CP_SET_IT = 1,       // IT and IR3 adapters of the in-house library
  CP_SET_RAID = 2,     // firmware-frame controllers and commands without controller
};

enum CpRegistryKind : uint8_t { CP_ROOT_REGISTRY = 0, CP_SUB_REGISTRY = 1 };

// Joins one class to a set; made by the macros below as a static object.
class CpSetMember {
 public:
  typedef void (*Registrar)();
  CpSetMember(CpSetId set, CpRegistryKind registry, const char *className, Registrar registrar);
};

template <class T, template <class> class Registration>
void constructRegistration() {
  Registration<T> registration;
  (void)registration;
}

#define KORB_CP_SET_MEMBER_NAME2(set, T, line) korbCpSetMember_##T##_##line
#define KORB_CP_SET_MEMBER_NAME(set, T, line) KORB_CP_SET_MEMBER_NAME2(set, T, line)
#define KORB_REGISTER_SUB_PROCESSOR(set, T)                                     \
  static const CpSetMember KORB_CP_SET_MEMBER_NAME(set, T, __LINE__)(            \
      set, CP_SUB_REGISTRY, #T, &constructRegistration<T, CpSubRegistration>)
#define KORB_REGISTER_ROOT_PROCESSOR(set, T)                                    \
  static const CpSetMember KORB_CP_SET_MEMBER_NAME(set, T, __LINE__)(            \
      set, CP_ROOT_REGISTRY, #T, &constructRegistration<T, CpRegistration>)

// Build their set once per run (one-shot flags, set at start).
void registerITProcessorSet();
void registerRaidProcessorSet();
void registerAppVersionCp();

// Back to the start: every one-shot flag set again (tests; the registries keep their
// entries, see CpRegistry::reset).
void resetProcessorSets();

// Inspection for tests: the classes of a set's table in construction order, and the members
// that joined a set without a place in its table (with their registry kind), which the set
// function leaves out.
std::vector<std::string> getProcessorSetTable(CpSetId set);
std::vector<std::string> getUnplacedSetMembers();
