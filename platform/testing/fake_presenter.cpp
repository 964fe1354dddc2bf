/*
 * Builds software presenters that tally their live objects and fail one chosen step. Create hands
 * the system to the presenter, which passes references to the system's counters on to the clippers
 * and surfaces it makes. Constructors count up and destructors count down, so the system must
 * outlive them all. fail_at is read at each call, so a test can change it midway.
 */
#include "platform/testing/fake_presenter.h"

#include <utility>

namespace platform {

namespace {

using Step = FakePresenterSystem::Step;

template <class Base>
class Counted : public Base {
 public:
  template <class... A>
  Counted(int& live, A&&... args) : Base(std::forward<A>(args)...), live_(live) {
    // Runs after Base is built, so a base constructor that throws leaves the count unchanged.
    ++live_;
  }
  ~Counted() override { --live_; }

 private:
  int& live_;
};

class CountedClipper : public PresentClipper {
 public:
  explicit CountedClipper(int& live) : live_(live) { ++live_; }
  ~CountedClipper() override { --live_; }

 private:
  int& live_;
};

class FakePresenter : public SoftwarePresenter {
 public:
  explicit FakePresenter(FakePresenterSystem& sys) : sys_(sys) { ++sys_.live_presenters; }
  ~FakePresenter() override { --sys_.live_presenters; }

  bool SetCooperativeLevel(PresentWindow* window) override {
    if (sys_.fail_at == Step::CooperativeLevel) return false;
    return SoftwarePresenter::SetCooperativeLevel(window);
  }
  std::unique_ptr<PresentClipper> CreateClipper() override {
    if (sys_.fail_at == Step::Clipper) return nullptr;
    return std::make_unique<CountedClipper>(sys_.live_clippers);
  }
  std::unique_ptr<PresentSurface> CreatePrimarySurface() override {
    // Without a window there is no client area to size the surface from; an empty area, such as 0
    // x 48, also yields null.
    if (sys_.fail_at == Step::PrimarySurface || !window_) return nullptr;
    int32_t w = 0, h = 0;
    window_->ClientSize(w, h);
    if (w <= 0 || h <= 0) return nullptr;
    return std::make_unique<Counted<PrimarySurface>>(sys_.live_surfaces, window_, w, h);
  }
  std::unique_ptr<PresentSurface> CreateSurface(int32_t width, int32_t height) override {
    if (sys_.fail_at == Step::Surface || width <= 0 || height <= 0 || width > kMaxSurfaceSide ||
        height > kMaxSurfaceSide)
      return nullptr;
    return std::make_unique<Counted<PresentSurface>>(sys_.live_surfaces, width, height);
  }

 private:
  FakePresenterSystem& sys_;
};

}  // namespace

std::unique_ptr<Presenter> FakePresenterSystem::Create() {
  if (fail_at == Step::Create) return nullptr;
  ++created_presenters;
  return std::make_unique<FakePresenter>(*this);
}

}  // namespace platform
