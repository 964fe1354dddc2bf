#pragma once
// TMBF: an image set: named pictures (and an optional base picture) from one "MBF0" file,
// handed out by index or by exact name.
//
// Large sets load lazily: only the record offsets are read, and units are loaded from the
// file at Path on demand, at most four at a time. A unit of a lazy set lives only until
// the fetch that evicts its cache slot, so a caller that keeps unit pointers (the menus,
// the name plates) sets Whole before loading, and the set then loads every unit at once.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/presentation/image/dib_unit.h"

struct tagUNITCASH {
  std::unique_ptr<TDIBUnit> Unit;  // null while not loaded (lazy sets)
  int64_t Offset = 0;              // absolute offset of the unit's record in the file at Path
  std::string Name;
};

class TMBF {
 public:
  static constexpr size_t kHeaderSize = 32;
  static constexpr size_t kHdrCount = 4, kHdrTableSize = 8, kHdrFlags = 12, kHdrSize = 16;
  static constexpr uint32_t kFlagBase = 1;
  static constexpr int32_t kDefaultLazyThreshold = 0x480000;
  static constexpr int kSlots = 4;

  TMBF();
  ~TMBF();
  TMBF(const TMBF&) = delete;
  TMBF& operator=(const TMBF&) = delete;

  std::vector<tagUNITCASH> Entries;
  std::unique_ptr<TDIBUnit> Base;  // loaded at once, lazy or not; null without one
  std::string Name;                // registry name, given by the compositor
  std::string Path;                // the file holding the set, reopened by lazy loads
  int32_t CachedCount = 0;
  int32_t Recent[kSlots] = {-1, -1, -1, -1};
  bool Lazy = false;
  int32_t LazyThreshold = kDefaultLazyThreshold;
  bool Whole = false;  // never load lazily: the caller keeps unit pointers

  // Path = path, then LoadFromHandle.
  void Load(const std::string& path, int& handle);
  // Parses the set at the handle's position and closes the handle. A wrong magic leaves
  // the set as it was; a malformed header or name table leaves it empty.
  void LoadFromHandle(int& handle);

  int32_t GetCount() const { return int32_t(Entries.size()); }
  // Null outside 0..count - 1.
  TDIBUnit* GetUnit(int32_t index);
  // The first unit whose name equals the given one byte for byte; null if none.
  TDIBUnit* FindUnit(std::string_view name);

 private:
  TDIBUnit* Fetch(int32_t index);
  void Clear();
};
