#pragma once
// Crash tests: a forked child that repeats some work until it is killed with SIGKILL at a
// moment drawn from a seeded generator, round after round.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <random>

namespace testing_support {

// Each round forks a child that runs work(i) for i = 0, 1, ... (exiting with 1 when it
// answers false), kills it after a pause of 0 to max_pause_us microseconds, checks that the
// kill ended it, and then calls after_kill(round) in the parent. The pause starts once the
// child has done warmup(round) pieces of work (none without warmup), so that on a slow
// machine the kills still find the work in more than one state.
inline void KillRepeatedly(int rounds, uint32_t seed, long max_pause_us, const std::function<bool(int)>& work,
                           const std::function<void(int)>& after_kill,
                           const std::function<int(int)>& warmup = nullptr) {
  std::mt19937 rng(seed);
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE(round);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    const int done_first = warmup ? warmup(round) : 0;
    if (child == 0) {
      ::close(ready[0]);
      const char go = 1;
      for (int i = 0;; ++i) {
        if (i == done_first && ::write(ready[1], &go, 1) != 1) ::_exit(2);
        if (!work(i)) ::_exit(1);
      }
    }
    ::close(ready[1]);
    char go = 0;
    EXPECT_EQ(::read(ready[0], &go, 1), 1);
    ::close(ready[0]);
    // Not a wait for anything: the pause only picks the moment of the kill.
    const struct timespec pause = {0, long(rng() % uint32_t(max_pause_us)) * 1000};
    ::nanosleep(&pause, nullptr);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped on its own: " << status;
    after_kill(round);
    if (testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace testing_support
