#pragma once
// A movie stream: an MPEG file decoded frame by frame into a B, G, R sample surface of the
// movie's size, with its sound on the movie's own audio device. It is set up and opened in
// steps that can each fail on their own, and it never blocks the caller: Update decodes up
// to the last frame whose time has come on the installed clock.
//
// The compositor makes one through create_movie_stream(); tests install a fake
// (platform/testing/fake_movie_stream.h) to script frames and to make any step fail.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/presenter.h"

namespace platform {

enum class SampleUpdate {
  NewFrame,     // the sample holds a newer picture
  NoUpdate,     // the picture is still the current one
  Pending,      // nothing to show yet, or the stream is not running: skip this frame
  EndOfStream,  // the last frame has been shown for its time
  Failed,       // reading or decoding cannot go on
};

class MovieStream {
 public:
  virtual ~MovieStream() = default;

  // Set-up, in this order.
  // The demuxers and decoders that movies need are present.
  virtual bool Initialize() = 0;
  // Pictures will be delivered on surfaces of presenter, which must exist.
  virtual bool AddVideo(Presenter* presenter) = 0;
  // Opens the default audio device for the sound track.
  virtual bool AddAudio() = 0;

  // Opening, in this order. program_path is CP932.
  virtual bool OpenFile(const std::string& program_path) = 0;
  virtual bool FindVideoStream() = 0;
  virtual bool OpenVideoDecoder() = 0;
  virtual bool CreateSample() = 0;
  // The sample's surface and the picture's rectangle in it; null when it cannot be made.
  // The stream keeps the surface.
  virtual PresentSurface* SampleSurface(Rect& rect) = 0;

  // Playback.
  virtual bool SeekToStart() = 0;
  // Starts the clock and the sound at the current position.
  virtual bool Run() = 0;
  // Silences the sound and joins its thread before it returns.
  virtual void Stop() = 0;
  virtual SampleUpdate Update() = 0;
};

class MovieStreamSystem {
 public:
  virtual ~MovieStreamSystem() = default;
  virtual std::unique_ptr<MovieStream> Create() = 0;
};

// FFmpeg over the local file only: the MPEG program-stream and elementary-video demuxers,
// its own file reader, and no other file or URL that a movie might name. Defined in the
// library gk_platform_movie (platform/movie/), which tests link; the game loads the same code
// as the module below.
class FfmpegMovieStreamSystem : public MovieStreamSystem {
 public:
  std::unique_ptr<MovieStream> Create() override;
};

// The game's movie streams come from the module "gkeso_movie.so" beside the program, which
// holds the FFmpeg system and links FFmpeg. Linked into the program, FFmpeg and the hundred
// libraries it pulls in made every start of the program slower by about half a bare GTK
// window's start, before anything could be shown. The module is loaded on the first Create,
// or ahead of it on a thread of its own by preload_movie_streams (the shell calls it in the
// frame before its opening movie, most of which it sleeps). When the module cannot be
// loaded (one log line), every stream fails at Initialize: no movie is played.
MovieStreamSystem& movie_stream_system();
// nullptr restores the module's system; the caller keeps ownership.
void set_movie_stream_system(MovieStreamSystem* system);
void preload_movie_streams();
// The module's path before it is loaded (tests); empty restores the place beside the program.
void set_movie_module_path(const std::string& path);
inline std::unique_ptr<MovieStream> create_movie_stream() { return movie_stream_system().Create(); }

class ScopedMovieStreamSystem {
 public:
  explicit ScopedMovieStreamSystem(MovieStreamSystem* s) { set_movie_stream_system(s); }
  ~ScopedMovieStreamSystem() { set_movie_stream_system(nullptr); }
  ScopedMovieStreamSystem(const ScopedMovieStreamSystem&) = delete;
  ScopedMovieStreamSystem& operator=(const ScopedMovieStreamSystem&) = delete;
};

}  // namespace platform
