#pragma once
// Encoder of Ogg Vorbis streams (libvorbisenc) from 16-bit interleaved samples, for the
// music and voices of the tests and of the sample game.
#include <cstdint>
#include <vector>

namespace tools {

// One logical stream with the given serial number; `quality` is libvorbisenc's VBR quality
// (-0.1 to 1). An empty input gives a stream with no samples.
std::vector<uint8_t> encode_ogg_vorbis(const std::vector<int16_t>& samples, int channels, int rate,
                                       float quality = 0.3f, int serial = 1);

}  // namespace tools
