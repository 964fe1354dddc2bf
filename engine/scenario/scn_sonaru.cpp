// The player's sound table bound to the sound library. Kept in a file of its own: only a
// program that binds the table needs the library's symbols.
#include "engine/scenario/scn_play.h"
#include "sound/sonaru.h"

void BindSoundLibrary(ScnSoundTable& table) {
  table.PlayWSM = SN_PlayWSM;
  table.FadeInWSM = SN_FadeInWSM;
  table.FadeWSM = SN_FadeWSM;
  table.StopWSM = SN_StopWSM;
  table.StopWavAll = SN_StopWavAll;
  table.GetWavEnabled = SN_GetWavEnabled;
  table.PlayWav = SN_PlayWav;
  table.FadeOutWav = SN_FadeOutWav;
  table.GetVoiceEnabled = SN_GetVoiceEnabled;
  table.StopVoice = SN_StopVoice;
  table.IsVoicePlaying = SN_IsVoicePlaying;
  table.PlayVoice = SN_PlayVoice;
}
