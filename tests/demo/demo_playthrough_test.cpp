// The sample game played from its title to its end with the frame dump: scripted clicks
// pass every wait, take the title's START and the choice's first button, and the screens of
// the moments that matter show what the scenario put there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "demo/generator/sample_look.h"
#include "engine/presentation/compositor/dib_box.h"
#include "engine/scenario/scn_play.h"
#include "platform/message_box.h"
#include "platform/testing/recording_message_boxes.h"
#include "tests/support/temp_dir.h"
#include "tools/formats/png_writer.h"
#include "tools/framedump/frame_dump.h"

namespace {

using namespace demo;

const std::string kDir = GK_DEMO_GAME_DIR;

struct Rgb {
  int r, g, b;
};

// A copy of the screen unit.
struct Shot {
  std::vector<uint8_t> pixels;
  int width = 0, height = 0, stride = 0, bpp = 0;
  bool Taken() const { return !pixels.empty(); }
  Rgb At(int x, int y) const {
    const uint8_t* p = pixels.data() + size_t(height - 1 - y) * size_t(stride) + size_t(x) * size_t(bpp);
    return {p[2], p[1], p[0]};
  }
  // Pixels inside the box whose three channels all exceed the level: light ink.
  int Light(const Box& b, int level = 200) const {
    int n = 0;
    for (int y = b.y; y < b.y + b.h; ++y)
      for (int x = b.x; x < b.x + b.w; ++x) {
        const Rgb c = At(x, y);
        n += c.r > level && c.g > level && c.b > level;
      }
    return n;
  }
};

bool near(Rgb c, const uint8_t want[3], int tolerance = 2) {
  return std::abs(c.r - want[0]) <= tolerance && std::abs(c.g - want[1]) <= tolerance && std::abs(c.b - want[2]) <= tolerance;
}

std::string rgb_text(Rgb c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// The run: the engine as the game's start-up builds it, and the moments it stops to look at.
class Playthrough {
 public:
  Shot title;           // the title menu waiting for its choice
  Shot framed_page;     // the first page of the town, waiting for its page to end
  std::vector<LINKWORDS> links;  // the link words of that page
  Shot speaker_page;    // the second page, spoken by ミナ
  Shot joined_page;     // the page after the choice, whose update loaded no new picture
  Shot fade_before, fade_midway, fade_after;  // the cross-fade from the title to the town
  Shot rule_before, rule_midway, night;       // the rule wipe into the night
  Shot novel_page;      // the frameless page at its page wait
  Shot before_backlog, backlog, after_backlog;  // the town's last page, its backlog, and back
  Shot backlog_bg;      // the picture under the backlog ("Bg")
  int frames = 0;
  int movie_frames = 0;  // frames that the TX0 movie played
  bool ended = false;
  std::vector<platform::RecordingMessageBoxes::Entry> boxes;
  std::vector<std::string> history;
  int flag1 = -1, register0 = -1;
  bool event_seen = false;

  std::string Run(int limit) {
    platform::RecordingMessageBoxes recorder;
    platform::ScopedMessageBoxes installed(&recorder);
    tools::FrameDump dump;
    tools::FrameDumpSettings settings;
    settings.scenario_archive = kDir + "/KESO_zizid.SCB";
    settings.image_pack = kDir + "/KESO_zizid.BMX";
    settings.data_archive = kDir + "/KESO_zizid.ARC";
    std::string error;
    if (!dump.Open(settings, error)) return error;
    dump.Start("R_zizid");
    TScnPlay& p = dump.Player();
    int last_click = -10, page_waits = 0, fade_frames = 0, rule_frames = 0;
    int32_t before = -1;
    bool called = false;
    enum { kNotYet, kOpen, kOpened, kClose, kClosed } backlog_step = kNotYet;
    for (frames = 1; frames <= limit && !dump.Ended(); ++frames) {
      // A click once the player waits for one; the title and the choice take theirs on
      // their first button. The history button opens the backlog once and closes it.
      const int32_t state = p.WaitState;
      if (backlog_step == kOpen || backlog_step == kClose) {
        dump.Deliver({tools::FrameInput::kHistory, frames});
        backlog_step = backlog_step == kOpen ? kOpened : kClosed;
        last_click = frames;
      } else if (frames - last_click >= 3 && !p.HistoryOpen) {
        if (state == TScnPlay::kWaitChoice) {
          const Box& b = p.CurrentFile == "R_zizid" ? kTitleStart : kChoiceLeft;
          dump.Deliver({tools::FrameInput::kLeftClick, frames, b.CentreX(), b.CentreY()});
          last_click = frames;
        } else if (state == TScnPlay::kWaitAdvance || state == TScnPlay::kWaitClick || state == TScnPlay::kWaitPage ||
                   state == TScnPlay::kWaitCornerPage) {
          dump.Deliver({tools::FrameInput::kLeftClick, frames, kNeutralX, kNeutralY});
          last_click = frames;
        }
      }
      dump.RunFrame();
      const int32_t now = p.WaitState;
      const std::string& file = p.CurrentFile;
      if (file == "R_zizid" && now == TScnPlay::kWaitChoice && !title.Taken()) title = ShotOf(dump);
      if (file == "S_side") called = true;
      if (backlog_step == kOpened && p.HistoryOpen && !backlog.Taken()) {
        backlog = ShotOf(dump);
        backlog_bg = ShotOf(p.BgUnit);
        backlog_step = kClose;
      } else if (backlog_step == kClosed && !p.HistoryOpen && !after_backlog.Taken()) {
        after_backlog = ShotOf(dump);
      }
      if (file == "S_town" && called && now == TScnPlay::kWaitPage && backlog_step == kNotYet) {
        before_backlog = ShotOf(dump);
        backlog_step = kOpen;
      }
      if (file == "S_town") {
        if (now == TScnPlay::kWaitTransition && before != now && !fade_before.Taken()) fade_before = ShotOf(dump);
        if (now == TScnPlay::kWaitTransition && fade_before.Taken() && ++fade_frames == 7) fade_midway = ShotOf(dump);
        if (before == TScnPlay::kWaitTransition && now != before && !fade_after.Taken()) fade_after = ShotOf(dump);
        if (now == TScnPlay::kWaitPage && before != now) {
          ++page_waits;
          if (page_waits <= 2) (page_waits == 1 ? framed_page : speaker_page) = ShotOf(dump);
          if (page_waits == 1)
            for (const auto& link : p.LinkList) links.push_back(*link);
          if (page_waits == 4) joined_page = ShotOf(dump);
        }
      }
      if (now == TScnPlay::kWaitMovie) ++movie_frames;
      if (file == "S_night") {
        if (now == TScnPlay::kWaitTransition && before != now && !rule_before.Taken()) rule_before = ShotOf(dump);
        if (now == TScnPlay::kWaitTransition && rule_before.Taken() && ++rule_frames == 7) rule_midway = ShotOf(dump);
        if (before == TScnPlay::kWaitTransition && now != before && !night.Taken()) night = ShotOf(dump);
        if (now == TScnPlay::kWaitPage && !novel_page.Taken()) novel_page = ShotOf(dump);
      }
      before = now;
    }
    ended = dump.Ended();
    boxes = recorder.shown;
    for (int32_t i = 0; i < p.HistoryHeld(); ++i) history.push_back(p.GetHistoryLine(i));
    flag1 = p.Flags[1];
    register0 = p.Registers[0];
    event_seen = p.IsCGSeen("EV\\ev01");
    return "";
  }

 private:
  static Shot ShotOf(tools::FrameDump& dump) { return ShotOf(dump.Box().Screen); }
  static Shot ShotOf(const TDIBUnit* s) {
    Shot shot;
    shot.width = s->Width;
    shot.height = s->Height;
    shot.stride = s->Stride;
    shot.bpp = s->BytesPerPixel;
    shot.pixels.assign(s->Pixels, s->Pixels + size_t(s->Stride) * size_t(s->Height));
    return shot;
  }
};

// One run for every check below: it is the slow part. Its moments stay in the test output
// for a person to look at.
Playthrough& run() {
  static Playthrough play = [] {
    Playthrough p;
    const std::string error = p.Run(8000);
    EXPECT_EQ(error, "");
    const std::pair<const char*, const Shot*> shots[] = {
        {"title", &p.title},           {"framed_page", &p.framed_page}, {"speaker_page", &p.speaker_page},
        {"fade_midway", &p.fade_midway}, {"backlog", &p.backlog},       {"rule_midway", &p.rule_midway},
        {"novel_page", &p.novel_page}, {"joined_page", &p.joined_page}};
    for (const auto& [name, shot] : shots)
      if (shot->Taken())
        tools::WritePng(testing_support::TestOutputDir() + "/demo_" + name + ".png", shot->pixels.data(), shot->width,
                        shot->height, shot->stride, shot->bpp);
    return p;
  }();
  return play;
}

TEST(DemoPlaythrough, ReachesTheEndWithoutAMissingFile) {
  Playthrough& p = run();
  EXPECT_TRUE(p.ended) << "after " << p.frames << " frames";
  for (const auto& box : p.boxes) ADD_FAILURE() << "message box: " << box.text;
  // The choice went left: the flag and the register it set, and what the branches added.
  EXPECT_EQ(p.flag1, 1);
  EXPECT_EQ(p.register0, 4);
  // The called file's page comes before the town's next one: the call came back to the
  // record after it.
  auto line = [&](const char* text) {
    return std::find_if(p.history.begin(), p.history.end(), [&](const std::string& h) { return h.find(text) != std::string::npos; });
  };
  EXPECT_NE(line("ふたりは左の坂道"), p.history.end());
  EXPECT_EQ(line("右の川沿い"), p.history.end());
  EXPECT_NE(line("遠回り"), p.history.end()) << "register 0 reached 4";
  const auto letter = line("手紙には、短い言葉"), greeting = line("手紙は読んでくれた");
  ASSERT_NE(letter, p.history.end());
  ASSERT_NE(greeting, p.history.end());
  EXPECT_LT(letter, greeting);
  EXPECT_NE(line("%【ミナ】"), p.history.end()) << "the speaker enters the backlog";
  EXPECT_TRUE(p.event_seen);
}

TEST(DemoPlaythrough, TheTitleShowsItsPictureAndButtons) {
  const Shot& s = run().title;
  ASSERT_TRUE(s.Taken());
  // The sky's top row, away from its few stars.
  std::vector<int> reds;
  for (int x = 0; x < kScreenW; ++x) reds.push_back(s.At(x, 0).r);
  std::nth_element(reds.begin(), reds.begin() + kScreenW / 2, reds.end());
  EXPECT_NEAR(reds[kScreenW / 2], kTitleTop[0], 2);
  EXPECT_TRUE(near(s.At(2, 0), kTitleTop, 3)) << rgb_text(s.At(2, 0));
  EXPECT_GT(s.Light(kTitleName, 230), 3000) << "the title's letters";
  EXPECT_GT(s.Light(kTitleStart, 230), 100) << "the START button's label";
  EXPECT_GT(s.Light(kTitleEnd, 230), 100) << "the END button's label";
}

// The framed window's body around its text, the given number of typed lines in it and
// nothing below them.
void expect_window_with_lines(const Shot& s, int lines) {
  for (auto [x, y] : {std::pair{760, 560}, {100, 592}, {700, 470}}) {
    SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
    EXPECT_TRUE(near(s.At(x, y), kWindowBody)) << rgb_text(s.At(x, y));
  }
  for (int line = 0; line < lines; ++line) {
    SCOPED_TRACE(line);
    EXPECT_GT(s.Light(Box{kWindowText.x, kWindowText.y + kWindowLinePitch * line, 500, kWindowLinePitch}), 150);
  }
  EXPECT_EQ(s.Light(Box{kWindowText.x, kWindowText.y + kWindowLinePitch * lines, 580, kWindowLinePitch * (4 - lines) - 4}), 0);
}

TEST(DemoPlaythrough, TheFramedWindowShowsATypedPage) {
  const Shot& s = run().framed_page;
  ASSERT_TRUE(s.Taken());
  expect_window_with_lines(s, 3);
  // Above the window the town, not the title.
  EXPECT_FALSE(near(s.At(2, 0), kTitleTop, 10));
  // The third line's link word, where it was drawn.
  const std::vector<LINKWORDS>& links = run().links;
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0].Word, "合言葉");
  EXPECT_GE(links[0].Y0, kWindowText.y + 2 * kWindowLinePitch - 2);
  EXPECT_LE(links[0].Y0, kWindowText.y + 3 * kWindowLinePitch);
  EXPECT_GT(links[0].X1 - links[0].X0, 3 * 24);
}

// After the choice the picture is shown again at once, without loading a new one: the next
// page still comes in its window, and the window holds only that page's two lines.
TEST(DemoPlaythrough, ThePageAfterTheChoiceHasItsWindow) {
  const Shot& s = run().joined_page;
  ASSERT_TRUE(s.Taken());
  expect_window_with_lines(s, 2);
}

TEST(DemoPlaythrough, ASpeakerShowsHerPlateAndFace) {
  const Shot& s = run().speaker_page;
  ASSERT_TRUE(s.Taken());
  EXPECT_TRUE(near(s.At(kPlate.x + 12, kPlate.CentreY()), kPlateMina)) << rgb_text(s.At(kPlate.x + 12, kPlate.CentreY()));
  EXPECT_GT(s.Light(kPlate, 230), 40) << "the name on the plate";
  EXPECT_TRUE(near(s.At(kFace.CentreX(), kFace.CentreY()), kFaceMina)) << rgb_text(s.At(kFace.CentreX(), kFace.CentreY()));
  EXPECT_GT(s.Light(Box{kWindowText.x, kWindowText.y, 500, kWindowLinePitch}), 150) << "her line";
}

// Points spread over the screen, for comparing whole pictures.
std::vector<std::pair<int, int>> sample_points() {
  std::vector<std::pair<int, int>> points;
  for (int y = 10; y < kScreenH; y += 73)
    for (int x = 10; x < kScreenW; x += 97) points.push_back({x, y});
  return points;
}

TEST(DemoPlaythrough, TheCrossFadeBlendsTheTitleIntoTheTown) {
  Playthrough& p = run();
  ASSERT_TRUE(p.fade_before.Taken() && p.fade_midway.Taken() && p.fade_after.Taken());
  EXPECT_TRUE(near(p.fade_before.At(2, 0), kTitleTop, 3)) << "it starts from the title";
  int between = 0;
  for (auto [x, y] : sample_points()) {
    const Rgb a = p.fade_before.At(x, y), m = p.fade_midway.At(x, y), b = p.fade_after.At(x, y);
    SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y) + ": " + rgb_text(a) + " " + rgb_text(m) + " " + rgb_text(b));
    const int am[3] = {a.r, a.g, a.b}, mm[3] = {m.r, m.g, m.b}, bm[3] = {b.r, b.g, b.b};
    bool apart = false;
    for (int c = 0; c < 3; ++c) {
      EXPECT_GE(mm[c], std::min(am[c], bm[c]) - 2);
      EXPECT_LE(mm[c], std::max(am[c], bm[c]) + 2);
      apart = apart || (std::abs(mm[c] - am[c]) >= 10 && std::abs(mm[c] - bm[c]) >= 10);
    }
    between += apart;
  }
  EXPECT_GT(between, 20) << "midway is neither picture";
}

TEST(DemoPlaythrough, TheRuleWipeTurnsTheTopLeftFirst) {
  Playthrough& p = run();
  ASSERT_TRUE(p.rule_before.Taken() && p.rule_midway.Taken() && p.night.Taken());
  for (auto [x, y] : {std::pair{5, 5}, {60, 40}}) {
    const Rgb m = p.rule_midway.At(x, y), n = p.night.At(x, y);
    EXPECT_TRUE(m.r == n.r && m.g == n.g && m.b == n.b) << "new at " << x << ", " << y;
  }
  for (auto [x, y] : {std::pair{795, 595}, {740, 560}}) {
    const Rgb m = p.rule_midway.At(x, y), o = p.rule_before.At(x, y);
    EXPECT_TRUE(m.r == o.r && m.g == o.g && m.b == o.b) << "old at " << x << ", " << y;
  }
}

TEST(DemoPlaythrough, TheBacklogShowsTheLinesAndTheVoicedSpeakers) {
  Playthrough& p = run();
  ASSERT_TRUE(p.before_backlog.Taken() && p.backlog.Taken() && p.after_backlog.Taken());
  const Shot& s = p.backlog;
  ASSERT_TRUE(p.backlog_bg.Taken());
  // What is drawn over the picture at half its brightness.
  auto drawn = [&](int x, int y) {
    const Rgb c = s.At(x, y), d = p.backlog_bg.At(x, y);
    return std::abs(c.r - d.r / 2) + std::abs(c.g - d.g / 2) + std::abs(c.b - d.b / 2) > 60;
  };
  // Past lines from the top of the screen, and the scroll bar's buttons and knob in the
  // margin beside them.
  int lines = 0, bar = 0, band = 0;
  for (int y = 8; y < 308; ++y)
    for (int x = 80; x < 700; ++x) lines += drawn(x, y);
  EXPECT_GT(lines, 1000);
  for (int y = 0; y < kScreenH; ++y) {
    for (int x = 709; x < 735; ++x) bar += drawn(x, y);
    // Voiced speakers' lines are outlined in the plain blue pen.
    for (int x = 0; x < kScreenW; ++x) {
      const Rgb c = s.At(x, y);
      band += c.r == 0 && c.g == 0 && c.b == 255;
    }
  }
  EXPECT_GT(bar, 300);
  EXPECT_GT(band, 200);
  // Closing it gives back the page as it was.
  for (auto [x, y] : sample_points()) {
    const Rgb a = p.before_backlog.At(x, y), b = p.after_backlog.At(x, y);
    EXPECT_TRUE(a.r == b.r && a.g == b.g && a.b == b.b) << x << ", " << y;
  }
}

TEST(DemoPlaythrough, TheFramelessPageLiesOnTheDimmedPicture) {
  Playthrough& p = run();
  const Shot& s = p.novel_page;
  ASSERT_TRUE(s.Taken() && p.night.Taken());
  // Away from the text the night picture at half its brightness.
  for (auto [x, y] : {std::pair{620, 120}, {700, 560}, {400, 520}, {200, 296}}) {
    const Rgb d = s.At(x, y), n = p.night.At(x, y);
    SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y) + ": " + rgb_text(d) + " from " + rgb_text(n));
    EXPECT_NEAR(d.r, n.r / 2, 2);
    EXPECT_NEAR(d.g, n.g / 2, 2);
    EXPECT_NEAR(d.b, n.b / 2, 2);
  }
  // The speaker's line, then three lines of text.
  int speaker = 0;
  for (int y = kNovelText.y; y < kNovelText.y + kNovelLinePitch; ++y)
    for (int x = kNovelText.x; x < kNovelText.x + 200; ++x) {
      const Rgb d = s.At(x, y), n = p.night.At(x, y);
      speaker += std::abs(d.r - n.r / 2) + std::abs(d.g - n.g / 2) + std::abs(d.b - n.b / 2) > 120;
    }
  EXPECT_GT(speaker, 60);
  for (int line = 1; line <= 3; ++line) {
    SCOPED_TRACE(line);
    EXPECT_GT(s.Light(Box{kNovelText.x, kNovelText.y + kNovelLinePitch * line, 640, kNovelLinePitch}), 150);
  }
  // Below the text, the stars that the movie added to the sky before the page began.
  EXPECT_GT(p.movie_frames, 24) << "eight pictures of four frames each";
  int stars = 0;
  for (int y = kNovelText.y + 5 * kNovelLinePitch; y < 240; ++y)
    for (int x = 0; x < kScreenW; ++x) {
      const Rgb d = s.At(x, y), n = p.night.At(x, y);
      stars += std::abs(d.r - n.r / 2) + std::abs(d.g - n.g / 2) + std::abs(d.b - n.b / 2) > 60;
    }
  EXPECT_GT(stars, 20);
}

}  // namespace
