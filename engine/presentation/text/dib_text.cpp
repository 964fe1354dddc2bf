// TDIBBox: a layout's whole text at once, with the inline markup of message text: click and
// page markers, link markers and ruby groups. Texts come from scenario files, so the walk
// tests every byte it takes for the terminating NUL before it reads the next one.
#include <algorithm>

#include "engine/presentation/compositor/dib_box.h"
#include "platform/cp932.h"

namespace {

constexpr int kMaxRuby = 31;
constexpr int32_t kRubyWidth = 10;
constexpr int32_t kRubyHeight = 11;
constexpr int32_t kRubyPitch = 11;
constexpr int32_t kRubyPerRow = 16;

bool ruby_digit(uint8_t b) { return b >= '1' && b <= '9'; }

// The ruby sheet's cell of a full-width letter, hiragana or katakana; -1 for any other code.
int ruby_index(uint32_t code) {
  const uint32_t trail = code & 0xFF;
  if (code >= 0x8260 && code <= 0x82FF) return int((trail + 0xA0) & 0xFF);
  if (code >= 0x8340 && code <= 0x839F) return int(trail + 0x60);
  return -1;
}

}  // namespace

void TDIBBox::DrawLayoutText(TDIBUnit* dst, tagTXTLAYOUT* l) {
  if (l == nullptr) return;
  BeginLayoutDraw(dst, l, 0, 0);  // when it fails, DrawChar draws nothing
  const uint8_t* p = reinterpret_cast<const uint8_t*>(l->Text ? l->Text : "");
  while (*p) {
    const uint8_t b = *p;
    if (platform::is_lead_byte(b)) {
      if (p[1] == 0) break;
      const uint32_t code = uint32_t(b) << 8 | p[1];
      p += 2;
      ++l->Column;
      DrawChar(l, code);
    } else if ((b == '/' && (p[1] == 'c' || p[1] == 'p')) || (b == '[' && p[1] == 'L')) {
      p += 2;
    } else if (b == '<') {
      // "<", the span and count digits, up to 31 ruby characters and ">".
      if (!ruby_digit(p[1]) || !ruby_digit(p[2])) break;
      const int32_t span = p[1] - '0', count = p[2] - '0';
      p += 3;
      uint8_t ruby[kMaxRuby];
      int read = 0;
      bool ended = false;  // the text ended inside the group
      while (read < kMaxRuby) {
        if (*p == 0 || (*p != '>' && p[1] == 0)) {
          ended = true;
          break;
        }
        if (*p == '>') {
          ++p;
          break;
        }
        const int index = ruby_index(uint32_t(p[0]) << 8 | p[1]);
        p += 2;
        if (index < 0) break;  // consumed, not drawn
        ruby[read++] = uint8_t(index);
      }
      if (ended) break;
      // A group that ends before its count has only the characters it holds.
      DrawRuby(l, ruby, span, std::min(count, int32_t(read)));
    } else if (b == ']') {
      ++p;
    } else {
      ++p;
      DrawChar(l, b);
    }
  }
  EndLayoutDraw(l);
}

int32_t TDIBBox::DrawRuby(tagTXTLAYOUT* l, const uint8_t* ruby, int32_t span, int32_t count) {
  // Only while a drawing is open, as for glyphs: afterwards Target may name a unit that is
  // gone.
  if (l == nullptr || !l->SavedFont || span == 0 || l->RubySheet == nullptr) return -1;
  TDIBUnit* t = l->Target ? l->Target : Screen;
  int32_t rx = l->PenX;
  const int32_t ry = l->PenY - kRubyHeight;
  if (PixelAddress(t, rx, ry) == nullptr) return -1;
  if (ruby == nullptr) count = 0;
  count = std::max(count, 0);
  const int32_t width = int32_t(std::min<int64_t>(int64_t(count) * kRubyWidth, t->Width - rx));
  const int32_t height = std::min(kRubyHeight, t->Height - ry);
  if (t == Screen) Screen->AddDirtyBox(rx, ry, width + 1, height + 1);

  const TDIBUnit* sheet = l->RubySheet;
  const bool drawable = sheet->BytesPerPixel == 1 && sheet->Pixels && (t->BytesPerPixel == 3 || t->BytesPerPixel == 4);
  const int32_t bpp = t->BytesPerPixel;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t c = ruby[k];
    const int32_t sx = (c % kRubyPerRow) * kRubyWidth, sy = (c / kRubyPerRow) * kRubyHeight;
    // A sheet too small for the cell has nothing to give for it.
    if (drawable && sx + kRubyWidth <= sheet->Width && sy + kRubyHeight <= sheet->Height) {
      const int32_t cw = std::min(kRubyWidth, t->Width - rx);
      for (int32_t r = 0; r < height; ++r) {
        const uint8_t* s = PixelAddress(sheet, sx, sy + r);
        uint8_t* d = PixelAddress(t, rx, ry + r);
        for (int32_t i = 0; i < cw; ++i, d += bpp) {
          if (s[i] == 0) continue;  // transparent
          const RGBQUAD& pc = sheet->Colors[s[i]];
          d[0] = pc.rgbBlue, d[1] = pc.rgbGreen, d[2] = pc.rgbRed;
        }
      }
    }
    rx += kRubyPitch;
    if (PixelAddress(t, rx, ry) == nullptr) break;
  }
  return 0;
}
