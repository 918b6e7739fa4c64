// Counts the requests the library sends to the host's disks, by disk path, while it lives:
// it stands between the library and its device seam.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/device.h"
#include "tarnlib/os_seam.h"

namespace test_support {

class HostDiskRequests {
 public:
  HostDiskRequests() : outer_(&tarnlib::deviceSeam()), inner_(*outer_) {
    watching() = this;
    seam_ = inner_;
    seam_.open = [](const char *path, uint32_t share) {
      const platform::DeviceHandle h = watching()->inner_.open(path, share);
      if (std::string(path).find("PhysicalDrive") != std::string::npos) watching()->paths_[h] = path;
      return h;
    };
    seam_.close = [](platform::DeviceHandle h) {
      watching()->paths_.erase(h);  // a handle the system hands out again may be another device's
      watching()->inner_.close(h);
    };
    seam_.control = [](platform::DeviceHandle h, uint32_t code, const void *in, uint32_t inSize, void *out,
                       uint32_t outSize, uint32_t *returned) {
      const auto it = watching()->paths_.find(h);
      if (it != watching()->paths_.end()) ++watching()->asked[it->second];
      return watching()->inner_.control(h, code, in, inSize, out, outSize, returned);
    };
    tarnlib::setDeviceSeam(&seam_);
  }
  ~HostDiskRequests() {
    tarnlib::setDeviceSeam(outer_);
    watching() = nullptr;
  }
  int total() const {
    int n = 0;
    for (const auto &a : asked) n += a.second;
    return n;
  }
  std::map<std::string, int> asked;

 private:
  static HostDiskRequests *&watching() {
    static HostDiskRequests *w = nullptr;
    return w;
  }
  const tarnlib::DeviceSeam *outer_;  // the seam in place before, put back after
  tarnlib::DeviceSeam inner_;
  tarnlib::DeviceSeam seam_;
  std::map<platform::DeviceHandle, std::string> paths_;
};

}  // namespace test_support
