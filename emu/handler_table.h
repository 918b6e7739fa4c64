// The table behind each static registration of handlers: a key registered twice stops the
// program at start-up, naming the key.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

namespace emu {

template <class Key, class Handler> class HandlerTable {
 public:
  explicit HandlerTable(const char *what, const char *(*nameOf)(uint32_t) = nullptr)
      : what_(what), nameOf_(nameOf) {}
  void add(Key key, Handler handler) {
    if (!map_.emplace(key, handler).second) {
      const char *name = nameOf_ != nullptr ? nameOf_(static_cast<uint32_t>(key)) : nullptr;
      std::fprintf(stderr, "emulator: %s 0x%llX%s%s registered twice\n", what_,
                   static_cast<unsigned long long>(key), name != nullptr ? " " : "",
                   name != nullptr ? name : "");
      std::abort();
    }
  }
  Handler find(Key key) const {
    auto it = map_.find(key);
    return it == map_.end() ? nullptr : it->second;
  }

 private:
  const char *what_;
  const char *(*nameOf_)(uint32_t);
  std::unordered_map<Key, Handler> map_;
};

} // namespace emu
