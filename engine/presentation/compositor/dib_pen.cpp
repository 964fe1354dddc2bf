// TDIBBox: the pen, the brush and the rounded-rectangle outlines drawn with them.
#include "engine/presentation/compositor/dib_box.h"

void TDIBBox::SetPen(int32_t style, int32_t width, uint32_t colour) {
  Pen = std::make_unique<TPen>(TPen{style, width, colour});
}

void TDIBBox::SetHollowBrush() { Brush = std::make_unique<TBrush>(TBrush{BS_NULL, 0, 0}); }

void TDIBBox::DrawRoundRect(const TRect& rect, int32_t corner_width, int32_t corner_height) {
  // Draws nothing until a screen, a pen and a brush are all set; the brush is only tested for
  // presence, never passed to the stroke.
  if (Screen == nullptr || Brush == nullptr || Pen == nullptr) return;
  stroke_round_rect(Screen, rect, corner_width, corner_height, *Pen);
  // Two extra pixels on each side: left 10, right 20 marks 8 to 22, width 14.
  Screen->AddDirtyBox(rect.left - 2, rect.top - 2, rect.right - rect.left + 4, rect.bottom - rect.top + 4);
}
