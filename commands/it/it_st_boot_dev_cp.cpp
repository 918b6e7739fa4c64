// "korbcli /cx[/ex]/sx set bootdrive=on|off" on the library's adapters: the drive becomes (or
// stops being) the requested boot device of BIOS page 2, named by SAS address or by enclosure
// and slot as IOC page 8's device mapping mode says. The page is written to NVRAM: the adapter
// uses it from its next reset on.
#include <cstring>

#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/it/it_drive_cps.h"
#include "core/app_log.h"
#include "core/status.h"
#include "data/it/it_utils.h"
#include "dispatch/cp_registration.h"
#include "dispatch/processor_sets.h"
#include "wire/mpi/pages.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_IT, ITStBootDevCp);

namespace {

const char kReboot[] = "Please reboot the system for the changes to take effect.";
constexpr uint16_t kNoEnclosure = 0xFFFF;

template <typename T> T field(const uint8_t *page, size_t at) {
  T value{};
  std::memcpy(&value, page + at, sizeof value);
  return value;
}
template <typename T> void put(uint8_t *page, size_t at, T value) {
  std::memcpy(page + at, &value, sizeof value);
}

// (value >> (first - 1)) & (2^count - 1), the first bit counted from 1.
uint8_t getBitField(uint16_t value, uint8_t first, uint8_t count) {
  return static_cast<uint8_t>((value >> (first - 1)) & ((1u << count) - 1));
}

// One boot device entry of the page: its form, device (SAS address or enclosure logical id)
// and slot fields.
struct BootEntry {
  size_t form, device, slot;
};
const BootEntry kRequested = {offsetof(MPI_BIOS_PAGE2, reqBootDeviceForm),
                              offsetof(MPI_BIOS_PAGE2, reqBootDeviceId),
                              offsetof(MPI_BIOS_PAGE2, reqBootSlotNumber)};
const BootEntry kAlternate = {offsetof(MPI_BIOS_PAGE2, reqAltBootDeviceForm),
                              offsetof(MPI_BIOS_PAGE2, reqAltBootDeviceId),
                              offsetof(MPI_BIOS_PAGE2, reqAltBootSlotNumber)};

uint8_t formOf(const uint8_t *page, const BootEntry &e) {
  return page[e.form] & mpi_wire::kMpiBiosPage2FormMask;
}

// The alternate entry names the drive by SAS address (form 5), or by its enclosure's logical
// id and its slot together (form 6): the fields that name it are cleared; form 5 goes with
// them, form 6 stays.
bool withdrawAlternate(uint8_t *page, const VX_PD_INFO &drive) {
  const BootEntry &e = kAlternate;
  const uint8_t form = formOf(page, e);
  if (form == mpi_wire::kMpiBiosPage2FormSasWwid &&
      field<uint64_t>(page, e.device) == drive.sas_address[0]) {
    put<uint64_t>(page, e.device, 0);
    page[e.form] = mpi_wire::kMpiBiosPage2FormNoBootDevice;
    return true;
  }
  if (form == mpi_wire::kMpiBiosPage2FormEnclosureSlot &&
      field<uint64_t>(page, e.device) == drive.encl_logical_id &&
      field<uint16_t>(page, e.slot) == drive.slot_number) {
    put<uint64_t>(page, e.device, 0);
    put<uint16_t>(page, e.slot, 0);
    return true;
  }
  return false;
}

// The requested entry names the drive by SAS address (form 5) or by enclosure and slot (form
// 6; a drive in no enclosure by its slot alone): the fields that name it are cleared and the
// form goes. False, and nothing changed, when it names another drive.
bool withdrawRequested(uint8_t *page, const VX_PD_INFO &drive) {
  const BootEntry &e = kRequested;
  const uint8_t form = formOf(page, e);
  const bool inEnclosure = drive.encl_device_id != kNoEnclosure;
  if (form == mpi_wire::kMpiBiosPage2FormSasWwid &&
      field<uint64_t>(page, e.device) == drive.sas_address[0]) {
    put<uint64_t>(page, e.device, 0);
  } else if (form == mpi_wire::kMpiBiosPage2FormEnclosureSlot && inEnclosure &&
             field<uint64_t>(page, e.device) == drive.encl_logical_id &&
             field<uint16_t>(page, e.slot) == drive.slot_number) {
    put<uint64_t>(page, e.device, 0);
    put<uint16_t>(page, e.slot, 0);
  } else if (form == mpi_wire::kMpiBiosPage2FormEnclosureSlot && !inEnclosure &&
             field<uint16_t>(page, e.slot) == drive.slot_number) {
    put<uint16_t>(page, e.slot, 0);
  } else {
    return false;
  }
  page[e.form] = mpi_wire::kMpiBiosPage2FormNoBootDevice;
  return true;
}

}  // namespace

int32_t ITStBootDevCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering ITStBootDevCp::process");
  const KeyValueList options(*command);
  if (options.getCount(TOKEN_BOOTDRIVE) == 0) {
    return handleOuput(kStatusSignedFailure, "Un-supported command");
  }
  // A controller that is no library adapter has nothing to say here.
  kit::LibrarySession session;
  if (!session.open(*this, controller, command, {nullptr})) return session.ended();
  const uint32_t kind = session.type;
  const uint32_t ctrlId = session.ctrlId;
  ArrayList<unsigned short> ids(4);
  if (tlExtractDriveList(controller, command, &ids) != 0 || ids.getCount() == 0) {
    return kStatusSignedFailure;
  }
  appLog(AppLogLevel::EVERYTHING, "ITStBootDevCp::process - Drive count:%d", ids.getCount());
  if (ids.getCount() > 1) {
    return handleOuput(kStatusSignedFailure, "Only one drive can be set/unset as Boot Drive.");
  }
  VX_PD_INFO drive;
  if (ITUtils::getPdInfo(kind, ctrlId, ids.get(0), &drive) != 0) {
    return handleOuput(kStatusSignedFailure, "Failed to get PD Information");
  }
  if (drive.scsi_dev_type == VX_PD_DEVICE_TAPE) {
    return handleOuput(kStatusSignedFailure, "Tape devices cannot be set as boot drives.");
  }
  const std::string path = it_drive::drivePath(getCtrlId(), drive);
  const bool off = options.getCount(TOKEN_OFF) > 0;
  *operationName = off ? "Set Boot Drive off" : "Set Boot Drive";

  uint8_t page[sizeof(MPI_BIOS_PAGE2)] = {};
  int32_t status = ITUtils::getBiosPage2(kind, ctrlId, page);
  if (status != 0) {
    buildDriveStatusRow(path, "Unable to retrieve BIOS pages", static_cast<uint32_t>(status));
    handleOuput(status, "");
    return failureResult(status);
  }

  if (off) {
    if (!withdrawRequested(page, drive)) {
      buildDriveStatusRow(path, "Not a valid boot device.", static_cast<uint32_t>(kStatusSignedFailure));
      return handleOuput(kStatusSignedFailure, "");
    }
    status = ITDriveOps::setBiosPage2(kind, ctrlId, page);
    buildDriveStatusRow(path, status != 0 ? "Unable to set BIOS pages." : "",
                        static_cast<uint32_t>(status));
    handleOuput(status, kReboot);
    return status != 0 ? failureResult(status) : 0;
  }

  // The mapping mode first: a mode that names neither form changes nothing.
  uint8_t ioc8[sizeof(MPI_IOC_PAGE8)] = {};
  status = ITUtils::getIocPage8(kind, ctrlId, ioc8);
  if (status != 0) {
    buildDriveStatusRow(path, "Cannot retreive IOC Page 8.", static_cast<uint32_t>(status));
    handleOuput(status, "");
    return failureResult(status);
  }
  const uint8_t mapping = getBitField(field<uint16_t>(ioc8, offsetof(MPI_IOC_PAGE8, flags)),
                                      kMpiIoc8MappingModeShift + 1, 3);
  if (mapping != kMpiIoc8MappingSasAddress && mapping != kMpiIoc8MappingEnclosureSlot) {
    buildDriveStatusRow(path, "Unsupported device mapping mode.",
                        static_cast<uint32_t>(kStatusSignedFailure));
    return handleOuput(kStatusSignedFailure, "");
  }
  // The drive stops being the alternate boot device, then becomes the requested one: one
  // write, so that a failure leaves the page as it was.
  withdrawAlternate(page, drive);
  if (mapping == kMpiIoc8MappingSasAddress) {
    page[kRequested.form] = mpi_wire::kMpiBiosPage2FormSasWwid;
    put<uint64_t>(page, kRequested.device, drive.sas_address[0]);
  } else {
    page[kRequested.form] = mpi_wire::kMpiBiosPage2FormEnclosureSlot;
    put<uint64_t>(page, kRequested.device, drive.encl_logical_id);
    put<uint16_t>(page, kRequested.slot, drive.slot_number);
  }
  status = ITDriveOps::setBiosPage2(kind, ctrlId, page);
  if (status != 0) {
    buildDriveStatusRow(path, "Error setting boot device.", static_cast<uint32_t>(status));
    handleOuput(status, "");
    return failureResult(status);
  }
  return handleOuput(0, kReboot);
}
