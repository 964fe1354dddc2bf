// The scenario player as the game runs it, over three fuzzed archives: the engine that the
// frame dump builds with the game's start-up steps (compositor, text layouts with their
// window image, the cursor sprite, the history's scroll bar), the scenario archive, the image
// pack and the data archive, with clicks, moves, keys, the history and the wheel between
// its frames. Pictures, CG layers, transitions, screen effects, message windows with their
// cursors, speakers and faces, voices, parts and animations, movies and menus all read what
// they need from those archives; the sound library answers as one with effects and voice on.
//
// Input: a u32 length and the bytes of the scenario archive, a u32 length and the bytes of
// the image pack, then the data archive. The scenario starts at its file "R_zizid".
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/scenario/scn_play.h"
#include "platform/glyphs.h"
#include "platform/le.h"
#include "platform/log.h"
#include "platform/message_box.h"
#include "platform/testing/fake_glyph_service.h"
#include "platform/testing/recording_message_boxes.h"
#include "tests/fuzz/memory_file.h"
#include "tools/framedump/frame_dump.h"

namespace {

constexpr int kFrames = 40;

struct Services {
  platform::FakeGlyphService glyphs;
  platform::ScopedGlyphService glyphs_installed{&glyphs};
  platform::RecordingMessageBoxes boxes;
  platform::ScopedMessageBoxes boxes_installed{&boxes};
  fuzz_support::MemoryFile scenario{"scb"}, images{"bmx"}, data{"arc"};

  Services() {
    // Ink for a few characters of the seeds' text (あ い う ア 漢 and A), the rest blank.
    for (uint32_t code : {0x82A0u, 0x82A2u, 0x82A4u, 0x8341u, 0x8ABFu, 0x41u})
      glyphs.glyphs[code] = {8, 9, 1, 20, 28, std::vector<uint8_t>(72, 48)};
    // The engine's log lines only with GKESO_FUZZ_LOG set (to see what a seed reaches).
    if (!std::getenv("GKESO_FUZZ_LOG")) platform::set_log_sink([](const std::string&) {});
  }
};

// The next length-prefixed part of the input, or all that is left.
std::vector<uint8_t> take(const uint8_t*& p, const uint8_t* end, bool last) {
  size_t n = size_t(end - p);
  if (!last) {
    if (n < 4) return {};
    n = std::min<size_t>(platform::rd_u32(p), n - 4);
    p += 4;
  }
  std::vector<uint8_t> part(p, p + n);
  p += n;
  return part;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Services* services = new Services;
  if (size == 0) return 0;
  services->boxes.shown.clear();
  const uint8_t* p = data;
  const uint8_t* end = data + size;
  const std::vector<uint8_t> scb = take(p, end, false), bmx = take(p, end, false), arc = take(p, end, true);

  tools::FrameDumpSettings settings;
  settings.scenario_archive = services->scenario.Fill(scb.data(), scb.size());
  settings.image_pack = services->images.Fill(bmx.data(), bmx.size());
  settings.data_archive = services->data.Fill(arc.data(), arc.size());
  settings.text_speed = size % 3 == 0 ? 0 : 1;
  tools::FrameDump dump;
  std::string error;
  if (!dump.Open(settings, error)) return 0;

  TScnPlay& player = dump.Player();
  ScnSoundTable& sound = player.Sound;
  sound.GetWavEnabled = [] { return 1; };
  sound.GetVoiceEnabled = [] { return 1; };
  sound.IsVoicePlaying = [] { return 0; };
  // Any existing file serves as the voice pack: the library is not asked to read it here.
  player.SetVoiceArchive(settings.scenario_archive);
  dump.Start(settings.start_file);

  for (int frame = 1; frame <= kFrames && !dump.Ended(); ++frame) {
    tools::FrameInput in;
    in.frame = frame;
    in.x = (frame * 173) % 800;
    in.y = 300 + (frame * 97) % 300;
    if (frame % 5 == 2) {
      in.kind = frame % 15 == 12 ? tools::FrameInput::kRightClick : tools::FrameInput::kLeftClick;
      dump.Deliver(in);
    }
    if (frame % 7 == 3) {
      in.kind = tools::FrameInput::kMove;
      dump.Deliver(in);
    }
    // The history view dims the whole screen: only for inputs whose last byte asks for it.
    if ((frame == 17 || frame == 19) && (data[size - 1] & 1)) {
      in.kind = tools::FrameInput::kHistory;
      dump.Deliver(in);
    }
    if (frame == 18) {
      in.kind = tools::FrameInput::kWheelUp;
      dump.Deliver(in);
    }
    if (frame == 24 || frame == 30) {
      in.kind = frame == 24 ? tools::FrameInput::kKeyDown : tools::FrameInput::kKeyUp;
      in.key = 17;  // Ctrl: skipping while held
      dump.Deliver(in);
    }
    if (frame == 33) {
      in.kind = tools::FrameInput::kKeyDown;
      in.key = 13;
      dump.Deliver(in);
    }
    dump.RunFrame();
  }
  if (std::getenv("GKESO_FUZZ_LOG")) {
    for (const auto& box : services->boxes.shown) std::fprintf(stderr, "box: %s\n", box.text.c_str());
    int layers = 0;
    for (TDIBUnit* unit : player.LayerUnits) layers += unit != nullptr;
    std::fprintf(stderr, "frames %d, ended %d, wait state %d, layers %d, position %d of %d\n", dump.FrameCount(),
                 dump.Ended(), player.WaitState, layers, player.ScriptPos, player.ScriptLength);
  }
  return 0;
}
