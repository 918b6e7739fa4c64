#include <cstring>

#include "tarnlib/copy_trait.h"
#include "tarnlib/tarnlib.h"

// Until the library core lands, both copies refuse every command as before initialisation.
TL_STATUS ProcessLibCommandIT(TL_LIB_CMD_PARAM_S *plcp) {
  return plcp == nullptr ? TL_ERR_NULL_DATA_PTR : TL_ERR_LIB_NOT_INITIALIZED;
}

TL_STATUS ProcessLibCommandIR3(TL_LIB_CMD_PARAM_S *plcp) {
  return plcp == nullptr ? TL_ERR_NULL_DATA_PTR : TL_ERR_LIB_NOT_INITIALIZED;
}

TL_ENTRY tarnlibEntryByName(const char *libraryName) {
  if (libraryName == nullptr) return nullptr;
  if (std::strcmp(libraryName, tarnlib::ItCopy::kLibraryName) == 0) return ProcessLibCommandIT;
  if (std::strcmp(libraryName, tarnlib::Ir3Copy::kLibraryName) == 0) return ProcessLibCommandIR3;
  return nullptr;
}
