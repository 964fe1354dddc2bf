#pragma once
// Firing a hook (a std::function member that an owner fills in).
#include <type_traits>
#include <utility>

namespace platform {

// Calls a copy of the hook: a handler may clear or replace its own hook (the shell's end
// handler does), and calling the stored function directly would destroy it while it runs.
// An empty hook does nothing and answers a value-initialised result (0, false, null).
template <class Hook, class... Args>
auto fire_hook(Hook hook, Args&&... args) {
  using Result = decltype(hook(std::forward<Args>(args)...));
  if constexpr (std::is_void_v<Result>) {
    if (hook) hook(std::forward<Args>(args)...);
  } else {
    return hook ? hook(std::forward<Args>(args)...) : Result{};
  }
}

}  // namespace platform
