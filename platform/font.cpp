/*
 * Realises fonts lazily: Handle compares the public fields with those last used, since callers may
 * assign them directly.
 */
#include "platform/font.h"

platform::FontHandle TFont::Handle() {
  platform::GlyphService* service = &platform::glyph_service();
  if (!handle_ || handle_name_ != Name || handle_height_ != Height || handle_service_ != service) {
    handle_ = service->CreateFont(Name, Height);
    handle_name_ = Name;
    handle_height_ = Height;
    handle_service_ = service;
  }
  return handle_;
}
