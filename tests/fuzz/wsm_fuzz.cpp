// Loads a fuzzed music container (its header, track table and file table) and plays its
// first tracks from their segments, one after another and the last one faded in, on the
// fake device: the segments' sounds are read from the container at their offsets.
#include <cstdint>
#include <cstring>
#include <string>

#include "sound/wsm_format.h"
#include "tests/fuzz/memory_file.h"
#include "tests/fuzz/sound_fuzz_rig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz_support::MemoryFile file("wsmfuzz");
  const std::string& path = file.Fill(data, size);
  fuzz_support::SoundRig rig;
  sonaru::SoundContext& sound = rig.context;
  if (sound.LoadWSM(path.c_str()) != 0) return 0;
  size_t text = 0;
  for (int n = 0; n <= sound.TrackCount + 1; ++n) {
    if (const uint8_t* label = sound.TrackLabel(n))
      text += strnlen(reinterpret_cast<const char*>(label), sonaru::kWsmLabelBytes);
    if (const uint8_t* name = sound.TrackName(n))
      text += strnlen(reinterpret_cast<const char*>(name), sonaru::kWsmNameBytes);
  }
  const int tracks = sound.TrackCount < 3 ? sound.TrackCount : 3;
  for (int n = 1; n <= tracks; ++n) {
    if (n == tracks)
      sound.FadeInWSM(n, 25);
    else
      sound.PlayWSM(n);
    rig.PlayOut(4000);
    sound.StopWSM();
  }
  static volatile size_t read_back;
  read_back = text;  // the texts are read, not only found
  (void)read_back;
  return 0;
}
