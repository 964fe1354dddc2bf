#pragma once
// A movie stream system for tests.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/movie_stream.h"

namespace platform {

// Scripted pictures: each Update takes the next result of the script (EndOfStream once it
// runs out); a NewFrame fills the sample with the next colour.
class FakeMovieStreamSystem : public MovieStreamSystem {
 public:
  enum class Step {
    None, Create, Initialize, AddVideo, AddAudio, OpenFile, FindVideoStream, OpenVideoDecoder, CreateSample,
    SampleSurface
  };
  Step fail_at = Step::None;
  bool fail_seek = false;
  bool fail_run = false;
  int32_t width = 64, height = 48;
  std::vector<SampleUpdate> script;
  std::vector<uint32_t> colours;  // 0x00RRGGBB of each NewFrame in turn

  // What happened.
  int live_streams = 0;
  int created_streams = 0;
  std::vector<std::string> calls;  // step and playback calls of every stream, in order
  std::string opened_path;
  size_t updates = 0;  // Update calls while running

  std::unique_ptr<MovieStream> Create() override;
};

}  // namespace platform
