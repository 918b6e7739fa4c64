// Bodies of the drive-data operations built by later work: each answers "not supported" in its
// own result shape and sends nothing. A row of pd_data_ops.h turned to BUILT drops its body
// here; the member is then written beside the others of its family.
#include "data/drive/pd_data_vki.h"

#define PD_DATA_PENDING_BODY(state, result, name, params, args)                                   \
  DATA_PENDING_BODY_##state(PdDataVki, result, name, params, args)
PD_DATA_OPERATIONS(PD_DATA_PENDING_BODY)
#undef PD_DATA_PENDING_BODY
