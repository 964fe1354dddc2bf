// TX0 movies: short palettised animations of the data archive, played into "Bg" and onto the
// screen in wait state 16, index 255 transparent so that a movie can lie over the picture.
// While one frame shows, the next one is already read and decoded. Also the compositor's own
// movie, which the host waits for in wait state 15.
//
// Movie entry (little-endian int32; offsets from the entry's first byte):
//   offset  size   field
//        0     8   not read
//        8     4   frame count N (2..256)
//       12    56   not read
//       68     4   frame width
//       72     4   frame height
//       76    32   not read
//      108  1024   palette: 256 entries of blue, green, red and an unread byte
//     1132  4096   frame table: 256 entries of 16 bytes
//     5228         end of the header
// Frame table entry: offset of the frame's data, its size in bytes, its display time in
// frames of 33 ms, 4 bytes not read. A frame is one TX0 stream of width x height palette
// indexes, rows of the width raised to a multiple of 4, the bottom row first.
//
// The header is outside input: the whole frame table is checked before anything is shown.
#include <algorithm>
#include <climits>
#include <cstdio>

#include "engine/presentation/compositor/dib_box.h"
#include "engine/presentation/image/tx0.h"
#include "engine/scenario/scn_play.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/file.h"
#include "platform/le.h"
#include "platform/log.h"

namespace {

constexpr size_t kHeaderSize = 5228;
constexpr size_t kHdrFrameCount = 8, kHdrWidth = 68, kHdrHeight = 72, kHdrPalette = 108, kHdrFrameTable = 1132;
constexpr size_t kTableEntries = 256, kEntrySize = 16;
constexpr size_t kEntryOffset = 0, kEntryBytes = 4, kEntryTime = 8;
static_assert(kHdrPalette + 256 * 4 == kHdrFrameTable);
static_assert(kHdrFrameTable + kTableEntries * kEntrySize == kHeaderSize);

constexpr int32_t kMinFrames = 2, kMaxFrames = int32_t(kTableEntries);
constexpr int32_t kFrameMs = 33;
// 33 x t must neither overflow nor go negative, and stay a wait the wrapping timer can tell.
constexpr int32_t kMaxDisplayTime = INT32_MAX / kFrameMs;
constexpr uint8_t kTransparent = 255;
// Both frame buffers hold a frame and the decoder's run-out past its end.
constexpr size_t kFrameSlack = 1024;

const uint8_t* frame_entry(const std::vector<uint8_t>& header, int32_t frame) {
  return header.data() + kHdrFrameTable + size_t(frame) * kEntrySize;
}

int32_t display_time(const std::vector<uint8_t>& header, int32_t frame) {
  return platform::rd_i32(frame_entry(header, frame) + kEntryTime);
}

void release(std::vector<uint8_t>& buffer) { std::vector<uint8_t>().swap(buffer); }

}  // namespace

void TScnPlay::PlayMovie(const std::string& name, char mode) {
  release(MovieData);
  release(MoviePixels);
  release(MovieDecode);
  MovieLoop = mode == 'L';
  TArcLoad* arc = DataArchive.get();
  // A missing entry: the reader has shown its message, and the script goes on.
  if (!arc || !arc->OpenFile(name)) return;
  MovieName = name;
  MovieHandle = arc->Handle;
  MovieBase = int32_t(arc->Offset);
  auto refuse = [&](const char* why) {
    arc->Close();
    MovieHandle = -1;
    release(MovieData);
    release(MoviePixels);
    release(MovieDecode);
    platform::log_line("scenario: movie " + platform::cp932_to_utf8(name) + " refused: " + why);
  };

  MovieHeader.assign(kHeaderSize, 0);
  if (arc->Size < kHeaderSize || arc->Read(MovieHeader.data(), int(kHeaderSize)) != int(kHeaderSize))
    return refuse("shorter than its header");
  const uint8_t* h = MovieHeader.data();
  const int32_t count = platform::rd_i32(h + kHdrFrameCount);
  if (count < kMinFrames || count > kMaxFrames) return refuse("frame count outside 2..256");
  MovieWidth = platform::rd_i32(h + kHdrWidth);
  MovieHeight = platform::rd_i32(h + kHdrHeight);
  // It paints into "Bg", from its top-left corner.
  if (!Box || !BgUnit) return refuse("no screen to play on");
  if (MovieWidth < 1 || MovieHeight < 1 || MovieWidth > BgUnit->Width || MovieHeight > BgUnit->Height)
    return refuse("frame size larger than the screen");
  MovieStride = (MovieWidth + 3) & ~3;
  const size_t capacity = size_t(MovieStride) * size_t(MovieHeight) + kFrameSlack;
  for (int32_t k = 0; k < count; ++k) {
    const uint8_t* e = frame_entry(MovieHeader, k);
    const uint32_t offset = platform::rd_u32(e + kEntryOffset), bytes = platform::rd_u32(e + kEntryBytes);
    const int32_t time = platform::rd_i32(e + kEntryTime);
    if (uint64_t(offset) + bytes > arc->Size) return refuse("a frame lies outside the entry");
    if (bytes > capacity) return refuse("a frame larger than its buffer");
    if (time < 0 || time > kMaxDisplayTime) return refuse("a display time out of range");
  }

  MovieData.assign(capacity, 0);
  MoviePixels.assign(capacity, 0);
  MovieDecode.assign(capacity, 0);
  if (!ReadMovieFrame(*arc, 0)) return refuse("its first frame does not decode");
  MovieFrame = 1;
  PaintMovieFrame(BgUnit);
  DrawBgToScreen();
  // Frame 1 waits in the buffer; when it fails to decode, frame 0 shows again in its place.
  ReadMovieFrame(*arc, 1);
  arc->Close();
  MovieHandle = -1;
  NotifyRedraw();
  WaitState = kWaitMovie;
  MovieClock = platform::time_get_time();
}

// The frame waiting in the buffer is painted once its own display time has passed since the
// previous paint; the timer is compared by difference, so its wrap does not matter.
void TScnPlay::MovieStep() {
  // Nothing to play (a save made while a movie played, restored without it): the wait ends.
  const int32_t count = MovieHeader.size() == kHeaderSize ? platform::rd_i32(MovieHeader.data() + kHdrFrameCount) : 0;
  if (MoviePixels.empty() || count < kMinFrames || count > kMaxFrames || MovieFrame < 0 || MovieFrame >= count) {
    StopMovie();
    return;
  }
  const uint32_t now = platform::time_get_time();
  if (!platform::time_reached(now, MovieClock + uint32_t(kFrameMs * display_time(MovieHeader, MovieFrame)))) return;
  MovieClock = now;
  if (MovieFrame >= count - 1) {
    // Played once, the last frame is never painted; looping, it is, and frame 1 follows.
    if (!MovieLoop) {
      StopMovie();
      return;
    }
    MovieFrame = 0;
  }
  PaintMovieFrame(BgUnit);
  DrawBgToScreen();
  NotifyRedraw();
  ++MovieFrame;
  // A failed reopen or decode keeps the frame in the buffer, which then shows again.
  TArcLoad* arc = DataArchive.get();
  if (!arc || !arc->OpenFile(MovieName)) return;
  MovieHandle = arc->Handle;
  ReadMovieFrame(*arc, MovieFrame);
  arc->Close();
  MovieHandle = -1;
}

bool TScnPlay::ReadMovieFrame(TArcLoad& arc, int32_t frame) {
  const uint8_t* e = frame_entry(MovieHeader, frame);
  const uint32_t offset = platform::rd_u32(e + kEntryOffset), bytes = platform::rd_u32(e + kEntryBytes);
  // Checked at the start; a reopened entry is measured again.
  if (uint64_t(offset) + bytes > arc.Size || bytes > MovieData.size() || bytes == 0) return false;
  const uint64_t at = uint64_t(uint32_t(MovieBase)) + offset;
  if (arc.Handle >= 0) {
    if (platform::file_seek(arc.Handle, int64_t(at), SEEK_SET) != int64_t(at)) return false;
  } else if (arc.MemoryMode && arc.MemoryBase) {
    arc.MemoryPos = arc.MemoryBase + at;
  } else {
    return false;
  }
  if (arc.Read(MovieData.data(), int(bytes)) != int(bytes)) return false;
  // The stream must lay out this movie's rows, not merely as many bytes.
  int32_t pitch = 0, rows = 0;
  if (!ReadTX0Geometry(MovieData.data(), bytes, pitch, rows) || pitch != MovieStride || rows != MovieHeight)
    return false;
  if (DecodeTX0(MovieData.data(), bytes, MovieDecode.data(), MovieDecode.size()) != MovieStride * MovieHeight)
    return false;
  MoviePixels.swap(MovieDecode);
  return true;
}

void TScnPlay::StopMovie() {
  release(MovieData);
  release(MoviePixels);
  release(MovieDecode);
  WaitState = kWaitRun;
}

// Bottom row first in the frame; the frame's top row goes to the unit's top row, and the
// frame sits at the unit's top-left corner.
void TScnPlay::PaintMovieFrame(TDIBUnit* unit) {
  if (!unit || !unit->Pixels || unit->BytesPerPixel < 3 || MovieHeader.size() != kHeaderSize) return;
  if (MovieStride < 1 || MovieHeight < 1 || MoviePixels.size() < size_t(MovieStride) * size_t(MovieHeight)) return;
  const uint8_t* palette = MovieHeader.data() + kHdrPalette;
  const int32_t width = std::min(MovieWidth, unit->Width), bpp = unit->BytesPerPixel;
  for (int32_t y = 0; y < MovieHeight; ++y) {
    const int32_t row = MovieHeight - 1 - y;
    if (row >= unit->Height) continue;
    const uint8_t* s = MoviePixels.data() + size_t(y) * size_t(MovieStride);
    uint8_t* d = unit->GetRow(row);
    for (int32_t x = 0; x < width; ++x, d += bpp) {
      if (s[x] == kTransparent) continue;
      const uint8_t* c = palette + size_t(s[x]) * 4;
      d[0] = c[0], d[1] = c[1], d[2] = c[2];
    }
  }
}

bool TScnPlay::MoviePlaying() { return Box && Box->MoviePlaying; }
