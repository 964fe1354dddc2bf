// SoundContext's music: the WSM container's directory and the music operations.
//
// The WSM file is outside input. Its counts are checked against the file in 64 bits before
// anything is allocated, a track's segment count is clamped to 8 (WSMTrack), and the first
// segment's file-entry index is checked when the track is played: a bad index fails that
// track alone. A file that does not hold its tables fails to load and leaves the directory
// that was loaded before untouched.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/le.h"
#include "sound/sound_context.h"
#include "sound/sound_errors.h"

namespace sonaru {

namespace {

// A step of the caller's thread between two tracks: a fade thread, which ticks every
// 100 ms, sees the stop before the music channel is used again.
constexpr uint32_t kTrackChangeMs = 110;

bool read_at(int fd, int64_t offset, void* dst, size_t n) {
  uint8_t* p = static_cast<uint8_t*>(dst);
  while (n > 0) {
    const ssize_t r = ::pread(fd, p, n, off_t(offset));
    if (r <= 0) return false;
    p += r;
    offset += r;
    n -= size_t(r);
  }
  return true;
}

}  // namespace

int SoundContext::LoadWSM(const char* path) {
  // The stream thread reads the track records: the music stops before they are replaced,
  // whether or not the new file loads.
  StopWSM();
  if (MusicChannel) MusicChannel->Track = nullptr;
  const int fd = path ? ::open(path, O_RDONLY | O_CLOEXEC) : -1;
  if (fd < 0) return kErrCannotOpen;
  struct stat st;
  uint8_t header[kWsmHeaderBytes];
  if (::fstat(fd, &st) != 0 || !read_at(fd, 0, header, sizeof header)) {
    ::close(fd);
    return kErrReadFailed;
  }
  const int64_t tracks = platform::rd_i32(header + kWsmHeaderTrackCount);
  const int64_t files = platform::rd_i32(header + kWsmHeaderFileCount);
  const int64_t tracks_bytes = tracks * int64_t(kWsmTrackBytes);
  const int64_t files_bytes = files * int64_t(kWsmFileEntryBytes);
  if (tracks < 0 || files < 0 || int64_t(kWsmHeaderBytes) + tracks_bytes + files_bytes > st.st_size) {
    ::close(fd);
    return kErrReadFailed;
  }
  std::vector<WSMTrack> new_tracks(static_cast<size_t>(tracks));
  std::vector<WSMFileEntry> new_files(static_cast<size_t>(files));
  const bool ok = read_at(fd, kWsmHeaderBytes, new_tracks.data(), size_t(tracks_bytes)) &&
                  read_at(fd, int64_t(kWsmHeaderBytes) + tracks_bytes, new_files.data(), size_t(files_bytes));
  ::close(fd);
  if (!ok) return kErrReadFailed;
  std::memcpy(Header, header, sizeof Header);
  TrackCount = int(tracks);
  Tracks = std::move(new_tracks);
  Files = std::move(new_files);
  // The whole path is kept: every track is read from it later.
  WSMPath = path;
  return 0;
}

const uint8_t* SoundContext::TrackLabel(int n) const {
  return n <= 0 || n > TrackCount ? nullptr : Tracks[size_t(n - 1)].Label();
}

const uint8_t* SoundContext::TrackName(int n) const {
  return n <= 0 || n > TrackCount ? nullptr : Tracks[size_t(n - 1)].Name();
}

int SoundContext::StopWSM() {
  if (PlayingTrack && MusicChannel) {
    MusicChannel->FadeStep = 0;
    MusicChannel->Stop();
  }
  PlayingTrack = nullptr;
  CurrentTrack = 0;
  return 0;
}

int SoundContext::PlayWSM(int n) {
  if (n < 0 || n > TrackCount) return kErrTrackRange;
  if (n == CurrentTrack) return 0;
  return StartTrack(n, 0);
}

int SoundContext::FadeInWSM(int n, int step) {
  if (n < 0 || n > TrackCount) return kErrTrackRange;
  if (n == CurrentTrack) return 0;
  if (step <= 0) return 0;
  return StartTrack(n, step);
}

int SoundContext::StartTrack(int n, int fade_step) {
  if (PlayingTrack) {
    StopWSM();
    Device->Clock().Sleep(kTrackChangeMs);
  }
  CurrentTrack = n;
  if (n == 0) return 0;
  PlayingTrack = &Tracks[size_t(n - 1)];
  if (!WSMEnabled) return 0;
  return OpenTrack(fade_step);
}

int SoundContext::OpenTrack(int fade_step) {
  SoundChannel& ch = *MusicChannel;
  ch.Track = PlayingTrack;
  const int32_t index = PlayingTrack->SegmentFile(0);
  if (index < 0 || size_t(index) >= Files.size()) return kErrCannotOpen;
  const WSMFileEntry& entry = Files[size_t(index)];
  const int r = ch.Open(WSMPath, entry.Offset(), entry.Length());
  if (r != 0) return r;
  ch.CreateBufferSeconds(nullptr, 2);
  const int repeat = PlayingTrack->SegmentRepeat(0);
  if (fade_step <= 0) {
    ch.SetVolume(WSMVolume);
    ch.Play(repeat);
  } else {
    // Silent at first, rising to the music volume.
    ch.Volume = WSMVolume;
    ch.ApplyVolume(0);
    ch.Play(repeat);
    ch.StartFade(0, 100, fade_step);
  }
  return 0;
}

int SoundContext::FadeWSM(int from, int to, int step) {
  if (!WSMEnabled || !PlayingTrack) return kErrMusicOff;
  if (from == to || (from < to && step <= 0) || (from > to && step >= 0) || from < 0 || to > 100)
    return kErrFadeArguments;
  MusicChannel->StartFade(from, to, step);
  CurrentTrack = 0;
  return 0;
}

int SoundContext::PauseWSM() {
  if (!PlayingTrack || !MusicChannel->IsPlaying()) return 0;
  if (!MusicChannel->Paused)
    MusicChannel->Pause();
  else
    MusicChannel->Resume();
  return 0;
}

void SoundContext::SetWSMEnabled(bool on) {
  if (on == WSMEnabled) return;
  WSMEnabled = on;
  if (!on) {
    StopWSM();
  } else if (CurrentTrack > 0) {
    StartTrack(CurrentTrack, 0);
  }
}

}  // namespace sonaru
