// The save block's bytes without a player: the summary forms, the thumbnail reduction, the
// sizes and the wait states a load resumes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/scenario/scn_save_block.h"

namespace {

std::vector<uint8_t> summary_bytes(std::initializer_list<int> head) {
  std::vector<uint8_t> v(ScnSaveBlock::kSummarySize, 0);
  size_t i = 0;
  for (int b : head) v[i++] = uint8_t(b);
  return v;
}
void append(std::vector<uint8_t>& v, size_t at, const std::string& s) { std::memcpy(v.data() + at, s.data(), s.size()); }

std::string kana(int n) {  // n double-byte characters
  std::string s;
  for (int i = 0; i < n; ++i) s += "あ";
  return s;
}

}  // namespace

TEST(ScnSaveBlock, SummaryForms) {
  ScnStateBlock state;
  WindowSlot slot = state.Window(0);
  for (int i = 0; i < int(WindowSlot::kTextSize); ++i) slot.Text()[i] = uint8_t(i * 7 + 1);

  struct Case {
    const char* name;
    std::function<void(uint8_t*)> write;
    std::vector<uint8_t> expected;
  };
  std::vector<Case> cases;
  {
    std::vector<uint8_t> e = summary_bytes({});
    append(e, 0, std::string(254, 'c'));  // bytes 254 and 255 stay zero
    cases.push_back({"a comment is cut at 254 bytes", [](uint8_t* s) { WriteCommentSummary(s, std::string(300, 'c')); }, e});
  }
  {
    std::vector<uint8_t> e = summary_bytes({});
    append(e, 0, "短い");
    cases.push_back({"a short comment", [](uint8_t* s) { WriteCommentSummary(s, "短い"); }, e});
  }
  {
    // 2, then (7, 9, "はい", 0), (9, 9, "いいえ", 0), then the zero byte.
    std::vector<uint8_t> e = summary_bytes({2, 7, 9});
    append(e, 3, "はい");
    e[8] = 9, e[9] = 9;
    append(e, 10, "いいえ");
    cases.push_back({"two choices", [](uint8_t* s) { WriteChoicesSummary(s, {"はい", "いいえ"}); }, e});
  }
  {
    std::vector<uint8_t> e = summary_bytes({3, 4, 9, 'a', 0, 4, 9, 'b', 0, 4, 9, 'c'});
    cases.push_back({"at most three choices", [](uint8_t* s) { WriteChoicesSummary(s, {"a", "b", "c", "d"}); }, e});
  }
  {
    // 199 bytes take a record of 202 from byte 1; 52 bytes are left for the next record,
    // whose text is cut to 48 bytes: 24 whole characters of the 49 that would fit.
    std::vector<uint8_t> e = summary_bytes({2, 202, 9});
    append(e, 3, "x" + kana(99));
    e[203] = 51, e[204] = 9;
    append(e, 205, kana(24));
    cases.push_back({"long choices stay inside the summary",
                     [](uint8_t* s) { WriteChoicesSummary(s, {"x" + kana(99), kana(100), "c"}); }, e});
  }
  {
    std::vector<uint8_t> e = summary_bytes({3});
    std::memcpy(e.data() + 1, slot.Text(), 254);
    cases.push_back({"a page of five records", [slot](uint8_t* s) {
                       slot.SetLineCount(5);
                       WritePageSummary(s, slot);
                     },
                     e});
    std::vector<uint8_t> two = e;
    two[0] = 2;
    cases.push_back({"a page of two records", [slot](uint8_t* s) {
                       slot.SetLineCount(2);
                       WritePageSummary(s, slot);
                     },
                     two});
  }
  cases.push_back({"no window", [](uint8_t* s) { WritePageSummary(s, WindowSlot()); }, summary_bytes({})});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> out(ScnSaveBlock::kSummarySize, 0xEE);
    c.write(out.data());
    EXPECT_EQ(out, c.expected);
  }
}

// 800 / 160 and 600 / 120 are both 5: each thumbnail pixel is the rounded mean of a 5 x 5
// box, and rows keep the picture's bottom-up order.
TEST(ScnSaveBlock, ThumbnailIsTheBoxMeanOfTheScreenBottomRowFirst) {
  constexpr int W = 800, H = 600, TW = 160, TH = 120;
  for (int bpp : {3, 4}) {
    SCOPED_TRACE(bpp);
    const int stride = (W * bpp + 3) & ~3;
    std::vector<uint8_t> screen(size_t(stride) * H);
    // Top-down (x, y): a white top row, the rest a pattern.
    auto value = [](int x, int y, int k) { return y == 0 ? 255 : (x * (3 + k) + y * (5 + 2 * k)) % 200; };
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        for (int k = 0; k < 3; ++k) screen[size_t(H - 1 - y) * stride + size_t(x) * bpp + k] = uint8_t(value(x, y, k));
    std::vector<uint8_t> thumb(size_t(TW) * TH * 3, 0xEE);
    ReduceToThumbnail(screen.data(), W, H, stride, bpp, thumb.data(), TW, TH);

    int wrong = 0;
    for (int ty = 0; ty < TH; ++ty)
      for (int tx = 0; tx < TW; ++tx)
        for (int k = 0; k < 3; ++k) {
          int sum = 0;
          for (int y = ty * 5; y < ty * 5 + 5; ++y)
            for (int x = tx * 5; x < tx * 5 + 5; ++x) sum += value(x, y, k);
          const int mean = (sum * 2 + 25) / 50;  // rounded to the nearest
          // The top row of the thumbnail is the last one stored.
          wrong += thumb[size_t(TH - 1 - ty) * TW * 3 + size_t(tx) * 3 + k] != mean;
        }
    EXPECT_EQ(wrong, 0);

    // A black picture with a white top row: a fifth of the white lands in the last stored
    // row, and nowhere else.
    std::fill(screen.begin(), screen.end(), 0);
    std::memset(screen.data() + size_t(H - 1) * stride, 255, size_t(W) * bpp);
    ReduceToThumbnail(screen.data(), W, H, stride, bpp, thumb.data(), TW, TH);
    std::vector<uint8_t> expected(thumb.size(), 0);
    std::fill(expected.end() - TW * 3, expected.end(), 51);
    EXPECT_EQ(thumb, expected);
  }
}

// Sizes that do not divide: each pixel weighs by the part of it that the output pixel covers.
TEST(ScnSaveBlock, ThumbnailOfOtherSizesWeighsPartlyCoveredPixels) {
  // One row of three pixels (0, 90, 180) into two: (2 * 0 + 90) / 3 and (90 + 2 * 180) / 3.
  const uint8_t row[12] = {0, 0, 0, 90, 90, 90, 180, 180, 180};
  uint8_t out[6] = {};
  ReduceToThumbnail(row, 3, 1, 12, 3, out, 2, 1);
  EXPECT_EQ(out[0], 30);
  EXPECT_EQ(out[3], 150);
  // One pixel into two: both take its value.
  const uint8_t one[4] = {7, 8, 9};
  ReduceToThumbnail(one, 1, 1, 4, 3, out, 2, 1);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t>{7, 8, 9, 7, 8, 9}));
  // A picture of another depth gives a black thumbnail.
  ReduceToThumbnail(one, 1, 1, 4, 1, out, 2, 1);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 6), std::vector<uint8_t>(6, 0));
}

TEST(ScnSaveBlock, SizesOfABuiltAndOfAReadBlock) {
  // The records take 115116 + 132 n bytes with n pending calls (n + 1 file records); a save
  // writes 132 more.
  EXPECT_EQ(ScnSaveBlock::ReadSize(57600, 1), 115116u);
  EXPECT_EQ(ScnSaveBlock::ReadSize(57600, 3), 115116u + 264u);
  EXPECT_EQ(ScnSaveBlock::BuildSize(57600, 1), 115248u);
  EXPECT_EQ(ScnSaveBlock::BuildSize(57600, 3) - ScnSaveBlock::BuildSize(57600, 1), 264u);
}

TEST(ScnSaveBlock, WaitStatesWithoutTheirDataResumeRunning) {
  const struct {
    int32_t saved, resumed;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 1}, {4, 1}, {6, 6}, {7, 7}, {10, 10}, {11, 11}, {12, 12},
               {13, 1}, {14, 1}, {15, 15}, {16, 1}, {17, 1}, {18, 18}, {99, 99}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.saved);
    EXPECT_EQ(ResumableWaitState(c.saved), c.resumed);
  }
}
