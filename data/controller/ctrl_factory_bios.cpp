// Getters of the factory records (manufacturing defaults, manufacturing page, OEM record) and
// of the BIOS settings.
#include <cstring>
#include <new>

#include "access/dp_params.h"
#include "core/status.h"
#include "data/controller/adapter_data_vki_impl.h"
#include "model/vd_id.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_mfc_oem.h"

namespace {

// The answer of a mapping for a value outside its table.
constexpr int kUnmapped = -1;

// The stored codes and the codes handed out swap 0 and 1: a stored 1 (write back) becomes 0 and a
// stored 0 becomes 1, while 2 passes unchanged. From 3 on the answer is kUnmapped, which needs the
// int return type to stay apart from the byte values.
int mapWritePolicy(uint8_t stored) {
  switch (stored) {
    case 0: return 1; // write through
    case 1: return 0; // write back
    case 2: return 2;
    default: return kUnmapped;
  }
}

// The stored values 1 and 2 both become 0, so the stored value cannot be worked back from the
// answer.
int mapReadPolicy(uint8_t stored) {
  switch (stored) {
    case 0: return 2; // no read ahead
    case 1:
    case 2: return 0; // read ahead
    default: return kUnmapped;
  }
}

} // namespace

// This and the other getters built on answer hand it four things: the method that reads the
// record, the member holding it, the caller's output, and a small function that picks the value. A
// new getter for the same record needs only a new last part.
uint32_t AdapterDataVki::getAdpSASAddress(uint64_t *address) {
  return answer("getAdpSASAddress", &AdapterDataVki::getMFCdata, mfcDefaults_, address,
                [](const VX_MFC_DEFAULTS &m) { return m.sas_address; });
}

// The strip size is handed out as the stored code, without a table like those of the write and
// read policies.
uint32_t AdapterDataVki::getDefaultStrpSz(uint8_t *code) {
  return answer("getDefaultStrpSz", &AdapterDataVki::getMFCdata, mfcDefaults_, code,
                [](const VX_MFC_DEFAULTS &m) { return m.default_strip_size; });
}

// Defaults whose stored value may lie outside the table answer 0xFFFFFFFF and leave the
// output as it was.
static uint32_t answerMapped(uint32_t status, int mapped, uint8_t *out) {
  // The read status comes first so that the caller sees the real cause and not the general failure
  // that an unmapped value gives.
  if (status != 0) return status;
  // The null test of the three mapped getters sits here, after the read: a null output fails, but
  // the defaults have been asked for by then.
  if (mapped == kUnmapped || out == nullptr) return kStatusFailure;
  *out = static_cast<uint8_t>(mapped);
  return 0;
}

// The defaults are dereferenced only after a read status of 0; otherwise kUnmapped is a mere
// filler, as answerMapped returns the status first. A stored 1 ends as policy 0, a stored 7 as a
// failure with the output unchanged.
uint32_t AdapterDataVki::getDefaultWrPolicy(uint8_t *policy) {
  CTRL_ENTER("getDefaultWrPolicy");
  uint32_t status = getMFCdata();
  int mapped = status == 0 ? mapWritePolicy(mfcDefaults_->default_write_policy) : kUnmapped;
  return answerMapped(status, mapped, policy);
}

// Follows the same path as getDefaultWrPolicy with the read table: a stored 0 gives 2, a stored 1
// or 2 gives 0.
uint32_t AdapterDataVki::getDefaultRdPolicy(uint8_t *policy) {
  CTRL_ENTER("getDefaultRdPolicy");
  uint32_t status = getMFCdata();
  int mapped = status == 0 ? mapReadPolicy(mfcDefaults_->default_read_policy) : kUnmapped;
  return answerMapped(status, mapped, policy);
}

// Only a stored 0 or 1 is an answer; another value fails and leaves the output alone.
// getWrPolicyDefaultChng reads the same field directly and counts any value but 0 as set.
uint32_t AdapterDataVki::getDefaultWriteCacheBadBBU(uint8_t *value) {
  CTRL_ENTER("getDefaultWriteCacheBadBBU");
  uint32_t status = getMFCdata();
  int mapped = kUnmapped;
  // The status must be tested first: the && then keeps the record from being dereferenced after a
  // failed read.
  if (status == 0 && mfcDefaults_->cache_when_bbu_bad <= 1) {
    mapped = mfcDefaults_->cache_when_bbu_bad;
  }
  return answerMapped(status, mapped, value);
}

// The sense is turned round: a stored 1 gives code 0 (cached), and any other value, 2 included,
// gives code 1 (direct).
uint32_t AdapterDataVki::getDefaultCachePolicy(uint8_t *policy) {
  return answer("getDefaultCachePolicy", &AdapterDataVki::getMFCdata, mfcDefaults_, policy,
                [](const VX_MFC_DEFAULTS &m) { return m.cached_io == 1 ? 0 : 1; });
}

uint32_t AdapterDataVki::getDiskCertificationPolicy(uint8_t *policy) {
  return answer("getDiskCertificationPolicy", &AdapterDataVki::getMFCdata, mfcDefaults_, policy,
                [](const VX_MFC_DEFAULTS &m) { return m.uncertified_hdd_policy; });
}

// The answer comes from the vendor variant and not from the defaults record: variants 6, 7 and 9
// give 2, the others 0. As getOem keeps no copy, each call costs a request.
uint32_t AdapterDataVki::getDefaultDiskCachePolicy(uint8_t *policy) {
  CTRL_ENTER("getDefaultDiskCachePolicy");
  if (policy == nullptr) return kStatusFailure;
  uint32_t oem = 0;
  uint32_t status = getOem(&oem);
  if (status != 0) return status;
  *policy = (oem == 6 || oem == 7 || oem == 9) ? 2 : 0;
  CTRL_EXIT("getDefaultDiskCachePolicy");
  return 0;
}

// Joins the stored write policy w, the bad-battery setting c and the battery flag into one code. w
// = 0 gives 1. w = 1 gives 3 when c is set; with c = 0 it gives 0 if the battery flag is set and 1
// if not. Any other w gives 3, so a stored 5 is answered here while getDefaultWrPolicy fails on
// it.
uint32_t AdapterDataVki::getWrPolicyDefaultChng(uint8_t *policy) {
  CTRL_ENTER("getWrPolicyDefaultChng");
  if (policy == nullptr) return kStatusFailure;
  uint32_t status = getMFCdata();
  if (status != 0) return status;
  uint8_t battery = 0;
  // The battery flag is fetched for every stored policy, so a failure here ends the call even
  // where the flag would not have counted.
  status = getCtrlInfoBbu(&battery);
  if (status != 0) return status;
  uint8_t w = mfcDefaults_->default_write_policy;
  uint8_t c = mfcDefaults_->cache_when_bbu_bad;
  if (w == 0) {
    *policy = 1;
  } else if (w == 1) {
    *policy = c != 0 ? 3 : (battery != 0 ? 0 : 1);
  } else {
    *policy = 3;
  }
  CTRL_EXIT("getWrPolicyDefaultChng");
  return 0;
}

// The OEM record is read on every call; its first byte is the vendor variant.
uint32_t AdapterDataVki::getOem(uint32_t *oemType) {
  CTRL_ENTER("getOem");
  if (oemType == nullptr || !haveVkiProvider()) return kStatusFailure;
  VX_MFC_OEM oem = {};
  uint32_t status = sendDcmd(VX_DCMD_CTRL_OEM_GET, DpBuffer(oem), 0);
  // The output is written on success only. Callers that go on after a failure have to bring their
  // own value, as getMaxPdPerSpan does with 0.
  if (status == 0) {
    *oemType = oem.oem_type;
    CTRL_EXIT("getOem");
  }
  return status;
}

// The serial number of the manufacturing page, read within its 16 bytes: an unterminated
// serial does not run on into the dates and revision behind it.
uint32_t AdapterDataVki::getCtrlManfactureSno(char **serial, uint8_t page) {
  CTRL_ENTER("getCtrlManfactureSno");
  // The output is set to null right after this test, so a failed request or allocation leaves the
  // caller with null and not with a stale pointer.
  if (serial == nullptr) return kStatusFailure;
  *serial = nullptr;
  DcmdMailbox mailbox;
  // The page number travels in the first mailbox byte; the reply comes back in the separate record
  // below.
  mailbox.setByte(0, page);
  VX_MFC_MFG mfg = {};
  uint32_t status = sendDcmd(VX_DCMD_CTRL_MFC_MFG_GET, &mailbox, DpBuffer(mfg), 0);
  if (status == 0) {
    size_t length = strnlen(mfg.serial_no, sizeof mfg.serial_no);
    // One byte more than the text for the terminator: a serial that fills all 16 bytes takes 17.
    // The array passes to the caller, who has to release it with delete[].
    char *text = new (std::nothrow) char[length + 1];
    if (text == nullptr) return kStatusFailure;
    std::memcpy(text, mfg.serial_no, length);
    text[length] = '\0';
    *serial = text;
  }
  CTRL_EXIT("getCtrlManfactureSno");
  return status;
}

// Each use defines one getter: the name serves both as the method and, as text, as the first
// argument of answer, and the expression sees the BIOS record as b. A comma in an expression must
// stand inside parentheses, or the preprocessor takes it for another argument.
#define BIOS_GETTER(name, expression)                                                             \
  uint32_t AdapterDataVki::name(uint8_t *out) {                                                   \
    return answer(#name, &AdapterDataVki::getBIOSData, biosData_, out,                            \
                  [](const VX_BIOS_DATA &b) { return expression; });                              \
  }
// Several of these getters look at the one field continue_on_error. A value of 0 makes
// getbiosSOEStatus 1 and the other status getters of that field 0. A value of 2 makes
// getbiosBEStatus 1 and getbiosHCOEStatus 2; a value of 3 makes getbiosBEStatus 1 and
// getbiosHSMStatus 3. The last two answer with the mode number and not with 1, so test them
// against 0.
BIOS_GETTER(getBIOSBootMode, b.continue_on_error)
BIOS_GETTER(getbiosStatus, b.bios_disable == 0 ? 1 : 0)
BIOS_GETTER(getbiosBEStatus, b.continue_on_error != 0 ? 1 : 0)
// Stop-on-error mode: 1 when the BIOS stops on errors (the field 0), as the setter stores it
// (argument 1 gives the field 0) and as the boot section shows "Stop BIOS on Error".
BIOS_GETTER(getbiosSOEStatus, b.continue_on_error == 0 ? 1 : 0)
BIOS_GETTER(getbiosHCOEStatus, b.continue_on_error == 2 ? 2 : 0)
BIOS_GETTER(getbiosHSMStatus, b.continue_on_error == 3 ? 3 : 0)
BIOS_GETTER(getbiosABS, b.auto_select_boot_disabled != 0 ? 1 : 0)
BIOS_GETTER(getbiosDeviceExposure, b.device_exposure)
BIOS_GETTER(getbiosEKMStatus, b.ekm_boot_agent)
#undef BIOS_GETTER

uint32_t AdapterDataVki::getBootPdDevId(uint16_t *deviceId) {
  CTRL_ENTER("getBootPdDevId");
  if (deviceId == nullptr) return kStatusFailure;
  uint32_t status = getBIOSData();
  if (status != 0) return status;
  // A boot device that is not a physical drive is no error: the call succeeds with 0xFFFF, and the
  // caller has to test for that value before using the id.
  if (biosData_->boot_device_is_pd == 0) {
    *deviceId = 0xFFFF;
    return 0;
  }
  *deviceId = biosData_->boot_target_id;
  appLog(AppLogLevel::INFO, "AdapterDataVki::getBootPdDevId - PDDevId = %d", *deviceId);
  return 0;
}

uint32_t AdapterDataVki::getBootVdId(VdId **vdId) {
  CTRL_ENTER("getBootVdId");
  // The output becomes null straight after this test, so each later return but the last leaves it
  // null.
  if (vdId == nullptr) return kStatusFailure;
  *vdId = nullptr;
  uint32_t status = getBIOSData();
  if (status != 0) return status;
  // boot_target_id serves both kinds of boot device, so the flag must be looked at before the
  // number is taken for a virtual drive. A physical boot drive, or the id 0xFFFF, means no virtual
  // boot drive: status 0 with a null pointer, which callers must allow for.
  if (biosData_->boot_device_is_pd != 0 || biosData_->boot_target_id == 0xFFFF) {
    return 0;
  }
  // The new object passes to the caller, who has to free it.
  VdIdVki *id = new (std::nothrow) VdIdVki(0, biosData_->boot_target_id, 0xFFFF);
  if (id == nullptr) return kStatusFailure;
  *vdId = id;
  CTRL_EXIT_RC("getBootVdId", 0);
  return 0;
}

// Sends its own request on each call instead of using the BIOS record held for the getters above.
// The slot is written only when that request succeeds.
uint32_t AdapterDataVki::getPCISlotNumber(uint8_t *slot) {
  if (slot == nullptr) return kStatusFailure;
  VX_BIOS_INFO info = {};
  uint32_t status = sendDcmd(VX_DCMD_CTRL_BIOS_INFO_GET, DpBuffer(info), 0);
  if (status == 0) *slot = info.pci_slot;
  return status;
}
