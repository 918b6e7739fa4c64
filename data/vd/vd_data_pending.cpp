// Bodies of the virtual-drive-data operations built by later work: each answers "not
// supported" in its own result shape and sends nothing. A row of vd_data_ops.h turned to
// BUILT drops its body here.
#include "data/vd/vd_data_vki.h"

#define VD_DATA_PENDING_BODY(state, result, name, params, args)                                   \
  DATA_PENDING_BODY_##state(VdDataVki, result, name, params, args)
VD_DATA_OPERATIONS(VD_DATA_PENDING_BODY)
#undef VD_DATA_PENDING_BODY
