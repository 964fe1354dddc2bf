#pragma once
// TScnPlay: the scenario player. One instance, owned by the main window, runs the compiled
// scenario of the scenario archive frame by frame and reports back through its hooks.
//
// The class is kept whole and split over source files by command family:
//   scn_play.cpp      construction, destruction, Stop, pause, variable tables, hooks
//   scn_dispatch.cpp  the record dispatcher, message begin, text line, end of page, labels
//   scn_flow.cpp      loading, jumps, calls, returns, start and reset of a game
//   scn_flags.cpp     flags, registers and conditionals
//   scn_dot.cpp       the dot sub-commands
//   scn_step.cpp      the step, its wait states, redraw notification, cursor set-up
//   scn_text.cpp      typing of text lines, Advance and Resume, link words
//   scn_window.cpp    message-window slots and pages
//   scn_speaker.cpp   speaker records, name plates and faces
//   scn_history.cpp   the history ring and its view
//   scn_skip.cpp      skip, auto mode, speeds
//   scn_sound.cpp     sound cues through the sound table
//   scn_buttons.cpp   buttons, choices, register buttons, waits, host commands
//   scn_input.cpp     mouse and key input, clicks, hover and link highlighting
//   scn_menus.cpp     script menus and the window-button menu
//   scn_layers.cpp    CG layers, the layer scroll and swap, the screen reset
//   scn_effects.cpp   screen effects
//   scn_transition.cpp  the screen update and its transitions
//   scn_parts.cpp     parts and animations
//   scn_cursors.cpp   the click and page cursors
//   scn_movie.cpp     movie playback
//   scn_seen.cpp      the picture-seen and scenario-seen tables
//   scn_save.cpp      saving and loading a running scenario (the file's bytes are
//                     scn_save_block.h)
// The header follows the same families.
//
// Scenario files: a flat run of records, each a u8 length L (the whole record, 2..255), an
// s8 opcode and L - 2 payload bytes; a zero length byte ends the script. The loaded file's
// length bounds every walk over the buffer: the end of the file, a length byte of 1 and a
// record running past the end all count as the end of the script.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/presentation/archive/arc_load.h"
#include "engine/presentation/image/dib_unit.h"
#include "engine/scenario/scn_save_block.h"
#include "engine/scenario/scn_state.h"
#include "platform/hook.h"

class TDIBBox;
class TMenuMan;
class TMBF;
class TBal;
class SOANM;
struct tagTXTLAYOUT;

// Owning pointer to a type that is complete only where the object is made (the compositor's
// and the sprite layer's types): the maker supplies the deleter through own(), so the player
// owns such objects through forward declarations alone.
template <class T>
using OwnedPtr = std::unique_ptr<T, void (*)(T*)>;
template <class T>
OwnedPtr<T> own(T* p) {
  return OwnedPtr<T>(p, [](T* q) { delete q; });
}
template <class T>
OwnedPtr<T> no_owned() {
  return OwnedPtr<T>(nullptr, nullptr);
}

// One pending call: where to come back to.
struct tagCALLDATA {
  std::string File;        // the calling scenario file; empty for a call made by the host
  int32_t Reserved1 = 0;
  int32_t Reserved2 = 0;
  int32_t ReturnPos = 0;   // offset of the record after the call, from the file's start
};

// One clickable button or choice on screen.
struct tagSBUTTON {
  std::string Source;
  std::string Label;
  std::string Target;
  int32_t X = 0, Y = 0;
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  int32_t Kind = 0;  // kButtonImage .. kButtonImageSet
  int32_t Register = 0;
  tagTXTLAYOUT* Layout = nullptr;
  std::unique_ptr<TDIBUnit> NormalUnit;
  std::unique_ptr<TDIBUnit> FocusedUnit;
  TBal* Sprite = nullptr;
  OwnedPtr<SOANM> Animation = no_owned<SOANM>();
  TMBF* ImageSet = nullptr;
  // The button keeps a record in the saved button records ('$' and '?' buttons, and those a
  // load rebuilds from records); register buttons have none. ButtonCount counts records, and
  // a removed button's record is found by its place among the buttons that have one.
  bool HasRecord = false;
};

// Button kinds.
enum : int32_t {
  kButtonImage = 0,      // hit rectangle; a normal and a focused image over "Work"
  kButtonPattern = 1,    // patterns 0 and 1 of a sprite file
  kButtonAnimation = 2,  // a running animation: modes 0 idle, 1 focused, 2 pressed
  kButtonRegister = 3,   // writes the hit cell of a sprite pattern into a register
  kButtonImageSet = 4,   // units 1 normal and 0 focused of an image set
};

// The band of a voiced speaker's lines in the history view, which replays the voice.
struct VoiceHotSpot {
  int32_t Index = 0;
  int32_t State = 0;  // 0 open (its bottom not known yet), 1 drawn, 2 highlighted
  int32_t X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;  // screen pixels; x1 and y1 excluded
  const uint8_t* Voice = nullptr;          // the 20-byte voice record inside the speaker entry
};

// One clickable word of the drawn text; a point hits when strictly inside.
struct LINKWORDS {
  std::string Word;
  int32_t X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
};

// The sound library's exports as the player calls them. The host binds them to the library;
// an unbound entry acts as a library that plays nothing and answers 0.
struct ScnSoundTable {
  std::function<int32_t(int32_t track)> PlayWSM;
  std::function<int32_t(int32_t track, int32_t step)> FadeInWSM;
  std::function<int32_t(int32_t from, int32_t to, int32_t step)> FadeWSM;
  std::function<int32_t()> StopWSM;
  std::function<int32_t()> StopWavAll;
  std::function<int32_t()> GetWavEnabled;
  std::function<int32_t(const char* file, const char* alias, int32_t offset, int32_t length, int32_t volume,
                        int32_t loops)>
      PlayWav;
  std::function<int32_t(const char* alias, int32_t from, int32_t to, int32_t step)> FadeOutWav;
  std::function<int32_t()> GetVoiceEnabled;
  std::function<int32_t()> StopVoice;
  std::function<int32_t()> IsVoicePlaying;
  std::function<int32_t(const char* file, int32_t offset, int32_t length, int32_t volume)> PlayVoice;
};

// Binds every entry to the sound library's export of that name (scn_sonaru.cpp). A program
// that calls it links the library, or the tests' recording stand-in for it.
void BindSoundLibrary(ScnSoundTable& table);

class TScnPlay {
 public:
  TScnPlay();
  ~TScnPlay();
  TScnPlay(const TScnPlay&) = delete;
  TScnPlay& operator=(const TScnPlay&) = delete;

  // ===== Hooks: the 24 slots in their fixed order. Firing an empty hook does nothing; hooks
  // that answer are tested for emptiness by their callers. "null" hooks get a null Sender.
  using NotifyEvent = std::function<void(TScnPlay* Sender)>;
  NotifyEvent OnRedraw;
  NotifyEvent OnBeforeRedraw;
  NotifyEvent OnWait;
  std::function<void(int32_t value)> OnScriptEvent;
  NotifyEvent OnHistoryClose;
  NotifyEvent OnWindowChange;
  NotifyEvent OnScreenRebuilt;
  NotifyEvent OnWindowDraw;
  NotifyEvent OnEnd;          // null
  NotifyEvent OnCallReturn;   // null
  std::function<int32_t(const char* text)> OnCommand;
  std::function<int32_t(const char* text)> OnQuery;
  std::function<void(const char* word)> OnLinkClick;
  std::function<uint8_t*(int32_t flag)> OnGetFlag;
  std::function<void(int32_t flag)> OnFlagChange;
  std::function<void(int32_t reg)> OnRegisterChange;
  std::function<int32_t(const char* file)> OnFileChange;
  std::function<int32_t(tagSBUTTON* button)> OnButtonHover;
  std::function<int32_t(tagSBUTTON* button)> OnButtonClick;
  NotifyEvent OnHostFlagChange;  // null
  std::function<void(bool shown)> OnWindowShow;
  std::function<void(bool show)> OnMenuShow;
  std::function<void(int32_t value)> OnHostValueChange;
  NotifyEvent OnReadSkipCancel;  // null

  // ===== Fixed sizes and numbers.
  static constexpr int kWorkAreaSize = 512;
  static constexpr int kInitialScriptBuffer = 131072;
  static constexpr int kTableEntries = 1024;        // flags and registers
  static constexpr int kSeenEntries = 512;          // picture-seen and scenario-seen tables
  static constexpr int kReadTextBytes = 8192;       // one bit per message id below 65536
  static constexpr int kSpareTableBytes = 32;
  static constexpr int kHistoryLines = 256, kHistoryLineSize = 64;
  static constexpr int kTextRecordSize = 256;
  static constexpr int kVoiceRecordSize = 253;      // 20 for a pack voice, more for a loose file
  static constexpr int kVoiceOffset = 16;           // offset field inside a voice record
  static constexpr int kHotRects = 7;
  // Records one step may run, across its re-runs. Far above any real run (a whole file under
  // fast-forward fits many times over), so that a loop of records that never waits cannot
  // hang the frame.
  static constexpr int kStepRecordCap = 1 << 20;
  // Pending calls at most: far beyond any real scenario, so that a scenario that calls
  // itself is refused instead of growing the call stack by megabytes a frame.
  static constexpr size_t kMaxPendingCalls = 256;

  // Wait states: the numbers are stored in save files.
  enum : int32_t {
    kWaitAdvance = 0,
    kWaitRun = 1,
    kWaitTyping = 2,
    kWaitTransition = 3,
    kWaitScroll = 4,
    kWaitCountdown = 6,
    kWaitAnimation = 7,
    kWaitChoice = 10,
    kWaitClick = 11,
    kWaitPage = 12,
    kWaitTimer = 13,
    kWaitWipe = 14,
    kWaitHost = 15,
    kWaitMovie = 16,
    kWaitEffect = 17,
    kWaitCornerPage = 18,
    kWaitEnded = 99,
  };

  // ===== Run state and input.
  bool Paused = false;
  bool Running = false;
  bool WindowHiddenByUser = false;
  bool WindowShown = false;
  bool Skipping = false;
  int32_t MouseX = 0, MouseY = 0;
  uint32_t MouseShift = 0;
  uint8_t PendingButton = 0;  // 0 left, 1 right, 2 middle
  bool ClickPending = false;
  bool MovePending = false;
  bool SwallowClick = false;
  bool HistoryOpen = false;
  bool Frameless = false;
  bool WindowFrameDrawn = false;
  bool ReshowWindows = false;
  uint8_t VoiceRecord[kVoiceRecordSize] = {};
  int32_t VoiceRecordLength = 0;  // bytes of VoiceRecord that came from the record; zeros follow
  bool GalleryMode = false;
  bool ScenarioListMode = false;
  std::vector<std::string> ChoiceTexts;
  bool ScreenRebuilt = false;

  // ===== The saved state block (window slots, layer, part and button records, counts).
  ScnStateBlock State;
  WindowSlot CurrentWindow;  // the slot the dispatcher writes into, or none

  // ===== Buttons.
  tagSBUTTON* FocusedButton = nullptr;
  tagSBUTTON* HighlightedButton = nullptr;
  tagSBUTTON* PressedButton = nullptr;
  int16_t ButtonOriginX = 0, ButtonOriginY = 0, ButtonStepX = 0, ButtonStepY = 0;
  int32_t NormalTextColour = 15;
  int32_t FocusTextColour = 6;

  // ===== Timing, speeds and modes.
  int32_t WaitCounter = 0;
  int32_t WaitState = kWaitAdvance;
  int32_t ResumeState = 0;
  int32_t WaitUntil = 0;  // timer time that wait state 13 waits for
  int32_t TimerBase = 0;
  int32_t TextSpeed = 3;
  int32_t AutoTextSpeed = 1;
  int32_t AutoWait = 0;
  int32_t SpareWait = 0;
  int32_t TypingDelay = 1;
  int32_t TypingCounter = 0;
  int32_t HotRects[kHotRects][4] = {};
  int32_t HotRectCount = 0;
  bool AutoMode = false;
  int32_t EffectLevel = 0;  // 0 normal, 1 faster, 2 no transitions
  bool SkipRead = false;
  bool SkipReadLimit = false;
  bool DrawThisStep = false;
  int32_t TextColour = 0;

  // ===== Resources found or made at run time.
  std::string VoicePackPath;
  TBal* CursorSprite = nullptr;   // registered in the compositor
  TMBF* NamePlates = nullptr;     // registered in the compositor
  // The face units the player made; each is some layout's FaceUnit.
  std::vector<std::unique_ptr<TDIBUnit>> FaceUnits;
  OwnedPtr<TMenuMan> ScrollBarMenu = no_owned<TMenuMan>();
  OwnedPtr<SOANM> ClickCursor = no_owned<SOANM>();
  OwnedPtr<SOANM> PageCursor = no_owned<SOANM>();
  int32_t ClickCursorAnim = -1, PageCursorAnim = -1;
  OwnedPtr<TMenuMan> ScriptMenu = no_owned<TMenuMan>();
  OwnedPtr<TMenuMan> SubMenu = no_owned<TMenuMan>();
  OwnedPtr<TMenuMan> WindowMenu = no_owned<TMenuMan>();  // handed over by the host, then owned
  int32_t ScrollTargetX = 0, ScrollTargetY = 0, ScrollStepX = 0, ScrollStepY = 0;
  SOANM* WaitAnimation = nullptr;
  // Set on the first step of a click, page or corner wait that was not skipped: it places the
  // cursor and sets the auto-mode count once, with or without a cursor to show. Cleared
  // whenever the step machine enters another state, and by SetupCursors.
  bool WaitStarted = false;

  // ===== Scenario text.
  uint8_t TextRecord[kTextRecordSize] = {};
  tagTXTLAYOUT* CurrentLayout = nullptr;
  uint8_t StoredLine[kTextRecordSize] = {};  // a stored line being drawn again, as text
  static constexpr int kLinkBufferSize = 128;
  char LinkBuffer[kLinkBufferSize] = {};  // the characters of the link word being collected
  int32_t LinkRemaining = 0;
  LINKWORDS* CurrentLink = nullptr;
  std::unique_ptr<LINKWORDS> OpenLink;  // a "[L" word of stored text before its "]"
  int16_t LinkMarker = 0;               // 'L' while a "[L" word is open

  // ===== Lists.
  std::vector<tagCALLDATA> CallStack;  // the last entry on top
  std::vector<std::unique_ptr<tagSBUTTON>> ButtonList;
  std::vector<OwnedPtr<SOANM>> Animations;
  std::vector<std::unique_ptr<LINKWORDS>> LinkList;
  LINKWORDS* HoverLink = nullptr;
  std::unique_ptr<TDIBUnit> LinkSaveUnder;  // the screen under the highlighted word
  std::vector<std::string> PartsFiles;

  // ===== Tables read from the scenario archive ("FlgTbl", "RegTbl"); nothing reads them.
  std::vector<uint8_t> FlagTable;
  std::vector<uint8_t> RegisterTable;

  // ===== Script. ScriptBuffer starts at 131072 bytes and only grows; it may hold bytes of an
  // earlier, longer file past ScriptLength. ScriptPos is an offset from the buffer's start.
  std::vector<uint8_t> ScriptBuffer;
  int32_t ScriptBufferSize = 0;
  int32_t ScriptLength = 0;
  int32_t ScriptPos = 0;
  std::string LoadedFile;  // the scenario file now in the buffer
  uint8_t WorkArea[kWorkAreaSize] = {};

  // ===== Transitions (scn_transition.cpp).
  int32_t TransitionNo = 0;
  int32_t TransStart = 0;
  int32_t TransTarget = 0;
  int32_t TransStep = 0;
  int32_t TransMode = 0;  // bit 0: advance the level each frame; bit 2: toggle bit 0 each frame
  int32_t TransLevel = 0;
  int32_t TransAux = 0, TransAuxStep = 0;  // alpha, block size or wave amplitude
  int32_t TransDivisor = 0;
  int32_t TransTopLayer = 0;  // the layer that transitions 23 and 24 move
  int32_t WipePos = 0;  // also the column that the part wipe-in has reached
  int32_t OffsetTable[256] = {};  // row offsets of the waving and jittering fades

  // ===== Switches.
  bool ManualSkip = false;
  bool TransitionsOff = false;
  bool HostFlag = false;

  // ===== History ring.
  std::vector<uint8_t> HistoryBuffer;  // kHistoryLines entries of kHistoryLineSize bytes
  int32_t HistoryWrite = 0;
  int32_t HistoryCount = 0;
  // The view: the layout "History" over the dimmed picture, with the scroll bar (item 2 a
  // vertical slider whose value is the top entry shown).
  static constexpr int kVoiceHotSpots = 32;
  tagTXTLAYOUT* HistoryLayout = nullptr;
  VoiceHotSpot VoiceHotSpots[kVoiceHotSpots] = {};
  int32_t HotSpotCount = 0;
  int32_t FocusedHotSpot = -1;

  // ===== Archives (owned; the host stores them before the first step).
  std::unique_ptr<TArcLoad> ScbArchive;
  std::unique_ptr<TArcLoad> DataArchive;
  std::unique_ptr<TArcLoad> ImageArchive;

  // ===== Surfaces on the compositor (made by AttachScreen, deleted through the compositor).
  TDIBUnit* BgUnit = nullptr;
  TDIBUnit* MsgUnit = nullptr;
  TDIBUnit* WorkUnit = nullptr;
  TDIBUnit* FadeUnit = nullptr;
  TDIBUnit* LayerUnits[8] = {};  // picture layers 0..7, registered in the compositor
  TDIBUnit* EffectUnit = nullptr;

  // ===== Flags of the frame.
  bool RedrawRequest = false;
  bool AlreadyRead = false;
  bool FastForward = false;

  // ===== Music.
  int32_t MusicTrack = 0;

  // ===== Save-block geometry (set by AttachScreen).
  int32_t ThumbWidth = 0, ThumbHeight = 0, ThumbSize = 0;
  int32_t ScreenWidth = 0, ScreenHeight = 0;

  int32_t HostValue = 0;
  TDIBBox* Box = nullptr;  // not owned
  std::string CurrentFile;
  std::string SaveTitle;
  std::string ClickSoundName;
  std::string FocusSoundName;
  std::vector<uint8_t> SaveBlock;

  // ===== Tables.
  uint8_t SpareTable[kSpareTableBytes] = {};
  int16_t Registers[kTableEntries] = {};
  uint8_t Flags[kTableEntries] = {};
  uint8_t CGSeen[kSeenEntries] = {};
  uint8_t ScenarioSeen[kSeenEntries] = {};
  uint8_t ReadText[kReadTextBytes] = {};

  // ===== Movie state (scn_movie.cpp).
  std::string MovieName;
  int32_t MovieFrame = 0;  // the frame waiting in MoviePixels
  bool MovieLoop = false;
  std::vector<uint8_t> MovieHeader;
  int MovieHandle = -1;    // the data archive's handle while a frame is read, else -1
  int32_t MovieBase = 0;   // the entry's first byte in the archive
  int32_t MovieWidth = 0, MovieHeight = 0, MovieStride = 0;
  std::vector<uint8_t> MovieData;    // one compressed frame
  std::vector<uint8_t> MoviePixels;  // the decoded frame to paint next
  std::vector<uint8_t> MovieDecode;  // a frame being decoded, swapped in when it decodes
  uint32_t MovieClock = 0;

  // ===== Part wipe-in (scn_parts.cpp).
  TDIBUnit* WipeUnit = nullptr;  // a unit of a registered image set
  char WipeMode = 0;             // 'H' from the left

  // ===== The sound library (bound by the host).
  ScnSoundTable Sound;

  // ----- Player object (scn_play.cpp).
  // Binds the compositor (the first call only) and makes the player's surfaces on it.
  void AttachScreen(TDIBBox* box);
  void Stop();
  void SetPause(bool pause);
  void LoadVariableTables();
  void NotifyWindowChange();
  void FireHostValue(int32_t value);
  void ForgetImageSet(TMBF* set);  // a registered set is about to be deleted
  // Reads the entry that arc has just opened (Size bytes) into dst and closes it.
  static bool ReadOpenEntry(TArcLoad& arc, uint8_t* dst);

  // ----- Dispatcher (scn_dispatch.cpp).
  enum class Next { Continue, End, Rerun };
  bool Execute();
  int8_t PeekOpcode() const;
  int32_t PeekWindowLayout();
  // Length of the record at pos, or 0 where a walk must stop: the end of the loaded file, a
  // zero or 1 length byte, or a record that runs past the end.
  int RecordLengthAt(int32_t pos) const;
  // The position after the first ':' record named label, or -1; the scan runs from the
  // start of the loaded file.
  int32_t FindLabel(const std::string& label);
  void MessageBegin(const uint8_t* rec);
  void TextLine(const uint8_t* rec);
  Next EndOfPage();
  void ReturnRecord();
  void EndOfScript();

  // ----- Jumps, calls and loading (scn_flow.cpp).
  bool OpenScript(const std::string& name, bool mark_seen);
  bool ReadScript(const std::string& name);
  bool LoadFile(const std::string& name, bool mark_seen);
  void Jump(const std::string& target);
  bool JumpTo(const std::string& target);  // false when execution did not move
  void GotoOrCall(const uint8_t* rec);
  void Return();
  void StartScenario(const std::string& name);
  void LoadScenario(const std::string& name);
  void Reset();
  void ClearRun();

  // ----- Flags, registers and conditionals (scn_flags.cpp).
  void DoFlag(const uint8_t* rec);
  void DoRegister(const uint8_t* rec);
  void DoCondition(const uint8_t* rec, bool invert);
  void SkipToElseOrEndif();
  void SkipToEndif();
  void SkipForward(bool stop_at_else);
  uint8_t FlagValue(int32_t n);
  int16_t RegisterValue(int32_t n) const;

  // ----- Dot sub-commands (scn_dot.cpp): true continues the run, false re-runs the step.
  bool DoDotCommand(const uint8_t* rec);

  // ----- Step and wait states (scn_step.cpp).
  bool Step(bool draw);
  void NotifyRedraw();
  void FlushText();
  void SetupCursors();
  void AnimationStep();
  bool RunWaitState();  // true asks for a re-run
  void AnimationWaitStep();
  bool FirstWaitStep(const SOANM* cursor);
  void ClickWaitStep();
  void PageWaitStep();
  void CornerWaitStep();
  void DrawBgToScreen();

  // ----- Text (scn_text.cpp).
  void TypeStep();
  // A stopping markup "/" m of the line being typed: true when it ends the record.
  bool TextMarkup(uint8_t m);
  // A whole string at once at the layout's pen: speaker lines and frameless pages drawn again.
  void DrawTextLine(tagTXTLAYOUT* layout, const char* text);
  // The layout's text (from its column) at once, with the "[L" link form of stored pages.
  void RenderStoredText(tagTXTLAYOUT* layout);
  // A stored record put back into a slot and drawn: text lines and speaker lines.
  void AppendStoredLine(WindowSlot slot, const uint8_t* rec);
  void AppendLinkBytes(const uint8_t* bytes, size_t n);
  void ClearLinkWords();
  void Advance();
  void Resume();
  void ReloadTypingDelay();
  void ForgetVoice();
  struct TextWalk;

  // ----- Message windows (scn_window.cpp).
  void DoWindow(const uint8_t* rec);
  void OpenWindow(tagTXTLAYOUT* layout);  // null: the default window
  void CloseWindow(tagTXTLAYOUT* layout);
  void CloseSubWindow();
  void DrawComposedWindow();
  WindowSlot NewWindowSlot(tagTXTLAYOUT* layout);
  void StartPage(WindowSlot slot);
  void ShowWindow();
  void RefreshWindowFrame();
  void RedrawWindows();
  void ToggleWindow();
  void SaveMessageLayer();
  std::string GetLayoutName() const;
  void BeginTypingLine(WindowSlot slot);
  int32_t FindLayoutIndex(const char* name);
  int32_t LayoutIndexOf(tagTXTLAYOUT* layout);  // null: the default window
  tagTXTLAYOUT* SlotLayout(WindowSlot slot) const;  // null for none
  int FindSlotOfLayout(const tagTXTLAYOUT* layout);  // the first slot in use with it, or -1
  void RemoveSlot(int i);
  void RestoreUnderWindow(tagTXTLAYOUT* layout);  // the screen under its window image from "Bg"
  void DimPage();          // the screen := "Bg" at half brightness, kept in "Msg"
  void KeepScreenInMsg();  // "Msg" := the screen, and the erase backdrop
  // Every stored record of the slot's page, in order, within its stored text.
  void ForEachStoredRecord(WindowSlot slot, const std::function<void(const uint8_t* rec, int len)>& each);
  // A stored text or speaker record drawn at once on a line of a frameless page.
  void DrawStoredLine(tagTXTLAYOUT* layout, int32_t line, const uint8_t* rec, int len);
  const char* StoredLineText(const uint8_t* rec, int len);  // in StoredLine
  const char* HoldLine(std::string_view text);  // text (cut to fit) in StoredLine
  void ClearLayoutPage();   // the current layout's name tag, line and column
  void ResetLayoutLine();   // the current layout's line
  void EmptyCurrentSlot();
  // '.'44: the message windows leave the screen ("Bg" shown); their pages are set up again.
  void ClearWindows();

  // ----- Speaker lines, name plates and faces (scn_speaker.cpp).
  void DoSpeaker(const uint8_t* rec);
  // "FACE\" + name + ".bmp" of the data archive into the layout's face unit, made on first
  // use; a picture that is missing leaves the face the unit held.
  void LoadFace(tagTXTLAYOUT* layout, const std::string& name);
  // The current layout's name plate and face over the window, after every typing step.
  void DrawWindowOverlays();
  // The speaker of the current window shown again (a load).
  void ShowSpeakerName(const std::string& name);
  void FindNamePlates();     // the "NAMES" image set
  void DrawNamePlate(tagTXTLAYOUT* layout);
  void EraseFace(tagTXTLAYOUT* layout);   // the screen under the face restored from "Bg"
  void ErasePlate();                      // the plate area of "NAMES" restored from "Bg"
  void DeleteFace(tagTXTLAYOUT* layout);
  // Deletes every face unit and clears every layout's face and plate.
  void ForgetFaces();

  // ----- History (scn_history.cpp).
  void ClearHistory();
  void AddHistoryLine(const char* text);
  // A speaker entry: "%【", the name, "】", NUL, then "#" and the line's 20-byte voice
  // record when it has one.
  void AddHistorySpeaker(const char* name);
  // Index 0 is the oldest entry held; an index past the newest gives the newest. Null when
  // the history is empty. An entry is read as at most kHistoryLineSize bytes.
  const char* GetHistoryLine(int32_t index) const;
  std::string_view HistoryText(int32_t index) const;  // the entry's text, bounded
  int32_t HistoryHeld() const;  // HistoryCount kept to 0..256 (it may come from a save)
  uint8_t* NextHistoryEntry();  // zeroed, with the counters advanced
  // The host's: the scroll bar from the image set at path in DataArchive (once at start-up,
  // with "Data\VscrBar.mbf"); opening or closing the view; the mouse wheel.
  void LoadScrollBar(const std::string& path);
  void ToggleHistory();
  void WheelUp();
  void WheelDown();  // outside the view: Advance
  void OpenHistory();
  // Also what a right click in the view does.
  void CloseHistory();
  void DrawHistory();
  void ScrollBarSelect(void* Sender, int32_t index);
  static constexpr int32_t kScrollBarKnob = 2;  // the scroll bar's slider item
  // The view's hover test for the pointer at (x, y): true when an outline was drawn again.
  bool UpdateVoiceHotSpots(int32_t x, int32_t y);
  // A click in the view that the scroll bar did not take: the voice of the band under the
  // pointer is played again; false when there is none.
  bool ReplayHistoryVoice();
  // The top entry shown and its range: the scroll bar's slider, or the player's own value
  // when the scroll bar has none.
  int32_t HistoryTop() const;
  void SetHistoryTop(int32_t top);
  void SetHistoryRange(int32_t max);

  // ----- Skip, auto mode and speeds (scn_skip.cpp).
  void SetSkip(bool on);
  // Ctrl held and released. Over unread text, with read-text skip limited to read text,
  // Ctrl does nothing at all: false.
  bool CtrlSkipOn();
  void CtrlSkipOff();
  void SetSkipRead(bool on);
  void SetAutoMode(bool on);
  void SetTextSpeed(int32_t v);
  void SetAutoTextSpeed(int32_t v);
  void SetAutoWait(int32_t v);
  void SetSpareWait(int32_t v);

  // ----- Sound cues (scn_sound.cpp). Paths handed to the library are native: the library
  // opens them as they are.
  void DoVoice(const uint8_t* rec);
  void DoMusic(const uint8_t* rec);
  void DoSoundEffect(const uint8_t* rec);
  void StopMusic();
  void PlayMusic(int32_t track);
  void FadeInMusic(int32_t track, int32_t step);
  void FadeOutMusic();
  void StopAllSounds();
  void PlaySound(const char* name, int32_t volume, int32_t repeat);
  void PlayMenuSound(const char* name, int32_t volume);
  void SetVoiceArchive(const std::string& path);
  // The voice of the line: a copy of a voice record's payload, the rest of VoiceRecord cleared.
  void SetVoiceRecord(const uint8_t* payload, int32_t length);
  void ReplayVoice();
  void StopVoiceLine();
  bool VoiceLinePlaying();
  void PlayVoiceRecord();  // plays VoiceRecord as it stands; voice is known to be enabled

  // ----- Buttons, choices, waits and host commands (scn_buttons.cpp).
  void DoButton(const uint8_t* rec);
  void DoChoice(const uint8_t* rec);
  void AddRegisterButton(const uint8_t* rec);
  void DoWait(const uint8_t* rec);
  int32_t DoHostCommand(const uint8_t* rec);
  // Removes every button from the screen and deletes it.
  void ClearButtons();
  // Deletes every button without touching the screen (a new run or a load).
  void DeleteButtons();
  void RemoveButton(const std::string& label);
  void FocusButton(tagSBUTTON* button);
  void UnfocusButton(tagSBUTTON* button);
  void Unfocus();
  void FocusNext();
  void FocusPrev();
  void ClickButton();
  // The layout a text button of that name is drawn from (one with a window image), or null.
  tagTXTLAYOUT* TextButtonLayout(const std::string& name);
  // A text button's two looks, copies of window images with its label drawn in: the focused
  // look is the image of the layout name + "F" (or the button's own when there is none) with
  // the label laid out by the button's layout in FocusTextColour, the normal look the
  // button's own image with the label laid out by the "F" layout in NormalTextColour. '$'
  // records and a load draw text buttons with it.
  void DrawTextButtonLooks(tagSBUTTON& button, tagTXTLAYOUT* layout);

  // ----- Input (scn_input.cpp).
  void UpdateHover(int32_t x, int32_t y);
  void ProcessMove();
  void ProcessClick();
  // Host events: recorded here, handled at the start of the next step. button: 0 left,
  // 1 right, 2 middle.
  void MouseDown(int32_t button, uint32_t shift, int32_t x, int32_t y);
  void MouseUp(int32_t button, uint32_t shift, int32_t x, int32_t y);  // the history's scroll bar
  void MouseMove(uint32_t shift, int32_t x, int32_t y);
  void KeyDown(int32_t key, uint32_t shift);
  void KeyUp(int32_t key, uint32_t shift);
  void HighlightLink();
  void UnhighlightLink();

  // ----- Script menus and the window-button menu (scn_menus.cpp).
  // A menu from the image set at path in DataArchive, drawing on Box, its sounds played by
  // MenuSound; the caller owns it. Null, and nothing made, when the archive lacks the file.
  TMenuMan* LoadMenu(const std::string& path);
  // OnSound of the menus LoadMenu makes: the click and focus sounds, when they are named.
  void MenuSound(void* Sender, int32_t code);
  void PaintScriptMenus();
  void DeleteScriptMenus();
  void SetWindowMenuSkip(bool checked);  // the "SKIP" item of the window-button menu
  void DisableWindowMenu();
  void ShowWindowMenu();  // enabled and painted with the main window
  // The hooks of the script menus ('.'20 and '.'22 install them): a selection jumps to the
  // chosen item's name and runs on; focus, unfocus and deletion are told to the host.
  void MenuSelect(void* Sender, int32_t index);
  void SubMenuSelect(void* Sender, int32_t index);
  void MenuFocus(void* Sender, int32_t index);
  void MenuUnFocus(void* Sender, int32_t index);
  void MenuFree(TMenuMan* menu);
  // '.'20: the script menu from "Data\" + file over the picture, taking the choice wait's
  // clicks; its Path is the file as given (a save reopens it from that name).
  void OpenScriptMenu(const std::string& file);
  // The hooks of an open script menu: selection, focus, unfocus and deletion.
  void HookScriptMenu(TMenuMan& menu);
  // '.'21: the screen keeps the menu's picture ("Work") in "Bg"; the host value returns to 0
  // with or without a menu.
  void CloseScriptMenu();
  // '.'22: the second menu, from the data archive's file as named; no sounds, not painted.
  void OpenSubMenu(const std::string& file);
  // '.'28: "ALL" every item, "*" and a prefix the items whose names begin with it, any other
  // name that item.
  void UncheckMenuItems(std::string_view name);

  // ----- CG layers (scn_layers.cpp). Layers 0..7 are pictures, 10 the effect layer (its
  // record is LayerInfo 8); 8, 9 and every other number have no slot.
  static constexpr int kPictureLayers = 8, kEffectLayer = 10, kEffectInfo = 8;
  static constexpr size_t kMaxLayerName = LayerInfo::kNameSize - 1;  // longer names are refused
  void ParseLayerRecord(const uint8_t* rec);
  // Loads the image pack's picture into the layer; null, with the layer unchanged, when the
  // picture is missing or the layer or name is refused.
  TDIBUnit* LoadLayer(const std::string& name, int x, int y, int layer);
  void ClearLayer(int layer);
  void ClearLayers();
  void SetupScroll(const uint8_t* rec);  // '.'42
  void ScrollLayer();
  void SwapLayers();                     // '.'37
  void ResetScreen();
  void ResetWindowPages();
  void DetachScreen();

  // ----- Screen effects (scn_effects.cpp).
  void DoEffect(const uint8_t* rec);
  void EffectStep();

  // ----- Screen update and transitions (scn_transition.cpp).
  void DoTransition(const uint8_t* rec);
  void TransitionStep();
  void FinishTransition();
  void SetEffectLevel(int32_t level);
  void ReshowScreen();                   // '.'25

  // ----- Parts and animations (scn_parts.cpp).
  void DoParts(const uint8_t* rec);
  void ClearAnimations();
  // The image sets of parts ('.'18 and '.'19): file is an image-set file of the data
  // archive; the set is known by its name without the extension.
  void LoadPartsFile(const std::string& file);
  void FreePartsFile(const std::string& file);
  // Every set that LoadPartsFile registered is deleted through the compositor, which tells
  // every holder of the set or its units (ForgetImageSet).
  void FreePartsFiles();
  void WipeStep();
  void SetAnimationBackdrop();
  bool StepAnimation(SOANM* anim);  // false once the animation has stopped

  // ----- The click and page cursors (scn_cursors.cpp): a cursor is shown while its
  // animation runs.
  bool CursorShown(const SOANM* cursor) const;
  void EraseCursor(SOANM* cursor);
  void StepCursor(SOANM* cursor);
  void PlaceClickCursor();   // after the typed text
  void PlacePageCursor();    // at the last column of the last line
  void PlaceCornerCursor();  // near the screen's bottom-right corner
  TBal* FindCursorSprite();  // the "CURSOR" sprite file, loaded when not registered yet

  // ----- Movies (scn_movie.cpp). A TX0 movie of the data archive plays into "Bg" and the
  // screen in wait state 16; index 255 of its frames is transparent.
  void PlayMovie(const std::string& name, char mode);  // mode 'L' loops
  void MovieStep();
  void StopMovie();  // frees the frame buffers; wait state 1
  void PaintMovieFrame(TDIBUnit* unit);
  bool MoviePlaying();       // the compositor's movie

  // ----- Seen tables (scn_seen.cpp).
  static uint8_t SeenMarker(int32_t index, std::string_view name);
  void MarkScenarioSeen(const std::string& name, int32_t index);
  void MarkCGSeen(const std::string& name, int32_t index);
  int32_t ScenarioIndex(const std::string& name);
  bool IsScenarioSeen(const std::string& name);
  bool IsCGSeen(const std::string& name);
  // The script menu's items whose names are no seen picture, or no seen scenario file, are
  // disabled.
  void DisableUnseenCGItems();
  void DisableUnseenScenarioItems();

  // ----- Save block (scn_save.cpp). The shell's quick save and load use "Saves\KESO_zizidQ.Sav",
  // its slots "Saves\KESO_zizid1.Sav" to "Saves\KESO_zizid3.Sav"; paths are program paths.
  //
  // Writes the running scenario to path: the line being typed is finished first, then the
  // block is built (BuildSaveData) and the file replaced whole or not at all, so a crash or a
  // full disc never destroys the previous save. comment: null for the quick save (the summary
  // is then the choices or the window's page), the slot's comment otherwise. False when the
  // file could not be written; the shell does not report that.
  bool SaveToFile(const std::string& path, const char* comment);
  // The save block of the running scenario, into SaveBlock.
  void BuildSaveData(const char* comment);
  // Whether LoadFromFile would read the file: its length against its layout, every count
  // against its records, wait state, kinds, layouts, terminated names, and scenario files
  // and positions that the scenario archive has. The shell calls it before it stops the
  // game, so that a refused file leaves the game running. A refusal writes one log line.
  bool CheckSaveFile(const std::string& path);
  // The same check of a block in memory; why names the first fault.
  bool CheckSaveData(const std::vector<uint8_t>& bytes, std::string& why);
  // Restores the scenario saved in path: pictures, windows, parts, animations, buttons, the
  // script menu and the music, and leaves the player running in the saved wait state with
  // the screen rebuilt and the next mouse-down dropped. A file that cannot be read or that
  // CheckSaveFile refuses changes nothing (false). The shell stops the player first and
  // returns to its game mode afterwards.
  bool LoadFromFile(const std::string& path);

  // ----- Helpers.
  // Every hook is fired through a copy (a handler may clear its own hook); an empty hook does
  // nothing and answers 0 or null.
  template <class Hook, class... Args>
  static auto Fire(const Hook& hook, Args&&... args) {
    return platform::fire_hook(hook, std::forward<Args>(args)...);
  }

 private:
  // CG layers and transitions.
  void ResetPages();                      // every open slot's page must be set up again
  void ComposeWork(int32_t left_out);     // picture layers into "Work"; left_out: -1 for none
  void HideWindowForUpdate();
  void SetupTransition();
  bool TransitionFrame();                 // true when this frame finished the transition
  bool FadeFrame();
  bool RuleFrame();
  bool StripFrame();
  bool FlyingLayerFrame();

  // Screen effects.
  void EndEffect();

  // Parts.
  void AddPartRecord(std::string_view set, std::string_view item, int16_t kind);
  void DoPatternPart(const std::string& operand, bool erase);
  void DoAnimationPart(char mode, const std::string& operand, bool erase);
  void DoUnitPart(char mode, const std::string& operand, bool erase);
  // The sprite file "PAnm\" + name + ".bal" of the data archive, not registered, with its
  // creator's reference for the caller to release; null when missing.
  TBal* LoadPartsBal(const std::string& name);
  // A new part animation of the file, stopped on its first frame with nothing shown.
  SOANM* AddPartAnimation(TBal* bal, int32_t index, const std::string& name);
  // A load's animation part: the registered file set, or else the one of "PAnm\"; nothing
  // when neither has the animation.
  void RestorePartAnimation(const std::string& set, const std::string& item);

  // Save block.
  bool RebuildFromSaveBlock();  // false when the current scenario file is missing
  void RestorePictures();
  void RestoreScriptMenu(SaveMenuRecord record);
  void RestoreWindows();
  void RestoreCurrentWindow();
  void RestoreParts();
  void RestoreButtons();
  char ChapterText[SaveFileRecord::kNameSize] = {};  // the chapter layout keeps a pointer to it

  // Movies.
  bool ReadMovieFrame(TArcLoad& arc, int32_t frame);  // into MoviePixels; false keeps it

  WindowSlot run_window_;          // the dispatcher's window for the current run of records
  int32_t history_top_ = 0, history_top_max_ = 0;  // without a slider in the scroll bar
  int32_t step_records_ = 0;       // records run in the current step, across re-runs
  bool cap_reported_ = false;      // the record cap tripped in the previous step
  bool call_limit_reported_ = false;  // a call was refused since the last one accepted
  int32_t last_action_state_ = -1; // the state whose action the step machine ran last

  // Buttons.
  void DrawImageSetButton(tagSBUTTON& button, int32_t unit);  // unit 0 focused, 1 normal
  void FocusStep(int direction);                               // FocusNext and FocusPrev
  void RemoveButtonRecord(int index);
  bool ButtonRecordClears(const uint8_t* rec);  // true for the clearing form
  // The record the next '$' or '?' button fills, zeroed; the null view when all 64 are used.
  ButtonRecord NewButtonRecord();
  // The button joins the list with its record, which is counted.
  tagSBUTTON* AddRecordedButton(std::unique_ptr<tagSBUTTON> button);
  bool MakeImageSetButton(tagSBUTTON& button);
  bool MakeAnimatedButton(tagSBUTTON& button);
  bool MakePatternButton(tagSBUTTON& button);
  bool MakeTextButton(tagSBUTTON& button, ButtonRecord record);
  // label in the layout's pen, drawn into unit in the unit's own coordinates.
  void DrawButtonLabel(TDIBUnit* unit, tagTXTLAYOUT* layout, const std::string& label, int32_t colour);

  // Script menus.
  void JumpFromMenu(std::string target);
  int32_t written_cell_ = -1;  // the cell the highlighted register button wrote last
};
