// The extras screens: the CG gallery with its viewer, the music room and the scene list, each
// a frame menu over a page menu, driven by direct calls in mode 8 as the input routing makes
// them. The image sets are small ones written here; the seen tables are filled with the
// player's markers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "platform/cp932.h"
#include "tests/program/screen_colour.h"
#include "tests/program/shell_fixture.h"
#include "tools/formats/mbf_writer.h"

namespace shell_test {
namespace {

// The placeholder of unseen entries (the frame's part 0), and the pages' bases.
constexpr Colour kLock{11, 22, 33};
constexpr Colour kCgBase1{50, 50, 50}, kCgBase2{60, 60, 60}, kSceneBase{70, 70, 70}, kMusicBase{40, 40, 40};
constexpr int32_t kLockW = 30, kLockH = 20;
// Event pictures, each 64 x 48 at the screen's corner.
struct EventPicture {
  const char* name;
  Colour colour;
};
constexpr EventPicture kEvents[] = {{"A", {1, 2, 3}},   {"Ab", {4, 5, 6}}, {"Ac", {7, 8, 9}},
                                    {"C", {10, 11, 12}}, {"D", {13, 14, 15}}, {"Dx", {16, 17, 18}},
                                    {"E", {19, 20, 21}}};
// The CG page's entries (only normal images, so unit i is entry i's picture), 100 x 80 each.
constexpr int32_t kEntryY = 200, kEntryX[] = {100, 300, 500};

std::vector<uint8_t> picture(int32_t w, int32_t h, Colour c, int16_t x = 0, int16_t y = 0) {
  return SolidPicture(w, h, 24, c.b, c.g, c.r, x, y);
}

// A button with a normal and a checked look.
void button(tools::MbfWriter& w, const std::string& name, int16_t x, int16_t y, int32_t width = 30) {
  w.Add("N_" + name, picture(width, 20, {200, 200, 200}, x, y));
  w.Add("S_" + name, picture(width, 20, {0, 200, 0}, x, y));
}

std::string page_name(int i) {
  char s[16];
  std::snprintf(s, sizeof s, "page%02d", i);
  return s;
}

// The gallery's and the scene list's frame: tabs, page01 .. page10 and three page buttons
// whose numbers lie outside every page table, "return", and the placeholder as part 0.
std::vector<uint8_t> frame_set(bool placeholder = true) {
  tools::MbfWriter w;
  button(w, "CG", 10, 10);
  button(w, "BGM", 60, 10);
  button(w, "EVENT", 110, 10);
  for (int i = 1; i <= 10; ++i) button(w, page_name(i), int16_t(10 + 40 * (i - 1)), 560);
  button(w, "page12", 450, 560);
  button(w, "pagexx", 490, 560);
  button(w, "page-1", 530, 560);
  button(w, "return", 700, 560);
  if (placeholder) w.Add("P_lock", picture(kLockW, kLockH, kLock));
  return w.Build();
}

std::vector<uint8_t> cg_page(Colour base, const std::vector<std::string>& entries, bool with_base = true) {
  tools::MbfWriter w;
  if (with_base) w.Base(picture(800, 600, base));
  for (size_t i = 0; i < entries.size(); ++i)
    w.Add("N_" + entries[i], picture(100, 80, {200, 100, 0}, int16_t(kEntryX[i]), kEntryY));
  return w.Build();
}

std::vector<uint8_t> music_frame() {
  tools::MbfWriter w;
  button(w, "CG", 10, 10);
  button(w, "EVENT", 110, 10);
  button(w, "play", 10, 560);
  button(w, "stop", 60, 560);
  button(w, "return", 700, 560);
  return w.Build();
}

std::vector<uint8_t> music_page() {
  tools::MbfWriter w;
  w.Base(picture(800, 600, kMusicBase));
  const char* names[] = {"m01", "m03", "m13", "mxx"};
  for (int i = 0; i < 4; ++i) button(w, names[i], 100, int16_t(100 + 50 * i), 200);
  return w.Build();
}

// Scene entries lie at the right, away from the placeholders' fixed places.
std::vector<uint8_t> scene_page(Colour base, const std::vector<std::string>& entries, bool with_base = true) {
  tools::MbfWriter w;
  if (with_base) w.Base(picture(800, 600, base));
  for (size_t i = 0; i < entries.size(); ++i)
    w.Add("N_" + entries[i], picture(50, 20, {200, 100, 0}, 700, int16_t(100 + 30 * i)));
  return w.Build();
}

const char8_t kScenes[] = u8R"(
file "R_zizid"
  wait 0
file "＋S_one"
  wait 0
file "S_one"
  flag + 9
file "＋S_two"
  wait 0
file "S_two"
  wait 0
)";

constexpr const char* kSceneEntries[] = {"S_one", "S_two", "S_three", "S_four", "S_five", "S_six"};

struct ExtrasGame {
  bool frame = true;
  bool placeholder = true;  // the frame's part 0
  bool cg_page1 = true;
  bool page_bases = true;
};

GameFiles extras_game(const ExtrasGame& g = {}) {
  GameFiles files;
  files.scenario = u8(kScenes);
  auto data = [&](const std::string& name, std::vector<uint8_t> bytes) {
    files.more_data.push_back({"DATA", name, std::move(bytes)});
  };
  if (g.frame) data("鑑賞_menu.mbf", frame_set(g.placeholder));
  if (g.cg_page1) data("CG_P1.mbf", cg_page(kCgBase1, {"A,b,c", "C", "D,x"}, g.page_bases));
  data("CG_P2.mbf", cg_page(kCgBase2, {"E"}));
  data("BGM鑑賞.mbf", music_frame());
  data("BGM選択.mbf", music_page());
  data("回想P1.mbf", scene_page(kSceneBase, {std::begin(kSceneEntries), std::end(kSceneEntries)}, g.page_bases));
  data("回想P2.mbf", scene_page(kCgBase2, {"S_two"}));
  for (const EventPicture& e : kEvents) files.more_images.push_back({"EV", e.name, picture(64, 48, e.colour)});
  return files;
}

// The player's markers, as the layer loader and the scenario loader leave them.
void see_picture(TMainForm& form, const std::string& name) {
  TScnPlay& p = *form.Player;
  const int32_t i = p.ImageArchive->FindIndex(name);
  p.ImageArchive->Close();
  ASSERT_GE(i, 0) << name;
  p.CGSeen[i] = TScnPlay::SeenMarker(i, platform::ansi_upper_case(name));
}

void see_scene(TMainForm& form, const std::string& name) {
  TScnPlay& p = *form.Player;
  const int32_t i = p.ScenarioIndex(name);
  ASSERT_GE(i, 0) << name;
  p.ScenarioSeen[i] = TScnPlay::SeenMarker(i, name);
}

Colour pixel(TMainForm& form, int32_t x, int32_t y) { return screen_pixel(*form.Box, x, y); }

const tagMENUITEM* item(const TMenuMan* menu, const std::string& name) {
  if (!menu) return nullptr;
  const int32_t i = menu->FindItem(name);
  return i < 0 ? nullptr : menu->Items[size_t(i)].get();
}

// A press on a menu's item as the pointer makes it: a move onto it (twice: the first may only
// take the focus off the other menu's item), then the left button.
bool press(TMainForm& form, const TMenuMan* menu, const std::string& name, platform::MouseButton b = platform::kMouseLeft) {
  const tagMENUITEM* it = item(menu, name);
  EXPECT_TRUE(it && it->ImageN) << name;
  if (!it || !it->ImageN) return false;
  const int32_t x = it->ImageN->X + 2, y = it->ImageN->Y + 2;
  form.ExtrasMouseMove(nullptr, 0, x, y);
  form.ExtrasMouseMove(nullptr, 0, x + 1, y);
  return form.ExtrasMouseDown(nullptr, b, 0, x + 1, y);
}

void open(TMainForm& form, int32_t kind) {
  if (kind == TMainForm::kExtrasCg) form.OpenCgGallery();
  if (kind == TMainForm::kExtrasMusic) form.OpenMusicRoom();
  if (kind == TMainForm::kExtrasScenes) form.OpenSceneRecall();
}

class Extras {
 public:
  explicit Extras(const ExtrasGame& g = {}) : f(extras_game(g)), form(f.Show()) { form.Mode = TMainForm::kModeExtrasList; }
  ShellFixture f;
  TMainForm& form;
};

bool enabled(const TMenuMan* menu, const std::string& name) {
  const tagMENUITEM* it = item(menu, name);
  return it && it->Enabled;
}
bool checked(const TMenuMan* menu, const std::string& name) {
  const tagMENUITEM* it = item(menu, name);
  return it && it->Checked;
}
bool visible(const TMenuMan* menu, const std::string& name) {
  const tagMENUITEM* it = item(menu, name);
  return it && it->Visible;
}

// An entry is seen through any of its variants, or through its one picture; an unseen entry
// is disabled and its placeholder drawn into the page at its unit's place, moved by (+2, -58).
TEST(ShellExtras, CgEntriesSeenAndUnseen) {
  struct Case {
    const char* name;
    std::vector<std::string> seen;
    bool abc, c, dx;
  } cases[] = {
      {"nothing seen", {}, false, false, false},
      {"a variant alone", {"EV\\Ab"}, true, false, false},
      {"the last variant", {"EV\\Ac"}, true, false, false},
      {"the base picture of variants is not enough", {"EV\\A", "EV\\D"}, false, false, false},
      {"a picture without variants", {"EV\\C"}, false, true, false},
      {"in any case", {"ev\\dX", "ev\\c"}, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Extras x;
    for (const std::string& name : c.seen) see_picture(x.form, name);
    x.form.OpenCgGallery();
    TMenuMan* page = x.form.ExtrasPageMenu.get();
    ASSERT_TRUE(page && x.form.ExtrasMenu);
    const bool seen[] = {c.abc, c.c, c.dx};
    const char* entries[] = {"A,b,c", "C", "D,x"};
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(entries[i]);
      EXPECT_EQ(enabled(page, entries[i]), seen[i]);
      // Drawn into the page's base, so that every paint shows it.
      const int32_t px = kEntryX[i] + 2, py = kEntryY - 58;
      const Colour expect = seen[i] ? kCgBase1 : kLock;
      for (auto [dx, dy] : {std::pair{0, 0}, {kLockW - 1, kLockH - 1}}) {
        EXPECT_EQ(pixel(x.form, px + dx, py + dy), expect);
        const uint8_t* b = page->GetBase()->GetRow(py + dy) + 3 * (px + dx);
        EXPECT_EQ((Colour{b[0], b[1], b[2]}), expect);
      }
      EXPECT_EQ(pixel(x.form, px - 1, py), kCgBase1);
      EXPECT_EQ(pixel(x.form, px + kLockW, py + kLockH - 1), kCgBase1);
    }
    EXPECT_TRUE(x.form.Player->RedrawRequest);
  }
}

// The frames: the open screen's tab checked, the first page's button checked, the gallery's
// page09 and page10 hidden, the scene list's page06 on.
TEST(ShellExtras, FramesMarkTheScreenAndItsPage) {
  struct Case {
    int32_t kind;
    const char* tab;
    const char* other_tab;
    int last_shown;
  } cases[] = {
      {TMainForm::kExtrasCg, "CG", "EVENT", 8},
      {TMainForm::kExtrasScenes, "EVENT", "CG", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tab);
    Extras x;
    open(x.form, c.kind);
    TMenuMan* frame = x.form.ExtrasMenu.get();
    ASSERT_TRUE(frame);
    EXPECT_EQ(x.form.ExtrasKind, c.kind);
    EXPECT_TRUE(checked(frame, c.tab));
    EXPECT_FALSE(checked(frame, c.other_tab));
    for (int i = 1; i <= 10; ++i) {
      SCOPED_TRACE(page_name(i));
      EXPECT_EQ(checked(frame, page_name(i)), i == 1);
      EXPECT_EQ(visible(frame, page_name(i)), i <= c.last_shown);
    }
  }
}

// The viewer shows the base picture, then each variant in order (seen or not), one a click;
// the click after the last returns to the list with the menus taking the pointer again.
TEST(ShellExtras, EventViewer) {
  Extras x;
  TMainForm& form = x.form;
  see_picture(form, "EV\\Ab");
  form.OpenCgGallery();
  TMenuMan* page = form.ExtrasPageMenu.get();
  TMenuMan* frame = form.ExtrasMenu.get();
  ASSERT_TRUE(press(form, page, "A,b,c"));
  EXPECT_EQ(form.Mode, TMainForm::kModeEventViewer);
  EXPECT_EQ(form.EventList, (std::vector<std::string>{"A", "b", "c"}));
  EXPECT_TRUE(page->Locked);
  EXPECT_TRUE(frame->Locked);
  EXPECT_EQ(pixel(form, 5, 5), kEvents[0].colour);
  EXPECT_EQ(pixel(form, 63, 47), kEvents[0].colour);
  EXPECT_EQ(pixel(form, 64, 48), kCgBase1);
  // A locked list takes no press.
  EXPECT_FALSE(form.ExtrasMouseDown(nullptr, platform::kMouseLeft, 0, 102, 202));

  form.LastMouseX = 302;
  form.LastMouseY = 202;
  form.NextEventImage();
  EXPECT_EQ(pixel(form, 5, 5), kEvents[1].colour);
  form.NextEventImage();  // EV\Ac was never seen
  EXPECT_EQ(pixel(form, 5, 5), kEvents[2].colour);
  EXPECT_EQ(form.Mode, TMainForm::kModeEventViewer);
  form.Player->RedrawRequest = false;
  form.NextEventImage();
  EXPECT_EQ(form.Mode, TMainForm::kModeExtrasList);
  EXPECT_FALSE(page->Locked);
  EXPECT_FALSE(frame->Locked);
  EXPECT_EQ(form.ExtrasPageMenu.get(), page);
  EXPECT_EQ(pixel(form, 5, 5), kCgBase1);
  EXPECT_TRUE(form.Player->RedrawRequest);
  // The focus test at the pointer's last place ran: the entry under it (disabled) has none.
  EXPECT_EQ(page->LastX, 302);
  EXPECT_EQ(page->LastY, 202);
  // Viewing marked what was shown.
  EXPECT_TRUE(form.Player->IsCGSeen("EV\\A"));
  EXPECT_TRUE(form.Player->IsCGSeen("EV\\Ac"));
}

// A picture without variants is shown once; a click on a page without entries has nothing
// to show.
TEST(ShellExtras, EventViewerOfOnePicture) {
  Extras x;
  TMainForm& form = x.form;
  see_picture(form, "EV\\C");
  form.OpenCgGallery();
  ASSERT_TRUE(press(form, form.ExtrasPageMenu.get(), "C"));
  EXPECT_EQ(pixel(form, 5, 5), kEvents[3].colour);
  form.NextEventImage();
  EXPECT_EQ(form.Mode, TMainForm::kModeExtrasList);

  form.ExtrasPageSelect(nullptr, TMenuMan::kSelectAll);
  EXPECT_EQ(form.Mode, TMainForm::kModeExtrasList);
  EXPECT_FALSE(form.ExtrasPageMenu->Locked);
}

// Page buttons: the current page's does nothing; another page replaces the page menu and
// moves the mark; a number outside the page table, or a page whose set does not load, leaves
// the page shown as it was.
TEST(ShellExtras, PageButtons) {
  struct Case {
    const char* name;
    bool scenes;
    const char* button;
    int32_t page;        // afterwards
    bool replaced;
    const char* box;     // the archive's message, if any
  } cases[] = {
      {"the current page", false, "page01", 1, false, nullptr},
      {"the next page", false, "page02", 2, true, nullptr},
      {"a page without a set", false, "page03", 1, false, "ファイルが見つかりません:Data\\CG_P3.mbf"},
      {"past the table", false, "page12", 1, false, nullptr},
      {"not a number", false, "pagexx", 1, false, nullptr},
      {"a negative number", false, "page-1", 1, false, nullptr},
      {"scenes: the current page", true, "page01", 1, false, nullptr},
      {"scenes: the next page", true, "page02", 2, true, nullptr},
      {"scenes: a page without a set", true, "page03", 1, false, "ファイルが見つかりません:Data\\回想P3.mbf"},
      {"scenes: past the table", true, "page12", 1, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Extras x;
    TMainForm& form = x.form;
    open(form, c.scenes ? TMainForm::kExtrasScenes : TMainForm::kExtrasCg);
    TMenuMan* before = form.ExtrasPageMenu.get();
    ASSERT_TRUE(before);
    ASSERT_TRUE(press(form, form.ExtrasMenu.get(), c.button));
    EXPECT_EQ(c.scenes ? form.ScenePage : form.CgPage, c.page);
    EXPECT_EQ(form.ExtrasPageMenu.get() != before, c.replaced);
    ASSERT_TRUE(form.ExtrasPageMenu);
    EXPECT_EQ(form.Mode, TMainForm::kModeExtrasList);
    EXPECT_EQ(x.f.BoxTexts(), c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{});
    for (int i = 1; i <= 5; ++i) {
      SCOPED_TRACE(page_name(i));
      EXPECT_EQ(checked(form.ExtrasMenu.get(), page_name(i)), i == c.page);
    }
    if (c.replaced) {
      EXPECT_EQ(pixel(form, 5, 300), kCgBase2);
      // The page was opened as the screen's: its entries are tested and take presses.
      EXPECT_FALSE(enabled(form.ExtrasPageMenu.get(), c.scenes ? "S_two" : "E"));
    }
  }
}

// The page numbers survive closing and reopening.
TEST(ShellExtras, PagesKeptAcrossOpenings) {
  Extras x;
  TMainForm& form = x.form;
  form.OpenCgGallery();
  ASSERT_TRUE(press(form, form.ExtrasMenu.get(), "page02"));
  form.CloseExtras();
  EXPECT_EQ(form.Mode, TMainForm::kModeTitle);
  form.Mode = TMainForm::kModeExtrasList;
  form.OpenSceneRecall();
  EXPECT_EQ(form.ScenePage, 1);
  form.OpenCgGallery();
  EXPECT_EQ(form.CgPage, 2);
  EXPECT_TRUE(checked(form.ExtrasMenu.get(), "page02"));
  EXPECT_EQ(pixel(form, 5, 300), kCgBase2);
}

// The tabs move between the three screens, each replacing both menus.
TEST(ShellExtras, Tabs) {
  struct Case {
    int32_t from;
    const char* tab;
    int32_t to;
  } cases[] = {
      {TMainForm::kExtrasCg, "BGM", TMainForm::kExtrasMusic},
      {TMainForm::kExtrasCg, "EVENT", TMainForm::kExtrasScenes},
      {TMainForm::kExtrasMusic, "CG", TMainForm::kExtrasCg},
      {TMainForm::kExtrasMusic, "EVENT", TMainForm::kExtrasScenes},
      {TMainForm::kExtrasScenes, "CG", TMainForm::kExtrasCg},
      {TMainForm::kExtrasScenes, "BGM", TMainForm::kExtrasMusic},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " " + c.tab);
    Extras x;
    TMainForm& form = x.form;
    open(form, c.from);
    ASSERT_TRUE(press(form, form.ExtrasMenu.get(), c.tab));
    EXPECT_EQ(form.ExtrasKind, c.to);
    ASSERT_TRUE(form.ExtrasMenu && form.ExtrasPageMenu);
    EXPECT_EQ(form.ExtrasMenu->FindItem("play") >= 0, c.to == TMainForm::kExtrasMusic);
    const Colour base = c.to == TMainForm::kExtrasCg ? kCgBase1 : c.to == TMainForm::kExtrasMusic ? kMusicBase : kSceneBase;
    EXPECT_EQ(pixel(form, 5, 300), base);
    EXPECT_EQ(form.Mode, TMainForm::kModeExtrasList);
  }
}

// Music room: an entry plays its track and is the only one checked; choosing it again asks
// again (the library ignores the same track); "play" starts it again from its start after a
// pause, "stop" stops it and unchecks it but keeps the track for "play".
TEST(ShellExtras, MusicRoom) {
  Extras x;
  TMainForm& form = x.form;
  std::vector<std::pair<std::string, uint32_t>> calls;
  sonaru_fake::SetListener([&](const sonaru_fake::Call& c) {
    if (c.name.find("WSM") != std::string::npos) calls.push_back({c.Text(), x.f.clock.NowMs()});
  });
  form.MusicTrack = 7;
  form.OpenMusicRoom();
  EXPECT_EQ(form.ExtrasKind, TMainForm::kExtrasMusic);
  EXPECT_EQ(form.MusicTrack, -1);
  TMenuMan* page = form.ExtrasPageMenu.get();
  TMenuMan* frame = form.ExtrasMenu.get();
  ASSERT_TRUE(page && frame);
  EXPECT_FALSE(page->OnSound);
  EXPECT_TRUE(frame->OnSound);
  EXPECT_EQ(pixel(form, 5, 300), kMusicBase);

  // Before a choice "play" and "stop" do nothing.
  ASSERT_TRUE(press(form, frame, "play"));
  ASSERT_TRUE(press(form, frame, "stop"));

  const uint32_t t0 = x.f.clock.NowMs();
  ASSERT_TRUE(press(form, page, "m03"));
  EXPECT_EQ(form.MusicTrack, 3);
  EXPECT_TRUE(checked(page, "m03"));
  EXPECT_FALSE(checked(page, "m01") || checked(page, "m13"));
  ASSERT_TRUE(press(form, page, "m13"));
  EXPECT_TRUE(checked(page, "m13"));
  EXPECT_FALSE(checked(page, "m03"));
  ASSERT_TRUE(press(form, page, "m03"));
  ASSERT_TRUE(press(form, page, "m03"));
  EXPECT_TRUE(checked(page, "m03"));
  ASSERT_TRUE(press(form, frame, "play"));
  const uint32_t t1 = x.f.clock.NowMs();
  ASSERT_TRUE(press(form, frame, "stop"));
  EXPECT_FALSE(checked(page, "m03"));
  EXPECT_EQ(form.MusicTrack, 3);
  ASSERT_TRUE(press(form, frame, "play"));
  EXPECT_EQ(calls, (std::vector<std::pair<std::string, uint32_t>>{
                       {"SN_StopWSM()", t0},
                       {"SN_SetWSMEnabled(1)", t0},
                       {"SN_PlayWSM(3)", t0},
                       {"SN_PlayWSM(13)", t0},
                       {"SN_PlayWSM(3)", t0},
                       {"SN_PlayWSM(3)", t0},
                       {"SN_StopWSM()", t0},
                       {"SN_PlayWSM(3)", t0 + 100},
                       {"SN_StopWSM()", t1},
                       {"SN_StopWSM()", t1},
                       {"SN_PlayWSM(3)", t1 + 100},
                   }));

  // An entry whose name holds no number plays nothing and moves no mark, and "play" has no
  // track then.
  ASSERT_TRUE(press(form, page, "m13"));
  calls.clear();
  ASSERT_TRUE(press(form, page, "mxx"));
  EXPECT_EQ(form.MusicTrack, 0);
  ASSERT_TRUE(press(form, frame, "play"));
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(checked(page, "m13"));
  EXPECT_FALSE(checked(page, "mxx"));
}

// The music room plays even when the settings mute the music; leaving it for the title puts
// the setting back.
TEST(ShellExtras, MusicRoomPlaysMutedMusic) {
  for (bool muted : {true, false}) {
    SCOPED_TRACE(muted ? "muted" : "not muted");
    Extras x;
    TMainForm& form = x.form;
    form.SysFile.SetMute(muted ? tagSYSFILE::kMuteMusic : 0);
    sonaru_fake::Reset();
    form.OpenMusicRoom();
    EXPECT_EQ(x.f.SoundCalls(), (std::vector<std::string>{"SN_StopWSM()", "SN_SetWSMEnabled(1)"}));
    sonaru_fake::Reset();
    ASSERT_TRUE(press(form, form.ExtrasMenu.get(), "return"));
    EXPECT_EQ(form.Mode, TMainForm::kModeTitle);
    const auto enables = sonaru_fake::CallsOf("SN_SetWSMEnabled");
    ASSERT_EQ(enables.size(), 1u);
    EXPECT_EQ(enables[0].Text(), muted ? "SN_SetWSMEnabled(0)" : "SN_SetWSMEnabled(1)");
  }
}

// A right click on any list, and "return", go back to the title without the movie; the
// page menu is not offered a press that the frame took, even once the frame has deleted it.
TEST(ShellExtras, LeavingForTheTitle) {
  for (int32_t kind : {TMainForm::kExtrasCg, TMainForm::kExtrasMusic, TMainForm::kExtrasScenes}) {
    for (bool right : {true, false}) {
      SCOPED_TRACE(std::to_string(kind) + (right ? " right click" : " return"));
      Extras x;
      TMainForm& form = x.form;
      open(form, kind);
      if (right)
        EXPECT_TRUE(form.ExtrasMouseDown(nullptr, platform::kMouseRight, 0, 400, 300));
      else
        EXPECT_TRUE(press(form, form.ExtrasMenu.get(), "return"));
      EXPECT_EQ(form.Mode, TMainForm::kModeTitle);
      EXPECT_EQ(form.SubMode, 2);
      EXPECT_FALSE(form.ExtrasMenu);
      EXPECT_FALSE(form.ExtrasPageMenu);
    }
  }
}

// Moves go to the frame, and to the page only when the frame reports no change.
TEST(ShellExtras, MovesReachThePageOnlyWithoutAFrameChange) {
  Extras x;
  TMainForm& form = x.form;
  see_picture(form, "EV\\C");
  form.OpenCgGallery();
  TMenuMan* frame = form.ExtrasMenu.get();
  TMenuMan* page = form.ExtrasPageMenu.get();
  EXPECT_TRUE(form.ExtrasMouseMove(nullptr, 0, 12, 12));  // onto "CG"
  EXPECT_EQ(frame->FocusIndex, frame->FindItem("CG"));
  // Straight from the tab onto the entry: the frame loses its focus, the page hears nothing.
  EXPECT_TRUE(form.ExtrasMouseMove(nullptr, 0, 302, 202));
  EXPECT_EQ(frame->FocusIndex, -1);
  EXPECT_EQ(page->FocusIndex, -1);
  EXPECT_TRUE(form.ExtrasMouseMove(nullptr, 0, 303, 202));
  EXPECT_EQ(page->FocusIndex, page->FindItem("C"));
  EXPECT_FALSE(form.ExtrasMouseMove(nullptr, 0, 304, 202));
  // Nothing under the pointer takes a press.
  EXPECT_FALSE(form.ExtrasMouseDown(nullptr, platform::kMouseMiddle, 0, 304, 202));
}

// A press that the frame takes is not offered to the page, which may still hold the focus
// it had when the pointer went straight from it onto the frame.
TEST(ShellExtras, APressTheFrameTakesStaysThere) {
  Extras x;
  TMainForm& form = x.form;
  form.OpenMusicRoom();
  TMenuMan* page = form.ExtrasPageMenu.get();
  TMenuMan* frame = form.ExtrasMenu.get();
  ASSERT_TRUE(press(form, page, "m03"));
  const tagMENUITEM* stop = item(frame, "stop");
  ASSERT_TRUE(stop);
  EXPECT_TRUE(form.ExtrasMouseMove(nullptr, 0, stop->ImageN->X + 2, stop->ImageN->Y + 2));
  EXPECT_EQ(page->FocusIndex, page->FindItem("m03"));
  sonaru_fake::Reset();
  EXPECT_TRUE(form.ExtrasMouseDown(nullptr, platform::kMouseLeft, 0, stop->ImageN->X + 2, stop->ImageN->Y + 2));
  EXPECT_EQ(x.f.SoundCalls(), std::vector<std::string>{"SN_StopWSM()"});
  EXPECT_FALSE(checked(page, "m03"));
}

// Scene list: a scene is seen through the game's file "＋" + its name; unseen scenes are
// disabled and covered at the five fixed places, a sixth has no place and is only disabled.
// A seen scene replays in mode 19 with the game's menus unlocked, and its end brings the list
// back at its page.
TEST(ShellExtras, SceneList) {
  Extras x;
  TMainForm& form = x.form;
  see_scene(form, "＋S_one");
  // A marker made for the scene's own file is not the game's.
  see_scene(form, "S_two");
  form.OpenSceneRecall();
  TMenuMan* page = form.ExtrasPageMenu.get();
  ASSERT_TRUE(page);
  const int32_t places[][2] = {{66, 8}, {459, 82}, {66, 156}, {459, 230}, {66, 304}};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(kSceneEntries[i]);
    EXPECT_EQ(enabled(page, kSceneEntries[i]), i == 0);
    if (i < 5) {
      const Colour expect = i == 0 ? kSceneBase : kLock;
      EXPECT_EQ(pixel(form, places[i][0], places[i][1]), expect);
      EXPECT_EQ(pixel(form, places[i][0] + kLockW - 1, places[i][1] + kLockH - 1), expect);
      EXPECT_EQ(pixel(form, places[i][0] + kLockW, places[i][1]), kSceneBase);
    }
  }
  EXPECT_EQ(pixel(form, 66, 378), kSceneBase) << "no sixth place";

  form.SysMenu->SetLocked(true);
  form.WinMenu->SetLocked(true);
  form.SysFile.SetMute(tagSYSFILE::kMuteMusic);
  sonaru_fake::Reset();
  ASSERT_TRUE(press(form, page, "S_one"));
  EXPECT_EQ(form.Mode, TMainForm::kModeSceneReplay);
  EXPECT_FALSE(form.ExtrasMenu || form.ExtrasPageMenu);
  EXPECT_FALSE(form.SysMenu->Locked || form.WinMenu->Locked);
  EXPECT_TRUE(form.Player->OnEnd);
  ASSERT_FALSE(sonaru_fake::CallsOf("SN_SetWSMEnabled").empty());
  EXPECT_EQ(sonaru_fake::CallsOf("SN_SetWSMEnabled")[0].Text(), "SN_SetWSMEnabled(0)");
  EXPECT_EQ(form.Player->CurrentFile, "S_one");

  // The scene runs to its end in the next frame.
  form.SubMode = 4;
  form.FrameStep();
  EXPECT_EQ(form.Player->Flags[9], 1);
  EXPECT_EQ(form.Mode, TMainForm::kModeExtrasList);
  EXPECT_EQ(form.SubMode, 0);
  EXPECT_FALSE(form.Player->OnEnd);
  EXPECT_TRUE(form.SysMenu->Locked && form.WinMenu->Locked);
  ASSERT_TRUE(form.ExtrasMenu && form.ExtrasPageMenu);
  EXPECT_EQ(form.ExtrasKind, TMainForm::kExtrasScenes);
  EXPECT_TRUE(enabled(form.ExtrasPageMenu.get(), "S_one"));
  EXPECT_TRUE(x.f.BoxTexts().empty());
}

// Without a placeholder in the frame, or without a base in the page, unseen entries are
// only disabled.
TEST(ShellExtras, NothingToCoverWith) {
  struct Case {
    const char* name;
    ExtrasGame game;
  } cases[] = {
      {"no placeholder", {.placeholder = false}},
      {"no page base", {.page_bases = false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Extras x(c.game);
    for (int32_t kind : {TMainForm::kExtrasCg, TMainForm::kExtrasScenes}) {
      open(x.form, kind);
      TMenuMan* page = x.form.ExtrasPageMenu.get();
      ASSERT_TRUE(page);
      EXPECT_FALSE(enabled(page, kind == TMainForm::kExtrasCg ? "D,x" : "S_two"));
      EXPECT_NE(pixel(x.form, kEntryX[2] + 2, kEntryY - 58), kLock);
      EXPECT_NE(pixel(x.form, 459, 82), kLock);
    }
  }
}

// Through the window's events as the input routing hands them on: presses and moves in the
// list, any press in the viewer, a right click back to the title.
TEST(ShellExtras, ThroughTheWindowsEvents) {
  Extras x;
  TMainForm& form = x.form;
  see_picture(form, "EV\\Ab");
  form.OpenCgGallery();
  auto click = [&](int32_t px, int32_t py, platform::MouseButton b = platform::kMouseLeft) {
    x.f.window.Events.OnMouseMove(0, px, py);
    x.f.window.Events.OnMouseDown(b, platform::button_shift(b), px, py);
    x.f.window.Events.OnMouseUp(b, 0, px, py);
  };
  click(kEntryX[0] + 5, kEntryY + 5);
  EXPECT_EQ(form.Mode, TMainForm::kModeEventViewer);
  EXPECT_EQ(pixel(form, 5, 5), kEvents[0].colour);
  click(600, 400, platform::kMouseRight);
  EXPECT_EQ(pixel(form, 5, 5), kEvents[1].colour);
  click(600, 401);
  click(600, 402);
  EXPECT_EQ(form.Mode, TMainForm::kModeExtrasList);
  click(600, 403, platform::kMouseRight);
  EXPECT_EQ(form.Mode, TMainForm::kModeTitle);
  EXPECT_FALSE(form.ExtrasMenu || form.ExtrasPageMenu);
}

// During a replay the system menu's "title" button goes back to the scene list instead.
TEST(ShellExtras, SystemMenuReturnsFromAReplayToTheList) {
  Extras x;
  TMainForm& form = x.form;
  see_scene(form, "＋S_two");
  form.ScenePage = 1;
  form.OpenSceneRecall();
  ASSERT_TRUE(press(form, form.ExtrasPageMenu.get(), "S_two"));
  ASSERT_EQ(form.Mode, TMainForm::kModeSceneReplay);
  form.FrameStep();
  ASSERT_EQ(form.Mode, TMainForm::kModeSceneReplay);
  form.OpenSysMenu();
  form.SysMenuSelect(nullptr, 3);
  EXPECT_EQ(form.Mode, TMainForm::kModeExtrasList);
  EXPECT_FALSE(form.Player->OnEnd);
  ASSERT_TRUE(form.ExtrasMenu && form.ExtrasPageMenu);
  EXPECT_EQ(form.ExtrasKind, TMainForm::kExtrasScenes);
  EXPECT_TRUE(form.SysMenu->Locked && form.WinMenu->Locked);
  EXPECT_TRUE(enabled(form.ExtrasPageMenu.get(), "S_two"));
}

// A list whose frame does not load closes at once, as its close would; a page that does not
// load leaves the frame to leave by.
TEST(ShellExtras, MissingImageSets) {
  {
    SCOPED_TRACE("no frame");
    Extras x({.frame = false});
    for (bool cg : {true, false}) {
      x.form.Mode = TMainForm::kModeExtrasList;
      open(x.form, cg ? TMainForm::kExtrasCg : TMainForm::kExtrasScenes);
      EXPECT_EQ(x.form.Mode, TMainForm::kModeTitle);
      EXPECT_EQ(x.form.SubMode, 2);
      EXPECT_FALSE(x.form.ExtrasMenu || x.form.ExtrasPageMenu);
    }
  }
  {
    SCOPED_TRACE("no first CG page");
    Extras x({.cg_page1 = false});
    x.form.OpenMusicRoom();
    ASSERT_TRUE(press(x.form, x.form.ExtrasMenu.get(), "CG"));
    EXPECT_EQ(x.form.Mode, TMainForm::kModeExtrasList);
    EXPECT_FALSE(x.form.ExtrasPageMenu);
    ASSERT_TRUE(x.form.ExtrasMenu);
    EXPECT_TRUE(checked(x.form.ExtrasMenu.get(), "page01"));
    ASSERT_TRUE(press(x.form, x.form.ExtrasMenu.get(), "page02"));
    EXPECT_EQ(x.form.CgPage, 2);
    EXPECT_TRUE(x.form.ExtrasPageMenu);
    EXPECT_TRUE(x.form.ExtrasMouseDown(nullptr, platform::kMouseRight, 0, 1, 1));
    EXPECT_EQ(x.form.Mode, TMainForm::kModeTitle);
  }
}

}  // namespace
}  // namespace shell_test
