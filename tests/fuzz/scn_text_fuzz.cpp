// Types a fuzzed scenario file into message windows on a real compositor (with glyphs from
// the fake glyph service), with clicks between the frames and the windows redrawn at the end;
// the same bytes also go through the instant renderers as one text.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/presentation/compositor/dib_box.h"
#include "engine/scenario/scn_play.h"
#include "platform/glyphs.h"
#include "platform/message_box.h"
#include "tools/formats/arc_writer.h"
#include "platform/testing/fake_glyph_service.h"
#include "platform/testing/recording_message_boxes.h"

namespace {

struct Screen {
  platform::FakeGlyphService glyphs;
  platform::ScopedGlyphService installed{&glyphs};
  TDIBBox box;
  TDIBUnit frame;

  Screen() {
    box.CreateScreen(800, 600);
    box.SetFontCache(64);
    box.GlyphOutlines = true;
    frame.Create(800, 150, 32);
    for (uint32_t code : {0x82A0u, 0x8341u, 0x41u}) glyphs.glyphs[code] = {6, 6, 1, 10, 24, std::vector<uint8_t>(36, 40)};
    Layout("main", &frame, 4);
    Layout("novel", nullptr, 20);
  }
  void Layout(const char* name, TDIBUnit* image, int rows) {
    tagTXTLAYOUT* l = box.NewTextLayout();
    l->Name = name;
    l->Font->Name = "face";
    l->Font->Height = -24;
    l->X = 12, l->Y = 26, l->Columns = 25, l->Rows = rows, l->CharSpacing = 1, l->LineSpacing = 4;
    l->WindowImage = image;
    l->ImageY = image ? 450 : 0;
    box.UpdateLayoutRect(l);
    box.AttachFontCache(l, 64);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static platform::RecordingMessageBoxes boxes;
  static platform::ScopedMessageBoxes boxes_installed(&boxes);
  static Screen* screen = new Screen;
  boxes.shown.clear();
  tools::ArcWriter w;
  w.Add("", "f", std::vector<uint8_t>(data, data + size));
  std::vector<uint8_t> archive = w.Build();
  {
    TScnPlay player;
    player.AttachScreen(&screen->box);
    player.ScbArchive = std::make_unique<TArcLoad>();
    if (!player.ScbArchive->OpenMemory(archive.data(), archive.size())) return 0;
    player.OnLinkClick = [](const char*) {};
    player.SetTextSpeed(size % 3 == 0 ? 0 : 1);
    player.StartScenario("f");
    for (int i = 0; i < 96 && player.Running; ++i) {
      if (i % 5 == 4) player.MouseDown(i % 15 == 14 ? 1 : 0, 0, 40 + i, 480);
      if (i % 7 == 3) player.MouseMove(0, 12 + 3 * i, 470 + i % 40);
      player.Step(i % 2 == 0);
    }
    player.RedrawWindows();

    // The bytes as one text, in a block of exactly its size.
    std::unique_ptr<char[]> text(new char[size + 1]);
    std::memcpy(text.get(), data, size);
    text[size] = 0;
    for (int k = 0; k < screen->box.GetTextLayoutCount(); ++k) {
      tagTXTLAYOUT* l = screen->box.GetTextLayout(k);
      screen->box.BeginText(l, 0, text.get());
      player.DrawTextLine(l, text.get());
      screen->box.BeginText(l, 1, text.get());
      player.RenderStoredText(l);
      l->Text = nullptr;
    }
  }
  return 0;
}
