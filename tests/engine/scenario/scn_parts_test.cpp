#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/presentation/compositor/dib_box.h"
#include "engine/presentation/sprite/bal.h"
#include "engine/presentation/sprite/soanm.h"
#include "engine/scenario/scn_play.h"
#include "tests/engine/scenario/scn_picture_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/formats/arc_writer.h"
#include "tools/formats/bal_writer.h"
#include "tools/formats/mbf_writer.h"

using scn_test::PictureFixture;
using scn_test::pixel;
using scn_test::same_pixels;
using tools::bal_frame;
using tools::BalBitmap;
using tools::BalWriter;

namespace {

const std::string kLongUnit(70, 'L');  // longer than a part record's name field

// Units of the image set "menu": 10 x 6 pictures, each of its own colour, at image positions
// on picture A; "wide" is 40 x 4, its blue byte the column + 1.
struct UnitPlace {
  std::string name;
  int x, y;
};
std::vector<UnitPlace> menu_units() {
  std::vector<UnitPlace> u = {{"ok", 100, 50}, {"ok2", 300, 50}, {kLongUnit, 500, 50}};
  for (int k = 0; k < 22; ++k) u.push_back({"u" + std::to_string(k), 20 * k, 400});
  return u;
}
uint8_t unit_colour(size_t i) { return uint8_t(40 + i); }

std::vector<uint8_t> palette_with(uint8_t index, uint8_t b, uint8_t g, uint8_t r) {
  std::vector<uint8_t> p(1024, 0);
  p[index * 4] = b, p[index * 4 + 1] = g, p[index * 4 + 2] = r;
  return p;
}

// A 3 x 3 opaque dot of colour (9, 8, 7), placed by the pattern at (x, y).
BalWriter sprite_with_pattern(const std::string& pattern, int16_t x, int16_t y) {
  BalWriter w;
  BalBitmap dot = BalBitmap::Indexed(3, 3, std::vector<uint8_t>(9, 1), palette_with(1, 9, 8, 7));
  dot.flags = 0x30;
  w.Bitmap(dot).Pattern(pattern, {{0, x, y, 0}});
  return w;
}

// The picture of A shown (the body and an event run next), with a data archive with the sprite files and image sets:
// "set" (pattern "pat" at (30, 40), endless animation "spin") and the sets "menu" and "a.b"
// registered; "PAnm\girl.bal" (animation "walk": its pattern at (60, 70) for two frames,
// then it stops) only in the archive.
class PartsFixture {
 public:
  explicit PartsFixture(const std::string& body = "")
      : t("file \"t\"\nlayer 0 0 0 \"BG\\\\A\"\nshow 0\n" + body + "event 1\nwait 1000\n") {
    tools::MbfWriter menu, two_dots;
    const std::vector<UnitPlace> units = menu_units();
    for (size_t i = 0; i < units.size(); ++i) {
      const uint8_t c = unit_colour(i);
      menu.Add(units[i].name, scn_test::picture(10, 6, 24, int16_t(units[i].x), int16_t(units[i].y),
                                                [c](int, int, uint8_t* p) { p[0] = c, p[1] = c, p[2] = c; }));
    }
    menu.Add("wide", scn_test::picture(40, 4, 24, 200, 300, [](int x, int, uint8_t* p) {
      p[0] = uint8_t(x + 1), p[1] = 1, p[2] = 1;
    }));
    two_dots.Add("c", scn_test::picture(10, 6, 24, 700, 50, [](int, int, uint8_t* p) { p[0] = p[1] = p[2] = 33; }));
    BalWriter set = sprite_with_pattern("pat", 30, 40);
    set.Animation("spin", {bal_frame(tools::kBalShowPattern, 0, 1), bal_frame(tools::kBalJump, 0, 0)});
    BalWriter girl = sprite_with_pattern("p", 60, 70);
    girl.Animation("walk", {bal_frame(tools::kBalShowPattern, 0, 2), bal_frame(tools::kBalStop, 0, 0)});

    tools::ArcWriter arc;
    arc.Add("Data", "menu.mbf", menu.Build())
        .Add("Data", "a.b.mbf", two_dots.Build())
        .Add("Data", "set.bal", set.Build())
        .Add("PAnm", "girl.bal", girl.Build());
    const std::string path = dir.File("data.arc");
    EXPECT_TRUE(arc.Write(path));
    TScnPlay& p = player();
    p.DataArchive = std::make_unique<TArcLoad>();
    EXPECT_TRUE(p.DataArchive->Open(path));
    auto open = [&](const char* entry) {
      EXPECT_TRUE(p.DataArchive->OpenFile(entry));
      return &p.DataArchive->Handle;
    };
    t.box()->LoadMBF(path, *open("Data\\menu.mbf"), "menu");
    p.DataArchive->DetachHandle();
    t.box()->LoadMBF(path, *open("Data\\a.b.mbf"), "a.b");
    p.DataArchive->DetachHandle();
    t.box()->LoadBal(*open("Data\\set.bal"), "set");
    p.DataArchive->DetachHandle();
    t.f.Load("t");
    t.f.Frame();  // picture A shown; the event runs next
    picture.reset(t.screen()->Clone());
  }

  TScnPlay& player() { return t.player(); }
  TDIBUnit* screen() { return t.screen(); }

  // A 'P' record as the dispatcher hands it over, run on its own.
  void Part(char sub, char mode, const std::string& operand) {
    std::vector<uint8_t> rec(TScnPlay::kWorkAreaSize, 0);
    rec[0] = uint8_t(4 + operand.size() + 1);
    rec[1] = 'P';
    rec[2] = uint8_t(sub);
    rec[3] = uint8_t(mode);
    std::copy(operand.begin(), operand.end(), rec.begin() + 4);
    player().DoParts(rec.data());
  }

  // "set.item/kind" for each record of the parts list.
  std::vector<std::string> Records() {
    std::vector<std::string> out;
    for (int i = 0; i < player().State.PartCount(); ++i) {
      PartRecord r = player().State.Part(i);
      out.push_back(std::string(r.SetName()) + "." + std::string(r.ItemName()) + "/" + std::to_string(r.Kind()));
    }
    return out;
  }

  // Whether the unit's picture, or else picture A, is on the screen at the unit's corners.
  bool Shows(const std::string& name, uint8_t colour) {
    for (const UnitPlace& u : menu_units())
      if (u.name == name) return pixel(screen(), u.x, u.y)[0] == colour && pixel(screen(), u.x + 9, u.y + 5)[0] == colour;
    return false;
  }
  bool ShowsPicture(int x, int y) {
    return pixel(screen(), x, y)[0] == pixel(picture.get(), x, y)[0] &&
           pixel(screen(), x, y)[2] == pixel(picture.get(), x, y)[2];
  }

  testing_support::TempDir dir;
  PictureFixture t;
  std::unique_ptr<TDIBUnit> picture;
};

}  // namespace

// Image-set units: drawn and recorded, taken back, erased wherever they stand in the list;
// missing sets and units do nothing, and no form asks for a redraw.
TEST(ScnParts, ImageSetUnits) {
  struct Op {
    char mode;
    std::string operand;
  };
  struct Case {
    const char* name;
    std::vector<Op> ops;
    std::vector<std::string> records;
    std::vector<std::string> shown, not_shown;
  } cases[] = {
      {"draw", {{0, "menu.ok"}}, {"menu.ok/1"}, {"ok"}, {}},
      {"take back the last", {{0, "menu.ok"}, {0, ""}}, {}, {}, {"ok"}},
      {"take back only the last", {{0, "menu.ok"}, {0, "menu.ok2"}, {0, ""}}, {"menu.ok/1"}, {"ok"}, {"ok2"}},
      {"erase a record that is not the last", {{0, "menu.ok"}, {0, "menu.ok2"}, {0, "-menu.ok"}}, {"menu.ok2/1"},
       {"ok2"}, {"ok"}},
      {"erase without a record", {{0, "-menu.ok"}}, {}, {}, {"ok"}},
      {"erase a long name cut in its record", {{0, "menu." + kLongUnit}, {0, "-menu." + kLongUnit}}, {}, {},
       {kLongUnit}},
      {"a missing unit", {{0, "menu.none"}}, {}, {}, {}},
      {"a missing set", {{0, "none.ok"}}, {}, {}, {"ok"}},
      {"no dot", {{0, "ok"}}, {}, {}, {"ok"}},
      {"another mode letter", {{'X', "menu.ok"}}, {}, {}, {"ok"}},
      {"an empty list takes nothing back", {{0, ""}}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PartsFixture f;
    TScnPlay& p = f.player();
    for (const Op& op : c.ops) {
      p.RedrawRequest = false;
      f.Part('M', op.mode, op.operand);
      EXPECT_FALSE(p.RedrawRequest);
      EXPECT_EQ(p.WaitState, TScnPlay::kWaitRun);
    }
    EXPECT_EQ(f.Records(), c.records);
    const std::vector<UnitPlace> units = menu_units();
    for (size_t i = 0; i < units.size(); ++i) {
      for (const std::string& s : c.shown)
        if (s == units[i].name) {
          EXPECT_TRUE(f.Shows(s, unit_colour(i))) << s;
        }
      for (const std::string& s : c.not_shown)
        if (s == units[i].name) {
          EXPECT_TRUE(f.ShowsPicture(units[i].x, units[i].y)) << s;
        }
    }
  }
  // The stored names are cut to their fields.
  PartsFixture f;
  f.Part('M', 0, "menu." + kLongUnit);
  EXPECT_EQ(f.player().State.Part(0).ItemName(), kLongUnit.substr(0, 63));
}

// The set is named by the text before the last dot; only an image-set unit is taken back.
TEST(ScnParts, SplitsAtTheLastDotAndTakesBackOnlyUnits) {
  PartsFixture f;
  TScnPlay& p = f.player();
  f.Part('M', 0, "a.b.c");
  EXPECT_EQ(f.Records(), std::vector<std::string>{"a.b.c/1"});
  EXPECT_EQ(pixel(f.screen(), 700, 50)[0], 33);
  f.Part('O', 0, "set.pat");
  f.Part('M', 0, "");
  EXPECT_EQ(f.Records(), (std::vector<std::string>{"a.b.c/1", "set.pat/0"}));
  // A count from a save past the list's 21 records takes back the last record there is.
  p.State.SetPartCount(30);
  for (int i = 2; i < 21; ++i) {
    p.State.Part(i).SetSetName("a.b");
    p.State.Part(i).SetItemName("c");
    p.State.Part(i).SetKind(1);
  }
  f.Part('M', 0, "");
  EXPECT_EQ(p.State.PartCount(), 20);
}

// The list holds 21 records: a 22nd part is drawn all the same.
TEST(ScnParts, TheListHolds21Parts) {
  PartsFixture f;
  TScnPlay& p = f.player();
  const std::vector<UnitPlace> units = menu_units();
  for (int k = 0; k < 22; ++k) f.Part('M', 0, "menu.u" + std::to_string(k));
  EXPECT_EQ(p.State.PartCount(), 21);
  EXPECT_EQ(p.State.Part(20).ItemName(), "u20");
  EXPECT_TRUE(f.Shows("u21", unit_colour(3 + 21)));
  // Nor does an animation find room, though it runs.
  f.Part('A', 0, "set.spin");
  EXPECT_EQ(p.State.PartCount(), 21);
  EXPECT_EQ(p.Animations.size(), 1u);
}

// Patterns: drawn with a record, erased from "Bg" with the record kept; both ask for a redraw.
TEST(ScnParts, Patterns) {
  PartsFixture f;
  TScnPlay& p = f.player();
  p.RedrawRequest = false;
  f.Part('O', 0, "set.pat");
  EXPECT_TRUE(p.RedrawRequest);
  EXPECT_EQ(f.Records(), std::vector<std::string>{"set.pat/0"});
  EXPECT_EQ(pixel(f.screen(), 31, 41)[0], 9);
  EXPECT_EQ(pixel(f.screen(), 31, 41)[2], 7);

  p.RedrawRequest = false;
  f.Part('O', 0, "-set.pat");
  EXPECT_TRUE(p.RedrawRequest);
  EXPECT_TRUE(f.ShowsPicture(31, 41));
  EXPECT_EQ(f.Records(), std::vector<std::string>{"set.pat/0"});

  p.RedrawRequest = false;
  f.Part('O', 0, "none.pat");
  EXPECT_FALSE(p.RedrawRequest);
  EXPECT_EQ(p.State.PartCount(), 1);
}

// An animation that is not registered loads its own sprite file; waiting for it ends the run
// and the wait; the same full name stops or restarts it instead of loading it again.
TEST(ScnParts, AnimationsLoadWaitStopAndRestart) {
  PartsFixture f;
  TScnPlay& p = f.player();
  p.ManualSkip = true;
  f.Part('A', 'w', "girl.walk");
  ASSERT_EQ(p.Animations.size(), 1u);
  SOANM* a = p.Animations[0].get();
  EXPECT_EQ(a->FullName, "girl.walk");
  EXPECT_EQ(a->Bal->RefCount, 1);  // the animation's reference alone: the file is not registered
  EXPECT_EQ(a->Step, 0);
  EXPECT_EQ(a->Wait, -1);
  EXPECT_EQ(p.WaitState, TScnPlay::kWaitAnimation);
  EXPECT_EQ(p.WaitAnimation, a);
  EXPECT_FALSE(p.ManualSkip);
  EXPECT_EQ(f.Records(), std::vector<std::string>{"girl.walk/2"});
  EXPECT_EQ(p.DataArchive->Handle, -1);

  // It shows its pattern for two frames and stops in the third; the fourth ends the wait and
  // the fifth runs the script on.
  f.t.f.CollectEvents();
  int frames = 0;
  while (f.t.f.events.empty() && frames < 10) {
    f.t.f.Frame();
    ++frames;
    if (frames == 1) {
      EXPECT_EQ(pixel(f.screen(), 61, 71)[0], 9);
    }
  }
  EXPECT_EQ(frames, 5);
  EXPECT_EQ(a->Step, -1);
  EXPECT_EQ(p.WaitAnimation, nullptr);

  // Restarting rewinds the same animation; stopping stops it; neither loads the file again.
  f.Part('A', 0, "girl.walk");
  EXPECT_EQ(a->Step, 0);
  EXPECT_EQ(a->Wait, 0);
  f.Part('A', 's', "girl.walk");
  EXPECT_EQ(a->Step, -1);
  EXPECT_EQ(p.Animations.size(), 1u);
  EXPECT_EQ(p.State.PartCount(), 1);
  EXPECT_TRUE(f.t.f.boxes.shown.empty());
}

// A registered sprite file is used as it is; the forms that make no animation, and a file
// that is missing, leave nothing behind (a sprite file loaded for nothing is released: the
// leak check of the test run sees any that is not).
TEST(ScnParts, AnimationsThatMakeNothing) {
  PartsFixture f;
  TScnPlay& p = f.player();
  TBal* set = f.t.box()->FindBal("set");
  f.Part('A', 0, "set.spin");
  ASSERT_EQ(p.Animations.size(), 1u);
  EXPECT_EQ(p.Animations[0]->Bal, set);
  EXPECT_EQ(set->RefCount, 2);
  EXPECT_EQ(p.WaitState, TScnPlay::kWaitRun);
  EXPECT_EQ(f.Records(), std::vector<std::string>{"set.spin/2"});

  struct Case {
    const char* operand;
    size_t boxes;
  } cases[] = {{"girl.none", 0}, {"-girl.walk", 0}, {"nobody.walk", 1}, {"girlwalk", 0}, {"-set.spin", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operand);
    f.t.f.boxes.shown.clear();
    f.Part('A', 'w', c.operand);
    EXPECT_EQ(p.Animations.size(), 1u);
    EXPECT_EQ(p.WaitState, TScnPlay::kWaitRun);
    EXPECT_EQ(f.t.f.boxes.shown.size(), c.boxes);
    EXPECT_EQ(p.DataArchive->Handle, -1);
  }
  EXPECT_EQ(set->RefCount, 2);
}

// Through the dispatcher: a part lets the run go on, a waiting animation ends it.
TEST(ScnParts, RecordsThroughTheDispatcher) {
  PartsFixture f("parts unit draw \"menu.ok\"\nparts pattern \"set.pat\"\nparts anim wait \"girl.walk\"\nevent 2\n");
  TScnPlay& p = f.player();
  f.t.f.CollectEvents();
  f.t.f.Frame();
  EXPECT_TRUE(f.t.f.events.empty());
  EXPECT_EQ(p.WaitState, TScnPlay::kWaitAnimation);
  EXPECT_EQ(f.Records(), (std::vector<std::string>{"menu.ok/1", "set.pat/0", "girl.walk/2"}));
  for (int n = 0; n < 10 && f.t.f.events.empty(); ++n) f.t.f.Frame();
  EXPECT_EQ(f.t.f.events, (std::vector<int32_t>{2, 1}));
}

// A wipe-in of a 40-pixel unit: bands of 16, 15 and 14 pixels from its columns 0, 16 and 32
// in the first frame, then 16 and 15 from 16 and 32, then 16 from 32; the fourth step ends it.
TEST(ScnParts, WipeInOfA40PixelUnit) {
  PartsFixture f;
  TScnPlay& p = f.player();
  int redraws = 0;
  p.OnRedraw = [&](TScnPlay*) { ++redraws; };
  f.Part('M', 'H', "menu.wide");
  EXPECT_EQ(p.WaitState, TScnPlay::kWaitWipe);
  EXPECT_EQ(p.State.PartCount(), 0);
  auto columns = [](int from, int to) {
    std::set<int> s;
    for (int x = from; x <= to; ++x) s.insert(x);
    return s;
  };
  std::set<int> first = columns(0, 30), rest = columns(32, 39);
  first.insert(rest.begin(), rest.end());
  const std::set<int> expected[] = {first, columns(16, 39), columns(32, 39)};
  for (const std::set<int>& want : expected) {
    f.t.box()->Fill(nullptr, 0, 0, 0);
    redraws = 0;
    f.t.f.Frame();
    std::set<int> drawn;
    for (int x = 0; x < 60; ++x)
      for (int y = 300; y < 304; ++y)
        if (pixel(f.screen(), 200 + x, y)[0] == uint8_t(x + 1)) drawn.insert(x);
    EXPECT_EQ(drawn, want);
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(p.WaitState, TScnPlay::kWaitWipe);
  }
  f.t.f.CollectEvents();
  f.t.f.Frame();
  EXPECT_EQ(p.WaitState, TScnPlay::kWaitRun);
  f.t.f.Frame();
  EXPECT_EQ(f.t.f.events, std::vector<int32_t>{1});
}

// Deleting the image set lets go of the unit being wiped in; the wipe then ends.
TEST(ScnParts, DeletingTheSetEndsAWipe) {
  PartsFixture f;
  TScnPlay& p = f.player();
  f.Part('M', 'H', "menu.wide");
  f.t.f.Frame();
  f.t.box()->DeleteMBF(f.t.box()->FindMBF("menu"));
  EXPECT_EQ(p.WipeUnit, nullptr);
  f.t.f.Frame();
  EXPECT_EQ(p.WaitState, TScnPlay::kWaitRun);
}
