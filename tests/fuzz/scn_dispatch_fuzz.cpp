// Runs the scenario dispatcher over a fuzzed scenario file (with a second file to jump to and
// a fuzzed flag table), stepping records as a long run of frames would.
#include <cstdint>
#include <vector>

#include "engine/scenario/scn_play.h"
#include "platform/message_box.h"
#include "tools/formats/arc_writer.h"
#include "platform/testing/recording_message_boxes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static platform::RecordingMessageBoxes boxes;
  static platform::ScopedMessageBoxes installed(&boxes);
  boxes.shown.clear();
  tools::ArcWriter w;
  w.Add("", "f", std::vector<uint8_t>(data, data + size));
  w.Add("", "g", std::vector<uint8_t>{6, ':', 'a', 'b', 'c', 0, 2, '@', 0});
  std::vector<uint8_t> archive = w.Build();
  TScnPlay player;
  player.ScbArchive = std::make_unique<TArcLoad>();
  if (!player.ScbArchive->OpenMemory(archive.data(), archive.size())) return 0;
  player.LoadScenario("f");
  for (int i = 0; i < 64 && player.Running; ++i) {
    player.WaitState = TScnPlay::kWaitRun;
    player.Execute();
  }
  return 0;
}
