// Save files loaded into the running game: the check, and the rebuild of everything a save
// names (pictures, windows, parts, animations, buttons, the script menu, music), then frames
// with clicks over the loaded game. A block the player builds from what it loaded must pass
// the check again.
//
// Input: a save file without its thumbnail (see save_fuzz_game.h).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/message_box.h"
#include "platform/testing/recording_message_boxes.h"
#include "tests/fuzz/save_fuzz_game.h"

namespace {

struct Services {
  platform::RecordingMessageBoxes boxes;
  platform::ScopedMessageBoxes boxes_installed{&boxes};
  save_fuzz::Game game;
  save_fuzz::Engine engine{game};
  Services() {
    if (!std::getenv("GKESO_FUZZ_LOG")) platform::set_log_sink([](const std::string&) {});
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Services* services = new Services;
  services->boxes.shown.clear();
  const std::vector<uint8_t> file = save_fuzz::with_thumbnail(data, size);
  const std::string& path = services->engine.save.Fill(file.data(), file.size());

  tools::FrameDump dump;
  std::string error;
  if (!dump.Open(services->engine.settings, error)) return 0;
  dump.Start(services->engine.settings.start_file);
  dump.RunFrame();
  const bool loaded = dump.Load(path);
  TScnPlay& player = dump.Player();
  if (std::getenv("GKESO_FUZZ_LOG"))
    std::fprintf(stderr, "loaded %d: wait state %d, windows %d, parts %d, buttons %zu, animations %zu, calls %zu, menu %d\n",
                 loaded, player.WaitState, player.State.WindowCount(), player.State.PartCount(), player.ButtonList.size(),
                 player.Animations.size(), player.CallStack.size(), bool(player.ScriptMenu));
  if (!loaded) return 0;
  for (int frame = 1; frame <= 16 && !dump.Ended(); ++frame) {
    tools::FrameInput in;
    in.x = (frame * 173) % 800;
    in.y = (frame * 97) % 600;
    in.kind = frame % 3 == 0 ? tools::FrameInput::kLeftClick : tools::FrameInput::kMove;
    if (frame == 10) in.kind = tools::FrameInput::kRightClick;
    dump.Deliver(in);
    dump.RunFrame();
  }
  player.BuildSaveData(nullptr);
  if (!player.CheckSaveData(player.SaveBlock, error)) {
    std::fprintf(stderr, "a block built after a load is refused: %s\n", error.c_str());
    std::abort();
  }
  return 0;
}
