#pragma once
// An audio device on a manual clock, for exact tests. Nothing plays in real time: Advance
// moves the play cursors of the playing buffers, records every byte they pass, raises the
// position notifications and lets the library's threads settle at each one, so a test sees
// exactly what a listener would hear. Every volume set on a buffer is logged.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "sound/audio_device.h"
#include "sound/sound_clock.h"
#include "sound/testing/manual_sound_clock.h"

namespace sonaru {

// What happened to one buffer; it outlives the buffer.
struct FakeBufferRecord {
  PcmFormat format;
  int bytes = 0;
  std::vector<uint8_t> played;  // every byte the play cursor passed, in order
  std::vector<int> volumes;     // every volume set, in hundredths of a decibel
  int plays = 0;                // Play calls
  int stops = 0;                // Stop calls
  bool released = false;
};

class FakeAudioDevice : public AudioDevice {
 public:
  FakeAudioDevice();
  ~FakeAudioDevice() override;

  int Open() override;
  int SetPrimaryFormat(const PcmFormat& format) override;
  std::unique_ptr<AudioBuffer> CreateBuffer(const PcmFormat& format, int bytes) override;
  SoundClock& Clock() override { return clock_; }
  ManualSoundClock& manual_clock() { return clock_; }

  // Plays `ms` milliseconds. Time moves from one event (a notification, a buffer's end, a
  // timed wait) to the next; the threads settle at each.
  void Advance(uint32_t ms);
  // Advances until `done` holds, at most `limit_ms`; returns the milliseconds advanced.
  // `done` is tested at each event, since nothing changes in between.
  template <class Pred>
  uint32_t AdvanceUntil(Pred done, uint32_t limit_ms) {
    uint32_t t = 0;
    clock_.WaitIdle();
    while (!done() && t < limit_ms) {
      const uint32_t step = std::min(NextEventMs(), limit_ms - t);
      Advance(step);
      t += step;
    }
    return t;
  }

  // Copies of the records of every buffer created so far, in creation order.
  std::vector<FakeBufferRecord> Buffers();
  FakeBufferRecord Buffer(size_t index);
  size_t BufferCount();
  // Every volume set on any buffer, in order.
  std::vector<int> VolumeLog();
  const PcmFormat& PrimaryFormat() const { return primary_; }
  bool Opened() const { return opened_; }

  // Failure switches.
  void FailOpen(bool on) { fail_open_ = on; }
  void RefuseBuffers(bool on) { refuse_buffers_ = on; }
  void NoNotify(bool on) { no_notify_ = on; }
  void FailLocks(bool on) { fail_locks_ = on; }
  // The next lock of any buffer reports a lost buffer, once.
  void LoseNextLock() { lose_next_lock_ = true; }
  // Whether played bytes are recorded (on by default; benchmarks turn it off).
  void RecordPlayed(bool on) { record_played_ = on; }

 private:
  class Buffer_;
  friend class Buffer_;
  // Milliseconds until the next event, at least 1.
  uint32_t NextEventMs();

  ManualSoundClock clock_;
  std::mutex mutex_;  // guards the buffers and their records
  std::vector<Buffer_*> live_;
  std::vector<std::shared_ptr<FakeBufferRecord>> records_;
  std::vector<int> volume_log_;
  PcmFormat primary_;
  bool opened_ = false;
  bool fail_open_ = false;
  bool refuse_buffers_ = false;
  bool no_notify_ = false;
  bool fail_locks_ = false;
  bool lose_next_lock_ = false;
  bool record_played_ = true;
};

}  // namespace sonaru
