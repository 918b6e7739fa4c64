// A transport that carries requests of some request types to a controller and back.
#pragma once

#include <cstdint>

class DpParams;

class DataProvider {
 public:
  // Sends the request; answers its status (0 success, a firmware or transport status).
  virtual uint32_t process(DpParams *request) = 0;
  // True when this transport carries requests of the type (DpType).
  virtual bool isSupported(uint32_t type) = 0;
  virtual ~DataProvider();
};
