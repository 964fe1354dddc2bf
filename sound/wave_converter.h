#pragma once
// Converts a compressed RIFF WAVE (MS ADPCM, IMA ADPCM, GSM 6.10, A-law, mu-law, float)
// lying in a byte range of an open file into a PCM format: libsndfile decodes it through
// virtual I/O confined to the range, libsamplerate changes its rate when the target's
// differs, and the channels and sample width are mapped to the target's.
#include <sndfile.h>

#include <cstdint>
#include <vector>

#include "sound/audio_device.h"

typedef struct SRC_STATE_tag SRC_STATE;

namespace sonaru {

class WaveConverter {
 public:
  WaveConverter() = default;
  ~WaveConverter() { Close(); }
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
  bool IsOpen() const { return sf_ != nullptr; }

 private:
  static sf_count_t VioLength(void* self);
  static sf_count_t VioSeek(sf_count_t offset, int whence, void* self);
  static sf_count_t VioRead(void* ptr, sf_count_t count, void* self);
  static sf_count_t VioWrite(const void* ptr, sf_count_t count, void* self);
  static sf_count_t VioTell(void* self);
  static long SupplyFloat(void* self, float** data);

  // Decodes one block into pending_; the frames produced, 0 at the end, -1 on a failure.
  int Produce();
  void StoreFrames(const short* samples, int frames);

  int fd_ = -1;
  int64_t start_ = 0;
  int64_t length_ = 0;
  int64_t pos_ = 0;
  SNDFILE* sf_ = nullptr;
  SF_INFO info_{};
  PcmFormat target_;
  SRC_STATE* src_ = nullptr;
  double ratio_ = 1.0;
  bool read_float_ = false;
  std::vector<short> in16_;
  std::vector<float> inf_;
  std::vector<float> mapped_;
  std::vector<float> outf_;
  std::vector<short> out16_;
  std::vector<uint8_t> pending_;
  size_t pending_pos_ = 0;
};

}  // namespace sonaru
