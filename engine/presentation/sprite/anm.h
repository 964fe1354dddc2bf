#pragma once
// TAnm: the animation table of a sprite file: named patterns (cells placed around a point)
// and named animations (frame programs), read from the file's "ANM" section.
#include <cstdint>
#include <string>
#include <vector>

// A frame is eight 16-bit values; the player uses the first three.
struct TAnmFrame {
  uint16_t Command = 0;
  uint16_t Argument = 0;
  uint16_t Wait = 0;
  uint16_t Extra[5] = {};
};

struct TAnmCell {
  uint16_t Bitmap = 0;  // index into the sprite file's bitmap table
  int16_t Unused = 0;
  int16_t X = 0;  // offset from where the pattern is placed
  int16_t Y = 0;
};

struct TAnmAnimation {
  std::string Name;
  std::vector<TAnmFrame> Frames;
};

struct TAnmPattern {
  std::string Name;
  std::vector<TAnmCell> Cells;
};

class TAnm {
 public:
  // Section header and record sizes.
  static constexpr size_t kHeaderSize = 12;
  static constexpr size_t kHdrVersion = 3, kHdrAnimationCount = 6, kHdrPatternCount = 10;
  static constexpr size_t kPatternHeaderSize = 32, kOldPatternHeaderSize = 16;
  static constexpr size_t kAnimationHeaderSize = 32;
  static constexpr size_t kRecCount = 2, kRecName = 4;
  static constexpr size_t kCellSize = 8;
  static constexpr size_t kFrameSize = 16;

  // One default animation ("Untitled0": a stop frame of wait 1) and one empty pattern ("0").
  TAnm();

  int32_t Version = 0;
  std::vector<TAnmAnimation> Animations;
  std::vector<TAnmPattern> Patterns;

  // Reads an "ANM" section at the handle's position. False, with the table unchanged, for a
  // wrong magic or a section that ends early; the handle is never closed here (the sprite
  // file that owns the section closes it once).
  bool LoadFromHandle(int& handle);

  const TAnmFrame* GetFrame(int32_t animation, int32_t step) const;
  const TAnmCell* GetCell(int32_t pattern, int32_t index) const;
  int32_t GetFrameCount(int32_t animation) const;
  int32_t GetCellCount(int32_t pattern) const;
  const char* GetAnimationName(int32_t index) const;
  const char* GetPatternName(int32_t index) const;
  int32_t GetAnimationCount() const { return int32_t(Animations.size()); }
  int32_t GetPatternCount() const { return int32_t(Patterns.size()); }
};
