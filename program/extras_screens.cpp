// TMainForm: the extras screens. The CG gallery shows the event pictures the player has seen,
// page by page, with a viewer that steps through a picture's variants; the music room plays
// the tracks of the music container; the scene list replays a seen scene as a scenario. Each
// is a frame menu (tabs, page buttons, "return") over a page menu of entries, in mode 8 (a
// list on screen), 12 (the event viewer) and 19 (a scene being replayed).
#include "engine/presentation/compositor/dib_box.h"
#include "engine/presentation/menu/menu_man.h"
#include "engine/scenario/scn_play.h"
#include "platform/clock.h"
#include "platform/string_list.h"
#include "program/item_names.h"
#include "program/main_form.h"
#include "sound/sonaru.h"

const char TMainForm::kExtrasFrame[] = "Data\\鑑賞_menu.mbf";
const char TMainForm::kMusicFrame[] = "Data\\BGM鑑賞.mbf";
const char TMainForm::kMusicPage[] = "Data\\BGM選択.mbf";

using shell_items::name_number;
using shell_items::numbered;
using shell_items::starts_with;

namespace {

constexpr int32_t kMusicEntries = 13;  // m01 .. m13
// The gallery's page buttons that are marked, and those its frame hides.
constexpr int32_t kCgMarkedButtons = 8, kCgFirstHidden = 9, kSceneFirstHidden = 6, kLastPageButton = 10;
// An unseen CG entry's placeholder lies this far from the entry's unit.
constexpr int32_t kCgPlaceDx = 2, kCgPlaceDy = -58;
// The scene list's placeholders, at fixed places of the page's base, in item order.
constexpr int32_t kScenePlaces[][2] = {{66, 8}, {459, 82}, {66, 156}, {459, 230}, {66, 304}};
constexpr int32_t kScenePlaceCount = int32_t(sizeof kScenePlaces / sizeof kScenePlaces[0]);
constexpr uint32_t kReplayPauseMs = 100;
// A scene's seen test looks up the scenario file of the game that holds it.
const char kSceneSeenPrefix[] = "＋";

void set_checked(TMenuMan& menu, const std::string& name, bool on) { menu.SetItemChecked(menu.FindItem(name), on); }

}  // namespace

std::string TMainForm::CgPagePath(int32_t page) {
  if (page < 1 || page > kCgPageCount) return {};
  return "Data\\CG_P" + std::to_string(page) + ".mbf";
}

std::string TMainForm::ScenePagePath(int32_t page) {
  if (page < 1 || page > kScenePageCount) return {};
  return "Data\\回想P" + std::to_string(page) + ".mbf";
}

std::unique_ptr<TMenuMan> TMainForm::LoadExtrasMenu(const std::string& path) {
  if (path.empty() || !Player) return nullptr;
  std::unique_ptr<TMenuMan> menu(Player->LoadMenu(path));
  if (menu) menu->CancelOnRightClick = true;
  return menu;
}

// ----- The CG gallery.

bool TMainForm::OpenExtrasFrame(int32_t kind, const char* path) {
  ExtrasKind = kind;
  ExtrasMenu.reset();
  ExtrasMenu = LoadExtrasMenu(path);
  // Without its frame the screen has no way out: it closes at once.
  if (!ExtrasMenu) {
    CloseExtras();
    return false;
  }
  ExtrasMenu->OnSelect = [this](void* sender, int32_t index) { ExtrasSelect(sender, index); };
  return true;
}

void TMainForm::HidePageButtons(int32_t first) {
  for (int32_t i = first; i <= kLastPageButton; ++i)
    ExtrasMenu->SetItemVisible(ExtrasMenu->FindItem(numbered("page", i)), false);
}

void TMainForm::OpenCgGallery() {
  if (!OpenExtrasFrame(kExtrasCg, kExtrasFrame)) return;
  set_checked(*ExtrasMenu, "CG", true);
  HidePageButtons(kCgFirstHidden);
  ShowCgPage();
}

void TMainForm::ShowCgPage() {
  ExtrasPageMenu.reset();
  ShowCgPage(LoadExtrasMenu(CgPagePath(CgPage)));
}

void TMainForm::ShowCgPage(std::unique_ptr<TMenuMan> page) {
  ExtrasPageMenu = std::move(page);
  // Buttons 9 and 10 are hidden, so only the first eight are marked.
  MarkPageButtons(CgPage, kCgMarkedButtons);
  if (TMenuMan* menu = ExtrasPageMenu.get()) {
    menu->OnSelect = [this](void* sender, int32_t index) { ExtrasPageSelect(sender, index); };
    TDIBUnit* placeholder = ExtrasMenu ? ExtrasMenu->GetPartUnit(0) : nullptr;
    TDIBUnit* base = menu->GetBase();
    for (int32_t i = 0; i < menu->GetItemCount(); ++i) {
      // An entry "A,b,c" stands for EV\A, EV\Ab and EV\Ac; with variants, the base picture
      // alone does not make it seen.
      const std::vector<std::string> names = platform::split_comma_text(menu->GetItemName(i));
      bool seen = false;
      if (names.size() == 1) {
        seen = Player->IsCGSeen("EV\\" + names[0]);
      } else {
        for (size_t k = 1; k < names.size() && !seen; ++k) seen = Player->IsCGSeen("EV\\" + names[0] + names[k]);
      }
      if (seen) continue;
      menu->SetItemEnabled(i, false);
      // The placeholder goes where unit i of the set lies (not the item's own image).
      const TDIBUnit* unit = menu->GetUnit(i);
      if (placeholder && base && unit && Box) Box->Draw(base, placeholder, unit->X + kCgPlaceDx, unit->Y + kCgPlaceDy);
    }
    menu->Paint();
  }
  if (ExtrasMenu) ExtrasMenu->Paint();
  RequestRedraw();
}

// ----- The music room.

void TMainForm::OpenMusicRoom() {
  MusicTrack = -1;
  SN_StopWSM();
  // The music room plays even when the settings mute the music; the title puts it back.
  SN_SetWSMEnabled(1);
  ExtrasPageMenu.reset();
  if (!OpenExtrasFrame(kExtrasMusic, kMusicFrame)) return;
  ExtrasPageMenu = LoadExtrasMenu(kMusicPage);
  if (ExtrasPageMenu) {
    ExtrasPageMenu->OnSelect = [this](void* sender, int32_t index) { ExtrasPageSelect(sender, index); };
    // No click sounds over the music.
    ExtrasPageMenu->OnSound = nullptr;
    ExtrasPageMenu->Paint();
  }
  ExtrasMenu->Paint();
  RequestRedraw();
}

// ----- The scene list.

void TMainForm::OpenSceneRecall() {
  if (!OpenExtrasFrame(kExtrasScenes, kExtrasFrame)) return;
  set_checked(*ExtrasMenu, "EVENT", true);
  HidePageButtons(kSceneFirstHidden);
  ShowScenePage();
}

void TMainForm::ShowScenePage() {
  ExtrasPageMenu.reset();
  ShowScenePage(LoadExtrasMenu(ScenePagePath(ScenePage)));
}

void TMainForm::ShowScenePage(std::unique_ptr<TMenuMan> page) {
  ExtrasPageMenu = std::move(page);
  if (TMenuMan* menu = ExtrasPageMenu.get()) {
    menu->OnSelect = [this](void* sender, int32_t index) { ExtrasPageSelect(sender, index); };
    MarkUnseenScenes(menu);
  }
  MarkPageButtons(ScenePage, kScenePageCount);
  if (ExtrasPageMenu) ExtrasPageMenu->Paint();
  if (ExtrasMenu) ExtrasMenu->Paint();
  RequestRedraw();
}

void TMainForm::MarkUnseenScenes(TMenuMan* menu) {
  if (!menu || !Player) return;
  TDIBUnit* placeholder = ExtrasMenu ? ExtrasMenu->GetPartUnit(0) : nullptr;
  TDIBUnit* base = menu->GetBase();
  for (int32_t i = 0; i < menu->GetItemCount(); ++i) {
    if (Player->IsScenarioSeen(kSceneSeenPrefix + menu->GetItemName(i))) continue;
    menu->SetItemEnabled(i, false);
    // Entries past the fifth have no place for a placeholder: they are only disabled.
    if (placeholder && base && Box && i < kScenePlaceCount)
      Box->Draw(base, placeholder, kScenePlaces[i][0], kScenePlaces[i][1]);
  }
}

// ----- Shared by the three screens.

void TMainForm::MarkPageButtons(int32_t current, int32_t last) {
  if (!ExtrasMenu) return;
  for (int32_t i = 1; i <= last; ++i) set_checked(*ExtrasMenu, numbered("page", i), i == current);
}

void TMainForm::ExtrasSelect(void*, int32_t index) {
  if (ExtrasKind == kExtrasNone) {
    switch (index) {
      case 0: OpenCgGallery(); break;
      case 1: OpenMusicRoom(); break;
      case 2: OpenSceneRecall(); break;
      case TMenuMan::kSelectCancel: CloseExtras(); break;
      default: break;
    }
    return;
  }
  if (index == TMenuMan::kSelectCancel) {
    CloseExtras();
    return;
  }
  const std::string name = ExtrasMenu ? ExtrasMenu->GetItemName(index) : std::string();
  // A page button: the number is its 5th and 6th characters. The page table is bounded, and
  // a page whose set does not load leaves the page shown as it was.
  auto turn_page = [&](int32_t& current, bool cg) {
    const int32_t n = name_number(name, 4);
    if (n == current) return;
    std::unique_ptr<TMenuMan> page = LoadExtrasMenu(cg ? CgPagePath(n) : ScenePagePath(n));
    if (!page) return;
    current = n;
    if (cg)
      ShowCgPage(std::move(page));
    else
      ShowScenePage(std::move(page));
  };
  switch (ExtrasKind) {
    case kExtrasCg:
      if (name == "BGM") OpenMusicRoom();
      else if (name == "EVENT") OpenSceneRecall();
      else if (name == "return") CloseExtras();
      else if (starts_with(name, "page")) turn_page(CgPage, true);
      break;
    case kExtrasMusic:
      if (name == "CG") {
        OpenCgGallery();
      } else if (name == "EVENT") {
        OpenSceneRecall();
      } else if (name == "return") {
        CloseExtras();
      } else if (name == "play") {
        // From its start: the library ignores a request for the track that plays.
        if (MusicTrack > 0) {
          SN_StopWSM();
          platform::sleep_ms(kReplayPauseMs);
          SN_PlayWSM(MusicTrack);
        }
      } else if (name == "stop") {
        if (MusicTrack > 0) {
          SN_StopWSM();
          if (ExtrasPageMenu) {
            set_checked(*ExtrasPageMenu, numbered("m", MusicTrack), false);
            ExtrasPageMenu->Paint();
          }
          RequestRedraw();
        }
      }
      break;
    case kExtrasScenes:
      if (name == "CG") OpenCgGallery();
      else if (name == "BGM") OpenMusicRoom();
      else if (name == "return") CloseExtras();
      else if (starts_with(name, "page")) turn_page(ScenePage, false);
      break;
    default:
      break;
  }
}

void TMainForm::ExtrasPageSelect(void*, int32_t index) {
  if (index == TMenuMan::kSelectCancel) {
    CloseExtras();
    return;
  }
  if (!ExtrasPageMenu || !Player) return;
  const std::string name = ExtrasPageMenu->GetItemName(index);
  switch (ExtrasKind) {
    case kExtrasCg: {
      std::vector<std::string> names = platform::split_comma_text(name);
      // An entry that names no picture (a click on a page without items) has nothing to show.
      if (names.empty()) return;
      EventList = std::move(names);
      EventIndex = 0;
      ExtrasPageMenu->SetLocked(true);
      if (ExtrasMenu) ExtrasMenu->SetLocked(true);
      Mode = kModeEventViewer;
      ShowEventImage("EV\\" + EventList[0]);
      RequestRedraw();
      break;
    }
    case kExtrasMusic: {
      const int32_t track = name_number(name, 1);
      MusicTrack = track;
      if (track > 0) {
        SN_PlayWSM(track);
        for (int32_t i = 1; i <= kMusicEntries; ++i) set_checked(*ExtrasPageMenu, numbered("m", i), i == track);
      }
      ExtrasPageMenu->Paint();
      RequestRedraw();
      break;
    }
    case kExtrasScenes: {
      // This runs inside the page menu's own choice, its last step: deleting it is safe.
      ExtrasMenu.reset();
      ExtrasPageMenu.reset();
      Mode = kModeSceneReplay;
      SN_SetWSMEnabled((SysFile.Mute() & tagSYSFILE::kMuteMusic) == 0);
      Player->OnEnd = [this](TScnPlay*) { ScnRecallEnd(); };
      if (WinMenu) WinMenu->SetLocked(false);
      if (SysMenu) SysMenu->SetLocked(false);
      Player->StartScenario(name);
      break;
    }
    default:
      break;
  }
}

bool TMainForm::ExtrasMouseDown(void* Sender, platform::MouseButton Button, platform::ShiftState Shift, int32_t X,
                                int32_t Y) {
  if (ExtrasMenu && ExtrasMenu->MouseDown(Sender, Button, Shift, X, Y)) return true;
  // Only a press the frame did not take reaches the page; a choice on the frame may have
  // replaced or deleted the page menu, so it is read again here.
  TMenuMan* page = ExtrasPageMenu.get();
  return page && page->MouseDown(Sender, Button, Shift, X, Y);
}

bool TMainForm::ExtrasMouseMove(void* Sender, platform::ShiftState Shift, int32_t X, int32_t Y) {
  if (ExtrasMenu && ExtrasMenu->MouseMove(Sender, Shift, X, Y)) return true;
  TMenuMan* page = ExtrasPageMenu.get();
  return page && page->MouseMove(Sender, Shift, X, Y);
}

// ----- The event viewer.

void TMainForm::ShowEventImage(const std::string& name) {
  if (!Player) return;
  // A missing picture is reported by the layer loader; the layer then shows what it held.
  Player->LoadLayer(name, 0, 0, 0);
  if (Box && Player->LayerUnits[0]) Box->Draw(nullptr, Player->LayerUnits[0], 0, 0);
}

void TMainForm::NextEventImage() {
  ++EventIndex;
  if (EventIndex > 0 && size_t(EventIndex) < EventList.size()) {
    // Variants are shown whether or not they were seen.
    ShowEventImage("EV\\" + EventList[0] + EventList[size_t(EventIndex)]);
  } else {
    Mode = kModeExtrasList;
    for (TMenuMan* menu : {ExtrasPageMenu.get(), ExtrasMenu.get()}) {
      if (!menu) continue;
      menu->SetLocked(false);
      menu->FocusAt(LastMouseX, LastMouseY);
    }
    if (ExtrasPageMenu) ExtrasPageMenu->Paint();
    if (ExtrasMenu) ExtrasMenu->Paint();
  }
  RequestRedraw();
}

// ----- Leaving.

void TMainForm::ScnRecallEnd() {
  if (WinMenu) WinMenu->SetLocked(true);
  if (SysMenu) SysMenu->SetLocked(true);
  if (Player) {
    Player->OnEnd = nullptr;
    Player->Stop();
  }
  SubMode = 0;
  Mode = kModeExtrasList;
  OpenSceneRecall();
}

void TMainForm::CloseExtras() {
  ExtrasMenu.reset();
  ExtrasPageMenu.reset();
  ReturnToTitle(false);
}
