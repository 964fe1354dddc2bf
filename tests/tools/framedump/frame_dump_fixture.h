#pragma once
// What the frame dump's tests share: a game directory's scenario archive assembled from
// source text, and the pixel checks of the dumped pictures.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tools/formats/png_reader.h"
#include "tools/scnasm/scn_asm.h"

namespace frame_dump_test {

// Assembles source into the scenario archive `name` of dir: the assembler's error, "" when
// the archive was written.
inline std::string write_scenario(const testing_support::TempDir& dir, const char* source,
                                  const std::string& name = "game.scb") {
  std::vector<uint8_t> scb;
  std::string error;
  if (!tools::AssembleScenarioArchive(source, scb, error)) return error.empty() ? "no archive" : error;
  dir.Write(name, scb);
  return "";
}

// Scenario sources in u8 literals (plain literals are CP932 here).
inline std::string write_scenario(const testing_support::TempDir& dir, const char8_t* source,
                                  const std::string& name = "game.scb") {
  return write_scenario(dir, reinterpret_cast<const char*>(source), name);
}

// Whether pixel (x, y) has the colour of the B, G, R bytes.
inline bool is_bgr(const tools::RgbPicture& p, int x, int y, const uint8_t* bgr) {
  const uint8_t* rgb = p.At(x, y);
  return rgb[0] == bgr[2] && rgb[1] == bgr[1] && rgb[2] == bgr[0];
}

// Bright pixels of one text line of the framed message window (28 pixels a line from y 476).
inline int bright_in_window_line(const tools::RgbPicture& p, int line) {
  int n = 0;
  for (int y = 476 + 28 * line; y < 476 + 28 * (line + 1); ++y)
    for (int x = 0; x < 800; ++x) n += p.At(x, y)[1] > 160;
  return n;
}

}  // namespace frame_dump_test
