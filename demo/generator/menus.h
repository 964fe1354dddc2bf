#pragma once
// The sample game's image sets ("MBF0"): the shell's menus and screens with the item names
// and orders that the shell reads, the scenario's title menu and choice buttons, the name
// plates and the parts set.
#include <cstdint>
#include <string>
#include <vector>

namespace demo {

using Bytes = std::vector<uint8_t>;

// The scenario's own sets.
Bytes title_menu();                          // "タイトル.mbf": the title picture, START and END
Bytes choice_set(const std::string& label);  // a choice button: unit 0 focused, unit 1 normal
Bytes name_plates();                         // "NAMES.mbf": the area, "クリア", one plate per speaker
Bytes items_set();                           // "ITEMS.mbf": the parts of the town scene

// The shell's sets.
Bytes system_menu();                         // "SysMenu.mbf": six items
Bytes window_menu();                         // "WinMenu.mbf": eight items
Bytes dialog_set(const std::string& question);  // the title and exit dialogs: item 0 confirms
Bytes config_menu();                         // "コンフィグ.mbf"
Bytes scroll_bar();                          // "VscrBar.mbf": down, up, the vertical slider

// The extras screens.
Bytes gallery_frame();                       // "鑑賞_menu.mbf": tabs, pages, return, the placeholder
Bytes cg_page();                             // "CG_P1.mbf"
Bytes music_frame();                         // "BGM鑑賞.mbf"
Bytes music_page();                          // "BGM選択.mbf"
Bytes scene_page();                          // "回想P1.mbf"

}  // namespace demo
