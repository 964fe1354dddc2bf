/*
 * Plays pulled PCM through OpenAL: Open builds a device and a context, and Start runs a thread
 * that keeps a queue of buffers on one source filled from the callback. The mutex guards stop_ and
 * ready_; the handshake through ready_ makes Start wait until the outcome of the thread's set-up
 * is known. When the callback yields no more frames the thread idles until Stop, which joins it,
 * so the callback's data may be freed once Stop returns.
 */
#include "platform/movie_audio.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/log.h"

namespace platform {

namespace {

class OpenAlMovieAudio : public MovieAudioDevice {
 public:
  OpenAlMovieAudio(ALCdevice* device, ALCcontext* context) : device_(device), context_(context) {}
  // The thread uses the context and the context belongs to the device, so they go in that order.
  ~OpenAlMovieAudio() override {
    Stop();
    alcDestroyContext(context_);
    alcCloseDevice(device_);
  }

  bool Start(PcmPull pull) override {
    Stop();
    pull_ = std::move(pull);
    // Stop has joined any earlier thread, so both flags can be reset without the lock. A later
    // ready_ of 1 means that the source and buffers exist, even if the sound turns out empty.
    stop_ = false;
    ready_ = 0;
    thread_ = std::thread([this] { Run(); });
    std::unique_lock<std::mutex> lk(mutex_);
    cv_.wait(lk, [this] { return ready_ != 0; });
    if (ready_ > 0) return true;
    lk.unlock();
    thread_.join();
    pull_ = nullptr;
    return false;
  }

  void Stop() override {
    if (!thread_.joinable()) return;
    {
      std::lock_guard<std::mutex> lk(mutex_);
      stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
    pull_ = nullptr;
  }

 private:
  static constexpr size_t kBufferFrames = 4096;  // about 93 ms each
  static constexpr int kBuffers = 4;

  void Signal(int ready) {
    {
      std::lock_guard<std::mutex> lk(mutex_);
      ready_ = ready;
    }
    cv_.notify_all();
  }

  // One buffer's worth from the source; false at the end of the sound.
  bool Fill(ALuint buffer, std::vector<int16_t>& pcm) {
    size_t n = 0;
    try {
      n = pull_(pcm.data(), kBufferFrames);
    } catch (...) {
      n = 0;  // an exception must not leave the thread
    }
    if (n == 0) return false;
    // A short pull is queued as it is: 1000 frames become 4000 bytes, two 16-bit samples per
    // frame, and only 0 frames ends the sound.
    alBufferData(buffer, AL_FORMAT_STEREO16, pcm.data(), ALsizei(n * 4), kMovieAudioRate);
    return true;
  }

  void Run() {
    // Current for this thread only: the sound library's process-wide context stays current
    // everywhere else.
    if (!alcSetThreadContext(context_)) {
      Signal(-1);
      return;
    }
    // Clears a stale error so that the check below sees only the failures of the two calls.
    alGetError();
    ALuint source = 0;
    ALuint buffers[kBuffers] = {};
    alGenSources(1, &source);
    alGenBuffers(kBuffers, buffers);
    if (alGetError() != AL_NO_ERROR) {
      if (alIsSource(source)) alDeleteSources(1, &source);
      alDeleteBuffers(kBuffers, buffers);
      alcSetThreadContext(nullptr);
      Signal(-1);
      return;
    }
    Signal(1);

    std::vector<int16_t> pcm(kBufferFrames * 2);
    bool ended = false;
    int queued = 0;
    for (ALuint b : buffers) {
      if (ended || !Fill(b, pcm)) {
        ended = true;
        break;
      }
      alSourceQueueBuffers(source, 1, &b);
      ++queued;
    }
    if (queued > 0) alSourcePlay(source);

    std::unique_lock<std::mutex> lk(mutex_);
    while (!stop_) {
      if (cv_.wait_for(lk, std::chrono::milliseconds(10), [this] { return stop_; })) break;
      // Unlocked while pulling and queueing, so Stop can set stop_ without waiting for a decode;
      // its join still waits for the round to finish.
      lk.unlock();
      ALint processed = 0;
      alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
      while (processed-- > 0) {
        ALuint b = 0;
        alSourceUnqueueBuffers(source, 1, &b);
        --queued;
        if (!ended && Fill(b, pcm)) {
          alSourceQueueBuffers(source, 1, &b);
          ++queued;
        } else {
          ended = true;
        }
      }
      ALint state = 0;
      alGetSourcei(source, AL_SOURCE_STATE, &state);
      // A dry queue stops the source; it starts again once refilled.
      if (state != AL_PLAYING && queued > 0) alSourcePlay(source);
      lk.lock();
    }
    lk.unlock();

    alSourceStop(source);
    // Empties the queue, as a buffer still attached to a source cannot be deleted.
    alSourcei(source, AL_BUFFER, 0);
    alDeleteSources(1, &source);
    alDeleteBuffers(kBuffers, buffers);
    alcSetThreadContext(nullptr);
  }

  ALCdevice* device_;
  ALCcontext* context_;
  PcmPull pull_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool stop_ = false;
  int ready_ = 0;  // 1 running, -1 failed to set up
};

OpenAlMovieAudioSystem openal_system;
MovieAudioSystem* current = nullptr;

}  // namespace

std::unique_ptr<MovieAudioDevice> OpenAlMovieAudioSystem::Open() {
  ALCdevice* device = alcOpenDevice(nullptr);
  if (!device) {
    log_line("movie audio: no output device");
    return nullptr;
  }
  // Run makes the context current for its own thread, which needs this extension.
  if (!alcIsExtensionPresent(device, "ALC_EXT_thread_local_context")) {
    log_line("movie audio: the device has no thread-local contexts");
    alcCloseDevice(device);
    return nullptr;
  }
  ALCcontext* context = alcCreateContext(device, nullptr);
  if (!context) {
    log_line("movie audio: no context on the output device");
    alcCloseDevice(device);
    return nullptr;
  }
  // The object now owns both handles; the failure paths above had to close the device themselves.
  return std::make_unique<OpenAlMovieAudio>(device, context);
}

MovieAudioSystem& movie_audio_system() { return current ? *current : openal_system; }
void set_movie_audio_system(MovieAudioSystem* system) { current = system; }

}  // namespace platform
