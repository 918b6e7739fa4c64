// The driver event notifications on Windows: an asynchronous WMI notification query of the
// storage driver's event class, whose sink's Indicate is the wake-up. Only the few COM
// interfaces and methods used are declared here, each in its slot.
#include "platform/events.h"

#include <windows.h>

#include <oleauto.h>

#include <atomic>
#include <new>

namespace platform {

namespace {

struct WbemClassObject;
struct WbemContext;
struct WbemServices;
struct WbemObjectSink;

// The methods before the ones used only hold their slots.
struct WbemLocator : IUnknown {
  // Index 3 in the method table, right after the three methods of IUnknown. The caller owns the
  // reference written to *services.
  virtual HRESULT STDMETHODCALLTYPE ConnectServer(BSTR resource, BSTR user, BSTR password, BSTR locale,
                                                  long securityFlags, BSTR authority, WbemContext *context,
                                                  WbemServices **services) = 0;
};

// Slots count from zero and IUnknown fills 0 to 2, so slot03 to slot07 put SetValue at index 8.
// Removing or reordering a line would send the call to another method.
struct WbemContext : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE slot03() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot04() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot05() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot06() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot07() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetValue(LPCWSTR name, long flags, VARIANT *value) = 0;
};

// CancelAsyncCall has to stay at index 4 and ExecNotificationQueryAsync at index 23, right after
// slot22.
struct WbemServices : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE slot03() = 0;
  virtual HRESULT STDMETHODCALLTYPE CancelAsyncCall(WbemObjectSink *sink) = 0;
  virtual HRESULT STDMETHODCALLTYPE slot05() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot06() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot07() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot08() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot09() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot10() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot11() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot12() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot13() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot14() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot15() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot16() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot17() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot18() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot19() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot20() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot21() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot22() = 0;
  virtual HRESULT STDMETHODCALLTYPE ExecNotificationQueryAsync(BSTR language, BSTR query, long flags,
                                                               WbemContext *context, WbemObjectSink *sink) = 0;
};

struct WbemObjectSink : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Indicate(long count, WbemClassObject **objects) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetStatus(long flags, HRESULT result, BSTR param, WbemClassObject *object) = 0;
};

const CLSID kClsidWbemLocator = {0x4590f811, 0x1d3a, 0x11d0, {0x89, 0x1f, 0x00, 0xaa, 0x00, 0x4b, 0x2e, 0x24}};
const IID kIidWbemLocator = {0xdc12a687, 0x737f, 0x11cf, {0x88, 0x4d, 0x00, 0xaa, 0x00, 0x4b, 0x2e, 0x24}};
const CLSID kClsidWbemContext = {0x674b6698, 0xee92, 0x11d0, {0xad, 0x71, 0x00, 0xc0, 0x4f, 0xd8, 0xfd, 0xff}};
const IID kIidWbemContext = {0x44aca674, 0xe8fc, 0x11d0, {0xa0, 0x7c, 0x00, 0xc0, 0x4f, 0xb6, 0x88, 0x20}};
const IID kIidWbemObjectSink = {0x7c857801, 0x7381, 0x11cf, {0x88, 0x4d, 0x00, 0xaa, 0x00, 0x4b, 0x2e, 0x24}};

// The sink: its Indicate only wakes the caller. It is freed when its last reference goes.
class EventSink final : public WbemObjectSink {
 public:
  // The new sink carries one reference, the creator's, which release() gives back; COM adds its
  // own while it holds the sink.
  EventSink(void (*notify)(void *), void *arg) : notify_(notify), arg_(arg) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override {
    if (out == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, kIidWbemObjectSink)) {
      AddRef();
      *out = this;
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local because no member may be read once the object has deleted
    // itself.
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE Indicate(long, WbemClassObject **) override {
    // Counted before stopped_ is tested. In the other order stop() could find inside_ at 0 and
    // return while this call, already past the test, goes on to notify.
    ++inside_;
    if (!stopped_.load()) {
      // Notifications of one subscription never overlap.
      while (busy_.exchange(true)) Sleep(1);
      // Tested again because stop() may have been called while this thread waited for its turn.
      if (!stopped_.load()) notify_(arg_);
      busy_.store(false);
    }
    --inside_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetStatus(long, HRESULT, BSTR, WbemClassObject *) override { return S_OK; }

  // No Indicate runs after it returns.
  void stop() {
    // New calls are turned away first, then those already counted are waited for. A notify
    // callback must therefore not cancel its own subscription: its own call keeps inside_ above 0
    // and the wait would never end.
    stopped_.store(true);
    while (inside_.load() != 0) Sleep(1);
  }

 private:
  // Private, so a sink can only live on the heap and end through Release.
  ~EventSink() = default;

  std::atomic<ULONG> references_{1};
  std::atomic<bool> stopped_{false};
  std::atomic<int> inside_{0};
  std::atomic<bool> busy_{false};
  void (*notify_)(void *);
  void *arg_;
};

// Owns one reference for each pointer that is not null. The pointers are filled as subscribing
// advances, so a half-built subscription can be released too.
struct Subscription {
  WbemLocator *locator = nullptr;
  WbemServices *services = nullptr;
  EventSink *sink = nullptr;
};

void release(Subscription *s) {
  if (s->sink != nullptr) s->sink->Release();
  if (s->services != nullptr) s->services->Release();
  if (s->locator != nullptr) s->locator->Release();
  delete s;
}

// Common exit of every failing step once the Subscription exists: it records the step and its
// code, frees what was built so far and gives the null for the caller to return. The last error is
// read before release(), whose calls could change it.
EventSubscription failed(Subscription *s, EventSubscribeResult *result, EventSubscribeStep step, HRESULT hr) {
  result->failed = step;
  result->code = hr;
  result->lastError = GetLastError();
  release(s);
  return nullptr;
}

// The context that asks for the 64-bit providers; null with *hr on failure.
WbemContext *providerContext(HRESULT *hr, EventSubscribeStep *step) {
  WbemContext *context = nullptr;
  *hr = CoCreateInstance(kClsidWbemContext, nullptr, CLSCTX_INPROC_SERVER, kIidWbemContext,
                         reinterpret_cast<void **>(&context));
  if (FAILED(*hr)) {
    *step = EventSubscribeStep::Context;
    return nullptr;
  }
  // First value: 64 as a 32-bit integer, the wanted provider architecture.
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_I4;
  value.lVal = 64;
  *hr = context->SetValue(L"__ProviderArchitecture", 0, &value);
  if (SUCCEEDED(*hr)) {
    // Second value: makes the architecture a requirement, so the connection fails rather than
    // falling back to a provider of the other width. The first value was a plain integer, so
    // nothing needs freeing before the variant is reused.
    VariantInit(&value);
    value.vt = VT_BOOL;
    value.boolVal = VARIANT_TRUE;
    *hr = context->SetValue(L"__RequiredArchitecture", 0, &value);
  }
  if (FAILED(*hr)) {
    context->Release();
    *step = EventSubscribeStep::ContextValue;
    return nullptr;
  }
  return context;
}

} // namespace

// Builds the sink, connects to the WMI namespace, secures the proxy and starts the query, in that
// order; a failure at any step undoes the earlier ones and returns null with the step in *result.
// COM must already be initialized on the calling thread. A subscription that is returned belongs
// to the caller and ends in cancelDriverEvents; arg has to stay valid until that returns.
EventSubscription subscribeDriverEvents(bool nativeArch64, void (*notify)(void *), void *arg,
                                        EventSubscribeResult *result) {
  *result = EventSubscribeResult();
  auto *s = new (std::nothrow) Subscription();
  // Handled here and not by failed(), which needs a Subscription to release.
  if (s == nullptr) {
    result->failed = EventSubscribeStep::Sink;
    return nullptr;
  }
  s->sink = new (std::nothrow) EventSink(notify, arg);
  if (s->sink == nullptr) return failed(s, result, EventSubscribeStep::Sink, E_OUTOFMEMORY);
  HRESULT hr = CoCreateInstance(kClsidWbemLocator, nullptr, CLSCTX_INPROC_SERVER, kIidWbemLocator,
                                reinterpret_cast<void **>(&s->locator));
  if (FAILED(hr)) return failed(s, result, EventSubscribeStep::Locator, hr);
  WbemContext *context = nullptr;
  // Without nativeArch64 the context stays null and WMI picks the provider that suits the process.
  if (nativeArch64) {
    EventSubscribeStep step = EventSubscribeStep::None;
    context = providerContext(&hr, &step);
    if (context == nullptr) return failed(s, result, step, hr);
  }
  // COM takes BSTRs, which carry a length before the text, so a plain wide literal would not do.
  BSTR space = SysAllocString(L"\\\\.\\ROOT\\WMI");
  hr = s->locator->ConnectServer(space, nullptr, nullptr, nullptr, 0, nullptr, context, &s->services);
  SysFreeString(space);
  // Needed only for the connection, so it is released before the result is checked, on success and
  // failure alike.
  if (context != nullptr) context->Release();
  if (FAILED(hr)) return failed(s, result, EventSubscribeStep::Connect, hr);
  // Sets the security of calls made through this proxy, so it has to come before the query:
  // traffic is encrypted, and the service may act as the calling user.
  hr = CoSetProxyBlanket(s->services, RPC_C_AUTHN_DEFAULT, RPC_C_AUTHZ_DEFAULT, nullptr,
                         RPC_C_AUTHN_LEVEL_PKT_PRIVACY, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_DEFAULT);
  if (FAILED(hr)) return failed(s, result, EventSubscribeStep::Security, hr);
  BSTR language = SysAllocString(L"WQL");
  BSTR query = SysAllocString(L"select * from EVENT_DATA_IR");
  // Returns without waiting for events. They arrive on COM's threads, so notify can run before the
  // caller has received the subscription.
  hr = s->services->ExecNotificationQueryAsync(language, query, 0, nullptr, s->sink);
  SysFreeString(language);
  SysFreeString(query);
  if (FAILED(hr)) return failed(s, result, EventSubscribeStep::Query, hr);
  return s;
}

// Returns the code of the cancellation, or 0 for a null subscription. Even when cancelling fails,
// the sink is stopped and everything released, so the subscription must not be used again.
int32_t cancelDriverEvents(EventSubscription subscription) {
  auto *s = static_cast<Subscription *>(subscription);
  if (s == nullptr) return 0;
  const HRESULT hr = s->services->CancelAsyncCall(s->sink);
  // Has to come before release(): once it returns no notify is running or will start, and the
  // caller may free its argument.
  s->sink->stop();
  release(s);
  return hr;
}

} // namespace platform
