/*
 * Makes test sounds and reference decodes in memory, and supplies the objects through which the
 * tests drive the library. Generators produce samples, the encoders wrap them into Ogg or WAVE
 * bytes, and the decoders turn such bytes back through libvorbisfile and libsndfile, which reach
 * the memory by callbacks over MemoryFile and SfMemory. Tests compare the results with what a fake
 * buffer recorded. Library installs a device factory before SN_Init and removes it after SN_Close,
 * while HookedDevice wraps another device's buffers to run hooks around their starts and stops.
 */
#include <gtest/gtest.h>

#include "tests/sound/sound_fixtures.h"

#include <sndfile.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstring>
#include <random>

#include "sound/sonaru.h"
#include "sound/sound_context.h"
#include "tools/formats/ogg_writer.h"
#include "sound/testing/fake_audio_device.h"

namespace sound_test {

// Runs a linear congruential generator and takes the top bits, as the low bits of one modulo 2^32
// repeat after short periods. The starting factor is odd, so different seeds begin from different
// states.
Bytes pattern_pcm(int frames, int channels, int bits, int seed) {
  Bytes out;
  uint32_t x = 0x9E3779B9u * uint32_t(seed + 1);
  for (int i = 0; i < frames * channels; ++i) {
    x = x * 1664525u + 1013904223u;
    if (bits == 8) {
      uint8_t v = uint8_t(x >> 24);
      out.push_back(v == 0x80 ? 0x81 : v);
    } else {
      uint16_t v = uint16_t(x >> 16);
      // Zero is 16-bit silence, so no sample may be zero; single bytes still can be, as in 0x0100.
      if (v == 0) v = 1;
      out.push_back(uint8_t(v));
      out.push_back(uint8_t(v >> 8));
    }
  }
  return out;
}

// Channel c carries hz * (c + 1), so 440 gives 440 and 880 Hz in stereo, and swapped or merged
// channels show. An amplitude of at most 1 keeps the samples within int16_t.
std::vector<int16_t> sine(int frames, int channels, int rate, double hz, double amplitude) {
  std::vector<int16_t> s(size_t(frames) * channels);
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      s[size_t(i) * channels + c] = int16_t(std::lround(32767.0 * amplitude * std::sin(2 * M_PI * hz * (c + 1) * i / rate)));
  return s;
}

Bytes to_bytes(const std::vector<int16_t>& samples) {
  Bytes b(samples.size() * 2);
  std::memcpy(b.data(), samples.data(), b.size());
  return b;
}

Bytes encode_ogg(const std::vector<int16_t>& samples, int channels, int rate, int serial) {
  return tools::encode_ogg_vorbis(samples, channels, rate, 0.3f, serial);
}

namespace {

// Borrows the bytes, which must outlive it. The read and seek callbacks keep pos between 0 and the
// size, so the subtraction in mem_read cannot wrap.
struct MemoryFile {
  const Bytes* bytes;
  size_t pos = 0;
};

size_t mem_read(void* ptr, size_t size, size_t count, void* src) {
  auto* m = static_cast<MemoryFile*>(src);
  size_t n = std::min(size * count, m->bytes->size() - m->pos);
  std::memcpy(ptr, m->bytes->data() + m->pos, n);
  m->pos += n;
  return n / size;
}
int mem_seek(void* src, ogg_int64_t off, int whence) {
  auto* m = static_cast<MemoryFile*>(src);
  int64_t base = whence == SEEK_CUR ? int64_t(m->pos) : whence == SEEK_END ? int64_t(m->bytes->size()) : 0;
  int64_t p = base + off;
  if (p < 0 || p > int64_t(m->bytes->size())) return -1;
  m->pos = size_t(p);
  return 0;
}
long mem_tell(void* src) { return long(static_cast<MemoryFile*>(src)->pos); }

struct SfMemory {
  Bytes bytes;
  sf_count_t pos = 0;
};
sf_count_t sf_len(void* u) { return sf_count_t(static_cast<SfMemory*>(u)->bytes.size()); }
// Stops at 0 but lets pos go past the end: a read there returns 0, and a write fills the gap with
// zeros through resize.
sf_count_t sf_seek_(sf_count_t off, int whence, void* u) {
  auto* m = static_cast<SfMemory*>(u);
  sf_count_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? sf_count_t(m->bytes.size()) : 0;
  m->pos = std::max<sf_count_t>(0, base + off);
  return m->pos;
}
sf_count_t sf_read_(void* ptr, sf_count_t count, void* u) {
  auto* m = static_cast<SfMemory*>(u);
  sf_count_t n = std::min<sf_count_t>(count, sf_count_t(m->bytes.size()) - m->pos);
  if (n <= 0) return 0;
  std::memcpy(ptr, m->bytes.data() + m->pos, size_t(n));
  m->pos += n;
  return n;
}
// Overwrites in place and grows only as needed, because libsndfile goes back to the header to fill
// in sizes after the data.
sf_count_t sf_write_(const void* ptr, sf_count_t count, void* u) {
  auto* m = static_cast<SfMemory*>(u);
  if (size_t(m->pos + count) > m->bytes.size()) m->bytes.resize(size_t(m->pos + count));
  std::memcpy(m->bytes.data() + m->pos, ptr, size_t(count));
  m->pos += count;
  return count;
}
sf_count_t sf_tell_(void* u) { return static_cast<SfMemory*>(u)->pos; }

}  // namespace

Bytes decode_ogg(const Bytes& stream) {
  MemoryFile m{&stream};
  OggVorbis_File vf;
  // There is no close callback, since the bytes belong to the caller.
  ov_callbacks cb{mem_read, mem_seek, nullptr, mem_tell};
  Bytes out;
  if (ov_open_callbacks(&m, &vf, nullptr, 0, cb) < 0) return out;
  char buf[4096];
  int section;
  // ov_read is asked for little-endian, 16-bit, signed samples. It returns 0 at the end and a
  // negative value on an error; either ends the loop, and what was decoded so far is returned.
  long r;
  while ((r = ov_read(&vf, buf, sizeof buf, 0, 2, 1, &section)) > 0) out.insert(out.end(), buf, buf + r);
  ov_clear(&vf);
  return out;
}

Bytes sndfile_wave(int subformat, const std::vector<int16_t>& samples, int channels, int rate) {
  SfMemory m;
  SF_VIRTUAL_IO vio{sf_len, sf_seek_, sf_read_, sf_write_, sf_tell_};
  SF_INFO info{};
  info.channels = channels;
  info.samplerate = rate;
  info.format = SF_FORMAT_WAV | subformat;
  SNDFILE* sf = sf_open_virtual(&vio, SFM_WRITE, &info, &m);
  if (!sf) return {};
  sf_writef_short(sf, samples.data(), sf_count_t(samples.size() / channels));
  // Closing completes the header through the callbacks, so m.bytes has to be read afterwards.
  sf_close(sf);
  return m.bytes;
}

std::vector<int16_t> sndfile_decode(const Bytes& wave, int* channels, int* rate) {
  SfMemory m{wave};
  SF_VIRTUAL_IO vio{sf_len, sf_seek_, sf_read_, sf_write_, sf_tell_};
  SF_INFO info{};
  SNDFILE* sf = sf_open_virtual(&vio, SFM_READ, &info, &m);
  if (!sf) return {};
  std::vector<int16_t> out(size_t(info.frames) * info.channels);
  out.resize(size_t(sf_readf_short(sf, out.data(), info.frames)) * info.channels);
  sf_close(sf);
  if (channels) *channels = info.channels;
  if (rate) *rate = info.samplerate;
  return out;
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes times(const Bytes& b, int n) {
  Bytes out;
  for (int i = 0; i < n; ++i) out.insert(out.end(), b.begin(), b.end());
  return out;
}

int attenuation(int v) {
  static const sonaru::SoundContext table;
  return table.Attenuation(v);
}

Bytes silence(int bytes, int bits) { return Bytes(size_t(bytes), bits == 8 ? 0x80 : 0x00); }

Library::Library(bool device_fails) {
  sonaru::set_device_factory([this, device_fails] {
    auto d = std::make_unique<sonaru::FakeAudioDevice>();
    d->FailOpen(device_fails);
    // The raw pointer is kept before ownership moves to the library, and is valid only until the
    // library destroys the device.
    device = d.get();
    return std::unique_ptr<sonaru::AudioDevice>(std::move(d));
  });
  init_result = SN_Init(nullptr);
}

// The factory captured this, so it is replaced by an empty one once SN_Close is done; left in
// place, it would write to a destroyed Library.
Library::~Library() {
  SN_Close();
  sonaru::set_device_factory({});
}

class HookedDevice::Buffer : public sonaru::AudioBuffer {
 public:
  // The base is initialised before the members, so inner is still filled when its format and size
  // are read, and is moved from only afterwards.
  Buffer(HookedDevice& device, std::unique_ptr<sonaru::AudioBuffer> inner)
      : AudioBuffer(inner->Format(), inner->Bytes()), device_(device), inner_(std::move(inner)) {}
  int Lock(int offset, int bytes, uint8_t** p1, int* n1, uint8_t** p2, int* n2) override {
    return inner_->Lock(offset, bytes, p1, n1, p2, n2);
  }
  int Unlock(uint8_t* p1, int n1, uint8_t* p2, int n2) override { return inner_->Unlock(p1, n1, p2, n2); }
  int Restore() override { return inner_->Restore(); }
  int Play(bool looping) override {
    const int r = inner_->Play(looping);
    if (device_.after_start) device_.after_start();
    return r;
  }
  // The hooks enclose the inner stop. One left empty is skipped, as calling an empty std::function
  // throws.
  int Stop() override {
    if (device_.before_stop) device_.before_stop();
    const int r = inner_->Stop();
    if (device_.after_stop) device_.after_stop();
    return r;
  }
  bool IsPlaying() override { return inner_->IsPlaying(); }
  int SetVolume(int millibels) override { return inner_->SetVolume(millibels); }
  int GetCurrentPosition(int* play, int* write) override { return inner_->GetCurrentPosition(play, write); }
  int SetNotificationPositions(const std::vector<sonaru::PositionNotify>& positions) override {
    return inner_->SetNotificationPositions(positions);
  }
  bool HasNotify() const override { return inner_->HasNotify(); }

 private:
  HookedDevice& device_;
  std::unique_ptr<sonaru::AudioBuffer> inner_;
};

std::unique_ptr<sonaru::AudioBuffer> HookedDevice::CreateBuffer(const sonaru::PcmFormat& format, int bytes) {
  std::unique_ptr<sonaru::AudioBuffer> inner = inner_.CreateBuffer(format, bytes);
  if (!inner) return nullptr;
  return std::make_unique<Buffer>(*this, std::move(inner));
}

// Returns the first non-zero result and skips the remaining steps, so a file that fails to open
// gets no buffer.
int play_sound(sonaru::SoundChannel& channel, const std::string& file, int offset, int length, int repeat) {
  int r = channel.Open(file, offset, length);
  if (r != 0) return r;
  r = channel.CreateBufferSeconds(nullptr, 2);
  if (r != 0) return r;
  return channel.Play(repeat);
}

::testing::AssertionResult audio_then_silence(const Bytes& played, const Bytes& audio, int bits) {
  if (played.size() < audio.size())
    return ::testing::AssertionFailure() << "played " << played.size() << " bytes, fewer than the " << audio.size()
                                         << " of the sound";
  for (size_t i = 0; i < audio.size(); ++i)
    if (played[i] != audio[i])
      return ::testing::AssertionFailure() << "byte " << i << " of " << audio.size() << " differs";
  const uint8_t quiet = bits == 8 ? 0x80 : 0x00;
  // With equal lengths this loop has nothing to check: the silence is allowed, not required.
  for (size_t i = audio.size(); i < played.size(); ++i)
    if (played[i] != quiet) return ::testing::AssertionFailure() << "byte " << i << " after the sound is not silence";
  return ::testing::AssertionSuccess();
}

}  // namespace sound_test
