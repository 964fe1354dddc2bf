// The movie module as the game loads it: the built gkeso_movie.so, whose streams run on this
// program's clock and files (the program exports them, as the game does), and a module that
// is missing, which leaves every movie unplayable with one log line.
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/movie_stream.h"
#include "tests/platform/movie_open_steps.h"
#include "tests/support/temp_dir.h"
#include "tools/formats/movie_writer.h"
#include "platform/headless/manual_clock.h"
#include "platform/testing/fake_movie_stream.h"
#include "platform/testing/recording_log.h"

using namespace platform;

namespace {

class MovieModuleTest : public ::testing::Test {
 protected:
  MovieModuleTest() : clock_(5000), installed_clock_(&clock_), cd_(dir_.path()) {}
  ~MovieModuleTest() override { set_movie_module_path(""); }

  // Every set-up and open step of a new stream, in order; the first that fails, "".
  std::string Open(const std::string& path) {
    stream_ = create_movie_stream();
    return movie_test::open_steps(*stream_, &presenter_, path, sample_, rect_);
  }

  // Blue of the sample's centre.
  int Blue() const { return sample_->Row(rect_.Height() / 2)[rect_.Width() / 2 * 3]; }

  testing_support::TempDir dir_;
  ManualClock clock_;
  ScopedClock installed_clock_;
  testing_support::ScopedChdir cd_;
  SoftwarePresenter presenter_;
  std::unique_ptr<MovieStream> stream_;
  PresentSurface* sample_ = nullptr;
  Rect rect_;
};

// Loaded ahead on its own thread, the module plays a movie named in another case of letters
// (the program's file lookup), frame by frame on the installed manual clock, with its sound
// on its own device (the null one here).
TEST_F(MovieModuleTest, PlaysOnTheProgramsClockFilesAndSound) {
  tools::MovieParams params;
  params.frames = 10;
  params.colours = {0xE02020, 0xE02020, 0xE02020, 0xE02020, 0xE02020, 0x2020E0, 0x2020E0, 0x2020E0, 0x2020E0, 0x2020E0};
  ASSERT_TRUE(tools::WriteMpegMovie("OPENING.MPG", params));
  RecordingLog log;
  set_movie_module_path(GKESO_MOVIE_MODULE);
  preload_movie_streams();
  ASSERT_EQ(Open("opening.mpg"), "");
  EXPECT_EQ(rect_, (Rect{0, 0, 160, 120}));
  ASSERT_TRUE(stream_->SeekToStart());
  ASSERT_TRUE(stream_->Run());

  EXPECT_EQ(stream_->Update(), SampleUpdate::NewFrame);
  EXPECT_LT(Blue(), 80) << "red first";
  EXPECT_EQ(stream_->Update(), SampleUpdate::NoUpdate) << "the clock has not moved";
  clock_.Advance(200);
  EXPECT_EQ(stream_->Update(), SampleUpdate::NewFrame);
  EXPECT_GT(Blue(), 180) << "blue from 200 ms";
  clock_.Advance(200);
  EXPECT_EQ(stream_->Update(), SampleUpdate::NewFrame) << "the last frame, due at 360 ms";
  clock_.Advance(100);
  EXPECT_EQ(stream_->Update(), SampleUpdate::EndOfStream);
  stream_->Stop();
  EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

// A missing module: every stream fails at its first step, the one log line names the file,
// and it is looked for once. While tests have streams of their own installed, a preload
// loads nothing.
TEST_F(MovieModuleTest, AMissingModuleMeansNoMovie) {
  RecordingLog log;
  set_movie_module_path(dir_.File("nowhere/gkeso_movie.so"));
  {
    FakeMovieStreamSystem fake;
    ScopedMovieStreamSystem installed(&fake);
    preload_movie_streams();
  }
  EXPECT_TRUE(log.lines.empty());
  EXPECT_EQ(Open("opening.mpg"), "Initialize");
  EXPECT_EQ(stream_->Update(), SampleUpdate::Failed);
  EXPECT_EQ(Open("opening.mpg"), "Initialize");
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.Count("nowhere/gkeso_movie.so"), 1u) << log.lines[0];
}

}  // namespace
