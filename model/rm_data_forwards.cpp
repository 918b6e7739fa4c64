#include "model/rm_data_forwards.h"

#include "access/controller.h"

namespace {

// The RmData of a manager that has none: every operation answers "not supported".
class NoRmData : public RmData {
 public:
  NoRmData() : RmData(nullptr) {}
#define NO_RM_DATA_BODY(state, result, name, params, args)                                        \
  result name params override {                                                                   \
    ignoreDataArgs args;                                                                          \
    return DataNotSupported<result>::value();                                                     \
  }
  RM_DATA_OPERATIONS(NO_RM_DATA_BODY)
#undef NO_RM_DATA_BODY
};

} // namespace

RmData::RmData(Controller *controller)
    : controller_(controller),
      controllerId_(controller != nullptr ? controller->getControllerId() : nullptr) {}

RmData *RmDataForwards::rmData() const {
  static NoRmData none;
  return data_ != nullptr ? data_ : &none;
}
