/*
 * Locates the samples of a WAVE with positioned reads, which leave the descriptor's own file
 * offset alone. find_riff_wave checks the 12-byte form header, then calls find_chunk twice with
 * one position that only moves forward, so the format chunk must come before the data chunk. Both
 * walks stop at the smaller of the RIFF end and the file size.
 */
#include "sound/riff_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/le.h"
#include "sound/sound_errors.h"

namespace sonaru {

namespace {

constexpr int kChunkHeader = 8;
constexpr int kRiffHeader = 12;

bool read_exact(int fd, int64_t at, void* dst, int64_t n) {
  uint8_t* p = static_cast<uint8_t*>(dst);
  while (n > 0) {
    // pread may deliver less than asked, so the loop goes on from where it stopped; end of file
    // (0) counts as failure.
    ssize_t r = ::pread(fd, p, size_t(n), off_t(at));
    if (r <= 0) return false;
    p += r;
    at += r;
    n -= r;
  }
  return true;
}

// Walks the chunks of [pos, end) for `id`; on success pos is the chunk's body.
bool find_chunk(int fd, int64_t& pos, int64_t end, const char* id, uint32_t* size) {
  uint8_t header[kChunkHeader];
  while (pos + kChunkHeader <= end) {
    if (!read_exact(fd, pos, header, kChunkHeader)) return false;
    const uint32_t chunk = platform::rd_u32(header + 4);
    const int64_t body = pos + kChunkHeader;
    if (std::memcmp(header, id, 4) == 0) {
      *size = chunk;
      pos = body;
      return true;
    }
    // Odd-sized chunks are followed by a pad byte.
    pos = body + int64_t(chunk) + (chunk & 1);
  }
  return false;
}

}  // namespace

uint16_t format_tag(const uint8_t* format) { return platform::rd_u16(format); }

int find_riff_wave(int fd, int64_t start, RiffWave* out) {
  *out = RiffWave{};
  struct stat st;
  if (::fstat(fd, &st) != 0 || start < 0) return kErrBadStructure;
  const int64_t file_size = st.st_size;
  uint8_t header[kRiffHeader];
  if (start + kRiffHeader > file_size || !read_exact(fd, start, header, kRiffHeader)) return kErrBadStructure;
  if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0) return kErrBadStructure;
  // The size field leaves out its own 8-byte header: start 100 and size 36 end at 144.
  const int64_t riff_end = std::min<int64_t>(start + kChunkHeader + platform::rd_u32(header + 4), file_size);

  int64_t pos = start + kRiffHeader;
  uint32_t size = 0;
  if (!find_chunk(fd, pos, riff_end, "fmt ", &size)) return kErrBadStructure;
  // The upper limit keeps the read inside out->format.
  if (size < 16 || size > uint32_t(kFormatAreaBytes) || pos + size > riff_end) return kErrBadStructure;
  if (!read_exact(fd, pos, out->format, size)) return kErrBadStructure;
  out->format_bytes = int(size);
  pos += int64_t(size) + (size & 1);

  if (!find_chunk(fd, pos, riff_end, "data", &size)) return kErrBadStructure;
  out->data_offset = pos;
  // A data chunk cut short is accepted: size 1000 with 600 bytes left gives 600.
  out->data_bytes = std::min<int64_t>(size, riff_end - pos);
  out->riff_end = riff_end;
  return 0;
}

}  // namespace sonaru
