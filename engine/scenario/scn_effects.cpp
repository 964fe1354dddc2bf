// Screen effects: a '*' record plays a quake, a negative, a restore, a colour flash or a mosaic
// pulse on the picture of "Bg" and the screen, one frame per step in wait state 17, with the
// message window hidden. Unlike a transition it composes no layers.
#include <algorithm>
#include <iterator>

#include "engine/presentation/compositor/dib_box.h"
#include "engine/scenario/scn_opcodes.h"
#include "engine/scenario/scn_play.h"
#include "platform/le.h"

namespace {

// The quake's offset of each shaken frame, in pixels.
constexpr int32_t kQuake[][2] = {{-2, -8}, {0, 8}, {2, -4}, {0, 4}, {-2, -2}, {0, 2}};
constexpr int32_t kQuakeFrames = int32_t(std::size(kQuake));
// The mosaic pulse grows its blocks to 16 pixels and back over 30 frames.
constexpr int32_t kMosaicFrames = 30;
// The quake shows a picture of (W - 16) x (H - 16) stretched over the screen.
constexpr int32_t kQuakeMargin = 8;

}  // namespace

void TScnPlay::DoEffect(const uint8_t* rec) {
  TransitionNo = platform::rd_i16(rec + 2);
  const int open = std::clamp(State.WindowCount(), 0, int(ScnStateBlock::kWindowSlotCount));
  for (int i = 0; i < open; ++i) {
    WindowSlot slot = State.Window(i);
    slot.SetFlags(slot.Flags() & ~WindowSlot::kPageDrawn);
  }
  TransLevel = 0;
  TransTarget = kQuakeFrames;
  TransStep = 1;
  TransStart = 0;
  if (TransitionNo == scn::kEffectMosaicPulse) {
    TransStart = 1;
    TransTarget = 32;
  }
  HideWindowForUpdate();
  ResumeState = kWaitRun;
  WaitState = kWaitEffect;
}

void TScnPlay::EffectStep() {
  // Without a compositor there is nothing to show; a number without an effect would
  // otherwise keep the player in this state, where clicks are ignored.
  if (!Box || !BgUnit || !WorkUnit) {
    EndEffect();
    return;
  }
  const int32_t W = ScreenWidth, H = ScreenHeight;
  auto flash = [&](uint8_t red, uint8_t green, uint8_t blue) {
    Box->Fill(nullptr, red, green, blue);
    EndEffect();
    Box->Screen->AddDirtyBox(0, 0, W, H);
  };
  switch (TransitionNo) {
    case scn::kEffectQuake:
      // The level is shared with the transitions: one left out of the table's range ends it.
      if (TransLevel >= 0 && TransLevel < std::min(TransTarget, kQuakeFrames)) {
        const int32_t* d = kQuake[TransLevel];
        // The source rectangle counts from the picture's bottom-left pixel.
        Box->StretchRect(nullptr, 0, 0, W, H, BgUnit, kQuakeMargin + d[0], kQuakeMargin + d[1], W - 2 * kQuakeMargin,
                         H - 2 * kQuakeMargin);
        ++TransLevel;
        RedrawRequest = true;
        return;
      }
      DrawBgToScreen();
      EndEffect();
      return;
    case scn::kEffectNegative:
      // The negative stays in "Bg" until the next screen update.
      Box->Invert(BgUnit);
      DrawBgToScreen();
      EndEffect();
      return;
    case scn::kEffectRestore:
      DrawBgToScreen();
      EndEffect();
      return;
    case scn::kEffectWhiteFlash:
      flash(255, 255, 255);
      return;
    case scn::kEffectRedFlash:
      flash(255, 0, 0);
      return;
    case scn::kEffectBlueFlash:
      flash(0, 0, 255);
      return;
    case scn::kEffectMosaicPulse:
      if (TransLevel < kMosaicFrames) {
        ++TransLevel;
        // Size 1 leaves "Work" as it was.
        Box->Mosaic(WorkUnit, BgUnit, TransLevel < 16 ? TransLevel : 32 - TransLevel);
        Box->Draw(nullptr, WorkUnit, 0, 0);
        RedrawRequest = true;
        return;
      }
      DrawBgToScreen();
      EndEffect();
      return;
    default:
      EndEffect();
      return;
  }
}

// The wait state changes first: hover does nothing while an effect runs.
void TScnPlay::EndEffect() {
  WindowShown = false;
  WaitState = ResumeState;
  Fire(OnWindowShow, false);
  UpdateHover(MouseX, MouseY);
  RedrawRequest = true;
}
