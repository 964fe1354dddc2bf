#pragma once
// Where the sample game puts its pictures on the 800 × 600 screen, and the few colours that
// identify them. The generator draws with these; the sample's playthrough test looks for
// them on the screens the engine composes.
#include <cstdint>

namespace demo {

struct Box {
  int x, y, w, h;
  int CentreX() const { return x + w / 2; }
  int CentreY() const { return y + h / 2; }
};

constexpr int kScreenW = 800, kScreenH = 600;

// The framed window "イベント": "DATA\MainWin.bmp" placed by the shell at (0, 450). Its body
// is opaque; text starts 12, 26 inside it.
constexpr Box kWindow{0, 450, 800, 150};
constexpr uint8_t kWindowBody[3] = {22, 30, 70};  // R, G, B
// Text lines of the framed window: 24-pixel glyphs from y 476, a line every 28 pixels (the
// shell's layout: the font's size and 4 pixels between lines).
constexpr Box kWindowText{12, 476, 625, 112};
constexpr int kWindowLinePitch = 28;

// The title picture (the base of the title menu) and its two buttons.
constexpr uint8_t kTitleTop[3] = {28, 22, 84};      // sky colour of its top row
constexpr Box kTitleStart{300, 380, 200, 44};       // item "START"
constexpr Box kTitleEnd{300, 440, 200, 44};         // item "END"
constexpr Box kTitleName{150, 150, 500, 110};       // the title text's area

// Name plates ("NAMES"): unit 0 marks the plate's area above the window.
constexpr Box kPlate{16, 404, 200, 40};
constexpr uint8_t kPlateMina[3] = {236, 120, 160};  // plate colour of "ミナ"
constexpr uint8_t kPlateRen[3] = {90, 150, 230};    // plate colour of "レン"
// The face "FACE\mina.bmp", at its own position, above the window on the right.
constexpr Box kFace{628, 286, 160, 160};
constexpr uint8_t kFaceMina[3] = {250, 214, 186};   // the face's skin at its centre

// The two choice buttons of the town scene (image sets with a focused and a normal unit).
constexpr Box kChoiceLeft{250, 170, 300, 56};
constexpr Box kChoiceRight{250, 250, 300, 56};

// The button bar "WinMenu.mbf": eight buttons in a row along the top of the message window,
// QSAVE QLOAD LOG SKIP AUTO VOICE AUTOOFF SYSTEM.
enum BarButton { kBarQuickSave, kBarQuickLoad, kBarLog, kBarSkip, kBarAuto, kBarVoice, kBarAutoOff, kBarSystem };
constexpr Box bar_button(int i) { return {348 + 56 * i, kWindow.y + 5, 52, 20}; }

// The system menu "SysMenu.mbf": a panel with six items one under another, SAVE LOAD CONFIG
// TITLE EXIT RETURN.
enum SystemItem { kSystemSave, kSystemLoad, kSystemConfig, kSystemTitle, kSystemExit, kSystemReturn };
constexpr Box kSystemPanel{250, 120, 300, 350};
constexpr Box system_item(int i) { return {kSystemPanel.x + 40, kSystemPanel.y + 60 + 46 * i, 220, 38}; }

// The title and exit dialogs: a panel with the question and the buttons YES and NO.
constexpr Box kDialogPanel{200, 215, 400, 170};
constexpr Box kDialogYes{kDialogPanel.x + 40, kDialogPanel.y + 100, 150, 40};
constexpr Box kDialogNo{kDialogPanel.x + 210, kDialogPanel.y + 100, 150, 40};

// A place that no button, link word, plate or face ever covers: clicks there only advance.
constexpr int kNeutralX = 785, kNeutralY = 15;

// The frameless page "ノベル": text from (55, 41), 28 pixels a column and 26 a line (the
// font's size and 2 pixels between lines).
constexpr Box kNovelText{55, 41, 700, 520};
constexpr int kNovelLinePitch = 26;

}  // namespace demo
