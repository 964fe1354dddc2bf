/*
 * Plays sound in memory, moving play cursors only when Advance is called. Advance takes the time
 * to the nearest event, turns it into bytes for the playing buffers, and lets PlaySome move each
 * cursor and raise the notifications it meets. After each one it waits until the clock's threads
 * are idle, so a refill is in place before the cursor goes on. The device mutex must be free
 * during that wait, because the woken threads take it themselves to fill or stop a buffer.
 */
#include "sound/testing/fake_audio_device.h"

#include <algorithm>
#include <climits>

namespace sonaru {

class FakeAudioDevice::Buffer_ : public AudioBuffer {
 public:
  Buffer_(FakeAudioDevice& device, const PcmFormat& format, int bytes, std::shared_ptr<FakeBufferRecord> record,
          bool notify)
      : AudioBuffer(format, bytes), device_(device), record_(std::move(record)), memory_(size_t(bytes)), notify_(notify) {
    std::lock_guard<std::mutex> lk(device_.mutex_);
    device_.live_.push_back(this);
  }

  ~Buffer_() override {
    std::lock_guard<std::mutex> lk(device_.mutex_);
    device_.live_.erase(std::find(device_.live_.begin(), device_.live_.end(), this));
    record_->released = true;
  }

  int Lock(int offset, int bytes, uint8_t** p1, int* n1, uint8_t** p2, int* n2) override {
    std::lock_guard<std::mutex> lk(device_.mutex_);
    *p1 = *p2 = nullptr;
    *n1 = *n2 = 0;
    // Tested first, so a loss asked for by LoseNextLock stays pending while locks fail. Once lost_
    // is set, every Lock reports the loss until Restore, as the retry in SoundChannel::Fill
    // expects.
    if (device_.fail_locks_) return kDeviceFailed;
    if (device_.lose_next_lock_) {
      device_.lose_next_lock_ = false;
      lost_ = true;
    }
    if (lost_) return kDeviceBufferLost;
    return lock_range(memory_.data(), Bytes(), offset, bytes, p1, n1, p2, n2);
  }

  int Unlock(uint8_t*, int, uint8_t*, int) override { return kDeviceOk; }

  int Restore() override {
    std::lock_guard<std::mutex> lk(device_.mutex_);
    lost_ = false;
    return kDeviceOk;
  }

  // Neither Play nor Stop moves cursor_, so Play after a pause goes on where the sound stopped. A
  // call on a buffer already playing is counted but leaves looping_ as it was.
  int Play(bool looping) override {
    std::lock_guard<std::mutex> lk(device_.mutex_);
    ++record_->plays;
    if (playing_) return kDeviceOk;
    playing_ = true;
    looping_ = looping;
    // Playback that starts at the first byte passes the notification at offset 0.
    if (cursor_ == 0) Raise(0);
    return kDeviceOk;
  }

  int Stop() override {
    std::lock_guard<std::mutex> lk(device_.mutex_);
    ++record_->stops;
    playing_ = false;
    // Raised even if the buffer was not playing: SoundChannel::Stop on a paused channel relies on
    // it to wake the stream thread.
    Raise(kOffsetStop);
    return kDeviceOk;
  }

  bool IsPlaying() override {
    std::lock_guard<std::mutex> lk(device_.mutex_);
    return playing_;
  }

  int SetVolume(int millibels) override {
    std::lock_guard<std::mutex> lk(device_.mutex_);
    record_->volumes.push_back(millibels);
    device_.volume_log_.push_back(millibels);
    return kDeviceOk;
  }

  int GetCurrentPosition(int* play, int* write) override {
    std::lock_guard<std::mutex> lk(device_.mutex_);
    *play = *write = cursor_;
    return kDeviceOk;
  }

  int SetNotificationPositions(const std::vector<PositionNotify>& positions) override {
    std::lock_guard<std::mutex> lk(device_.mutex_);
    if (!notify_ && !positions.empty()) return kDeviceFailed;
    positions_ = positions;
    return kDeviceOk;
  }

  bool HasNotify() const override { return notify_; }

  // Plays up to `bytes` bytes, stopping early at a notification; returns whether one was
  // raised (the threads must then settle before playback goes on). Called with the device's
  // mutex held.
  bool PlaySome(int& bytes) {
    const int size = Bytes();
    while (bytes > 0 && playing_) {
      // With 1000 bytes looping, positions 0 and 500, cursor 400 and 700 bytes to play, the first
      // call stops at 500 with 600 left, the second wraps to 0 with 100 left, and the third plays
      // those and returns false. The rest stays in the caller's variable between calls.
      int target = std::min(cursor_ + bytes, size);
      int hit = -1;
      for (const PositionNotify& p : positions_) {
        if (p.offset == kOffsetStop) continue;
        // Offset 0 is met when the cursor reaches the end and wraps, so it is compared as the
        // buffer's size.
        const int at = p.offset == 0 ? size : p.offset;
        if (at > cursor_ && at <= target) {
          target = at;
          hit = p.offset;
        }
      }
      // Copied before the notification is raised, so the refill it sets off cannot change bytes
      // already recorded.
      if (device_.record_played_)
        record_->played.insert(record_->played.end(), memory_.begin() + cursor_, memory_.begin() + target);
      bytes -= target - cursor_;
      cursor_ = target;
      if (cursor_ == size) {
        cursor_ = 0;
        if (!looping_) {
          // A buffer played once stops at its end, back at its first byte.
          playing_ = false;
          Raise(kOffsetStop);
          return true;
        }
      }
      if (hit >= 0) {
        Raise(hit);
        return true;
      }
    }
    return false;
  }

  // Bytes played in the next `ms` milliseconds, carrying the fractions of frames over.
  int BytesFor(uint32_t ms) {
    // carry_ holds thousandths of a frame, below 1000 between calls. At 11025 frames a second,
    // three steps of 15 ms give 165, 165 and 166 frames, leaving 375, 750 and then 125; without
    // the carry the cursor would fall behind the clock.
    carry_ += uint64_t(Format().rate) * ms;
    const uint64_t frames = carry_ / 1000;
    carry_ %= 1000;
    return int(frames) * Format().block_align;
  }

  // Milliseconds until the cursor reaches a notification or the end of a buffer played
  // once; UINT32_MAX when it reaches neither.
  uint32_t MsToNextPoint() const {
    const int size = Bytes();
    int next = looping_ ? INT32_MAX : size;
    for (const PositionNotify& p : positions_) {
      if (p.offset == kOffsetStop) continue;
      const int at = p.offset == 0 ? size : p.offset;
      if (at > cursor_) next = std::min(next, at);
    }
    if (next == INT32_MAX) return UINT32_MAX;
    const uint64_t align = Format().block_align;
    // Both divisions round up, so that a step of this length does reach the point. At 8000 frames
    // a second, 2 bytes a frame and no carry, 1001 bytes make 501 frames, or 63 ms.
    const uint64_t frames = (uint64_t(next - cursor_) + align - 1) / align;
    const uint64_t rate = Format().rate;
    const uint64_t need = frames * 1000 > carry_ ? frames * 1000 - carry_ : 0;
    return uint32_t(std::min<uint64_t>((need + rate - 1) / rate, UINT32_MAX));
  }

  bool playing() const { return playing_; }

 private:
  void Raise(int offset) { raise_notifications(positions_, offset); }

  FakeAudioDevice& device_;
  std::shared_ptr<FakeBufferRecord> record_;
  std::vector<uint8_t> memory_;
  std::vector<PositionNotify> positions_;
  bool notify_;
  bool playing_ = false;
  bool looping_ = false;
  bool lost_ = false;
  int cursor_ = 0;
  uint64_t carry_ = 0;
};

FakeAudioDevice::FakeAudioDevice() {
  // Sleeping on the clock goes through the device, so that buffers play during a sleep instead of
  // time passing without them.
  clock_.SetSleepHandler([this](uint32_t ms) { Advance(ms); });
}

FakeAudioDevice::~FakeAudioDevice() = default;

int FakeAudioDevice::Open() {
  if (fail_open_) return kDeviceFailed;
  opened_ = true;
  return kDeviceOk;
}

int FakeAudioDevice::SetPrimaryFormat(const PcmFormat& format) {
  primary_ = format;
  return kDeviceOk;
}

std::unique_ptr<AudioBuffer> FakeAudioDevice::CreateBuffer(const PcmFormat& format, int bytes) {
  if (refuse_buffers_ || bytes <= 0 || !playable_format(format)) return nullptr;
  auto record = std::make_shared<FakeBufferRecord>();
  record->format = format;
  record->bytes = bytes;
  {
    std::lock_guard<std::mutex> lk(mutex_);
    records_.push_back(record);
  }
  // The lock above must be released by now, since the Buffer_ constructor takes the same
  // non-recursive mutex. The notify setting is fixed here: a later NoNotify affects only buffers
  // created after it.
  return std::make_unique<Buffer_>(*this, format, bytes, record, !no_notify_);
}

uint32_t FakeAudioDevice::NextEventMs() {
  uint32_t next = clock_.MsToNextDeadline();
  {
    std::lock_guard<std::mutex> lk(mutex_);
    for (Buffer_* b : live_)
      if (b->playing()) next = std::min(next, b->MsToNextPoint());
  }
  return std::max<uint32_t>(next, 1);
}

void FakeAudioDevice::Advance(uint32_t ms) {
  clock_.WaitIdle();
  while (ms > 0) {
    const uint32_t step = std::min(ms, NextEventMs());
    ms -= step;
    std::vector<std::pair<Buffer_*, int>> todo;
    {
      std::lock_guard<std::mutex> lk(mutex_);
      for (Buffer_* b : live_)
        if (b->playing()) todo.push_back({b, b->BytesFor(step)});
    }
    for (auto& [buffer, bytes] : todo) {
      for (;;) {
        bool raised;
        {
          std::lock_guard<std::mutex> lk(mutex_);
          // Only the caller's thread, which is here, deletes buffers.
          if (std::find(live_.begin(), live_.end(), buffer) == live_.end()) break;
          raised = buffer->PlaySome(bytes);
        }
        if (!raised) break;
        clock_.WaitIdle();
      }
    }
    // Time moves after the buffers have played, so threads woken by a notification within this
    // step still read the time at its start.
    clock_.SetNow(clock_.NowMs() + step);
    clock_.WaitIdle();
  }
}

std::vector<FakeBufferRecord> FakeAudioDevice::Buffers() {
  // Settles before locking: a thread still running may need the device mutex to reach its next
  // wait.
  clock_.WaitIdle();
  std::lock_guard<std::mutex> lk(mutex_);
  std::vector<FakeBufferRecord> out;
  for (const auto& r : records_) out.push_back(*r);
  return out;
}

FakeBufferRecord FakeAudioDevice::Buffer(size_t index) {
  clock_.WaitIdle();
  std::lock_guard<std::mutex> lk(mutex_);
  return *records_.at(index);
}

size_t FakeAudioDevice::BufferCount() {
  std::lock_guard<std::mutex> lk(mutex_);
  return records_.size();
}

std::vector<int> FakeAudioDevice::VolumeLog() {
  clock_.WaitIdle();
  std::lock_guard<std::mutex> lk(mutex_);
  return volume_log_;
}

}  // namespace sonaru
