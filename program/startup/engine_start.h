#pragma once
// The engine as the game's start-up builds it, without a window and without sound: the
// compositor, the scenario player with its settings, the three archives, the fonts and the
// text layouts, the glyph switches, the persistent tables and the cursor sprite. The game's
// main window runs these steps in its creation order, with its own steps between them;
// the frame dump runs the same steps to see what the game draws.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "program/startup/sys_file.h"

class TArcLoad;
class TDIBBox;
class TScnPlay;

// One message layout of the game.
struct TextLayoutRow {
  const char* name;
  int32_t height;  // pixels; the layout font's height is its negative
  int32_t x, y, columns, rows, char_spacing, line_spacing, alignment;
  int16_t shadow_colour, edge_colour;  // indexes of the compositor's colour table
  const char* window_image;            // null: a frameless layout
  int32_t image_x, image_y;
  const char* face;
};
extern const TextLayoutRow kTextLayouts[3];

// The font faces offered for the text, in order.
std::vector<std::string> DefaultFontList();

// The compositor with its 800 x 600 screen and the fast blends switched on.
std::unique_ptr<TDIBBox> CreateCompositor();
// The player attached to the compositor, with the settings' speeds, waits and effect level.
// No hook is set.
std::unique_ptr<TScnPlay> CreatePlayer(TDIBBox& box, const tagSYSFILE& sys);

// The scenario archive (then the player's variable tables), the image pack and the data
// archive, each a new reader handed to the player and opened at its program path.
struct ArchivesOpened {
  bool scenario = false, image = false, data = false;
};
ArchivesOpened OpenArchives(TScnPlay& player, const std::string& scenario_path, const std::string& image_path,
                            const std::string& data_path);

// The settings' face when the list offers it, else "ＭＳ ゴシック" (added to the list when
// missing); font_name gets the face, and the result is its index in the list.
int32_t ChooseFont(const tagSYSFILE& sys, std::vector<std::string>& font_list, std::string& font_name);
// The compositor's box font at 28 pixels with its glyph cache.
void SetupBoxFont(TDIBBox& box, const std::string& face);
// The layouts of kTextLayouts in order, with their window images: a registered image
// unit, else the data archive's "DATA\" entry, else a loose file. quiet looks the entry up
// without the archive reader's message box.
void CreateTextLayouts(TDIBBox& box, TArcLoad& data, bool quiet);
// The glyph-outline probe (a failure is kept in the settings for good) and the compositor's
// glyph switches from the settings.
void ApplyGlyphSettings(TDIBBox& box, tagSYSFILE& sys);
// The persistent tables from the settings into the player.
void CopyTablesToPlayer(const tagSYSFILE& sys, TScnPlay& player);
// The sprite file "data\cursor.bal" of the data archive into the compositor as "CURSOR";
// false, without a message, when the archive lacks it.
bool LoadCursorSprite(TDIBBox& box, TArcLoad& data);
