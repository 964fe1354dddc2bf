#pragma once
// A movie sound output for tests.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/movie_audio.h"

namespace platform {

// Plays nothing by itself: the test pulls the sound when it wants to look at it.
class FakeMovieAudioSystem : public MovieAudioSystem {
 public:
  bool fail_open = false;
  bool fail_start = false;
  int live_devices = 0;
  int starts = 0;
  int stops = 0;  // Stop calls that ended a started output
  PcmPull pull;   // the running output's source, empty while stopped

  // Pulls up to frames frames from the running output (stereo interleaved); stops early at
  // the end of the sound.
  std::vector<int16_t> Pull(size_t frames);

  std::unique_ptr<MovieAudioDevice> Open() override;
};

}  // namespace platform
