#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "platform/clock.h"
#include "platform/file.h"
#include "platform/movie_audio.h"
#include "platform/movie_stream.h"
#include "tests/platform/movie_open_steps.h"
#include "tests/support/temp_dir.h"
#include "tools/formats/movie_writer.h"
#include "platform/headless/manual_clock.h"
#include "platform/testing/fake_movie_audio.h"

using namespace platform;
using testing_support::TempDir;

namespace {

constexpr uint32_t kRed = 0xE02020, kGreen = 0x20E020, kBlue = 0x2020E0;

// Ten frames at 25 per second (one every 40 ms): four red, four green, two blue, and a
// 440 Hz tone for their 400 ms.
tools::MovieParams colour_movie() {
  tools::MovieParams params;
  params.frames = 10;
  params.colours = {kRed, kRed, kRed, kRed, kGreen, kGreen, kGreen, kGreen, kBlue, kBlue};
  return params;
}

// Two seconds of frames in the given colours under a moving pattern, so that the pictures,
// not the sound, fill most of the file.
tools::MovieParams textured_movie(std::vector<uint32_t> colours) {
  tools::MovieParams params;
  params.frames = int(colours.size());
  params.draw = [colours](int k, uint8_t* bgr, int stride) {
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 160; ++x) {
        int d = ((x * 7 + y * 13 + k * 5) % 17) - 8;
        for (int i = 0; i < 3; ++i)
          bgr[y * stride + x * 3 + i] = uint8_t(int((colours[size_t(k)] >> (8 * i)) & 0xFF) + d);
      }
  };
  return params;
}

// The colour among the three of the movie that the 8 x 8 block at (x, y) shows on
// average; 0 when none is close (MPEG-1 keeps flat colours within a few steps).
uint32_t colour_at(const PresentSurface& s, int x, int y) {
  int sum[3] = {};
  for (int dy = 0; dy < 8; ++dy)
    for (int dx = 0; dx < 8; ++dx)
      for (int i = 0; i < 3; ++i) sum[i] += s.Row(std::min(y + dy, s.Height() - 1))[std::min(x + dx, s.Width() - 1) * 3 + i];
  for (uint32_t c : {kRed, kGreen, kBlue}) {
    bool near = true;
    for (int i = 0; i < 3; ++i) near = near && std::abs(sum[i] / 64 - int((c >> (8 * i)) & 0xFF)) <= 12;
    if (near) return c;
  }
  return 0;
}

// Where the first slice of a picture begins at or after from: the picture data itself,
// away from the system layer's headers.
size_t slice_after(const std::vector<uint8_t>& m, size_t from) {
  for (size_t i = from; i + 4 < m.size(); ++i)
    if (m[i] == 0 && m[i + 1] == 0 && m[i + 2] == 1 && m[i + 3] >= 0x01 && m[i + 3] <= 0xAF) return i;
  return m.size();
}

class MovieStreamTest : public ::testing::Test {
 protected:
  MovieStreamTest() : clock_(0xFFFFFF00u), installed_clock_(&clock_), installed_audio_(&audio_) {}

  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    dir_.Write(name, bytes);
    return dir_.File(name);
  }
  std::string WriteMovie(const std::string& name, const tools::MovieParams& params) {
    std::vector<uint8_t> bytes = tools::BuildMpegMovie(params);
    EXPECT_FALSE(bytes.empty());
    return Write(name, bytes);
  }

  // Every set-up and open step in order; the name of the first that fails, "" when all pass.
  std::string Open(const std::string& path) {
    stream_ = FfmpegMovieStreamSystem().Create();
    return movie_test::open_steps(*stream_, &presenter_, path, sample_, rect_);
  }

  void Play() {
    ASSERT_TRUE(stream_->SeekToStart());
    ASSERT_TRUE(stream_->Run());
  }

  // Runs the game's 33 ms frames until the end of the stream (at most limit frames); the
  // colour shown after each one.
  std::vector<uint32_t> PlayToEnd(int limit = 200) {
    std::vector<uint32_t> shown;
    for (int i = 0; i < limit; ++i) {
      SampleUpdate r = stream_->Update();
      if (r == SampleUpdate::EndOfStream || r == SampleUpdate::Failed) {
        last_ = r;
        break;
      }
      if (r == SampleUpdate::NewFrame || r == SampleUpdate::NoUpdate) shown.push_back(colour_at(*sample_, 80, 60));
      clock_.Advance(33);
    }
    return shown;
  }

  TempDir dir_;
  ManualClock clock_;
  ScopedClock installed_clock_;
  FakeMovieAudioSystem audio_;
  ScopedMovieAudioSystem installed_audio_;
  SoftwarePresenter presenter_;
  std::unique_ptr<MovieStream> stream_;
  PresentSurface* sample_ = nullptr;
  Rect rect_;
  SampleUpdate last_ = SampleUpdate::Pending;
};

TEST_F(MovieStreamTest, EachColourArrivesAtItsTimeAndTheEndComesAfterTheLastFrame) {
  ASSERT_EQ(Open(WriteMovie("op.mpg", colour_movie())), "");
  EXPECT_EQ(rect_, (Rect{0, 0, 160, 120}));
  EXPECT_EQ(sample_->Width(), 160);
  EXPECT_EQ(stream_->Update(), SampleUpdate::Pending) << "nothing plays before Run";
  Play();

  // The clock starts just below its wrap, so the movie's times cross it.
  struct Step {
    uint32_t at_ms;
    SampleUpdate result;
    uint32_t colour;
  } steps[] = {
      {0, SampleUpdate::NewFrame, kRed},      {20, SampleUpdate::NoUpdate, kRed},
      {159, SampleUpdate::NewFrame, kRed},    // frames 1 to 3 were due; only the last is shown
      {160, SampleUpdate::NewFrame, kGreen},  {300, SampleUpdate::NewFrame, kGreen},
      {320, SampleUpdate::NewFrame, kBlue},   {359, SampleUpdate::NoUpdate, kBlue},
      {399, SampleUpdate::NewFrame, kBlue},   {400, SampleUpdate::EndOfStream, kBlue},
  };
  uint32_t start = clock_.NowMs();
  for (const Step& s : steps) {
    SCOPED_TRACE(s.at_ms);
    clock_.Set(start + s.at_ms);
    EXPECT_EQ(stream_->Update(), s.result);
    EXPECT_EQ(colour_at(*sample_, 80, 60), s.colour);
    EXPECT_EQ(colour_at(*sample_, 0, 0), s.colour);
    EXPECT_EQ(colour_at(*sample_, 159, 119), s.colour);
  }
}

TEST_F(MovieStreamTest, TheSoundTrackIsTheToneForTheMoviesLength) {
  ASSERT_EQ(Open(WriteMovie("op.mpg", colour_movie())), "");
  EXPECT_EQ(audio_.live_devices, 1) << "the device is opened at set-up";
  EXPECT_EQ(audio_.starts, 0) << "and started only by Run";
  Play();
  ASSERT_EQ(audio_.starts, 1);

  std::vector<int16_t> pcm = audio_.Pull(44100);
  size_t frames = pcm.size() / 2;
  // MP2 pads to whole 1152-sample frames and delays the start by a frame or two.
  EXPECT_GE(frames, size_t(0.40 * 44100));
  EXPECT_LE(frames, size_t(0.40 * 44100) + 3 * 1152);
  // Away from the edges: both channels carry the same 440 Hz sine at half of full scale.
  int crossings = 0, peak = 0;
  const size_t from = 4000, to = 4000 + 8820;  // 200 ms
  ASSERT_LT(to, frames);
  for (size_t i = from; i < to; ++i) {
    EXPECT_NEAR(pcm[2 * i], pcm[2 * i + 1], 300);
    peak = std::max(peak, std::abs(int(pcm[2 * i])));
    if ((pcm[2 * i] < 0) != (pcm[2 * i + 2] < 0)) ++crossings;
  }
  EXPECT_NEAR(crossings / 2 / 0.2, 440.0, 10.0);
  EXPECT_NEAR(peak, 16384, 1200);

  stream_->Stop();
  EXPECT_EQ(audio_.stops, 1);
  EXPECT_FALSE(audio_.pull) << "the sound is silenced by Stop";
  EXPECT_EQ(stream_->Update(), SampleUpdate::Pending);
}

TEST_F(MovieStreamTest, FilesThatAreNotAPlayableMovieFailAtTheirStep) {
  tools::MovieParams sound_only;
  sound_only.frames = 0;
  sound_only.seconds = 0.2;
  std::vector<uint8_t> movie = tools::BuildMpegMovie(colour_movie());
  ASSERT_FALSE(movie.empty());
  dir_.Write("other.mpg", movie);
  std::string playlist = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\nother.mpg\n#EXT-X-ENDLIST\n";
  std::string concat = "ffconcat version 1.0\nfile other.mpg\n";

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* fails_at;
  } cases[] = {
      {"empty", {}, "OpenFile"},
      {"too short to be recognised", std::vector<uint8_t>(movie.begin(), movie.begin() + 12), "OpenFile"},
      {"a playlist", std::vector<uint8_t>(playlist.begin(), playlist.end()), "OpenFile"},
      {"a concatenation list", std::vector<uint8_t>(concat.begin(), concat.end()), "OpenFile"},
      {"random bytes", std::vector<uint8_t>(4096, 0x5A), "OpenFile"},
      {"sound without pictures", tools::BuildMpegMovie(sound_only), "FindVideoStream"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Open(Write("case.mpg", c.bytes)), c.fails_at);
  }
  EXPECT_EQ(Open(dir_.File("missing.mpg")), "OpenFile");
  EXPECT_EQ(Open(dir_.File("other.mpg")), "") << "the file the lists name is itself fine";
}

TEST_F(MovieStreamTest, SetUpNeedsAPresenterAndAnAudioDevice) {
  auto s = FfmpegMovieStreamSystem().Create();
  EXPECT_FALSE(s->AddVideo(&presenter_)) << "not before Initialize";
  ASSERT_TRUE(s->Initialize());
  EXPECT_FALSE(s->AddVideo(nullptr));
  EXPECT_TRUE(s->AddVideo(&presenter_));
  audio_.fail_open = true;
  EXPECT_FALSE(s->AddAudio());
  audio_.fail_open = false;
  EXPECT_TRUE(s->AddAudio());
  EXPECT_EQ(audio_.live_devices, 1);
  s.reset();
  EXPECT_EQ(audio_.live_devices, 0);
}

TEST_F(MovieStreamTest, AProgramPathIsCp932AndFindsTheFileCaseInsensitively) {
  WriteMovie("Relumo_OP.MPG", colour_movie());
  WriteMovie("\xe3\x82\xaa\xe3\x83\xbc\xe3\x83\x97\xe3\x83\x8b\xe3\x83\xb3\xe3\x82\xb0.mpg", colour_movie());
  testing_support::ScopedChdir cd(dir_.path());
  EXPECT_EQ(Open("relumo_op.mpg"), "");
  EXPECT_EQ(Open(".\\オープニング.MPG"), "");
}

TEST_F(MovieStreamTest, AFileCutInTheMiddlePlaysWhatItHoldsAndEnds) {
  std::vector<uint32_t> colours(50, kRed);
  std::vector<uint8_t> movie = tools::BuildMpegMovie(textured_movie(colours));
  movie.resize(movie.size() / 2);
  ASSERT_EQ(Open(Write("cut.mpg", movie)), "");
  Play();
  std::vector<uint32_t> shown = PlayToEnd();
  EXPECT_EQ(last_, SampleUpdate::EndOfStream);
  // About one second of the two, at 33 ms a frame.
  EXPECT_GT(shown.size(), 15u);
  EXPECT_LT(shown.size(), 45u);
  EXPECT_EQ(shown.front(), kRed);
  // The sound ends too instead of waiting for data that never comes.
  EXPECT_LT(audio_.Pull(2 * 44100).size() / 2, size_t(1.9 * 44100));
}

TEST_F(MovieStreamTest, ADamagedPacketIsDroppedAndPlaybackGoesOn) {
  std::vector<uint32_t> colours(50, kRed);
  colours.back() = kBlue;
  std::vector<uint8_t> movie = tools::BuildMpegMovie(textured_movie(colours));
  size_t at = slice_after(movie, movie.size() / 2) + 4;
  ASSERT_LT(at + 64, movie.size());
  for (size_t i = at; i < at + 64; ++i) movie[i] ^= 0xA5;
  ASSERT_EQ(Open(Write("damaged.mpg", movie)), "");
  Play();
  std::vector<uint32_t> shown = PlayToEnd();
  EXPECT_EQ(last_, SampleUpdate::EndOfStream);
  ASSERT_GE(shown.size(), 58u) << "the whole two seconds play";
  EXPECT_EQ(shown.back(), kBlue) << "the pictures after the damage still arrive";
}

// Two movies back to back, the second with one sound channel: the sound's format changes in
// the middle of the stream, and its frames must not reach the converter made for the first.
TEST_F(MovieStreamTest, ASoundThatChangesItsChannelsMidStreamPlaysOn) {
  tools::MovieParams stereo = colour_movie();
  tools::MovieParams mono = colour_movie();
  mono.mono = true;
  std::vector<uint8_t> movie = tools::BuildMpegMovie(stereo);
  std::vector<uint8_t> second = tools::BuildMpegMovie(mono);
  ASSERT_FALSE(movie.empty());
  ASSERT_FALSE(second.empty());
  movie.insert(movie.end(), second.begin(), second.end());
  ASSERT_EQ(Open(Write("joined.mpg", movie)), "");
  Play();
  std::vector<int16_t> pcm = audio_.Pull(2 * 44100);
  EXPECT_GE(pcm.size() / 2, size_t(0.40 * 44100)) << "the first movie's sound plays";
  std::vector<uint32_t> shown = PlayToEnd(400);
  EXPECT_EQ(last_, SampleUpdate::EndOfStream);
  EXPECT_FALSE(shown.empty());
}

// Two movies back to back, the second of another picture size: its pictures are scaled to
// the size of the first, over the whole sample. The scaler writes nothing past a row of the
// picture: each row's padding stays as the surface was made, as must the memory past the
// last row.
TEST_F(MovieStreamTest, APictureSizeThatChangesMidStreamIsScaledToTheFirst) {
  tools::MovieParams first = colour_movie();
  first.width = 166;
  first.colours = {kRed};
  tools::MovieParams second = colour_movie();
  second.width = 100;
  second.height = 80;
  second.colours = {kBlue};
  std::vector<uint8_t> movie = tools::BuildMpegMovie(first);
  std::vector<uint8_t> more = tools::BuildMpegMovie(second);
  ASSERT_FALSE(movie.empty());
  ASSERT_FALSE(more.empty());
  movie.insert(movie.end(), more.begin(), more.end());
  ASSERT_EQ(Open(Write("joined.mpg", movie)), "");
  EXPECT_EQ(rect_, (Rect{0, 0, 166, 120}));
  Play();
  auto padding_untouched = [&] {
    for (int32_t y = 0; y < sample_->Height(); ++y)
      for (int32_t b = sample_->Width() * 3; b < sample_->Stride(); ++b)
        if (sample_->Row(y)[b] != 0) return false;
    return true;
  };
  std::vector<uint32_t> shown;
  for (int i = 0; i < 400; ++i) {
    SampleUpdate r = stream_->Update();
    if (r == SampleUpdate::EndOfStream || r == SampleUpdate::Failed) {
      last_ = r;
      break;
    }
    if (r == SampleUpdate::NewFrame) {
      ASSERT_TRUE(padding_untouched()) << "frame " << shown.size();
      const uint32_t c = colour_at(*sample_, 80, 60);
      EXPECT_EQ(colour_at(*sample_, 0, 0), c);
      EXPECT_EQ(colour_at(*sample_, 165, 119), c) << "the whole sample, to its far corner";
      shown.push_back(c);
    }
    clock_.Advance(33);
  }
  EXPECT_EQ(last_, SampleUpdate::EndOfStream);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(), kRed);
  EXPECT_EQ(shown.back(), kBlue) << "the second movie's pictures are shown";
}

TEST_F(MovieStreamTest, SeekToStartPlaysFromTheFirstFrameAgain) {
  ASSERT_EQ(Open(WriteMovie("op.mpg", colour_movie())), "");
  Play();
  clock_.Advance(330);
  ASSERT_EQ(stream_->Update(), SampleUpdate::NewFrame);
  ASSERT_EQ(colour_at(*sample_, 80, 60), kBlue);
  EXPECT_TRUE(stream_->SeekToStart());
  EXPECT_EQ(audio_.starts, 2) << "the sound starts again with the pictures";
  EXPECT_EQ(stream_->Update(), SampleUpdate::NewFrame);
  EXPECT_EQ(colour_at(*sample_, 80, 60), kRed);
}

TEST_F(MovieStreamTest, ABareVideoStreamPlaysWithoutSound) {
  tools::MovieParams params = colour_movie();
  params.elementary = true;
  ASSERT_EQ(Open(WriteMovie("op.m1v", params)), "");
  Play();
  EXPECT_EQ(audio_.starts, 0);
  std::vector<uint32_t> shown = PlayToEnd();
  EXPECT_EQ(last_, SampleUpdate::EndOfStream);
  ASSERT_GE(shown.size(), 10u);
  EXPECT_EQ(shown.front(), kRed);
  EXPECT_EQ(shown.back(), kBlue);
}

}  // namespace
