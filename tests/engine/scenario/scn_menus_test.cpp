#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/presentation/compositor/dib_box.h"
#include "engine/presentation/menu/menu_man.h"
#include "engine/scenario/scn_play.h"
#include "tests/engine/scenario/scn_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/formats/arc_writer.h"
#include "tools/formats/bitmap_writer.h"
#include "tools/formats/mbf_writer.h"

using scn_test::ScnFixture;
using testing_support::ScopedChdir;
using testing_support::TempDir;
using Calls = std::vector<std::string>;

namespace {

std::vector<uint8_t> button(int x) {
  tools::BitmapWriter b(10, 10, 24);
  b.Position(int16_t(x), 0);
  return b.BuildBM();
}

// The data archive, made the current directory's, with one menu behind another entry and
// one effect: "SE\click.wav" lies at 32 (3 bytes).
class MenuPlayer {
 public:
  MenuPlayer() {
    tools::MbfWriter set;
    set.Add("N_START", button(0)).Add("N_QUIT", button(20));
    tools::ArcWriter arc;
    arc.Add("SE", "click.wav", std::string("clk")).Add("Data", "SysMenu.mbf", set.Build());
    EXPECT_TRUE(arc.Write("KESO_zizid.ARC"));
    box.CreateScreen(64, 48);
    f.RecordAll();
    f.player.Box = &box;
    f.player.DataArchive = std::make_unique<TArcLoad>();
    EXPECT_TRUE(f.player.DataArchive->Open("KESO_zizid.ARC"));
  }
  Calls Sound() {
    Calls out;
    for (const std::string& s : f.log)
      if (s.rfind("SN_", 0) == 0) out.push_back(s);
    f.log.clear();
    return out;
  }

  TempDir dir;
  ScopedChdir cd{dir.path()};
  TDIBBox box;  // outlives the player
  ScnFixture f{"file \"t\"\nnop\n"};
};

}  // namespace

TEST(ScnMenus, LoadMenuBuildsTheMenuFromTheDataArchive) {
  MenuPlayer p;
  std::unique_ptr<TMenuMan> menu(p.f.player.LoadMenu("data\\sysmenu.mbf"));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->Box, &p.box);
  EXPECT_EQ(menu->Path, p.f.player.DataArchive->Path);
  ASSERT_EQ(menu->GetItemCount(), 2);
  EXPECT_EQ(menu->GetItemName(1), "QUIT");
  EXPECT_EQ(menu->Items[1]->ImageN->X, 20);
  EXPECT_TRUE(menu->Enabled && menu->Visible);
  EXPECT_TRUE(menu->OnSound != nullptr);
  EXPECT_EQ(p.f.player.DataArchive->Handle, -1);
  EXPECT_TRUE(p.f.boxes.shown.empty());

  // The archive reader is ready for the next entry.
  std::unique_ptr<TMenuMan> again(p.f.player.LoadMenu("Data\\SysMenu.mbf"));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetItemCount(), 2);
}

TEST(ScnMenus, LoadMenuOfAMissingFileMakesNothing) {
  MenuPlayer p;
  EXPECT_EQ(p.f.player.LoadMenu("Data\\Nothing.mbf"), nullptr);
  ASSERT_EQ(p.f.boxes.shown.size(), 1u);
  EXPECT_EQ(p.f.boxes.shown[0].text, "ファイルが見つかりません:Data\\Nothing.mbf");
  p.f.player.DataArchive.reset();
  EXPECT_EQ(p.f.player.LoadMenu("Data\\SysMenu.mbf"), nullptr);
}

TEST(ScnMenus, MenuSoundsPlayOnlyWhenNamed) {
  MenuPlayer p;
  std::unique_ptr<TMenuMan> menu(p.f.player.LoadMenu("Data\\SysMenu.mbf"));
  ASSERT_NE(menu, nullptr);
  menu->OnSelect = [](void*, int32_t) {};
  const std::string click = "SN_PlayWav(KESO_zizid.ARC, (null), 32, 3, 60, 1)";

  // As the system leaves them: no names, no sounds, not even a question to the library.
  ASSERT_TRUE(menu->FocusAt(5, 5));
  ASSERT_TRUE(menu->MouseDown(nullptr, platform::kMouseLeft, 0, 5, 5));
  EXPECT_EQ(p.Sound(), Calls{});

  p.f.player.ClickSoundName = "click";
  ASSERT_TRUE(menu->FocusAt(25, 5));
  EXPECT_EQ(p.Sound(), Calls{}) << "focus has its own name";
  ASSERT_TRUE(menu->MouseDown(nullptr, platform::kMouseLeft, 0, 25, 5));
  EXPECT_EQ(p.Sound(), (Calls{"SN_GetWavEnabled()", click}));

  p.f.player.FocusSoundName = "click";
  ASSERT_TRUE(menu->FocusAt(5, 5));
  EXPECT_EQ(p.Sound(), (Calls{"SN_GetWavEnabled()", click}));
  ASSERT_TRUE(menu->FocusAt(50, 40));  // unfocus
  p.f.player.MenuSound(nullptr, TMenuMan::kSoundCancel);
  EXPECT_EQ(p.Sound(), Calls{});
}
