#include "sound/openal_device.h"

#include <AL/al.h>
#include <AL/alc.h>
#define AL_ALEXT_PROTOTYPES
#include <AL/alext.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace sonaru {

namespace {

// The pump serves each buffer when its next event is due (a half played out, a position
// passed, the end), waiting no less than the shortest and no more than the longest period.
constexpr int kPumpPeriodMs = 5;
constexpr int kLongestPumpWaitMs = 250;

// Makes the library's context current on this thread for the scope of one device call.
class ContextScope {
 public:
  explicit ContextScope(ALCcontext* context) : context_(context), previous_(alcGetThreadContext()) {
    if (previous_ != context_) alcSetThreadContext(context_);
  }
  ~ContextScope() {
    if (previous_ != context_) alcSetThreadContext(previous_);
  }
  ContextScope(const ContextScope&) = delete;
  ContextScope& operator=(const ContextScope&) = delete;

 private:
  ALCcontext* context_;
  ALCcontext* previous_;
};

ALenum al_format(const PcmFormat& f) {
  if (f.channels == 1) return f.bits == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
  return f.bits == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
}

}  // namespace

class OpenAlDeviceImpl final : public OpenAlDevice {
 public:
  explicit OpenAlDeviceImpl(const Options& options);
  ~OpenAlDeviceImpl() override;

  int Open() override;
  int SetPrimaryFormat(const PcmFormat& format) override;
  std::unique_ptr<AudioBuffer> CreateBuffer(const PcmFormat& format, int bytes) override;
  SoundClock& Clock() override { return *clock_; }
  void Render(int16_t* out, int frames) override;
  void Pump() override;
  int PumpWaitMs() override;

 private:
  class Buffer_;
  friend class Buffer_;
  void PumpLoop();
  void PumpLocked();
  // With the device's mutex held: a buffer is about to play, so the pump runs again, and the
  // mixer too when the buffer can be heard.
  void Wake(bool audible);
  // With the device's mutex held: the pump waits to be woken while no buffer needs serving,
  // and the mixer pauses while nothing that can be heard plays.
  void Settle();
  // With the device's mutex held: how long the pump may wait before a buffer needs serving.
  int NextServeMs();
  void Close();

  Options options_;
  SoundClock* clock_;
  ALCdevice* device_ = nullptr;
  ALCcontext* context_ = nullptr;
  bool direct_channels_ = false;
  std::mutex mutex_;  // every AL call and every buffer's state
  std::vector<Buffer_*> live_;
  std::thread pump_;
  std::mutex pump_mutex_;  // taken after mutex_ where both are held
  std::condition_variable pump_cv_;
  bool quit_ = false;
  // Nothing plays: the pump waits to be woken and the mixer is paused, so a silent library
  // costs no wake-ups.
  bool idle_ = false;
  // A buffer started or changed its positions while the pump waits: it works out its wait
  // again.
  bool rewait_ = false;
  bool mixer_paused_ = false;
  bool can_pause_ = false;
};

class OpenAlDeviceImpl::Buffer_ : public AudioBuffer {
 public:
  Buffer_(OpenAlDeviceImpl& device, const PcmFormat& format, int bytes)
      : AudioBuffer(format, bytes), device_(device), memory_(size_t(bytes)), format_(al_format(format)) {
    std::lock_guard<std::mutex> lk(device_.mutex_);
    ContextScope scope(device_.context_);
    alGetError();
    alGenSources(1, &source_);
    alGenBuffers(2, al_buffers_);
    ok_ = alGetError() == AL_NO_ERROR;
    if (ok_) {
      alSourcei(source_, AL_SOURCE_RELATIVE, AL_TRUE);
      alSource3f(source_, AL_POSITION, 0.f, 0.f, 0.f);
      if (device_.direct_channels_) alSourcei(source_, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    }
    device_.live_.push_back(this);
  }

  ~Buffer_() override {
    std::lock_guard<std::mutex> lk(device_.mutex_);
    ContextScope scope(device_.context_);
    if (ok_) {
      alSourceStop(source_);
      alSourcei(source_, AL_BUFFER, 0);
      alDeleteSources(1, &source_);
      alDeleteBuffers(2, al_buffers_);
    }
    device_.live_.erase(std::find(device_.live_.begin(), device_.live_.end(), this));
    device_.Settle();
  }

  bool ok() const { return ok_; }
  // A playing buffer whose positions the pump follows (a whole loop raises none).
  bool NeedsPump() const { return ok_ && started_ && playing_ && mode_ != Mode::kLooping; }
  bool Audible() const { return ok_ && started_ && playing_ && !silent_; }

  int Lock(int offset, int bytes, uint8_t** p1, int* n1, uint8_t** p2, int* n2) override {
    return lock_range(memory_.data(), Bytes(), offset, bytes, p1, n1, p2, n2);
  }

  int Unlock(uint8_t* p1, int n1, uint8_t* p2, int n2) override {
    std::lock_guard<std::mutex> lk(device_.mutex_);
    ContextScope scope(device_.context_);
    if (mode_ != Mode::kHalves) return kDeviceOk;
    // A source that ran dry has played every half it holds, and OpenAL counts every buffer
    // of a stopped source as played: its halves are taken off first, and a refill is never
    // queued onto it until it starts again.
    const bool dry = SourceState() == AL_STOPPED;
    if (dry) ReclaimPlayed();
    auto touch = [&](uint8_t* p, int n) {
      if (!p || n <= 0) return;
      const int begin = int(p - memory_.data());
      for (int h = 0; h < 2; ++h) {
        const int hb = h * Half();
        if (begin >= hb + Half() || begin + n <= hb || !awaiting_[h]) continue;
        if (dry) {
          awaiting_[h] = false;
          ready_[h] = true;
        } else {
          QueueHalf(h);
        }
      }
    };
    const int held = queued_count_;
    touch(p1, n1);
    touch(p2, n2);
    if (dry) {
      // A source that ran dry while its refill was late goes on as soon as the refill is here.
      if (playing_) RestartDry();
    } else if (queued_count_ > held && SourceState() == AL_STOPPED) {
      // It ran dry between the look above and the queueing: the halves it held before this
      // refill have played, and go before it starts again.
      ReclaimPlayed(held);
      if (playing_) alSourcePlay(source_);
    }
    return kDeviceOk;
  }

  int Restore() override { return kDeviceOk; }

  int Play(bool looping) override {
    std::lock_guard<std::mutex> lk(device_.mutex_);
    if (!ok_) return kDeviceFailed;
    ContextScope scope(device_.context_);
    if (playing_) return kDeviceOk;
    const ALint state = SourceState();
    if (started_ && state == AL_PAUSED) {
      device_.Wake(!silent_);
      alSourcePlay(source_);
      playing_ = true;
      return kDeviceOk;
    }
    if (started_ && mode_ == Mode::kHalves) {
      // Stopped while dry: it goes on with the refills that have come, or when they come.
      device_.Wake(true);
      playing_ = true;
      if (state == AL_STOPPED) {
        ReclaimPlayed();
        RestartDry();
      }
      return kDeviceOk;
    }
    alSourceStop(source_);
    alSourcei(source_, AL_BUFFER, 0);
    queued_count_ = 0;
    awaiting_[0] = awaiting_[1] = false;
    ready_[0] = ready_[1] = false;
    head_half_ = 0;
    last_offset_ = 0;
    silent_ = false;
    if (looping && HasStreamingPositions()) {
      mode_ = Mode::kHalves;
      alSourcei(source_, AL_LOOPING, AL_FALSE);
      // The first half holds the primed data; the second waits for the refill that the
      // notification at offset 0 asks for.
      QueueHalf(0);
      awaiting_[1] = true;
    } else {
      mode_ = looping ? Mode::kLooping : Mode::kOnce;
      const int usable = Bytes() / Format().block_align * Format().block_align;
      // A loop of silence (the library keeps one playing) needs no mixing to be heard.
      const uint8_t quiet = Format().bits == 8 ? 0x80 : 0;
      silent_ = looping && std::all_of(memory_.begin(), memory_.begin() + usable, [&](uint8_t b) { return b == quiet; });
      alBufferData(al_buffers_[0], format_, memory_.data(), usable, ALsizei(Format().rate));
      alSourcei(source_, AL_BUFFER, ALint(al_buffers_[0]));
      alSourcei(source_, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    }
    device_.Wake(!silent_);
    alSourcePlay(source_);
    started_ = true;
    playing_ = true;
    Raise(0);
    return kDeviceOk;
  }

  int Stop() override {
    std::lock_guard<std::mutex> lk(device_.mutex_);
    ContextScope scope(device_.context_);
    if (ok_ && started_) alSourcePause(source_);
    playing_ = false;
    device_.Settle();
    Raise(kOffsetStop);
    return kDeviceOk;
  }

  bool IsPlaying() override {
    std::lock_guard<std::mutex> lk(device_.mutex_);
    return playing_;
  }

  int SetVolume(int millibels) override {
    std::lock_guard<std::mutex> lk(device_.mutex_);
    if (!ok_) return kDeviceFailed;
    ContextScope scope(device_.context_);
    const int mb = std::clamp(millibels, -10000, 0);
    alSourcef(source_, AL_GAIN, float(std::pow(10.0, mb / 2000.0)));
    return kDeviceOk;
  }

  int GetCurrentPosition(int* play, int* write) override {
    std::lock_guard<std::mutex> lk(device_.mutex_);
    ContextScope scope(device_.context_);
    ALint offset = 0;
    if (ok_) alGetSourcei(source_, AL_BYTE_OFFSET, &offset);
    if (mode_ == Mode::kHalves) offset = (head_half_ * Half() + offset) % std::max(1, Bytes());
    *play = *write = offset;
    return kDeviceOk;
  }

  int SetNotificationPositions(const std::vector<PositionNotify>& positions) override {
    std::lock_guard<std::mutex> lk(device_.mutex_);
    positions_ = positions;
    if (playing_) device_.Wake(false);
    return kDeviceOk;
  }

  // Called by the pump with the device's mutex held and the context current: the time
  // until this buffer needs serving, -1 for none.
  int MsToNextEvent() {
    if (!NeedsPump()) return -1;
    const int bytes_per_second = int(Format().rate) * std::max<int>(1, Format().block_align);
    ALint offset = 0;
    alGetSourcei(source_, AL_BYTE_OFFSET, &offset);
    int next;
    if (mode_ == Mode::kHalves) {
      ALint processed = 0;
      alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
      // A dry source waits for its refill, which starts it again.
      if (processed > 0 || SourceState() != AL_PLAYING) return processed > 0 ? 0 : -1;
      next = Half();  // the offset counts from the head of the queue: the playing half
    } else {
      if (SourceState() == AL_STOPPED) return 0;
      next = Bytes();
      for (const PositionNotify& p : positions_)
        if (p.offset != kOffsetStop && p.offset > last_offset_) next = std::min(next, p.offset);
    }
    const int remaining = next - int(offset);
    return remaining <= 0 ? 0 : int(int64_t(remaining) * 1000 / bytes_per_second) + 1;
  }

  // Called by the pump with the device's mutex held and the context current.
  void Serve() {
    if (!ok_ || !started_) return;
    if (mode_ == Mode::kHalves) {
      ReclaimPlayed();
      return;
    }
    if (!playing_ || mode_ != Mode::kOnce) return;
    ALint offset = 0;
    alGetSourcei(source_, AL_BYTE_OFFSET, &offset);
    if (SourceState() == AL_STOPPED) {
      RaiseBetween(last_offset_, Bytes());
      playing_ = false;
      started_ = false;
      Raise(kOffsetStop);
      return;
    }
    RaiseBetween(last_offset_, offset);
    last_offset_ = std::max<int>(last_offset_, offset);
  }

 private:
  enum class Mode { kNone, kOnce, kLooping, kHalves };

  int Half() const { return Bytes() / 2; }

  ALint SourceState() {
    ALint state = AL_INITIAL;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    return state;
  }

  bool HasStreamingPositions() const {
    bool zero = false, half = false;
    for (const PositionNotify& p : positions_) {
      zero |= p.offset == 0;
      half |= p.offset == Half();
    }
    return zero && half;
  }

  // Unqueues the halves that have played (the first `count` of the queue, or as many as
  // OpenAL counts as played): each then waits for its refill, and the position where it
  // ended is raised.
  void ReclaimPlayed(int count = -1) {
    ALint processed = count;
    if (count < 0) alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0) {
      ALuint id = 0;
      alSourceUnqueueBuffers(source_, 1, &id);
      const int h = id == al_buffers_[0] ? 0 : 1;
      --queued_count_;
      awaiting_[h] = true;
      head_half_ = 1 - h;
      // The end of the first half is the half position; the end of the second, a wrap.
      Raise(h == 0 ? Half() : 0);
    }
  }

  // Starts a source that ran dry, whose halves that have played are already off its queue
  // (started with them still queued, it would play them again: a second heard twice), with
  // the refills that have come, in playing order.
  void RestartDry() {
    for (int i = 0; i < 2; ++i) {
      const int h = (head_half_ + i) % 2;
      if (!ready_[h]) break;
      ready_[h] = false;
      QueueHalf(h);
    }
    if (queued_count_ > 0) alSourcePlay(source_);
  }

  void QueueHalf(int h) {
    alBufferData(al_buffers_[h], format_, memory_.data() + size_t(h) * Half(), Half(), ALsizei(Format().rate));
    alSourceQueueBuffers(source_, 1, &al_buffers_[h]);
    awaiting_[h] = false;
    ++queued_count_;
  }

  void Raise(int offset) { raise_notifications(positions_, offset); }

  void RaiseBetween(int from, int to) {
    for (const PositionNotify& p : positions_)
      if (p.offset != kOffsetStop && p.offset > from && p.offset <= to && p.events) p.events->Signal(p.slot);
  }

  OpenAlDeviceImpl& device_;
  std::vector<uint8_t> memory_;
  ALenum format_;
  ALuint source_ = 0;
  ALuint al_buffers_[2] = {0, 0};
  bool ok_ = false;
  Mode mode_ = Mode::kNone;
  bool playing_ = false;  // playing as the channel sees it: started and not stopped
  bool started_ = false;  // the source holds a position to resume from
  bool silent_ = false;  // a loop whose every sample is silence
  bool awaiting_[2] = {false, false};  // a half that has played and waits for its refill
  bool ready_[2] = {false, false};     // refilled while dry, queued when the source starts
  int queued_count_ = 0;
  int head_half_ = 0;
  int last_offset_ = 0;
  std::vector<PositionNotify> positions_;
};

OpenAlDeviceImpl::OpenAlDeviceImpl(const Options& options)
    : options_(options), clock_(options.clock ? options.clock : &system_sound_clock()) {}

OpenAlDeviceImpl::~OpenAlDeviceImpl() { Close(); }

int OpenAlDeviceImpl::Open() {
  Close();
  if (options_.loopback) {
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return kDeviceFailed;
    device_ = alcLoopbackOpenDeviceSOFT(nullptr);
  } else {
    device_ = alcOpenDevice(nullptr);
  }
  if (!device_) return kDeviceFailed;
  if (!alcIsExtensionPresent(device_, "ALC_EXT_thread_local_context")) {
    Close();
    return kDeviceFailed;
  }
  const ALCint loopback_attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                                   ALC_FREQUENCY, 44100, 0};
  const ALCint attrs[] = {ALC_FREQUENCY, 44100, 0};
  context_ = alcCreateContext(device_, options_.loopback ? loopback_attrs : attrs);
  if (!context_) {
    Close();
    return kDeviceFailed;
  }
  {
    ContextScope scope(context_);
    direct_channels_ = alIsExtensionPresent("AL_SOFT_direct_channels");
  }
  if (!options_.loopback) {
    can_pause_ = alcIsExtensionPresent(device_, "ALC_SOFT_pause_device");
    quit_ = false;
    idle_ = false;
    mixer_paused_ = false;
    pump_ = std::thread([this] { PumpLoop(); });
  }
  return kDeviceOk;
}

void OpenAlDeviceImpl::Close() {
  if (pump_.joinable()) {
    {
      std::lock_guard<std::mutex> lk(pump_mutex_);
      quit_ = true;
    }
    pump_cv_.notify_all();
    pump_.join();
  }
  if (context_) {
    if (alcGetThreadContext() == context_) alcSetThreadContext(nullptr);
    alcDestroyContext(context_);
  }
  context_ = nullptr;
  if (device_) alcCloseDevice(device_);
  device_ = nullptr;
}

int OpenAlDeviceImpl::SetPrimaryFormat(const PcmFormat& format) {
  // The context mixes at 44100 Hz, asked for when it was created; a format it cannot take
  // is refused.
  return format.rate == 44100 && playable_format(format) ? kDeviceOk : kDeviceFailed;
}

std::unique_ptr<AudioBuffer> OpenAlDeviceImpl::CreateBuffer(const PcmFormat& format, int bytes) {
  if (!context_ || bytes <= 0 || !playable_format(format)) return nullptr;
  auto buffer = std::make_unique<Buffer_>(*this, format, bytes);
  if (!buffer->ok()) return nullptr;
  return buffer;
}

void OpenAlDeviceImpl::PumpLoop() {
  int wait_ms = kPumpPeriodMs;
  for (;;) {
    {
      std::unique_lock<std::mutex> lk(pump_mutex_);
      if (idle_)
        pump_cv_.wait(lk, [&] { return quit_ || !idle_; });
      else
        pump_cv_.wait_for(lk, std::chrono::milliseconds(wait_ms), [&] { return quit_ || rewait_; });
      rewait_ = false;
      if (quit_) return;
    }
    std::lock_guard<std::mutex> lk(mutex_);
    PumpLocked();
    Settle();
    wait_ms = NextServeMs();
  }
}

int OpenAlDeviceImpl::NextServeMs() {
  ContextScope scope(context_);
  int wait = kLongestPumpWaitMs;
  for (Buffer_* b : live_) {
    const int ms = b->MsToNextEvent();
    if (ms >= 0) wait = std::min(wait, ms);
  }
  return std::max(wait, kPumpPeriodMs);
}

void OpenAlDeviceImpl::Wake(bool audible) {
  if (audible && mixer_paused_) {
    alcDeviceResumeSOFT(device_);
    mixer_paused_ = false;
  }
  {
    std::lock_guard<std::mutex> plk(pump_mutex_);
    idle_ = false;
    rewait_ = true;
  }
  pump_cv_.notify_all();
}

void OpenAlDeviceImpl::Settle() {
  if (!device_ || options_.loopback) return;
  bool pump = std::any_of(live_.begin(), live_.end(), [](const Buffer_* b) { return b->NeedsPump(); });
  bool mix = std::any_of(live_.begin(), live_.end(), [](const Buffer_* b) { return b->Audible(); });
  if (!mix && can_pause_ && !mixer_paused_) {
    alcDevicePauseSOFT(device_);
    mixer_paused_ = true;
  }
  if (!pump) {
    std::lock_guard<std::mutex> plk(pump_mutex_);
    idle_ = true;
  }
}

void OpenAlDeviceImpl::PumpLocked() {
  ContextScope scope(context_);
  for (Buffer_* b : live_) b->Serve();
}

void OpenAlDeviceImpl::Render(int16_t* out, int frames) {
  std::lock_guard<std::mutex> lk(mutex_);
  if (!device_) return;
  alcRenderSamplesSOFT(device_, out, frames);
}

int OpenAlDeviceImpl::PumpWaitMs() {
  std::lock_guard<std::mutex> lk(mutex_);
  return device_ ? NextServeMs() : kLongestPumpWaitMs;
}

void OpenAlDeviceImpl::Pump() {
  std::lock_guard<std::mutex> lk(mutex_);
  if (!device_ || !options_.loopback) return;
  PumpLocked();
}

std::unique_ptr<OpenAlDevice> OpenAlDevice::Create() { return Create(Options{}); }

std::unique_ptr<OpenAlDevice> OpenAlDevice::Create(const Options& options) {
  return std::make_unique<OpenAlDeviceImpl>(options);
}

}  // namespace sonaru
