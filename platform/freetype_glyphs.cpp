// The glyph service over FreeType and fontconfig, with GDI's numbers: sizes from the OS/2
// win ascent and descent, metrics rounded as GDI rounds them, and grey bitmaps of exactly 65
// levels, the set points of an 8 × 8 oversampled one-bit rendering counted in each pixel.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BBOX_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/cp932.h"
#include "platform/glyph_levels.h"
#include "platform/glyph_samples.h"
#include "platform/glyphs.h"
#include "platform/log.h"

namespace platform {

namespace {

// Fontconfig knows none of the game's face names and would pick a face without kana.
const char8_t kAliases[] = u8R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <alias binding="same"><family>MS Gothic</family><accept><family>IPAGothic</family></accept></alias>
  <alias binding="same"><family>ＭＳ ゴシック</family><accept><family>IPAGothic</family></accept></alias>
  <alias binding="same"><family>MS PGothic</family><accept><family>IPAPGothic</family></accept></alias>
  <alias binding="same"><family>ＭＳ Ｐゴシック</family><accept><family>IPAPGothic</family></accept></alias>
  <alias binding="same"><family>MS UI Gothic</family><accept><family>IPAPGothic</family></accept></alias>
  <alias binding="same"><family>MS Mincho</family><accept><family>IPAMincho</family></accept></alias>
  <alias binding="same"><family>ＭＳ 明朝</family><accept><family>IPAMincho</family></accept></alias>
  <alias binding="same"><family>MS PMincho</family><accept><family>IPAPMincho</family></accept></alias>
  <alias binding="same"><family>ＭＳ Ｐ明朝</family><accept><family>IPAPMincho</family></accept></alias>
</fontconfig>
)";

constexpr uint32_t kProbeChar = 0x3042;  // あ: a face without it cannot show the game's text

struct FaceFile {
  std::string path;
  int index = 0;
};

bool match_face(const std::string& family_utf8, const char* lang, FaceFile& out) {
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return false;
  // Added as a plain string, not parsed: '-' and ':' in a name are no pattern syntax here.
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family_utf8.c_str()));
  if (lang) FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(lang));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (match == nullptr) return false;
  bool ok = false;
  FcCharSet* charset = nullptr;
  FcChar8* file = nullptr;
  int index = 0;
  if (FcPatternGetCharSet(match, FC_CHARSET, 0, &charset) == FcResultMatch && FcCharSetHasChar(charset, kProbeChar) &&
      FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    out.path = reinterpret_cast<const char*>(file);
    out.index = index;
    ok = true;
  }
  FcPatternDestroy(match);
  return ok;
}

bool looks_serif(const std::string& utf8) {
  std::string lower = utf8;
  for (char& c : lower) c = char(std::tolower(uint8_t(c)));
  return lower.find(reinterpret_cast<const char*>(u8"明朝")) != std::string::npos ||
         lower.find("mincho") != std::string::npos || lower.find("serif") != std::string::npos;
}

int32_t round_div(int64_t num, int64_t den) {
  return int32_t(num >= 0 ? (num + den / 2) / den : -((-num + den / 2) / den));
}

// The bits of n bytes. The default x86-64 target has no popcount instruction, and the
// library's routine for it is many times slower.
uint32_t count_bits_plain(const uint8_t* bytes, size_t n) {
  uint32_t bits = 0;
  for (size_t i = 0; i < n; ++i) bits += uint32_t(__builtin_popcount(bytes[i]));
  return bits;
}
#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("popcnt"))) uint32_t count_bits_popcnt(const uint8_t* bytes, size_t n) {
  uint32_t bits = 0;
  for (size_t i = 0; i < n; ++i) bits += uint32_t(__builtin_popcount(bytes[i]));
  return bits;
}
bool has_popcnt() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("popcnt") != 0;
  }();
  return has;
}
#else
uint32_t count_bits_popcnt(const uint8_t* bytes, size_t n) { return count_bits_plain(bytes, n); }
bool has_popcnt() { return false; }
#endif

// The long way to the levels: FreeType's one-bit rendering of the outline at eight times the
// size, the bits of each pixel's 8 × 8 cell counted (a cell of 8 columns is one byte of a
// row). The outline is scaled in place.
void levels_by_bitmap(FT_Library lib, FT_Outline& outline, uint32_t w, uint32_t h, uint8_t* levels,
                      std::vector<uint8_t>& big, bool hardware) {
  FT_Matrix eight{8 << 16, 0, 0, 8 << 16};
  FT_Outline_Transform(&outline, &eight);
  big.assign(size_t(w) * 8 * h, 0);
  FT_Bitmap bm;
  std::memset(&bm, 0, sizeof bm);
  bm.pixel_mode = FT_PIXEL_MODE_MONO;
  bm.num_grays = 2;
  bm.width = w * 8;
  bm.rows = h * 8;
  bm.pitch = int(w);
  bm.buffer = big.data();
  FT_Outline_Get_Bitmap(lib, &outline, &bm);
  uint8_t column[8];
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      for (uint32_t k = 0; k < 8; ++k) column[k] = big[(size_t(y) * 8 + k) * w + x];
      levels[size_t(y) * w + x] = uint8_t(hardware ? count_bits_popcnt(column, 8) : count_bits_plain(column, 8));
    }
}

class FreeTypeService;

class FreeTypeFont : public GlyphFont {
 public:
  FreeTypeFont(FT_Library lib, FT_Face face, int32_t height) : lib_(lib), face_(face) { Realise(height); }
  ~FreeTypeFont() override {
    if (face_) FT_Done_Face(face_);
  }

  TEXTMETRICA TextMetrics() const override { return metrics_; }

  uint32_t GlyphOutline(uint32_t code, uint32_t format, GLYPHMETRICS& gm, uint32_t size, void* buffer,
                        const MAT2& mat) const override {
    if (face_ == nullptr || !FT_IS_SCALABLE(face_)) return GDI_ERROR;
    if (format != GGO_BITMAP && format != GGO_GRAY8_BITMAP) return GDI_ERROR;
    const Rendered& r = Render(code, mat, format);
    gm = r.gm;
    const uint32_t w = gm.gmBlackBoxX, h = gm.gmBlackBoxY;
    const uint32_t stride = format == GGO_BITMAP ? mono_stride(w) : gray8_stride(w);
    const uint32_t bytes = stride * h;
    if (buffer == nullptr || size == 0 || bytes == 0) return bytes;
    if (size < bytes) return GDI_ERROR;
    auto* out = static_cast<uint8_t*>(buffer);
    if (format == GGO_GRAY8_BITMAP) {
      // Whole rows, and zeros in each row's padding only.
      for (uint32_t y = 0; y < h; ++y) {
        std::memcpy(out + size_t(y) * stride, &r.levels[size_t(y) * w], w);
        std::memset(out + size_t(y) * stride + w, 0, stride - w);
      }
      return bytes;
    }
    std::memset(out, 0, bytes);
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x)
        if (r.bits[y * w + x]) out[y * stride + x / 8] |= uint8_t(0x80 >> (x % 8));
    return bytes;
  }

  // Both ways to the grey levels of one glyph, over the box of its outline.
  bool LevelsBothWays(uint32_t code, glyph_levels::Levels& out) const {
    FT_Outline* outline = Load(code, kIdentityMatrix, nullptr);
    if (outline == nullptr) return false;
    out.width = box_w_, out.height = box_h_;
    out.counted.assign(size_t(box_w_) * box_h_, 0);
    out.drawn.assign(out.counted.size(), 0);
    if (!counter_.Count(*outline, box_w_, box_h_, out.counted.data())) return false;
    levels_by_bitmap(lib_, *outline, box_w_, box_h_, out.drawn.data(), scratch_, has_popcnt());
    return true;
  }

 private:
  // One glyph in one form, one byte per pixel in the tight box of its ink. The last is
  // kept, since a size query is followed by the fetch of the same glyph.
  struct Rendered {
    bool valid = false;
    uint32_t code = 0, format = 0;
    MAT2 mat{};
    GLYPHMETRICS gm{};
    std::vector<uint8_t> levels;  // 0..64
    std::vector<uint8_t> bits;    // 0 or 1, for the one-bit form only
  };

  // The glyph's outline moved into its box (box_w_ × box_h_ pixels from (0, 0)), with its
  // advance in gm and the box's place in x0, y1; null for a glyph without one. Unhinted, so
  // that the oversampled coverage is the outline's own.
  FT_Outline* Load(uint32_t code, const MAT2& mat, GLYPHMETRICS* gm, FT_Pos* x0 = nullptr, FT_Pos* y1 = nullptr) const {
    const uint32_t cp = cp932_char_to_unicode(code);
    const FT_UInt index = cp ? FT_Get_Char_Index(face_, cp) : 0;
    // An unmapped code, or one the face lacks, is a blank glyph.
    if (index == 0 || FT_Load_Glyph(face_, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return nullptr;
    FT_GlyphSlot slot = face_->glyph;
    FT_Vector advance{FT_Pos(slot->linearHoriAdvance >> 10), 0};  // 16.16 to 26.6
    const bool identity = mat.eM11 == 0x10000 && mat.eM22 == 0x10000 && mat.eM12 == 0 && mat.eM21 == 0;
    if (!identity) {
      FT_Matrix m{mat.eM11, mat.eM21, mat.eM12, mat.eM22};
      if (slot->format == FT_GLYPH_FORMAT_OUTLINE) FT_Outline_Transform(&slot->outline, &m);
      FT_Vector_Transform(&advance, &m);
    }
    if (gm) {
      gm->gmCellIncX = int16_t((advance.x + 32) >> 6);
      gm->gmCellIncY = int16_t((advance.y + 32) >> 6);
    }
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_contours <= 0) return nullptr;
    FT_BBox box;
    FT_Outline_Get_BBox(&slot->outline, &box);
    const FT_Pos bx0 = box.xMin >> 6, by0 = box.yMin >> 6;
    const FT_Pos bx1 = (box.xMax + 63) >> 6, by1 = (box.yMax + 63) >> 6;
    if (bx1 <= bx0 || by1 <= by0 || bx1 - bx0 > 4096 || by1 - by0 > 4096) return nullptr;
    box_w_ = uint32_t(bx1 - bx0), box_h_ = uint32_t(by1 - by0);
    if (x0) *x0 = bx0;
    if (y1) *y1 = by1;
    FT_Outline_Translate(&slot->outline, -bx0 * 64, -by0 * 64);
    return &slot->outline;
  }

  const Rendered& Render(uint32_t code, const MAT2& mat, uint32_t format) const {
    Rendered& r = last_;
    if (r.valid && r.code == code && r.format == format && std::memcmp(&r.mat, &mat, sizeof mat) == 0) return r;
    r.valid = true;
    r.code = code;
    r.format = format;
    r.mat = mat;
    r.gm = GLYPHMETRICS{};
    r.levels.clear();
    r.bits.clear();
    FT_Pos x0 = 0, y1 = 0;
    FT_Outline* outline = Load(code, mat, &r.gm, &x0, &y1);
    if (outline == nullptr) return r;
    const uint32_t w = box_w_, h = box_h_;

    std::vector<uint8_t>& bits = bits_;
    bits.clear();
    if (format == GGO_BITMAP) {
      // The one-bit form: the outline's own scan conversion, with dropout control.
      FT_Bitmap bm;
      std::memset(&bm, 0, sizeof bm);
      bm.pixel_mode = FT_PIXEL_MODE_MONO;
      bm.num_grays = 2;
      const uint32_t mono_pitch = (w + 7) / 8;
      scratch_.assign(size_t(mono_pitch) * h, 0);
      bm.width = w;
      bm.rows = h;
      bm.pitch = int(mono_pitch);
      bm.buffer = scratch_.data();
      FT_Outline_Get_Bitmap(lib_, outline, &bm);
      bits.resize(size_t(w) * h);
      for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) bits[y * w + x] = (scratch_[y * mono_pitch + x / 8] >> (7 - x % 8)) & 1;
    }
    // GDI's grey levels: the count of each pixel's 8 × 8 sample points inside the outline.
    std::vector<uint8_t>& levels = levels_;
    levels.resize(size_t(w) * h);
    if (!counter_.Count(*outline, w, h, levels.data()))
      levels_by_bitmap(lib_, *outline, w, h, levels.data(), scratch_, has_popcnt());

    // The black box is the box of the ink, as GDI reports it (the one-bit form's ink
    // counts for that form).
    uint32_t left = w, right = 0, top = h, bottom = 0;
    for (uint32_t y = 0; y < h; ++y) {
      auto inked = [&](uint32_t x) { return levels[y * w + x] || (!bits.empty() && bits[y * w + x]); };
      // Each row is searched from both ends for its first and last ink.
      uint32_t first = 0;
      while (first < w && !inked(first)) ++first;
      if (first == w) continue;
      uint32_t last = w - 1;
      while (!inked(last)) --last;
      left = std::min(left, first), right = std::max(right, last + 1);
      top = std::min(top, y), bottom = y + 1;
    }
    if (right <= left) return r;
    const uint32_t tw = right - left, th = bottom - top;
    r.levels.resize(size_t(tw) * th);
    if (!bits.empty()) r.bits.resize(size_t(tw) * th);
    for (uint32_t y = 0; y < th; ++y) {
      std::memcpy(&r.levels[size_t(y) * tw], &levels[size_t(y + top) * w + left], tw);
      if (!bits.empty()) std::memcpy(&r.bits[size_t(y) * tw], &bits[size_t(y + top) * w + left], tw);
    }
    r.gm.gmBlackBoxX = tw;
    r.gm.gmBlackBoxY = th;
    r.gm.gmptGlyphOrigin = POINT{int32_t(x0 + left), int32_t(y1 - top)};
    return r;
  }

  void Realise(int32_t height) {
    const TT_OS2* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
    const TT_HoriHeader* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face_, FT_SFNT_HHEA));
    const int64_t upem = face_->units_per_EM ? face_->units_per_EM : 1000;
    int64_t win_ascent = os2 ? os2->usWinAscent : face_->ascender;
    int64_t win_descent = os2 ? os2->usWinDescent : -face_->descender;
    if (win_ascent + win_descent <= 0) {
      win_ascent = upem * 8 / 10;
      win_descent = upem - win_ascent;
    }
    const int64_t cell_units = win_ascent + win_descent;
    TEXTMETRICA& tm = metrics_;
    tm = TEXTMETRICA{};
    int32_t em;
    if (height > 0) {
      // The cell is the height: the outlines scale by height / (win ascent + descent), and
      // the em is what that makes of the units per em.
      FT_Set_Char_Size(face_, 0, FT_F26Dot6(int64_t(height) * upem * 64 / cell_units), 72, 72);
      em = std::max(1, round_div(int64_t(height) * upem, cell_units));
      tm.tmAscent = round_div(win_ascent * height, cell_units);
      tm.tmDescent = height - tm.tmAscent;
    } else {
      // A negative height is the em; 0 asks for the platform's default size.
      em = height < 0 ? -height : 12;
      FT_Set_Pixel_Sizes(face_, 0, FT_UInt(em));
      tm.tmAscent = round_div(win_ascent * em, upem);
      tm.tmDescent = round_div(win_descent * em, upem);
    }
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    tm.tmInternalLeading = tm.tmHeight - em;
    if (hhea) {
      int64_t gap = int64_t(hhea->Line_Gap) - (cell_units - (hhea->Ascender - hhea->Descender));
      tm.tmExternalLeading = round_div(std::max<int64_t>(0, gap) * em, upem);
    }
    tm.tmAveCharWidth = os2 ? round_div(int64_t(os2->xAvgCharWidth) * em, upem) : em / 2;
    // The ideographic space rather than the widest advance, so that a fixed-pitch layout's
    // grid is the em: some faces have a single glyph wider than the em.
    tm.tmMaxCharWidth = em;
    FT_UInt ideographic = FT_Get_Char_Index(face_, 0x3000);
    if (ideographic && FT_Load_Glyph(face_, ideographic, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0)
      tm.tmMaxCharWidth = int32_t((face_->glyph->linearHoriAdvance + 0x8000) >> 16);
    else if (hhea)
      tm.tmMaxCharWidth = round_div(int64_t(hhea->advance_Width_Max) * em, upem);
    tm.tmWeight = os2 ? os2->usWeightClass : 400;
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFF;
    tm.tmDefaultChar = 0x1F;
    tm.tmBreakChar = 0x20;
    tm.tmItalic = (face_->style_flags & FT_STYLE_FLAG_ITALIC) ? 1 : 0;
    // Bit 0 set means variable pitch; vector and TrueType bits follow.
    tm.tmPitchAndFamily = uint8_t((FT_IS_FIXED_WIDTH(face_) ? 0 : 1) | 0x02 | 0x04);
    tm.tmCharSet = SHIFTJIS_CHARSET;
  }

  FT_Library lib_;
  FT_Face face_;
  TEXTMETRICA metrics_{};
  mutable Rendered last_;
  mutable uint32_t box_w_ = 0, box_h_ = 0;
  mutable SampleCounter counter_;
  mutable std::vector<uint8_t> levels_, bits_, scratch_;
};

// A font for which no face could be found: metrics of nothing and no outlines, as GDI has
// for a font without a scalable face.
class MissingFont : public GlyphFont {
 public:
  explicit MissingFont(int32_t height) {
    int32_t em = height < 0 ? -height : height > 0 ? height : 12;
    metrics_.tmHeight = em;
    metrics_.tmAscent = em - em / 5;
    metrics_.tmDescent = em / 5;
    metrics_.tmMaxCharWidth = em;
    metrics_.tmAveCharWidth = em / 2;
    metrics_.tmWeight = 400;
    metrics_.tmCharSet = SHIFTJIS_CHARSET;
  }
  TEXTMETRICA TextMetrics() const override { return metrics_; }
  uint32_t GlyphOutline(uint32_t, uint32_t, GLYPHMETRICS& gm, uint32_t, void*, const MAT2&) const override {
    gm = GLYPHMETRICS{};
    return GDI_ERROR;
  }

 private:
  TEXTMETRICA metrics_{};
};

class FreeTypeService : public GlyphService {
 public:
  FontHandle CreateFont(const std::string& face_name, int32_t height) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!Init()) return std::make_shared<MissingFont>(height);
    FaceFile file;
    if (!Find(face_name, file)) return std::make_shared<MissingFont>(height);
    FT_Face face = nullptr;
    if (FT_New_Face(lib_, file.path.c_str(), file.index, &face) != 0) {
      log_line("glyphs: cannot open " + file.path);
      return std::make_shared<MissingFont>(height);
    }
    return std::make_shared<FreeTypeFont>(lib_, face, height);
  }

 private:
  bool Init() {
    if (tried_) return lib_ != nullptr;
    tried_ = true;
    if (FT_Init_FreeType(&lib_) != 0) {
      lib_ = nullptr;
      log_line("glyphs: FreeType does not start");
      return false;
    }
    if (FcInit() && !FcConfigParseAndLoadFromMemory(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(kAliases),
                                                    FcTrue))
      log_line("glyphs: the face aliases do not load");
    return true;
  }

  bool Find(const std::string& face_name, FaceFile& out) {
    auto it = found_.find(face_name);
    if (it != found_.end()) {
      out = it->second;
      return !out.path.empty();
    }
    std::string utf8 = cp932_to_utf8(face_name);
    bool ok = match_face(utf8, nullptr, out);
    // A face without kana: a Japanese face of the same kind, then of the other.
    if (!ok && looks_serif(utf8)) ok = match_face("serif", "ja", out) || match_face("sans-serif", "ja", out);
    if (!ok) ok = match_face("sans-serif", "ja", out) || match_face("serif", "ja", out);
    if (!ok) {
      out = FaceFile{};
      log_line("glyphs: no Japanese face for " + utf8);
    }
    found_[face_name] = out;
    return ok;
  }

  std::mutex mutex_;
  bool tried_ = false;
  FT_Library lib_ = nullptr;
  std::map<std::string, FaceFile> found_;
};

}  // namespace

GlyphService& freetype_glyph_service() {
  static FreeTypeService service;
  return service;
}

namespace glyph_levels {

bool render_both_ways(const std::string& face_name, int32_t height, uint32_t code, Levels& out) {
  FontHandle font = freetype_glyph_service().CreateFont(face_name, height);
  const auto* ft = dynamic_cast<const FreeTypeFont*>(font.get());
  return ft && ft->LevelsBothWays(code, out);
}

uint32_t count_bits(const uint8_t* bytes, size_t n, bool hardware) {
  return hardware && has_popcnt() ? count_bits_popcnt(bytes, n) : count_bits_plain(bytes, n);
}

bool hardware_popcount() { return has_popcnt(); }

}  // namespace glyph_levels

}  // namespace platform
