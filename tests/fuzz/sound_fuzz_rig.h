#pragma once
// The sound library's context on its fake audio device (a manual clock: nothing plays in
// real time), as the sound targets drive it.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "sound/sound_context.h"
#include "sound/testing/fake_audio_device.h"

namespace fuzz_support {

class SoundRig {
 public:
  SoundRig() {
    sonaru::set_device_factory([this] {
      auto d = std::make_unique<sonaru::FakeAudioDevice>();
      d->RecordPlayed(false);
      device = d.get();
      return std::unique_ptr<sonaru::AudioDevice>(std::move(d));
    });
    if (context.Init(nullptr) != 0) std::abort();
  }
  ~SoundRig() { sonaru::set_device_factory({}); }
  SoundRig(const SoundRig&) = delete;
  SoundRig& operator=(const SoundRig&) = delete;

  // Plays until every channel has stopped, at most limit_ms of the device's time.
  void PlayOut(uint32_t limit_ms) {
    device->AdvanceUntil([this] { return !AnyPlaying(); }, limit_ms);
  }
  bool AnyPlaying() const {
    if (context.MusicChannel->IsPlaying() || context.VoiceChannel->IsPlaying()) return true;
    for (const auto& c : context.WavChannels)
      if (c->IsPlaying()) return true;
    for (const auto& c : context.StaticSlots)
      if (c && c->IsPlaying()) return true;
    return false;
  }

  sonaru::FakeAudioDevice* device = nullptr;  // the context's
  sonaru::SoundContext context;
};

}  // namespace fuzz_support
