#pragma once
// The sound benchmarks' music: stereo chords of three notes with a little noise, encoded
// as Ogg Vorbis at 44100 Hz.
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "tools/formats/ogg_writer.h"

namespace bench {

// `seconds` of the chords; vibrato > 0 wobbles the top note's pitch by that fraction, so
// that the encoder has less to repeat.
inline std::vector<uint8_t> chord_music_ogg(int seconds, double vibrato = 0) {
  constexpr int kRate = 44100;
  std::mt19937 rng(1);
  std::uniform_real_distribution<double> noise(-0.02, 0.02);
  std::vector<int16_t> samples(size_t(kRate) * size_t(seconds) * 2);
  for (size_t i = 0; i < samples.size() / 2; ++i) {
    const double t = double(i) / kRate;
    const double chord = 0.2 * std::sin(2 * M_PI * 220 * t) + 0.15 * std::sin(2 * M_PI * 277.2 * t) +
                         0.1 * std::sin(2 * M_PI * 329.6 * t * (1 + vibrato * std::sin(t)));
    samples[2 * i] = int16_t(32767 * (chord + noise(rng)));
    samples[2 * i + 1] = int16_t(32767 * (chord * 0.8 + noise(rng)));
  }
  return tools::encode_ogg_vorbis(samples, 2, kRate, 0.4f);
}

}  // namespace bench
