// The adapter's VPD and SBR pages: manufacturing page 1 holds "vpd" (hex bytes, at most 256,
// zero past them: an adapter without VPD) and page 2 the board's hardware settings, the chip
// ids first, then "sbr" (hex bytes, at most 56). Both live in NVRAM; a fixture makes the
// current copy differ through "pages".
#include <algorithm>
#include <cstring>
#include <string>

#include "emu/ioc/ioc_adapter.h"
#include "emu/ioc/page_store.h"
#include "wire/mpi/mfg_pages.h"

namespace emu {

namespace {

using namespace mpi_wire;

template <size_t N> void hexInto(uint8_t (&field)[N], const Json &adapter, const char *member) {
  const std::vector<uint8_t> bytes = hexBytes(getString(adapter, member, ""), member);
  if (bytes.size() > N) {
    throw StateError(std::string("\"") + member + "\" holds more than " + std::to_string(N) +
                     " bytes");
  }
  if (!bytes.empty()) std::memcpy(field, bytes.data(), bytes.size());
}

bool manufacturingPage1(const Json &, const Json &adapter, uint32_t, PageImage *page) {
  MPI_MANUFACTURING_PAGE1 p = {};
  hexInto(p.vpd, adapter, "vpd");
  keepPage(page, p, kMpiPageAttrPersistent);
  return true;
}

bool manufacturingPage2(const Json &, const Json &adapter, uint32_t, PageImage *page) {
  const IocPciIds ids = iocPciIds(adapter);
  MPI_MANUFACTURING_PAGE2 p = {};
  p.chipDeviceId = ids.device;
  p.chipRevision = ids.revision;
  hexInto(p.hwSettings, adapter, "sbr");
  keepPage(page, p, kMpiPageAttrPersistent);
  return true;
}

const PageBuilderRegistration mfg1(kMpiPageTypeManufacturing, 1, manufacturingPage1);
const PageBuilderRegistration mfg2(kMpiPageTypeManufacturing, 2, manufacturingPage2);

} // namespace

} // namespace emu
