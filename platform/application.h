#pragma once
// The application object: the program's one event loop, with an idle event that drives
// the frames, and the activation events of the program as a whole (the program's own
// message boxes taking the focus do not count as a deactivation).
//
// The idle event comes when no event waits. A handler that sets done asks for no further
// idle event until the next event has been handled; one that leaves done false gets the
// next idle event at once, or after the wait it asked for with WaitBeforeNextIdle, while
// events keep being handled meanwhile. No idle event comes while a message box is open.
// The GTK loop lives in platform/gtk_shell.h; tests use platform/testing/fake_application.h.
#include <cstdint>
#include <exception>
#include <functional>

namespace platform {

class Application {
 public:
  virtual ~Application() = default;

  std::function<void(bool& done)> OnIdle;
  std::function<void()> OnActivate;
  std::function<void()> OnDeactivate;

  // Runs the loop until Terminate.
  virtual void Run() = 0;
  // The loop ends once the running handler returns; an idle event no longer comes.
  virtual void Terminate() = 0;
  virtual bool Terminated() const = 0;
  // From the idle handler: the next idle event comes no sooner than ms from now.
  virtual void WaitBeforeNextIdle(uint32_t ms) = 0;
};

// The exception box: an exception that escaped a handler, shown in an OK box with the
// application title as caption. The loop goes on.
void show_exception(const std::exception& e);
void show_unknown_exception();

// Runs f and shows any exception it throws, so that none crosses a C callback.
template <class F>
void run_guarded(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    show_exception(e);
  } catch (...) {
    show_unknown_exception();
  }
}

}  // namespace platform
