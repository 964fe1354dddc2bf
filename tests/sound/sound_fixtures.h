#pragma once
// Sounds for the sound library's tests, made in the test itself: PCM patterns, Ogg Vorbis
// streams (libvorbisenc), compressed waves (libsndfile), reference decodes, and a channel
// on the fake device.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sound/testing/fake_audio_device.h"
#include "sound/sound_channel.h"
#include "sound/sound_context.h"

namespace sound_test {

using Bytes = std::vector<uint8_t>;

// `frames` frames of a pattern that never repeats within 2^16 samples, distinct per seed,
// so that a gap, a repeat or a stale block shows in a byte comparison. 8-bit samples avoid
// 0x80 so that silence is told apart.
Bytes pattern_pcm(int frames, int channels, int bits, int seed);
// A sine of 16-bit samples.
std::vector<int16_t> sine(int frames, int channels, int rate, double hz, double amplitude = 0.4);
Bytes to_bytes(const std::vector<int16_t>& samples);

// An Ogg Vorbis stream of the 16-bit interleaved samples.
Bytes encode_ogg(const std::vector<int16_t>& samples, int channels, int rate, int serial = 1);
// libvorbisfile's own decode of a whole stream in memory, 16-bit little-endian.
Bytes decode_ogg(const Bytes& stream);

// A WAVE written by libsndfile with the subformat (SF_FORMAT_IMA_ADPCM, ...).
Bytes sndfile_wave(int subformat, const std::vector<int16_t>& samples, int channels, int rate);
// libsndfile's own decode of such a wave to 16-bit samples.
std::vector<int16_t> sndfile_decode(const Bytes& wave, int* channels = nullptr, int* rate = nullptr);

// The parts one after another; `b` n times.
Bytes cat(std::initializer_list<Bytes> parts);
Bytes times(const Bytes& b, int n);
// The library's attenuation of volume v.
int attenuation(int v);

// Silence bytes of a format.
Bytes silence(int bytes, int bits);

// A channel on a fake device, with an owner for its volumes. Destroyed channel first.
struct Rig {
  sonaru::FakeAudioDevice device;
  sonaru::SoundContext owner;
  sonaru::SoundChannel channel;
  Rig() { channel.Attach(&device, &owner); }
  // Advances until the channel stops playing, at most limit_ms; returns the time taken.
  uint32_t RunToEnd(uint32_t limit_ms = 60000) {
    return device.AdvanceUntil([&] { return !channel.IsPlaying(); }, limit_ms);
  }
  // The bytes played by the last buffer created.
  Bytes Played() { return device.Buffer(device.BufferCount() - 1).played; }
};

// The library initialised through SN_Init on a fake device, closed again at the end.
struct Library {
  explicit Library(bool device_fails = false);
  ~Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  int32_t init_result = 0;
  sonaru::FakeAudioDevice* device = nullptr;  // owned by the library
  // The records of the last buffer created (the last sound started).
  sonaru::FakeBufferRecord Last() { return device->Buffer(device->BufferCount() - 1); }
};

// A device that hands every call on to another, with hooks around its buffers' starts and
// stops: a mixer or a machine with timing of its own. The hooks run on whichever thread
// starts or stops a buffer.
class HookedDevice : public sonaru::AudioDevice {
 public:
  explicit HookedDevice(sonaru::AudioDevice& inner) : inner_(inner) {}
  std::function<void()> after_start;  // after a buffer has started
  std::function<void()> before_stop;  // before a buffer stops
  std::function<void()> after_stop;   // after it has stopped and raised its notification

  int Open() override { return inner_.Open(); }
  int SetPrimaryFormat(const sonaru::PcmFormat& format) override { return inner_.SetPrimaryFormat(format); }
  std::unique_ptr<sonaru::AudioBuffer> CreateBuffer(const sonaru::PcmFormat& format, int bytes) override;
  sonaru::SoundClock& Clock() override { return inner_.Clock(); }

 private:
  class Buffer;
  sonaru::AudioDevice& inner_;
};

// Opens, creates the two-second buffer and plays, as an effect is played.
int play_sound(sonaru::SoundChannel& channel, const std::string& file, int offset, int length, int repeat);

// True when `played` is `audio` followed only by silence of `bits`.
::testing::AssertionResult audio_then_silence(const Bytes& played, const Bytes& audio, int bits);

}  // namespace sound_test
