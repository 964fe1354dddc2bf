// Plays a fuzzed file as the sound library plays a sound lying inside a file: recognised by
// its first bytes, a RIFF WAVE walked for its chunks and played as PCM or through the
// converter, or an Ogg Vorbis stream over its byte range; as an effect with repeats, as a
// voice, and as a static sound loaded whole, on the fake device until it ends.
#include <cstdint>
#include <string>

#include "tests/fuzz/memory_file.h"
#include "tests/fuzz/sound_fuzz_rig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz_support::MemoryFile file("soundfuzz");
  if (size < 1) return 0;
  // The first byte: the repeat count (0 to 3) and whether the sound's length is given (the
  // rest of the file) or 0 (up to its end). The sound starts after it.
  const int repeat = data[0] & 3;
  const int length = data[0] & 0x80 ? int(size - 1) : 0;
  const char* path = file.Fill(data, size).c_str();
  fuzz_support::SoundRig rig;
  sonaru::SoundContext& sound = rig.context;
  sound.PlayWav(path, "fx", 1, length, 100, repeat);
  rig.PlayOut(4000);
  sound.StopWavAll();
  sound.PlayVoice(path, 1, int(size - 1), 100);
  rig.PlayOut(3000);
  sound.StopVoice();
  if (sound.LoadStaticWav(path, 1, length, "st") == 0) {
    sound.PlayStaticWav("st", 80);
    rig.PlayOut(3000);
    sound.UnloadStaticWav("st");
  }
  return 0;
}
