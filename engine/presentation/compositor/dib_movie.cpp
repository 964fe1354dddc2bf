// TDIBBox: the opening movie, decoded by the platform's movie stream into a sample that
// each frame copies to the window's primary target. The game loop is never blocked.
#include "engine/presentation/compositor/dib_box.h"

bool TDIBBox::SetupMovieStream() {
  if (MultiMediaStream) return true;
  MultiMediaStream = platform::create_movie_stream();
  if (!MultiMediaStream) {
    LastError = "IAMMultiMediaインタフェースの取得に失敗";
    return false;
  }
  const char* error = nullptr;
  if (!MultiMediaStream->Initialize())
    error = "ストリームのセットアップに失敗";
  else if (!MultiMediaStream->AddVideo(DirectDraw.get()))  // pictures need the window's target first
    error = "プライマリビデオストリームが追加できません";
  else if (!MultiMediaStream->AddAudio())
    error = "デフォルトサウンドレンダラが追加できません";
  if (error) {
    LastError = error;
    MultiMediaStream.reset();
    return false;
  }
  return true;
}

bool TDIBBox::OpenMovie(const std::string& path) {
  if (MoviePlaying || MovieOpen) return false;
  if (!SetupMovieStream()) return false;
  // Any failed step releases the file, the decoders and the audio device at once, so that
  // nothing stays open behind a movie that never plays; the step's message stays.
  auto fail = [this](const char* message) {
    LastError = message;
    ReleaseMovieStream();
    return false;
  };
  if (!MultiMediaStream->OpenFile(path)) return fail("ストリームファイルが開けません");
  MovieOpen = true;
  if (!MultiMediaStream->FindVideoStream()) return fail("プライマリビデオストリームインターフェイスが取得できません");
  if (!MultiMediaStream->OpenVideoDecoder()) return fail("DirectDrawメディアストリームインターフェイスが取得できません");
  if (!MultiMediaStream->CreateSample()) return fail("ストリームサンプルの作成ができません");
  SampleSurface = MultiMediaStream->SampleSurface(SampleRect);
  if (!SampleSurface) return fail("サンプルからDirectDrawSurfaceが取得できません");
  return true;
}

void TDIBBox::PlayMovie() {
  if (!MovieOpen || MoviePlaying) return;
  // The clock and the sound start here, from the first frame.
  if (!MultiMediaStream->SeekToStart() || !MultiMediaStream->Run()) return;
  MoviePlaying = true;
}

void TDIBBox::StopMovie() {
  if (!MoviePlaying) return;
  MultiMediaStream->Stop();
  CloseMovie();
  MoviePlaying = false;
}

void TDIBBox::UpdateMovie() {
  if (!MoviePlaying) return;
  switch (MultiMediaStream->Update()) {
    case platform::SampleUpdate::Pending:
      return;
    case platform::SampleUpdate::EndOfStream:
    // A stream that can no longer be read ends like its end: the title would otherwise wait
    // for a click that may never come.
    case platform::SampleUpdate::Failed:
      MoviePlaying = false;
      CloseMovie();
      ReleaseDirectDraw();
      return;
    case platform::SampleUpdate::NewFrame:
    case platform::SampleUpdate::NoUpdate:
      break;
  }
  if (SampleSurface == nullptr) return;
  if (DirectMode) {
    int32_t x = 0, y = 0;
    if (Window) Window->ClientOrigin(x, y);
    DestRect = {x, y, x + ScreenWidth, y + ScreenHeight};
    // A lost target is restored; the next frame draws again.
    if (PrimarySurface && PrimarySurface->Blt(&DestRect, *SampleSurface, &SampleRect) == platform::BltResult::SurfaceLost)
      PrimarySurface->Restore();
  } else {
    if (OffscreenSurface &&
        OffscreenSurface->Blt(&OffscreenRect, *SampleSurface, &SampleRect) == platform::BltResult::SurfaceLost)
      OffscreenSurface->Restore();
    PresentIfNeeded();
  }
  NeedsPresent = false;
}

void TDIBBox::CloseMovie() {
  if (!MovieOpen) return;
  if (MoviePlaying) {
    MultiMediaStream->Stop();
    MoviePlaying = false;
  }
  ReleaseMovieStream();
}

// The stream releases its sample surface, sample, decoder, file and audio device in that
// order, and joins the audio thread first.
void TDIBBox::ReleaseMovieStream() {
  SampleSurface = nullptr;
  MultiMediaStream.reset();
  MovieOpen = false;
}
