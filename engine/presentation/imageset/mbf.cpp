#include "engine/presentation/imageset/mbf.h"

#include <cstring>
#include <utility>

#include "platform/file.h"
#include "platform/le.h"

using namespace platform;

namespace {

constexpr size_t kRecordHeaderSize = 14;  // of a "BM" or "BC" record; bfSize at 2

// The names of the name table, first to last, as many as asked for. False when the table
// is malformed: an entry length of 0 or less (it is a signed byte), an entry running past
// the table, a name without its NUL, or fewer entries than asked for.
bool read_names(const std::vector<uint8_t>& table, size_t wanted, std::vector<std::string>& names) {
  size_t pos = 0;
  names.clear();
  // Each entry takes at least three bytes, so a count from the file that the table cannot
  // hold is refused before anything is reserved for it.
  if (wanted > table.size() / 3) return false;
  names.reserve(wanted);
  while (names.size() < wanted) {
    if (pos >= table.size()) return false;
    const int8_t length = int8_t(table[pos]);
    if (length < 3 || pos + size_t(length) > table.size()) return false;
    const char* name = reinterpret_cast<const char*>(table.data() + pos + 2);
    if (!std::memchr(name, 0, size_t(length) - 2)) return false;
    names.emplace_back(name);
    pos += size_t(length);
  }
  return true;
}

}  // namespace

TMBF::TMBF() = default;

TMBF::~TMBF() = default;

void TMBF::Clear() {
  Entries.clear();
  Base.reset();
  CachedCount = 0;
  for (int32_t& slot : Recent) slot = -1;
}

void TMBF::Load(const std::string& path, int& handle) {
  Path = path;
  LoadFromHandle(handle);
}

void TMBF::LoadFromHandle(int& handle) {
  // The recent slots are emptied only with the entries (Clear, below the checks): a refused
  // parse keeps both, and a later eviction never meets a slot without its entry.
  const int64_t start = file_tell(handle);
  uint8_t header[kHeaderSize] = {};
  if (start < 0 || file_read(handle, header, kHeaderSize) != int64_t(kHeaderSize) ||
      std::memcmp(header, "MBF0", 4) != 0) {
    // Closed here too, so that a wrong file does not leak its descriptor.
    file_close(handle);
    return;
  }
  Lazy = !Whole && rd_u32(header + kHdrSize) >= uint32_t(LazyThreshold);
  Clear();

  const int32_t count = rd_i32(header + kHdrCount);
  const uint32_t table_size = rd_u32(header + kHdrTableSize);
  const bool has_base = (rd_u32(header + kHdrFlags) & kFlagBase) != 0;
  const int64_t length = file_length(handle);
  // The name table's size and the unit count come from the file: both are checked against
  // what is left of it before anything is allocated. Each record takes at least its 14-byte
  // header after the name table, so a count the rest of the file cannot hold is refused
  // (an entry with its unit costs about 1.3 KB, a claimed count may be millions).
  if (count < 0 || table_size < kHeaderSize || length < 0 || int64_t(table_size) > length - start ||
      (uint64_t(count) + (has_base ? 1 : 0)) * kRecordHeaderSize > uint64_t(length - start - int64_t(table_size))) {
    file_close(handle);
    return;
  }
  std::vector<uint8_t> table(table_size - kHeaderSize);
  std::vector<std::string> names;
  if (file_read(handle, table.data(), table.size()) != int64_t(table.size()) ||
      !read_names(table, size_t(count) + (has_base ? 1 : 0), names)) {
    file_close(handle);
    return;
  }

  if (has_base) {
    // Its name-table entry is skipped; the base unit carries no name.
    Base = std::make_unique<TDIBUnit>();
    Base->LoadFromHandle(handle);
  }
  Entries.resize(size_t(count));
  for (int32_t i = 0; i < count; ++i) {
    tagUNITCASH& e = Entries[size_t(i)];
    e.Name = std::move(names[size_t(i) + (has_base ? 1 : 0)]);
    e.Offset = file_tell(handle);
    if (Lazy) {
      // Records follow one another by bfSize; one shorter than its own header would step
      // backwards, and one cut short ends the file: the set is malformed.
      uint8_t record[kRecordHeaderSize];
      const uint32_t size = file_read(handle, record, kRecordHeaderSize) == int64_t(kRecordHeaderSize)
                                ? rd_u32(record + 2)
                                : 0;
      if (size < kRecordHeaderSize || file_seek(handle, size - kRecordHeaderSize, SEEK_CUR) < 0) {
        Clear();
        break;
      }
    } else {
      e.Unit = std::make_unique<TDIBUnit>();
      e.Unit->LoadFromHandle(handle);
      e.Unit->Name = e.Name;
    }
  }
  file_close(handle);
  CachedCount = 0;
}

TDIBUnit* TMBF::GetUnit(int32_t index) {
  if (index < 0 || index >= GetCount()) return nullptr;
  return Fetch(index);
}

TDIBUnit* TMBF::FindUnit(std::string_view name) {
  for (size_t i = 0; i < Entries.size(); ++i)
    if (Entries[i].Name == name) return Fetch(int32_t(i));
  return nullptr;
}

TDIBUnit* TMBF::Fetch(int32_t index) {
  tagUNITCASH& e = Entries[size_t(index)];
  if (!Lazy) return e.Unit.get();
  if (e.Unit) {
    // A unit used again moves to the front by exchange, not by shifting the others.
    for (int k = 0; k < kSlots; ++k) {
      if (Recent[k] == index) {
        std::swap(Recent[0], Recent[k]);
        break;
      }
    }
    return e.Unit.get();
  }
  e.Unit = std::make_unique<TDIBUnit>();
  int fd = file_open_read(Path);
  if (fd >= 0) {
    if (file_seek(fd, e.Offset, SEEK_SET) == e.Offset) e.Unit->LoadFromHandleAndClose(fd);
    file_close(fd);
  }
  e.Unit->Name = e.Name;
  // A new unit enters the last slot and is the next to go unless it is used again first.
  if (CachedCount < kSlots) {
    Recent[CachedCount++] = index;
  } else {
    Entries[size_t(Recent[kSlots - 1])].Unit.reset();
    Recent[kSlots - 1] = index;
  }
  return e.Unit.get();
}
