#pragma once
// A player attached to a real compositor with the game's message layouts, drawing glyphs from
// a fake glyph service: every font has a 26-pixel cell with descent 5 and characters 24
// pixels wide, and the characters a test names have a solid 10 x 10 box of ink.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/presentation/compositor/dib_box.h"
#include "platform/cp932.h"
#include "platform/glyphs.h"
#include "tests/engine/scenario/scn_fixture.h"
#include "platform/testing/fake_glyph_service.h"

namespace scn_test {

// Colours of the fixture's pictures (blue, green, red).
constexpr uint8_t kBgColour[3] = {100, 120, 140};
constexpr uint8_t kFrameColour[3] = {200, 40, 40};

// Declared before the player, so that the compositor outlives it as in the game.
struct ScreenHolder {
  platform::FakeGlyphService glyphs;
  platform::ScopedGlyphService glyphs_installed{&glyphs};
  TDIBBox box;
  std::unique_ptr<TDIBUnit> frame = std::make_unique<TDIBUnit>();
  std::unique_ptr<TDIBUnit> sub_frame = std::make_unique<TDIBUnit>();
  tagTXTLAYOUT* framed = nullptr;  // "イベント", layout 0: a window image at (0, 450)
  tagTXTLAYOUT* novel = nullptr;   // "ノベル", layout 1: frameless
  tagTXTLAYOUT* sub = nullptr;     // "サブ", layout 2: a small window image at (600, 20)

  ScreenHolder() {
    box.CreateScreen(800, 600);
    box.BoxFont->Name = "box";
    box.BoxFont->Height = -28;
    box.SetFontCache(256);
    box.GlyphOutlines = true;
    box.GlyphShadow = false;
    Opaque(*frame, 800, 150, kFrameColour);
    Opaque(*sub_frame, 100, 50, kFrameColour);
    framed = Layout("イベント", 12, 26, 25, 4, 1, 4, frame.get(), 0, 450);
    novel = Layout("ノベル", 55, 41, 25, 20, 4, 2, nullptr, 0, 0);
    sub = Layout("サブ", 4, 4, 4, 1, 1, 1, sub_frame.get(), 600, 20);
  }

  tagTXTLAYOUT* Layout(const char* name, int x, int y, int columns, int rows, int char_spacing, int line_spacing,
                       TDIBUnit* image, int image_x, int image_y) {
    tagTXTLAYOUT* l = box.NewTextLayout();
    l->Name = name;
    l->Font->Name = "face";
    l->Font->Height = -24;
    l->X = x;
    l->Y = y;
    l->Columns = columns;
    l->Rows = rows;
    l->CharSpacing = char_spacing;
    l->LineSpacing = line_spacing;
    l->ShadowColor = 14;
    l->OutlineColor = 8;
    l->WindowImage = image;
    l->ImageX = image_x;
    l->ImageY = image_y;
    box.UpdateLayoutRect(l);
    box.AttachFontCache(l, 256);
    return l;
  }

  // A 32-bit picture, opaque all over.
  static void Opaque(TDIBUnit& u, int w, int h, const uint8_t* bgr) {
    u.Create(w, h, 32);
    for (int y = 0; y < h; ++y) {
      uint8_t* p = TDIBBox::PixelAddress(&u, 0, y);
      for (int x = 0; x < w; ++x, p += 4) p[0] = bgr[0], p[1] = bgr[1], p[2] = bgr[2], p[3] = 255;
    }
  }

  static void Fill(TDIBUnit* u, const uint8_t* bgr) {
    for (int y = 0; y < u->Height; ++y) {
      uint8_t* p = TDIBBox::PixelAddress(u, 0, y);
      for (int x = 0; x < u->Width; ++x, p += u->BytesPerPixel) p[0] = bgr[0], p[1] = bgr[1], p[2] = bgr[2];
    }
  }

  // Ink for every double-byte character of a CP932 text (and its single bytes): a 10 x 10
  // box 2 pixels right of the pen, its top 18 pixels above the baseline.
  void Ink(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
      uint32_t code = uint8_t(text[i]);
      if (platform::is_lead_byte(uint8_t(text[i])) && i + 1 < text.size()) code = code << 8 | uint8_t(text[++i]);
      glyphs.glyphs[code] = {10, 10, 2, 18, 24, std::vector<uint8_t>(100, 64)};
    }
  }

  const uint8_t* Px(int x, int y) const { return TDIBBox::PixelAddress(box.Screen, x, y); }
  bool Is(int x, int y, const uint8_t* bgr) const {
    const uint8_t* p = Px(x, y);
    return p[0] == bgr[0] && p[1] == bgr[1] && p[2] == bgr[2];
  }
  // Pixels of a screen rectangle (right and bottom exclusive) that differ from bgr.
  int Differing(int left, int top, int right, int bottom, const uint8_t* bgr) const {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) n += !Is(x, y, bgr);
    return n;
  }
  std::vector<uint8_t> ScreenBytes() const {
    const TDIBUnit* s = box.Screen;
    return std::vector<uint8_t>(s->Pixels, s->Pixels + size_t(s->Stride) * size_t(s->Height));
  }
  // Size queries of the glyph service since the last call: one per character drawn by a
  // layout without a glyph cache.
  std::vector<uint32_t> TakeQueried() {
    std::vector<uint32_t> codes;
    for (const auto& r : glyphs.requests)
      if (!r.with_buffer) codes.push_back(r.code);
    glyphs.requests.clear();
    return codes;
  }
};

class WindowFixture : public ScreenHolder, public ScnFixture {
 public:
  explicit WindowFixture(std::string_view source) : ScnFixture(source) {
    player.AttachScreen(&box);
    Fill(player.BgUnit, kBgColour);
  }
  // A new game from the file, as the title screen starts one, over the picture in "Bg" (the
  // start's screen reset leaves "Bg" black: the picture is put back before the first step).
  void Start(const std::string& file = "t") {
    player.StartScenario(file);
    Fill(player.BgUnit, kBgColour);
    box.Draw(nullptr, player.BgUnit, 0, 0);
  }
  // Frames until the player leaves the typing state or max frames ran; the frames run.
  int TypeOut(int max = 400) {
    for (int n = 1; n <= max; ++n) {
      Frame();
      if (player.WaitState != TScnPlay::kWaitTyping && player.WaitState != TScnPlay::kWaitRun) return n;
    }
    return -1;
  }
  // The hooks of windows in the order they fired.
  void RecordWindowHooks() {
    auto note = [this](std::string s) { log.push_back(std::move(s)); };
    player.OnWindowChange = [note](TScnPlay*) { note("OnWindowChange"); };
    player.OnWindowDraw = [note](TScnPlay*) { note("OnWindowDraw"); };
    player.OnWindowShow = [note](bool b) { note(std::string("OnWindowShow ") + (b ? "true" : "false")); };
    player.OnMenuShow = [note](bool b) { note(std::string("OnMenuShow ") + (b ? "true" : "false")); };
    player.OnFileChange = [note](const char* f) {
      note(std::string("OnFileChange ") + f);
      return 0;
    };
    player.OnWait = [note](TScnPlay*) { note("OnWait"); };
  }
};

// Pen geometry of the framed layout: text starts at (12, 476), characters 25 apart, lines 28
// apart; a glyph's 10 x 10 ink box starts 3 right of the pen and 4 below its y.
constexpr int kFramedX = 12, kFramedY = 476, kFramedPitch = 25, kFramedLine = 28;
inline int InkX(int column) { return kFramedX + column * kFramedPitch + 3; }
inline int InkY(int line) { return kFramedY + line * kFramedLine + 4; }

}  // namespace scn_test
