#pragma once
// Finds the format and data chunks of a RIFF WAVE that starts at an offset inside a file.
// Every step is bounded by the file and by the RIFF chunk's own size, so a sound never reads
// the bytes of its neighbours in an archive.
#include <cstdint>

namespace sonaru {

// The format chunk area: a WAVEFORMATEX and 256 bytes more.
constexpr int kFormatAreaBytes = 274;

struct RiffWave {
  uint8_t format[kFormatAreaBytes] = {};  // the "fmt " chunk, zero-padded
  int format_bytes = 0;
  int64_t data_offset = 0;  // absolute offset of the first data byte
  int64_t data_bytes = 0;   // the data chunk's size, clamped to the RIFF chunk and the file
  int64_t riff_end = 0;     // end of the RIFF chunk, clamped to the file
};

// Reads the RIFF WAVE at `start` of the open file `fd`: 0, or kErrBadStructure when the
// form is not "WAVE", "fmt " (16 to 274 bytes) or "data" is missing, or a chunk before them
// runs past the end.
int find_riff_wave(int fd, int64_t start, RiffWave* out);

// The format tag of a format area.
uint16_t format_tag(const uint8_t* format);

}  // namespace sonaru
