/*
 * Computes the sounds and the opening movie from formulas and fixed note lists, with no recorded
 * input. Notes are summed as floats in a Track, which then limits them, turns them into 16-bit
 * samples and encodes them as Ogg Vorbis. The music goes into one container and the voices one
 * after another into a pack whose offsets the scenario uses, while the bell is made directly as a
 * PCM wave. The movie mixes two ready-drawn canvases anew for every frame.
 */
#include "demo/generator/sounds.h"

#include <algorithm>
#include <cmath>

#include "demo/generator/canvas.h"
#include "tools/formats/movie_writer.h"
#include "tools/formats/ogg_writer.h"
#include "tools/formats/wave_writer.h"
#include "tools/formats/wsm_writer.h"

namespace demo {

namespace {

constexpr int kRate = 22050;

// A mixing buffer of one or two channels, in floating point until it is written.
struct Track {
  int channels;
  std::vector<float> samples;  // interleaved
  Track(int ch, double seconds) : channels(ch), samples(size_t(seconds * kRate) * size_t(ch), 0.f) {}
  size_t Frames() const { return samples.size() / size_t(channels); }

  // A plucked note: a few harmonics under a quick attack and an exponential decay; pan -1
  // (left) to 1 (right).
  void Note(double start, double seconds, double hz, double level, double pan = 0, double decay = 3) {
    const size_t first = size_t(start * kRate);
    const size_t count = size_t(seconds * kRate);
    // A note that runs past the end of the track is cut, not wrapped round: the last one of
    // title_intro starts at 1.5 s, lasts 0.6 s and stops at 2 s.
    for (size_t i = 0; i < count && first + i < Frames(); ++i) {
      const double t = double(i) / kRate;
      // 10 ms of attack, the decay, and a release over the last 20 ms; the ramps from and to zero
      // avoid clicks.
      const double env = std::min(1.0, t / 0.01) * std::exp(-decay * t) * std::min(1.0, (seconds - t) / 0.02);
      const double v = level * env *
                       (std::sin(2 * M_PI * hz * t) + 0.4 * std::sin(4 * M_PI * hz * t) + 0.15 * std::sin(6 * M_PI * hz * t));
      Add(first + i, v, pan);
    }
  }
  // A held chord tone that swells and fades.
  void Pad(double start, double seconds, double hz, double level, double pan = 0) {
    const size_t first = size_t(start * kRate);
    const size_t count = size_t(seconds * kRate);
    for (size_t i = 0; i < count && first + i < Frames(); ++i) {
      const double t = double(i) / kRate;
      const double env = std::sin(M_PI * t / seconds);
      const double v = level * env * (std::sin(2 * M_PI * hz * t) + 0.3 * std::sin(2 * M_PI * hz * 2.003 * t));
      Add(first + i, v, pan);
    }
  }
  // frame must be below Frames(), which the loops of Note and Pad ensure. Pan only lowers the far
  // side: 0.5 gives left 0.5 and right 1, and 0 leaves both full.
  void Add(size_t frame, double v, double pan) {
    if (channels == 1) {
      samples[frame] += float(v);
    } else {
      samples[2 * frame] += float(v * std::min(1.0, 1 - pan));
      samples[2 * frame + 1] += float(v * std::min(1.0, 1 + pan));
    }
  }
  std::vector<int16_t> Pcm() const {
    std::vector<int16_t> out(samples.size());
    // Summed notes can exceed 1, so they are clamped before the conversion to stay within 16 bits;
    // full level becomes 32000.
    for (size_t i = 0; i < samples.size(); ++i)
      out[i] = int16_t(std::lround(std::clamp(samples[i], -1.f, 1.f) * 32000));
    return out;
  }
  Bytes Ogg(int serial) const { return tools::encode_ogg_vorbis(Pcm(), channels, kRate, 0.1f, serial); }
};

// Equal temperament: 12 semitones double the frequency, so C5, 3 above A4, gives about 523.25 Hz.
double note_hz(int semitones_from_a4) { return 440.0 * std::pow(2.0, semitones_from_a4 / 12.0); }

// Semitones from A4 of a few notes.
enum : int { C4 = -9, D4 = -7, E4 = -5, F4 = -4, G4 = -2, A4 = 0, B4 = 2, C5 = 3, D5 = 5, E5 = 7, G5 = 10, A3 = -12, F3 = -16, C3 = -21, G3 = -14 };

Bytes title_intro() {
  Track t(2, 2);
  const int rise[] = {C4, E4, G4, C5, E5, G5};
  for (int i = 0; i < 6; ++i) t.Note(i * 0.3, 0.6, note_hz(rise[i]), 0.22, -0.6 + 0.24 * i);
  return t.Ogg(11);
}

Bytes title_loop() {
  Track t(2, 8);
  const int chords[][3] = {{C4, E4, G4}, {A3, C4, E4}, {F3, A3, C4}, {G3, B4 - 12, D4}};
  for (int bar = 0; bar < 4; ++bar) {
    for (int n : chords[bar]) t.Pad(bar * 2.0, 2.0, note_hz(n), 0.08);
    for (int k = 0; k < 8; ++k) t.Note(bar * 2.0 + k * 0.25, 0.4, note_hz(chords[bar][k % 3] + 12), 0.12, k % 2 ? 0.5 : -0.5);
  }
  return t.Ogg(12);
}

Bytes town_loop() {
  Track t(2, 8);
  const int melody[] = {G4, B4, D5, B4, C5, A4, G4, E4, F4, A4, C5, A4, G4, D4, G4, G4};
  for (int i = 0; i < 16; ++i) t.Note(i * 0.5, 0.45, note_hz(melody[i]), 0.2, 0.2);
  // i / 4 % 2 changes the bass every four notes: G3 for the first 2 s, then C3, and so on.
  for (int i = 0; i < 16; ++i) t.Note(i * 0.5, 0.3, note_hz((i / 4 % 2 ? C3 : G3)), 0.18, -0.3, 6);
  return t.Ogg(13);
}

Bytes night_loop() {
  Track t(2, 8);
  const int chords[][3] = {{A3, C4, E4}, {F3, A3, C4}};
  // The two chords take turns; a pad lasts 2.2 s in a 2 s bar, so neighbours overlap.
  for (int bar = 0; bar < 4; ++bar)
    for (int n : chords[bar % 2]) t.Pad(bar * 2.0, 2.2, note_hz(n), 0.09, n == C4 ? 0.4 : -0.2);
  for (int i = 0; i < 8; ++i) t.Note(i * 1.0 + 0.5, 0.8, note_hz(i % 2 ? E5 : A4 + 12), 0.06, 0.6, 2);
  return t.Ogg(14);
}

// A spoken-sounding phrase: syllables of a voiced tone whose pitch rises and falls, with two
// vowel-like resonances.
Bytes voice(const std::vector<double>& pitches, int serial) {
  const double syllable = 0.18;
  // The extra 0.2 s is a quiet tail and also keeps the direct writes below inside the buffer.
  Track t(1, syllable * double(pitches.size()) + 0.2);
  for (size_t s = 0; s < pitches.size(); ++s) {
    const size_t first = size_t(s * syllable * kRate);
    const size_t count = size_t(syllable * kRate);
    const double f1 = 600 + 250 * std::sin(double(s) * 1.7), f2 = 1500 + 400 * std::cos(double(s) * 1.3);
    for (size_t i = 0; i < count; ++i) {
      const double u = double(i) / double(count);
      const double env = std::sin(M_PI * u);
      const double hz = pitches[s] * (1 + 0.05 * (u - 0.5));
      double v = 0;
      for (int h = 1; h <= 12; ++h) {
        const double f = hz * h;
        // A harmonic is loud near f1 or, at 0.6 of that, near f2; 0.1 / h keeps the rest faintly
        // present. At 150 Hz from f1 the first term has fallen to a half.
        const double w = 1 / (1 + std::pow((f - f1) / 150, 2)) + 0.6 / (1 + std::pow((f - f2) / 200, 2)) + 0.1 / h;
        v += w * std::sin(2 * M_PI * f * double(i) / kRate);
      }
      t.samples[first + i] += float(0.12 * env * v);
    }
  }
  return t.Ogg(serial);
}

}  // namespace

Bytes music_container() {
  tools::WsmWriter w;
  const int intro = w.AddSound(title_intro());
  const int title = w.AddSound(title_loop());
  const int town = w.AddSound(town_loop());
  const int night = w.AddSound(night_loop());
  // Tracks refer to sounds by the numbers that AddSound returned, so the sounds must be added
  // first.
  w.AddTrack("BGM01", "見本の町", {{intro, 1}, {title, 99}});
  w.AddTrack("BGM02", "朝の通り", {{town, 99}});
  w.AddTrack("BGM03", "夜の広場", {{night, 99}});
  return w.Build();
}

Bytes bell_effect() {
  const size_t count = size_t(0.8 * kRate);
  std::vector<uint8_t> data;
  for (size_t i = 0; i < count; ++i) {
    const double t = double(i) / kRate;
    double v = 0;
    const double partials[][2] = {{1, 1}, {2.4, 0.5}, {3.9, 0.3}, {5.4, 0.2}};
    // Higher partials die away faster, and the levels add up to 2, which times 0.4 stays below 1.
    for (const auto& p : partials) v += p[1] * std::exp(-(2 + p[0]) * t) * std::sin(2 * M_PI * 880 * p[0] * t);
    const int16_t s = int16_t(std::lround(std::clamp(v * 0.4, -1.0, 1.0) * 32000));
    // Low byte first, as WAVE files store 16-bit samples.
    data.push_back(uint8_t(s & 0xFF));
    data.push_back(uint8_t((s >> 8) & 0xFF));
  }
  return tools::pcm_wave(kRate, 1, 16, data);
}

VoicePack voice_pack() {
  VoicePack pack;
  const std::string header = "GKESO VOICE PACK";
  pack.bytes.assign(header.begin(), header.end());
  auto add = [&](const std::string& name, const Bytes& sound) {
    // Must come before the insert, while the size is still the offset of the new sound. The header
    // has 16 bytes, so the first voice lies at 16.
    pack.voices[name] = {uint32_t(pack.bytes.size()), uint32_t(sound.size())};
    pack.bytes.insert(pack.bytes.end(), sound.begin(), sound.end());
  };
  add("mina_01", voice({330, 360, 400, 380, 350, 300}, 21));
  add("mina_02", voice({380, 420, 400, 440, 460}, 22));
  add("ren_01", voice({180, 200, 170, 160}, 23));
  return pack;
}

Bytes opening_movie() {
  constexpr int w = 320, h = 240, frames = 50;
  Canvas sky(w, h);
  sky.VerticalGradient(0, 0, w, h, rgb(28, 22, 84), rgb(240, 150, 110));
  sky.Glow(160, 250, 140, rgb(255, 225, 170), 0.9);
  Canvas words(w, h);
  TextStyle s;
  s.height = 48;
  s.face = "ＭＳ 明朝";
  s.outline = rgb(60, 30, 80);
  words.TextCentred(w / 2, 80, "見本の町", s);
  tools::MovieParams params;
  params.width = w;
  params.height = h;
  params.fps = 25;
  params.frames = frames;
  params.tone_hz = 523.25;
  params.tone_level = 0.25;
  params.bit_rate = 1000000;
  params.draw = [&](int frame, uint8_t* bgr, int stride) {
    // The title fades in over 30 frames, 1.2 s at 25 a second, and stands for the remaining 20.
    const double fade = std::min(1.0, frame / 30.0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const Rgba b = sky.At(x, y), t = words.At(x, y);
        const double a = fade * t.a / 255.0;
        uint8_t* p = bgr + size_t(y) * size_t(stride) + size_t(x) * 3;
        // The differences are signed ints, so a darker text colour works too: from 200 to 100 at a
        // = 0.5 gives 150.
        p[0] = uint8_t(b.b + (t.b - b.b) * a), p[1] = uint8_t(b.g + (t.g - b.g) * a), p[2] = uint8_t(b.r + (t.r - b.r) * a);
      }
  };
  return tools::BuildMpegMovie(params);
}

}  // namespace demo
