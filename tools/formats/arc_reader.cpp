/*
 * Checks the 32-byte header of an archive image, then walks its directory from the folder table
 * down to the files. Folder and file entries share one layout, so entry_at decodes both and
 * ReadArcEntries gives the two numbers their meaning: list offset and file count for a folder,
 * data offset and size for a file. A failure part-way leaves the entries read so far in out.
 */
#include "tools/formats/arc_reader.h"

#include <cstring>

#include "platform/le.h"

namespace tools {

namespace {

constexpr uint32_t kMagic = 0x47435241;  // "ARCG"
constexpr uint32_t kVersion = 0x00010000;

// One directory entry (L, NUL-terminated name, two u32) at pos inside the directory.
bool entry_at(const uint8_t* dir, size_t dir_size, size_t pos, std::string& name, uint32_t& a, uint32_t& b,
              size_t& next) {
  if (pos >= dir_size) return false;
  size_t len = dir[pos];
  // L counts itself, the name and its NUL, so 2 is the shortest, with an empty name. For "ab", L
  // is 4, the numbers stand at pos + 4 and pos + 8, and the next entry starts at pos + 12.
  if (len < 2 || pos + len + 8 > dir_size) return false;
  const void* nul = std::memchr(dir + pos + 1, 0, len - 1);
  if (!nul) return false;
  name.assign(reinterpret_cast<const char*>(dir + pos + 1), static_cast<const uint8_t*>(nul) - (dir + pos + 1));
  a = platform::rd_u32(dir + pos + len);
  b = platform::rd_u32(dir + pos + len + 4);
  next = pos + len + 8;
  return true;
}

}  // namespace

bool ReadArcEntries(const std::vector<uint8_t>& archive, std::vector<ArcEntry>& out, std::string& error) {
  out.clear();
  const uint8_t* p = archive.data();
  if (archive.size() < 32 || platform::rd_u32(p) != kMagic || platform::rd_u32(p + 4) != kVersion) {
    error = "not an ARCG archive";
    return false;
  }
  uint64_t dir_off = platform::rd_u32(p + 8), dir_size = platform::rd_u32(p + 12);
  uint16_t folders = platform::rd_u16(p + 16);
  // Both operands are 64-bit, so the sum of two 32-bit fields cannot wrap past this test.
  if (dir_off + dir_size > archive.size()) {
    error = "directory outside the archive";
    return false;
  }
  const uint8_t* dir = p + dir_off;
  size_t pos = 0;
  for (uint16_t f = 0; f < folders; ++f) {
    std::string folder;
    uint32_t list = 0, count = 0;
    size_t next = 0;
    if (!entry_at(dir, size_t(dir_size), pos, folder, list, count, next)) {
      error = "damaged folder table";
      return false;
    }
    pos = next;
    // List offsets count from the start of the archive. Testing list < dir_off first keeps the
    // subtraction from wrapping; an empty folder's offset is not checked because no entry is read
    // through it.
    if (count > 0 && (list < dir_off || list - dir_off >= dir_size)) {
      error = "file list outside the directory";
      return false;
    }
    size_t file_pos = size_t(list - dir_off);
    for (uint32_t i = 0; i < count; ++i) {
      ArcEntry e;
      e.folder = folder;
      uint32_t off = 0, size = 0;
      if (!entry_at(dir, size_t(dir_size), file_pos, e.name, off, size, next) ||
          uint64_t(off) + size > archive.size()) {
        error = "damaged entry in folder \"" + folder + "\"";
        return false;
      }
      file_pos = next;
      e.data.assign(p + off, p + off + size);
      out.push_back(std::move(e));
    }
  }
  return true;
}

}  // namespace tools
