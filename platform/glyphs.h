#pragma once
// The glyph service: fonts named as the game names them (CP932 face names, GDI heights),
// their text metrics, glyph bitmaps by the game's character code and plain text output,
// with the sizes, metrics and 65-level grey bitmaps that GDI gives. The real service sits on
// FreeType and fontconfig; a fake (platform/testing/fake_glyph_service.h) serves hand-made
// bitmaps to exact-pixel tests.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/surface.h"

struct POINT {
  int32_t x;
  int32_t y;
};

// 16.16 fixed-point values (the platform's FIXED: fraction word, then value word).
struct MAT2 {
  int32_t eM11;
  int32_t eM12;
  int32_t eM21;
  int32_t eM22;
};

struct GLYPHMETRICS {
  uint32_t gmBlackBoxX;
  uint32_t gmBlackBoxY;
  POINT gmptGlyphOrigin;  // left of the black box, and its top measured up from the baseline
  int16_t gmCellIncX;
  int16_t gmCellIncY;
};
static_assert(sizeof(GLYPHMETRICS) == 20);

struct TEXTMETRICA {
  int32_t tmHeight;
  int32_t tmAscent;
  int32_t tmDescent;
  int32_t tmInternalLeading;
  int32_t tmExternalLeading;
  int32_t tmAveCharWidth;
  int32_t tmMaxCharWidth;
  int32_t tmWeight;
  int32_t tmOverhang;
  int32_t tmDigitizedAspectX;
  int32_t tmDigitizedAspectY;
  uint8_t tmFirstChar;
  uint8_t tmLastChar;
  uint8_t tmDefaultChar;
  uint8_t tmBreakChar;
  uint8_t tmItalic;
  uint8_t tmUnderlined;
  uint8_t tmStruckOut;
  uint8_t tmPitchAndFamily;
  uint8_t tmCharSet;
};

constexpr uint32_t GGO_BITMAP = 1;        // one bit per pixel, MSB first, rows padded to 4 bytes
constexpr uint32_t GGO_GRAY8_BITMAP = 6;  // one byte per pixel, levels 0..64, rows padded to 4 bytes
constexpr uint32_t GDI_ERROR = 0xFFFFFFFFu;
constexpr uint8_t SHIFTJIS_CHARSET = 128;

namespace platform {

// The identity transformation of glyph requests.
constexpr MAT2 kIdentityMatrix{0x10000, 0, 0, 0x10000};

// Row strides of the two bitmap forms.
inline uint32_t gray8_stride(uint32_t width) { return (width + 3) & ~3u; }
inline uint32_t mono_stride(uint32_t width) { return ((width + 31) / 32) * 4; }

// One realised font: a face at one size.
class GlyphFont {
 public:
  virtual ~GlyphFont() = default;
  virtual TEXTMETRICA TextMetrics() const = 0;
  // GDI's contract: code <= 0xFF is a single byte, else a double-byte code, high byte first.
  // With a null buffer or size 0: the bitmap's byte count (0 for a glyph without ink) and the
  // metrics. Otherwise the bitmap too; GDI_ERROR when size is too small, the format is not
  // one of the two above, or there is no scalable face to render from.
  virtual uint32_t GlyphOutline(uint32_t code, uint32_t format, GLYPHMETRICS& gm, uint32_t size, void* buffer,
                                const MAT2& mat) const = 0;
};

class GlyphService {
 public:
  virtual ~GlyphService() = default;
  // face_name is CP932. height < 0 is the em size in pixels, height > 0 the cell height.
  virtual FontHandle CreateFont(const std::string& face_name, int32_t height) = 0;
};

// FreeType and fontconfig, with the program's own aliases for the game's face names.
GlyphService& freetype_glyph_service();

// The installed service (the FreeType one until another is set); nullptr restores it. The
// caller keeps ownership.
GlyphService& glyph_service();
void set_glyph_service(GlyphService* service);

class ScopedGlyphService {
 public:
  explicit ScopedGlyphService(GlyphService* s) { set_glyph_service(s); }
  ~ScopedGlyphService() { set_glyph_service(nullptr); }
  ScopedGlyphService(const ScopedGlyphService&) = delete;
  ScopedGlyphService& operator=(const ScopedGlyphService&) = delete;
};

// Calls on a drawing surface, with the font selected into it.
// False and zeroed metrics when no font is selected.
bool get_text_metrics(const Surface* dc, TEXTMETRICA* tm);
// GDI_ERROR when no font is selected.
uint32_t get_glyph_outline(const Surface* dc, uint32_t code, uint32_t format, GLYPHMETRICS* gm, uint32_t size,
                           void* buffer, const MAT2* mat);
// Draws n bytes of CP932 text in the surface's text colour, transparently, the top of the
// cell at y (the baseline at y + tmAscent), each character advanced by its cell increment
// plus the surface's character extra. False without a font or pixels.
bool ext_text_out(Surface* dc, int32_t x, int32_t y, const char* text, int32_t n);

}  // namespace platform
