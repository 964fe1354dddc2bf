#pragma once
// A glyph service for exact-pixel tests.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/glyphs.h"

namespace platform {

// Fonts whose glyphs are given by hand. Codes without an entry have no ink.
class FakeGlyphService : public GlyphService {
 public:
  struct Glyph {
    int width = 0;
    int height = 0;
    int origin_x = 0;
    int origin_y = 0;  // top of the box, up from the baseline
    int advance = 0;
    std::vector<uint8_t> levels;  // width × height coverages 0..64, rows top-down
  };
  struct Request {
    std::string face;
    int32_t height;
    uint32_t code;
    uint32_t format;
    bool with_buffer;
  };

  TEXTMETRICA metrics{};        // of every font
  std::map<uint32_t, Glyph> glyphs;
  // Faces of their own: a font of a face listed here takes its metrics, or its glyphs, from
  // these instead.
  std::map<std::string, TEXTMETRICA> face_metrics;
  std::map<std::string, std::map<uint32_t, Glyph>> face_glyphs;
  std::set<uint32_t> failing;   // codes whose requests return GDI_ERROR
  std::vector<Request> requests;
  std::vector<std::pair<std::string, int32_t>> created;
  // Called with the face name as each font made here is destroyed.
  std::function<void(const std::string& face)> on_release;

  FakeGlyphService();
  FontHandle CreateFont(const std::string& face_name, int32_t height) override;
  // Outline requests for code made with a buffer (renders).
  int Renders(uint32_t code) const;
};

}  // namespace platform
