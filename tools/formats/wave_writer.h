#pragma once
// Writer of RIFF WAVE files: a "fmt " chunk, a "data" chunk and any other chunks, in the
// order they are added, each followed by its pad byte when its size is odd. Used by the
// tests (including malformed waves) and by the sample game's build.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tools {

struct WaveFormat {
  uint16_t tag = 1;
  uint16_t channels = 2;
  uint32_t rate = 44100;
  uint16_t bits = 16;
  // Written as given; 0 means computed from the fields above (PCM rules).
  uint16_t block_align = 0;
  uint32_t avg_bytes = 0;
  // Bytes after the 16-byte core (cbSize and the codec's own fields), written as given.
  std::vector<uint8_t> extra;
};

class WaveWriter {
 public:
  WaveWriter& Format(const WaveFormat& format);
  WaveWriter& Data(const std::vector<uint8_t>& data);
  WaveWriter& Chunk(const std::string& id, const std::vector<uint8_t>& body);
  // Writes this value into the RIFF size field instead of the true size.
  WaveWriter& RiffSize(uint32_t size);
  // Writes this value into the size field of the last chunk added instead of its true size.
  WaveWriter& LastChunkSize(uint32_t size);

  std::vector<uint8_t> Build() const;

 private:
  struct Part {
    std::string id;
    std::vector<uint8_t> body;
    std::optional<uint32_t> size;
  };
  std::vector<Part> parts_;
  std::optional<uint32_t> riff_size_;
};

// A plain PCM wave of `data`.
std::vector<uint8_t> pcm_wave(uint32_t rate, uint16_t channels, uint16_t bits, const std::vector<uint8_t>& data);

}  // namespace tools
