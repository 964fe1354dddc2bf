/*
 * Holds the format check, the wrapping split of a buffer range and the notification dispatch that
 * device buffers build on.
 */
#include "sound/audio_device.h"

#include <algorithm>

#include "sound/sound_clock.h"

namespace sonaru {

bool playable_format(const PcmFormat& f) {
  if (f.tag != 1 || f.channels < 1 || f.channels > 2 || (f.bits != 8 && f.bits != 16)) return false;
  if (f.rate < 100 || f.rate > 200000) return false;
  // For 16-bit stereo at 44100 Hz this requires 4 and 176400.
  return f.block_align == f.channels * f.bits / 8 && f.avg_bytes == f.rate * f.block_align;
}

int lock_range(uint8_t* memory, int size, int offset, int bytes, uint8_t** p1, int* n1, uint8_t** p2, int* n2) {
  *p1 = *p2 = nullptr;
  *n1 = *n2 = 0;
  if (offset < 0 || offset >= size || bytes < 0 || bytes > size) return kDeviceFailed;
  // With size 100, offset 80 and 30 bytes, the parts are 20 bytes at 80 and 10 at 0.
  const int first = std::min(bytes, size - offset);
  *p1 = memory + offset;
  *n1 = first;
  if (bytes > first) {
    *p2 = memory;
    *n2 = bytes - first;
  }
  return kDeviceOk;
}

void raise_notifications(const std::vector<PositionNotify>& positions, int offset) {
  for (const PositionNotify& p : positions)
    if (p.offset == offset && p.events) p.events->Signal(p.slot);
}

}  // namespace sonaru
