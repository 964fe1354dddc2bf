#pragma once
// TBal: one sprite file: its animation table (TAnm), its bitmap store (TDBL) and the names
// of its patterns and animations. Reference counted, so that running animations can share
// it: the creator holds the first reference, each bound animation one more.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/presentation/sprite/anm.h"
#include "engine/presentation/sprite/dbl.h"

class TBal {
 public:
  static constexpr size_t kHeaderSize = 32;
  static constexpr size_t kHdrAnmOffset = 8, kHdrDb0Offset = 16;

  TBal();
  ~TBal();
  TBal(const TBal&) = delete;
  TBal& operator=(const TBal&) = delete;

  std::vector<std::string> PatternNames;
  std::vector<std::string> AnimationNames;
  int32_t PatternCount = 0;
  int32_t AnimationCount = 0;
  std::string Name;
  int32_t RefCount = 1;
  std::unique_ptr<TDBL> Dbl;
  std::unique_ptr<TAnm> Anm;

  void AddRef() { ++RefCount; }
  // Drops a reference; the last one deletes the object (which must come from new).
  void Release();

  // Reads a "BAL0" file at the handle's position and closes the handle, once, whatever
  // happens. False only for a wrong magic; a bad section leaves that part at its defaults
  // (the default animation and pattern, or an empty bitmap store) and the other loads.
  bool LoadFromHandle(int& handle);

  // Index by name ignoring case; -1 when absent.
  int32_t FindPattern(std::string_view name) const;
  int32_t FindAnimation(std::string_view name) const;
};
