#pragma once
// The sample game's sounds, synthesised: music tracks for the WSM container, a sound effect,
// the voices of the voice pack, and the opening movie with its tone.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace demo {

using Bytes = std::vector<uint8_t>;

struct VoicePack {
  Bytes bytes;
  struct Entry {
    uint32_t offset, length;
  };
  std::map<std::string, Entry> voices;  // by the name the scenario sources use
};

// "KESO_zizid.WSM": track 1 the title (an intro, then a loop), 2 the town, 3 the night;
// Ogg Vorbis.
Bytes music_container();
// "SE\bell.wav": a struck bell as PCM WAVE.
Bytes bell_effect();
// "KESO_zizid.VPK": the voices one after another behind a short header, so that no voice
// lies at offset 0 (which a voice record reads as "no voice").
VoicePack voice_pack();
// "relumo_op.mpg": the title fading in over a dawn sky, MPEG-1 with an MP2 tone; empty when
// the encoders are missing.
Bytes opening_movie();

}  // namespace demo
