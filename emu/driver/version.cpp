// VX_DRIVER_CTRL_VERSION_GET: the miniport driver's version record, from the port's driver
// state: "driver" (the driver's name), "driver_version", and the operating system it runs on,
// "os_name" and "os_version". A port that names no version answers the family driver's
// release this machine ships.
#include <cstring>
#include <string>

#include "emu/registry.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_driver_info.h"

namespace emu {

namespace {

const char kShippedDriverVersion[] = "8.12.0.1044";
const char kShippedOsName[] = "Windows";
const char kShippedOsVersion[] = "10.0.17763";

// The text into its field, cut to leave the terminating zero.
template <size_t N>
void putText(char (&field)[N], const std::string &text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), text.size() < N - 1 ? text.size() : N - 1);
}

uint8_t driverVersion(DcmdExchange &x) {
  VX_DRV_VERSION_INFO info = {};
  putText(info.os_name, getString(x.port, "os_name", kShippedOsName));
  putText(info.os_version, getString(x.port, "os_version", kShippedOsVersion));
  putText(info.driver_name, getString(x.port, "driver", ""));
  putText(info.driver_version, getString(x.port, "driver_version", kShippedDriverVersion));
  return x.reply(&info, sizeof info);
}

const DriverCommandRegistration registration(VX_DRIVER_CTRL_VERSION_GET, driverVersion);

} // namespace

} // namespace emu
