// Bodies of the operations not built yet: each answers "not supported" in its own result
// shape and sends nothing. A row of adapter_data_ops.h turned to BUILT drops
// its body here; the member is then written beside the others of its family.
#include "data/controller/adapter_data_vki.h"

namespace {

template <class... Args>
void ignoreArgs(Args &&...) {}

} // namespace

#define ADAPTER_DATA_PENDING_BODY_PENDING(result, name, params, args)                             \
  result AdapterDataVki::name params {                                                            \
    ignoreArgs args;                                                                              \
    return AdapterDataNotSupported<result>::value();                                              \
  }
#define ADAPTER_DATA_PENDING_BODY_BUILT(result, name, params, args)
#define ADAPTER_DATA_PENDING_BODY(state, result, name, params, args)                              \
  ADAPTER_DATA_PENDING_BODY_##state(result, name, params, args)
ADAPTER_DATA_OPERATIONS(ADAPTER_DATA_PENDING_BODY)
#undef ADAPTER_DATA_PENDING_BODY
