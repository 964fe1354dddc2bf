/*
 * Builds RIFF/WAVE files from chunks kept in the order they were added. Format and Data both go
 * through Chunk, and Build writes the parts and then fills in the RIFF size. Size overrides change
 * only the written fields, not the bytes stored.
 */
#include "tools/formats/wave_writer.h"

#include <cstring>

#include "platform/le.h"

namespace tools {

using namespace platform;

WaveWriter& WaveWriter::Format(const WaveFormat& f) {
  std::vector<uint8_t> body;
  // Zero fields are derived: 2 channels of 16 bits give 4 bytes per frame, and 44100 Hz then gives
  // 176400 bytes per second.
  const uint16_t align = f.block_align ? f.block_align : uint16_t(f.channels * f.bits / 8);
  put_u16(body, f.tag);
  put_u16(body, f.channels);
  put_u32(body, f.rate);
  put_u32(body, f.avg_bytes ? f.avg_bytes : f.rate * align);
  put_u16(body, align);
  put_u16(body, f.bits);
  body.insert(body.end(), f.extra.begin(), f.extra.end());
  return Chunk("fmt ", body);
}

WaveWriter& WaveWriter::Data(const std::vector<uint8_t>& data) { return Chunk("data", data); }

WaveWriter& WaveWriter::Chunk(const std::string& id, const std::vector<uint8_t>& body) {
  parts_.push_back({id, body, std::nullopt});
  return *this;
}

WaveWriter& WaveWriter::RiffSize(uint32_t size) {
  riff_size_ = size;
  return *this;
}

// Applies to the chunk added last, so call it right after that chunk; with no chunks it does
// nothing.
WaveWriter& WaveWriter::LastChunkSize(uint32_t size) {
  if (!parts_.empty()) parts_.back().size = size;
  return *this;
}

std::vector<uint8_t> WaveWriter::Build() const {
  std::vector<uint8_t> out(12, 0);
  std::memcpy(out.data(), "RIFF", 4);
  std::memcpy(out.data() + 8, "WAVE", 4);
  for (const Part& p : parts_) {
    std::string id = p.id;
    id.resize(4, ' ');
    put_bytes(out, id.data(), 4);
    put_u32(out, p.size ? *p.size : uint32_t(p.body.size()));
    out.insert(out.end(), p.body.begin(), p.body.end());
    // Chunks start at even offsets; the pad byte is left out of the chunk's own size but counts in
    // the RIFF size.
    if (p.body.size() & 1) put_u8(out, 0);
  }
  wr_u32(out.data() + 4, riff_size_ ? *riff_size_ : uint32_t(out.size() - 8));
  return out;
}

std::vector<uint8_t> pcm_wave(uint32_t rate, uint16_t channels, uint16_t bits, const std::vector<uint8_t>& data) {
  WaveFormat f;
  f.rate = rate;
  f.channels = channels;
  f.bits = bits;
  return WaveWriter().Format(f).Data(data).Build();
}

}  // namespace tools
