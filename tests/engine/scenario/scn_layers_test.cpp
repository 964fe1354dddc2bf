#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/presentation/compositor/dib_box.h"
#include "engine/presentation/menu/menu_man.h"
#include "engine/presentation/sprite/soanm.h"
#include "engine/scenario/scn_play.h"
#include "platform/le.h"
#include "platform/testing/recording_log.h"
#include "tests/engine/scenario/scn_picture_fixture.h"

using scn_test::PictureFixture;
using scn_test::pixel;
using scn_test::same_pixels;

namespace {

std::string quoted(const std::string& name) {
  std::string out = "\"";
  for (char c : name) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return out + "\"";
}

std::string layer_record(int layer, int x, int y, const std::string& name) {
  return "layer " + std::to_string(layer) + " " + std::to_string(x) + " " + std::to_string(y) + " " + quoted(name) +
         "\n";
}

// A 'G' record as the dispatcher hands it over: the record, then zeros.
std::vector<uint8_t> g_record(int layer, int x, int y, const std::string& name) {
  std::vector<uint8_t> rec(TScnPlay::kWorkAreaSize, 0);
  rec[0] = uint8_t(std::min<size_t>(8 + name.size() + 1, 255));
  rec[1] = 'G';
  platform::wr_i16(rec.data() + 2, int16_t(layer));
  platform::wr_i16(rec.data() + 4, int16_t(x));
  platform::wr_i16(rec.data() + 6, int16_t(y));
  std::copy(name.begin(), name.end(), rec.begin() + 8);
  return rec;
}

bool in_layers(TDIBBox* box, const TDIBUnit* unit) {
  return std::any_of(box->Layers.begin(), box->Layers.end(), [&](const auto& u) { return u.get() == unit; });
}

// Two open window slots whose pages are set up and which show a face, and a third slot that
// is not open.
void open_two_windows(TScnPlay& p) {
  for (int i = 0; i < 3; ++i) {
    WindowSlot slot = p.State.Window(i);
    slot.SetFlags(WindowSlot::kPageDrawn | WindowSlot::kPageMark);
    slot.SetFaceName("FACE");
  }
  p.State.SetWindowCount(2);
}

// The two open slots lost their page and face; the third kept both.
void expect_pages_reset(TScnPlay& p) {
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(::testing::Message() << "slot " << i);
    WindowSlot slot = p.State.Window(i);
    const bool open = i < 2;
    EXPECT_EQ(slot.Flags(), open ? WindowSlot::kPageMark : WindowSlot::kPageDrawn | WindowSlot::kPageMark);
    EXPECT_EQ(slot.FaceName(), open ? "" : "FACE");
  }
}

}  // namespace

// Picture layers 0..7 and the effect layer 10 take pictures; 8, 9 and other numbers have no
// slot, and a record naming one does nothing, clearing included.
TEST(ScnLayers, LayerNumbers) {
  for (int layer : {-1, 0, 3, 7, 8, 9, 10, 11}) {
    SCOPED_TRACE(layer);
    PictureFixture t("file \"t\"\n" + layer_record(layer, 4, 5, "BG\\A") + "wait 1000\n");
    TScnPlay& p = t.player();
    const size_t surfaces = t.box()->Layers.size();
    t.f.Load("t");
    t.f.Frame();
    const bool picture = layer >= 0 && layer < 8, effect = layer == 10;
    EXPECT_EQ(t.box()->Layers.size(), surfaces + (picture || effect ? 1 : 0));
    EXPECT_TRUE(t.f.boxes.shown.empty());
    if (!picture && !effect) {
      EXPECT_EQ(p.EffectUnit, nullptr);
      for (TDIBUnit* u : p.LayerUnits) EXPECT_EQ(u, nullptr);
      for (int i = 0; i < 9; ++i) EXPECT_EQ(p.State.Layer(i).State(), 0);
      EXPECT_EQ(p.LoadLayer("BG\\A", 0, 0, layer), nullptr);
      p.ParseLayerRecord(g_record(layer, 0, 0, "").data());
      EXPECT_EQ(t.box()->Layers.size(), surfaces);
      continue;
    }
    TDIBUnit* unit = picture ? p.LayerUnits[layer] : p.EffectUnit;
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->Name, effect ? "EFF" : "PIC" + std::to_string(layer));
    EXPECT_EQ(unit->FileName, "BG\\A");
    EXPECT_EQ(unit->Width, 800);
    LayerInfo info = p.State.Layer(effect ? 8 : layer);
    EXPECT_EQ(info.State(), 1);
    EXPECT_EQ(info.X(), 4);
    EXPECT_EQ(info.Y(), 5);
    EXPECT_EQ(info.Name(), "BG\\A");
    // An empty name clears the layer; a second clear finds nothing to do.
    for (int i = 0; i < 2; ++i) p.ParseLayerRecord(g_record(layer, 0, 0, "").data());
    EXPECT_EQ(picture ? p.LayerUnits[layer] : p.EffectUnit, nullptr);
    EXPECT_EQ(info.State(), 0);
    EXPECT_EQ(t.box()->Layers.size(), surfaces);
  }
}

// A load of layer 0 starts a new scene: layers 1..7, buttons, link words and animations go,
// the effect layer stays and the picture is marked seen. Every picture load resets the pages
// of the open windows; the same picture on another layer is not marked seen.
TEST(ScnLayers, NewScene) {
  PictureFixture t("file \"t\"\nwait 1000\n");
  TScnPlay& p = t.player();
  const size_t surfaces = t.box()->Layers.size();
  for (int layer : {1, 3, 7}) ASSERT_NE(p.LoadLayer("BG\\A", 0, 0, layer), nullptr);
  ASSERT_NE(p.LoadLayer("EF\\RULE", 0, 0, 10), nullptr);
  p.ButtonList.push_back(std::make_unique<tagSBUTTON>());
  p.LinkList.push_back(std::make_unique<LINKWORDS>());
  p.Animations.push_back(own(new SOANM));
  p.State.SetButtonCount(1);
  p.State.SetPartCount(2);
  p.State.SetAnimationCount(1);
  p.ScriptMenu = own(new TMenuMan(t.box()));
  p.SubMenu = own(new TMenuMan(t.box()));
  TDIBUnit* effect = p.EffectUnit;

  // Layer 2 and the event picture: nothing is cleared, nothing marked.
  open_two_windows(p);
  ASSERT_NE(p.LoadLayer("EV\\E01", 0, 0, 2), nullptr);
  expect_pages_reset(p);
  EXPECT_FALSE(p.IsCGSeen("EV\\E01"));
  EXPECT_EQ(p.ButtonList.size(), 1u);
  EXPECT_NE(p.ScriptMenu, nullptr);
  EXPECT_EQ(p.State.PartCount(), 2);
  EXPECT_NE(p.LayerUnits[1], nullptr);

  // The effect layer changes nothing else: the pages stay as they are.
  open_two_windows(p);
  ASSERT_NE(p.LoadLayer("EF\\RULE", 0, 0, 10), nullptr);
  EXPECT_EQ(p.State.Window(0).FaceName(), "FACE");
  effect = p.EffectUnit;

  ASSERT_NE(p.LoadLayer("EV\\E01", 0, 0, 0), nullptr);
  EXPECT_TRUE(p.IsCGSeen("EV\\E01"));
  expect_pages_reset(p);
  for (int i = 1; i < 8; ++i) {
    EXPECT_EQ(p.LayerUnits[i], nullptr) << i;
    EXPECT_EQ(p.State.Layer(i).State(), 0) << i;
  }
  EXPECT_EQ(t.box()->Layers.size(), surfaces + 2);  // layer 0 and the effect layer
  EXPECT_EQ(p.EffectUnit, effect);
  EXPECT_EQ(p.State.Layer(8).State(), 1);
  EXPECT_TRUE(p.ButtonList.empty());
  EXPECT_EQ(p.ScriptMenu, nullptr);
  EXPECT_EQ(p.SubMenu, nullptr);
  EXPECT_TRUE(p.LinkList.empty());
  EXPECT_TRUE(p.Animations.empty());
  EXPECT_EQ(p.State.ButtonCount(), 0);
  EXPECT_EQ(p.State.PartCount(), 0);
  EXPECT_EQ(p.State.AnimationCount(), 0);
  EXPECT_EQ(p.LayerUnits[0]->SourceIndex, 0);  // the first entry of its folder

  // Loading a layer again replaces its unit.
  TDIBUnit* old = p.LayerUnits[0];
  TDIBUnit* again = p.LoadLayer("BG\\B", 0, 0, 0);
  EXPECT_EQ(p.LayerUnits[0], again);
  // The new unit may take the freed one's address; the count below shows the old one gone.
  if (again != old) {
    EXPECT_FALSE(in_layers(t.box(), old));
  }
  EXPECT_EQ(again->SourceIndex, 1);
  EXPECT_EQ(t.box()->Layers.size(), surfaces + 2);
}

// A missing picture shows the archive's box and its own, and changes nothing: not the layer,
// not the other layers, not the screen. A name too long for the layer record is refused.
TEST(ScnLayers, MissingAndRefusedPictures) {
  struct Case {
    const char* what;
    std::string name;
    int layer;
    std::vector<std::string> boxes;
  } cases[] = {
      {"missing on layer 2", "BG\\NONE", 2,
       {"ファイルが見つかりません:BG\\NONE", "存在しないＣＧ:BG\\NONE"}},
      {"missing on layer 0", "BG\\NONE", 0,
       {"ファイルが見つかりません:BG\\NONE", "存在しないＣＧ:BG\\NONE"}},
      {"missing effect layer", "EF\\NONE", 10,
       {"ファイルが見つかりません:EF\\NONE", "存在しないＣＧ:EF\\NONE"}},
      {"a name of 80 bytes", scn_test::long_name(80), 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PictureFixture t("file \"t\"\n" + layer_record(0, 0, 0, "BG\\A") + layer_record(2, 7, 8, "BG\\B") +
                     layer_record(10, 0, 0, "EF\\RULE") + "show 0\n" + layer_record(c.layer, 1, 1, c.name) +
                     "show 0\nwait 1000\n");
    TScnPlay& p = t.player();
    t.f.Load("t");
    t.f.Frame();
    std::vector<uint8_t> shown(t.screen()->Pixels, t.screen()->Pixels + size_t(t.screen()->Stride) * 600);
    TDIBUnit* before[3] = {p.LayerUnits[0], p.LayerUnits[2], p.EffectUnit};
    std::vector<uint8_t> infos(p.State.Layer(0).data(), p.State.Layer(0).data() + 9 * LayerInfo::kSize);
    t.f.Frame();
    std::vector<std::string> boxes;
    for (const auto& b : t.f.boxes.shown) boxes.push_back(b.text);
    EXPECT_EQ(boxes, c.boxes);
    EXPECT_EQ(p.LayerUnits[0], before[0]);
    EXPECT_EQ(p.LayerUnits[2], before[1]);
    EXPECT_EQ(p.EffectUnit, before[2]);
    EXPECT_EQ(std::vector<uint8_t>(p.State.Layer(0).data(), p.State.Layer(0).data() + 9 * LayerInfo::kSize), infos);
    EXPECT_EQ(std::vector<uint8_t>(t.screen()->Pixels, t.screen()->Pixels + shown.size()), shown);
  }
  // 79 bytes fit the record with its NUL.
  PictureFixture t("file \"t\"\nwait 1000\n");
  ASSERT_NE(t.player().LoadLayer(scn_test::long_name(79), 0, 0, 2), nullptr);
  EXPECT_EQ(t.player().State.Layer(2).Name(), scn_test::long_name(79));
}

// An entry that is there but does not load leaves its layer empty, with one log line that
// names it.
TEST(ScnLayers, UnreadablePictureLeavesAnEmptyLayerAndSaysWhich) {
  for (int layer : {2, 10}) {
    SCOPED_TRACE(layer);
    PictureFixture t("file \"t\"\nwait 1000\n");
    platform::RecordingLog log;
    TDIBUnit* unit = t.player().LoadLayer("BG\\JUNK", 0, 0, layer);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->Pixels, nullptr);
    EXPECT_EQ(log.lines, std::vector<std::string>{"scenario: picture not loaded (unreadable or too large): BG\\JUNK"});
    log.lines.clear();
    t.player().LoadLayer("BG\\A", 0, 0, layer);
    EXPECT_TRUE(log.lines.empty());
  }
}

// The player binds the first compositor only: a second AttachScreen, with the same one or
// another, makes no surfaces and keeps every binding.
TEST(ScnLayers, SecondAttachScreenChangesNothing) {
  PictureFixture t("file \"t\"\nwait 1000\n");
  TScnPlay& p = t.player();
  TDIBUnit* surfaces[] = {p.BgUnit, p.MsgUnit, p.WorkUnit, p.FadeUnit};
  const size_t layers = t.box()->Layers.size();
  TDIBBox other;
  other.CreateScreen(320, 240);
  p.AttachScreen(t.box());
  p.AttachScreen(&other);
  EXPECT_EQ(p.Box, t.box());
  EXPECT_EQ(p.ScreenWidth, 800);
  EXPECT_EQ(p.ScreenHeight, 600);
  const TDIBUnit* now[] = {p.BgUnit, p.MsgUnit, p.WorkUnit, p.FadeUnit};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(now[i], surfaces[i]) << i;
  EXPECT_EQ(t.box()->Layers.size(), layers);
  EXPECT_EQ(t.box()->EraseBack, p.BgUnit);
  EXPECT_TRUE(other.Layers.empty());
  EXPECT_EQ(other.EraseBack, nullptr);
  EXPECT_FALSE(other.OnDeleteMBF);
}

// Layers are composed in order, each at its image position plus its record's offset.
TEST(ScnLayers, ComposedAtImagePositionPlusOffset) {
  PictureFixture t("file \"t\"\n" + layer_record(0, 0, 0, "BG\\A") + layer_record(3, 5, -4, "CG\\POS") +
                   layer_record(1, 0, 0, "CG\\C") + "show 0\nwait 1000\n");
  t.f.Load("t");
  t.f.Frame();
  TDIBUnit* shown = t.screen();
  // CG\POS is 40 x 30 at image position (10, 20): its top-left pixel lands on (15, 16).
  EXPECT_EQ(pixel(shown, 15, 16)[2], 33);
  EXPECT_EQ(pixel(shown, 15 + 39, 16 + 29)[0], 39);
  EXPECT_EQ(pixel(shown, 15 + 39, 16 + 29)[1], 29);
  EXPECT_EQ(pixel(shown, 14, 16)[2], 10);
  EXPECT_EQ(pixel(shown, 15, 15)[2], 10);
  EXPECT_EQ(pixel(shown, 15 + 40, 16)[2], 10);
  // Layer 3 lies over layer 1 where they meet: C is at (300, 200), POS does not reach it.
  EXPECT_EQ(pixel(shown, 300, 200)[2], 77);
  EXPECT_TRUE(same_pixels(shown, t.player().WorkUnit));
  EXPECT_TRUE(same_pixels(shown, t.player().BgUnit));
}

// The layer scroll slides layer 0 over the screen by its steps, stops each axis at its
// target, and at the end makes the screen the picture of "Work" and "Bg".
TEST(ScnLayers, ScrollSequence) {
  struct Case {
    const char* what;
    const char* scroll;
    std::vector<std::pair<int, int>> offsets;  // layer 0's offset after each frame
  } cases[] = {
      {"left by 4 to -10", ".scroll -10 0 -4 0\n", {{-4, 0}, {-8, 0}, {-10, 0}}},
      {"a step that meets the target goes once more", ".scroll -8 0 -4 0\n", {{-4, 0}, {-8, 0}, {-8, 0}}},
      {"down by 3 to 7, right by 5 to 5", ".scroll 5 7 5 3\n", {{5, 3}, {5, 6}, {5, 7}}},
      {"no steps: done at once", ".scroll 100 100 0 0\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PictureFixture t("file \"t\"\n" + layer_record(0, 0, 0, "BG\\A") + "show 0\n" + c.scroll +
                     "event 1\nwait 1000\n");
    TScnPlay& p = t.player();
    t.f.RecordAll();
    t.f.CollectEvents();
    t.f.Load("t");
    t.f.Frame();
    for (auto [x, y] : c.offsets) {
      t.f.Frame();
      EXPECT_EQ(p.WaitState, TScnPlay::kWaitScroll);
      EXPECT_EQ(p.State.Layer(0).X(), x);
      EXPECT_EQ(p.State.Layer(0).Y(), y);
      // The screen shows A moved by the offset.
      uint8_t a[4];
      scn_test::picture_a(100, 100, a);
      const uint8_t* s = pixel(t.screen(), 100 + x, 100 + y);
      EXPECT_EQ(s[0], a[0]);
      EXPECT_EQ(s[1], a[1]);
    }
    t.f.log.clear();
    t.f.Frame();  // both steps are 0
    EXPECT_EQ(p.WaitState, TScnPlay::kWaitRun);
    EXPECT_EQ(t.f.log, std::vector<std::string>{"OnWindowShow false"});
    EXPECT_TRUE(same_pixels(t.screen(), p.WorkUnit));
    EXPECT_TRUE(same_pixels(t.screen(), p.BgUnit));
    EXPECT_TRUE(t.f.events.empty());
    t.f.Frame();
    EXPECT_FALSE(t.f.events.empty());
  }
  // Without a layer 0 the scroll ends at once.
  PictureFixture t("file \"t\"\n.scroll -10 0 -4 0\nevent 1\nwait 1000\n");
  t.f.CollectEvents();
  t.f.Load("t");
  t.f.Frame();
  EXPECT_EQ(t.player().WaitState, TScnPlay::kWaitRun);
  t.f.Frame();
  EXPECT_FALSE(t.f.events.empty());
}

// The layer swap exchanges layer 0 with the first later layer marked for it, among the
// layers taking part, and fades the new layer 0 in with the number of the last '~'.
TEST(ScnLayers, LayerSwap) {
  struct Case {
    const char* what;
    int count;       // layers taking part
    int marked;      // the layer marked as swap target, -1 none
    const char* show;
    int frames;      // -1: no swap
  } cases[] = {
      {"with layer 1 after a fade", 2, 1, "show 27\n", 3},
      {"with layer 5 of 8", 8, 5, "show 27\n", 3},
      {"after '~' 0 it finishes at once", 2, 1, "show 0\n", 0},
      {"nothing marked", 8, -1, "show 27\n", -1},
      {"one layer", 1, 1, "show 27\n", -1},
      {"a count past the layers", 1000, -1, "show 27\n", -1},
      {"the mark beyond the count", 3, 5, "show 27\n", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PictureFixture t("file \"t\"\n" + layer_record(0, 0, 0, "BG\\A") + c.show + "event 2\n" +
                     layer_record(c.marked > 0 ? c.marked : 1, 3, 4, "EV\\E01") + "event 3\n.swaplayers\n" +
                     "event 1\nwait 1000\n");
    TScnPlay& p = t.player();
    t.f.Load("t");
    TDIBUnit* a = nullptr;
    TDIBUnit* e = nullptr;
    bool swap_ran = false;
    // Event 3 comes just before the swap: the layers taking part and the mark are set there.
    p.OnScriptEvent = [&](int32_t v) {
      if (v == 3) {
        a = p.LayerUnits[0];
        e = c.marked > 0 ? p.LayerUnits[c.marked] : nullptr;
        p.State.SetLayerCount(c.count);
        if (c.marked > 0) p.State.Layer(c.marked).SetState(4);
        swap_ran = true;
      }
      if (v == 1) t.f.events.push_back(v);
    };
    int frames = 0;
    for (int i = 0; i < 60 && t.f.events.empty(); ++i) {
      t.f.Frame();
      if (swap_ran && p.WaitState == TScnPlay::kWaitTransition) ++frames;
    }
    ASSERT_FALSE(t.f.events.empty());
    if (c.frames < 0) {
      EXPECT_EQ(p.LayerUnits[0], a);
      EXPECT_EQ(p.State.Layer(0).State(), 1);
      continue;
    }
    EXPECT_EQ(frames, c.frames);
    EXPECT_EQ(p.LayerUnits[0], e);
    EXPECT_EQ(p.LayerUnits[c.marked], a);
    EXPECT_EQ(p.State.Layer(0).Name(), "EV\\E01");
    EXPECT_EQ(p.State.Layer(0).X(), 3);
    EXPECT_EQ(p.State.Layer(0).State(), 0);
    EXPECT_EQ(p.State.Layer(c.marked).Name(), "BG\\A");
    EXPECT_EQ(p.State.Layer(c.marked).State(), 4);
    EXPECT_TRUE(p.IsCGSeen("EV\\E01"));
    EXPECT_FALSE(p.WindowShown);
    EXPECT_TRUE(same_pixels(t.screen(), p.WorkUnit));
  }
}

// The screen reset shows a black "Bg", hides the window and clears the picture layers; the
// effect layer stays. The page reset of a script menu clears the open slots' pages quietly.
TEST(ScnLayers, ScreenAndPageResets) {
  PictureFixture t("file \"t\"\n" + layer_record(0, 0, 0, "BG\\A") + layer_record(4, 0, 0, "BG\\B") +
                   layer_record(10, 0, 0, "EF\\RULE") + "show 0\nwait 1000\n");
  TScnPlay& p = t.player();
  t.f.RecordAll();
  t.f.Load("t");
  t.f.Frame();
  p.WindowShown = true;
  p.State.SetLayerCount(3);
  t.f.log.clear();
  p.ResetScreen();
  EXPECT_EQ(t.f.log, std::vector<std::string>{"OnWindowShow false"});
  EXPECT_FALSE(p.WindowShown);
  for (TDIBUnit* u : p.LayerUnits) EXPECT_EQ(u, nullptr);
  EXPECT_NE(p.EffectUnit, nullptr);
  EXPECT_EQ(p.State.LayerCount(), 0);
  EXPECT_TRUE(p.RedrawRequest);
  const TDIBUnit* s = t.screen();
  EXPECT_TRUE(std::all_of(s->Pixels, s->Pixels + size_t(s->Stride) * s->Height, [](uint8_t v) { return v == 0; }));
  EXPECT_TRUE(same_pixels(s, p.BgUnit));

  open_two_windows(p);
  p.WindowShown = true;
  t.f.log.clear();
  p.ResetWindowPages();
  expect_pages_reset(p);
  EXPECT_FALSE(p.WindowShown);
  EXPECT_TRUE(t.f.log.empty());
}
