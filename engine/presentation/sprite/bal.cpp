/*
 * Splits a sprite file into its two sections and answers name lookups. LoadFromHandle finds each
 * section through an offset in the file header, lets TAnm and TDBL read their own, then copies the
 * names out of the animation table; FindPattern and FindAnimation search those copies.
 */
#include "engine/presentation/sprite/bal.h"

#include <cstring>

#include "platform/cp932.h"
#include "platform/file.h"
#include "platform/le.h"

using namespace platform;

namespace {

int32_t find_name(const std::vector<std::string>& names, std::string_view name) {
  // The first match wins, so a later duplicate name can be reached only by index.
  for (size_t i = 0; i < names.size(); ++i)
    if (ansi_same_text(names[i], name)) return int32_t(i);
  return -1;
}

}  // namespace

TBal::TBal() : Dbl(std::make_unique<TDBL>()), Anm(std::make_unique<TAnm>()) {}

TBal::~TBal() = default;

void TBal::Release() {
  if (--RefCount <= 0) delete this;
}

bool TBal::LoadFromHandle(int& handle) {
  const int64_t start = file_tell(handle);
  uint8_t header[kHeaderSize] = {};
  if (start < 0 || file_read(handle, header, kHeaderSize) != int64_t(kHeaderSize) ||
      std::memcmp(header, "BAL0", 4) != 0) {
    // Closed here too: the caller detaches the handle from its archive reader either way.
    file_close(handle);
    return false;
  }
  // Offsets count from the sprite file's first byte, which need not be byte 0 of the handle: with
  // start 1000, an offset of 32 seeks to 1032.
  const int64_t anm = start + int64_t(rd_u32(header + kHdrAnmOffset));
  const int64_t db0 = start + int64_t(rd_u32(header + kHdrDb0Offset));
  if (file_seek(handle, anm, SEEK_SET) == anm) Anm->LoadFromHandle(handle);
  if (file_seek(handle, db0, SEEK_SET) == db0) Dbl->LoadFromHandle(handle);
  file_close(handle);

  PatternCount = Anm->GetPatternCount();
  AnimationCount = Anm->GetAnimationCount();
  PatternNames.clear();
  AnimationNames.clear();
  for (const TAnmPattern& p : Anm->Patterns) PatternNames.push_back(p.Name);
  for (const TAnmAnimation& a : Anm->Animations) AnimationNames.push_back(a.Name);
  return true;
}

int32_t TBal::FindPattern(std::string_view name) const { return find_name(PatternNames, name); }

int32_t TBal::FindAnimation(std::string_view name) const { return find_name(AnimationNames, name); }
