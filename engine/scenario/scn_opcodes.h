#pragma once
// The scenario bytecode by name: the record opcodes (byte 1 of a record), the sub-commands of
// a '.' record (byte 2) and the numbers of the '~' transitions. The numbers are those of the
// compiled scenario files; the scenario assembler keeps a table of its own, so that its tests
// check these numbers against a second source.
#include <cstdint>

namespace scn {

// Record opcodes. The byte is signed in the file; the player compares it as unsigned.
enum Op : uint8_t {
  kOpNop = 0x00,
  kOpScriptEvent = 0x01,   // s16 value for OnScriptEvent
  kOpMessage = 0x07,       // u32 message id: a message begins
  kOpText = 0x09,          // one line of message text
  kOpEndOfPage = 0x0A,
  kOpGoto = '!',           // label, or '!' and a label for a call
  kOpVoice = '#',
  kOpButton = '$',
  kOpSpeaker = '%',        // speaker name and face
  kOpSaveTitle = '&',
  kOpEffect = '*',         // s16 screen-effect number
  kOpDot = '.',            // u8 sub-command, see Dot
  kOpLabel = ':',
  kOpHostCommand = '>',
  kOpChoice = '?',
  kOpReturn = '@',
  kOpRegisterButton = 'B',
  kOpWait = 'C',           // s16 frame count
  kOpFlag = 'F',
  kOpLayer = 'G',          // a CG layer's picture
  kOpWindow = 'L',         // opens or closes a message window
  kOpMusic = 'M',
  kOpParts = 'P',
  kOpRegister = 'R',
  kOpSoundEffect = 'W',
  kOpTransition = '~',     // s16 transition number, see Transition
  kOpEnd = 0xFF,           // as '@'
};

// Sub-commands of a '.' record. 7, 8, 15, 38 and every number above 44 are no command.
enum Dot : uint8_t {
  kDotStop = 0,
  kDotIf = 1,
  kDotIfNot = 2,
  kDotElse = 3,
  kDotEndif = 4,
  kDotChoiceWait = 5,
  kDotReturn = 6,
  kDotHideMenuBar = 9,     // OnMenuShow(false)
  kDotShowMenuBar = 10,    // OnMenuShow(true)
  kDotHostFlagOff = 11,
  kDotHostFlagOn = 12,
  kDotTransitionsOff = 13,
  kDotTransitionsOn = 14,
  kDotTimerStart = 16,
  kDotTimerWait = 17,      // s32 milliseconds from the timer start
  kDotLoadPartsSet = 18,
  kDotFreePartsSet = 19,
  kDotOpenMenu = 20,
  kDotCloseMenu = 21,
  kDotOpenSubMenu = 22,
  kDotDeleteSubMenu = 23,
  kDotReshowWindows = 24,
  kDotReshowScreen = 25,
  kDotGalleryMode = 26,
  kDotCheckItem = 27,
  kDotUncheckItems = 28,
  kDotHostValue = 29,
  kDotScenarioListMode = 30,
  kDotIfSeen = 31,         // the branch runs when the scenario file was seen
  kDotIfNotSeen = 32,
  kDotDisableItem = 33,
  kDotQueryHost = 34,
  kDotMovie = 35,
  kDotListReturn = 36,     // return, in scenario-list mode only
  kDotSwapLayers = 37,
  kDotIgnored = 39,        // takes an s16 and does nothing
  kDotCornerPageWait = 40,
  kDotDrawMenuPart = 41,
  kDotScroll = 42,
  kDotAnimationWait = 43,
  kDotClearWindows = 44,
};

// Transition numbers of '~' records. Every number without a name is the plain cross-fade.
enum Transition : int32_t {
  kTransInstant = 0,
  kTransZoomOut = 5,
  kTransLinesClosingDown = 7,    // horizontal lines from top and bottom
  kTransBlindsDown = 11,
  kTransBlindsRight = 13,
  kTransLinesClosingAcross = 16, // vertical lines from left and right
  kTransWipeDown = 17,
  kTransWipeUp = 18,
  kTransWipeRight = 19,
  kTransWipeLeft = 20,
  kTransZoomFade = 22,
  kTransFlyIn = 23,              // the top layer shrinks toward its place, about the screen centre
  kTransShrinkIn = 24,           // the top layer shrinks onto its place, about its own centre
  kTransFade16 = 25,
  kTransFade32 = 26,
  kTransFade64 = 27,
  kTransSlideDown = 29,
  kTransWave = 38,
  kTransMosaicIn = 40,
  kTransMosaicOut = 41,
  kTransMosaicCross = 42,
  kTransJitter = 43,
  kTransRuleBelow = 60,          // low rule values turn first
  kTransRuleAbove = 61,          // high rule values turn first
  kTransRuleSoftBelow = 62,
  kTransRuleSoftAbove = 63,
};

// Screen effects of '*' records; no other number is an effect.
enum Effect : int32_t {
  kEffectQuake = 0,
  kEffectNegative = 1,
  kEffectRestore = 2,
  kEffectWhiteFlash = 3,
  kEffectRedFlash = 4,
  kEffectBlueFlash = 5,
  kEffectMosaicPulse = 6,
};

// Strip wipes copy boxes of the new picture straight onto the screen, and request no redraw
// in their finishing frame; the flying-layer transitions move the top layer on its own.
constexpr bool is_strip_wipe(int32_t n) {
  return n == kTransLinesClosingDown || n == kTransBlindsDown || n == kTransBlindsRight ||
         n == kTransLinesClosingAcross || (n >= kTransWipeDown && n <= kTransWipeLeft);
}
constexpr bool is_flying_layer(int32_t n) { return n == kTransFlyIn || n == kTransShrinkIn; }

}  // namespace scn
