// TMainForm: construction, FormCreate and FormShow, which build the engine in its fixed
// order inside the window.
#include <ctime>

#include "engine/presentation/archive/arc_load.h"
#include "engine/presentation/compositor/dib_box.h"
#include "engine/presentation/menu/menu_man.h"
#include "engine/scenario/scn_play.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/file.h"
#include "platform/message_box.h"
#include "platform/optical_drives.h"
#include "platform/random.h"
#include "platform/registry.h"
#include "program/main_form.h"
#include "program/startup/engine_start.h"
#include "sound/sonaru.h"

// Start-up runs in two halves. The constructor wires the window's handlers, checks the desktop
// size and settles the install directory; FormCreate then loads settings, opens sound, builds
// compositor, player and menus, and hooks the idle event last. The order matters because later
// steps read what earlier ones made: volumes need SysFile, the player needs Box, the menus need
// the player and its archive. A failure sets start_aborted_ and terminates the application, so
// FormCreate returns early and the loop is not entered. NotShown holds frames back until FormShow.
const char TMainForm::kCaption[] = "『KESO』 体験版";

namespace {

constexpr int32_t kScreenWidth = 800, kScreenHeight = 600;

bool ends_in_separator(const std::string& s) { return !s.empty() && (s.back() == '/' || s.back() == '\\'); }

// The check mark of a volume group: off for 0, low for 40, high for 100, middle otherwise.
void mark_volume(platform::MenuItem* const (&items)[4], int32_t volume) {
  // Any value other than the three named falls to the middle item: 70 gives index 2. No other item
  // of the group is unchecked here.
  int i = volume == 0 ? 0 : volume == 40 ? 1 : volume == 100 ? 3 : 2;
  items[i]->SetChecked(true);
}

}  // namespace

TMainForm::TMainForm(platform::FormWindow& window, platform::Application& app, platform::Desktop& screen,
                     ShellEnvironment environment)
    : Window(window), App(app), Screen(screen), env_(std::move(environment)) {
  // A function supplied by the caller is kept; the registry is the source only when none was
  // given.
  if (!env_.install_path)
    env_.install_path = [] { return platform::RegIniFile("Software\\Tesmo\\KESO").ReadString("KESO_zizid", "InstPath", ""); };
  if (!env_.mountinfo) env_.mountinfo = platform::read_mountinfo;

  // 1. The form as its resource makes it: caption, client area, menu bar, wired handlers.
  Window.SetCaption(kCaption);
  Window.SetClientSize(kScreenWidth, kScreenHeight);
  // Builds MainMenu1, which the next line hands to the window, and the items that FormCreate later
  // checks and captions, so it has to come first.
  CreateMenuBar();
  Window.SetMenu(MainMenu1.get());
  Window.Events.OnShow = [this] { FormShow(this); };
  Window.Events.OnPaint = [this] { FormPaint(this); };
  Window.Events.OnCloseQuery = [this](bool& can_close) { FormCloseQuery(this, can_close); };
  Window.Events.OnClose = [this](platform::CloseAction& action) { FormClose(this, action); };
  Window.Events.OnCanResize = [this](int32_t& w, int32_t& h, bool& resize) { FormCanResize(this, w, h, resize); };
  Window.Events.OnDblClick = [this] { FormDblClick(this); };
  Window.Events.OnDeactivate = [this] { FormDeactivate(this); };
  Window.Events.OnMouseDown = [this](platform::MouseButton b, platform::ShiftState s, int32_t x, int32_t y) {
    FormMouseDown(this, b, s, x, y);
  };
  Window.Events.OnMouseUp = [this](platform::MouseButton b, platform::ShiftState s, int32_t x, int32_t y) {
    FormMouseUp(this, b, s, x, y);
  };
  Window.Events.OnMouseMove = [this](platform::ShiftState s, int32_t x, int32_t y) { FormMouseMove(this, s, x, y); };
  Window.Events.OnMouseWheel = [this](platform::ShiftState s, int32_t delta, int32_t x, int32_t y, bool& handled) {
    FormMouseWheel(this, s, delta, x, y, handled);
  };
  Window.Events.OnMouseWheelDown = [this](platform::ShiftState s, int32_t x, int32_t y, bool& handled) {
    FormMouseWheelDown(this, s, x, y, handled);
  };
  Window.Events.OnMouseWheelUp = [this](platform::ShiftState s, int32_t x, int32_t y, bool& handled) {
    FormMouseWheelUp(this, s, x, y, handled);
  };
  Window.Events.OnKeyDown = [this](uint16_t& key, platform::ShiftState s) { FormKeyDown(this, key, s); };
  Window.Events.OnKeyUp = [this](uint16_t& key, platform::ShiftState s) { FormKeyUp(this, key, s); };
  // 2. COM has no counterpart here.
  // 3.
  platform::crt_srand(uint32_t(std::time(nullptr)));
  // 4.
  InFrameStep = true;
  // While this holds, AppIdle returns with Done set and runs no frame.
  NotShown = true;
  // 5.
  Window.HandleNeeded();
  // 6.
  Screen.ScreenSize(ScreenWidth, ScreenHeight);
  DesktopWidth = ScreenWidth;
  DesktopHeight = ScreenHeight;
  // 7.
  if (DesktopWidth < kScreenWidth || DesktopHeight < kScreenHeight) {
    // Reached when either side is too small: 800x600 passes, 1280x599 does not.
    platform::show_message(
        "画面モードが800x600ドット以上でないと起動できません「画面のプロパティ」で画面モードを変更してください。");
    App.Terminate();
    // A constructor that returns early still leaves a live object, so this flag is what tells
    // FormCreate to do nothing.
    start_aborted_ = true;
    return;
  }
  // 8.
  FontList = DefaultFontList();
  // 9 to 12: the registry, else the program's directory; an argument naming a directory
  // that holds the data archive wins.
  std::string dir = env_.install_path();
  if (dir.empty()) dir = env_.program_dir;
  if (!ends_in_separator(dir)) dir += '/';
  if (!env_.arguments.empty()) {
    std::string arg = env_.arguments[0];
    if (!ends_in_separator(arg)) arg += '/';
    // Only the first argument is looked at, and without the archive in it the directory chosen
    // above stands.
    if (platform::native_directory_has_file(arg, "KESO_zizid.arc")) dir = arg;
  }
  // Made absolute, so that InstallDir names the same place after the change of directory.
  install_native_ = platform::absolute_native_path(dir);
  if (!ends_in_separator(install_native_)) install_native_ += '/';
  InstallDir = platform::utf8_to_cp932(install_native_);
  // Tests the conversion by a round trip. A directory name with a Hangul letter, which CP932
  // lacks, comes back different, and InstallPrefix then yields an empty prefix.
  install_dir_lossless_ = platform::cp932_to_utf8(InstallDir) == install_native_;
  // 13.
  install_dir_entered_ = platform::change_directory(install_native_);
  // 14.
  ExitConfirmed = false;
  TitlePaused = false;
  ExtrasKind = 0;
  // Pages count from 1, unlike the field's initial 0.
  CgPage = 1;
  ScenePage = 1;
  EventList.clear();
}

TMainForm::~TMainForm() {
  ReleaseEngine();
  // Members are destroyed after this body, so the window has to let go of the menu bar before
  // MainMenu1 deletes it.
  if (MainMenu1) Window.SetMenu(nullptr);
  // The handlers capture this form, while the window and the application belong to the caller and
  // outlive it; clearing them keeps a late event from reaching a destroyed object.
  Window.Events = platform::FormEvents{};
  App.OnIdle = nullptr;
  App.OnActivate = nullptr;
  App.OnDeactivate = nullptr;
}

// Control comes back to the caller after the message, so a start-up step that calls this must
// return at once itself.
void TMainForm::AbortStartup(const std::string& message) {
  platform::show_message(message);
  App.Terminate();
  start_aborted_ = true;
}

void TMainForm::AbortMissingFile(const std::string& path) {
  AbortStartup("ゲームの実行に必要なファイルが不足しています。\n" + path +
               "\n『KESO』 体験版のインストールをやりなおしてください。");
}

// Looks only at the archive's index; a null archive counts as a missing entry. Loading can still
// fail afterwards, which is why the menus are also tested for null.
bool TMainForm::RequireDataEntry(const std::string& path) {
  if (DataArchive && DataArchive->FindIndex(path) >= 0) return true;
  AbortMissingFile(path);
  return false;
}

void TMainForm::FormCreate(void*) {
  if (start_aborted_ || App.Terminated()) return;
  // 1.
  if (!CheckDataFiles()) {
    App.Terminate();
    start_aborted_ = true;
    return;
  }
  // 2.
  LoadSystemFile();
  // 3.
  if (!SysFile.SystemCursor()) Screen.SetCursor(platform::PointerShape::Game);
  // 4.
  Box = CreateCompositor();
  // 5. The library opens its path as it is given: the music path is resolved first.
  SN_Init(Window.Handle());
  // The resolved path is a temporary whose characters last only until this call returns.
  SN_LoadWSM(platform::resolve_path(MusicPath).c_str());
  SN_SetWSMVolume(SysFile.BgmVolume());
  SN_SetWavVolume(SysFile.SeVolume());
  SN_SetVoiceVolume(SysFile.VoiceVolume());
  // A set bit in the mute mask means silence, so each test is inverted: with only kMuteMusic set,
  // music is off while voice and effects stay on.
  SN_SetWSMEnabled((SysFile.Mute() & tagSYSFILE::kMuteMusic) == 0);
  SN_SetVoiceEnabled((SysFile.Mute() & tagSYSFILE::kMuteVoice) == 0);
  SN_SetWavEnabled((SysFile.Mute() & tagSYSFILE::kMuteEffects) == 0);
  // 6.
  Player = CreatePlayer(*Box, SysFile);
  BindSoundLibrary(Player->Sound);
  TScnPlay& p = *Player;
  p.OnRedraw = [this](TScnPlay* s) { ScnRedraw(s); };
  // 7. The player's hooks answer nothing where the handlers' results are ignored.
  p.OnWindowChange = [this](TScnPlay* s) { ScnWindowChange(s); };
  p.OnWindowShow = [this](bool shown) { ScnWindowShow(shown); };
  p.OnWait = [this](TScnPlay* s) { ScnWait(s); };
  p.OnHistoryClose = [this](TScnPlay* s) { ScnHistoryClose(s); };
  p.OnMenuShow = [this](bool show) { ScnMenuShow(show); };
  p.OnCommand = [this](const char* text) { return ScnCommand(text); };
  p.OnWindowDraw = [this](TScnPlay* s) { ScnWindowDraw(s); };
  p.OnReadSkipCancel = [this](TScnPlay*) { ScnReadSkipCancel(); };
  p.OnFileChange = [this](const char* file) { return ScnFileChange(file); };
  // 8.
  p.SetSkipRead(SysFile.SkipRead() != 0);
  p.SkipReadLimit = true;
  // 9. The results are not examined: a lookup in an archive that did not open fails with
  // the archive reader's message.
  OpenArchives(p, "KESO_zizid.scb", ImagePackPath, "KESO_zizid.arc");
  // A borrowed pointer: the player owns the archive, so this must not be used after the player is
  // gone.
  DataArchive = p.DataArchive.get();
  // 10.
  p.SetVoiceArchive(VoicePackPath);
  p.LoadScrollBar("Data\\VscrBar.mbf");
  // 11.
  switch (p.TextSpeed) {
    case 0:
      // The speeds run from 0, no wait, to 3, slow; any other value leaves all four items as they
      // were.
      TextNowaitItem->SetChecked(true);
      break;
    case 1:
      TextHighItem->SetChecked(true);
      break;
    case 2:
      TextNormalItem->SetChecked(true);
      break;
    case 3:
      TextLowItem->SetChecked(true);
      break;
    default:
      break;
  }
  // 12.
  FontIndex = ChooseFont(SysFile, FontList, FontName);
  // 13.
  SetupBoxFont(*Box, FontName);
  // 14.
  CreateTextLayouts(*Box, *DataArchive, /*quiet=*/false);
  // 15, 16.
  ApplyGlyphSettings(*Box, SysFile);
  // 17.
  CopyTablesToPlayer(SysFile, p);
  // 18. The menus and the cursor are needed by everything after the start: a missing one
  // ends the start-up like a missing data file.
  if (!RequireDataEntry("data\\SysMenu.mbf")) return;
  SysMenu.reset(p.LoadMenu("data\\SysMenu.mbf"));
  if (!SysMenu) return AbortMissingFile("data\\SysMenu.mbf");
  SysMenu->OnSelect = [this](void* s, int32_t i) { SysMenuSelect(s, i); };
  SysMenu->Enabled = false;
  SysMenu->CancelOnRightClick = true;
  SysMenu->Visible = false;
  SysMenu->OnSound = nullptr;
  if (TDIBUnit* art = SysMenu->GetBase()) {
    // The original picture is cloned before the menu's base is replaced by a blank 24-bit unit of
    // the same size and position. The menu receives a raw pointer to that unit, so SysMenuBase
    // must live as long as the menu uses it.
    SysMenuArt.reset(art->Clone());
    SysMenuArt->X = art->X;
    SysMenuArt->Y = art->Y;
    SysMenuBase = std::make_unique<TDIBUnit>();
    SysMenuBase->Create(art->Width, art->Height, 24);
    SysMenuBase->X = art->X;
    SysMenuBase->Y = art->Y;
    SysMenu->SetBase(SysMenuBase.get());
  }
  // 19.
  if (!RequireDataEntry("data\\WinMenu.mbf")) return;
  WinMenu.reset(p.LoadMenu("data\\WinMenu.mbf"));
  if (!WinMenu) return AbortMissingFile("data\\WinMenu.mbf");
  WinMenu->OnSelect = [this](void* s, int32_t i) { WinMenuSelect(s, i); };
  WinMenu->OnDraw = [this](TMenuMan* m) { WinMenuDraw(m); };
  // FormMouseMove sends moves to the bar only while the player's window is shown; ResumeGame and
  // StopMovie enable it.
  WinMenu->Enabled = false;
  WinMenu->SetItemToggle(3, true);
  WinMenu->SetItemToggle(4, true);
  WinMenu->OnSound = nullptr;
  // 20.
  if (!RequireDataEntry("data\\cursor.bal")) return;
  LoadCursorSprite(*Box, *DataArchive);
  // 21.
  FrameStart = platform::time_get_time();
  // No real deadline yet: AppIdle sets it to the frame's start plus 33 ms before reading it.
  FrameDeadline = 0;
  // 22.
  Mode = kModeFirstFrame;
  // The first idle frame runs StartupFrame, which goes through ReturnToTitle(true) to title mode,
  // again with sub-mode 0, where the opening movie is tried.
  SubMode = 0;
  DisplayChanging = false;
  NotShown = true;
  // Lifts the block on mouse presses set in the constructor; NotShown still refuses them until the
  // window appears.
  InFrameStep = false;
  // 23.
  Window.SetClientSize(kScreenWidth, kScreenHeight);
  // 24.
  StoreUnit = Box->NewLayer(kScreenWidth, kScreenHeight, "Store");
  // 25.
  WinMenu->SetItemEnabled(1, platform::file_exists(kQuickSavePath));
  // 26.
  for (int32_t n = 1; n <= 3; ++n) {
    std::string path = SlotPath(n);
    if (!platform::file_exists(path)) continue;
    std::string caption = SlotCaption(path);
    // Slots count from 1 and the arrays from 0, so slot 3 is element 2. A slot without a file
    // keeps the state CreateMenuBar gave it.
    LoadItems[n - 1]->SetEnabled(true);
    LoadItems[n - 1]->SetCaption(caption);
    SaveItems[n - 1]->SetCaption(caption);
  }
  // 27.
  mark_volume(BGMVolItems, SysFile.BgmVolume());
  mark_volume(VoiceVolItems, SysFile.VoiceVolume());
  mark_volume(SEVolItems, SysFile.SeVolume());
  // 28.
  ScreenEffectItem->SetChecked(SysFile.EffectsOff() == 0);
  SkipModeItem->SetChecked(SysFile.SkipRead() != 0);
  // 29.
  App.OnIdle = [this](bool& done) { AppIdle(this, done); };
  // Hooked up last, so an early return above leaves the application without handlers into a
  // half-built form.
  App.OnActivate = [this] { AppActivate(this); };
  App.OnDeactivate = [this] { AppDeactivate(this); };
}

// Runs from the window's OnShow; from here on idle events produce frames.
void TMainForm::FormShow(void*) { NotShown = false; }
