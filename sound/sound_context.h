#pragma once
// SoundContext: the sound library's one object. It maps volumes 0..100 to attenuation in
// hundredths of a decibel for its channels.
#include <cstdint>

namespace sonaru {

class SoundContext {
 public:
  SoundContext();

  // The attenuation of volume v (0..100).
  int Attenuation(int v) const { return VolumeTable[v]; }

  // Entry 0 is -10000 (silence); entry i is 2000 x ln(i / 100), truncated toward zero: the
  // natural logarithm, so volume 50 is -13.86 dB.
  static void FillVolumeTable(int* table);

  int VolumeTable[101] = {};
};

}  // namespace sonaru
