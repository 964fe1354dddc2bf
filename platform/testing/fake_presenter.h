#pragma once
// A presenter system for tests.
#include <memory>

#include "platform/presenter.h"

namespace platform {

// Counts the live objects it made and fails the chosen set-up step.
class FakePresenterSystem : public PresenterSystem {
 public:
  enum class Step { None, Create, CooperativeLevel, Clipper, PrimarySurface, Surface };
  Step fail_at = Step::None;

  int live_presenters = 0;
  int live_clippers = 0;
  int live_surfaces = 0;  // primary and off-screen
  int created_presenters = 0;

  std::unique_ptr<Presenter> Create() override;
};

}  // namespace platform
