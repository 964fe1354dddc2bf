#pragma once
// Writer of small MPEG-1 movies (MPEG-1 video and MP2 sound in an MPEG-1 system stream, or
// a bare MPEG-1 video stream) with known pictures and a tone. Used by the tests, the
// benchmarks and the sample game's opening movie.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tools {

struct MovieParams {
  int32_t width = 160;
  int32_t height = 120;
  int fps = 25;     // an MPEG-1 rate: 24, 25, 30, 50 or 60
  int frames = 25;  // 0 writes no picture stream
  // Colour (0x00RRGGBB) of frame k; frames past the end take the last entry; empty is black.
  std::vector<uint32_t> colours;
  // When set, draws frame k instead: top-down rows of B, G, R bytes, stride bytes apart.
  std::function<void(int frame, uint8_t* bgr, int stride)> draw;
  double tone_hz = 440;  // 0 writes no sound track
  double tone_level = 0.5;  // peak, as a share of full scale
  double seconds = 0;       // length of the sound; 0 follows the pictures (frames / fps)
  bool mono = false;        // one sound channel instead of two
  bool elementary = false;  // a bare video stream: no system layer, no sound
  int64_t bit_rate = 0;     // 0: constant quality instead of a rate
  int gop = 12;
};

// The movie's bytes; empty when an encoder is missing or refuses these parameters.
std::vector<uint8_t> BuildMpegMovie(const MovieParams& params);
bool WriteMpegMovie(const std::string& program_path, const MovieParams& params);

}  // namespace tools
