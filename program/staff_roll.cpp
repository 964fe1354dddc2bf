// TMainForm: the staff roll. A tall credits picture scrolls up through the right half of the
// screen (x from 320, 480 rows) in 85 seconds of frame time while the scenario goes on in the
// left part, which the compositor's screen clip keeps its drawing to. A skip sends the
// scenario to its label "exit".
#include <cstring>

#include "engine/presentation/compositor/dib_box.h"
#include "engine/scenario/scn_play.h"
#include "program/main_form.h"

namespace {
// Byte 0 of each picture row says whether the row holds anything; bytes 1 .. 319 are the
// colour-table indices of its 319 pixels. The screen's last column keeps its colour.
constexpr int32_t kRowPixels = TMainForm::kStaffRollWidth - 1;
}  // namespace

bool TMainForm::StaffRollImageUsable() const {
  const TDIBUnit* picture = StaffRollImage.get();
  if (!picture || picture->Pixels == nullptr || picture->GetBitCount() != 8 || picture->BytesPerPixel != 1 ||
      picture->Width < kStaffRollWidth || picture->Height <= kStaffRollHeight)
    return false;
  const uint32_t used = picture->Info.biClrUsed;
  const uint32_t colours = used == 0 || used > 256 ? 256 : used;
  if (colours == 256) return true;
  for (int32_t y = 0; y < picture->Height; ++y) {
    const uint8_t* row = picture->GetRow(y);
    if (row[0] == 0) continue;
    for (int32_t x = 1; x <= kRowPixels; ++x)
      if (row[x] >= colours) return false;
  }
  return true;
}

void TMainForm::StaffRollStep() {
  switch (SubMode) {
    case kRollSkip:
      if (Box) Box->SizeOverrideOn = false;
      if (Player) Player->Jump("exit");
      SubMode = kRollIdle;
      return;
    case kRollStart:
      // A picture the roll cannot read gives no roll, and the clip stays off.
      if (!Box || !StaffRollImageUsable()) {
        if (Box) Box->SizeOverrideOn = false;
        SubMode = kRollIdle;
        return;
      }
      StaffRollStart = FrameStart;
      StaffRollOffset = 0;
      SubMode = kRollRunning;
      Box->SizeOverrideOn = true;
      Box->SizeOverride = TRect{0, 0, kStaffRollX, kStaffRollHeight};
      [[fallthrough]];
    case kRollRunning: {
      // The picture was checked when the roll started; one taken away since ends it.
      const TDIBUnit* picture = StaffRollImage.get();
      if (!Box || !picture || picture->Height <= kStaffRollHeight) {
        if (Box) Box->SizeOverrideOn = false;
        SubMode = kRollIdle;
        return;
      }
      // Linear in frame time; the product is taken in 64 bits, so that no picture height
      // overflows it near the end of the 85 seconds.
      const int64_t scroll = int64_t(picture->Height) - kStaffRollHeight;
      int64_t offset = int64_t(uint32_t(FrameStart - StaffRollStart)) * scroll / kStaffRollMs;
      if (offset == StaffRollOffset) return;
      const bool end = offset >= scroll;
      if (end) {
        offset = scroll;
        Box->SizeOverrideOn = false;
      }
      StaffRollOffset = int32_t(offset);
      DrawStaffRoll();
      if (end) SubMode = kRollIdle;
      return;
    }
    default:
      return;
  }
}

void TMainForm::DrawStaffRoll() {
  const TDIBUnit* picture = StaffRollImage.get();
  TDIBUnit* screen = Box ? Box->Screen : nullptr;
  if (!picture || !screen || screen->Pixels == nullptr || screen->BytesPerPixel < 3 ||
      screen->Width < kStaffRollX + kStaffRollWidth || screen->Height < kStaffRollHeight ||
      StaffRollOffset < 0 || int64_t(StaffRollOffset) + kStaffRollHeight > picture->Height ||
      picture->Width < kStaffRollWidth)
    return;
  screen->AddDirtyBox(kStaffRollX, 0, kStaffRollWidth, kStaffRollHeight);
  const int32_t bpp = screen->BytesPerPixel;
  for (int32_t y = 0; y < kStaffRollHeight; ++y) {
    // Both rows count from the top; the units store them bottom-up.
    const uint8_t* src = picture->GetRow(StaffRollOffset + y);
    uint8_t* dst = screen->GetRow(y) + size_t(kStaffRollX) * size_t(bpp);
    if (src[0] == 0) {
      for (int32_t x = 0; x < kStaffRollWidth; ++x) std::memset(dst + size_t(x) * size_t(bpp), 0, 3);
      continue;
    }
    for (int32_t x = 0; x < kRowPixels; ++x) {
      const RGBQUAD& c = picture->Colors[src[1 + x]];
      uint8_t* p = dst + size_t(x) * size_t(bpp);
      p[0] = c.rgbBlue;
      p[1] = c.rgbGreen;
      p[2] = c.rgbRed;
    }
  }
  if (Player) Player->RedrawRequest = true;
}
