#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/presentation/compositor/dib_box.h"
#include "engine/scenario/scn_play.h"
#include "platform/le.h"
#include "tests/engine/scenario/scn_picture_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/formats/arc_writer.h"
#include "tools/formats/tx0_encoder.h"
#include "tools/formats/tx0_movie_writer.h"

using scn_test::kScreenH;
using scn_test::kScreenW;
using scn_test::PictureFixture;
using scn_test::pixel;
using scn_test::same_pixels;
using tools::Tx0MovieWriter;

namespace {

using Entries = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

// Frame k of a test movie is palette index k + 1 everywhere, of a colour of its own.
void frame_colour(int k, uint8_t* bgr) { bgr[0] = uint8_t(50 + k), bgr[1] = 100, bgr[2] = uint8_t(200 - k); }

Tx0MovieWriter solid_movie(const std::vector<int32_t>& times, int w = 32, int h = 16) {
  Tx0MovieWriter m(w, h);
  for (size_t k = 0; k < times.size(); ++k) {
    uint8_t c[3];
    frame_colour(int(k), c);
    m.Colour(int(k + 1), c[2], c[1], c[0]).Solid(uint8_t(k + 1), times[k]);
  }
  return m;
}

// Picture A on the screen and in "Bg", the scenario at its event record, and a data archive
// holding the movies under "MOV\".
class MovieFixture {
 public:
  explicit MovieFixture(const Entries& movies) : t("file \"t\"\nlayer 0 0 0 \"BG\\\\A\"\nshow 0\nevent 1\nwait 1000\n") {
    tools::ArcWriter arc;
    for (const auto& [name, bytes] : movies) arc.Add("MOV", name, bytes);
    arc.Add("MOV", "none", std::string("-"));
    path = dir.File("data.arc");
    EXPECT_TRUE(arc.Write(path));
    TScnPlay& p = player();
    p.DataArchive = std::make_unique<TArcLoad>();
    EXPECT_TRUE(p.DataArchive->Open(path));
    t.f.Load("t");
    t.f.Frame();
    picture.reset(p.BgUnit->Clone());
    t.f.CollectEvents();
  }

  TScnPlay& player() { return t.player(); }

  // The frame that "Bg" and the screen show at their top-left pixel: k for frame k, -1 for
  // picture A, -2 for anything else or when the two differ.
  int Shown() {
    const uint8_t* s = pixel(t.screen(), 0, 0);
    const uint8_t* b = pixel(player().BgUnit, 0, 0);
    if (s[0] != b[0] || s[1] != b[1] || s[2] != b[2]) return -2;
    for (int k = 0; k < 8; ++k) {
      uint8_t c[3];
      frame_colour(k, c);
      if (b[0] == c[0] && b[1] == c[1] && b[2] == c[2]) return k;
    }
    return same_pixels(player().BgUnit, picture.get()) ? -1 : -2;
  }

  // The frames shown after each of n frames of the game, -1 once the movie has ended.
  std::vector<int> Run(int n) {
    std::vector<int> shown;
    for (int i = 0; i < n; ++i) {
      t.f.Frame();
      shown.push_back(player().WaitState == TScnPlay::kWaitMovie ? Shown() : -1);
    }
    return shown;
  }

  testing_support::TempDir dir;
  std::string path;
  PictureFixture t;
  std::unique_ptr<TDIBUnit> picture;
};

bool buffers_freed(const TScnPlay& p) {
  return p.MovieData.capacity() == 0 && p.MoviePixels.capacity() == 0 && p.MovieDecode.capacity() == 0;
}

}  // namespace

// Played once, two frames show frame 0 only, for frame 1's display time: the wait goes by the
// frame waiting in the buffer. Then the buffers go and the script runs on.
TEST(ScnMovie, TwoFramesPlayedOnce) {
  MovieFixture f({{"two", solid_movie({5, 3}).Build()}});
  TScnPlay& p = f.player();
  int redraws = 0;
  p.OnRedraw = [&](TScnPlay*) { ++redraws; };
  p.PlayMovie("MOV\\two", 0);
  EXPECT_EQ(p.WaitState, TScnPlay::kWaitMovie);
  EXPECT_EQ(redraws, 1);  // the first frame is presented at once
  EXPECT_EQ(f.Shown(), 0);
  EXPECT_EQ(p.DataArchive->Handle, -1);
  EXPECT_EQ(p.MovieHandle, -1);
  // Steps at 0, 33 and 66 ms wait; the one at 99 ms ends the movie.
  EXPECT_EQ(f.Run(4), (std::vector<int>{0, 0, 0, -1}));
  EXPECT_EQ(p.WaitState, TScnPlay::kWaitRun);
  EXPECT_TRUE(buffers_freed(p));
  EXPECT_TRUE(f.t.f.events.empty());
  f.t.f.Frame();
  EXPECT_EQ(f.t.f.events, std::vector<int32_t>{1});
  // The last painted frame stays.
  uint8_t c[3];
  frame_colour(0, c);
  EXPECT_EQ(pixel(p.BgUnit, 31, 15)[0], c[0]);
}

// Looping: 0, 1, 2, then 1, 2 … (frame 0 only at the start), each waiting for the display
// time of the frame in the buffer, until a right click ends it.
TEST(ScnMovie, LoopsUntilARightClick) {
  MovieFixture f({{"loop", solid_movie({1, 2, 1}).Build()}});
  TScnPlay& p = f.player();
  p.PlayMovie("MOV\\loop", 'L');
  EXPECT_EQ(f.Run(9), (std::vector<int>{0, 0, 1, 2, 2, 1, 2, 2, 1}));
  // The click is taken at the start of the step, which then runs the script on.
  p.MouseDown(1, 0, 10, 10);
  f.t.f.Frame();
  EXPECT_TRUE(buffers_freed(p));
  EXPECT_EQ(f.t.f.events, std::vector<int32_t>{1});
  EXPECT_EQ(f.Shown(), 1);
}

// The timer wraps: the wait is measured by difference.
TEST(ScnMovie, TimingAcrossTheTimersWrap) {
  for (uint32_t start : {1000u, 0xFFFFFFC0u, 0x7FFFFFD0u}) {
    SCOPED_TRACE(start);
    MovieFixture f({{"two", solid_movie({1, 3}).Build()}});
    f.t.f.clock.Set(start);
    f.player().PlayMovie("MOV\\two", 0);
    EXPECT_EQ(f.Run(4), (std::vector<int>{0, 0, 0, -1}));
  }
}

// Index 255 leaves "Bg" as it is; a movie smaller than the screen covers its top-left corner
// only, its first row at the top, rows of a width that is no multiple of 4.
TEST(ScnMovie, TransparencyAndPlacement) {
  const int w = 13, h = 8;
  std::vector<uint8_t> indexes(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) indexes[size_t(y) * w + size_t(x)] = x < 4 ? 255 : uint8_t(y * w + x);
  Tx0MovieWriter m(w, h);
  for (int i = 0; i < 255; ++i) m.Colour(i, uint8_t(i), uint8_t(255 - i), 1);
  m.Frame(indexes, 1).Solid(255, 1).Solid(3, 1);
  MovieFixture f({{"small", m.Build()}});
  TScnPlay& p = f.player();
  p.PlayMovie("MOV\\small", 0);
  ASSERT_EQ(p.WaitState, TScnPlay::kWaitMovie);
  for (int y = 0; y < kScreenH; y += 1)
    for (int x = 0; x < 20; ++x) {
      const uint8_t* bg = pixel(p.BgUnit, x, y);
      const uint8_t* was = pixel(f.picture.get(), x, y);
      if (x >= 4 && x < w && y < h) {
        const int i = y * w + x;
        ASSERT_EQ(bg[0], 1) << x << "," << y;
        ASSERT_EQ(bg[1], uint8_t(255 - i)) << x << "," << y;
        ASSERT_EQ(bg[2], uint8_t(i)) << x << "," << y;
      } else {
        ASSERT_TRUE(bg[0] == was[0] && bg[1] == was[1] && bg[2] == was[2]) << x << "," << y;
      }
    }
  EXPECT_TRUE(same_pixels(f.t.screen(), p.BgUnit));

  // A frame of index 255 alone changes nothing.
  std::unique_ptr<TDIBUnit> before(p.BgUnit->Clone());
  EXPECT_EQ(f.Run(2), (std::vector<int>{-2, -2}));  // shown: neither a solid frame nor A
  EXPECT_TRUE(same_pixels(p.BgUnit, before.get()));
}

// A frame that fails to decode keeps the picture before it, as a failed reopen does.
TEST(ScnMovie, FramesThatFailKeepThePreviousPicture) {
  Tx0MovieWriter damaged = solid_movie({1, 1});
  damaged.RawFrame(std::vector<uint8_t>(40, 0x41), 1);  // frame 2: no TX0 stream
  std::vector<int32_t> times = {1, 1, 1, 1, 1};
  MovieFixture f({{"damaged", damaged.Build()}, {"five", solid_movie(times).Build()}});
  TScnPlay& p = f.player();
  p.PlayMovie("MOV\\damaged", 'L');
  // 0, 1, then frame 2 would show: 1 stays; looping, 1 follows.
  EXPECT_EQ(f.Run(4), (std::vector<int>{0, 1, 1, 1}));

  // The entry cannot be opened again from frame 2 on: frame 1, read at the start, stays.
  p.PlayMovie("MOV\\five", 0);
  EXPECT_EQ(f.Run(1), std::vector<int>{0});
  TArcLoad other;
  tools::ArcWriter empty;
  empty.Add("X", "y", std::string("z"));
  ASSERT_TRUE(empty.Write(f.dir.File("other.arc")));
  ASSERT_TRUE(p.DataArchive->Open(f.dir.File("other.arc")));
  EXPECT_EQ(f.Run(5), (std::vector<int>{1, 1, 1, -1, -1}));
  EXPECT_FALSE(f.t.f.boxes.shown.empty());  // the reader's messages
}

// The header is checked whole before anything is shown: a malformed movie is refused, with
// "Bg" and the screen untouched and the script going on, as for a missing entry.
TEST(ScnMovie, MalformedHeadersAreRefused) {
  auto entry = [](std::vector<uint8_t>& b, int frame, uint32_t field) {
    return b.data() + Tx0MovieWriter::kHdrFrameTable + size_t(frame) * Tx0MovieWriter::kEntrySize + field;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  auto patched = [&](const char* name, Tx0MovieWriter m, auto patch) {
    std::vector<uint8_t> b = m.Build();
    patch(b);
    cases.push_back({name, std::move(b)});
  };
  patched("300 frames", solid_movie({1, 1}), [](std::vector<uint8_t>& b) { platform::wr_i32(b.data() + 8, 300); });
  patched("one frame", solid_movie({1, 1}), [](std::vector<uint8_t>& b) { platform::wr_i32(b.data() + 8, 1); });
  patched("a negative frame count", solid_movie({1, 1}), [](std::vector<uint8_t>& b) { platform::wr_i32(b.data() + 8, -2); });
  patched("a width of 2000", solid_movie({1, 1}), [](std::vector<uint8_t>& b) { platform::wr_i32(b.data() + 68, 2000); });
  patched("a height of 601", solid_movie({1, 1}), [](std::vector<uint8_t>& b) { platform::wr_i32(b.data() + 72, 601); });
  patched("a width of 0", solid_movie({1, 1}), [](std::vector<uint8_t>& b) { platform::wr_i32(b.data() + 68, 0); });
  patched("a negative height", solid_movie({1, 1}), [](std::vector<uint8_t>& b) { platform::wr_i32(b.data() + 72, -16); });
  patched("a frame past the entry's end", solid_movie({1, 1}), [&](std::vector<uint8_t>& b) {
    platform::wr_u32(entry(b, 1, 0), uint32_t(b.size()) - 2);
  });
  patched("a frame offset that is negative", solid_movie({1, 1}), [&](std::vector<uint8_t>& b) {
    platform::wr_i32(entry(b, 1, 0), -100);
  });
  patched("a negative display time", solid_movie({1, 1}), [&](std::vector<uint8_t>& b) { platform::wr_i32(entry(b, 1, 8), -1); });
  patched("a display time 33 times of which overflows", solid_movie({1, 1}),
          [&](std::vector<uint8_t>& b) { platform::wr_i32(entry(b, 0, 8), 0x7FFFFFFF / 33 + 1); });
  {
    // Stride 32 x 16 rows + 1024 bytes is the most a frame may hold.
    Tx0MovieWriter m = solid_movie({1});
    m.RawFrame(std::vector<uint8_t>(32 * 16 + 1025, 0), 1);
    cases.push_back({"a frame larger than its buffer", m.Build()});
  }
  {
    Tx0MovieWriter m(32, 16);
    m.RawFrame({'T', 'X', '0', '4', 32, 0, 16, 0, 0}, 1).Solid(1, 1);
    cases.push_back({"a first frame that does not decode", m.Build()});
  }
  {
    // A stream of the right size but other rows: 64 x 8 instead of 32 x 16.
    Tx0MovieWriter m(32, 16);
    m.RawFrame(tools::EncodeTX0(std::vector<uint8_t>(64 * 8, 1), 64, 8), 1).Solid(1, 1);
    cases.push_back({"a first frame of other rows", m.Build()});
  }
  cases.push_back({"shorter than its header", std::vector<uint8_t>(100, 0)});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MovieFixture f({{"bad", c.bytes}});
    TScnPlay& p = f.player();
    p.PlayMovie("MOV\\bad", 'L');
    EXPECT_EQ(p.WaitState, TScnPlay::kWaitRun);
    EXPECT_TRUE(buffers_freed(p));
    EXPECT_EQ(p.DataArchive->Handle, -1);
    EXPECT_EQ(f.Shown(), -1);
    EXPECT_TRUE(same_pixels(f.t.screen(), f.picture.get()));
    f.t.f.Frame();
    EXPECT_EQ(f.t.f.events, std::vector<int32_t>{1});
  }

  // A missing entry: the reader's message, and the script goes on.
  MovieFixture f({});
  f.player().PlayMovie("MOV\\missing", 0);
  EXPECT_EQ(f.player().WaitState, TScnPlay::kWaitRun);
  EXPECT_EQ(f.t.f.boxes.shown.size(), 1u);
}
