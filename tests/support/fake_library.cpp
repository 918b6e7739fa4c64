/*
 * Stands in for the IT and IR3 copies of the adapter library. `installFakeLibrary` registers one
 * entry function per copy, and each forwards its blocks to a global `FakeCopy`, which records them
 * and answers from the settings a test made. System commands are answered for the copy as a whole,
 * the others for the adapter the block names. Settings belong after the install, which starts both
 * copies afresh.
 */
#include "tests/support/fake_library.h"

#include <algorithm>
#include <cstring>

#include "access/tarnlib_it_dp.h"
#include "wire/product/pci_ids.h"
#include "wire/vki/vx_ctrl_info.h"
#include "wire/vki/vx_driver_info.h"

namespace test_support {

namespace {

// These are globals because the registered entries are plain function pointers and cannot carry an
// object.
FakeCopy g_it;
FakeCopy g_ir3;
TL_STATUS answerIt(TL_LIB_CMD_PARAM_S *block) { return g_it.answer(block); }
TL_STATUS answerIr3(TL_LIB_CMD_PARAM_S *block) { return g_ir3.answer(block); }

// Adds no terminator and leaves the rest of the field as it was; text longer than the field is
// cut.
void copyText(char *field, size_t room, const std::string &text) {
  std::memcpy(field, text.data(), std::min(room, text.size()));
}

}  // namespace

FakeCopy &fakeIt() { return g_it; }
FakeCopy &fakeIr3() { return g_ir3; }

int FakeCopy::count(uint8_t type, uint8_t cmd) const {
  int n = 0;
  for (const TL_LIB_CMD_PARAM_S &b : blocks) n += b.cmdType == type && b.cmd == cmd;
  return n;
}

// The block is recorded before it is looked at, so refused calls count too. The copy is shallow: a
// recorded `pData` still points at the caller's buffer, which may be gone when the test looks.
TL_STATUS FakeCopy::answer(TL_LIB_CMD_PARAM_S *block) {
  blocks.push_back(*block);
  if (block->cmdType == TL_SYSTEM_CMD_TYPE) {
    switch (block->cmd) {
      case TL_INIT_LIB:
        return initStatus;
      case TL_EXIT_LIB:
        return exitStatus;
      case TL_GET_LIB_VERSION: {
        // The IR3 copy's record: "07-0" at 0, "16" at 7.
        if (versionStatus != 0) return versionStatus;
        char *record = static_cast<char *>(block->pData);
        std::memcpy(record, "07-0", 5);
        std::memcpy(record + 7, "16", 3);
        return 0;
      }
      case TL_GET_LIB_VERSION_EXT: {
        if (versionStatus != 0) return versionStatus;
        // Each field fills four bytes, padded with zeros, so the copy writes 28 bytes.
        static const char kFields[7][4] = {"07.", "11", "00.", "02", "00.", "03", "00"};
        std::memcpy(block->pData, kFields, sizeof kFields);
        return 0;
      }
      case TL_GET_CTRL_LIST: {
        TL_CTRL_LIST_S *list = static_cast<TL_CTRL_LIST_S *>(block->pData);
        // A nonzero `listedCount` changes just the reported number: 3 with one adapter reports
        // three but fills in one id.
        list->count = listedCount != 0 ? listedCount : static_cast<uint32_t>(adapters.size());
        for (size_t i = 0; i < adapters.size() && i < TL_MAX_CONTROLLERS; ++i) {
          list->ctrlId[i] = adapters[i].id;
        }
        return 0;
      }
      default:
        return 0x800E;
    }
  }
  const FakeAdapter *adapter = nullptr;
  for (const FakeAdapter &a : adapters) {
    if (a.id == block->ctrlId) adapter = &a;
  }
  if (adapter == nullptr) return TL_ERR_INVALID_CTRL;
  TL_STATUS status = 0;
  // The test's hook goes before the built-in answers. Returning true ends the call with the status
  // it set; on false that status is ignored.
  if (more && more(block, &status)) return status;
  switch (block->cmd) {
    case TL_GET_CTRL_INFO: {
      VX_CTRL_INFO *info = static_cast<VX_CTRL_INFO *>(block->pData);
      info->pci_vendor_id = kFamilyPciVendorId;
      info->pci_device_id = adapter->deviceId;
      info->pci_sub_vendor_id = adapter->subVendor;
      info->pci_sub_device_id = 0x3090;
      copyText(info->product_name, sizeof info->product_name, adapter->productName);
      copyText(info->chip_revision, sizeof info->chip_revision, adapter->revision);
      // The record is filled even when the configured status is an error.
      return adapter->infoStatus;
    }
    case TL_GET_PCI_INFO: {
      VX_DRV_PCI_INFO *pci = static_cast<VX_DRV_PCI_INFO *>(block->pData);
      pci->bus = adapter->bus;
      pci->device = adapter->device;
      pci->function = adapter->function;
      return adapter->pciStatus;
    }
    case TL_RESET_CTRL:
      return adapter->resetStatus;
    default:
      return 0x800E;
  }
}

void installFakeLibrary() {
  // Assigning in place clears settings and recorded blocks while references from `fakeIt` and
  // `fakeIr3` stay valid.
  g_it = FakeCopy();
  g_ir3 = FakeCopy();
  TarnlibItDp::resetForTests();
  TarnlibItDp::setEntriesForTests(&answerIr3, &answerIt);
}

// The recorded blocks stay readable until the next install.
void removeFakeLibrary() {
  TarnlibItDp::resetForTests();
  TarnlibItDp::setEntriesForTests(nullptr, nullptr);
}

}  // namespace test_support
