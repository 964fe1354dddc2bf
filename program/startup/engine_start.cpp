/*
 * Assembles the drawing and scenario side of the game from the settings record. The compositor
 * comes first, because the player is attached to it and the fonts, layouts, glyph switches and
 * cursor are all set on it. The player owns the three archive readers, and the data reader then
 * supplies the window images and the cursor. Settings flow from the record into the engine, except
 * that a failed glyph probe is written back.
 */
#include "program/startup/engine_start.h"

#include <algorithm>

#include "engine/presentation/archive/arc_load.h"
#include "engine/presentation/compositor/dib_box.h"
#include "engine/scenario/scn_play.h"

namespace {
constexpr int32_t kScreenWidth = 800, kScreenHeight = 600;
constexpr int32_t kBoxFontHeight = -28;
constexpr int32_t kGlyphCacheCapacity = 1024;
const char kDefaultFace[] = "ＭＳ ゴシック";
// CopyTablesToPlayer counts by the record's sizes, so a player array of another size would be
// overrun or left partly filled; a mismatch stops the build here.
static_assert(TScnPlay::kSpareTableBytes == tagSYSFILE::kSpareTableSize);
static_assert(TScnPlay::kSeenEntries == tagSYSFILE::kSeenSize);
static_assert(TScnPlay::kReadTextBytes == tagSYSFILE::kReadTextSize);
}  // namespace

// The values are positional: the first row reads as height 24, x 12, y 26, 25 columns by 4 rows,
// spacings 1 and 4, alignment 0, colours 14 and 8, then image x 0 and y 450.
const TextLayoutRow kTextLayouts[3] = {
    {"イベント", 24, 12, 26, 25, 4, 1, 4, 0, 14, 8, "MainWin.bmp", 0, 450, "ＭＳ ゴシック"},
    {"ノベル", 24, 55, 41, 25, 20, 4, 2, 0, 14, 8, nullptr, 0, 0, "ＭＳ 明朝"},
    {"History", 24, 80, 48, 25, 20, 1, 2, 0, 0, 8, nullptr, 0, 0, "ＭＳ 明朝"},
};

std::vector<std::string> DefaultFontList() { return {"ＭＳ ゴシック", "ＭＳ 明朝"}; }

std::unique_ptr<TDIBBox> CreateCompositor() {
  auto box = std::make_unique<TDIBBox>();
  box->CreateScreen(kScreenWidth, kScreenHeight);
  box->SetUseMMX(true);
  return box;
}

std::unique_ptr<TScnPlay> CreatePlayer(TDIBBox& box, const tagSYSFILE& sys) {
  auto player = std::make_unique<TScnPlay>();
  player->AttachScreen(&box);
  player->SetTextSpeed(sys.TextSpeed());
  // The record stores one speed, so both of the player's speeds start equal.
  player->SetAutoTextSpeed(sys.TextSpeed());
  player->SetAutoWait(sys.AutoWait());
  player->SetSpareWait(sys.SpareWait());
  player->SetEffectLevel(sys.EffectsOff());
  return player;
}

ArchivesOpened OpenArchives(TScnPlay& player, const std::string& scenario_path, const std::string& image_path,
                            const std::string& data_path) {
  ArchivesOpened opened;
  player.ScbArchive = std::make_unique<TArcLoad>();
  opened.scenario = player.ScbArchive->Open(scenario_path);
  // Runs whatever Open returned, and before the image and data readers exist, so it can count on
  // the scenario reader alone.
  player.LoadVariableTables();
  player.ImageArchive = std::make_unique<TArcLoad>();
  opened.image = player.ImageArchive->Open(image_path);
  player.DataArchive = std::make_unique<TArcLoad>();
  opened.data = player.DataArchive->Open(data_path);
  return opened;
}

int32_t ChooseFont(const tagSYSFILE& sys, std::vector<std::string>& font_list, std::string& font_name) {
  font_name = sys.FontFace();
  // After Reset the stored face is empty, which DefaultFontList does not hold, so that list yields
  // the default face at index 0.
  auto it = std::find(font_list.begin(), font_list.end(), font_name);
  if (it == font_list.end()) {
    font_name = kDefaultFace;
    it = std::find(font_list.begin(), font_list.end(), font_name);
    // insert returns an iterator into the list as it stands after any reallocation, so the index
    // below stays valid: a list of two other faces gives 2.
    if (it == font_list.end()) it = font_list.insert(font_list.end(), font_name);
  }
  return int32_t(it - font_list.begin());
}

void SetupBoxFont(TDIBBox& box, const std::string& face) {
  box.BoxFont->Name = face;
  box.BoxFont->Height = kBoxFontHeight;
  box.SetFontCache(kGlyphCacheCapacity);
}

namespace {
TDIBUnit* window_image(TDIBBox& box, TArcLoad& data, const std::string& name, bool quiet) {
  if (TDIBUnit* unit = box.FindImageUnit(name)) return unit;
  std::string path = "DATA\\" + name;
  // With quiet set, OpenFile is called only for an entry the index holds; otherwise it is called
  // at once. Either way a failure falls through to the loose file.
  if ((!quiet || data.FindIndex(path) >= 0) && data.OpenFile(path)) {
    TDIBUnit* unit = box.LoadImageUnit(data.Handle, name);
    data.DetachHandle();
    return unit;
  }
  return box.LoadImageUnitFile(path);
}
}  // namespace

void CreateTextLayouts(TDIBBox& box, TArcLoad& data, bool quiet) {
  for (const TextLayoutRow& row : kTextLayouts) {
    tagTXTLAYOUT* l = box.NewTextLayout();
    l->Name = row.name;
    l->Font->Name = row.face;
    l->Font->Height = -row.height;
    l->X = row.x;
    l->Y = row.y;
    l->Columns = row.columns;
    l->Rows = row.rows;
    l->CharSpacing = row.char_spacing;
    l->LineSpacing = row.line_spacing;
    l->Alignment = row.alignment;
    l->ShadowColor = row.shadow_colour;
    l->OutlineColor = row.edge_colour;
    // A row without an image leaves the layout's image fields as NewTextLayout made them.
    if (row.window_image) {
      l->WindowImage = window_image(box, data, row.window_image, quiet);
      l->ImageX = row.image_x;
      l->ImageY = row.image_y;
    }
    box.UpdateLayoutRect(l);
    if (l->Name != "設定") box.AttachFontCache(l, kGlyphCacheCapacity);
  }
}

void ApplyGlyphSettings(TDIBBox& box, tagSYSFILE& sys) {
  // The probe comes before the switches are read, so a failure turns outlines off in this same
  // call. A success does not clear an earlier 1.
  if (!box.ProbeGlyphOutline()) sys.SetNoGlyphOutline(1);
  box.GlyphOutlines = sys.NoGlyphOutline() == 0;
  box.TwoColourGlyphs = sys.TwoColourGlyphs() != 0;
  box.GlyphShadow = sys.TextShadow() != 0;
}

void CopyTablesToPlayer(const tagSYSFILE& sys, TScnPlay& player) {
  std::copy_n(sys.SpareTable(), tagSYSFILE::kSpareTableSize, player.SpareTable);
  std::copy_n(sys.CGSeen(), tagSYSFILE::kSeenSize, player.CGSeen);
  std::copy_n(sys.ScenarioSeen(), tagSYSFILE::kSeenSize, player.ScenarioSeen);
  std::copy_n(sys.ReadText(), tagSYSFILE::kReadTextSize, player.ReadText);
}

bool LoadCursorSprite(TDIBBox& box, TArcLoad& data) {
  const std::string path = "data\\cursor.bal";
  // The index lookup keeps a missing entry away from OpenFile; an indexed entry that fails to open
  // also gives false.
  if (data.FindIndex(path) < 0 || !data.OpenFile(path)) return false;
  box.LoadBal(data.Handle, "CURSOR");
  data.DetachHandle();
  return true;
}
