#include "sound/audio_device.h"

namespace sonaru {

bool playable_format(const PcmFormat& f) {
  if (f.tag != 1 || f.channels < 1 || f.channels > 2 || (f.bits != 8 && f.bits != 16)) return false;
  if (f.rate < 100 || f.rate > 200000) return false;
  return f.block_align == f.channels * f.bits / 8 && f.avg_bytes == f.rate * f.block_align;
}

}  // namespace sonaru
