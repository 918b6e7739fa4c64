/*
 * Answers dispatch's questions about adapters of the in-house library and shuts its two copies
 * down. The adapter functions narrow the controller's id to TlItCtrlId with dynamic_cast, so a
 * null adapter or another family's controller gets false or 0 instead of a library call.
 */
#include "dispatch/library_link.h"

#include <cstdio>
#include <memory>
#include <new>

#include "access/controller.h"
#include "access/library_reads.h"
#include "access/tl_it_controller_mgmt.h"
#include "core/ct_message.h"
#include "wire/product/pci_ids.h"
#include "wire/vki/vx_ctrl_info.h"

namespace {

const uint8_t kOemServed = 2;

// The shut-down of a copy that is up, its failure printed.
uint32_t exitCopy(uint32_t type, const char *failure) {
  const uint32_t status = library_reads::shutDown(type);
  if (status != 0) printCtMessage(CT_MSG_TEXT, failure);
  return status;
}

}  // namespace

bool getLibraryAdapterOem(Controller *adapter, uint8_t *oem) {
  ControllerId *id = adapter != nullptr ? adapter->getControllerId() : nullptr;
  TlItCtrlId *library = dynamic_cast<TlItCtrlId *>(id);
  if (library == nullptr || oem == nullptr) return false;
  if (!library_reads::copyUp(library->getType())) return false;
  // Discovery read the record this command: its subsystem vendor decides.
  if (const TlItCtrlId::PciIds *ids = library->discoveredIds()) {
    *oem = ids->subVendor == kOemPciVendorId ? kOemServed : 0;
    return true;
  }
  std::unique_ptr<VX_CTRL_INFO> info(new (std::nothrow) VX_CTRL_INFO);
  if (!info) return false;
  // A failed read counts as OEM code 0 and still answers true, so it does not end discovery the
  // way false does.
  const uint32_t status =
      library_reads::readCtrlInfo(library->getType(), library->getCtrlId(), info.get());
  *oem = status == 0 && info->pci_sub_vendor_id == kOemPciVendorId ? kOemServed : 0;
  return true;
}

uint32_t libraryAdapterDown(Controller *adapter) {
  ControllerId *id = adapter != nullptr ? adapter->getControllerId() : nullptr;
  const TlItCtrlId *library = dynamic_cast<const TlItCtrlId *>(id);
  return library != nullptr ? library->downStatus() : 0;
}

std::string libraryAdapterDownText(uint32_t status) {
  char text[120];
  // The fixed words and at most 8 hex digits take 65 characters, well within the 120 of the
  // buffer.
  std::snprintf(text, sizeof text,
                "The library could not bring the adapter up: it answers 0x%X", status);
  return text;
}

uint32_t exitLibraries() {
  const uint32_t it = exitCopy(CTRL_ID_TARNLIB_IT, "Failed to Exit From TarnLib IT Library.\n");
  const uint32_t ir3 =
      exitCopy(CTRL_ID_TARNLIB_IR3, "Failed to Exit From TarnLib IR3 Library.\n");
  // Both calls have already run by now. If IT answers 5 and IR3 answers 7, both messages are
  // printed and 5 is returned; joining the calls with || would skip IR3.
  return it != 0 ? it : ir3;
}
