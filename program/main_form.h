#pragma once
// TMainForm: the main window of the game and the owner of the engine. It builds the engine
// at start-up, runs the frame loop from the application's idle event, answers the scenario
// player's and the menus' hooks, and tears everything down at the end. The window, the
// application loop and the desktop are platform services that it is given; the window
// layer calls the handlers below as the form resource wires them, and tests call them
// directly.
//
// The class is kept whole and split over source files by area:
//   form_create.cpp    construction, FormCreate, FormShow (start-up)
//   data_files.cpp     where the data files lie, on disk or a mounted disc
//   settings_file.cpp  the settings file, read at start-up and written at close
//   menu_bar.cpp       the window's menu bar, its handlers and the save slots
//   frame_loop.cpp     the idle handler, the modes, the title sequence, drawing helpers
//   display_modes.cpp  window and full screen, the application's activation
//   button_bar.cpp     the in-game button bar and the scenario player's hooks
//   input_routing.cpp  keys, clicks, moves and the wheel, to the menus, screens and player
//   system_menu.cpp    the system menu, the modal dialogs and the sub-screen
//   shutdown.cpp       closing, the end of the scenario, destruction
//   config_screen.cpp  the configuration screen
//   extras_screens.cpp the CG gallery, the music room and the scene list
//   staff_roll.cpp     the staff roll
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/desktop.h"
#include "platform/form_window.h"
#include "platform/menu_item.h"
#include "program/startup/sys_file.h"

class TArcLoad;
class TDIBBox;
class TDIBUnit;
class TMenuMan;
class TScnPlay;

// What the start-up reads from outside the program. Each source can be replaced in tests.
struct ShellEnvironment {
  std::vector<std::string> arguments;  // command-line arguments after the program, native
  std::string program_dir;             // the program's own directory, native
  // The registry value "InstPath" (native, "" when absent); the user's key file by default.
  std::function<std::string()> install_path;
  // The mount table (/proc/self/mountinfo) by default.
  std::function<std::string()> mountinfo;
};

class TMainForm {
 public:
  // Shell modes (Mode).
  enum : int32_t {
    kModeNone = 0,
    kModeTitle = 2,
    kModeGame = 6,
    kModeExtrasList = 8,
    kModeFirstFrame = 9,
    kModeStaffRoll = 10,
    kModeEventViewer = 12,
    kModeSubScreen = 14,
    kModeConfig = 15,
    kModeDialog = 16,
    kModeSceneReplay = 19,
  };
  static constexpr int32_t kFrameMs = 33;
  static const char kCaption[];

  TMainForm(platform::FormWindow& window, platform::Application& app, platform::Desktop& screen,
            ShellEnvironment environment);
  ~TMainForm();
  TMainForm(const TMainForm&) = delete;
  TMainForm& operator=(const TMainForm&) = delete;

  // ===== Platform services.
  platform::FormWindow& Window;
  platform::Application& App;
  platform::Desktop& Screen;

  // ===== Own fields, in the form's order.
  bool NotShown = false;
  bool InFrameStep = false;
  bool DialogPrevPaused = false;
  bool DialogSavedScreen = false;
  bool DisplayChanging = false;
  bool ExitConfirmed = false;
  std::string ImagePackPath;
  std::string MusicPath;
  std::string VoicePackPath;
  std::string InstallDir;  // CP932, ending in a separator
  TDIBUnit* StoreUnit = nullptr;  // in the compositor's layer list
  std::vector<std::string> FontList;
  std::string FontName;
  std::string PendingFont;
  bool FontChanged = false;
  int32_t FontIndex = 0;
  bool TitlePaused = false;
  TArcLoad* DataArchive = nullptr;  // the player's
  int32_t ExtrasKind = 0;
  int32_t CgPage = 0;
  int32_t EventIndex = 0;
  int32_t ScenePage = 0;
  int32_t MusicTrack = 0;
  std::vector<std::string> EventList;
  int32_t DialogKind = 0;
  std::unique_ptr<TDIBBox> Box;
  std::unique_ptr<TScnPlay> Player;
  std::unique_ptr<TMenuMan> SysMenu;
  std::unique_ptr<TMenuMan> WinMenu;
  std::unique_ptr<TMenuMan> ConfigMenu;
  std::unique_ptr<TMenuMan> ExtrasMenu;
  std::unique_ptr<TMenuMan> ExtrasPageMenu;
  std::unique_ptr<TMenuMan> DialogMenu;
  std::unique_ptr<TDIBUnit> SysMenuArt;
  std::unique_ptr<TDIBUnit> SysMenuBase;
  bool SysMenuPrevPaused = false;
  int32_t ScreenWidth = 0, ScreenHeight = 0;
  int32_t DesktopWidth = 0, DesktopHeight = 0;
  bool FullScreen = false;
  int32_t Mode = kModeNone;
  int32_t SubMode = 0;
  int32_t ReturnMode = 0;
  int32_t DialogReturnMode = 0;
  uint32_t FrameStart = 0, FrameDeadline = 0;
  std::unique_ptr<TDIBUnit> StaffRollImage;
  uint32_t StaffRollStart = 0;
  int32_t StaffRollOffset = 0;
  tagSYSFILE SysFile;
  int32_t LastMouseX = 0, LastMouseY = 0;
  platform::ShiftState LastShift = 0;

  // ===== The menu bar MainMenu1 and its items.
  std::unique_ptr<platform::MenuItem> MainMenu1;
  platform::MenuItem *File1 = nullptr, *LoadRootItem = nullptr, *SaveRootItem = nullptr, *Sep1 = nullptr,
                     *ExitItem = nullptr;
  platform::MenuItem* LoadItems[3] = {};  // LoadItem1 .. LoadItem3
  platform::MenuItem* SaveItems[3] = {};  // SaveItem1 .. SaveItem3
  platform::MenuItem *SettingItem = nullptr, *TextSpeedItem = nullptr, *TextLowItem = nullptr,
                     *TextNormalItem = nullptr, *TextHighItem = nullptr, *TextNowaitItem = nullptr,
                     *SkipModeItem = nullptr, *ScreenEffectItem = nullptr, *BGMB2 = nullptr, *VoiceVolItem = nullptr,
                     *SEVolItem = nullptr;
  platform::MenuItem* BGMVolItems[4] = {};    // BGMVolItem0 .. BGMVolItem3
  platform::MenuItem* VoiceVolItems[4] = {};  // VoiceVolItem0 .. VoiceVolItem3
  platform::MenuItem* SEVolItems[4] = {};     // SEVolItem0 .. SEVolItem3

  // ----- Start-up (form_create.cpp).
  void FormCreate(void* Sender);
  void FormShow(void* Sender);

  // ----- Data files (data_files.cpp). Paths are CP932 program paths.
  bool CheckDataFiles();
  std::string LocateFile(const std::string& name);
  std::string FindOnCdDrives(const std::string& name);
  // InstallDir, or the empty prefix when the directory's name does not survive CP932
  // (the current directory is the install directory, so both name the same files).
  std::string InstallPrefix() const { return install_dir_lossless_ ? InstallDir : std::string(); }

  // ----- Settings file (settings_file.cpp).
  static const char kSettingsPath[];
  void LoadSystemFile();
  void SaveSystemFile();

  // ----- Menu bar (menu_bar.cpp).
  static const char kSlotComment[];
  void CreateMenuBar();
  // A slot file's caption: its summary text, " - " and its last-write time.
  std::string SlotCaption(const std::string& path);
  static std::string SlotPath(int32_t slot);
  // The handlers of the menu bar's items; each takes the clicked item.
  void LoadItemClick(platform::MenuItem* Sender);
  void SaveItemClick(platform::MenuItem* Sender);
  void TextLowItemClick(platform::MenuItem* Sender);
  void SkipModeItemClick(platform::MenuItem* Sender);
  void ScreenEffectItemClick(platform::MenuItem* Sender);
  void BGMVolItemClick(platform::MenuItem* Sender);
  void VoiceVolItemClick(platform::MenuItem* Sender);
  void SEVolItemClick(platform::MenuItem* Sender);
  // Window events.
  void FormCanResize(void* Sender, int32_t& NewWidth, int32_t& NewHeight, bool& Resize);
  void FormDblClick(void* Sender);
  // Handlers of the form class that nothing wires or calls.
  void SettingActionExecute(void* Sender);
  void JumpToEndItemClick(void* Sender);
  void HighSkipItemClick(void* Sender);
  void ScnSelItemClick(void* Sender);
  void Exit1Click(void* Sender);
  void SlowMsgItemClick(platform::MenuItem* Sender);
  void NormalMsgItemClick(platform::MenuItem* Sender);
  void FastMsgItemClick(platform::MenuItem* Sender);
  void ScreenChangeItemClick(void* Sender);

  // ----- Configuration screen (config_screen.cpp).
  static const char kConfigMenuPath[];
  void OpenConfig();
  void ConfigSelect(void* Sender, int32_t index);
  void ConfigDraw(TMenuMan* menu);
  void DrawFontSample();
  // Closes the screen and applies a font chosen on it.
  void CloseConfig();

  // ----- Frame loop, modes and title (frame_loop.cpp).
  void AppIdle(void* Sender, bool& Done);
  void FrameStep();
  void StartupFrame();
  void TitleStep();
  void ReturnToTitle(bool withMovie);
  void StartScenario(const std::string& name);
  void ResumeGame();
  bool PlayMovie(const std::string& path);
  void StopMovie();
  void RequestRedraw();
  void SaveScreen();
  void RestoreScreen();
  void ShowBusyCursor();
  void RestoreCursor();
  void FormPaint(void* Sender);

  // ----- Display modes (display_modes.cpp).
  void EnterFullScreen();
  void LeaveFullScreen();
  void AppActivate(void* Sender);
  void AppDeactivate(void* Sender);

  // ----- Button bar and the player's hooks (button_bar.cpp).
  static const char kQuickSavePath[];
  void WinMenuSelect(void* Sender, int32_t index);
  void WinMenuDraw(TMenuMan* menu);
  void OpenBacklog();
  void ScnRedraw(TScnPlay* Sender);
  void ScnWindowChange(TScnPlay* Sender);
  bool ScnWindowShow(bool shown);
  void ScnWait(TScnPlay* Sender);
  void ScnHistoryClose(TScnPlay* Sender);
  bool ScnMenuShow(bool show);
  int32_t ScnCommand(const char* text);
  void ScnWindowDraw(TScnPlay* Sender);
  bool ScnReadSkipCancel();
  int32_t ScnFileChange(const char* file);

  // ----- Shut-down (shutdown.cpp).
  void ExitGame();
  void ExitItemClick(void* Sender);
  void ScnEnd();
  void FormCloseQuery(void* Sender, bool& CanClose);
  void FormClose(void* Sender, platform::CloseAction& Action);
  void FormDestroy(void* Sender);

  // ----- Input routing (input_routing.cpp): the window's events, in the form's values.
  void FormKeyDown(void* Sender, uint16_t& Key, platform::ShiftState Shift);
  void FormKeyUp(void* Sender, uint16_t& Key, platform::ShiftState Shift);
  void FormMouseDown(void* Sender, platform::MouseButton Button, platform::ShiftState Shift, int32_t X, int32_t Y);
  void FormMouseUp(void* Sender, platform::MouseButton Button, platform::ShiftState Shift, int32_t X, int32_t Y);
  void FormMouseMove(void* Sender, platform::ShiftState Shift, int32_t X, int32_t Y);
  void FormMouseWheel(void* Sender, platform::ShiftState Shift, int32_t WheelDelta, int32_t X, int32_t Y, bool& Handled);
  void FormMouseWheelDown(void* Sender, platform::ShiftState Shift, int32_t X, int32_t Y, bool& Handled);
  void FormMouseWheelUp(void* Sender, platform::ShiftState Shift, int32_t X, int32_t Y, bool& Handled);
  void FormDeactivate(void* Sender);

  // ----- System menu, dialogs and sub-screen (system_menu.cpp).
  // Dialog kinds (DialogKind) and their image sets under "data\".
  enum : int32_t { kDialogExit = 1, kDialogTitle = 2 };
  static const char kExitDialog[];
  static const char kTitleDialog[];
  void OpenSysMenu();
  void CloseSysMenu(bool restoreScreen);
  void SysMenuSelect(void* Sender, int32_t index);
  void OpenDialog(const std::string& name, bool saveScreen);
  void CloseDialog();
  void DialogSelect(void* Sender, int32_t index);
  void EnterSubScreen();

  // ----- Extras screens (extras_screens.cpp): a frame menu (tabs, page buttons, "return")
  // over a page menu of entries. Whoever opens them sets mode 8 first.
  enum : int32_t { kExtrasNone = 0, kExtrasCg = 1, kExtrasMusic = 2, kExtrasScenes = 3 };
  static constexpr int32_t kCgPageCount = 9, kScenePageCount = 5;
  static const char kExtrasFrame[];
  static const char kMusicFrame[];
  static const char kMusicPage[];
  void OpenCgGallery();
  void OpenMusicRoom();
  void OpenSceneRecall();
  void ShowCgPage();
  void ShowScenePage();
  void MarkUnseenScenes(TMenuMan* menu);
  void ExtrasSelect(void* Sender, int32_t index);
  void ExtrasPageSelect(void* Sender, int32_t index);
  // The extras list (mode 8): true when a menu took the press, or changed with the move.
  bool ExtrasMouseDown(void* Sender, platform::MouseButton Button, platform::ShiftState Shift, int32_t X, int32_t Y);
  bool ExtrasMouseMove(void* Sender, platform::ShiftState Shift, int32_t X, int32_t Y);
  void NextEventImage();
  void ScnRecallEnd();
  void CloseExtras();
  // The image set of a page, "" for a page number outside the table.
  static std::string CgPagePath(int32_t page);
  static std::string ScenePagePath(int32_t page);

  // ----- Staff roll (staff_roll.cpp): a tall 8-bit picture scrolled up through the right
  // half of the screen in mode 10 while the scenario goes on in the left part.
  static constexpr int32_t kStaffRollX = 320, kStaffRollWidth = 320, kStaffRollHeight = 480;
  static constexpr uint32_t kStaffRollMs = 85000;
  enum : int32_t { kRollIdle = 0, kRollStart = 1, kRollRunning = 2, kRollSkip = 99 };
  void StaffRollStep();
  void DrawStaffRoll();

 private:
  // A data-archive entry that the start-up cannot do without; when it is missing, says which
  // file is missing and ends the application.
  bool RequireDataEntry(const std::string& path);
  // Shows the message and ends the application before the window is shown.
  void AbortStartup(const std::string& message);
  void AbortMissingFile(const std::string& path);
  // Deletes what the form owns, in the order of destruction (FormDestroy's steps 3 to 6).
  void ReleaseEngine();
  // Before a slot is loaded from the menu bar: the screens open over the game are closed as
  // their own close would, the opening movie stopped, the staff roll ended with its clip
  // switched off, the extras' menus deleted.
  void LeaveScreensForLoad();
  // The extras' menus, loaded with the screens' flags; null when the set is missing.
  std::unique_ptr<TMenuMan> LoadExtrasMenu(const std::string& path);
  // Replaces the frame menu by a screen's; without it the extras close (false).
  bool OpenExtrasFrame(int32_t kind, const char* path);
  void HidePageButtons(int32_t first);
  // Shows a page menu that is already loaded (null: the page has none).
  void ShowCgPage(std::unique_ptr<TMenuMan> page);
  void ShowScenePage(std::unique_ptr<TMenuMan> page);
  // Checks the frame's page button of the current page among pages 1 .. last.
  void MarkPageButtons(int32_t current, int32_t last);
  // Shows an event picture of the viewer.
  void ShowEventImage(const std::string& name);
  // A credits picture that the roll can read: 8 bits with a colour table, wide and tall
  // enough, every index inside the table.
  bool StaffRollImageUsable() const;

  ShellEnvironment env_;
  std::string install_native_;       // the install directory as the system names it
  bool install_dir_lossless_ = true; // InstallDir converts back to install_native_
  bool install_dir_entered_ = false; // the change of directory succeeded
  bool start_aborted_ = false;
};
