// The firmware status texts, one row per code; a code has at most one row.
#include "dispatch/fw_status_texts.h"

#include <cstring>

#include "core/app_log.h"
#include "core/run_flags.h"
#include "dispatch/cp_controller.h"
#include "dispatch/root_cp.h"

namespace {

const FwStatusText kStandardTexts[] = {
    {0x01, "command is not supported"},
    {0x02, "command invalid "},
    {0x03, "invalid arguments "},
    {0x04, "check the configuration and retry"},
    {0x05, "cannot be terminated "},
    {0x06, "pre boot application not found "},
    {0x07, "pre boot application in use"},
    {0x08, "pre boot application not initialized"},
    {0x09, "array index not valid"},
    {0x0A, "error adding physical disk"},
    {0x0B, "resources already in use"},
    {0x0C, "device does not exist"},
    {0x0D, "disk doesn't have enough capacity"},
    {0x0E, "not enough flash memory"},
    {0x0F, "Flash in use"},
    {0x10, "flash error"},
    {0x11, "image corrupted"},
    {0x12, "image received is incomplete"},
    {0x13, "command sequence incorrect or previous operation terminated"},
    {0x14, "flash operation not in progress"},
    {0x15, "controller cache could not be flushed"},
    {0x16, "Pre boot application not found"},
    {0x17, "consistency check/BGI is in progress"},
    {0x18, "initialization is in progress"},
    {0x19, "specified block is beyond the capacity"},
    {0x1A, "reached maximum supported virtual disks"},
    {0x1B, "the virtual disk not in optimal state"},
    {0x1C, "rebuild in progress"},
    {0x1D, "reconstruction in progress"},
    {0x1E, "operation not possible for current RAID level"},
    {0x1F, "cannot support additional hot spares"},
    {0x20, "Memory unavailable"},
    {0x21, "Manufacturing data write error"},
    {0x22, "hardware component not present"},
    {0x23, "object does not exist"},
    {0x24, "device not part of enclosure"},
    {0x25, "physical disk clear in progress"},
    {0x26, "physical disk does not have appropriate attributes"},
    {0x27, "Patrol Read operation is disabled"},
    {0x28, "specified position in disk group not valid"},
    {0x29, ""},
    {0x2A, ""},
    {0x2B, ""},
    {0x2C, ""},
    {0x2D, "device busy or unexpected error occurred"},
    {0x2E, "requested I/O operation failed"},
    {0x2F, "resource already in use"},
    {0x30, "controller shut down command not successful"},
    {0x31, "controller real time is not set"},
    {0x32, "device state doesn't support requested command"},
    {0x33, "virtual disk offline"},
    {0x34, ""},
    {0x35, ""},
    {0x36, ""},
    {0x37, "hardware error (I2C)"},
    {0x38, "hardware error (PCI)"},
    {0x39, "diagnostic test failed"},
    {0x3A, "controller firmware in boot message pending state"},
    {0x3B, "Incomplete foreign configuration"},
    {0x3C, ""},
    {0x3D, "command not supported"},
    {0x3E, "Consistency check disabled"},
    {0x3F, "copyback operation in progress"},
    {0x40, ""},
    {0x41, "Microcode update operation failed"},
    {0x42, "physical disk security feature not enabled"},
    {0x43, "controller already has a securitykey/passphrase"},
    {0x44, "The securitykey/passphrase backup not supported"},
    {0x45, "Verification of securitykey/passphrase backup not supported"},
    {0x46, "specified securitykey/passphrase is not valid"},
    {0x47, "re-key not allowed, device must secured first"},
    {0x48, "Securitykey/Passphrase is not valid, authentication failed"},
    {0x49, "Backup securitykey/passphrase from escrow cannot be used"},
    {0x4A, "passphrase must be backed-up"},
    {0x4B, "secure virtual disk present"},
    {0x4C, "secure virtual disk is not permitted"},
    {0x4D, "Cryptographic erase not allowed on this physical disk"},
    {0x4E, "The physical drive's security properties are not valid for the requested operation"},
    {0x4F, "virtual disk security type not supported"},
    {0x50, "FDE and non-FDE mix not allowed in disk group"},
    {0x51, "Cannot mix secure and non secured virtual disk in disk group"},
    {0x52, "The securitykey/passphrase is not allowed"},
    {0x53, ""},
    {0x54, "controller has data in cache for offline or missing virtual disks"},
    {0x55, "power state update operation in progress"},
    {0x56, "another power state update operation is in progress"},
    {0x57, "physical disks are not in the expected power state"},
    {0x58, "no physical disk(s) available to execute a patrol read operation"},
    {0x59, "To complete the requested operation, please reset the controller."},
    {0x5A, "No EKM boot agent detected"},
    {0x5F, "Max configurable PDs is reached. This operation is not possible."},
    {0x60, "IO metrics are not being collected"},
    {0x61, "AEC capture need to be stopped before proceeding"},
    {0x62, "Unsupported level of protection information"},
    {0x63, "PDs in LD have incompatible EEDP types"},
    {0x64, "protection information is not enabled"},
    {0x65, "PDs in LD have different block sizes"},
    {0x66, "LD Cached data is present on a (this) SSCD"},
    {0x67, "Config sequence number mismatch"},
    {0x68, "Flash image is not supported"},
    {0x69, "Controller cannot be online-reset"},
    {0x6A, "Controller is booted to safe mode. Command is not supported in this mode"},
    {0x6B, "SSC memory is unvailable to complete the operation"},
    {0x6C, "Peer node is incompatible"},
    {0x6D, "A Dedicated Hot Spare can only be assigned to drive groups that possess a common VD."},
    {0x6E, "Signed component is not part of the image"},
    {0x6F, "Authentication failure of the signed firmware image"},
    {0x70, "FLASHing was ok, but FW restart is not required, as no change in FW."},
    {0x71, "FW is running in restricted mode"},
    {0x72, "Exceed number of entries"},
    {0x73, "Subsequent flush can't start because previous flush is active"},
    {0x74, "Status ok and reboot is required to take effect"},
    {0x75, "Operation can't perform due to background operation in progress"},
    {0x76, "Operation is not possible"},
    {0x77, "FW update is in progress on the peer node"},
    {0x78, "Hidden policy not set for all virtual disks in Drive Group containing this LD"},
    {0x79, " Indicates that there are one or more secure system drives in the system"},
    {0x7A, " Selected virtual disk is a boot device "},
    {0x7B, "Maximum transportable disk group count reached"},
    {0x7C, "DHSP is associated with more than one disk group"},
    {0x7D, "Operation not possible as the disk group or virtual drive is in transport ready state"},
    {0x7E, "IO request encountered a SCSI DATA UNDERRUN"},
    {0x7F, "FW Flash not allowed in the current mode"},
    {0x80, "Operation not possible as the device is in transport ready state"},
    {0x81, "Operation not possible as the disk group or virtual drive is in transport ready state"},
    {0x82, "Operation not possible as the disk group or virtual drive is not in transport ready state"},
    {0x83, "Operation not possible since the PD in removal ready state"},
    {0x84, "Status ok but host reboot is required for changes to take effect"},
    {0x85, "Microcode update is pending on the device"},
    {0x86, "Microcode update is in progress on the device"},
    {0x87, "Mismatch between the drive type and the erase option"},
    {0x88, "Operation not allowed, Auto Configurations exists. "},
    {0x89, "Operation not allowed, Secure devices exists "},
    {0x8A, "Operation not possible because host FRU data is invalid"},
    {0x8B, "Operation not possible because controller FRU data is invalid"},
    {0x8C, "Requested image not found"},
    {0x8D, "Error reported with NVCache"},
    {0x8E, "Requested LD size is less than minimum virtual disk size"},
    {0x8F, "Requested drive count is invalid for this raid level"},
    {0x90, "OEM specific backplane authentication failure"},
    {0x91, "OEM specific backplane not found"},
    {0x92, "Flashing image is not possible because downloaded and running firmware on the controller are same"},
    {0x93, "Unmap is not supported on the device or controller"},
    {0x94, "Device doesn't support the sanitize type thats specified"},
    {0x95, "There is no valid snap dump available"},
    {0x96, "Snapdump feature is not enabled"},
    {0x97, "Virtual disk/device does not support the requested policy"},
    {0x98, "Requested operation cannot be performed because of existing configuration"},
    {0x99, "Status ok but shutdown is required for the changes to take effect"},
    {0x9A, "Drive cannot participate in RAID Configuration"},
    {0x9B, "Secure boot needs another key slot and the efuse is full"},
    {0x9C, "Clear snapdump is required before proceeding"},
    {0x9D, "Operation not possible since one or more non unmap drives are used"},
    {0x9E, "Flashing this firmware image will disable firmware device re-ordering"},
    {0x9F, "New firmware download is not allowed due to a Secure Boot pending key change"},
};

// The alternate wording differs from the standard one in these rows only; it has no rows
// past kAlternateLastCode.
const uint32_t kAlternateLastCode = 0x96;
const FwStatusText kAlternateWording[] = {
    {0x09, "span index not valid"},
    {0x0A, "error adding physical drive"},
    {0x0D, "drive doesn't have enough capacity"},
    {0x1A, "reached maximum supported Logical drives"},
    {0x1B, "the Logical drive not in optimal state"},
    {0x1D, "Transformation in progress"},
    {0x24, "device not part of Box"},
    {0x25, "physical drive clear in progress"},
    {0x26, "physical drive does not have appropriate attributes"},
    {0x28, "specified position in Array not valid"},
    {0x33, "Logical drive offline"},
    {0x42, "physical drive security feature not enabled"},
    {0x43, "controller already has a passphrase"},
    {0x44, "The passphrase backup not supported"},
    {0x45, "Verification of passphrase backup not supported"},
    {0x46, "specified passphrase is not valid"},
    {0x48, "Passphrase is not valid, authentication failed"},
    {0x49, "backup passphrase from escrow cannot be used"},
    {0x4B, "secure Logical drive present"},
    {0x4C, "secure Logical drive is not permitted"},
    {0x4D, "Instant secure erase not allowed on this physical drive"},
    {0x4E, "Security properties of drive not valid"},
    {0x4F, "Logical drive security type not supported"},
    {0x50, "FDE and non-FDE mix not allowed in drive Array"},
    {0x51, "Cannot mix secure and non secured Logical drive in Array"},
    {0x52, "The passphrase is not allowed"},
    {0x54, "controller has data in cache for offline or missing Logical drives"},
    {0x57, "physical drives are not in the expected power state"},
    {0x58, "no physical drive(s) available to execute a patrol read operation"},
    {0x59, "please reboot the system before retry"},
    {0x62, "Unsupported level of Integrity information"},
    {0x64, "Integrity information is not enabled"},
    {0x6D, "A Dedicated Hot Spare can only be assigned to Array that possess a common VD."},
    {0x78, "Hidden policy not set for all Logical drives in Array containing this LD"},
    {0x7A, " Selected Logical drive is a boot device "},
    {0x7B, "Maximum transportable Array count reached"},
    {0x7C, "DHSP is associated with more than one Array"},
    {0x7D, "Operation not possible as the Array or Logical drive is in transport ready state"},
    {0x81, "Operation not possible as the Array or Logical drive is in transport ready state"},
    {0x82, "Operation not possible as the Array or Logical drive is not in transport ready state"},
    {0x8E, "Requested LD size is less than MINIMUM SIZE LIMIT"},
    {0x90, "OEM specific backplane authentication failure \n"},
    {0x94, "Device doesn't support the Sanitize type"},
};

template <size_t N>
const char *findIn(const FwStatusText (&rows)[N], uint32_t code) {
  for (const FwStatusText &row : rows) {
    if (row.code == code) return row.text;
  }
  return nullptr;
}

}  // namespace

const char *findFwStatusText(uint32_t code, bool alternate) {
  if (alternate) {
    if (code > kAlternateLastCode) return nullptr;
    const char *text = findIn(kAlternateWording, code);
    if (text != nullptr) return text;
  }
  return findIn(kStandardTexts, code);
}

namespace {

bool isValidFwStatus(int64_t code) { return code >= 1 && code <= 254; }

}  // namespace

std::string VWCliRootCp::getfwerrordescription(int32_t code) {
  if (!altTerminology) {
    appLog(AppLogLevel::INFO, "Entering VWCliRootCp::getfwerrordescription error=%d", code);
  }
  if (!isValidFwStatus(code)) return std::string();
  const char *text = findFwStatusText(static_cast<uint32_t>(code), altTerminology);
  return text != nullptr ? std::string(text) : std::string();
}

void VWCliRootCp::getFWErrorMsg(uint32_t code, char *buffer) {
  appLog(AppLogLevel::INFO, "Entering VWCliRootCp::getFWErrorMsg statCode=%d",
         static_cast<int32_t>(code));
  if (buffer == nullptr) return;
  if (!isValidFwStatus(code)) {
    std::strcpy(buffer, "-");
    return;
  }
  const char *text = findFwStatusText(code, altTerminology);
  if (text != nullptr) std::strcpy(buffer, text);
}
