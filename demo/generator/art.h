#pragma once
// The sample game's pictures, each drawn by code: backgrounds and event pictures for the
// image pack, the message window, the face, name plates, buttons and panels of the menus.
#include <string>

#include "demo/generator/canvas.h"

namespace demo {

// Full-screen scenes (800 × 600).
Canvas title_picture();
Canvas street_picture();
Canvas night_picture();
// The event picture of the town scene; the variant is the same scene at dusk.
Canvas event_picture(bool variant);
// The standing picture of ミナ, drawn at its own position (standing_position) by layer 1.
Canvas standing_picture();
constexpr int kStandingX = 420, kStandingY = 150;
// An 8-bit rule picture: a diagonal sweep from the top left (0) to the bottom right (255).
Canvas rule_picture();

// The framed message window, 800 × 150.
Canvas window_picture();
// The face of ミナ (kFace's size).
Canvas face_picture();
// A name plate of kPlate's size: a coloured panel with the name.
Canvas plate_picture(const std::string& name, const uint8_t colour[3]);

// Buttons of the menus: the same label in each look.
enum class ButtonLook { kNormal, kFocused, kChecked, kDisabled };
struct ButtonTheme {
  Rgba normal = rgb(40, 48, 96, 235);
  Rgba focused = rgb(90, 110, 200, 245);
  Rgba checked = rgb(230, 170, 60, 250);
  Rgba disabled = rgb(70, 70, 80, 200);
  Rgba edge = rgb(220, 230, 255);
  int text_height = 18;
  int radius = 6;
};
Canvas button_picture(int w, int h, const std::string& label, ButtonLook look, const ButtonTheme& theme = {});
// A translucent panel with a frame and a heading, for menus and dialogs.
Canvas panel_picture(int w, int h, const std::string& heading, Rgba body = rgb(16, 20, 48, 225));

}  // namespace demo
