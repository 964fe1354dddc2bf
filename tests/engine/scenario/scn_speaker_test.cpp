// Speaker records: name plates and faces over a framed window, names as lines of a frameless
// page, and the speaker entries of the history.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/presentation/imageset/mbf.h"
#include "platform/file.h"
#include "tests/engine/scenario/scn_window_fixture.h"
#include "tests/support/image_set_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tools/formats/arc_writer.h"

using scn_test::kBgColour;
using scn_test::u8;
using scn_test::WindowFixture;
using testing_support::FaceGeometry;
using testing_support::NamePlateGeometry;

namespace {

constexpr uint8_t kHanakoFace = 40, kTaroFace = 70;

// The window fixture with a data archive of two faces ("FACE\hanako.bmp", "FACE\taro.bmp"),
// the "NAMES" set registered in the compositor, and text drawn at once.
class SpeakerFixture : public WindowFixture {
 public:
  explicit SpeakerFixture(std::string_view source, bool names = true) : WindowFixture(source) {
    tools::ArcWriter arc;
    arc.Add("FACE", "hanako.bmp", testing_support::FacePicture(kHanakoFace))
        .Add("FACE", "taro.bmp", testing_support::FacePicture(kTaroFace));
    EXPECT_TRUE(arc.Write(dir.File("data.arc")));
    player.DataArchive = std::make_unique<TArcLoad>();
    EXPECT_TRUE(player.DataArchive->Open(dir.File("data.arc")));
    if (names) LoadNames();
    player.SetTextSpeed(0);
  }
  TMBF* LoadNames() {
    dir.Write("names.mbf", testing_support::NamePlateSet());
    int fd = platform::file_open_read(dir.File("names.mbf"));
    return box.LoadMBF(dir.File("names.mbf"), fd, "NAMES");
  }
  void Click() {
    player.MouseDown(0, 0, 400, 300);
    Frame();
  }
  // Blue of the plate area at x (its middle row), and of the face's middle.
  uint8_t PlateBlue(int x) const { return Px(x, NamePlateGeometry::kY + 15)[0]; }
  uint8_t FaceBlue() const { return Px(FaceGeometry::kX + 50, FaceGeometry::kY + 50)[0]; }
  std::vector<std::string> History() const {
    std::vector<std::string> out;
    for (int32_t i = 0; i < player.HistoryHeld(); ++i) out.emplace_back(player.HistoryText(i));
    return out;
  }

  testing_support::TempDir dir;
};

using P = NamePlateGeometry;
constexpr int kShortPlate = P::kX + 10, kLongPlateEnd = P::kX + 100;

// A framed window: the plate and face of each speaker appear at the typing step after its
// record; a speaker without a face takes the face away at once; a missing face picture
// leaves the face there was.
TEST(ScnSpeaker, PlatesAndFacesOfAFramedWindow) {
  SpeakerFixture f(u8(u8R"(file "t"
  window "イベント"
  msg 1
  speaker "花子" "hanako"
  text "あ/c"
  speaker "太郎" ""
  text "い/c"
  speaker "花子" "taro"
  text "う/c"
  speaker "太郎" "missing"
  text "え/c"
  wait 0
)"));
  f.Start();
  f.Frame();
  // The page start draws the window with its empty plate; the speaker's plate waits.
  EXPECT_EQ(f.player.WaitState, TScnPlay::kWaitTyping);
  EXPECT_EQ(f.PlateBlue(kShortPlate), P::kEmptyBlue);
  EXPECT_EQ(f.FaceBlue(), kBgColour[0]);
  f.TypeOut();
  EXPECT_EQ(f.PlateBlue(kShortPlate), P::kHanakoBlue);
  EXPECT_EQ(f.PlateBlue(kLongPlateEnd), kBgColour[0]);  // the rest of the area: the picture
  EXPECT_EQ(f.FaceBlue(), kHanakoFace);
  EXPECT_EQ(f.player.CurrentWindow.Speaker(), "花子");
  EXPECT_EQ(f.player.CurrentWindow.FaceName(), "hanako");

  f.Click();  // runs the next speaker and line; the line is typed in the next frame
  ASSERT_EQ(f.player.WaitState, TScnPlay::kWaitTyping);
  EXPECT_EQ(f.FaceBlue(), kBgColour[0]);
  EXPECT_EQ(TDIBBox::PixelAddress(f.player.BgUnit, FaceGeometry::kX + 50, FaceGeometry::kY + 50)[0], kBgColour[0]);
  EXPECT_EQ(f.framed->FaceUnit, nullptr);
  EXPECT_EQ(f.player.CurrentWindow.FaceName(), "");
  EXPECT_EQ(f.PlateBlue(kShortPlate), P::kHanakoBlue);
  f.TypeOut();
  EXPECT_EQ(f.PlateBlue(kLongPlateEnd), P::kTaroBlue);

  f.Click();
  f.TypeOut();
  EXPECT_EQ(f.FaceBlue(), kTaroFace);
  EXPECT_EQ(f.PlateBlue(kShortPlate), P::kHanakoBlue);
  EXPECT_EQ(f.PlateBlue(kLongPlateEnd), kBgColour[0]);  // the longer plate is wiped first

  f.boxes.shown.clear();
  f.Click();
  f.TypeOut();
  EXPECT_EQ(f.FaceBlue(), kTaroFace);
  EXPECT_EQ(f.player.CurrentWindow.FaceName(), "missing");
  ASSERT_EQ(f.boxes.shown.size(), 1u);
  EXPECT_NE(f.boxes.shown[0].text.find("FACE\\missing.bmp"), std::string::npos);
  EXPECT_EQ(f.player.FaceUnits.size(), 1u);

  EXPECT_EQ(f.History(), (std::vector<std::string>{"%【花子】", "あ/c", "%【太郎】", "い/c", "%【花子】", "う/c",
                                                  "%【太郎】", "え/c"}));
}

// A speaker without a plate of its own in "NAMES", or an empty speaker, shows no plate: the
// plate of the speaker before goes from the screen with the record, the area back to "Bg".
TEST(ScnSpeaker, ASpeakerWithoutAPlateTakesTheOldPlateAway) {
  struct Case {
    const char* what;
    const char8_t* speaker;
  } cases[] = {{"no plate of its own", u8"次郎"}, {"empty name", u8""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SpeakerFixture f(u8(u8"file \"t\"\nwindow \"イベント\"\nmsg 1\nspeaker \"花子\" \"\"\ntext \"あ/c\"\nspeaker \"") +
                     u8(c.speaker) + u8(u8"\" \"\"\ntext \"い/c\"\nwait 0\n"));
    f.Start();
    f.TypeOut();
    ASSERT_EQ(f.PlateBlue(kShortPlate), P::kHanakoBlue);
    f.Click();
    f.TypeOut();
    EXPECT_EQ(f.framed->PlateUnit, nullptr);
    EXPECT_EQ(f.PlateBlue(kShortPlate), kBgColour[0]);
    EXPECT_EQ(f.PlateBlue(P::kX + P::kWidth - 1), kBgColour[0]);
    EXPECT_EQ(TDIBBox::PixelAddress(f.player.BgUnit, kShortPlate, P::kY + 15)[0], kBgColour[0]);
  }
}

// A speaker record with an empty name takes the face away (from the screen only while the
// window is shown), clears the plate, the tag and the slot's names, and adds no history.
TEST(ScnSpeaker, AnEmptyNameClearsTheSpeaker) {
  struct Case {
    const char* what;
    bool shown;
  } cases[] = {{"window shown", true}, {"window not shown (a transition under way)", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SpeakerFixture f(u8(u8R"(file "t"
    window "イベント"
    msg 1
    speaker "花子" "hanako"
    text "あ/c"
    speaker "" ""
    text "い/c"
    wait 0
  )"));
    f.Start();
    f.TypeOut();
    ASSERT_EQ(f.FaceBlue(), kHanakoFace);
    f.framed->NameTag = "花子";
    f.player.WindowShown = c.shown;
    f.player.MouseDown(0, 0, 400, 300);
    f.player.Step(false);  // the records run; the typing step that draws the overlays is next
    EXPECT_EQ(f.FaceBlue(), c.shown ? kBgColour[0] : kHanakoFace);
    EXPECT_EQ(TDIBBox::PixelAddress(f.player.BgUnit, FaceGeometry::kX + 50, FaceGeometry::kY + 50)[0],
              kBgColour[0]);
    EXPECT_EQ(f.framed->FaceUnit, nullptr);
    EXPECT_TRUE(f.player.FaceUnits.empty());
    EXPECT_EQ(f.framed->PlateUnit, nullptr);
    EXPECT_EQ(f.framed->NameTag, "");
    EXPECT_EQ(f.player.CurrentWindow.Speaker(), "");
    EXPECT_EQ(f.player.CurrentWindow.FaceName(), "");
    EXPECT_EQ(f.History(), (std::vector<std::string>{"%【花子】", "あ/c", "い/c"}));
  }
}

// In a frameless page the speaker is a line of the page: "【name】" in the speaker colour,
// stored with the page and drawn again with it. A page that a page advance emptied starts
// at the speaker, not at the line after it.
TEST(ScnSpeaker, FramelessPagesWriteTheName) {
  SpeakerFixture f(u8(u8R"(file "t"
  window "ノベル"
  msg 1
  speaker "花子" "hanako"
  text "あ/p"
  msg 2
  speaker "太郎" ""
  text "い/c"
  wait 0
)"));
  f.Ink("【】花子太郎あい");
  const uint8_t half_bg[3] = {50, 60, 70};
  auto ink_x = [](int column) { return 55 + column * 28 + 3 + 4; };
  auto ink_y = [](int line) { return 41 + line * 26 + 4 + 4; };
  auto speaker_colour = [&](int column, int line) {
    const uint8_t* p = f.Px(ink_x(column), ink_y(line));
    return p[0] < 100 && p[2] > 200;  // yellow
  };
  auto white = [&](int column, int line) { return f.Px(ink_x(column), ink_y(line))[0] > 200; };
  f.Start();
  f.TypeOut();
  ASSERT_EQ(f.player.WaitState, TScnPlay::kWaitPage);
  WindowSlot slot = f.player.CurrentWindow;
  EXPECT_EQ(slot.Speaker(), "【花子】");
  EXPECT_EQ(slot.LineCount(), 2);
  const uint8_t* stored = slot.Text();
  EXPECT_EQ(stored[1], '%');
  EXPECT_STREQ(reinterpret_cast<const char*>(stored + 2), "花子");
  EXPECT_STREQ(reinterpret_cast<const char*>(stored + 2 + std::strlen("花子") + 1), "hanako");
  auto check_page = [&](const char* when) {
    SCOPED_TRACE(when);
    for (int column = 0; column < 4; ++column) EXPECT_TRUE(speaker_colour(column, 0)) << column;
    EXPECT_TRUE(white(0, 1));
    EXPECT_EQ(f.Differing(0, 0, 800, 600, half_bg), 5 * 100);
  };
  check_page("typed");
  EXPECT_EQ(f.novel->FaceUnit, nullptr);  // no faces without a window image
  EXPECT_EQ(f.novel->PlateUnit, nullptr);
  f.Fill(f.box.Screen, kBgColour);
  f.player.RedrawWindows();
  check_page("redrawn");

  f.Click();
  f.TypeOut();
  EXPECT_TRUE(speaker_colour(1, 0));  // 太
  EXPECT_TRUE(white(0, 1));           // い, on the line after the name
  EXPECT_EQ(f.Differing(0, 0, 800, 600, half_bg), 5 * 100);  // nothing left of the old page
  EXPECT_EQ(f.player.CurrentWindow.LineCount(), 2);
  EXPECT_EQ(f.History(), (std::vector<std::string>{"%【花子】", "あ/p", "%【太郎】", "い/c"}));
}

// A frameless page keeps a speaker record only while it fits the page's text, and counts it
// only when it was kept; the name is still written.
TEST(ScnSpeaker, AFullPageKeepsNoFurtherSpeaker) {
  SpeakerFixture f(u8(u8"file \"t\"\nwindow \"ノベル\"\nmsg 1\ntext \"x\"\nspeaker \"花子\" \"\"\nwait 0\n"));
  f.Ink("【】花子");
  f.Start();
  f.Frame();  // the window, the line
  WindowSlot slot = f.player.CurrentWindow;
  ASSERT_EQ(slot.LineCount(), 1);
  slot.SetTextEnd(int32_t(WindowSlot::kTextSize) - 4);  // four bytes left, the record needs 8
  f.TypeOut();
  EXPECT_EQ(slot.LineCount(), 1);
  EXPECT_EQ(slot.TextEnd(), int32_t(WindowSlot::kTextSize) - 4);
  EXPECT_EQ(slot.Speaker(), "【花子】");
  EXPECT_FALSE(f.Is(55 + 28 + 7, 41 + 26 + 8, std::vector<uint8_t>{50, 60, 70}.data()));  // 花 on line 1
}

// The speaker and face names are cut to their 64-byte fields, and the plate is looked up by
// the name kept.
TEST(ScnSpeaker, NamesAreCutToTheirFields) {
  const std::string name(100, 'N'), face(100, 'f');
  SpeakerFixture f(u8(u8"file \"t\"\nwindow \"イベント\"\nmsg 1\nspeaker \"") + name + "\" \"" + face +
                   "\"\ntext \"x/c\"\nwait 0\n");
  f.Start();
  f.TypeOut();
  EXPECT_EQ(f.player.CurrentWindow.Speaker(), name.substr(0, 63));
  EXPECT_EQ(f.player.CurrentWindow.FaceName(), face.substr(0, 63));
  ASSERT_FALSE(f.boxes.shown.empty());
  EXPECT_NE(f.boxes.shown[0].text.find("FACE\\" + face.substr(0, 63) + ".bmp"), std::string::npos);
}

// "NAMES" loaded by the scenario after the reset is found at the next speaker; deleting it
// lets the layout's plate go with it.
TEST(ScnSpeaker, NamePlatesLoadedLaterAreFound) {
  SpeakerFixture f(u8(u8"file \"t\"\nwindow \"イベント\"\nmsg 1\nspeaker \"花子\" \"\"\ntext \"あ/c\"\nwait 0\n"),
                   false);
  f.Start();
  ASSERT_EQ(f.player.NamePlates, nullptr);
  TMBF* names = f.LoadNames();
  f.TypeOut();
  EXPECT_EQ(f.player.NamePlates, names);
  ASSERT_NE(f.framed->PlateUnit, nullptr);
  EXPECT_EQ(f.PlateBlue(kShortPlate), P::kHanakoBlue);

  f.box.DeleteMBF(names);
  EXPECT_EQ(f.player.NamePlates, nullptr);
  EXPECT_EQ(f.framed->PlateUnit, nullptr);
  f.player.DrawWindowOverlays();  // would draw freed pixels (ASan would tell)
}

// The player deletes the faces it made and leaves no layout pointing at them or at a plate.
TEST(ScnSpeaker, ThePlayerTakesItsFacesWithIt) {
  scn_test::ScreenHolder screen;
  testing_support::TempDir dir;
  tools::ArcWriter arc;
  arc.Add("FACE", "hanako.bmp", testing_support::FacePicture(kHanakoFace));
  ASSERT_TRUE(arc.Write(dir.File("data.arc")));
  auto player = std::make_unique<TScnPlay>();
  player->AttachScreen(&screen.box);
  player->DataArchive = std::make_unique<TArcLoad>();
  ASSERT_TRUE(player->DataArchive->Open(dir.File("data.arc")));
  player->LoadFace(screen.framed, "hanako");
  player->LoadFace(screen.sub, "hanako");
  player->LoadFace(screen.novel, "hanako");  // frameless: no face
  ASSERT_NE(screen.framed->FaceUnit, nullptr);
  EXPECT_EQ(screen.framed->FaceUnit->Width, FaceGeometry::kSize);
  EXPECT_EQ(screen.novel->FaceUnit, nullptr);
  EXPECT_EQ(player->FaceUnits.size(), 2u);
  screen.framed->PlateUnit = screen.frame.get();
  player.reset();
  EXPECT_EQ(screen.framed->FaceUnit, nullptr);
  EXPECT_EQ(screen.sub->FaceUnit, nullptr);
  EXPECT_EQ(screen.framed->PlateUnit, nullptr);
}

// A load shows the speaker again: with "NAMES" its plate, else the name in the layout
// "イベント名前" when there is one, else "【name】" on the window's current line.
TEST(ScnSpeaker, ShowSpeakerNameAfterALoad) {
  struct Case {
    const char* what;
    bool names;
    bool name_window;
  } cases[] = {{"plate", true, false}, {"name window", false, true}, {"text line", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SpeakerFixture f(u8(u8"file \"t\"\nwindow \"イベント\"\nwait 0\n"), c.names);
    f.Ink("【】花子");
    auto name_frame = std::make_unique<TDIBUnit>();
    scn_test::ScreenHolder::Opaque(*name_frame, 200, 40, scn_test::kFrameColour);
    if (c.name_window) f.Layout("イベント名前", 10, 8, 8, 1, 1, 0, name_frame.get(), 300, 300);
    f.Start();
    f.Frame();
    ASSERT_FALSE(f.player.WindowShown);  // no page yet
    f.player.ShowSpeakerName("花子");
    EXPECT_TRUE(f.player.WindowShown);  // the page was started first
    EXPECT_EQ(f.player.CurrentWindow.Speaker(), "花子");
    EXPECT_EQ(f.PlateBlue(kShortPlate), c.names ? P::kHanakoBlue : kBgColour[0]);
    if (c.name_window) {
      EXPECT_TRUE(f.Is(300 + 190, 300 + 30, scn_test::kFrameColour));
      EXPECT_FALSE(f.Is(300 + 10 + 3 + 4, 300 + 8 + 4 + 4, scn_test::kFrameColour));  // 花 on its line 0
      EXPECT_EQ(f.framed->Line, 0);
    } else if (!c.names) {
      const uint8_t* p = f.Px(scn_test::InkX(1), scn_test::InkY(0));  // 花, after 【
      EXPECT_TRUE(p[0] < 100 && p[2] > 200);
      EXPECT_EQ(f.framed->Line, 1);
    }
  }
}

}  // namespace
