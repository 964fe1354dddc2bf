// The dot sub-commands through the dispatcher: every one of the 256 numbers with its answer
// and everything it changes, then the script menus, the parts image sets and the clearing
// of the windows in detail.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/presentation/compositor/dib_box.h"
#include "engine/presentation/imageset/mbf.h"
#include "engine/presentation/menu/menu_man.h"
#include "engine/scenario/scn_play.h"
#include "platform/file.h"
#include "tests/engine/scenario/scn_fixture.h"
#include "tests/engine/scenario/scn_window_fixture.h"
#include "tests/support/image_set_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tools/formats/arc_writer.h"
#include "tools/formats/mbf_writer.h"
#include "tools/formats/tx0_movie_writer.h"

using scn_test::ScnFixture;
using testing_support::FlatPicture;
using testing_support::TempDir;

namespace {

constexpr int kW = 160, kH = 120;

// The data archive of the small player:
//   Data\M.mbf   a script menu without a base: items A (10, 10), AB (40, 10) and B (70, 10),
//                20 x 10 red, and the part X, 10 x 10 blue at (0, 100)
//   Data\S.mbf   a second menu with a green base of the screen's size and the item C
//   P.mbf        a parts set with the unit "u"
//   Data\mv.tx0  a movie of two grey frames, 16 x 8
void WriteDataArchive(const std::string& path) {
  tools::MbfWriter menu;
  menu.Add("N_A", FlatPicture(20, 10, 24, 10, 10, 0, 0, 200))
      .Add("N_AB", FlatPicture(20, 10, 24, 40, 10, 0, 0, 200))
      .Add("N_B", FlatPicture(20, 10, 24, 70, 10, 0, 0, 200))
      .Add("P_X", FlatPicture(10, 10, 24, 0, 100, 200, 0, 0));
  tools::MbfWriter sub;
  sub.Base(FlatPicture(kW, kH, 24, 0, 0, 0, 200, 0)).Add("N_C", FlatPicture(20, 10, 24, 10, 50, 0, 0, 200));
  tools::MbfWriter parts;
  parts.Add("u", FlatPicture(8, 8, 24, 0, 0, 1, 2, 3));
  tools::Tx0MovieWriter movie(16, 8);
  movie.Colour(1, 90, 90, 90).Solid(1, 1).Solid(1, 1);
  tools::ArcWriter arc;
  arc.Add("Data", "M.mbf", menu.Build())
      .Add("Data", "S.mbf", sub.Build())
      .Add("Data", "mv.tx0", movie.Build())
      .Add("", "P.mbf", parts.Build());
  ASSERT_TRUE(arc.Write(path));
}

// Declared first, so that the compositor outlives the player.
struct SmallScreen {
  TDIBBox box;
  SmallScreen() { box.CreateScreen(kW, kH); }
};

// A player on a 160 x 120 screen whose file "t" holds the record under test, then
//   wait 1000 / label "A" / .endif / wait 500 / label "B"
// so that a record that continues stops at the first wait, and one that skips to its endif
// stops at the second.
class DotPlayer : public SmallScreen, public ScnFixture {
 public:
  DotPlayer(const std::string& data_archive, const std::string& line)
      : ScnFixture("file \"t\"\n" + line + "\nwait 1000\nlabel \"A\"\n.endif\nwait 500\nlabel \"B\"\n") {
    RecordAll();
    player.OnCommand = [this](const char* text) {
      log.push_back(std::string("OnCommand ") + text);
      return 0;
    };
    player.OnQuery = [this](const char* text) {
      log.push_back(std::string("OnQuery ") + text);
      return 0;
    };
    player.AttachScreen(&box);
    player.DataArchive = std::make_unique<TArcLoad>();
    EXPECT_TRUE(player.DataArchive->Open(data_archive));
    player.StartScenario("t");
    log.clear();
  }
  ~DotPlayer() { player.OnCommand = nullptr; }
};

uint64_t Hash(const uint8_t* p, size_t n) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}
uint64_t Hash(const TDIBUnit* u) { return u ? Hash(u->Pixels, size_t(u->Stride) * size_t(u->Height)) : 0; }

std::string MenuText(const TMenuMan* m) {
  if (!m) return "none";
  std::string s = m->Path + " [";
  for (const auto& item : m->Items) s += " " + item->Name + (item->Checked ? "+" : "") + (item->Enabled ? "" : "-");
  return s + " ]";
}

// What a record can change, as text, so that a failure shows the fields that differ.
struct Snapshot {
  int32_t wait_state = 0, resume_state = 0, wait_counter = 0, wait_until = 0, timer_base = 0, host_value = 0;
  std::string next;  // the record the next run starts with
  bool running = false, paused = false, transitions_off = false, reshow_windows = false, redraw = false,
       host_flag = false, gallery = false, scene_list = false, window_shown = false, frame_drawn = false;
  size_t calls = 0;
  int32_t scroll[4] = {};
  int32_t trans[5] = {};  // start, target, step, mode, level
  std::string script_menu, sub_menu, parts_files, sets, movie, hooks;
  uint64_t screen = 0, bg = 0, work = 0;
  ScnStateBlock state;

  static Snapshot Of(DotPlayer& f) {
    TScnPlay& p = f.player;
    Snapshot s;
    s.wait_state = p.WaitState, s.resume_state = p.ResumeState, s.wait_counter = p.WaitCounter;
    s.wait_until = p.WaitUntil, s.timer_base = p.TimerBase, s.host_value = p.HostValue;
    const int len = p.RecordLengthAt(p.ScriptPos);
    const uint8_t* r = p.ScriptBuffer.data() + p.ScriptPos;
    char op[16];
    std::snprintf(op, sizeof op, "op %02X", len ? r[1] : 0);
    s.next = !len ? "end" : r[1] == ':' ? "label " + std::string(reinterpret_cast<const char*>(r + 2)) : op;
    s.running = p.Running, s.paused = p.Paused, s.transitions_off = p.TransitionsOff;
    s.reshow_windows = p.ReshowWindows, s.redraw = p.RedrawRequest, s.host_flag = p.HostFlag;
    s.gallery = p.GalleryMode, s.scene_list = p.ScenarioListMode, s.window_shown = p.WindowShown;
    s.frame_drawn = p.WindowFrameDrawn, s.calls = p.CallStack.size();
    s.scroll[0] = p.ScrollTargetX, s.scroll[1] = p.ScrollTargetY, s.scroll[2] = p.ScrollStepX, s.scroll[3] = p.ScrollStepY;
    s.trans[0] = p.TransStart, s.trans[1] = p.TransTarget, s.trans[2] = p.TransStep, s.trans[3] = p.TransMode;
    s.trans[4] = p.TransLevel;
    s.script_menu = MenuText(p.ScriptMenu.get());
    s.sub_menu = MenuText(p.SubMenu.get());
    for (const std::string& n : p.PartsFiles) s.parts_files += n + " ";
    for (const auto& set : f.box.MBFList) s.sets += set->Name + " ";
    s.movie = p.MovieName;
    for (const std::string& h : f.log) s.hooks += h + "; ";
    s.screen = Hash(f.box.Screen), s.bg = Hash(p.BgUnit), s.work = Hash(p.WorkUnit);
    s.state = p.State;
    return s;
  }

  std::string Text() const {
    std::string t;
    auto add = [&t](const char* name, const std::string& v) { t += std::string(name) + " " + v + "\n"; };
    auto num = [](int64_t v) { return std::to_string(v); };
    add("wait state", num(wait_state));
    add("resume state", num(resume_state));
    add("wait counter", num(wait_counter));
    add("wait until", num(wait_until));
    add("timer base", num(timer_base));
    add("host value", num(host_value));
    add("next", next);
    add("running paused", num(running) + " " + num(paused));
    add("transitions off, reshow windows", num(transitions_off) + " " + num(reshow_windows));
    add("redraw request", num(redraw));
    add("host flag", num(host_flag));
    add("gallery, scene list", num(gallery) + " " + num(scene_list));
    add("window shown, frame drawn", num(window_shown) + " " + num(frame_drawn));
    add("calls", num(int64_t(calls)));
    add("scroll", num(scroll[0]) + " " + num(scroll[1]) + " " + num(scroll[2]) + " " + num(scroll[3]));
    add("transition", num(trans[0]) + " " + num(trans[1]) + " " + num(trans[2]) + " " + num(trans[3]) + " " +
                          num(trans[4]));
    add("script menu", script_menu);
    add("second menu", sub_menu);
    add("parts files", parts_files);
    add("image sets", sets);
    add("movie", movie);
    add("hooks", hooks);
    add("screen, Bg, Work", num(int64_t(screen)) + " " + num(int64_t(bg)) + " " + num(int64_t(work)));
    ScnStateBlock copy = state;
    add("counts (layers, windows, parts, animations, buttons)",
        num(copy.LayerCount()) + " " + num(copy.WindowCount()) + " " + num(copy.PartCount()) + " " +
            num(copy.AnimationCount()) + " " + num(copy.ButtonCount()));
    for (int i = 0; i < 2; ++i)
      add(("slot " + num(i)).c_str(), num(copy.Window(i).Flags()) + " " + std::string(copy.Window(i).FaceName()));
    add("state block", num(int64_t(Hash(copy.data(), ScnStateBlock::kSize))));
    return t;
  }
};

// A surface the record draws on: it must change; how is checked by the tests further down.
void Drawn(uint64_t& expected, uint64_t after, const char* what) {
  EXPECT_NE(expected, after) << what << " should have been drawn on";
  expected = after;
}

enum Answer { C, R };

// The sound calls of a stop, as the recording stand-in writes them.
const char kStopSounds[] = "SN_StopWSM(); SN_StopWavAll(); SN_GetVoiceEnabled(); SN_StopVoice(); ";

}  // namespace

// Each of the 256 sub-command numbers, and a '.' record too short to hold one: the answer,
// and every field of the player it changes. The numbers without a command (7, 8, 15, 38,
// 39 and 45 to 255) and the short record must change nothing at all (the short record would
// read 0, a stop, from the cleared work area).
TEST(ScnDot, EverySubCommand) {
  TempDir dir;
  const std::string data = dir.File("data.arc");
  WriteDataArchive(data);
  using Setup = std::function<void(DotPlayer&)>;
  using Effect = std::function<void(Snapshot& expected, const Snapshot& after)>;
  auto open_menu = [](DotPlayer& f) { f.player.OpenScriptMenu("M.mbf"); };
  struct Case {
    int number;  // -1: the short record
    std::string line;
    Setup setup;
    Answer answer;
    Effect effect;
  };
  const std::vector<Case> known = {
      {0, ".stop",
       [&](DotPlayer& f) {
         open_menu(f);
         f.player.LoadPartsFile("P.mbf");
         f.player.HostValue = 7;
       },
       R,
       [](Snapshot& e, const Snapshot&) {
         e.wait_state = 99, e.running = false, e.host_value = 0;
         e.script_menu = "none", e.parts_files = "", e.sets = "";
         e.hooks = std::string(kStopSounds) + "OnEnd; OnCommand MenuClose; OnHostValueChange 0; ";
       }},
      {1, ".if flag + 1", nullptr, C,
       [](Snapshot& e, const Snapshot&) { e.wait_counter = 500, e.next = "label B"; }},
      {2, ".ifnot flag + 1", nullptr, C, nullptr},
      {3, ".else", nullptr, C, [](Snapshot& e, const Snapshot&) { e.wait_counter = 500, e.next = "label B"; }},
      {4, ".endif", nullptr, R, nullptr},
      {5, ".choicewait",
       [](DotPlayer& f) { f.player.TransitionsOff = f.player.ReshowWindows = true; },
       R,
       [](Snapshot& e, const Snapshot&) {
         e.wait_state = 10, e.transitions_off = e.reshow_windows = false, e.redraw = true, e.hooks = "OnWait; ";
       }},
      {6, ".return", nullptr, R, [](Snapshot& e, const Snapshot&) { e.wait_state = 99; }},
      {9, ".menuhide", nullptr, R, [](Snapshot& e, const Snapshot&) { e.hooks = "OnMenuShow false; "; }},
      {10, ".menushow", nullptr, R, [](Snapshot& e, const Snapshot&) { e.hooks = "OnMenuShow true; "; }},
      {11, ".hostflagoff", nullptr, R,
       [](Snapshot& e, const Snapshot&) { e.host_flag = false, e.hooks = "OnHostFlagChange; "; }},
      {12, ".hostflagon", [](DotPlayer& f) { f.player.HostFlag = false; }, R,
       [](Snapshot& e, const Snapshot&) { e.host_flag = true, e.hooks = "OnHostFlagChange; "; }},
      {13, ".transoff", nullptr, C, [](Snapshot& e, const Snapshot&) { e.transitions_off = true; }},
      {14, ".transon", [](DotPlayer& f) { f.player.TransitionsOff = true; }, R,
       [](Snapshot& e, const Snapshot&) { e.transitions_off = false, e.redraw = true; }},
      {16, ".timerbase", [](DotPlayer& f) { f.clock.Set(54321); }, R,
       [](Snapshot& e, const Snapshot&) { e.timer_base = 54321; }},
      {17, ".timerwait 100",
       [](DotPlayer& f) {
         f.clock.Set(5000);
         f.player.TimerBase = 4950;
       },
       R, [](Snapshot& e, const Snapshot&) { e.wait_state = 13, e.wait_until = 5050; }},
      {18, ".partsload \"P.mbf\"", nullptr, R,
       [](Snapshot& e, const Snapshot&) { e.parts_files = "P ", e.sets = "P "; }},
      {19, ".partsfree \"P.mbf\"", [](DotPlayer& f) { f.player.LoadPartsFile("P.mbf"); }, R,
       [](Snapshot& e, const Snapshot&) { e.parts_files = "", e.sets = ""; }},
      {20, ".menu \"M.mbf\"", nullptr, R,
       [](Snapshot& e, const Snapshot& a) {
         e.script_menu = "M.mbf [ A AB B ]";
         e.hooks = "OnWindowShow false; OnBeforeRedraw; OnRedraw; ";
         Drawn(e.screen, a.screen, "the screen");  // the menu over the picture
       }},
      {21, ".menuclose",
       [&](DotPlayer& f) {
         open_menu(f);
         f.player.HostValue = 3;
       },
       R,
       [](Snapshot& e, const Snapshot& a) {
         e.script_menu = "none", e.host_value = 0;
         e.hooks = "OnCommand MenuClose; OnHostValueChange 0; ";
         Drawn(e.screen, a.screen, "the screen");  // the picture without the menu
       }},
      {22, ".submenu \"Data\\\\S.mbf\"", nullptr, R,
       [](Snapshot& e, const Snapshot& a) {
         e.sub_menu = "Data\\S.mbf [ C ]";
         e.hooks = "OnBeforeRedraw; OnRedraw; ";
         Drawn(e.screen, a.screen, "the screen");  // its base
         Drawn(e.bg, a.bg, "Bg");
       }},
      {23, ".submenuclose", [](DotPlayer& f) { f.player.OpenSubMenu("Data\\S.mbf"); }, R,
       [](Snapshot& e, const Snapshot&) { e.sub_menu = "none"; }},
      {24, ".reshowwindows", nullptr, C, [](Snapshot& e, const Snapshot&) { e.reshow_windows = true; }},
      {25, ".reshow", nullptr, R,
       [](Snapshot& e, const Snapshot& a) {
         e.wait_state = 3, e.resume_state = 1, e.hooks = "OnWindowShow false; ";
         EXPECT_NE(e.trans[1], a.trans[1]) << "a transition is set up";
         std::copy(a.trans, a.trans + 5, e.trans);
       }},
      {26, ".gallery 1", nullptr, C, [](Snapshot& e, const Snapshot&) { e.gallery = true; }},
      {27, ".check \"AB\"", open_menu, C, [](Snapshot& e, const Snapshot&) { e.script_menu = "M.mbf [ A AB+ B ]"; }},
      {28, ".uncheck \"AB\"",
       [&](DotPlayer& f) {
         open_menu(f);
         f.player.ScriptMenu->SetItemChecked(1, true);
       },
       C, [](Snapshot& e, const Snapshot&) { e.script_menu = "M.mbf [ A AB B ]"; }},
      {29, ".hostvalue -12", nullptr, C,
       [](Snapshot& e, const Snapshot&) { e.host_value = -12, e.hooks = "OnHostValueChange -12; "; }},
      {30, ".scenariolist 1", nullptr, C, [](Snapshot& e, const Snapshot&) { e.scene_list = true; }},
      {31, ".ifseen \"t\"", nullptr, C, nullptr},
      {32, ".ifnotseen \"t\"", nullptr, C,
       [](Snapshot& e, const Snapshot&) { e.wait_counter = 500, e.next = "label B"; }},
      {33, ".disable \"B\"", open_menu, C, [](Snapshot& e, const Snapshot&) { e.script_menu = "M.mbf [ A AB B- ]"; }},
      {34, ".query \"q\"", nullptr, R,
       [](Snapshot& e, const Snapshot&) { e.wait_state = 15, e.hooks = "OnQuery q; "; }},
      {35, ".movie once \"Data\\\\mv.tx0\"", nullptr, R,
       [](Snapshot& e, const Snapshot& a) {
         e.wait_state = 16, e.movie = "Data\\mv.tx0", e.hooks = "OnBeforeRedraw; OnRedraw; ";
         Drawn(e.screen, a.screen, "the screen");  // its first frame
         Drawn(e.bg, a.bg, "Bg");
       }},
      {36, ".listreturn", nullptr, R, nullptr},  // not in scene-list mode
      {37, ".swaplayers", nullptr, R, nullptr},  // no layers to swap
      {39, ".ignore 5", nullptr, R, nullptr},
      {40, ".cornerwait", nullptr, R, [](Snapshot& e, const Snapshot&) { e.wait_state = 18; }},
      {41, ".drawpart \"X\"", open_menu, C,
       [](Snapshot& e, const Snapshot& a) { Drawn(e.bg, a.bg, "Bg"); }},  // the menu's base is "Bg"
      {42, ".scroll 10 -20 2 -4", nullptr, R,
       [](Snapshot& e, const Snapshot&) {
         e.wait_state = 4, e.resume_state = 1;
         e.scroll[0] = 10, e.scroll[1] = -20, e.scroll[2] = 2, e.scroll[3] = -4;
       }},
      {43, ".animwait", [](DotPlayer& f) { f.player.TransitionsOff = f.player.ReshowWindows = true; }, R,
       [](Snapshot& e, const Snapshot&) {
         e.wait_state = 7, e.transitions_off = e.reshow_windows = false, e.redraw = true, e.hooks = "OnWait; ";
       }},
      {44, ".clearwindows",
       [](DotPlayer& f) {
         TScnPlay& p = f.player;
         p.State.SetWindowCount(2);
         for (int i = 0; i < 2; ++i) {
           p.State.Window(i).SetFlags(WindowSlot::kPageDrawn | WindowSlot::kPageMark);
           p.State.Window(i).SetFaceName("face");
         }
         p.WindowShown = true;
         p.BgUnit->Pixels[0] = 77;  // "Bg" is not what the screen shows
       },
       R,
       [](Snapshot& e, const Snapshot& a) {
         e.window_shown = false, e.redraw = true;
         for (int i = 0; i < 2; ++i) {
           e.state.Window(i).SetFlags(WindowSlot::kPageMark);
           e.state.Window(i).SetFaceName("");
         }
         Drawn(e.screen, a.screen, "the screen");
       }},
      {-1, "raw 2E", nullptr, R, nullptr},
  };

  std::map<int, const Case*> by_number;
  for (const Case& c : known) by_number[c.number] = &c;
  std::vector<Case> cases = known;
  for (int n = 0; n < 256; ++n)
    if (!by_number.count(n)) cases.push_back({n, "." + std::to_string(n), nullptr, R, nullptr});
  ASSERT_EQ(cases.size(), 257u);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    DotPlayer f(data, c.line);
    if (c.setup) c.setup(f);
    f.log.clear();
    f.player.RedrawRequest = false;
    Snapshot expected = Snapshot::Of(f);
    const bool rerun = f.player.Execute();
    const Snapshot after = Snapshot::Of(f);
    EXPECT_EQ(rerun, c.answer == R);
    if (c.answer == C) {
      // The run went on into the wait after the record.
      expected.wait_state = TScnPlay::kWaitCountdown, expected.wait_counter = 1000, expected.next = "label A";
    } else {
      expected.next = "op 43";  // the wait, for the next run
    }
    if (c.effect) c.effect(expected, after);
    EXPECT_EQ(after.Text(), expected.Text());
  }
}

// '.'28 on the script menu's items A, AB and B, all checked: "ALL" unchecks every item, "*"
// and a prefix those whose names begin with it, any other name that item alone. An empty
// name re-runs and changes nothing; so does every form without a script menu.
TEST(ScnDot, UncheckForms) {
  TempDir dir;
  const std::string data = dir.File("data.arc");
  WriteDataArchive(data);
  struct Case {
    const char* name;
    bool menu;
    std::string items;  // after the record
    bool rerun;
  } cases[] = {
      {"ALL", true, "M.mbf [ A AB B ]", false},    {"*A", true, "M.mbf [ A AB B+ ]", false},
      {"*AB", true, "M.mbf [ A+ AB B+ ]", false},  {"*", true, "M.mbf [ A AB B ]", false},
      {"AB", true, "M.mbf [ A+ AB B+ ]", false},   {"all", true, "M.mbf [ A+ AB+ B+ ]", false},
      {"Z", true, "M.mbf [ A+ AB+ B+ ]", false},   {"*Z", true, "M.mbf [ A+ AB+ B+ ]", false},
      {"", true, "M.mbf [ A+ AB+ B+ ]", true},     {"ALL", false, "none", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.menu ? "" : " without a menu"));
    DotPlayer f(data, std::string(".uncheck \"") + c.name + "\"");
    if (c.menu) {
      f.player.OpenScriptMenu("M.mbf");
      for (int i = 0; i < 3; ++i) f.player.ScriptMenu->SetItemChecked(i, true);
    }
    EXPECT_EQ(f.player.Execute(), c.rerun);
    EXPECT_EQ(MenuText(f.player.ScriptMenu.get()), c.items);
  }
}

namespace {

// The window fixture over a data archive with "NAMES.mbf" (the name plates, in the folder
// with the empty name) and "Data\P.mbf" (one unit "u").
class PartsScene : public scn_test::WindowFixture {
 public:
  explicit PartsScene(std::string_view source) : WindowFixture(source) {
    tools::MbfWriter parts;
    parts.Add("u", FlatPicture(8, 8, 24, 0, 0, 1, 2, 3));
    tools::ArcWriter arc;
    arc.Add("", "NAMES.mbf", testing_support::NamePlateSet()).Add("Data", "P.mbf", parts.Build());
    EXPECT_TRUE(arc.Write(dir.File("data.arc")));
    player.DataArchive = std::make_unique<TArcLoad>();
    EXPECT_TRUE(player.DataArchive->Open(dir.File("data.arc")));
    Start();
  }
  std::vector<std::string> Sets() const {
    std::vector<std::string> names;
    for (const auto& set : box.MBFList) names.push_back(set->Name);
    return names;
  }
  // A set registered by something else than the parts command.
  TMBF* Other() {
    tools::MbfWriter set;
    set.Add("o", FlatPicture(4, 4, 24, 0, 0, 9, 9, 9));
    dir.Write("other.mbf", set.Build());
    int fd = platform::file_open_read(dir.File("other.mbf"));
    return box.LoadMBF(dir.File("other.mbf"), fd, "OTHER");
  }
  TempDir dir;
};

using Names = std::vector<std::string>;

}  // namespace

// A parts set is known by its file name without folder and extension, in any case: loading
// it again does nothing, and freeing it by any spelling deletes it. A missing file, or
// freeing a set that is not there, does nothing.
TEST(ScnDot, PartsSetsLoadOnceAndAreFreed) {
  PartsScene s(
      "file \"t\"\n.partsload \"NAMES.mbf\"\n.partsload \"names.MBF\"\n.partsload \"Data\\\\P.mbf\"\n"
      ".partsload \"Data\\\\P.mbf\"\n.partsload \"Missing.mbf\"\n.partsfree \"data\\\\p.mbf\"\n"
      ".partsfree \"Other.mbf\"\n.partsfree \"P.mbf\"\n");
  TScnPlay& p = s.player;
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(p.Execute());
  EXPECT_EQ(s.Sets(), (Names{"NAMES", "P"}));
  EXPECT_EQ(p.PartsFiles, (Names{"NAMES", "P"}));
  EXPECT_EQ(s.boxes.shown.size(), 1u);  // the archive reader's message for the missing file
  EXPECT_EQ(p.DataArchive->Handle, -1);

  for (int i = 0; i < 3; ++i) EXPECT_TRUE(p.Execute());
  EXPECT_EQ(s.Sets(), Names{"NAMES"});
  EXPECT_EQ(p.PartsFiles, Names{"NAMES"});
}

// Freeing a set lets every holder of it or its units go (the name plates, a speaker's plate,
// an image-set button), and the next load makes a new set that the next speaker finds.
TEST(ScnDot, FreedPartsSetsAreLetGo) {
  PartsScene s(scn_test::u8(u8R"(file "t"
  .partsload "NAMES.mbf"
  window "イベント"
  msg 1
  speaker "花子" ""
  wait 1
  .partsfree "NAMES.mbf"
  speaker "太郎" ""
  wait 1
  .partsload "NAMES.mbf"
  speaker "太郎" ""
  wait 1
)"));
  TScnPlay& p = s.player;
  EXPECT_TRUE(p.Execute());
  EXPECT_FALSE(p.Execute());
  TMBF* names = s.box.FindMBF("NAMES");
  ASSERT_NE(names, nullptr);
  EXPECT_EQ(p.NamePlates, names);
  EXPECT_EQ(s.framed->PlateUnit, names->FindUnit("花子"));
  auto button = std::make_unique<tagSBUTTON>();
  button->Kind = kButtonImageSet;
  button->ImageSet = names;
  tagSBUTTON* b = button.get();
  p.ButtonList.push_back(std::move(button));

  EXPECT_TRUE(p.Execute());
  EXPECT_EQ(s.box.FindMBF("NAMES"), nullptr);
  EXPECT_EQ(p.NamePlates, nullptr);
  EXPECT_EQ(s.framed->PlateUnit, nullptr);
  EXPECT_EQ(b->ImageSet, nullptr);
  EXPECT_FALSE(p.Execute());  // a speaker without plates
  EXPECT_EQ(s.framed->PlateUnit, nullptr);

  EXPECT_TRUE(p.Execute());
  EXPECT_FALSE(p.Execute());
  TMBF* again = s.box.FindMBF("NAMES");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(p.NamePlates, again);
  EXPECT_EQ(s.framed->PlateUnit, again->FindUnit("太郎"));
  EXPECT_EQ(p.PartsFiles, Names{"NAMES"});
}

// A stop and a new game free every set the parts command loaded, through the compositor,
// and leave the sets that others registered.
TEST(ScnDot, StopAndResetFreeThePartsSets) {
  for (bool stop : {true, false}) {
    SCOPED_TRACE(stop ? "stop" : "a new game");
    PartsScene s(scn_test::u8(u8R"(file "t"
  .partsload "NAMES.mbf"
  .partsload "Data\\P.mbf"
  window "イベント"
  msg 1
  speaker "花子" ""
  wait 1
  .stop
)"));
    TScnPlay& p = s.player;
    s.Other();
    EXPECT_TRUE(p.Execute());
    EXPECT_TRUE(p.Execute());
    EXPECT_FALSE(p.Execute());
    ASSERT_NE(p.NamePlates, nullptr);
    ASSERT_NE(s.framed->PlateUnit, nullptr);
    if (stop) EXPECT_TRUE(p.Execute());
    else p.StartScenario("t");
    EXPECT_EQ(s.Sets(), Names{"OTHER"});
    EXPECT_TRUE(p.PartsFiles.empty());
    EXPECT_EQ(p.NamePlates, nullptr);
    EXPECT_EQ(s.framed->PlateUnit, nullptr);
  }
}

// '.'44 takes the windows off the screen: the screen shows "Bg" again.
TEST(ScnDot, ClearWindowsShowsBg) {
  PartsScene s(scn_test::u8(u8R"(file "t"
  window "イベント"
  msg 1
  text "あ"
  .clearwindows
)"));
  TScnPlay& p = s.player;
  p.SetTextSpeed(0);
  s.Ink("あ");
  s.Frame();
  ASSERT_TRUE(p.WindowShown);
  ASSERT_GT(s.Differing(0, 450, 800, 600, scn_test::kBgColour), 0);
  for (int i = 0; i < 3 && p.WindowShown; ++i) s.Frame();
  EXPECT_FALSE(p.WindowShown);
  EXPECT_EQ(s.Differing(0, 0, 800, 600, scn_test::kBgColour), 0);
  EXPECT_EQ(p.State.Window(0).Flags() & WindowSlot::kPageDrawn, 0u);
}
