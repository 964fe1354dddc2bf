// Sound cues: music, effects and voice, requested from the sound library through the host's
// sound table. The player decides itself whether a cue plays (enable flags, skipping); the
// library plays whatever it is asked.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/scenario/scn_play.h"
#include "platform/file.h"
#include "platform/le.h"

using platform::rd_i16;
using platform::rd_i32;
using platform::rd_u16;

namespace {

// An unbound export plays nothing and answers 0.
template <class F, class... A>
int32_t call(const F& f, A... args) {
  return f ? f(args...) : 0;
}

// Voice record: [10] 0xFF for a loose file, [12] s32 length, [16] s32 offset in the voice
// pack, or there the loose file's NUL-terminated name.
constexpr int kVoiceKind = 10;
constexpr int kVoiceLength = 12;
constexpr int kPackRecord = 20;
constexpr uint8_t kLooseFile = 0xFF;
constexpr int32_t kVoiceLevel = 100;  // the library applies the user's voice volume

// The library opens the paths it is given as they are.
std::string native(const std::string& program_path) { return platform::resolve_path(program_path); }

}  // namespace

// ----- Music.

void TScnPlay::DoMusic(const uint8_t* rec) {
  uint8_t mode = rec[2];
  int32_t track = rd_u16(rec + 3);
  if (track == 0) StopMusic();
  else if (mode == '>') FadeOutMusic();
  else if (mode == '<') FadeInMusic(track, 2);
  else PlayMusic(track);
}

void TScnPlay::StopMusic() {
  call(Sound.StopWSM);
  MusicTrack = 0;
}

void TScnPlay::PlayMusic(int32_t track) {
  call(Sound.PlayWSM, track);
  MusicTrack = track;
}

void TScnPlay::FadeInMusic(int32_t track, int32_t step) {
  call(Sound.FadeInWSM, track, step);
  MusicTrack = track;
}

void TScnPlay::FadeOutMusic() {
  // Full level to silence, 5 levels every 100 ms; the library stops the track at the end.
  call(Sound.FadeWSM, 100, 0, -5);
  MusicTrack = 0;
}

// ----- Effects.

void TScnPlay::DoSoundEffect(const uint8_t* rec) {
  int32_t volume = rd_i16(rec + 2);
  // Signed: 0xFF is -1, which plays once; read unsigned it would loop.
  int32_t repeat = int8_t(rec[4]);
  const char* name = reinterpret_cast<const char*>(rec + 6);
  if (volume == 0) StopAllSounds();
  else PlaySound(name, volume, repeat);
}

void TScnPlay::StopAllSounds() { call(Sound.StopWavAll); }

namespace {

// Plays an entry of the data archive; the library reads it from the archive file itself.
void play_archive_entry(TScnPlay& p, const std::string& entry, const char* alias, int32_t volume, int32_t loops) {
  TArcLoad* arc = p.DataArchive.get();
  // An archive held in memory has no file that the library could read.
  if (!arc || arc->MemoryMode) return;
  if (!arc->OpenFile(entry)) return;  // the reader has reported the missing entry
  arc->Close();
  if (arc->Offset > uint32_t(INT32_MAX) || arc->Size > uint32_t(INT32_MAX)) return;
  call(p.Sound.PlayWav, native(arc->Path).c_str(), alias, int32_t(arc->Offset), int32_t(arc->Size),
       std::min(volume, 100), loops);
}

}  // namespace

void TScnPlay::PlaySound(const char* name, int32_t volume, int32_t repeat) {
  if (!call(Sound.GetWavEnabled)) return;
  if (volume < 0) {
    // Fades the effect of that alias out by |volume| levels every 100 ms, also while skipping.
    call(Sound.FadeOutWav, name, 100, 0, volume);
    return;
  }
  if (volume == 0) {
    call(Sound.FadeOutWav, name, 0, 0, 0);
    return;
  }
  if (Skipping) return;
  play_archive_entry(*this, std::string("SE\\") + name, name, volume, repeat);
}

void TScnPlay::PlayMenuSound(const char* name, int32_t volume) {
  if (!call(Sound.GetWavEnabled)) return;
  play_archive_entry(*this, std::string("SE\\") + name + ".wav", nullptr, volume, 1);
}

// ----- Voice.

void TScnPlay::SetVoiceArchive(const std::string& path) {
  VoicePackPath = platform::file_exists(path) ? path : "";
}

void TScnPlay::SetVoiceRecord(const uint8_t* payload, int32_t length) {
  length = std::clamp(length, 0, int32_t(kVoiceRecordSize));
  std::memcpy(VoiceRecord, payload, size_t(length));
  // A short record must not inherit the offset or name of the one before it.
  std::memset(VoiceRecord + length, 0, size_t(kVoiceRecordSize - length));
  VoiceRecordLength = length;
}

void TScnPlay::DoVoice(const uint8_t* rec) {
  // Kept for the history and for replaying even when the voice is not played.
  SetVoiceRecord(rec + 2, int32_t(rec[0]) - 2);
  if (Skipping || !call(Sound.GetVoiceEnabled)) return;
  PlayVoiceRecord();
}

void TScnPlay::ReplayVoice() {
  if (!call(Sound.GetVoiceEnabled)) return;
  if (rd_i32(VoiceRecord + kVoiceOffset) == 0) return;
  // A pack record too short for its 20 bytes has no voice to replay: like a record of length
  // 0 it changes nothing (playing it would stop the voice that plays now).
  const bool loose = VoiceRecordLength > kVoiceKind && VoiceRecord[kVoiceKind] == kLooseFile;
  if (!loose && VoiceRecordLength < kPackRecord) return;
  PlayVoiceRecord();
}

void TScnPlay::PlayVoiceRecord() {
  const int32_t n = VoiceRecordLength;
  if (n > kVoiceKind && VoiceRecord[kVoiceKind] == kLooseFile) {
    // The name must end inside the record and stay inside the data directory.
    const char* name = reinterpret_cast<const char*>(VoiceRecord + kVoiceOffset);
    size_t room = n > kVoiceOffset ? size_t(n - kVoiceOffset) : 0;
    size_t len = strnlen(name, room);
    int64_t size = -1;
    if (len > 0 && len < room && platform::path_stays_inside(std::string_view(name, len))) {
      int fd = platform::file_open_read(name);
      if (fd >= 0) {
        size = platform::file_seek(fd, 0, SEEK_END);
        platform::file_close(fd);
      }
    }
    if (size > 0 && size <= INT32_MAX) {
      call(Sound.PlayVoice, native(name).c_str(), 0, int32_t(size), kVoiceLevel);
    } else {
      // The voice of the line before must not go on as if it were this one.
      call(Sound.StopVoice);
    }
    return;
  }
  if (n < kPackRecord) {
    // Too short for a voice of the pack: nothing to play, and nothing left of the last one.
    call(Sound.StopVoice);
    return;
  }
  int32_t length = rd_i32(VoiceRecord + kVoiceLength);
  if (VoicePackPath.empty() || length == 0) return;
  // The result is not kept: the step asks whether the voice plays.
  call(Sound.PlayVoice, native(VoicePackPath).c_str(), rd_i32(VoiceRecord + kVoiceOffset), length, kVoiceLevel);
}

void TScnPlay::StopVoiceLine() {
  if (call(Sound.GetVoiceEnabled)) call(Sound.StopVoice);
}

bool TScnPlay::VoiceLinePlaying() { return call(Sound.GetVoiceEnabled) && call(Sound.IsVoicePlaying) != 0; }

void TScnPlay::ForgetVoice() { platform::wr_i32(VoiceRecord + kVoiceOffset, 0); }
