#pragma once
// TFont: a font by face name and height, as the program's objects hold one. Its handle is
// the glyph service's font for the current name and height, realised when first asked for
// and again after either changes.
#include <cstdint>
#include <string>

#include "platform/glyphs.h"

class TFont {
 public:
  TFont() = default;
  TFont(const TFont& other) : Name(other.Name), Height(other.Height) {}
  TFont& operator=(const TFont& other) {
    Assign(other);
    return *this;
  }

  std::string Name = "MS Sans Serif";  // CP932 face name
  int32_t Height = -11;                // < 0: em size in pixels; > 0: cell height

  void Assign(const TFont& other) {
    Name = other.Name;
    Height = other.Height;
  }
  // The realised font, made anew when the name, the height or the installed service changed.
  platform::FontHandle Handle();
  TEXTMETRICA Metrics() { return Handle()->TextMetrics(); }

 private:
  platform::FontHandle handle_;
  std::string handle_name_;
  int32_t handle_height_ = 0;
  platform::GlyphService* handle_service_ = nullptr;
};
