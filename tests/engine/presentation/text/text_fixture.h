#pragma once
// A compositor with a small screen and a fake glyph service, for exact-pixel tests of text.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/presentation/compositor/dib_box.h"
#include "platform/glyphs.h"
#include "platform/testing/fake_glyph_service.h"

namespace text_testing {

// A NUL-terminated copy of bytes in a block of exactly that size, so that a read past the
// NUL is a read out of bounds.
class ExactText {
 public:
  explicit ExactText(const std::string& bytes) : data_(new char[bytes.size() + 1]) {
    std::memcpy(data_.get(), bytes.data(), bytes.size());
    data_[bytes.size()] = 0;
  }
  const char* c_str() const { return data_.get(); }

 private:
  std::unique_ptr<char[]> data_;
};

struct TextFixture {
  platform::FakeGlyphService fake;
  platform::ScopedGlyphService installed{&fake};
  std::unique_ptr<TDIBBox> box = std::make_unique<TDIBBox>();

  // Metrics of every font: cell 10 high, descent 2, widest character 8.
  explicit TextFixture(int width = 40, int height = 24) {
    fake.metrics.tmHeight = 10;
    fake.metrics.tmAscent = 8;
    fake.metrics.tmDescent = 2;
    fake.metrics.tmMaxCharWidth = 8;
    box->CreateScreen(width, height);
    box->BoxFont->Name = "box face";
    box->BoxFont->Height = -8;
    box->SetFontCache(64);
    box->GlyphOutlines = true;
  }

  // A frameless 8-pixel layout at (4, 4): 10 columns, 3 rows, character spacing 1.
  tagTXTLAYOUT* Layout(const char* face = "text face", bool cached = true) {
    tagTXTLAYOUT* l = box->NewTextLayout();
    l->Name = face;
    l->Font->Name = face;
    l->Font->Height = -8;
    l->X = l->Y = 4;
    l->Columns = 10;
    l->Rows = 3;
    l->CharSpacing = 1;
    l->LineSpacing = 2;
    l->ShadowColor = 14;
    l->OutlineColor = 8;
    box->UpdateLayoutRect(l);
    if (cached) box->AttachFontCache(l, 64);
    return l;
  }

  void Glyph(uint32_t code, int w, int h, int origin_x, int origin_y, int advance, std::vector<uint8_t> levels) {
    fake.glyphs[code] = {w, h, origin_x, origin_y, advance, std::move(levels)};
  }

  // Size queries made for code since the fixture began (one per character rendered).
  std::vector<uint32_t> Queried() const {
    std::vector<uint32_t> codes;
    for (const auto& r : fake.requests)
      if (!r.with_buffer) codes.push_back(r.code);
    return codes;
  }
};

inline const uint8_t* Pixel(const TDIBUnit* u, int x, int y) { return TDIBBox::PixelAddress(u, x, y); }

}  // namespace text_testing
