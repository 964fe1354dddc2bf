#pragma once
// The game that the save-file fuzz target loads its saves into, and the seed saves taken
// from it: a scenario archive, an image pack and a data archive built by the tools' writers,
// run by the frame dump as the game's start-up builds the engine.
//
// A save holds a 57600-byte thumbnail that nothing reads back; the fuzz input is the save
// without it, and the target puts zeros in its place.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scenario/scn_play.h"
#include "engine/scenario/scn_save_block.h"
#include "platform/glyphs.h"
#include "platform/testing/fake_glyph_service.h"
#include "tests/fuzz/memory_file.h"
#include "tools/formats/arc_writer.h"
#include "tools/formats/bal_writer.h"
#include "tools/formats/bitmap_writer.h"
#include "tools/formats/mbf_writer.h"
#include "tools/framedump/frame_dump.h"
#include "tools/scnasm/scn_asm.h"

namespace save_fuzz {

using Bytes = std::vector<uint8_t>;
constexpr size_t kThumbSize = 57600;

inline Bytes flat(int w, int h, int bits, int16_t x, int16_t y, uint8_t blue) {
  tools::BitmapWriter b(w, h, bits);
  b.Position(x, y);
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col) {
      if (bits == 32) b.SetPixel(col, row, {blue, 40, 80, 255});
      else b.SetPixel(col, row, {blue, 40, 80});
    }
  return b.BuildBM();
}

inline Bytes sprite() {
  std::vector<uint8_t> palette(1024, 0);
  palette[4 + 2] = 200;
  tools::BalWriter w;
  tools::BalBitmap cell = tools::BalBitmap::Indexed(8, 8, std::vector<uint8_t>(64, 1), palette);
  cell.flags = 0x30;
  w.Bitmap(cell).Pattern("p", {{0, 300, 300, 0}});
  for (const char* name : {"walk", "idle", "hold"})
    w.Animation(name, {tools::bal_frame(tools::kBalShowPattern, 0, 2), tools::bal_frame(tools::kBalHold, 0, 0)});
  return w.Build();
}

// Scenario sources are UTF-8 (the assembler writes their strings as CP932).
inline std::string utf8(std::u8string_view s) { return std::string(reinterpret_cast<const char*>(s.data()), s.size()); }

// A string operand holding exactly these bytes: the engine's own literals (layout names),
// whose bytes depend on how the build encodes literals.
inline std::string raw_string(std::string_view bytes) {
  std::string out = "\"";
  for (unsigned char c : bytes) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", c);
    out += hex;
  }
  return out + "\"";
}

struct Game {
  Bytes scb, bmx, arc;
  Game() {
    const std::string event = raw_string("イベント"), novel = raw_string("ノベル");
    const std::string source = utf8(u8R"(file "R_zizid"
title "題"
layer 0 0 0 "BG\\A"
layer 1 4 4 "CG\\C"
show 0
music play 4
flag + 9
reg = 5 77
.menu "menu.mbf"
.partsload "parts.mbf"
parts unit draw "parts.u"
parts anim start "walker.walk"
buttonorigin 0 0 0 40
button 0 0 "北" "n" layout )") + event + utf8(u8R"(
button 100 100 "走" "r" anim "walker.bal"
button 200 100 "組" "s" imageset "data\\set.mbf"
call "@sub"
.choicewait
label "n"
wait 0
file "sub"
call "@deep"
return
file "deep"
window )") + event + utf8(u8R"(
msg 1
voice 1 100 16
speaker "花" "face1"
text "あいう/c"
text "漢字/c"
page
window )") + novel + utf8(u8R"(
msg 2
speaker "太" ""
text "あ/c"
text "い/p"
page
return
)");
    std::string error;
    tools::AssembleScenarioArchive(source, scb, error);
    tools::ArcWriter pack;
    pack.Add("BG", "A", flat(80, 60, 24, 0, 0, 10)).Add("CG", "C", flat(20, 10, 32, 30, 20, 90));
    bmx = pack.Build();
    tools::MbfWriter menu, parts, set;
    menu.Base(flat(160, 120, 24, 0, 0, 60)).Add("N_A", flat(40, 20, 32, 100, 100, 1)).Add("F_A", flat(40, 20, 32, 100, 100, 2));
    parts.Add("u", flat(16, 16, 24, 600, 100, 3));
    set.Add("F_GO", flat(20, 10, 24, 10, 10, 4)).Add("N_GO", flat(20, 10, 24, 10, 10, 5));
    tools::ArcWriter data;
    data.Add("data", "MainWin.bmp", flat(240, 60, 32, 0, 0, 20))
        .Add("data", "menu.mbf", menu.Build())
        .Add("", "parts.mbf", parts.Build())
        .Add("data", "set.mbf", set.Build())
        .Add("PAnm", "walker.bal", sprite())
        .Add("data", "walker.bal", sprite())
        .Add("FACE", "face1.bmp", flat(30, 30, 24, 700, 300, 6));
    arc = data.Build();
  }
};

// The engine over the game's files (memory files, reachable by path).
struct Engine {
  platform::FakeGlyphService glyphs;
  platform::ScopedGlyphService glyphs_installed{&glyphs};
  fuzz_support::MemoryFile scenario{"scb"}, images{"bmx"}, data{"arc"}, save{"sav"};
  tools::FrameDumpSettings settings;

  explicit Engine(const Game& game) {
    for (uint32_t code : {0x82A0u, 0x82A2u, 0x82A4u, 0x8ABFu})
      glyphs.glyphs[code] = {8, 9, 1, 20, 28, std::vector<uint8_t>(72, 48)};
    settings.scenario_archive = scenario.Fill(game.scb.data(), game.scb.size());
    settings.image_pack = images.Fill(game.bmx.data(), game.bmx.size());
    settings.data_archive = data.Fill(game.arc.data(), game.arc.size());
    settings.text_speed = 0;
  }
};

inline Bytes without_thumbnail(const Bytes& block) {
  if (block.size() < ScnSaveBlock::kThumbnail + kThumbSize) return block;
  Bytes out(block.begin(), block.begin() + ScnSaveBlock::kThumbnail);
  out.insert(out.end(), block.begin() + ScnSaveBlock::kThumbnail + kThumbSize, block.end());
  return out;
}
inline Bytes with_thumbnail(const uint8_t* data, size_t size) {
  if (size < ScnSaveBlock::kThumbnail) return Bytes(data, data + size);
  Bytes out(data, data + ScnSaveBlock::kThumbnail);
  out.resize(out.size() + kThumbSize, 0);
  out.insert(out.end(), data + ScnSaveBlock::kThumbnail, data + size);
  return out;
}

// Saves of the game after these frames, with a click every ten frames.
inline std::vector<Bytes> seed_saves() {
  const Game game;
  Engine engine(game);
  tools::FrameDump dump;
  std::string error;
  std::vector<Bytes> seeds;
  if (!dump.Open(engine.settings, error)) return seeds;
  dump.Start(engine.settings.start_file);
  for (int frame = 1; frame <= 80; ++frame) {
    if (frame % 10 == 5) {
      tools::FrameInput click;
      click.x = 700, click.y = 50;
      dump.Deliver(click);
    }
    dump.RunFrame();
    if (frame == 1 || frame == 3 || frame % 16 == 0) {
      dump.Player().BuildSaveData(frame == 48 ? "コメント" : nullptr);
      seeds.push_back(without_thumbnail(dump.Player().SaveBlock));
    }
  }
  return seeds;
}

}  // namespace save_fuzz
