#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/presentation/menu/menu_man.h"
#include "engine/scenario/scn_play.h"
#include "platform/file.h"
#include "tests/engine/scenario/scn_picture_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/formats/bitmap_writer.h"
#include "tools/formats/mbf_writer.h"

using scn_test::PictureFixture;

namespace {

// A script menu whose items carry the given names.
OwnedPtr<TMenuMan> menu_of(TDIBBox* box, const testing_support::TempDir& dir, const std::vector<std::string>& items) {
  tools::MbfWriter set;
  for (const std::string& name : items) set.Add("N_" + name, tools::BitmapWriter(4, 4, 24).BuildBM());
  const std::vector<uint8_t> bytes = set.Build();
  const std::string path = dir.File("menu.mbf");
  EXPECT_TRUE(platform::write_whole_file(path, bytes.data(), bytes.size()));
  auto menu = own(new TMenuMan(box));
  int handle = platform::file_open_read(path);
  menu->Load(path, handle);
  EXPECT_EQ(menu->GetItemCount(), int32_t(items.size()));
  return menu;
}

std::vector<bool> enabled(const TMenuMan& menu) {
  std::vector<bool> out;
  for (const auto& item : menu.Items) out.push_back(item->Enabled);
  return out;
}

}  // namespace

// A picture counts as seen whatever the case of the name it is asked by, or was loaded by.
TEST(ScnSeen, PicturesIgnoreCase) {
  PictureFixture t("file \"t\"\nnop\n");
  TScnPlay& p = t.player();
  ASSERT_NE(p.LoadLayer("ev\\e01", 0, 0, 0), nullptr);
  for (const char* name : {"EV\\E01", "ev\\e01", "Ev\\E01"}) EXPECT_TRUE(p.IsCGSeen(name)) << name;
  EXPECT_FALSE(p.IsCGSeen("CG\\C"));
  EXPECT_FALSE(p.IsCGSeen("EV\\NONE"));
}

// In gallery and scene-list menus, the items not yet seen are disabled; seen ones stay as
// they were. Without a script menu nothing happens.
TEST(ScnSeen, UnseenItemsOfTheScriptMenuAreDisabled) {
  testing_support::TempDir dir;
  PictureFixture t("file \"t\"\nnop\nfile \"seen\"\nnop\nfile \"unseen\"\nnop\n");
  TScnPlay& p = t.player();
  p.DisableUnseenCGItems();
  p.DisableUnseenScenarioItems();

  ASSERT_NE(p.LoadLayer("EV\\E01", 0, 0, 0), nullptr);
  p.ScriptMenu = menu_of(t.box(), dir, {"EV\\E01", "ev\\e01", "CG\\C", "EV\\NONE"});
  p.DisableUnseenCGItems();
  EXPECT_EQ(enabled(*p.ScriptMenu), (std::vector<bool>{true, true, false, false}));

  p.LoadScenario("seen");
  p.ScriptMenu = menu_of(t.box(), dir, {"seen", "unseen", "SEEN", "nothere"});
  p.DisableUnseenScenarioItems();
  EXPECT_EQ(enabled(*p.ScriptMenu), (std::vector<bool>{true, false, false, false}));
}
