#pragma once
// The sample game's sprite files ("BAL0").
#include <cstdint>
#include <vector>

namespace demo {

// "cursor.bal": the click cursor ("クリック") and the page cursor ("ページ送り") of the message
// window, 8-bit cells with a transparent index 0.
std::vector<uint8_t> cursor_sprites();
// "sparkle.bal": the animation "twinkle", a star that grows and fades in the sky of the town
// scene and then stops, so that a scenario can wait for it.
std::vector<uint8_t> sparkle_sprites();
constexpr int kSparkleX = 160, kSparkleY = 120;  // the star's centre on the screen

}  // namespace demo
