// The soak (make soak MINUTES=N): the sample game played over and over in one run of the
// program under a private X server, for N minutes (60 unless told), at least two loops. Each loop plays from the
// title to the end question in auto mode with a click at the choice (the left and the right
// road in turns) and answers No, which starts the title again without the movie. Once the
// title is back, the loop reads the program's resident set and its open descriptors. It fails
// when the resident set after a loop exceeds the first loop's peak by more than 5 MB, when
// the count of descriptors differs from the first loop's, or when a loop does not come
// round; every wait is bounded.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/proc_status.h"
#include "platform/frame_log.h"
#include "tests/support/window/sample_window.h"

namespace {

constexpr long long kGrowthKb = 5 * 1024;

double mb(long long kb) { return double(kb) / 1024.0; }

int fail(window_test::SampleWindow& s, int loop, const std::string& what) {
  std::printf("soak: FAILED in loop %d: %s\n", loop, what.c_str());
  std::fflush(stdout);
  // The end of the game's stderr is what tells.
  std::string err = s.Error();
  if (err.size() > 4000) err = "..." + err.substr(err.size() - 4000);
  std::fprintf(stderr, "soak: %s\n", err.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const double minutes = argc > 1 ? std::atof(argv[1]) : 60;
  if (!(minutes > 0)) {
    std::fprintf(stderr, "usage: soak [MINUTES]\n");
    return 2;
  }
  const uint64_t start = platform::monotonic_us(), end = start + uint64_t(minutes * 60e6);

  window_test::SampleWindow s;
  if (!s.Ok()) return fail(s, 0, "the game did not start");
  const pid_t pid = s.Run().Game().Pid();
  std::printf("soak: the sample game in a loop for %g minutes (pid %d)\n", minutes, int(pid));
  std::fflush(stdout);

  long long first_peak = 0;
  int first_fds = 0;
  int loop = 1;
  for (;; ++loop) {
    const uint64_t began = platform::monotonic_us();
    XWindowId question = s.PlayInAutoMode(loop % 2 == 1);
    if (!question) return fail(s, loop, "the end question did not come");
    if (!s.Answer(question, false)) return fail(s, loop, "the end question did not take No");
    bool movie = false;
    window_test::Screenshot title = s.Wait([&](const window_test::Screenshot& shot) {
      movie = movie || s.MoviePlays(shot);
      return s.TitleShown(shot);
    });
    if (!s.TitleShown(title)) return fail(s, loop, "No did not bring the title back");
    if (movie) return fail(s, loop, "the title came back with the opening movie");

    const long long rss = bench::StatusKb(pid, "VmRSS"), peak = bench::StatusKb(pid, "VmHWM");
    const int fds = bench::OpenDescriptors(pid);
    if (rss < 0 || peak < 0 || fds < 0) return fail(s, loop, "the program is gone");
    std::printf("loop %3d  %5.1f s  RSS %7.1f MB  peak %7.1f MB  descriptors %d\n", loop,
                double(platform::monotonic_us() - began) / 1e6, mb(rss), mb(peak), fds);
    std::fflush(stdout);
    if (loop == 1) {
      first_peak = peak;
      first_fds = fds;
    } else {
      if (rss > first_peak + kGrowthKb) {
        char what[160];
        std::snprintf(what, sizeof what, "RSS %.1f MB is more than 5 MB above the first loop's peak of %.1f MB", mb(rss),
                      mb(first_peak));
        return fail(s, loop, what);
      }
      if (fds != first_fds)
        return fail(s, loop, std::to_string(fds) + " open descriptors, " + std::to_string(first_fds) + " after the first loop");
    }
    if (loop >= 2 && platform::monotonic_us() >= end) break;
  }
  std::printf("soak: passed, %d loops in %.1f minutes\n", loop, double(platform::monotonic_us() - start) / 60e6);
  return 0;
}
