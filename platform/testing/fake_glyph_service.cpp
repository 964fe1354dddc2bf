/*
 * Serves hand-written glyphs as fonts and records what is asked of them. CreateFont logs the face
 * and height and returns a font that keeps a reference to the service, so the service must outlive
 * its fonts. Each font looks up metrics and glyphs at the time of the call, so a test may change
 * them after the font is made. Outline requests are logged before they are answered, failed ones
 * included.
 */
#include "platform/testing/fake_glyph_service.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

class FakeFont : public GlyphFont {
 public:
  FakeFont(FakeGlyphService& service, std::string face, int32_t height)
      : service_(service), face_(std::move(face)), height_(height) {}
  ~FakeFont() override {
    if (service_.on_release) service_.on_release(face_);
  }

  TEXTMETRICA TextMetrics() const override {
    auto it = service_.face_metrics.find(face_);
    return it != service_.face_metrics.end() ? it->second : service_.metrics;
  }

  uint32_t GlyphOutline(uint32_t code, uint32_t format, GLYPHMETRICS& gm, uint32_t size, void* buffer,
                        const MAT2&) const override {
    // A null buffer or a zero size makes this a size query, which Renders does not count.
    bool with_buffer = buffer != nullptr && size != 0;
    service_.requests.push_back({face_, height_, code, format, with_buffer});
    if (service_.failing.count(code) || (format != GGO_BITMAP && format != GGO_GRAY8_BITMAP)) return GDI_ERROR;
    gm = GLYPHMETRICS{};
    auto face = service_.face_glyphs.find(face_);
    // A face with its own map uses that map alone: a code missing there does not fall back to the
    // shared glyphs.
    const std::map<uint32_t, FakeGlyphService::Glyph>& glyphs =
        face != service_.face_glyphs.end() ? face->second : service_.glyphs;
    auto it = glyphs.find(code);
    // No entry means zero bytes and zeroed metrics, so the advance is 0 too.
    if (it == glyphs.end()) return 0;
    const FakeGlyphService::Glyph& g = it->second;
    gm.gmBlackBoxX = uint32_t(g.width);
    gm.gmBlackBoxY = uint32_t(g.height);
    gm.gmptGlyphOrigin = POINT{g.origin_x, g.origin_y};
    gm.gmCellIncX = int16_t(g.advance);
    uint32_t stride = format == GGO_BITMAP ? mono_stride(gm.gmBlackBoxX) : gray8_stride(gm.gmBlackBoxX);
    uint32_t bytes = stride * gm.gmBlackBoxY;
    // The metrics are filled in by now, so a size query delivers them along with the byte count.
    if (!with_buffer) return bytes;
    if (size < bytes) return GDI_ERROR;
    auto* out = static_cast<uint8_t*>(buffer);
    // Clears the row padding, and the mono branch below needs it because it only sets bits.
    std::memset(out, 0, bytes);
    for (int y = 0; y < g.height; ++y)
      for (int x = 0; x < g.width; ++x) {
        // levels has no padding, so it must hold width × height entries; the output rows are
        // stride bytes apart.
        uint8_t level = g.levels[size_t(y) * size_t(g.width) + size_t(x)];
        // Gray output keeps the level 0..64. Mono output inks from half coverage, 32, leftmost
        // pixel in the top bit: x = 10 sets bit 0x20 of byte 1.
        if (format == GGO_GRAY8_BITMAP)
          out[y * stride + x] = level;
        else if (level >= 32)
          out[y * stride + x / 8] |= uint8_t(0x80 >> (x % 8));
      }
    return bytes;
  }

 private:
  FakeGlyphService& service_;
  std::string face_;
  int32_t height_;
};

}  // namespace

FakeGlyphService::FakeGlyphService() {
  metrics.tmHeight = 26;
  metrics.tmAscent = 21;
  metrics.tmDescent = 5;
  metrics.tmInternalLeading = 2;
  metrics.tmAveCharWidth = 12;
  metrics.tmMaxCharWidth = 24;
  metrics.tmWeight = 400;
  metrics.tmCharSet = SHIFTJIS_CHARSET;
}

FontHandle FakeGlyphService::CreateFont(const std::string& face_name, int32_t height) {
  created.emplace_back(face_name, height);
  return std::make_shared<FakeFont>(*this, face_name, height);
}

int FakeGlyphService::Renders(uint32_t code) const {
  return int(std::count_if(requests.begin(), requests.end(),
                           [&](const Request& r) { return r.code == code && r.with_buffer; }));
}

}  // namespace platform
