#pragma once
// A player in a choice wait on the window fixture, with buttons of every kind put on the
// screen the way their records put them there, and a sprite file "SPR" in the compositor:
//   bitmaps 0, 1, 2  10 x 10 opaque cells in red, green and blue
//   pattern 0 "row"  the three cells side by side at (100, 100), (110, 100), (120, 100)
//   pattern 1 "one"  the blue cell alone at (100, 100)
//   animations 0, 1, 2  show cell 0, 1 or 2 and hold (an animated button's idle, focused
//                       and pressed looks)
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/presentation/compositor/dib_box.h"
#include "engine/presentation/imageset/mbf.h"
#include "engine/presentation/sprite/bal.h"
#include "engine/presentation/sprite/soanm.h"
#include "platform/file.h"
#include "tests/engine/scenario/scn_window_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/formats/bal_writer.h"
#include "tools/formats/bitmap_writer.h"
#include "tools/formats/mbf_writer.h"

namespace scn_test {

constexpr uint8_t kWorkColour[3] = {10, 20, 30};
constexpr uint8_t kRed[3] = {0, 0, 200};
constexpr uint8_t kGreen[3] = {0, 200, 0};
constexpr uint8_t kBlue[3] = {200, 0, 0};

// The choice wait, then the rest of the file: event 1 after the wait, event 2 at "next".
constexpr char kChoiceScript[] =
    "file \"t\"\n.choicewait\nevent 1\nwait 1000\nlabel \"next\"\nevent 2\nwait 1000\n";

class ButtonFixture : public WindowFixture {
 public:
  explicit ButtonFixture(std::string_view source = kChoiceScript) : WindowFixture(source) {
    CollectEvents();
    RegisterSprite();
  }

  // The game from its first record to its first wait, over "Bg" and a "Work" of its own.
  void Begin() {
    Start();
    Fill(player.WorkUnit, kWorkColour);
    Frame();
  }

  // A text button or choice as '$' and '?' make it: its record, a red normal and a green
  // focused image (opaque, 40 x 20) at (x, y), drawn in its normal look.
  tagSBUTTON* Image(int x, int y, const std::string& label, const std::string& target) {
    auto b = std::make_unique<tagSBUTTON>();
    b->Kind = kButtonImage;
    b->Label = label;
    b->Target = target;
    b->X = x, b->Y = y;
    b->Left = x, b->Top = y, b->Right = x + 40, b->Bottom = y + 20;
    b->NormalUnit = std::make_unique<TDIBUnit>();
    b->FocusedUnit = std::make_unique<TDIBUnit>();
    Opaque(*b->NormalUnit, 40, 20, kRed);
    Opaque(*b->FocusedUnit, 40, 20, kGreen);
    box.DrawOver(nullptr, player.WorkUnit, b->NormalUnit.get(), x, y);
    return Add(std::move(b));
  }
  // A sprite-pattern button ('$' "O"): pattern 0 of "SPR" at (x, y).
  tagSBUTTON* Pattern(int x, int y, const std::string& target) {
    auto b = std::make_unique<tagSBUTTON>();
    b->Kind = kButtonPattern;
    b->Label = "pattern";
    b->Target = target;
    b->X = x, b->Y = y;
    b->Sprite = sprite;
    box.DrawPattern(nullptr, sprite, 0, x, y);
    return Add(std::move(b));
  }
  // An animated button ('$' "A") at (x, y), in its idle look once a drawing step ran.
  tagSBUTTON* Animated(int x, int y, const std::string& label, const std::string& target) {
    auto b = std::make_unique<tagSBUTTON>();
    b->Kind = kButtonAnimation;
    b->Label = label;
    b->Target = target;
    b->X = x, b->Y = y;
    b->Animation = own(new SOANM);
    b->Animation->SetBal(sprite);
    b->Animation->X = x, b->Animation->Y = y;
    b->Animation->Wait = -1;
    return Add(std::move(b));
  }
  // An image-set button ('$' "M"): a registered set "SET" whose unit 1 (normal, red) and
  // unit 0 (focused, blue) are 20 x 10 at (10, 10), drawn at their place shifted by (x, y).
  tagSBUTTON* ImageSet(int x, int y, const std::string& label, const std::string& target) {
    auto b = std::make_unique<tagSBUTTON>();
    b->Kind = kButtonImageSet;
    b->Label = label;
    b->Target = target;
    b->X = x, b->Y = y;
    b->ImageSet = LoadSet();
    TDIBUnit* normal = b->ImageSet->GetUnit(1);
    b->Left = normal->X + x, b->Top = normal->Y + y;
    b->Right = b->Left + normal->Width, b->Bottom = b->Top + normal->Height;
    box.Draw(nullptr, normal, b->Left, b->Top);
    return Add(std::move(b));
  }

  TMBF* LoadSet() {
    auto unit = [](const uint8_t* bgr) {
      tools::BitmapWriter w(20, 10, 24);
      for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) w.SetPixel(x, y, {bgr[0], bgr[1], bgr[2]});
      w.Position(10, 10);
      return w.BuildBM();
    };
    tools::MbfWriter set;
    set.Add("F_GO", unit(kBlue)).Add("N_GO", unit(kRed));
    dir.Write("set.mbf", set.Build());
    int fd = platform::file_open_read(dir.File("set.mbf"));
    EXPECT_GE(fd, 0);
    return box.LoadMBF(dir.File("set.mbf"), fd, "SET", true);
  }

  // The pointer moved to (x, y), and the move handled as the next step handles it.
  void Move(int x, int y) {
    player.MouseMove(0, x, y);
    player.ProcessMove();
  }
  void Click(int x, int y, int button = 0) {
    player.MouseMove(0, x, y);
    player.ProcessMove();
    player.MouseDown(button, 0, x, y);
    player.ProcessClick();
  }

  testing_support::TempDir dir;
  TBal* sprite = nullptr;

 private:
  tagSBUTTON* Add(std::unique_ptr<tagSBUTTON> b) {
    const int n = player.State.ButtonCount();
    ButtonRecord r = player.State.Button(n);
    r.SetName(b->Source);
    r.SetLabel(b->Label);
    r.SetTarget(b->Target);
    r.SetKind(int16_t(b->Kind));
    player.State.SetButtonCount(n + 1);
    b->HasRecord = true;
    player.ButtonList.push_back(std::move(b));
    return player.ButtonList.back().get();
  }

  void RegisterSprite() {
    std::vector<uint8_t> palette(1024, 0);
    for (int i = 0; i < 3; ++i) {
      const uint8_t* c = i == 0 ? kRed : i == 1 ? kGreen : kBlue;
      for (int k = 0; k < 3; ++k) palette[size_t(4 * (i + 1) + k)] = c[k];
    }
    tools::BalWriter w;
    for (uint8_t i = 1; i <= 3; ++i) {
      tools::BalBitmap cell = tools::BalBitmap::Indexed(10, 10, std::vector<uint8_t>(100, i), palette);
      cell.flags = 0x30;
      w.Bitmap(cell);
    }
    w.Pattern("row", {{0, 100, 100, 0}, {1, 110, 100, 0}, {2, 120, 100, 0}}).Pattern("one", {{2, 100, 100, 0}});
    for (uint16_t i = 0; i < 3; ++i)
      w.Animation("look" + std::to_string(i),
                  {tools::bal_frame(tools::kBalShowCell, i, 1), tools::bal_frame(tools::kBalHold, 0, 0)});
    dir.Write("spr.bal", w.Build());
    int fd = platform::file_open_read(dir.File("spr.bal"));
    EXPECT_GE(fd, 0);
    sprite = box.LoadBal(fd, "SPR");
  }
};

}  // namespace scn_test
