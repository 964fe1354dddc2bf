#pragma once
// The movie's own sound output, apart from the sound library: a device and context of its
// own, made current only for the thread that feeds it, so that the sound library's
// process-wide context is never taken over.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

constexpr int kMovieAudioRate = 44100;  // frames per second; two 16-bit channels per frame

// Fills out with up to frames interleaved stereo frames and returns how many it wrote; 0
// means the sound has ended. Called on the device's thread.
using PcmPull = std::function<size_t(int16_t* out, size_t frames)>;

class MovieAudioDevice {
 public:
  virtual ~MovieAudioDevice() = default;
  // Starts a thread that plays what pull delivers until Stop. False when the thread could
  // not set up its output (nothing then plays).
  virtual bool Start(PcmPull pull) = 0;
  // Silences the output and joins the thread; nothing when not started.
  virtual void Stop() = 0;
};

class MovieAudioSystem {
 public:
  virtual ~MovieAudioSystem() = default;
  // The default output device; null when no usable one exists.
  virtual std::unique_ptr<MovieAudioDevice> Open() = 0;
};

// OpenAL Soft on the default device.
class OpenAlMovieAudioSystem : public MovieAudioSystem {
 public:
  std::unique_ptr<MovieAudioDevice> Open() override;
};

MovieAudioSystem& movie_audio_system();
// nullptr restores the OpenAL system; the caller keeps ownership.
void set_movie_audio_system(MovieAudioSystem* system);
inline std::unique_ptr<MovieAudioDevice> open_movie_audio_device() { return movie_audio_system().Open(); }

class ScopedMovieAudioSystem {
 public:
  explicit ScopedMovieAudioSystem(MovieAudioSystem* s) { set_movie_audio_system(s); }
  ~ScopedMovieAudioSystem() { set_movie_audio_system(nullptr); }
  ScopedMovieAudioSystem(const ScopedMovieAudioSystem&) = delete;
  ScopedMovieAudioSystem& operator=(const ScopedMovieAudioSystem&) = delete;
};

}  // namespace platform
