// The output side of SoundChannel: the device buffer, whole-buffer and streaming play, the
// stream thread, stop and pause, volume, fades and their thread, static sounds, release.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <system_error>

#include "sound/sound_channel.h"
#include "sound/sound_context.h"
#include "sound/sound_errors.h"

namespace sonaru {

namespace {

constexpr int kFadeTickMs = 100;
constexpr int kMinReadBuffer = 4096;

constexpr int kEventStop = 0;
constexpr int kEventFirst = 1;
constexpr int kEventHalf = 2;

// The channel whose fade thread this is, if any: a fade's own stop must not wait for itself.
thread_local const SoundChannel* tls_fade_channel = nullptr;

}  // namespace

SoundChannel::SoundChannel() = default;

SoundChannel::~SoundChannel() { Release(); }

void SoundChannel::Attach(AudioDevice* device, SoundContext* owner) {
  Quiesce();
  Device = device;
  Owner = owner;
  fade_wake_ = device ? std::make_unique<EventGroup>(device->Clock()) : nullptr;
}

int SoundChannel::CreateBuffer(const PcmFormat* format, int bytes) {
  if (!Device) return kErrNoDevice;
  Quiesce();
  if (format) {
    BufferFormat = *format;
    BufferFormat.tag = 1;
  }
  Buffer.reset();
  BufferBytes = bytes;
  Buffer = Device->CreateBuffer(BufferFormat, bytes);
  if (!Buffer) return kErrBufferRefused;
  ClearBuffer();
  return 0;
}

int SoundChannel::CreateBufferSeconds(const PcmFormat* format, int seconds) {
  const PcmFormat& f = format ? *format : BufferFormat;
  const int64_t bytes = int64_t(seconds) * f.avg_bytes;
  if (bytes <= 0 || bytes > INT_MAX) {
    if (!Device) return kErrNoDevice;
    Quiesce();
    Buffer.reset();
    return kErrBufferRefused;
  }
  return CreateBuffer(format, int(bytes));
}

int SoundChannel::ClearBuffer() {
  if (!Buffer) return kErrNoBuffer;
  uint8_t *p1, *p2;
  int n1, n2;
  int r = Buffer->Lock(0, Buffer->Bytes(), &p1, &n1, &p2, &n2);
  if (r == kDeviceBufferLost) {
    Buffer->Restore();
    r = Buffer->Lock(0, Buffer->Bytes(), &p1, &n1, &p2, &n2);
  }
  if (r != kDeviceOk) return kErrLockFailed;
  const uint8_t silence = BufferFormat.SilenceByte();
  std::memset(p1, silence, size_t(n1));
  if (p2) std::memset(p2, silence, size_t(n2));
  Buffer->Unlock(p1, n1, p2, n2);
  return 0;
}

int SoundChannel::SetVolume(int v) {
  if (v < 0 || v > 100) return kErrVolumeRange;
  Volume = v;
  ApplyVolume(v);
  return 0;
}

void SoundChannel::ApplyVolume(int v) {
  if (v < 0 || v > 100 || !Buffer || !Owner) return;
  Buffer->SetVolume(Owner->Attenuation(v));
}

int SoundChannel::Play(int repeat) {
  if (!Device) return kErrNoDevice;
  if (!Opened) return kErrNotInitialised;
  if (!Buffer) return kErrNoBuffer;
  Quiesce();
  // A pause ends with the sound it paused.
  Paused = false;
  Pausing = false;

  if (ReadBufferSize < DataBytes || ReadBufferSize < kMinReadBuffer) {
    const int size = std::clamp(DataBytes, kMinReadBuffer, kReadBlockBytes);
    if (size > ReadBufferSize) {
      ReadBuffer.assign(size_t(size), 0);
      ReadBufferSize = size;
    }
  }
  RepeatCount = normalise_repeat(repeat);
  BytesLeft = DataBytes;

  const int primed = Prime();
  if (primed < 0) return primed;

  if (!Buffer->HasNotify()) return kErrNotifyFailed;
  Events = std::make_unique<EventGroup>(Device->Clock());
  std::vector<PositionNotify> positions;
  if (Streaming) {
    positions = {{0, Events.get(), kEventFirst},
                 {BufferBytes / 2, Events.get(), kEventHalf},
                 {kOffsetStop, Events.get(), kEventStop}};
  } else {
    positions = {{DataBytes, Events.get(), kEventFirst}, {kOffsetStop, Events.get(), kEventStop}};
  }
  if (Buffer->SetNotificationPositions(positions) != kDeviceOk) {
    Buffer->SetNotificationPositions({});
    return kErrNotifyFailed;
  }

  StopRequest = false;
  // Set before the thread starts, so that the thread's clearing it at the end always comes
  // after: a sound that ends at once must not leave the channel playing for ever.
  Playing = true;
  PlayFlags = Streaming ? kPlayLooping : 0;
  try {
    StreamThread = Device->Clock().StartThread([this] { StreamThreadProc(); });
  } catch (const std::system_error&) {
    // Without its thread nobody would serve the notifications: nothing plays.
    Playing = false;
    Buffer->SetNotificationPositions({});
    return kErrNotifyFailed;
  }
  Buffer->Play(PlayFlags & kPlayLooping);
  return 0;
}

int SoundChannel::Prime() {
  NextHalf = 0;
  const int r = Rewind();
  if (r != 0) return r;
  LeftoverBytes = 0;
  SegmentIndex = 0;
  if (!Track && Kind == kKindPcm && RepeatCount == 1 && DataBytes < BufferBytes) {
    Streaming = false;
    ClearBuffer();
    const int filled = Fill(0, DataBytes);
    CloseFile();
    return filled;
  }
  Streaming = true;
  const int filled = Fill(0, BufferBytes / 2);
  NextHalf = 1;
  return filled;
}

int SoundChannel::Fill(int offset, int bytes) {
  if (RepeatCount < 0) return -1;
  if (!Buffer) return kErrNoBuffer;
  uint8_t *p1, *p2;
  int n1, n2;
  int r = Buffer->Lock(offset, bytes, &p1, &n1, &p2, &n2);
  if (r == kDeviceBufferLost) {
    Buffer->Restore();
    r = Buffer->Lock(offset, bytes, &p1, &n1, &p2, &n2);
  }
  if (r != kDeviceOk) {
    Buffer->Stop();
    return kErrLockFailed;
  }
  if (RepeatCount == 0) {
    const uint8_t silence = BufferFormat.SilenceByte();
    std::memset(p1, silence, size_t(n1));
    if (p2) std::memset(p2, silence, size_t(n2));
    RepeatCount = -1;
    Buffer->Unlock(p1, n1, p2, n2);
    return 0;
  }
  auto read = [this](uint8_t* area, int count) {
    switch (Kind) {
      case kKindPcm:
        return ReadPcm(area, count);
      case kKindCompressed:
        return ReadConverted(area, count);
      case kKindOgg:
        return ReadOgg(area, count);
      default:
        return kErrBadFormat;
    }
  };
  int result = read(p1, n1);
  if (result >= 0 && p2 && n2 > 0) result = read(p2, n2);
  Buffer->Unlock(p1, n1, p2, n2);
  return result;
}

int SoundChannel::FillNextHalf() {
  const int r = Fill(NextHalf == 1 ? BufferBytes / 2 : 0, BufferBytes / 2);
  NextHalf = 1 - NextHalf;
  return r;
}

void SoundChannel::StreamThreadProc() {
  const int count = Streaming ? 3 : 2;
  while (!StopRequest) {
    const int e = Events->Wait(count);
    if (e < 0) break;
    if (e == kEventStop) {
      if (StopEndsStream()) break;
      continue;
    }
    if (Streaming) {
      if (FillNextHalf() < 0) {
        Buffer->Stop();
        break;
      }
    } else {
      Buffer->Stop();
      break;
    }
  }
  EndStream();
}

// A stop notification says only that the buffer stopped at some time since the thread last
// looked; what it means is read from the channel as it is now. A pause and a resume that
// both come before the thread wakes leave the buffer playing, and the stream goes on.
bool SoundChannel::StopEndsStream() {
  std::lock_guard<std::mutex> lk(state_mutex_);
  if (StopRequest) return true;
  if (Pausing) return false;
  // Not paused and not playing: the buffer stopped by itself at its end.
  return !Buffer->IsPlaying();
}

void SoundChannel::EndStream() {
  Buffer->SetNotificationPositions({});
  // A fade ends with its sound.
  if (fade_wake_) fade_wake_->Signal(0);
  Playing = false;
}

void SoundChannel::Stop() {
  const bool on_fade_thread = tls_fade_channel == this;
  {
    std::lock_guard<std::mutex> lk(state_mutex_);
    if (!Playing) return;
    // A fade's own stop at level 0 gives way to a stop already under way.
    if (on_fade_thread && StopRequest) return;
    // Set before the buffer stops, so that the stop notification always finds it: with the
    // flag set after, a pause in between left the stream thread waiting for ever, and this
    // stop waiting for the stream thread.
    StopRequest = true;
    Pausing = false;
    Paused = false;
    FadeStep = 0;
    // A paused buffer is stopped as it stands: started again first, it would be heard for
    // a moment. Its stop notification wakes the stream thread all the same.
    if (Buffer) Buffer->Stop();
    if (fade_wake_) fade_wake_->Signal(0);
  }
  if (!on_fade_thread && FadeThread.joinable()) FadeThread.join();
  std::lock_guard<std::mutex> lk(join_mutex_);
  if (StreamThread.joinable()) StreamThread.join();
  CloseSource();
}

void SoundChannel::Pause() {
  std::lock_guard<std::mutex> lk(state_mutex_);
  if (!Playing || StopRequest || Paused || !Buffer) return;
  Paused = true;
  Pausing = true;
  Buffer->Stop();
}

void SoundChannel::Resume() {
  std::lock_guard<std::mutex> lk(state_mutex_);
  if (!Paused) return;
  Pausing = false;
  // A sound that ended meanwhile (its last refill failed) is not started again.
  if (Playing && !StopRequest && Buffer) Buffer->Play(PlayFlags & kPlayLooping);
  Paused = false;
}

void SoundChannel::EndFade() {
  FadeStep = 0;
  if (fade_wake_) fade_wake_->Signal(0);
  if (FadeThread.joinable()) FadeThread.join();
}

void SoundChannel::JoinStreamThread() {
  std::lock_guard<std::mutex> lk(join_mutex_);
  if (StreamThread.joinable()) StreamThread.join();
}

void SoundChannel::Quiesce() {
  if (Playing) Stop();
  EndFade();
  JoinStreamThread();
}

int SoundChannel::StartFade(int from, int to, int step) {
  if (!Device) return 0;
  EndFade();
  // A wake-up meant for the fade that just ended must not cut the new one's first tick.
  fade_wake_->Reset();
  FadeTo = to;
  FadeLevel = from;
  FadeStep = step;
  // A starting level outside 0..100 (from is not checked) is not applied.
  const int64_t v = int64_t(Volume) * from / 100;
  if (v >= 0 && v <= 100) ApplyVolume(int(v));
  try {
    FadeThread = Device->Clock().StartThread([this] { FadeThreadProc(); });
  } catch (const std::system_error&) {
    FadeStep = 0;  // the fade does not run; the sound plays on at its starting level
  }
  return 0;
}

void SoundChannel::FadeThreadProc() {
  tls_fade_channel = this;
  while (!StopRequest) {
    const int step = FadeStep;
    if (step == 0) {
      FadeLevel = 1;
      break;
    }
    if (!Playing) break;
    FadeLevel += step;
    bool last = false;
    if (step < 0 && FadeLevel <= FadeTo) {
      FadeLevel = FadeTo;
      last = true;
    } else if (step > 0 && FadeLevel >= FadeTo) {
      FadeLevel = FadeTo;
      last = true;
    }
    const int64_t v = int64_t(Volume) * FadeLevel / 100;
    if (v >= 0 && v <= 100) ApplyVolume(int(v));
    if (last) break;
    fade_wake_->Wait(1, kFadeTickMs);
  }
  if (FadeLevel == 0 && !StopRequest) Stop();
  tls_fade_channel = nullptr;
}

int SoundChannel::PlayStatic() {
  if (!Device) return kErrNoDevice;
  if (!Opened) return kErrNotInitialised;
  if (!Buffer) return kErrNoBuffer;
  if (Playing) Stop();
  PlayFlags = 0;
  Buffer->Play(false);
  return 0;
}

int SoundChannel::LoadWhole() {
  if (Kind != kKindPcm) return kErrBadFormat;
  if (!ReopenFile()) return kErrCannotOpen;
  if (::lseek(File, DataOffset, SEEK_SET) < 0) {
    CloseFile();
    return kErrReadFailed;
  }
  Streaming = false;
  ReadBuffer.assign(kReadBlockBytes, 0);
  ReadBufferSize = kReadBlockBytes;
  BytesLeft = PcmBytes;
  RepeatCount = 1;
  PassBytes = 0;
  const int r = Fill(0, DataBytes);
  CloseFile();
  ReadBuffer.clear();
  ReadBuffer.shrink_to_fit();
  ReadBufferSize = 0;
  return r;
}

void SoundChannel::Release() {
  Quiesce();
  CloseSource();
  if (Buffer) Buffer->SetNotificationPositions({});
  Buffer.reset();
  Events.reset();
  ReadBuffer.clear();
  ReadBuffer.shrink_to_fit();
  ReadBufferSize = 0;
  ConvertedBuffer.clear();
  ConvertedBuffer.shrink_to_fit();
  ConvertedSize = 0;
  LeftoverBytes = 0;
}

}  // namespace sonaru
