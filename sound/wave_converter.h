#pragma once
// Converts a compressed RIFF WAVE (MS ADPCM, IMA ADPCM, GSM 6.10, A-law, mu-law, float)
// lying in a byte range of an open file into a PCM format: libsndfile decodes it through
// virtual I/O confined to the range, libsamplerate changes its rate when the target's
// differs, and the channels and sample width are mapped to the target's.
#include <cstdint>
#include <memory>

#include "sound/audio_device.h"

namespace sonaru {

class WaveConverter {
 public:
  WaveConverter();
  ~WaveConverter();
  WaveConverter(const WaveConverter&) = delete;
  WaveConverter& operator=(const WaveConverter&) = delete;

  // The compressed format tags that convert.
  static bool SupportedTag(uint16_t tag);

  // Opens the wave of [start, end) of `fd` (read with pread, so the file position does not
  // matter) for conversion to `target`; false when it cannot be decoded or the target is
  // not a playable PCM format.
  bool Open(int fd, int64_t start, int64_t end, const PcmFormat& target);
  // Up to `bytes` bytes of converted PCM, in whole frames; 0 at the end of the data, -1 on
  // a failure.
  int Read(uint8_t* out, int bytes);
  // Back to the first sample.
  bool Rewind();
  void Close();
  bool IsOpen() const;

 private:
  // The decoder and resampler state (libsndfile's and libsamplerate's types).
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sonaru
