// TDIBBox: text layouts, their rectangles and glyph caches, and the pen model of a text
// (where it starts, how a drawing opens and closes, lines, columns).
#include <algorithm>

#include "engine/presentation/compositor/dib_box.h"

namespace {

bool same_font(const TFont& a, const TFont& b) { return a.Name == b.Name && a.Height == b.Height; }

}  // namespace

// ---- Layouts --------------------------------------------------------------------------

tagTXTLAYOUT* TDIBBox::NewTextLayout() {
  auto layout = std::make_unique<tagTXTLAYOUT>();
  layout->Index = int16_t(Layouts.size());
  Layouts.push_back(std::move(layout));
  tagTXTLAYOUT* l = Layouts.back().get();
  UpdateLayoutRect(l);
  return l;
}

void TDIBBox::UpdateLayoutRect(tagTXTLAYOUT* l) {
  if (l == nullptr) return;
  platform::Surface measure;
  platform::Surface* dc = Screen && Screen->DC ? Screen->DC : &measure;
  platform::FontHandle previous = dc->SelectObject(l->Font->Handle());
  TEXTMETRICA tm{};
  platform::get_text_metrics(dc, &tm);
  dc->SelectObject(previous);
  l->Descent = tm.tmDescent;
  l->MaxCharWidth = tm.tmMaxCharWidth;
  l->CharHeight = tm.tmHeight;

  const int32_t size = l->PixelSize();
  int32_t left, top, right, bottom;
  if (l->WindowImage) {
    // One character spacing wider and one line spacing taller than a frameless area.
    left = std::min(ScreenWidth, l->ImageX + l->X);
    top = std::min(ScreenHeight, l->ImageY + l->Y);
    right = std::max(0, left + l->Columns * (l->CharSpacing + size) + l->CharSpacing);
    bottom = std::max(0, top + l->Rows * (l->LineSpacing + size) + l->LineSpacing + l->Descent + 4);
  } else {
    left = std::min(ScreenWidth, l->X);
    top = std::min(ScreenHeight, l->Y);
    right = std::max(0, l->X + l->Columns * (l->CharSpacing + size));
    bottom = std::max(0, l->Y + l->Rows * (l->LineSpacing + size) + l->Descent + 4);
  }
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, ScreenWidth);
  bottom = std::min(bottom, ScreenHeight);
  if (l->RubySheet) top -= 12;  // room for ruby above the first line
  l->TextRect = TRect{left, top, right, bottom};
}

tagTXTLAYOUT* TDIBBox::GetTextLayout(int32_t index) const {
  if (index < 0 || index >= GetTextLayoutCount()) return nullptr;
  return Layouts[size_t(index)].get();
}

tagTXTLAYOUT* TDIBBox::FindTextLayout(const std::string& name) const {
  for (const auto& l : Layouts)
    if (l->Name == name) return l.get();
  return nullptr;
}

void TDIBBox::SelectLayout(tagTXTLAYOUT* layout) {
  CurrentLayout = layout;
  CurrentLayoutIndex = -1;
  for (size_t i = 0; i < Layouts.size(); ++i)
    if (Layouts[i].get() == layout) CurrentLayoutIndex = int32_t(i);
}

void TDIBBox::ClearTextLayouts() {
  Layouts.clear();  // each layout deletes its font, composed window and owned cache
  CurrentLayout = &DefaultLayout;
  CurrentLayoutIndex = -1;
}

// ---- Glyph caches ---------------------------------------------------------------------

namespace {

// Drops a layout's cache. One that the layout owns and others share passes to the first of
// them, so that no layout is left pointing at a deleted cache.
void release_cache(std::vector<std::unique_ptr<tagTXTLAYOUT>>& layouts, tagTXTLAYOUT* l) {
  if (l->OwnsCache && l->Cache) {
    tagTXTLAYOUT* heir = nullptr;
    for (const auto& other : layouts)
      if (other.get() != l && other->Cache == l->Cache) {
        heir = other.get();
        break;
      }
    if (heir)
      heir->OwnsCache = true;
    else
      delete l->Cache;
  }
  l->Cache = nullptr;
  l->OwnsCache = false;
}

}  // namespace

void TDIBBox::SetFontCache(int32_t capacity) {
  TFontCash* old = FontCache.get();
  std::vector<tagTXTLAYOUT*> orphans;  // layouts that shared the cache being replaced
  if (old)
    for (const auto& l : Layouts)
      if (l->Cache == old) {
        l->Cache = nullptr;
        orphans.push_back(l.get());
      }
  FontCache = std::make_unique<TFontCash>(Screen ? Screen->DC : nullptr);
  FontCache->SetFont(BoxFont.get());
  FontCache->SetCapacity(capacity);
  for (const auto& l : Layouts)
    if (same_font(*l->Font, *BoxFont) && l->Cache != FontCache.get()) {
      release_cache(Layouts, l.get());
      l->Cache = FontCache.get();
    }
  // A layout that no longer matches the box font must not keep the deleted cache: it shares
  // the cache of another layout of its font, or gets one of its own.
  for (tagTXTLAYOUT* l : orphans) {
    if (l->Cache) continue;
    for (const auto& other : Layouts)
      if (other.get() != l && other->Cache && same_font(*other->Font, *l->Font)) {
        l->Cache = other->Cache;
        break;
      }
    if (l->Cache == nullptr) GiveOwnCache(l, capacity);
  }
}

void TDIBBox::AttachFontCache(tagTXTLAYOUT* l, int32_t capacity) {
  if (l == nullptr) return;
  TFontCash* shared = nullptr;
  bool found = false;
  if (FontCache && same_font(*l->Font, *FontCache->Font)) {
    shared = FontCache.get();
    found = true;
  } else {
    for (const auto& other : Layouts)
      if (other.get() != l && same_font(*other->Font, *l->Font)) {
        shared = other->Cache;  // which may be null: that layout then draws uncached
        found = true;
        break;
      }
  }
  if (found) {
    if (shared == l->Cache && shared != nullptr) return;  // already the one it has
    release_cache(Layouts, l);
    l->Cache = shared;
    return;
  }
  release_cache(Layouts, l);
  GiveOwnCache(l, capacity);
}

void TDIBBox::GiveOwnCache(tagTXTLAYOUT* l, int32_t capacity) {
  auto cache = std::make_unique<TFontCash>(Screen ? Screen->DC : nullptr);
  cache->SetFont(l->Font.get());
  cache->SetCapacity(capacity);
  l->Cache = cache.release();
  l->OwnsCache = true;
}

// Every cache is emptied, not only the compositor's: the layouts' fonts may have been
// renamed, and a layout's own cache would otherwise keep drawing the old face.
void TDIBBox::ClearFontCache() {
  if (FontCache) FontCache->ClearIndex();
  for (const auto& l : Layouts)
    if (l->OwnsCache && l->Cache) l->Cache->ClearIndex();
}

// ---- Text flow ------------------------------------------------------------------------

void TDIBBox::BeginText(tagTXTLAYOUT* l, int32_t line, const char* text) {
  if (l == nullptr) return;
  int32_t bx = l->X, by = l->Y;
  if (l->WindowImage && !l->ComposedWindow) {
    bx += l->ImageX;
    by += l->ImageY;
  }
  l->LineStartX = bx;
  if (line < 0) line = 0;
  if (line >= l->Rows) line = l->Rows - 1;
  l->Line = line;
  const int32_t size = l->PixelSize();
  l->PenY = by + line * (l->LineSpacing + size);
  l->Column = 0;
  l->CharCount = CountDoubleByte(text);
  l->Text = text;
  l->TextColor = 15;
  const int32_t pitch = l->CharSpacing + size;
  switch (l->Alignment) {
    case 1: l->PenX = bx + (l->Columns - l->CharCount) * pitch; break;
    case 2: l->PenX = bx + (l->Columns * pitch - l->CharCount * pitch) / 2; break;
    default: l->PenX = bx; break;
  }
}

bool TDIBBox::BeginLayoutDraw(TDIBUnit* dst, tagTXTLAYOUT* l, int32_t dx, int32_t dy) {
  if (Screen == nullptr || l == nullptr) return false;
  dst = Resolve(dst);
  l->PenX += dx;
  l->PenY += dy;
  if (PixelAddress(dst, l->PenX, l->PenY) == nullptr) return false;
  l->Target = dst;
  platform::Surface* dc = Screen->DC;
  l->SavedFont = dc ? dc->SelectObject(l->Font->Handle()) : platform::FontHandle();
  // Text output is always transparent here; only the character spacing is the layout's.
  if (!GlyphOutlines && dc) dc->SetTextCharacterExtra(l->CharSpacing);
  return true;
}

void TDIBBox::EndLayoutDraw(tagTXTLAYOUT* l) {
  if (l == nullptr || !l->SavedFont) return;
  if (Screen && Screen->DC) Screen->DC->SelectObject(*l->SavedFont);
  l->SavedFont.reset();
}

void TDIBBox::NewLine(tagTXTLAYOUT* l) {
  if (l == nullptr) return;
  ++l->Line;
  l->Column = 0;
  l->PenX = l->LineStartX;
  l->PenY += l->LineSpacing + l->PixelSize();
}

int32_t TDIBBox::ColumnX(tagTXTLAYOUT* l, int32_t column) {
  if (l == nullptr) return 0;
  return l->X + (l->WindowImage ? l->ImageX : 0) + column * (l->MaxCharWidth + l->CharSpacing);
}

int32_t TDIBBox::LineY(tagTXTLAYOUT* l, int32_t line) {
  if (l == nullptr) return 0;
  return l->Y + (l->WindowImage ? l->ImageY : 0) + line * (l->CharHeight + l->LineSpacing);
}
