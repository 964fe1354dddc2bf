#pragma once
// The WSM music container: a 64-byte header, T track records of 424 bytes, F file entries
// of 36 bytes, and the sound data (RIFF WAVE or Ogg Vorbis) at absolute offsets. There is
// no signature. Records are kept as their bytes, read through accessors at fixed offsets.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/le.h"

namespace sonaru {

constexpr size_t kWsmHeaderBytes = 64;
constexpr size_t kWsmHeaderTrackCount = 12;
constexpr size_t kWsmHeaderFileCount = 20;

constexpr size_t kWsmTrackBytes = 424;
constexpr size_t kWsmTrackLabel = 4;
constexpr size_t kWsmLabelBytes = 64;
constexpr size_t kWsmTrackName = 68;
constexpr size_t kWsmNameBytes = 128;
constexpr size_t kWsmTrackSegmentCount = 196;
constexpr size_t kWsmTrackSegments = 200;
constexpr int kWsmMaxSegments = 8;

constexpr size_t kWsmSegmentBytes = 28;
constexpr size_t kWsmSegmentRepeat = 4;
constexpr size_t kWsmSegmentFile = 8;
constexpr size_t kWsmSegmentOffset = 12;
constexpr size_t kWsmSegmentLength = 16;

constexpr size_t kWsmFileEntryBytes = 36;
constexpr size_t kWsmFileOffset = 0;
constexpr size_t kWsmFileLength = 4;

static_assert(kWsmTrackSegments + kWsmMaxSegments * kWsmSegmentBytes == kWsmTrackBytes);
static_assert(kWsmTrackName + kWsmNameBytes == kWsmTrackSegmentCount);
static_assert(kWsmSegmentLength + 4 + 8 == kWsmSegmentBytes);

struct WSMTrack {
  uint8_t bytes[kWsmTrackBytes];

  const uint8_t* Label() const { return bytes + kWsmTrackLabel; }
  const uint8_t* Name() const { return bytes + kWsmTrackName; }
  // The segments in use: the stored count clamped to 0..8.
  int SegmentCount() const {
    const int32_t n = platform::rd_i32(bytes + kWsmTrackSegmentCount);
    return n < 0 ? 0 : n > kWsmMaxSegments ? kWsmMaxSegments : n;
  }
  int32_t SegmentRepeat(int i) const { return platform::rd_i32(Segment(i) + kWsmSegmentRepeat); }
  int32_t SegmentFile(int i) const { return platform::rd_i32(Segment(i) + kWsmSegmentFile); }
  int32_t SegmentOffset(int i) const { return platform::rd_i32(Segment(i) + kWsmSegmentOffset); }
  int32_t SegmentLength(int i) const { return platform::rd_i32(Segment(i) + kWsmSegmentLength); }
  const uint8_t* Segment(int i) const { return bytes + kWsmTrackSegments + size_t(i) * kWsmSegmentBytes; }
};
static_assert(sizeof(WSMTrack) == kWsmTrackBytes);

struct WSMFileEntry {
  uint8_t bytes[kWsmFileEntryBytes];

  int32_t Offset() const { return platform::rd_i32(bytes + kWsmFileOffset); }
  int32_t Length() const { return platform::rd_i32(bytes + kWsmFileLength); }
};
static_assert(sizeof(WSMFileEntry) == kWsmFileEntryBytes);

}  // namespace sonaru
