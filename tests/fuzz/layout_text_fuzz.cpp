// Draws fuzzed scenario text through a layout: the markup walk, ruby groups, characters
// and strings. Every byte it reads must lie before the text's NUL.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/presentation/compositor/dib_box.h"
#include "platform/glyphs.h"
#include "platform/testing/fake_glyph_service.h"

namespace {

struct World {
  platform::FakeGlyphService fake;
  platform::ScopedGlyphService installed{&fake};
  TDIBBox box;
  TDIBUnit sheet;
  tagTXTLAYOUT* layout = nullptr;

  World() {
    fake.metrics.tmHeight = 10;
    fake.metrics.tmAscent = 8;
    fake.metrics.tmDescent = 2;
    fake.metrics.tmMaxCharWidth = 8;
    for (uint32_t code : {0x41u, 0x82A0u, 0x8341u, 0x88A0u})
      fake.glyphs[code] = {3, 4, 1, 7, 8, std::vector<uint8_t>(12, 40)};
    box.CreateScreen(64, 32);
    box.BoxFont->Name = "box";
    box.BoxFont->Height = -8;
    box.SetFontCache(16);
    sheet.Create(160, 176, 8);
    std::memset(sheet.Pixels, 1, size_t(sheet.Stride) * size_t(sheet.Height));
    layout = box.NewTextLayout();
    layout->Font->Name = "text";
    layout->Font->Height = -8;
    layout->X = 2, layout->Y = 12, layout->Columns = 6, layout->Rows = 2, layout->CharSpacing = 1;
    box.UpdateLayoutRect(layout);
    box.AttachFontCache(layout, 4);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World w;
  if (size == 0) return 0;
  // The first byte picks the switches; the rest is the text, in a block of its own size.
  const uint8_t mode = data[0];
  std::unique_ptr<char[]> text(new char[size]);
  std::memcpy(text.get(), data + 1, size - 1);
  text[size - 1] = 0;
  w.box.GlyphOutlines = (mode & 1) == 0;
  w.box.GlyphShadow = (mode & 2) != 0;
  w.box.TwoColourGlyphs = (mode & 4) != 0;
  w.layout->RubySheet = (mode & 8) ? &w.sheet : nullptr;
  w.layout->Alignment = (mode >> 4) % 3;
  w.box.BeginText(w.layout, (mode >> 6) - 1, text.get());
  w.box.DrawLayoutText((mode & 16) ? nullptr : w.box.Screen, w.layout);
  w.box.DrawString(nullptr, w.layout, text.get());
  w.fake.requests.clear();
  return 0;
}
