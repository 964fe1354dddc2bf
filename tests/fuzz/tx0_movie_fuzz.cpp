// Plays a fuzzed TX0 movie from the data archive on a small screen: the header and frame
// table checks, then frames read, decoded and painted as the movie runs (looping or once, by
// the last byte), with every wait over at each step.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/presentation/compositor/dib_box.h"
#include "engine/scenario/scn_play.h"
#include "platform/headless/manual_clock.h"
#include "platform/message_box.h"
#include "platform/testing/recording_message_boxes.h"
#include "tools/formats/arc_writer.h"

namespace {

// Made once: a player on a 160 x 120 screen.
struct Stage {
  platform::RecordingMessageBoxes boxes;
  platform::ScopedMessageBoxes boxes_installed{&boxes};
  platform::ManualClock clock{0};
  platform::ScopedClock clock_installed{&clock};
  TDIBBox box;
  TScnPlay player;
  Stage() {
    box.CreateScreen(160, 120);
    player.AttachScreen(&box);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Stage* stage = new Stage;  // kept to the end of the process
  TScnPlay& p = stage->player;
  stage->boxes.shown.clear();
  tools::ArcWriter w;
  w.Add("MOV", "m", std::vector<uint8_t>(data, data + size));
  const std::vector<uint8_t> archive = w.Build();
  p.DataArchive = std::make_unique<TArcLoad>();
  if (!p.DataArchive->OpenMemory(archive.data(), archive.size())) return 0;
  p.WaitState = TScnPlay::kWaitRun;
  p.PlayMovie("MOV\\m", size > 0 && (data[size - 1] & 1) ? 'L' : 0);
  // A display time can hold a frame for up to 2^31 ms: each step moves the clock that far.
  for (int i = 0; i < 300 && p.WaitState == TScnPlay::kWaitMovie; ++i) {
    stage->clock.Advance(0x7FFFFFFFu);
    p.MovieStep();
  }
  p.StopMovie();
  p.DataArchive.reset();
  return 0;
}
