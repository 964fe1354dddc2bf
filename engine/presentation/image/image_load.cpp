// Loading a TDIBUnit from a picture record at a file handle: "BM" (raw pixels), "BC" (TX0
// compressed, left-delta filtered) and JPEG.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "engine/presentation/image/dib_unit.h"
#include "platform/jpeg_picture.h"
#include "engine/presentation/image/tx0.h"
#include "platform/file.h"
#include "platform/le.h"

namespace {

// Record layout: a 14-byte file header, then the info header.
constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;
constexpr size_t kHdrType = 0, kHdrFileSize = 2, kHdrPosX = 6, kHdrPosY = 8, kHdrOffBits = 10;
constexpr size_t kJfifAt = 6;  // the JFIF APP0 marker's identifier in a JPEG file

constexpr int32_t kMaxSide = 16384;
// Pixels a picture of any kind may claim: a small file must not make the loader allocate
// gigabytes (a TX0 stream expands up to 128 times, a JPEG much more).
constexpr int64_t kMaxPixels = 16777216;
// Slack after the pixels of a loaded unit: a TX0 stream's last instruction may run past them.
constexpr size_t kSpareBytes = 1024;
constexpr size_t kJpegChunk = 32000;
constexpr size_t kPaletteBytes = 256 * 4;
constexpr uint64_t kMaxExpansion = 128;  // output bytes a TX0 stream byte can stand for, rounded up

int bytes_per_pixel_of(uint16_t bit_count) {
  switch (bit_count) {
    case 8: return 1;
    case 16: return 2;
    case 24: return 3;
    case 32: return 4;
    default: return 0;
  }
}

// Undoing the left-delta filter: each lane of a row becomes the running sum of its stored
// differences, left to right; the first pixel and the row's padding stay. Byte b of the row
// adds the final byte b - B, which is the same sum taken lane by lane.
void undo_left_delta_bytes(uint8_t* row, size_t from, size_t bytes, int bpp) {
  for (size_t b = from; b < bytes; ++b) row[b] = uint8_t(row[b] + row[b - size_t(bpp)]);
}

#if defined(__x86_64__) || defined(__i386__)
// Sixteen bytes at a time: a prefix sum inside the vector by shifted adds (lanes repeat every
// B bytes), plus the carried sums of the lanes, spread over the vector by a shuffle from the
// last B bytes of the previous one (16 is 1 mod 3, so for B = 3 the lanes rotate by one).
template <int B>
__attribute__((target("ssse3"))) size_t undo_left_delta_vector(uint8_t* row, size_t bytes) {
  if (bytes < size_t(B) + 16) return B;
  alignas(16) uint8_t first[16], next[16];
  for (int j = 0; j < 16; ++j) {
    first[j] = uint8_t(j % B);
    next[j] = uint8_t(16 - B + j % B);
  }
  const __m128i spread_next = _mm_load_si128(reinterpret_cast<const __m128i*>(next));
  __m128i carry = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row)),
                                   _mm_load_si128(reinterpret_cast<const __m128i*>(first)));
  size_t b = B;
  for (; b + 16 <= bytes; b += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + b));
    v = _mm_add_epi8(v, _mm_slli_si128(v, B));
    v = _mm_add_epi8(v, _mm_slli_si128(v, 2 * B));
    if (B < 4) v = _mm_add_epi8(v, _mm_slli_si128(v, 4 * B));
    v = _mm_add_epi8(v, carry);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + b), v);
    carry = _mm_shuffle_epi8(v, spread_next);
  }
  return b;
}

template <int B>
void undo_left_delta_rows(uint8_t* pixels, int32_t width, int32_t height, int32_t stride) {
  static const bool vector = __builtin_cpu_supports("ssse3");
  const size_t bytes = size_t(width) * B;
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = pixels + size_t(y) * size_t(stride);
    undo_left_delta_bytes(row, vector ? undo_left_delta_vector<B>(row, bytes) : size_t(B), bytes, B);
  }
}
#else
template <int B>
void undo_left_delta_rows(uint8_t* pixels, int32_t width, int32_t height, int32_t stride) {
  for (int32_t y = 0; y < height; ++y)
    undo_left_delta_bytes(pixels + size_t(y) * size_t(stride), B, size_t(width) * B, B);
}
#endif

void undo_left_delta(uint8_t* pixels, int32_t width, int32_t height, int32_t stride, int bytes_per_pixel) {
  switch (bytes_per_pixel) {
    case 2: undo_left_delta_rows<2>(pixels, width, height, stride); break;
    case 3: undo_left_delta_rows<3>(pixels, width, height, stride); break;
    case 4: undo_left_delta_rows<4>(pixels, width, height, stride); break;
    default: break;
  }
}

// Where a read of n bytes at pos leaves the handle in a file of the given length.
int64_t after_read(int64_t pos, uint64_t n, int64_t length) {
  if (pos >= length) return pos;
  return uint64_t(length - pos) <= n ? length : pos + int64_t(n);
}

}  // namespace

void TDIBUnit::LoadFromHandle(int& handle) { LoadImage(handle, 0, false); }

void TDIBUnit::LoadFromHandleSized(int& handle, uint32_t size) { LoadImage(handle, size, false); }

void TDIBUnit::LoadFromHandleAndClose(int& handle) { LoadImage(handle, 0, true); }

void TDIBUnit::LoadImage(int& handle, uint32_t size, bool close) {
  auto done = [&](int64_t position) {
    if (close)
      platform::file_close(handle);
    else if (position >= 0)
      platform::file_seek(handle, position, SEEK_SET);
  };
  const int64_t start = platform::file_tell(handle);
  uint8_t head[kFileHeaderSize];
  if (start < 0 || platform::file_read(handle, head, kFileHeaderSize) != int64_t(kFileHeaderSize)) {
    done(-1);
    return;
  }
  if (std::memcmp(head + kJfifAt, "JFIF", 4) == 0) {
    LoadJpeg(handle, start, size, close);
    return;
  }
  const bool compressed = head[kHdrType] == 'B' && head[kHdrType + 1] == 'C';
  if (!compressed && !(head[kHdrType] == 'B' && head[kHdrType + 1] == 'M')) {
    done(-1);
    return;
  }
  uint8_t info_bytes[kInfoHeaderSize];
  if (platform::file_read(handle, info_bytes, kInfoHeaderSize) != int64_t(kInfoHeaderSize)) {
    done(-1);
    return;
  }
  const BITMAPINFOHEADER info = ReadBitmapInfoHeader(info_bytes);
  const uint32_t file_size = platform::rd_u32(head + kHdrFileSize);
  const int64_t data_at = start + platform::rd_u32(head + kHdrOffBits);
  const int64_t length = platform::file_length(handle);

  // Check everything the load uses before anything is released. A rejected record leaves
  // the unit as it was and the handle where the load's own reads would have left it, so
  // that an image set can go on with the next record.
  const int bpp = bytes_per_pixel_of(info.biBitCount);
  const bool sized = bpp != 0 && info.biWidth > 0 && info.biHeight > 0;
  const uint64_t stride64 = sized ? (uint64_t(info.biWidth) * uint64_t(bpp) + 3) & ~uint64_t(3) : 0;
  const uint64_t pixel_bytes64 =
      sized && stride64 <= UINT64_MAX / uint64_t(info.biHeight) ? stride64 * uint64_t(info.biHeight) : UINT64_MAX;
  const int64_t end = compressed ? start + int64_t(file_size)
                                 : sized ? after_read(data_at, pixel_bytes64, length) : data_at;
  bool ok = sized && info.biWidth <= kMaxSide && info.biHeight <= kMaxSide &&
            int64_t(info.biWidth) * info.biHeight <= kMaxPixels && length >= 0;
  if (ok && !compressed) ok = data_at <= length && pixel_bytes64 <= uint64_t(length - data_at);
  if (ok && compressed) {
    // The decoder gets at most bfSize bytes from bfOffBits, and no TX0 instruction makes
    // more than 127.5 bytes per stream byte: a picture larger than that can never decode, so
    // it is refused before its block is allocated (and cleared, were it kept black).
    ok = data_at <= length &&
         pixel_bytes64 <= kMaxExpansion * std::min<uint64_t>(file_size, uint64_t(length - data_at)) + 2;
  }
  const size_t pixel_bytes = size_t(pixel_bytes64);
  // Every byte of the block is either filled by the load or zeroed below, so that a short
  // read or a rejected stream never shows stale memory; zeroing it first would cost a pass.
  std::unique_ptr<uint8_t[]> block(ok ? new (std::nothrow) uint8_t[pixel_bytes + kSpareBytes] : nullptr);
  if (!block) {
    done(end);
    return;
  }

  AdoptPlain(std::move(block), pixel_bytes + kSpareBytes);
  Info = info;
  Width = info.biWidth;
  Height = info.biHeight;
  BytesPerPixel = bpp;
  Stride = int32_t(stride64);  // 4 x Width for 32-bit pictures, the same value
  ExtraStep = bpp == 4 ? 1 : 0;
  HasAlpha = bpp == 4;
  X = Y = 0;
  if (bpp >= 3) {
    // Only 24- and 32-bit pictures carry a position.
    X = platform::rd_i16(head + kHdrPosX);
    Y = platform::rd_i16(head + kHdrPosY);
  }

  if (bpp == 1) {
    // Entries past those read keep their earlier values.
    const size_t want = info.biClrUsed > 0 ? std::min<size_t>(size_t(info.biClrUsed) * 4, kPaletteBytes) : kPaletteBytes;
    uint8_t palette[kPaletteBytes];
    int64_t got = -1;
    if (platform::file_seek(handle, start + int64_t(kFileHeaderSize) + int64_t(info.biSize), SEEK_SET) >= 0)
      got = platform::file_read(handle, palette, want);
    if (got > 0) std::memcpy(Colors, palette, size_t(got));
  } else if (bpp == 4) {
    SetBitFieldMasks(Colors);
  }

  platform::file_seek(handle, data_at, SEEK_SET);
  if (!compressed) {
    const int64_t got = platform::file_read(handle, Pixels, pixel_bytes);
    const size_t filled = got > 0 ? size_t(got) : 0;
    std::memset(Pixels + filled, 0, MemorySize - filled);
    done(-1);
    return;
  }

  // The request runs bfOffBits past the record's end (into the next record or the end of
  // the file); the decoder gets the bytes actually read.
  const size_t want = size_t(std::min<uint64_t>(file_size, uint64_t(length - data_at)));
  std::unique_ptr<uint8_t[]> stream(new (std::nothrow) uint8_t[std::max<size_t>(want, 1)]);
  const int64_t got = stream ? platform::file_read(handle, stream.get(), want) : -1;
  if (got >= 0) std::memset(stream.get() + got, 0, want - size_t(got));
  done(end);
  int32_t pitch = 0, rows = 0;
  // The stream's geometry must be the picture's, or it could not fill exactly these pixels.
  const bool fits = got > 0 && ReadTX0Geometry(stream.get(), size_t(got), pitch, rows) && pitch == Stride &&
                    rows == Height;
  // Below a pitch of 8 a row reference can read ahead of the bytes produced; they must be zeros.
  if (fits && Stride < 8) std::memset(Pixels, 0, MemorySize);
  if (!fits || DecodeTX0(stream.get(), size_t(got), Pixels, MemorySize) != int32_t(pixel_bytes)) {
    // A stream that is not decoded whole leaves the picture black.
    std::memset(Pixels, 0, MemorySize);
    return;
  }
  std::memset(Pixels + pixel_bytes, 0, kSpareBytes);
  undo_left_delta(Pixels, Width, Height, Stride, BytesPerPixel);
}

void TDIBUnit::LoadJpeg(int& handle, int64_t start, uint32_t size, bool close) {
  platform::file_seek(handle, start, SEEK_SET);
  const int64_t length = platform::file_length(handle);
  const size_t available = length > start ? size_t(std::min<int64_t>(int64_t(size), length - start)) : 0;
  std::vector<uint8_t> data(available);
  size_t copied = 0;
  while (copied < available) {
    const int64_t got = platform::file_read(handle, data.data() + copied, std::min(kJpegChunk, available - copied));
    if (got <= 0) break;
    copied += size_t(got);
  }
  if (close) platform::file_close(handle);

  platform::JpegPicture picture;
  if (!platform::DecodeJpegPicture(data.data(), copied, {kMaxSide, kMaxPixels}, kSpareBytes, picture)) return;
  AdoptPlain(std::move(picture.Pixels), picture.Size);
  Width = picture.Width;
  Height = picture.Height;
  BytesPerPixel = 3;
  Stride = picture.Stride;
  ExtraStep = 0;
  HasAlpha = false;
  Info = CreatedInfoHeader(Width, Height, 24, Stride);
}
