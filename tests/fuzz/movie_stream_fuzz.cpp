// Opens fuzzed bytes as a movie and plays it frame by frame on a fake clock, pictures and
// sound, to its end or for eight seconds of movie time.
#include <cstdint>
#include <string>

#include "platform/clock.h"
#include "platform/file.h"
#include "tests/fuzz/memory_file.h"
#include "platform/movie_audio.h"
#include "platform/movie_stream.h"
#include "platform/presenter.h"
#include "platform/headless/manual_clock.h"
#include "platform/testing/fake_movie_audio.h"

namespace {
fuzz_support::MemoryFile& input_file() {
  static fuzz_support::MemoryFile file("moviefuzz");
  return file;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = input_file().Fill(data, size);
  platform::ManualClock clock;
  platform::ScopedClock installed(&clock);
  platform::FakeMovieAudioSystem audio;
  platform::ScopedMovieAudioSystem installed_audio(&audio);
  platform::SoftwarePresenter presenter;
  auto stream = platform::FfmpegMovieStreamSystem().Create();
  platform::Rect rect;
  if (!stream->Initialize() || !stream->AddVideo(&presenter) || !stream->AddAudio() || !stream->OpenFile(path) ||
      !stream->FindVideoStream() || !stream->OpenVideoDecoder() || !stream->CreateSample() ||
      !stream->SampleSurface(rect) || !stream->SeekToStart() || !stream->Run())
    return 0;
  for (int i = 0; i < 200; ++i) {
    platform::SampleUpdate r = stream->Update();
    if (r == platform::SampleUpdate::EndOfStream || r == platform::SampleUpdate::Failed) break;
    audio.Pull(1764);  // the sound of one 40 ms step
    clock.Advance(40);
  }
  stream->Stop();
  return 0;
}
