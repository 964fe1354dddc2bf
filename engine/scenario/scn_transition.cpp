// The screen update: a '~' record composes the picture layers into "Work" and brings "Work"
// onto the screen, at once or through a numbered transition that runs one frame per step in
// wait state 3 and ends in FinishTransition, which makes "Work" the new "Bg". During a
// transition "Bg" holds the old picture; "Msg" and "Fade" are scratch surfaces.
#include <algorithm>
#include <cmath>

#include "engine/presentation/compositor/dib_box.h"
#include "engine/scenario/scn_opcodes.h"
#include "engine/scenario/scn_play.h"
#include "platform/le.h"
#include "platform/random.h"

using scn::is_flying_layer;
using scn::is_strip_wipe;

void TScnPlay::DoTransition(const uint8_t* rec) {
  TransitionNo = FastForward ? int32_t(scn::kTransInstant) : platform::rd_i16(rec + 2);
  // Without a compositor there is nothing to show: the update is instant.
  const bool instant = TransitionNo == scn::kTransInstant || EffectLevel == 2 || TransitionsOff || !Box;
  int32_t left_out = -1;
  if (is_flying_layer(TransitionNo) && !instant) {
    // The top layer flies in on its own: it is not part of the composed picture.
    TransTopLayer = 0;
    for (int i = kPictureLayers - 1; i >= 0; --i)
      if (LayerUnits[i]) {
        TransTopLayer = i;
        break;
      }
    left_out = TransTopLayer;
  }
  ComposeWork(left_out);
  if (instant) {
    if (Box) Box->Draw(BgUnit, WorkUnit, 0, 0);
    DrawBgToScreen();
    if (Frameless) RedrawWindows();
    RedrawRequest = true;
    HideWindowForUpdate();
    WaitState = GalleryMode ? kWaitAdvance : kWaitRun;
    return;
  }
  TransStart = 0;
  TransTarget = 255;
  TransStep = 64;
  TransLevel = 0;
  TransMode = 1;
  HideWindowForUpdate();
  SetupTransition();
  ResumeState = kWaitRun;
  WaitState = kWaitTransition;
}

void TScnPlay::ComposeWork(int32_t left_out) {
  if (!Box) return;
  // "Work" is not cleared: layer 0 is expected to cover the screen.
  for (int i = 0; i < kPictureLayers; ++i) {
    TDIBUnit* unit = LayerUnits[i];
    if (!unit || i == left_out) continue;
    LayerInfo info = State.Layer(i);
    Box->Draw(WorkUnit, unit, unit->X + info.X(), unit->Y + info.Y());
  }
}

void TScnPlay::HideWindowForUpdate() {
  WindowShown = false;
  WindowFrameDrawn = false;
  Fire(OnWindowShow, false);
}

void TScnPlay::SetupTransition() {
  DrawBgToScreen();
  const bool skip = ManualSkip;
  const int32_t H = ScreenHeight;
  if (is_strip_wipe(TransitionNo)) {
    WipePos = 0;
    return;
  }
  switch (TransitionNo) {
    case scn::kTransZoomOut:
      TransLevel = 76;
      TransTarget = 256;
      TransStep = skip ? (256 - 76) / 3 : (256 - 76) / 8;
      break;
    case scn::kTransZoomFade:
      Box->Draw(MsgUnit, BgUnit, 0, 0);
      TransLevel = 102;
      TransTarget = 256;
      TransDivisor = skip ? 3 : 8;
      TransStep = (256 - 102) / TransDivisor;
      TransAux = 0;
      TransAuxStep = 256 / TransDivisor;
      break;
    case scn::kTransFlyIn:
    case scn::kTransShrinkIn:
      TransLevel = 1024;
      TransTarget = 256;
      TransDivisor = skip || EffectLevel > 0 ? 8 : 16;
      TransStep = (256 - 1024) / TransDivisor;
      break;
    case scn::kTransFade16:
    case scn::kTransFade32:
    case scn::kTransFade64:
      TransStep = skip ? 128 : TransitionNo == scn::kTransFade16 ? 16 : TransitionNo == scn::kTransFade32 ? 32 : 64;
      TransMode = 3;
      break;
    case scn::kTransSlideDown:
      Box->Draw(MsgUnit, BgUnit, 0, 0);
      TransLevel = 0;
      TransTarget = H;
      TransStep = skip ? H / 4 : H / 16;
      TransAux = 0;
      TransAuxStep = 16;
      break;
    case scn::kTransWave:
      TransLevel = 0;
      TransTarget = 255;
      TransStep = skip ? 16 : 8;
      TransAux = 8;
      TransAuxStep = skip ? 64 : 32;
      for (int i = 0; i < 256; ++i) OffsetTable[i] = int32_t(std::sin(i * 6.283184 / 255) * 4096 + 2048);
      break;
    case scn::kTransMosaicIn:
      TransLevel = 0;
      TransTarget = 255;
      TransStep = skip ? 16 : 8;
      TransAux = 33;
      TransAuxStep = skip ? -2 : -1;
      break;
    case scn::kTransMosaicOut:
    case scn::kTransMosaicCross:
      TransLevel = 0;
      TransTarget = 255;
      TransStep = skip ? 16 : 8;
      TransAux = 2;
      TransAuxStep = skip ? 2 : 1;
      break;
    case scn::kTransJitter:
      TransLevel = 0;
      TransTarget = 255;
      TransStep = skip ? 64 : 16;
      for (int i = 0; i < 64; ++i) OffsetTable[i] = platform::crt_rand() % 32 - 16;
      break;
    case scn::kTransRuleBelow:
      TransLevel = 0;
      TransTarget = 255;
      TransStep = skip ? 64 : 16;
      break;
    case scn::kTransRuleAbove:
      TransLevel = 256;
      TransTarget = 0;
      TransStep = skip ? -64 : -16;
      break;
    case scn::kTransRuleSoftBelow:
      TransLevel = 255;
      TransTarget = -256;
      TransStep = skip ? -64 : -16;
      break;
    case scn::kTransRuleSoftAbove:
      TransLevel = -256;
      TransTarget = 255;
      TransStep = skip ? 64 : 16;
      break;
    default:  // every other number is a cross-fade
      TransStep = 64;
      TransMode = 3;
      break;
  }
}

void TScnPlay::TransitionStep() {
  const bool finished = TransitionFrame();
  if (!(finished && is_strip_wipe(TransitionNo))) RedrawRequest = true;
}

bool TScnPlay::TransitionFrame() {
  const int32_t W = ScreenWidth, H = ScreenHeight;
  auto finish = [this] {
    FinishTransition();
    return true;
  };
  if (!Box) return finish();
  // The centred part of "Work" at this level, stretched over dst, as the zooms show it.
  auto centre_of_work = [&](TDIBUnit* dst) {
    const int32_t w = int32_t(int64_t(W) * TransLevel / 256), h = int32_t(int64_t(H) * TransLevel / 256);
    Box->StretchRect(dst, 0, 0, W, H, WorkUnit, (W - w) / 2, (H - h) / 2, w, h);
  };
  if (is_strip_wipe(TransitionNo)) return StripFrame();
  switch (TransitionNo) {
    case scn::kTransInstant:
      // Only '.'25 and the layer swap arrive here ('~' 0 is instant): with no frames of its
      // own, the transition would never end and the player would hang in this state.
      return finish();
    case scn::kTransZoomOut:
      TransLevel += TransStep;
      if (TransLevel >= 256) return finish();
      centre_of_work(nullptr);
      return false;
    case scn::kTransZoomFade:
      TransLevel += TransStep;
      TransAux += TransAuxStep;
      if (TransAux >= 256) return finish();
      centre_of_work(BgUnit);
      Box->BlendFade(nullptr, BgUnit, MsgUnit, 0, 0, TransAux, 3);
      return false;
    case scn::kTransFlyIn:
    case scn::kTransShrinkIn:
      return FlyingLayerFrame();
    case scn::kTransSlideDown:
      TransLevel += TransStep;
      TransAux += TransAuxStep;
      if (TransAux >= 256) return finish();
      Box->Draw(MsgUnit, BgUnit, 0, TransLevel);
      Box->BlendFade(nullptr, WorkUnit, MsgUnit, 0, 0, TransAux, 3);
      return false;
    case scn::kTransWave:
      TransAux += TransAuxStep;
      TransLevel += TransStep;
      if (TransLevel >= 255) return finish();
      // Rows go from the bottom: pictures are stored bottom-up, so memory is walked upwards.
      for (int32_t y = H - 1; y >= 0; --y)
        Box->ShiftRow(MsgUnit, BgUnit, y, int32_t(int64_t(OffsetTable[y & 255]) * TransAux / 4096));
      Box->BlendFade(nullptr, WorkUnit, MsgUnit, 0, 0, TransLevel, 3);
      return false;
    case scn::kTransMosaicIn:
      TransLevel += TransStep;
      if (TransLevel >= 255) return finish();
      Box->Mosaic(MsgUnit, WorkUnit, TransAux);
      TransAux += TransAuxStep;
      Box->BlendFade(nullptr, MsgUnit, BgUnit, 0, 0, TransLevel, 3);
      return false;
    case scn::kTransMosaicOut:
      // The old picture pixelates at level 0 until the blocks are larger than 8.
      if (TransAux > 8) {
        TransLevel += TransStep;
        if (TransLevel >= 255) return finish();
      }
      Box->Mosaic(MsgUnit, BgUnit, TransAux);
      TransAux += TransAuxStep;
      Box->BlendFade(nullptr, WorkUnit, MsgUnit, 0, 0, TransLevel, 3);
      return false;
    case scn::kTransMosaicCross:
      TransLevel += TransStep;
      if (TransLevel >= 255) return finish();
      Box->Mosaic(MsgUnit, BgUnit, TransAux);
      Box->Mosaic(FadeUnit, WorkUnit, 33 - TransAux);
      TransAux += TransAuxStep;
      Box->BlendFade(nullptr, FadeUnit, MsgUnit, 0, 0, TransLevel, 3);
      return false;
    case scn::kTransJitter: {
      TransLevel += TransStep;
      if (TransLevel >= 255) return finish();
      const int32_t k = platform::crt_rand();
      for (int32_t y = H - 1; y >= 0; --y) Box->ShiftRow(MsgUnit, BgUnit, y, OffsetTable[(k + y) & 63]);
      Box->BlendFade(nullptr, WorkUnit, MsgUnit, 0, 0, TransLevel, 3);
      return false;
    }
    case scn::kTransRuleBelow:
    case scn::kTransRuleAbove:
    case scn::kTransRuleSoftBelow:
    case scn::kTransRuleSoftAbove:
      return RuleFrame();
    default:
      return FadeFrame();
  }
}

bool TScnPlay::FadeFrame() {
  if (TransMode & 1) TransLevel += TransStep;
  const bool done = TransStep > 0 ? TransTarget <= TransLevel : TransTarget >= TransLevel;
  if (done) {
    TransLevel = TransTarget;
    TransMode = 3;
  } else {
    Box->BlendFade(nullptr, WorkUnit, BgUnit, 0, 0, TransLevel, TransMode);
  }
  if (TransMode & 4) TransMode ^= 1;
  if (done) FinishTransition();
  return done;
}

bool TScnPlay::RuleFrame() {
  // The rule wipes read one byte per screen pixel from the effect layer's origin: a missing
  // layer, or one of another depth or smaller than the screen, has nothing to rule with.
  if (!TDIBBox::RuleFits(EffectUnit, ScreenWidth, ScreenHeight)) {
    FinishTransition();
    return true;
  }
  TransLevel += TransStep;
  const bool done = TransStep > 0 ? TransTarget <= TransLevel : TransTarget >= TransLevel;
  if (done) {
    FinishTransition();
    return true;
  }
  switch (TransitionNo) {
    case scn::kTransRuleBelow: Box->WipeRuleBelow(nullptr, WorkUnit, BgUnit, EffectUnit, TransLevel); break;
    case scn::kTransRuleAbove: Box->WipeRuleAbove(nullptr, WorkUnit, BgUnit, EffectUnit, TransLevel); break;
    case scn::kTransRuleSoftBelow: Box->WipeRuleSoft2(nullptr, BgUnit, WorkUnit, EffectUnit, TransLevel); break;
    default: Box->WipeRuleSoft(nullptr, WorkUnit, BgUnit, EffectUnit, TransLevel); break;
  }
  return false;
}

bool TScnPlay::StripFrame() {
  const int32_t W = ScreenWidth, H = ScreenHeight;
  int32_t& p = WipePos;
  // A box of "Work" copied to the same place on the screen.
  auto box = [&](int32_t x, int32_t y, int32_t w, int32_t h) { Box->CopyRect(nullptr, x, y, WorkUnit, TRect{x, y, w, h}); };
  auto finish = [this] {
    FinishTransition();
    return true;
  };
  switch (TransitionNo) {
    case scn::kTransLinesClosingDown:
      if (p > H) return finish();
      for (int32_t i = 0; i < 10; ++i) {
        box(0, p + 2 * i, W, 1);
        box(0, H - 1 - p - 2 * i, W, 1);
      }
      p += 20;
      return false;
    case scn::kTransBlindsDown:
      if (p >= H) return finish();
      for (int32_t k = 0; k < 10 && p + 20 * k < H; ++k) box(0, p + 20 * k, W, 20 - 2 * k);
      p += 20;
      return false;
    case scn::kTransBlindsRight: {
      // The speed follows skipping frame by frame.
      const int32_t b = ManualSkip ? 48 : 24, c = ManualSkip ? 4 : 2;
      if (p >= W) return finish();
      for (int32_t k = 0; k < 12 && p + b * k < W; ++k) box(p + b * k, 0, b - c * k, H);
      p += b;
      return false;
    }
    case scn::kTransLinesClosingAcross: {
      const int32_t s = ManualSkip ? 4 : 2;
      if (p > W) return finish();
      for (int32_t i = 0; i < 10; ++i) {
        box(p + s * i, 0, 1, H);
        box(W - 1 - p - s * i, 0, 1, H);
      }
      p += 10 * s;
      return false;
    }
    case scn::kTransWipeDown:
      if (p >= H) return finish();
      box(0, p, W, 20);
      p += 20;
      return false;
    case scn::kTransWipeUp:
      p += 20;
      if (p > H) return finish();
      box(0, H - p, W, 20);
      return false;
    case scn::kTransWipeRight:
      if (p >= W) return finish();
      box(p, 0, 20, H);
      p += 20;
      return false;
    default:  // scn::kTransWipeLeft
      p += 20;
      if (p > W) return finish();
      box(W - p, 0, 20, H);
      return false;
  }
}

bool TScnPlay::FlyingLayerFrame() {
  const int32_t W = ScreenWidth, H = ScreenHeight;
  // The layer may have been cleared since the '~' (a '.'25 or a swap replays the number).
  TDIBUnit* unit = TransTopLayer >= 0 && TransTopLayer < kPictureLayers ? LayerUnits[TransTopLayer] : nullptr;
  if (!unit) {
    FinishTransition();
    return true;
  }
  TransLevel += TransStep;
  // The layer's offset from its record is not applied here: its image position alone.
  const int32_t ux = unit->X, uy = unit->Y, uw = unit->Width, uh = unit->Height;
  if (TransLevel <= 256) {
    Box->Draw(WorkUnit, unit, ux, uy);
    FinishTransition();
    return true;
  }
  const int64_t level = TransLevel;
  const int32_t w = int32_t(uw * level / 256), h = int32_t(uh * level / 256);
  int32_t x, y;
  if (TransitionNo == scn::kTransFlyIn) {
    x = int32_t((ux - W / 2) * level / 256 + W / 2);
    y = int32_t((uy - H / 2) * level / 256 + H / 2);
  } else {
    x = ux + uw / 2 - w / 2;
    y = uy + uh / 2 - h / 2;
  }
  Box->Draw(nullptr, WorkUnit, 0, 0);
  // Drawn as a scaled copy of the layer would be, without making one each frame.
  Box->DrawScaled(nullptr, unit, x, y, w, h);
  return false;
}

void TScnPlay::FinishTransition() {
  if (Box) Box->CopyUnit(BgUnit, WorkUnit);
  DrawBgToScreen();
  ScreenRebuilt = true;
  WaitState = GalleryMode ? kWaitAdvance : ResumeState;
  if (ReshowWindows) {
    CloseSubWindow();
    RedrawWindows();
    ReshowWindows = false;
    return;
  }
  if (Frameless) {
    RedrawWindows();
    WindowShown = true;
    Fire(OnWindowChange, this);
    Fire(OnFileChange, CurrentFile.c_str());
    UpdateHover(MouseX, MouseY);
  }
}

void TScnPlay::SetEffectLevel(int32_t level) { EffectLevel = std::clamp(level, 0, 2); }

void TScnPlay::ReshowScreen() {
  if (EffectLevel == 2 || TransitionsOff || !Box) {
    if (Box) Box->CopyUnit(BgUnit, WorkUnit);
    DrawBgToScreen();
    CloseSubWindow();
    RedrawWindows();
    RedrawRequest = true;
    HideWindowForUpdate();
    ReshowWindows = false;
    WaitState = kWaitRun;
    return;
  }
  // The number of the last '~' picks the per-frame step; after a fade number this is an
  // interlaced fade in steps of 8 (64 at effect level 1).
  TransStart = 0;
  TransTarget = 255;
  TransStep = EffectLevel == 1 ? 64 : 8;
  TransLevel = 0;
  TransMode = 1;
  HideWindowForUpdate();
  ResumeState = kWaitRun;
  WaitState = kWaitTransition;
}
