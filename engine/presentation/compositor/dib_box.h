#pragma once
// TDIBBox: the one screen compositor. It owns the screen unit that everything is composed
// into, the tables that the blits, blends and glyph routines share, the registries of image
// units and working layers, and it presents the changed part of the screen to a drawing
// target. A null unit argument means the screen unit unless an operation says otherwise.
//
// The header is laid out by family; each family's operations live in their own source, in
// the folder of engine/presentation/ that holds the family:
//   compositor/dib_box.cpp     construction, screen, presentation, layers, image units
//   compositor/dib_blit.cpp    clipping and the blit primitives
//   compositor/dib_trans.cpp   transition primitives
//   compositor/dib_pen.cpp     the pen, the brush and rounded frames
//   compositor/dib_ddraw.cpp   presentation through the window's target
//   compositor/dib_movie.cpp   movie playback
//   text/dib_layout.cpp        text layouts and the text flow
//   text/dib_text.cpp          a layout's text with markup
//   text/dib_glyph.cpp         glyph drawing
//   sprite/dib_bal.cpp         the sprite-file registry
//   sprite/dib_cell.cpp        sprite cells and patterns
//   sprite/dib_anim.cpp        sprite animations
//   imageset/dib_mbf.cpp       the image-set registry
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/presentation/compositor/blit_rows.h"
#include "engine/presentation/image/dib_unit.h"
#include "engine/presentation/text/font_cash.h"
#include "engine/presentation/imageset/mbf.h"
#include "engine/presentation/image/rect.h"
#include "engine/presentation/compositor/round_rect.h"
#include "engine/presentation/text/txt_layout.h"
#include "platform/draw_target.h"
#include "platform/font.h"
#include "platform/glyphs.h"
#include "platform/movie_stream.h"
#include "platform/presenter.h"

class TBal;
class SOANM;

class TDIBBox {
 public:
  TDIBBox();
  ~TDIBBox();
  TDIBBox(const TDIBBox&) = delete;
  TDIBBox& operator=(const TDIBBox&) = delete;

  // ---- Screen and layers --------------------------------------------------------------
  int32_t ScreenWidth = 0;
  int32_t ScreenHeight = 0;
  std::vector<std::unique_ptr<TDIBUnit>> Layers;

  // ---- Glyph rendering state ----------------------------------------------------------
  static constexpr size_t kGlyphBufferSize = 4096;
  MAT2 GlyphMatrix{};         // identity, passed to every glyph-outline request
  uint8_t* GlyphBits = nullptr;  // the glyph bitmap being drawn
  std::unique_ptr<uint8_t[]> GlyphBuffer;  // kGlyphBufferSize bytes for uncached glyphs
  TRect CellClip;             // inclusive: the sprite cell drawn last

  // ---- Glyph tables -------------------------------------------------------------------
  uint8_t GreyGamma[65] = {};   // grey glyph level → blend weight
  uint32_t ColorRefs[16] = {};  // ColorTable as colour values: red | green << 8 | blue << 16

  // ---- Registries and switches --------------------------------------------------------
  std::vector<std::unique_ptr<TDIBUnit>> ImageUnits;  // names stored upper-cased
  bool GlyphOutlines = false;
  bool GlyphShadow = true;
  bool TwoColourGlyphs = false;
  bool ScreenCreated = false;

  // ---- Presentation -------------------------------------------------------------------
  bool DirectMode = true;     // never changed
  bool NeedsPresent = false;  // nothing sets it
  std::string LastError;
  platform::DrawTarget* TargetDC = nullptr;

  // ---- Presentation through the window's target (dib_ddraw.cpp) -----------------------
  // Exists only while a movie plays.
  platform::PresentWindow* Window = nullptr;
  std::unique_ptr<platform::Presenter> DirectDraw;
  std::unique_ptr<platform::PresentSurface> PrimarySurface;
  std::unique_ptr<platform::PresentSurface> OffscreenSurface;
  std::unique_ptr<platform::PresentClipper> Clipper;
  bool DirectDrawReady = false;
  platform::Rect DestRect;
  platform::Rect OffscreenRect;

  // ---- Movie playback (dib_movie.cpp) -------------------------------------------------
  std::unique_ptr<platform::MovieStream> MultiMediaStream;
  platform::PresentSurface* SampleSurface = nullptr;  // the stream's
  platform::Rect SampleRect;
  bool MoviePlaying = false;
  bool MovieOpen = false;

  // ---- Switches and units -------------------------------------------------------------
  bool UseMMX = false;
  TDIBUnit* Screen = nullptr;      // owned
  TDIBUnit* EraseBack = nullptr;   // not owned
  TDIBUnit* EraseBack2 = nullptr;  // not owned
  std::unique_ptr<TFont> BoxFont;

  // ---- Blend and colour tables --------------------------------------------------------
  BlendTableRows BlendTable;
  RGBQUAD ColorTable[16] = {};
  TRect SizeOverride;  // while SizeOverrideOn, its right and bottom clip the screen
  bool SizeOverrideOn = false;
  int32_t CurrentColor = 15;
  int32_t OutlineColor = 0;
  std::unique_ptr<TFontCash> FontCache;

  // ---- Sprite files -------------------------------------------------------------------
  // Each holds the registry's reference (its first); the destructor releases them.
  std::vector<TBal*> BalList;

  // ---- Image sets ---------------------------------------------------------------------
  std::vector<std::unique_ptr<TMBF>> MBFList;
  // Fired by DeleteMBF before the set goes: whoever keeps the set or its units (the name
  // plates keep "NAMES" and a unit of it) lets go of them there.
  std::function<void(TMBF*)> OnDeleteMBF;

  // ---- Screen -------------------------------------------------------------------------
  void CreateScreen(int32_t width, int32_t height);
  void SetUseMMX(bool flag);
  // False when the box font gives no grey outline of the ideographic space; that switches
  // glyph rendering off. Never switches it on.
  bool ProbeGlyphOutline();

  // ---- Glyph outlines into the work buffer --------------------------------------------
  // Fetches code's bitmap (GGO_GRAY8_BITMAP or GGO_BITMAP) through the font selected into
  // dc into GlyphBuffer and points GlyphBits at it. A bitmap larger than the buffer is cut
  // to the rows (and columns) that fit, and gm's black box says what was stored; a blank
  // glyph has an empty box. GDI_ERROR, with zeroed metrics, when there is no outline.
  uint32_t FetchGlyphOutline(platform::Surface* dc, uint32_t code, uint32_t format, GLYPHMETRICS* gm);

  // ---- Presentation to a drawing target -----------------------------------------------
  // Copies the screen's dirty rectangle and empties it.
  void PresentTo(platform::DrawTarget* dc);
  // Copies a whole unit (null: the screen); the dirty rectangle stays.
  void DrawTo(platform::DrawTarget* dc, TDIBUnit* unit);

  // ---- Presentation through the window's target (dib_ddraw.cpp) -----------------------
  // A primary target clipped to window and a zeroed off-screen surface of width x height;
  // false with the failing step's message in LastError, and nothing left behind.
  bool InitDirectDraw(platform::PresentWindow* window, int32_t width, int32_t height);
  bool ReleaseDirectDraw();
  // Nothing while TargetDC is null.
  void Present();
  void PresentIfNeeded();

  // ---- Movie playback (dib_movie.cpp) -------------------------------------------------
  // path is CP932. False without a message while a movie is open or playing; false with the
  // failing step's message otherwise, everything the attempt made being released.
  bool OpenMovie(const std::string& path);
  bool SetupMovieStream();
  void PlayMovie();
  void StopMovie();
  // Once per frame: shows the movie's current picture in the window, and at the end of the
  // movie closes it and releases the window's target.
  void UpdateMovie();
  void CloseMovie();

  // ---- Layers -------------------------------------------------------------------------
  TDIBUnit* NewLayer(int32_t width, int32_t height, const std::string& name);
  TDIBUnit* NewLayerDIB(int32_t width, int32_t height, const std::string& name);
  // A unit loaded from the open handle, which stays open (size: the entry's, for JPEG data).
  TDIBUnit* LoadLayer(int& handle, const std::string& name);
  TDIBUnit* LoadLayerSized(int& handle, uint32_t size, const std::string& name);
  void DeleteLayer(TDIBUnit* unit);
  // Whole pixel blocks between units of one size and format; src null is the screen.
  void CopyUnit(TDIBUnit* dst, TDIBUnit* src);
  void CopySameFormat(TDIBUnit* dst, TDIBUnit* src);

  // ---- Image-unit registry ------------------------------------------------------------
  // Loads and closes the handle; the unit is registered under AnsiUpperCase(name) at
  // (0, 0), empty when the picture does not load.
  TDIBUnit* LoadImageUnit(int& handle, const std::string& name);
  // A loose file, registered under its file name; null when it cannot be opened.
  TDIBUnit* LoadImageUnitFile(const std::string& path);
  TDIBUnit* FindImageUnit(const std::string& name);
  void ClearImageUnits();

  // ---- Text layouts (txt_layout.h, dib_layout.cpp) ------------------------------------
  std::vector<std::unique_ptr<tagTXTLAYOUT>> Layouts;  // in creation order; Index = position
  std::unique_ptr<TPen> Pen;      // for DrawRoundRect; null until set
  std::unique_ptr<TBrush> Brush;  // for DrawRoundRect; null until set
  int32_t CurrentLayoutIndex = -1;  // -1: the current layout is not listed
  tagTXTLAYOUT DefaultLayout{"Default"};  // never listed
  tagTXTLAYOUT* CurrentLayout = &DefaultLayout;

  // A zeroed layout with a new font, listed; the caller fills it and updates its rectangle.
  tagTXTLAYOUT* NewTextLayout();
  // Reads the font's metrics and computes TextRect.
  void UpdateLayoutRect(tagTXTLAYOUT* layout);
  int32_t GetTextLayoutCount() const { return int32_t(Layouts.size()); }
  tagTXTLAYOUT* GetTextLayout(int32_t index) const;
  tagTXTLAYOUT* FindTextLayout(const std::string& name) const;  // exact comparison
  void SelectLayout(tagTXTLAYOUT* layout);
  // The compositor's own cache, for BoxFont; layouts of that font take it.
  void SetFontCache(int32_t capacity);
  // Gives a layout the compositor's cache, or another layout's, when their font is the same
  // face and height; else a cache of its own.
  void AttachFontCache(tagTXTLAYOUT* layout, int32_t capacity);
  void ClearFontCache();
  void ClearTextLayouts();

  // ---- Text flow (dib_layout.cpp) -----------------------------------------------------
  // Starts text (held by pointer) on a line, with the pen where the alignment puts it.
  void BeginText(tagTXTLAYOUT* layout, int32_t line, const char* text);
  // Opens a drawing on dst (null: the screen): moves the pen by (dx, dy) and selects the
  // layout's font. False, drawing nothing until the next success, when the pen lies
  // outside dst.
  bool BeginLayoutDraw(TDIBUnit* dst, tagTXTLAYOUT* layout, int32_t dx, int32_t dy);
  void EndLayoutDraw(tagTXTLAYOUT* layout);
  void NewLine(tagTXTLAYOUT* layout);
  int32_t ColumnX(tagTXTLAYOUT* layout, int32_t column);
  int32_t LineY(tagTXTLAYOUT* layout, int32_t line);

  // ---- Layout text with markup (dib_text.cpp) -----------------------------------------
  // Draws the whole of the layout's Text from the pen, skipping the click, page and link
  // markers and drawing ruby groups above the text.
  void DrawLayoutText(TDIBUnit* dst, tagTXTLAYOUT* layout);
  // count ruby indexes above the pen while a drawing is open; -1 without an open drawing,
  // without a span, without a ruby sheet or off the target.
  int32_t DrawRuby(tagTXTLAYOUT* layout, const uint8_t* ruby, int32_t span, int32_t count);

  // ---- Glyph drawing (dib_glyph.cpp) --------------------------------------------------
  // One character at the layout's pen while a drawing is open; returns the pen's advance,
  // 0 when nothing was drawn.
  int32_t DrawChar(tagTXTLAYOUT* layout, uint32_t code);
  // A whole string at the layout's origin and alignment, in CurrentColor, without marking.
  void DrawString(TDIBUnit* dst, tagTXTLAYOUT* layout, const char* text);
  // Lead bytes of a NUL-terminated text.
  static int32_t CountDoubleByte(const char* text);
  // The blitters draw GlyphBits with metrics gm at (x, y) into target and return the
  // glyph's left x, or -1 when its top-left corner lies outside target. Cached cells (the
  // glyph cache's) put the baseline h below y and mark the screen.
  int32_t DrawGlyphBody(const GLYPHMETRICS& gm, TDIBUnit* target, int32_t x, int32_t y, int32_t h);
  int32_t DrawGlyphShadow(const GLYPHMETRICS& gm, TDIBUnit* target, int32_t x, int32_t y, int32_t h);
  int32_t DrawGlyphTwoColour(const GLYPHMETRICS& gm, TDIBUnit* target, int32_t x, int32_t y, int32_t h);
  int32_t DrawGreyGlyph(const GLYPHMETRICS& gm, TDIBUnit* target, int32_t x, int32_t y);
  int32_t DrawMonoGlyph(const GLYPHMETRICS& gm, TDIBUnit* target, int32_t x, int32_t y);

  // ---- Pen, brush and rounded frames (dib_pen.cpp) ------------------------------------
  void SetPen(int32_t style, int32_t width, uint32_t colour);
  void SetHollowBrush();
  // The outline of a rounded rectangle on the screen with Pen; nothing without a screen, a
  // pen or a brush.
  void DrawRoundRect(const TRect& rect, int32_t corner_width, int32_t corner_height);

  // ---- Addressing and clipping (dib_blit.cpp) -----------------------------------------
  // Address of pixel (x, y) counted from the top-left; null outside the unit.
  static uint8_t* PixelAddress(const TDIBUnit* unit, int32_t x, int32_t y);
  // Places the whole of src at (x, y) in dst, clips, records the clip in both units and
  // marks the screen. False when nothing is visible.
  bool ClipBlit(TDIBUnit* dst, TDIBUnit* src, int32_t x, int32_t y);
  // The same for the inclusive rectangle rect of src, placed at (x, y).
  bool ClipBlitRect(TDIBUnit* dst, TDIBUnit* src, const TRect& rect, int32_t x, int32_t y);

  // ---- The draw family (dib_blit.cpp) -------------------------------------------------
  void Draw(TDIBUnit* dst, TDIBUnit* src, int32_t x, int32_t y);
  void BlitAlpha(TDIBUnit* dst, TDIBUnit* src, int32_t x, int32_t y);
  void BlitOpaque(TDIBUnit* dst, TDIBUnit* src, int32_t x, int32_t y);
  void DrawHalf(TDIBUnit* dst, TDIBUnit* src, int32_t x, int32_t y);
  void DrawHalfRect(TDIBUnit* dst, TDIBUnit* src, const TRect& rect);
  void DrawOver(TDIBUnit* dst, TDIBUnit* back, TDIBUnit* src, int32_t x, int32_t y);
  void GrabRect(TDIBUnit* dst, TDIBUnit* src, const TRect& rect);

  // ---- Other blit primitives (dib_blit.cpp) -------------------------------------------
  // box holds source x, source y, width and height.
  void CopyRect(TDIBUnit* dst, int32_t x, int32_t y, TDIBUnit* src, const TRect& box);
  void DrawAlphaClipped(TDIBUnit* unit, int32_t x, int32_t y);
  void DrawHLine(TDIBUnit* dst, int32_t x, int32_t y, int32_t count, uint32_t colour);
  void ShiftRow(TDIBUnit* dst, TDIBUnit* src, int32_t row, int32_t offset);
  void Mosaic(TDIBUnit* dst, TDIBUnit* src, int32_t size);
  void Invert(TDIBUnit* dst);
  void Fill(TDIBUnit* dst, uint8_t red, uint8_t green, uint8_t blue);

  // ---- Transition primitives (dib_trans.cpp) ------------------------------------------
  // Each call recomputes its whole area from two pictures: src is the new picture, back the
  // old one, read at dst's coordinates, so back must have dst's size (else nothing is
  // drawn). A null dst is the screen, which is marked.
  // src at (x, y) blended over back with weight level (0..255). interlace 1 or 2 treats every
  // other pixel of each row (rows of odd source number from the second pixel), any other
  // value every pixel. A 4-byte src blends by its alpha scaled by level; alpha 0 shows back.
  void BlendFade(TDIBUnit* dst, TDIBUnit* src, TDIBUnit* back, int32_t x, int32_t y, int32_t level, int32_t interlace);
  // Rule wipes, src placed at (0, 0). The rule is read from its own top-left corner; one that
  // does not fit the area (RuleFits) draws nothing. Comparisons are unsigned.
  void WipeRuleBelow(TDIBUnit* dst, TDIBUnit* src, TDIBUnit* back, TDIBUnit* rule, int32_t threshold);
  void WipeRuleAbove(TDIBUnit* dst, TDIBUnit* src, TDIBUnit* back, TDIBUnit* rule, int32_t threshold);
  // src over back with weight clamp(rule + level, 0, 255).
  void WipeRuleSoft(TDIBUnit* dst, TDIBUnit* src, TDIBUnit* back, TDIBUnit* rule, int32_t level);
  // The soft wipe under the name the opposite direction calls it by (src and back exchanged).
  void WipeRuleSoft2(TDIBUnit* dst, TDIBUnit* src, TDIBUnit* back, TDIBUnit* rule, int32_t level) {
    WipeRuleSoft(dst, src, back, rule, level);
  }
  // An 8-bit unit of at least width x height pixels.
  static bool RuleFits(const TDIBUnit* rule, int32_t width, int32_t height);
  // Within mask placed at (x, y): the src pixels at the same place go to dst where the mask's
  // alpha is non-zero, or everywhere for a mask without alpha. dst and src must have one
  // size; null units are the screen.
  void CopyMasked(TDIBUnit* dst, TDIBUnit* src, TDIBUnit* mask, int32_t x, int32_t y);
  // Nearest-neighbour stretch of the src rectangle (sx, sy, sw, sh) onto the dst rectangle
  // (dx, dy, dw, dh). As for a bottom-up picture, sy counts from src's bottom edge; dy counts
  // from dst's top. A source rectangle outside src draws nothing; null units are the screen.
  void StretchRect(TDIBUnit* dst, int32_t dx, int32_t dy, int32_t dw, int32_t dh, TDIBUnit* src, int32_t sx,
                   int32_t sy, int32_t sw, int32_t sh);
  // Draws src as Draw would draw src->CreateScaled(w, h) at (x, y), without making the copy:
  // only the visible pixels are sampled. Null units are the screen.
  void DrawScaled(TDIBUnit* dst, TDIBUnit* src, int32_t x, int32_t y, int32_t w, int32_t h);

  // ---- Sprite-file registry (dib_bal.cpp) ---------------------------------------------
  // A new sprite file loaded from the handle (which is closed) and registered under the
  // name, also when it did not load.
  TBal* LoadBal(int& handle, const std::string& name);
  // Ignoring case; null when none.
  TBal* FindBal(std::string_view name);

  // ---- Image-set registry (dib_mbf.cpp) ----------------------------------------------
  // A new set loaded from the handle (which is closed), path naming the file that holds it
  // (an archive's path for an entry), registered under the file-name part of name, also
  // when it did not load. whole loads every unit at once, for callers that keep unit
  // pointers; sets that such callers are known to keep ("NAMES") are always whole.
  TMBF* LoadMBF(const std::string& path, int& handle, const std::string& name, bool whole = false);
  // Ignoring case; null when none.
  TMBF* FindMBF(std::string_view name);
  // Deletes a registered set (after OnDeleteMBF); other sets are left alone.
  void DeleteMBF(TMBF* set);

  // ---- Sprite cells and patterns (dib_cell.cpp) ---------------------------------------
  // Cells are drawn at (x, y) plus their bitmap's offset; a dst of null is the screen.
  // 8-bit cells that start left of or above the unit are not drawn at all; 32-bit cells
  // set CellClip to their whole rectangle. Erasing restores what a cell covers from back
  // (8-bit) or EraseBack2 (32-bit), within what the backdrop covers.
  void DrawCell(TDIBUnit* dst, TBal* bal, int32_t index, int32_t x, int32_t y);
  void EraseCell(TDIBUnit* dst, TDIBUnit* back, TBal* bal, int32_t index, int32_t x, int32_t y);
  bool HitTestCell(TBal* bal, int32_t index, int32_t x, int32_t y, int32_t px, int32_t py);
  // Patterns draw and erase their cells last to first, so that the first is on top.
  void DrawPattern(TDIBUnit* dst, TBal* bal, int32_t pattern, int32_t x, int32_t y);
  void DrawPatternByName(TDIBUnit* dst, TBal* bal, std::string_view name, int32_t x, int32_t y);
  void ErasePattern(TDIBUnit* dst, TDIBUnit* back, TBal* bal, int32_t pattern, int32_t x, int32_t y);
  void ErasePatternByName(TDIBUnit* dst, TDIBUnit* back, TBal* bal, std::string_view name, int32_t x, int32_t y);
  // The first cell (first to last) hit with the pattern placed at (0, 0); -1 if none.
  int32_t HitTestPattern(TBal* bal, int32_t pattern, int32_t px, int32_t py);
  // Whether any cell is hit with the pattern placed at (x, y).
  bool HitTestPatternAt(TBal* bal, int32_t pattern, int32_t x, int32_t y, int32_t px, int32_t py);

  // ---- Sprite animations (dib_anim.cpp) -----------------------------------------------
  // One tick of the frame program, drawing on the screen; true while it runs.
  bool StepAnim(SOANM* anim);
  // Erases what the animation shows, from EraseBack (8-bit cells) or EraseBack2.
  void EraseAnim(SOANM* anim);
  void ResetAnim(SOANM* anim);
  bool HitTestAnim(SOANM* anim, int32_t px, int32_t py);

 private:
  TDIBUnit* Resolve(TDIBUnit* unit) const { return unit ? unit : Screen; }
  void GiveOwnCache(tagTXTLAYOUT* layout, int32_t capacity);  // dib_layout.cpp
  // Records a clip that is known to be inside both units, and marks the screen.
  bool RecordClip(TDIBUnit* dst, TDIBUnit* src, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x, int32_t y);
  TDIBUnit* AddLayer(int32_t width, int32_t height, const std::string& name, bool dib);
  std::vector<uint8_t> outline_scratch_;  // a bitmap too large for GlyphBuffer, before cutting
  std::vector<uint8_t> scaled_row_;       // one sampled row of DrawScaled; grows, never shrinks
  std::vector<uint32_t> scaled_columns_;  // the byte offset of each sampled column, likewise
  void ReleaseMovieStream();
  void DrawCell32(TDIBUnit* dst, const uint8_t* bits, int32_t w, int32_t h, int32_t left, int32_t top);
  void ClearSpriteRegistries();
};
