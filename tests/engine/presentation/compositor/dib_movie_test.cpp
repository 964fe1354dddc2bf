/*
 * Tests movie playback through the compositor, first against a scripted fake stream and then with
 * real FFmpeg decoding, OpenAL sound and a generated MPEG file. The required order is
 * InitDirectDraw, OpenMovie, PlayMovie, then one UpdateMovie per game frame until MoviePlaying
 * turns false. Pictures go from the stream's sample surface to the window's primary target, where
 * shown_at reads them back. Who releases that target depends on how the movie ends: an update that
 * meets the end or a read failure does it itself, while after StopMovie or CloseMovie it stays
 * with the caller.
 */
#include <gtest/gtest.h>

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cstdlib>

#include "engine/presentation/compositor/dib_box.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/movie_audio.h"
#include "platform/movie_stream.h"
#include "platform/presenter.h"
#include "tests/support/temp_dir.h"
#include "tools/formats/movie_writer.h"
#include "platform/headless/manual_clock.h"
#include "platform/headless/memory_window.h"
#include "platform/testing/fake_movie_stream.h"
#include "platform/testing/fake_presenter.h"

using platform::SampleUpdate;
using MovieStep = platform::FakeMovieStreamSystem::Step;

namespace {

constexpr uint32_t kRed = 0xE02020, kGreen = 0x20E020, kBlue = 0x2020E0;

// The colour at a client-area pixel of what the window shows while a movie plays, as
// 0x00RRGGBB; ~0u when it shows the screen unit.
uint32_t shown_at(const platform::MemoryWindow& w, int x, int y) {
  const platform::PresentSurface* t = w.PrimaryTarget();
  // A packed colour has a zero top byte, so ~0u cannot be mistaken for a pixel.
  if (!t) return ~0u;
  const uint8_t* p = t->Row(y) + x * 3;
  return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// Compares channel by channel, because MPEG coding is lossy and decoded colours drift. A
// difference of 12 passes and 13 fails; red and green here lie 192 apart in two channels, so the
// tolerance cannot confuse them.
bool near_colour(uint32_t a, uint32_t b) {
  for (int s = 0; s < 24; s += 8)
    if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > 12) return false;
  return true;
}

class MovieTest : public ::testing::Test {
 protected:
  MovieTest() : installed_presenters_(&presenters_), installed_streams_(&streams_) {
    box_.CreateScreen(800, 600);
  }

  // The shell's order: the window's target first, then the movie.
  bool Start(const std::string& path = "relumo_op.mpg") {
    // The result is not checked here: without a target, OpenMovie fails and Start returns false
    // anyway.
    box_.InitDirectDraw(&window_, 800, 600);
    if (!box_.OpenMovie(path)) return false;
    box_.PlayMovie();
    // A start that fails inside PlayMovie shows only in this flag; MovieOpen stays true in that
    // case.
    return box_.MoviePlaying;
  }

  // Leaves the presenter counts out on purpose, since a finished movie releases the window's
  // target and a stopped one does not. Each test checks that part itself.
  void ExpectClosedAndReleased() {
    EXPECT_FALSE(box_.MoviePlaying);
    EXPECT_FALSE(box_.MovieOpen);
    EXPECT_EQ(box_.MultiMediaStream, nullptr);
    EXPECT_EQ(box_.SampleSurface, nullptr);
    EXPECT_EQ(streams_.live_streams, 0);
  }

  // Each fake is declared before the object that installs it, and box_ last, so the compositor
  // drops its stream and surfaces while the fakes and the window still exist.
  platform::FakePresenterSystem presenters_;
  platform::ScopedPresenterSystem installed_presenters_;
  platform::FakeMovieStreamSystem streams_;
  platform::ScopedMovieStreamSystem installed_streams_;
  platform::MemoryWindow window_{800, 600, 50, 30};
  TDIBBox box_;
};

TEST_F(MovieTest, EachFailingOpenStepLeavesItsMessageAndReleasesTheStream) {
  struct Case {
    MovieStep step;
    const char* message;
  } cases[] = {
      {MovieStep::Create, "IAMMultiMediaインタフェースの取得に失敗"},
      {MovieStep::Initialize, "ストリームのセットアップに失敗"},
      {MovieStep::AddVideo, "プライマリビデオストリームが追加できません"},
      {MovieStep::AddAudio, "デフォルトサウンドレンダラが追加できません"},
      {MovieStep::OpenFile, "ストリームファイルが開けません"},
      {MovieStep::FindVideoStream, "プライマリビデオストリームインターフェイスが取得できません"},
      {MovieStep::OpenVideoDecoder, "DirectDrawメディアストリームインターフェイスが取得できません"},
      {MovieStep::CreateSample, "ストリームサンプルの作成ができません"},
      {MovieStep::SampleSurface, "サンプルからDirectDrawSurfaceが取得できません"},
  };
  // Done once, outside the loop: every failed open must leave this target intact for the next
  // round.
  ASSERT_TRUE(box_.InitDirectDraw(&window_, 800, 600));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    streams_.fail_at = c.step;
    box_.LastError.clear();
    EXPECT_FALSE(box_.OpenMovie("relumo_op.mpg"));
    EXPECT_EQ(box_.LastError, c.message);
    ExpectClosedAndReleased();
    EXPECT_EQ(presenters_.live_presenters, 1) << "the window's target is the caller's to release";
    EXPECT_EQ(presenters_.live_surfaces, 2) << "a sample surface made before the failure is gone";
  }
  streams_.fail_at = MovieStep::None;
  EXPECT_TRUE(box_.OpenMovie("relumo_op.mpg")) << "a failed open leaves nothing in the way of the next";
  EXPECT_EQ(streams_.opened_path, "relumo_op.mpg");
}

TEST_F(MovieTest, WithoutTheWindowsTargetThePicturesHaveNowhereToGo) {
  // No step is told to fail here. The compositor has no presenter to give the video stream, so the
  // open stops at that step with its message.
  EXPECT_FALSE(box_.OpenMovie("relumo_op.mpg"));
  EXPECT_EQ(box_.LastError, "プライマリビデオストリームが追加できません");
  ExpectClosedAndReleased();
}

TEST_F(MovieTest, ASecondOpenAndAPlayWithNothingOpenAreRefused) {
  box_.PlayMovie();
  EXPECT_FALSE(box_.MoviePlaying);
  EXPECT_TRUE(streams_.calls.empty());

  ASSERT_TRUE(box_.InitDirectDraw(&window_, 800, 600));
  ASSERT_TRUE(box_.OpenMovie("relumo_op.mpg"));
  // Refused while the first movie is merely open, and again below while it plays. The count of
  // created streams staying at 1 shows that neither attempt got as far as making a stream.
  EXPECT_FALSE(box_.OpenMovie("other.mpg"));
  box_.PlayMovie();
  ASSERT_TRUE(box_.MoviePlaying);
  EXPECT_FALSE(box_.OpenMovie("other.mpg"));
  EXPECT_TRUE(box_.LastError.empty()) << "refused without a message";
  EXPECT_EQ(streams_.created_streams, 1);
  EXPECT_EQ(streams_.opened_path, "relumo_op.mpg");
  box_.PlayMovie();  // already playing: the stream is not started twice
  EXPECT_EQ(std::count(streams_.calls.begin(), streams_.calls.end(), "Run"), 1);
}

TEST_F(MovieTest, OpenAndPlayRunTheStepsInOrderAndStartAtTimeZero) {
  ASSERT_TRUE(Start());
  // OpenMovie accounts for the first eight calls and PlayMovie for the last two, so rewinding
  // comes before running.
  std::vector<std::string> expected = {"Initialize", "AddVideo",        "AddAudio",     "OpenFile",
                                       "FindVideoStream", "OpenVideoDecoder", "CreateSample", "SampleSurface",
                                       "SeekToStart",     "Run"};
  EXPECT_EQ(streams_.calls, expected);
  EXPECT_TRUE(box_.MovieOpen);
  // The rectangle has the size of the stream's picture, not of the 800 x 600 client area it is
  // scaled to.
  EXPECT_EQ(box_.SampleRect, (platform::Rect{0, 0, 64, 48}));
}

TEST_F(MovieTest, APlatformErrorWhileStartingLeavesTheMovieOpenButNotPlaying) {
  for (bool seek_fails : {true, false}) {
    SCOPED_TRACE(seek_fails ? "seek" : "run");
    streams_.fail_seek = seek_fails;
    streams_.fail_run = !seek_fails;
    EXPECT_FALSE(Start());
    EXPECT_TRUE(box_.MovieOpen);
    // An update on an open movie that is not playing must not reach the stream, so the count stays
    // at 0 in both rounds.
    box_.UpdateMovie();
    EXPECT_EQ(streams_.updates, 0u);
    box_.CloseMovie();
    ExpectClosedAndReleased();
    box_.ReleaseDirectDraw();
  }
}

TEST_F(MovieTest, EachUpdateShowsTheCurrentPictureScaledToTheClientArea) {
  // Each UpdateMovie consumes one result, and each NewFrame takes the next colour. The five
  // updates in the loop therefore show black, red, red, red and blue, and the sixth meets
  // EndOfStream.
  streams_.script = {SampleUpdate::Pending,  SampleUpdate::NewFrame, SampleUpdate::NoUpdate,
                     SampleUpdate::Pending,  SampleUpdate::NewFrame, SampleUpdate::EndOfStream};
  streams_.colours = {kRed, kBlue};
  ASSERT_TRUE(Start());
  struct Frame {
    uint32_t shown;
  } frames[] = {{0}, {kRed}, {kRed}, {kRed}, {kBlue}};
  int k = 0;
  for (const Frame& f : frames) {
    SCOPED_TRACE(k++);
    box_.UpdateMovie();
    ASSERT_TRUE(box_.MoviePlaying) << "transient results do not stop the movie";
    // The far corner proves the scaling: a 64 x 48 picture copied at its own size would never
    // reach (799, 599).
    for (auto [x, y] : {std::pair{0, 0}, {799, 599}, {400, 300}}) EXPECT_EQ(shown_at(window_, x, y), f.shown);
  }
  EXPECT_EQ(box_.DestRect, (platform::Rect{50, 30, 850, 630})) << "the client origin in screen coordinates";

  // The end: closed, and the window's target released, in this one call.
  box_.UpdateMovie();
  ExpectClosedAndReleased();
  EXPECT_EQ(presenters_.live_presenters, 0);
  EXPECT_EQ(presenters_.live_surfaces, 0);
  EXPECT_EQ(window_.PrimaryTarget(), nullptr) << "the window paints the screen unit again";
  size_t updates = streams_.updates;
  box_.UpdateMovie();
  EXPECT_EQ(streams_.updates, updates) << "nothing more happens";
}

TEST_F(MovieTest, AStreamThatCannotBeReadEndsTheMovie) {
  // The NewFrame after the failure must never be asked for, because the failed read has already
  // closed the movie.
  streams_.script = {SampleUpdate::NewFrame, SampleUpdate::Failed, SampleUpdate::NewFrame};
  ASSERT_TRUE(Start());
  box_.UpdateMovie();
  ASSERT_TRUE(box_.MoviePlaying);
  box_.UpdateMovie();
  ExpectClosedAndReleased();
  EXPECT_EQ(presenters_.live_presenters, 0);
}

TEST_F(MovieTest, ALostTargetIsRestoredAndTheNextFrameDrawsAgain) {
  streams_.script = {SampleUpdate::NewFrame, SampleUpdate::NewFrame, SampleUpdate::NewFrame};
  streams_.colours = {kRed, kGreen, kBlue};
  ASSERT_TRUE(Start());
  box_.UpdateMovie();
  ASSERT_EQ(shown_at(window_, 10, 10), kRed);
  box_.PrimarySurface->Lose();
  // This update takes the green frame but finds the target lost. It only restores the target, so
  // green is never seen and the window keeps red until the next update brings blue.
  box_.UpdateMovie();
  EXPECT_EQ(shown_at(window_, 10, 10), kRed) << "the lost frame is not repeated";
  EXPECT_FALSE(box_.PrimarySurface->IsLost());
  EXPECT_TRUE(box_.MoviePlaying);
  box_.UpdateMovie();
  EXPECT_EQ(shown_at(window_, 10, 10), kBlue);
}

TEST_F(MovieTest, StopAndCloseAreIdempotent) {
  box_.StopMovie();
  box_.CloseMovie();
  EXPECT_TRUE(streams_.calls.empty());

  ASSERT_TRUE(Start());
  box_.StopMovie();
  ExpectClosedAndReleased();
  EXPECT_EQ(std::count(streams_.calls.begin(), streams_.calls.end(), "Stop"), 1) << "silenced before release";
  // Release stays the last call after the repeated stop and close below, which shows that they no
  // longer touch the stream.
  EXPECT_EQ(streams_.calls.back(), "Release");
  box_.StopMovie();
  box_.CloseMovie();
  EXPECT_EQ(streams_.calls.back(), "Release");
  EXPECT_EQ(presenters_.live_presenters, 1) << "the shell releases the target after a stop";
  box_.ReleaseDirectDraw();

  // Closing a playing movie stops it first.
  ASSERT_TRUE(Start());
  box_.CloseMovie();
  ExpectClosedAndReleased();
  // The call list runs on across both plays, hence 2: one from the explicit stop and one from
  // closing while playing.
  EXPECT_EQ(std::count(streams_.calls.begin(), streams_.calls.end(), "Stop"), 2);
}

TEST_F(MovieTest, DeletingTheCompositorReleasesAPlayingMovie) {
  {
    // A local compositor, so that the closing brace destroys it in mid-play with no stop, close or
    // release before it. The fixture's own box_ never takes a target here, so the counts below
    // belong to this one alone.
    TDIBBox box;
    box.InitDirectDraw(&window_, 800, 600);
    ASSERT_TRUE(box.OpenMovie("relumo_op.mpg"));
    box.PlayMovie();
    ASSERT_TRUE(box.MoviePlaying);
  }
  EXPECT_EQ(streams_.live_streams, 0);
  EXPECT_EQ(presenters_.live_presenters, 0);
  EXPECT_EQ(presenters_.live_surfaces, 0);
  EXPECT_EQ(window_.PrimaryTarget(), nullptr);
}

// ---- The real stream, presenter and sound --------------------------------------------

class RealMovieTest : public ::testing::Test {
 protected:
  // The clock starts at 1000 rather than 0, so playback has to measure time from its own start to
  // show the right pictures.
  RealMovieTest() : clock_(1000), installed_clock_(&clock_), cd_(dir_.path()) { box_.CreateScreen(800, 600); }

  // Declared before cd_, and so destroyed after it: the change of directory ends before the
  // directory itself goes.
  testing_support::TempDir dir_;
  platform::ManualClock clock_;
  platform::ScopedClock installed_clock_;
  testing_support::ScopedChdir cd_;
  // The FFmpeg streams this program links, which the game loads as its movie module.
  platform::FfmpegMovieStreamSystem ffmpeg_;
  platform::ScopedMovieStreamSystem installed_streams_{&ffmpeg_};
  platform::MemoryWindow window_{800, 600, 0, 0};
  TDIBBox box_;
};

TEST_F(RealMovieTest, TheOpeningMoviePlaysIntoTheWindowWithItsSoundAndEnds) {
  // A sound-library context, current for the whole process, playing throughout.
  ALCdevice* library_device = alcOpenDevice(nullptr);
  ASSERT_NE(library_device, nullptr) << "the null backend is not available";
  ALCcontext* library_context = alcCreateContext(library_device, nullptr);
  // The current context is shared by the whole process. If the movie's sound made its own context
  // current and left it so, the library's later calls would go to the wrong one.
  alcMakeContextCurrent(library_context);
  ALuint source = 0, buffer = 0;
  alGenSources(1, &source);
  alGenBuffers(1, &buffer);
  // 8820 samples are 4410 stereo frames, 0.1 s at 44100 Hz. Looping keeps the source playing well
  // past the 0.6 s movie, so a stopped source means something interfered.
  std::vector<int16_t> pcm(8820, 500);
  alBufferData(buffer, AL_FORMAT_STEREO16, pcm.data(), ALsizei(pcm.size() * 2), 44100);
  alSourcei(source, AL_BUFFER, ALint(buffer));
  alSourcei(source, AL_LOOPING, AL_TRUE);
  alSourcePlay(source);
  // Run once after the movie starts and once after it ends. The context must still be current, the
  // source playing and no error pending.
  auto library_works = [&] {
    EXPECT_EQ(alcGetCurrentContext(), library_context);
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_PLAYING);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
  };

  // 640 x 480 at 25 frames a second: 0.2 s red, 0.2 s green, 0.2 s blue, with a tone.
  tools::MovieParams params;
  params.width = 640;
  params.height = 480;
  params.frames = 15;
  // Eleven colours for fifteen frames: the last one holds, so blue covers frames 10 to 14.
  params.colours = {kRed, kRed, kRed, kRed, kRed, kGreen, kGreen, kGreen, kGreen, kGreen, kBlue};
  // Written in upper case but opened below in lower case, so the open has to find a file whose
  // name differs in case.
  ASSERT_TRUE(tools::WriteMpegMovie("RELUMO_OP.MPG", params));

  box_.InitDirectDraw(&window_, 800, 600);
  ASSERT_TRUE(box_.OpenMovie("relumo_op.mpg")) << box_.LastError;
  box_.PlayMovie();
  ASSERT_TRUE(box_.MoviePlaying);
  library_works();

  // The game's frames, 33 ms apart; what the window shows after each, at its centre and,
  // since the movie is scaled up to the client area, at its far corner.
  std::vector<uint32_t> shown, corner;
  // The limit of 100 frames, 3.3 s on the manual clock, turns a movie that never ends into a
  // failed check instead of a hang.
  for (int frames = 0; frames < 100 && box_.MoviePlaying; ++frames) {
    box_.UpdateMovie();
    // The update that meets the end has already released the target, so there is no picture left
    // to sample.
    if (box_.MoviePlaying) {
      shown.push_back(shown_at(window_, 400, 300));
      corner.push_back(shown_at(window_, 799, 599));
    }
    clock_.Advance(33);
  }
  library_works();  // after the movie
  ASSERT_FALSE(box_.MoviePlaying);
  EXPECT_EQ(window_.PrimaryTarget(), nullptr);
  EXPECT_EQ(box_.DirectDraw, nullptr) << "released by the update that met the end";
  EXPECT_EQ(box_.MultiMediaStream, nullptr);

  // Frame times 0, 33, 66 ... against the colour changes at 200 and 400 ms; the end at 600.
  ASSERT_EQ(shown.size(), 19u);
  for (size_t i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE(i);
    // Frame 6 at 198 ms is still red and frame 7 at 231 ms green; frame 12 at 396 ms is green and
    // frame 13 at 429 ms blue.
    uint32_t expected = i * 33 < 200 ? kRed : i * 33 < 400 ? kGreen : kBlue;
    EXPECT_TRUE(near_colour(shown[i], expected)) << std::hex << shown[i];
    EXPECT_TRUE(near_colour(corner[i], expected)) << std::hex << corner[i];
  }

  // The source goes first, because OpenAL refuses to delete a buffer that is still attached to
  // one. Likewise the context is made non-current before it is destroyed.
  alDeleteSources(1, &source);
  alDeleteBuffers(1, &buffer);
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(library_context);
  alcCloseDevice(library_device);
}

TEST_F(RealMovieTest, APlaylistIsRefusedAsAStreamFileThatCannotBeOpened) {
  tools::MovieParams params;
  params.frames = 2;
  ASSERT_TRUE(tools::WriteMpegMovie("part.mpg", params));
  // FFmpeg recognises a playlist by its content, whatever the file is called. The part it names is
  // a real movie in the same directory, so the failure comes from refusing the playlist and not
  // from a missing part.
  std::string playlist = "#EXTM3U\n#EXTINF:1.0,\npart.mpg\n#EXT-X-ENDLIST\n";
  ASSERT_TRUE(platform::write_whole_file("relumo_op.mpg", playlist.data(), playlist.size()));
  box_.InitDirectDraw(&window_, 800, 600);
  EXPECT_FALSE(box_.OpenMovie("relumo_op.mpg"));
  EXPECT_EQ(box_.LastError, "ストリームファイルが開けません");
  EXPECT_EQ(box_.MultiMediaStream, nullptr);
}

}  // namespace
