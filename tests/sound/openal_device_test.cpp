// The OpenAL Soft device: on the null backend as in CI, and rendering into memory through
// the loopback device to check what is really heard.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>

#include "sound/openal_device.h"
#include "tests/sound/sound_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tools/formats/wave_writer.h"
#include "sound/testing/manual_sound_clock.h"

extern char** environ;

using namespace sonaru;
using namespace sound_test;
using testing_support::TempDir;

namespace {

constexpr int kRate = 44100;

// A channel on the loopback device; the manual clock tells when its threads have settled.
// With an eager mixer, the mixer runs for 10 ms right after every start of a buffer, as a
// sound card's mixer may, so that a start taken back at once is heard.
struct LoopbackRig {
  ManualSoundClock clock;
  std::unique_ptr<OpenAlDevice> owned{OpenAlDevice::Create(OpenAlDevice::Options{true, &clock})};
  OpenAlDevice& device{*owned};
  std::vector<int16_t> out;
  HookedDevice eager_mixer{device};
  SoundContext owner;
  SoundChannel channel;

  explicit LoopbackRig(bool eager = false) {
    EXPECT_EQ(device.Open(), kDeviceOk);
    eager_mixer.after_start = [this] {
      std::vector<int16_t> chunk(441 * 2);
      device.Render(chunk.data(), 441);
      out.insert(out.end(), chunk.begin(), chunk.end());
    };
    channel.Attach(eager ? static_cast<AudioDevice*>(&eager_mixer) : &device, &owner);
  }
  // Renders in steps of 10 ms, running the pump and letting the stream thread refill after
  // each step.
  void Render(int ms) {
    for (int i = 0; i < ms / 10; ++i) {
      std::vector<int16_t> chunk(441 * 2);
      device.Render(chunk.data(), 441);
      device.Pump();
      clock.WaitIdle();
      out.insert(out.end(), chunk.begin(), chunk.end());
    }
  }
  // Renders until the channel ends, and 100 ms more for the mixer's latency.
  void RenderToEnd(int limit_ms) {
    for (int t = 0; t < limit_ms && channel.IsPlaying(); t += 10) Render(10);
    Render(100);
  }
};

// The mixer dithers its 16-bit output: a sample heard is the one played, within 2.
constexpr int kDither = 2;

bool near(const int16_t* a, const int16_t* b, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (std::abs(a[i] - b[i]) > kDither) return false;
  return true;
}

// The mixer's latency in samples: where the output starts to follow `sound`; -1 if never.
int find_lag(const std::vector<int16_t>& out, const std::vector<int16_t>& sound) {
  for (size_t lag = 0; lag + 2000 <= out.size() && lag < 8192; lag += 2)
    if (near(out.data() + lag, sound.data(), 2000)) return int(lag);
  return -1;
}

// The first sample (from `from`) that is not silence, in output order.
size_t first_sound(const std::vector<int16_t>& out, size_t from) {
  while (from < out.size() && std::abs(out[from]) <= kDither) ++from;
  return from;
}

// A pattern within a quarter of full scale: near full scale the mixer's output limiter would
// change it.
Bytes quiet_pattern(int frames, int seed) {
  Bytes b = pattern_pcm(frames, 2, 16, seed);
  for (size_t i = 0; i + 1 < b.size(); i += 2) {
    int16_t v = int16_t(b[i] | (b[i + 1] << 8));
    v = int16_t(v / 4);
    if (v == 0) v = 1;
    b[i] = uint8_t(v);
    b[i + 1] = uint8_t(uint16_t(v) >> 8);
  }
  return b;
}

std::vector<int16_t> samples_of(const Bytes& b) {
  std::vector<int16_t> s(b.size() / 2);
  std::memcpy(s.data(), b.data(), s.size() * 2);
  return s;
}

// A streaming buffer on the loopback device, refilled by the test as the stream thread
// refills it, with the pump run by hand. Second k of the stream is the level mark(k) all
// through, so that every sample heard tells which refill of which half it comes from.
class HalvesRig {
 public:
  static constexpr int kHalfBytes = 176400;  // one second
  static constexpr int kSeconds = 5;
  static int16_t mark(int k) { return int16_t(400 * (k + 1)); }

  HalvesRig() : device_(OpenAlDevice::Create(OpenAlDevice::Options{true, nullptr})), events_(device_->Clock()) {
    EXPECT_EQ(device_->Open(), kDeviceOk);
    buffer_ = device_->CreateBuffer(PcmFormat{}, 2 * kHalfBytes);
    EXPECT_NE(buffer_, nullptr);
    if (!buffer_) return;
    buffer_->SetNotificationPositions({{0, &events_, 1}, {kHalfBytes, &events_, 2}, {kOffsetStop, &events_, 0}});
    Write(0);  // primed, as Play finds it
  }
  bool ok() const { return buffer_ != nullptr; }
  AudioBuffer& buffer() { return *buffer_; }

  // The refills that the notifications raised so far ask for: the position 0 asks for the
  // second half, the half position for the first.
  void Refill() {
    for (int e; (e = events_.Wait(3, 0)) >= 0;)
      if (e != 0) Write(e == 1 ? 1 : 0);
  }
  void Render(int ms) {
    for (int i = 0; i < ms / 10; ++i) {
      std::vector<int16_t> chunk(441 * 2);
      device_->Render(chunk.data(), 441);
      out_.insert(out_.end(), chunk.begin(), chunk.end());
    }
  }
  void Pump() { device_->Pump(); }
  // Renders `ms` in steps of 10 ms with the pump and the refills on time after each.
  void Play(int ms) {
    for (int t = 0; t < ms; t += 10) {
      Render(10);
      Pump();
      Refill();
    }
  }

  // What was heard: the seconds in order, each with the frames it lasted; silence and the
  // samples of a change from one level to another are left out.
  std::vector<std::pair<int, int>> Heard() const {
    std::vector<std::pair<int, int>> runs;
    for (size_t i = 0; i + 1 < out_.size(); i += 2) {
      for (int k = 0; k < kSeconds; ++k) {
        if (std::abs(out_[i] - mark(k)) > kDither || std::abs(out_[i + 1] - mark(k)) > kDither) continue;
        if (runs.empty() || runs.back().first != k) runs.push_back({k, 0});
        ++runs.back().second;
      }
    }
    return runs;
  }

 private:
  // The next second, or silence once the stream is over, into half h.
  void Write(int h) {
    uint8_t *p1, *p2;
    int n1, n2;
    ASSERT_EQ(buffer_->Lock(h * kHalfBytes, kHalfBytes, &p1, &n1, &p2, &n2), kDeviceOk);
    const int16_t level = next_ < kSeconds ? mark(next_) : 0;
    ++next_;
    for (int i = 0; i + 1 < n1; i += 2) {
      p1[i] = uint8_t(level);
      p1[i + 1] = uint8_t(uint16_t(level) >> 8);
    }
    buffer_->Unlock(p1, n1, p2, n2);
  }

  std::unique_ptr<OpenAlDevice> device_;
  EventGroup events_;
  std::unique_ptr<AudioBuffer> buffer_;
  std::vector<int16_t> out_;
  int next_ = 0;
};

}  // namespace

TEST(OpenAlDevice, NullBackendCreatesOnlyPlayableBuffers) {
  std::unique_ptr<OpenAlDevice> owned = OpenAlDevice::Create();
  OpenAlDevice& device = *owned;
  ASSERT_EQ(device.Open(), kDeviceOk);
  EXPECT_EQ(device.SetPrimaryFormat(PcmFormat{}), kDeviceOk);
  struct Case {
    const char* name;
    PcmFormat format;
    int bytes;
    bool made;
  } cases[] = {
      {"16-bit stereo", PcmFormat{}, 352800, true},
      {"8-bit mono", PcmFormat{1, 1, 22050, 22050, 1, 8}, 44100, true},
      {"no bytes", PcmFormat{}, 0, false},
      {"24-bit", PcmFormat{1, 2, 44100, 264600, 6, 24}, 1000, false},
      {"three channels", PcmFormat{1, 3, 44100, 264600, 6, 16}, 1000, false},
      {"byte rate that does not match", PcmFormat{1, 2, 44100, 1000, 4, 16}, 1000, false},
      {"not PCM", PcmFormat{2, 2, 44100, 176400, 4, 16}, 1000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(device.CreateBuffer(c.format, c.bytes) != nullptr, c.made);
  }
}

// The pump sleeps until a buffer's next event is due instead of polling: the end of the
// playing half, the next position, the end of a sound played once; 250 ms at most, when no
// buffer has one coming, and never less than 5 ms. Times run on the loopback's rendering.
TEST(OpenAlDevice, ThePumpWaitsUntilABufferNeedsServing) {
  struct Case {
    const char* what;
    int buffer_ms;
    bool looping;
    std::vector<int> positions_ms;  // kOffsetStop stands for itself, -2 for the half
    int render_ms;                  // after the start
    bool pump;                      // the pump serves the buffer before the wait is asked
    int want_ms;                    // the wait, to within 2 ms
  } cases[] = {
      {"once, at the start: its end", 100, false, {}, 0, false, 101},
      {"once, 40 ms in", 100, false, {kOffsetStop}, 40, true, 61},
      {"once, with a position to come", 100, false, {25, kOffsetStop}, 10, true, 16},
      {"once, past its position", 100, false, {25, kOffsetStop}, 30, true, 71},
      {"once, played out: at once", 100, false, {}, 150, false, 5},
      {"streaming, the first half's end", 400, true, {0, -2}, 0, false, 201},
      {"streaming, 150 ms in", 400, true, {0, -2}, 150, true, 51},
      {"streaming, the half played out: at once", 400, true, {0, -2}, 230, false, 5},
      {"streaming, the half taken: the next half's end", 400, true, {0, -2}, 230, true, 171},
      {"streaming, beyond the longest wait", 2000, true, {0, -2}, 0, false, 250},
      {"a whole loop raises nothing", 100, true, {}, 0, false, 250},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoopbackRig rig;
    EXPECT_EQ(rig.device.PumpWaitMs(), 250) << "nothing plays";
    const int bytes = c.buffer_ms * kRate / 1000 * 4;
    std::unique_ptr<AudioBuffer> buffer = rig.device.CreateBuffer(PcmFormat{}, bytes);
    ASSERT_NE(buffer, nullptr);
    const Bytes data = quiet_pattern(bytes / 4, 23);
    auto fill = [&](int offset, int n) {
      uint8_t *p1 = nullptr, *p2 = nullptr;
      int n1 = 0, n2 = 0;
      ASSERT_EQ(buffer->Lock(offset, n, &p1, &n1, &p2, &n2), kDeviceOk);
      std::copy(data.begin() + offset, data.begin() + offset + n1, p1);
      buffer->Unlock(p1, n1, p2, n2);
    };
    fill(0, bytes);
    std::vector<PositionNotify> positions;
    for (int ms : c.positions_ms)
      positions.push_back({ms == kOffsetStop ? kOffsetStop : ms == -2 ? bytes / 2 : ms * kRate / 1000 * 4});
    buffer->SetNotificationPositions(positions);
    ASSERT_EQ(buffer->Play(c.looping), kDeviceOk);
    // A stream's second half comes with the refill that the start's notification asks for.
    if (c.looping && !positions.empty()) fill(bytes / 2, bytes / 2);
    std::vector<int16_t> out(size_t(c.render_ms) * kRate / 1000 * 2);
    if (!out.empty()) rig.device.Render(out.data(), int(out.size() / 2));
    if (c.pump) rig.device.Pump();
    EXPECT_NEAR(rig.device.PumpWaitMs(), c.want_ms, 2);
    buffer->Stop();
    EXPECT_EQ(rig.device.PumpWaitMs(), 250) << "stopped";
  }
}

// Streaming crosses several refills; what comes out is the sound, sample for sample.
TEST(OpenAlDevice, StreamingRendersWithoutAGap) {
  TempDir dir;
  const Bytes data = quiet_pattern(4 * kRate + 1234, 21);
  dir.Write("m.wav", tools::pcm_wave(kRate, 2, 16, data));
  LoopbackRig rig;
  ASSERT_EQ(play_sound(rig.channel, dir.File("m.wav"), 0, 0, 1), 0);
  ASSERT_TRUE(rig.channel.Streaming);
  rig.RenderToEnd(8000);
  EXPECT_FALSE(rig.channel.IsPlaying());
  const std::vector<int16_t> sound = samples_of(data);
  const int lag = find_lag(rig.out, sound);
  ASSERT_GE(lag, 0);
  ASSERT_GE(rig.out.size(), lag + sound.size());
  EXPECT_TRUE(near(rig.out.data() + lag, sound.data(), sound.size())) << "four refills, and no gap or stale half";
  EXPECT_EQ(first_sound(rig.out, lag + sound.size()), rig.out.size()) << "silence after the end";
}

TEST(OpenAlDevice, PauseKeepsThePosition) {
  TempDir dir;
  const Bytes data = quiet_pattern(3 * kRate, 22);
  dir.Write("m.wav", tools::pcm_wave(kRate, 2, 16, data));
  LoopbackRig rig;
  SoundChannel& ch = rig.channel;
  ASSERT_EQ(play_sound(ch, dir.File("m.wav"), 0, 0, 1), 0);
  rig.Render(1300);
  ch.Pause();
  const size_t paused_at = rig.out.size();
  rig.Render(500);
  EXPECT_TRUE(ch.IsPlaying());
  const size_t resumed_at = rig.out.size();
  ch.Resume();
  rig.RenderToEnd(5000);
  EXPECT_FALSE(ch.IsPlaying());
  // What was heard, after the mixer's latency: the sound up to the pause, the pause's
  // silence, then the rest of the sound from where it stopped.
  const std::vector<int16_t> sound = samples_of(data);
  const int lag = find_lag(rig.out, sound);
  ASSERT_GE(lag, 0);
  EXPECT_TRUE(near(rig.out.data() + lag, sound.data(), paused_at));
  EXPECT_EQ(first_sound(rig.out, paused_at + size_t(lag)), resumed_at + size_t(lag)) << "silent while paused";
  ASSERT_GE(rig.out.size(), resumed_at + lag + sound.size() - paused_at);
  EXPECT_TRUE(near(rig.out.data() + resumed_at + lag, sound.data() + paused_at, sound.size() - paused_at));
}

// A refill that comes after the source has run dry, before the pump has taken away the half
// that played last: the source goes on with the refill, and the half that played is not
// heard again. It comes from the stream thread's unlock, or from a start after a stop while
// dry.
TEST(OpenAlDevice, ALateRefillNeverPlaysAHalfTwice) {
  struct Case {
    const char* name;
    bool stopped_while_dry;
  } cases[] = {
      {"restarted by the refill", false},
      {"restarted by a start after a stop", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HalvesRig rig;
    ASSERT_TRUE(rig.ok());
    ASSERT_EQ(rig.buffer().Play(true), kDeviceOk);
    rig.Refill();  // the second half, asked for by the start
    rig.Render(1100);
    rig.Pump();  // the first half has played: its refill is asked for, and held back
    rig.Render(1000);  // the second half plays out: the source runs dry, and the pump is late
    if (c.stopped_while_dry) {
      rig.buffer().Stop();
      rig.Refill();
      rig.buffer().Play(true);
    } else {
      rig.Refill();
    }
    rig.Play(4500);
    const std::vector<std::pair<int, int>> heard = rig.Heard();
    ASSERT_EQ(heard.size(), size_t(HalvesRig::kSeconds)) << "each second once, in order";
    for (int k = 0; k < HalvesRig::kSeconds; ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(heard[size_t(k)].first, k);
      EXPECT_NEAR(heard[size_t(k)].second, kRate, 16) << "heard for one second";
    }
  }
}

// A stop while paused ends the stream thread without starting the buffer first, so not one
// sample after the pause is heard, even from a mixer that runs at once after a start.
TEST(OpenAlDevice, AStopWhilePausedIsSilent) {
  TempDir dir;
  const Bytes data = quiet_pattern(3 * kRate, 24);
  dir.Write("m.wav", tools::pcm_wave(kRate, 2, 16, data));
  LoopbackRig rig(true);
  SoundChannel& ch = rig.channel;
  ASSERT_EQ(play_sound(ch, dir.File("m.wav"), 0, 0, 1), 0);
  ASSERT_TRUE(ch.Streaming);
  rig.Render(700);
  ch.Pause();
  const size_t paused_at = rig.out.size();
  rig.Render(300);
  ch.Stop();
  EXPECT_FALSE(ch.IsPlaying());
  EXPECT_FALSE(ch.StreamThread.joinable()) << "the stream thread has ended";
  rig.Render(300);
  const std::vector<int16_t> sound = samples_of(data);
  const int lag = find_lag(rig.out, sound);
  ASSERT_GE(lag, 0);
  EXPECT_TRUE(near(rig.out.data() + lag, sound.data(), paused_at - size_t(lag)));
  EXPECT_EQ(first_sound(rig.out, paused_at + size_t(lag)), rig.out.size()) << "silence from the pause on";
}

TEST(OpenAlDevice, WholeBufferSoundEndsAtItsData) {
  TempDir dir;
  const Bytes data = quiet_pattern(kRate / 2, 23);
  dir.Write("e.wav", tools::pcm_wave(kRate, 2, 16, data));
  LoopbackRig rig;
  ASSERT_EQ(play_sound(rig.channel, dir.File("e.wav"), 0, 0, 1), 0);
  EXPECT_FALSE(rig.channel.Streaming);
  rig.RenderToEnd(3000);
  EXPECT_FALSE(rig.channel.IsPlaying());
  EXPECT_LT(rig.out.size(), size_t(kRate) * 2 * 3 / 4) << "it ends at the end of its data, not of the buffer";
  const std::vector<int16_t> sound = samples_of(data);
  const int lag = find_lag(rig.out, sound);
  ASSERT_GE(lag, 0);
  EXPECT_TRUE(near(rig.out.data() + lag, sound.data(), sound.size()));
}

// Run in a child process of its own: OpenAL reads its driver list once per process.
TEST(OpenAlDevice, NoDriverFailsCleanly) {
  if (std::getenv("GKESO_SOUND_CHILD")) {
    std::unique_ptr<OpenAlDevice> owned = OpenAlDevice::Create();
    OpenAlDevice& device = *owned;
    EXPECT_EQ(device.Open(), kDeviceFailed);
    EXPECT_EQ(device.CreateBuffer(PcmFormat{}, 1000), nullptr);
    return;
  }
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "ALSOFT_DRIVERS=", 15) != 0) env.push_back(*e);
  env.push_back("ALSOFT_DRIVERS=no-such-driver");
  env.push_back("GKESO_SOUND_CHILD=1");
  std::vector<char*> envp;
  for (std::string& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string filter = "--gtest_filter=OpenAlDevice.NoDriverFailsCleanly";
  char exe[] = "/proc/self/exe";
  char* argv[] = {exe, filter.data(), nullptr};
  pid_t pid;
  ASSERT_EQ(posix_spawn(&pid, exe, nullptr, nullptr, argv, envp.data()), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
