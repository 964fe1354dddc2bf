/*
 * Reads an "ANM" section into pattern and animation lists and serves bounds-checked lookups in
 * them. LoadFromHandle takes the header, then the pattern records, then the animation records, in
 * the order they lie in the section, and replaces the lists only after the last read has
 * succeeded. The getters return pointers into those lists, so a pointer must not be used after a
 * later successful load.
 */
#include "engine/presentation/sprite/anm.h"

#include <cstring>

#include "platform/file.h"
#include "platform/le.h"

using namespace platform;

namespace {

bool read_exact(int fd, void* buf, size_t n) { return file_read(fd, buf, n) == int64_t(n); }

// A name field that may lack its NUL is cut at the field's end.
std::string field_name(const uint8_t* p, size_t field) {
  const void* nul = std::memchr(p, 0, field);
  size_t n = nul ? size_t(static_cast<const uint8_t*>(nul) - p) : field;
  return std::string(reinterpret_cast<const char*>(p), n);
}

}  // namespace

// Animation 0 and pattern 0 therefore exist before any load and after a failed first one; playing
// the default animation stops on its first tick.
TAnm::TAnm() {
  TAnmFrame stop;
  stop.Command = 0;
  stop.Wait = 1;
  stop.Extra[0] = 4096;
  stop.Extra[1] = 4096;
  Animations.push_back({"Untitled0", {stop}});
  Patterns.push_back({"0", {}});
}

bool TAnm::LoadFromHandle(int& handle) {
  uint8_t header[kHeaderSize];
  if (!read_exact(handle, header, 8) || std::memcmp(header, "ANM", 3) != 0) return false;
  // The version is an ASCII digit right after the magic: '4' (0x34) gives 4. A value below 2 takes
  // the oldest layout, one of 4 or more the newest.
  const int32_t version = int32_t(header[kHdrVersion]) - 0x30;
  if (!read_exact(handle, header + 8, 4)) return false;
  const uint16_t animation_count = rd_u16(header + kHdrAnimationCount);
  const uint16_t pattern_count = rd_u16(header + kHdrPatternCount);

  // Everything is read into new lists first, so a section that ends early leaves the
  // table as it was. Each read is at most 64K records, and short reads stop the load, so
  // memory stays in proportion to the bytes really present.
  std::vector<uint8_t> buf;
  std::vector<TAnmPattern> patterns;
  // Versions before 4 leave 12 bytes for a pattern's name, later ones 28; version 3 thus combines
  // short pattern headers with the wide frame fields below.
  const size_t pattern_header = version >= 4 ? kPatternHeaderSize : kOldPatternHeaderSize;
  for (uint32_t i = 0; i < pattern_count; ++i) {
    uint8_t rec[kPatternHeaderSize];
    if (!read_exact(handle, rec, pattern_header)) return false;
    const uint16_t cells = rd_u16(rec + kRecCount);
    buf.resize(size_t(cells) * kCellSize);
    if (!read_exact(handle, buf.data(), buf.size())) return false;
    TAnmPattern p;
    p.Name = field_name(rec + kRecName, pattern_header - kRecName);
    p.Cells.resize(cells);
    for (size_t k = 0; k < cells; ++k) {
      const uint8_t* c = buf.data() + k * kCellSize;
      // In version 1 a stored 0x0500 means bitmap 5; from version 2 on it means 1280.
      uint16_t index = rd_u16(c);
      // The two oldest versions keep the index in the high byte.
      p.Cells[k].Bitmap = version < 2 ? uint16_t(index >> 8) : index;
      p.Cells[k].Unused = rd_i16(c + 2);
      p.Cells[k].X = rd_i16(c + 4);
      p.Cells[k].Y = rd_i16(c + 6);
    }
    patterns.push_back(std::move(p));
  }

  std::vector<TAnmAnimation> animations;
  for (uint32_t i = 0; i < animation_count; ++i) {
    uint8_t rec[kAnimationHeaderSize];
    if (!read_exact(handle, rec, kAnimationHeaderSize)) return false;
    const uint16_t frames = rd_u16(rec + kRecCount);
    buf.resize(size_t(frames) * kFrameSize);
    if (!read_exact(handle, buf.data(), buf.size())) return false;
    TAnmAnimation a;
    a.Name = field_name(rec + kRecName, kAnimationHeaderSize - kRecName);
    a.Frames.resize(frames);
    for (size_t k = 0; k < frames; ++k) {
      const uint8_t* f = buf.data() + k * kFrameSize;
      TAnmFrame& out = a.Frames[k];
      // Both layouts fill a 16-byte record: the newer uses all of it, the older only its first 10
      // bytes, so Extra[3] and Extra[4] stay 0.
      if (version >= 3) {
        out.Command = rd_u16(f);
        out.Argument = rd_u16(f + 2);
        out.Wait = rd_u16(f + 4);
        for (int e = 0; e < 5; ++e) out.Extra[e] = rd_u16(f + 6 + 2 * e);
      } else {
        // Command and argument are bytes; three more values follow the wait.
        out.Command = f[0];
        out.Argument = f[1];
        out.Wait = rd_u16(f + 2);
        for (int e = 0; e < 3; ++e) out.Extra[e] = rd_u16(f + 4 + 2 * e);
      }
    }
    animations.push_back(std::move(a));
  }

  Version = version;
  Patterns = std::move(patterns);
  Animations = std::move(animations);
  return true;
}

// A step equal to the frame count gives null, which is how StepAnim ends an animation that runs
// off its last frame. StepAnim also compares these addresses to tell whether a frame is already
// shown.
const TAnmFrame* TAnm::GetFrame(int32_t animation, int32_t step) const {
  if (animation < 0 || animation >= GetAnimationCount()) return nullptr;
  const auto& frames = Animations[size_t(animation)].Frames;
  if (step < 0 || size_t(step) >= frames.size()) return nullptr;
  return &frames[size_t(step)];
}

const TAnmCell* TAnm::GetCell(int32_t pattern, int32_t index) const {
  if (pattern < 0 || pattern >= GetPatternCount()) return nullptr;
  const auto& cells = Patterns[size_t(pattern)].Cells;
  if (index < 0 || size_t(index) >= cells.size()) return nullptr;
  return &cells[size_t(index)];
}

int32_t TAnm::GetFrameCount(int32_t animation) const {
  if (animation < 0 || animation >= GetAnimationCount()) return 0;
  return int32_t(Animations[size_t(animation)].Frames.size());
}

int32_t TAnm::GetCellCount(int32_t pattern) const {
  if (pattern < 0 || pattern >= GetPatternCount()) return 0;
  return int32_t(Patterns[size_t(pattern)].Cells.size());
}

// The text belongs to the list entry and lasts only while that entry and its name stay unchanged.
const char* TAnm::GetAnimationName(int32_t index) const {
  if (index < 0 || index >= GetAnimationCount()) return nullptr;
  return Animations[size_t(index)].Name.c_str();
}

const char* TAnm::GetPatternName(int32_t index) const {
  if (index < 0 || index >= GetPatternCount()) return nullptr;
  return Patterns[size_t(index)].Name.c_str();
}
