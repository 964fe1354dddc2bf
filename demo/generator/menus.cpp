/*
 * Draws the image sets of the menus and screens. Each function fills its own MbfWriter with named
 * pictures and returns the finished bytes; they have only the layout constants and a few drawing
 * helpers in common. Most buttons go through add_item, which draws one unit per look at the same
 * place. The order of the calls is part of the result, since the header fixes which unit or item
 * comes first in several sets.
 */
#include "demo/generator/menus.h"

#include <cstdio>

#include "demo/generator/art.h"
#include "demo/generator/sample_look.h"
#include "tools/formats/mbf_writer.h"

namespace demo {

namespace {

using tools::MbfWriter;

// Which looks an item gets besides its normal and focused images.
enum ItemLooks : unsigned { kPlain = 0, kCheckable = 1, kDisablable = 2 };

// A button item: units N_, F_ and, as asked, S_ (checked) and D_ (disabled), all 32-bit and
// placed at the item's box.
void add_item(MbfWriter& w, const std::string& name, const std::string& label, const Box& at, unsigned looks = kPlain,
              const ButtonTheme& theme = {}) {
  // Each look has the same size and position, so changing looks does not move the button. "SAVE"
  // with kDisablable gives N_SAVE, F_SAVE and D_SAVE.
  auto unit = [&](const char* prefix, ButtonLook look) {
    w.Add(prefix + name, button_picture(at.w, at.h, label, look, theme).Record32(true, int16_t(at.x), int16_t(at.y)));
  };
  unit("N_", ButtonLook::kNormal);
  unit("F_", ButtonLook::kFocused);
  // The looks are bits, so window_menu can ask for both and gets four units per item in the order
  // N, F, S, D.
  if (looks & kCheckable) unit("S_", ButtonLook::kChecked);
  if (looks & kDisablable) unit("D_", ButtonLook::kDisabled);
}

// A full-screen backdrop with a heading, for screens that replace the picture.
Canvas backdrop(const std::string& heading) {
  Canvas c(kScreenW, kScreenH);
  c.VerticalGradient(0, 0, kScreenW, kScreenH, rgb(20, 26, 60), rgb(60, 40, 90));
  if (!heading.empty()) {
    TextStyle s;
    s.height = 28;
    s.outline = rgb(10, 10, 40);
    c.Text(40, 20, heading, s);
  }
  return c;
}

// Each result pixel is the average of a factor × factor square: 800 × 600 by 4 gives 200 × 150,
// each pixel from 16. Rows and columns left over at the bottom and right are ignored, and so is
// the alpha: the result is opaque. factor must be at least 1.
Canvas shrink(const Canvas& c, int factor) {
  Canvas out(c.Width() / factor, c.Height() / factor);
  for (int y = 0; y < out.Height(); ++y)
    for (int x = 0; x < out.Width(); ++x) {
      unsigned r = 0, g = 0, b = 0;
      for (int dy = 0; dy < factor; ++dy)
        for (int dx = 0; dx < factor; ++dx) {
          const Rgba p = c.At(x * factor + dx, y * factor + dy);
          r += p.r, g += p.g, b += p.b;
        }
      const unsigned n = unsigned(factor * factor);
      out.Set(x, y, rgb(uint8_t(r / n), uint8_t(g / n), uint8_t(b / n)));
    }
  return out;
}

// Zero-padded to two digits, so 7 gives "07"; the callers here stay within 0 to 9.
std::string number2(int n) {
  char s[8];
  std::snprintf(s, sizeof s, "%02d", n);
  return s;
}

}  // namespace

Bytes title_menu() {
  MbfWriter w;
  w.Base(title_picture().Record24(true), "title");
  ButtonTheme theme;
  theme.normal = rgb(30, 20, 60, 170);
  theme.focused = rgb(230, 140, 90, 230);
  theme.text_height = 24;
  theme.radius = 12;
  add_item(w, "START", "はじめる", kTitleStart, kPlain, theme);
  add_item(w, "END", "おわる", kTitleEnd, kPlain, theme);
  return w.Build();
}

Bytes choice_set(const std::string& label) {
  ButtonTheme theme;
  theme.normal = rgb(250, 250, 255, 220);
  theme.focused = rgb(250, 200, 120, 240);
  theme.edge = rgb(120, 90, 160);
  theme.text_height = 24;
  theme.radius = 14;
  // Drawn at the button's place by the scenario, so the units sit at (0, 0).
  auto look = [&](ButtonLook l) {
    // The button is drawn without a label and the text laid over it, so that the text can have its
    // own dark colour.
    Canvas c = button_picture(kChoiceLeft.w, kChoiceLeft.h, "", l, theme);
    TextStyle s;
    s.height = 24;
    s.colour = rgb(60, 40, 90);
    c.TextCentred(kChoiceLeft.w / 2, (kChoiceLeft.h - 24) / 2, label, s);
    return c.Record32(true);
  };
  MbfWriter w;
  // Focused goes first here, the reverse of add_item, because the header promises it as unit 0.
  w.Add("F_choice", look(ButtonLook::kFocused));
  w.Add("N_choice", look(ButtonLook::kNormal));
  return w.Build();
}

Bytes name_plates() {
  MbfWriter w;
  Canvas area(kPlate.w, kPlate.h, rgb(0, 0, 0, 255));
  w.Add("枠", area.Record32(true, int16_t(kPlate.x), int16_t(kPlate.y)));
  // The empty plate shows the picture under it.
  Canvas clear(kPlate.w, kPlate.h, rgb(0, 0, 0, 0));
  w.Add("クリア", clear.Record32(true, int16_t(kPlate.x), int16_t(kPlate.y)));
  w.Add("ミナ", plate_picture("ミナ", kPlateMina).Record32(true, int16_t(kPlate.x), int16_t(kPlate.y)));
  w.Add("レン", plate_picture("レン", kPlateRen).Record32(true, int16_t(kPlate.x), int16_t(kPlate.y)));
  return w.Build();
}

Bytes items_set() {
  Canvas letter(90, 60);
  letter.RoundRect(0, 0, 90, 60, 4, rgb(250, 246, 230));
  letter.RoundRectFrame(0, 0, 90, 60, 4, 2, rgb(170, 150, 120));
  // A V-shaped band for the flap: down from the left corner to the middle and up to the right,
  // then back 6 pixels lower. The seal is drawn after it to cover the tip.
  letter.Polygon({{2, 2}, {45, 36}, {88, 2}, {88, 8}, {45, 42}, {2, 8}}, rgb(200, 180, 150));
  letter.Disc(45, 38, 7, rgb(200, 40, 50));
  MbfWriter w;
  w.Add("letter", letter.Record32(true, 360, 372));
  return w.Build();
}

Bytes system_menu() {
  const Box panel = kSystemPanel;
  MbfWriter w;
  w.Base(panel_picture(panel.w, panel.h, "システム").Record32(true, int16_t(panel.x), int16_t(panel.y)), "panel");
  const char* items[][2] = {{"SAVE", "セーブ"},     {"LOAD", "ロード"}, {"CONFIG", "設定"},
                            {"TITLE", "タイトルへ"}, {"EXIT", "終了"},   {"RETURN", "戻る"}};
  // The index picks both the name and the box, so the list must keep the order of SystemItem.
  // CONFIG, item 2, lies at y 120 + 60 + 2 × 46 = 272.
  for (int i = 0; i < 6; ++i) add_item(w, items[i][0], items[i][1], system_item(i), kDisablable);
  return w.Build();
}

Bytes window_menu() {
  // A row along the top of the message window, right of the name plate.
  const char* items[][2] = {{"QSAVE", "Qセーブ"}, {"QLOAD", "Qロード"}, {"LOG", "履歴"},   {"SKIP", "スキップ"},
                            {"AUTO", "オート"},   {"VOICE", "音声"},    {"AUTOOFF", "停止"}, {"SYSTEM", "メニュー"}};
  ButtonTheme theme;
  theme.text_height = 12;
  theme.radius = 4;
  MbfWriter w;
  // Tied to BarButton in the same way. The last item, 7, starts at x 348 + 7 × 56 = 740 and ends
  // at 792, just inside the screen.
  for (int i = 0; i < 8; ++i) add_item(w, items[i][0], items[i][1], bar_button(i), kCheckable | kDisablable, theme);
  return w.Build();
}

Bytes dialog_set(const std::string& question) {
  const Box panel = kDialogPanel;
  MbfWriter w;
  w.Base(panel_picture(panel.w, panel.h, question).Record32(true, int16_t(panel.x), int16_t(panel.y)), "panel");
  // YES goes in before NO, as item 0 has to be the one that confirms.
  add_item(w, "YES", "はい", kDialogYes);
  add_item(w, "NO", "いいえ", kDialogNo);
  return w.Build();
}

Bytes config_menu() {
  struct Row {
    const char* heading;
    std::vector<std::pair<std::string, std::string>> buttons;  // item name, label
    int width;
    // Each setting shows which of its buttons is the current one; the font and leave
    // buttons are plain, never checked.
    unsigned looks = kCheckable;
  };
  auto numbered = [](const std::string& prefix) {
    std::vector<std::pair<std::string, std::string>> b;
    // "AUTO_" gives AUTO_00 to AUTO_09, labelled 0 to 9.
    for (int i = 0; i < 10; ++i) b.push_back({prefix + number2(i), std::to_string(i)});
    return b;
  };
  const std::vector<Row> rows = {
      {"既読スキップ", {{"RSKIP", "既読のみ"}, {"ASKIP", "すべて"}}, 96},
      {"文字の速さ", {{"MSG_Q", "瞬間"}, {"MSG_F", "速い"}, {"MSG_N", "普通"}, {"MSG_S", "遅い"}}, 96},
      {"オート待ち", numbered("AUTO_"), 44},
      {"書体", {{"FONT_P", "前へ"}, {"FONT_N", "次へ"}}, 96, kPlain},
      {"音楽", {{"BGM_ON", "入"}, {"BGM_OFF", "切"}}, 96},
      {"音楽の音量", numbered("BGM_"), 44},
      {"効果音", {{"SE_ON", "入"}, {"SE_OFF", "切"}}, 96},
      {"効果音の音量", numbered("SE_"), 44},
      {"音声", {{"VOICE_ON", "入"}, {"VOICE_OFF", "切"}}, 96},
      {"音声の音量", numbered("VOICE_"), 44},
      {"画面効果", {{"EFF_N", "あり"}, {"EFF_F", "なし"}}, 96},
      {"カーソル", {{"CUR_N", "標準"}, {"CUR_S", "ゲーム"}}, 96},
      {"画面", {{"SCREEN", "全画面"}, {"WINDOW", "ウィンドウ"}}, 112},
      {"", {{"RETURN", "戻る"}, {"TITLE", "タイトルへ"}}, 112, kPlain},
  };
  Canvas base = backdrop("");
  TextStyle label;
  label.height = 20;
  label.outline = rgb(10, 10, 40);
  // Headings belong to the base picture, so they are drawn before it is stored. Starting 6 pixels
  // below the button's top, 20-pixel text sits in the middle of the 32-pixel button.
  for (size_t r = 0; r < rows.size(); ++r) base.Text(30, 26 + 40 * int(r), rows[r].heading, label);
  MbfWriter w;
  w.Base(base.Record24(true), "config");
  for (size_t r = 0; r < rows.size(); ++r) {
    const Row& row = rows[r];
    for (size_t i = 0; i < row.buttons.size(); ++i) {
      // Button 9 of a 44-pixel row starts at x 220 + 9 × 48 = 652 and ends at 696; the last row,
      // 13, ends at y 572. Further rows or wider buttons have little room left.
      const Box at{220 + int(i) * (row.width + 4), 20 + 40 * int(r), row.width, 32};
      add_item(w, row.buttons[i].first, row.buttons[i].second, at, row.looks);
    }
  }
  return w.Build();
}

Bytes scroll_bar() {
  // Inside the right margin that the history view keeps free beside its text.
  constexpr int x = 709, w = 26;
  ButtonTheme theme;
  theme.text_height = 14;
  theme.radius = 5;
  MbfWriter w_set;
  add_item(w_set, "DOWN", "▼", Box{x, 562, w, 26}, kPlain, theme);
  add_item(w_set, "UP", "▲", Box{x, 12, w, 26}, kPlain, theme);
  // The knob's track runs from its normal image (top) to its checked image (bottom).
  w_set.Add("NV_KNOB", button_picture(w, 44, "", ButtonLook::kNormal, theme).Record32(true, x, 42));
  // The knob is 44 high, so it moves from y 42, 4 pixels under UP, to a bottom edge of 558, 4
  // pixels above DOWN.
  w_set.Add("SV_KNOB", button_picture(w, 44, "", ButtonLook::kFocused, theme).Record32(true, x, 514));
  return w_set.Build();
}

Bytes gallery_frame() {
  // No base: the page menus under it carry the screen's backdrop.
  MbfWriter w;
  const char* tabs[][2] = {{"CG", "CG"}, {"BGM", "音楽"}, {"EVENT", "回想"}};
  for (int i = 0; i < 3; ++i) add_item(w, tabs[i][0], tabs[i][1], Box{300 + 130 * i, 16, 120, 36}, kCheckable);
  for (int i = 1; i <= 2; ++i) add_item(w, "page" + number2(i), std::to_string(i), Box{40 + 50 * (i - 1), 548, 44, 36}, kCheckable);
  add_item(w, "return", "戻る", Box{660, 548, 110, 36});
  // As large as the screen reduced by 4, the factor cg_page uses for its thumbnail.
  Canvas lock(200, 150, rgb(40, 40, 60, 240));
  TextStyle s;
  s.height = 20;
  s.colour = rgb(160, 160, 180);
  lock.TextCentred(100, 64, "？", s);
  w.Add("P_lock", lock.Record32(true));
  return w.Build();
}

Bytes cg_page() {
  MbfWriter w;
  w.Base(backdrop("CG").Record24(true), "page");
  // One entry: the event picture and its dusk variant ("EV\ev01" and "EV\ev01b").
  const Canvas thumb = shrink(event_picture(false), 4);
  Canvas focused = thumb;
  focused.RoundRectFrame(0, 0, thumb.Width(), thumb.Height(), 2, 4, rgb(250, 220, 120));
  w.Add("N_ev01,b", thumb.Record24(true, 60, 130));
  w.Add("F_ev01,b", focused.Record24(true, 60, 130));
  return w.Build();
}

Bytes music_frame() {
  MbfWriter w;
  const char* items[][2] = {{"CG", "CG"}, {"EVENT", "回想"}, {"play", "再生"}, {"stop", "停止"}, {"return", "戻る"}};
  // CG and EVENT keep the boxes they have in gallery_frame, so these tabs do not jump between the
  // screens. The boxes pair up with the items by index.
  const Box at[] = {{300, 16, 120, 36}, {560, 16, 120, 36}, {40, 548, 110, 36}, {160, 548, 110, 36}, {660, 548, 110, 36}};
  for (int i = 0; i < 5; ++i) add_item(w, items[i][0], items[i][1], at[i], kCheckable);
  return w.Build();
}

Bytes music_page() {
  MbfWriter w;
  w.Base(backdrop("音楽").Record24(true), "page");
  // The same titles in the same order as the tracks that music_container adds.
  const char* titles[] = {"見本の町", "朝の通り", "夜の広場"};
  for (int i = 0; i < 3; ++i)
    add_item(w, "m" + number2(i + 1), titles[i], Box{100, 120 + 56 * i, 600, 44}, kCheckable);
  return w.Build();
}

Bytes scene_page() {
  MbfWriter w;
  // No heading here, as the first entry begins at y 8 and would lie over it.
  w.Base(backdrop("").Record24(true), "page");
  // The list's placeholders lie at fixed places of the page; the entries are drawn there.
  add_item(w, "S_town", "町の朝", Box{66, 8, 280, 60});
  add_item(w, "S_night", "夜の広場", Box{459, 82, 280, 60});
  return w.Build();
}

}  // namespace demo
