#pragma once
// The audio device over OpenAL Soft. The library opens its own device and context and makes
// that context current only on the thread of each call (alcSetThreadContext), restoring the
// thread's previous one, so that another OpenAL user in the process (the movie player) and
// this library never take each other's context.
//
// A buffer is a block of memory that Lock hands out, played through one AL source. Played
// once or looping without notifications, the whole block is one AL buffer. Looping with
// notifications at offset 0 and at the half (streaming), each half is an AL buffer of its
// own: a pump serves the halves as they play out (it sleeps until the playing half's end is
// due), unqueues them and raises the notification of the position reached; a half is queued again only when its refill is
// unlocked, so no cleared or stale half ever plays. A source that ran dry is restarted when
// a refill arrives, from its first half that has not played; a deliberate stop is a pause,
// which keeps the position.
#include <cstdint>
#include <memory>

#include "sound/audio_device.h"
#include "sound/sound_clock.h"

namespace sonaru {

// The device's OpenAL objects stay inside openal_device.cpp: callers see only this interface.
class OpenAlDevice : public AudioDevice {
 public:
  struct Options {
    // Render into memory (ALC_SOFT_loopback) instead of a sound card, for tests: nothing plays
    // until Render is called, and there is no pump thread, so the test runs the pump itself.
    bool loopback = false;
    // The clock of the library's threads; the system clock when null.
    SoundClock* clock = nullptr;
  };

  // A closed device; Open opens it.
  static std::unique_ptr<OpenAlDevice> Create();
  static std::unique_ptr<OpenAlDevice> Create(const Options& options);

  // Loopback only: mixes `frames` frames of 44100 Hz 16-bit stereo into `out`.
  virtual void Render(int16_t* out, int frames) = 0;
  // Loopback only: serves the buffers once as the pump thread does (the halves that have
  // played are unqueued and their notifications raised). Holding it back stands for a pump
  // that runs late.
  virtual void Pump() = 0;
  // How long the pump thread would wait now before serving a buffer: until the first
  // buffer's next event (its playing half played out, its next position, its end), at least
  // 5 ms, and 250 ms when no buffer has one coming. A library with nothing playing has its
  // pump waiting to be woken instead.
  virtual int PumpWaitMs() = 0;
};

}  // namespace sonaru
