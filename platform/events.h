// The adapters' driver event notifications. Windows subscribes through WMI to the driver's
// event class in the WMI namespace of the storage drivers; the host build watches the
// emulator's driver event rings. Either way a notification only says that some adapter's
// driver recorded new events: the caller reads them from the driver itself.
#pragma once

#include <cstdint>

namespace platform {

// The step of a subscription that failed, with the system's result code of that step.
enum class EventSubscribeStep : uint8_t {
  None,
  Sink,         // the notification sink could not be made
  Locator,      // the WMI locator could not be created
  Context,      // the call context (64-bit providers) could not be created
  ContextValue, // a value of that context could not be set
  Connect,      // the namespace could not be reached
  Security,     // the proxy security could not be set
  Query,        // the notification query was refused
};

struct EventSubscribeResult {
  EventSubscribeStep failed = EventSubscribeStep::None;
  int32_t code = 0;       // the HRESULT (or error) of the failed step
  uint32_t lastError = 0; // the thread's last system error after the failed step
};

using EventSubscription = void *;

// Starts the notifications: notify(arg) runs on a thread of the platform's each time new
// driver events may be there, never two at once for one subscription. nativeArch64 asks for
// the 64-bit providers on a 64-bit system. Null with *result naming the failed step.
EventSubscription subscribeDriverEvents(bool nativeArch64, void (*notify)(void *), void *arg,
                                        EventSubscribeResult *result);

// Stops the notifications and releases the subscription: when it returns, no notify runs or
// will run. 0, or the result code of the cancel (the subscription is released anyway).
int32_t cancelDriverEvents(EventSubscription subscription);

} // namespace platform
