// AdapterData: the controller-data interface. The Adapter facade of the RAID model holds one
// and forwards each of its methods to the operation of the same name; the members of the data
// object also call one another through it. The operations and their order come from
// adapter_data_ops.h.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "core/json.h"
#include "core/list.h"
#include "core/status.h"
#include "model/adapter_data_ops.h"
#include "model/raid_element_data.h"
#include "wire/vki/ctrl_bbu.h"
#include "wire/vki/ctrl_bios.h"
#include "wire/vki/ctrl_mfc.h"
#include "wire/vki/ctrl_mfg2.h"
#include "wire/vki/ctrl_prop.h"
#include "wire/vki/ctrl_queries.h"
#include "wire/vki/ctrl_sas.h"
#include "wire/vki/vx_ctrl_info.h"
#include "wire/vki/vx_driver_info.h"
#include "wire/vki/vx_ld_info.h"
#include "wire/vki/vx_ld_list.h"

class PhysicalDevice;
class VirtualDisk;
class VdId;

// What the battery does with the TTY history: keep it, not keep it, or not keep it until the
// next boot.
enum class TtyBbuHistory : uint8_t { On, Off, OffThisBoot };

class AdapterData : public RaidElementData {
 public:
  ~AdapterData() override {}

#define ADAPTER_DATA_DECLARE_PURE(state, result, name, params, args) virtual result name params = 0;
  ADAPTER_DATA_OPERATIONS(ADAPTER_DATA_DECLARE_PURE)
#undef ADAPTER_DATA_DECLARE_PURE

 protected:
  explicit AdapterData(Controller *controller) : RaidElementData(controller, nullptr) {}
};

// The answer of an operation whose body is not built yet, in the operation's own result shape:
// a status of 0xFFFFFFFF (-1 for signed statuses), never a success.
template <class Result>
struct AdapterDataNotSupported;
template <>
struct AdapterDataNotSupported<uint32_t> {
  static uint32_t value() { return kStatusFailure; }
};
template <>
struct AdapterDataNotSupported<int32_t> {
  static int32_t value() { return -1; }
};

// Expands, inside a class body, one forwarder per operation. The class provides
// `AdapterData *adapterData()`; each forwarder returns the operation's result unchanged:
//
//   class Adapter : public RaidElement {
//    public:
//     ADAPTER_DATA_OPERATIONS(ADAPTER_DATA_FORWARDER)
//    private:
//     AdapterData *adapterData();
//   };
#define ADAPTER_DATA_FORWARDER(state, result, name, params, args)                                 \
  result name params { return adapterData()->name args; }
