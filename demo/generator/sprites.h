#pragma once
// The sample game's sprite files ("BAL0") and its TX0 movie.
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
// "stars.tx0": stars coming out one after another over the night sky, a strip of
// kStarsHeight rows at the top of the screen, transparent but for the stars, so that each
// frame adds to the last. No star comes near the moon at (kMoonX, kMoonY).
std::vector<uint8_t> star_movie();
constexpr int kStarsHeight = 240, kMoonX = 620, kMoonY = 120;

}  // namespace demo
