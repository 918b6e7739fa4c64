// STAND-IN entries until the library is merged: every command answers "not initialised", so
// no copy comes up and no adapter is found.
#include "access/tl_link.h"

TL_STATUS ProcessLibCommandIT(TL_LIB_CMD_PARAM_S *) { return TL_ERR_LIB_NOT_INITIALIZED; }
TL_STATUS ProcessLibCommandIR3(TL_LIB_CMD_PARAM_S *) { return TL_ERR_LIB_NOT_INITIALIZED; }
