// Sound cues: the player's requests to the sound library, through the host's sound table.
#include "engine/scenario/scn_play.h"
#include "platform/le.h"

namespace {
// An unbound export plays nothing and answers 0.
template <class F, class... A>
int32_t call(const F& f, A... args) {
  return f ? f(args...) : 0;
}
}  // namespace

void TScnPlay::DoVoice(const uint8_t*) {}

void TScnPlay::DoMusic(const uint8_t*) {}

void TScnPlay::DoSoundEffect(const uint8_t*) {}

void TScnPlay::StopMusic() {
  call(Sound.StopWSM);
  MusicTrack = 0;
}

void TScnPlay::StopAllSounds() { call(Sound.StopWavAll); }

void TScnPlay::StopVoiceLine() {
  if (call(Sound.GetVoiceEnabled)) call(Sound.StopVoice);
}

bool TScnPlay::VoiceLinePlaying() { return call(Sound.GetVoiceEnabled) && call(Sound.IsVoicePlaying) != 0; }

void TScnPlay::ForgetVoice() { platform::wr_i32(VoiceRecord + kVoiceOffset, 0); }
