#include "sound/sound_context.h"

#include <cmath>

namespace sonaru {

SoundContext::SoundContext() { FillVolumeTable(VolumeTable); }

void SoundContext::FillVolumeTable(int* table) {
  table[0] = -10000;
  for (int i = 1; i <= 100; ++i) table[i] = int(std::log(i * 0.01) * 20.0 * 100.0);
}

}  // namespace sonaru
