/*
 * Finds entries in an archive, or loose files on disk, and reads their bytes. Open or OpenMemory
 * checks the header and keeps a copy of the directory; a lookup then walks the folder entries,
 * then that folder's file entries, and sets Offset, Size and the read position. Read continues
 * from that position, through Handle for files and MemoryPos for an image. In archive mode one of
 * the two open calls must succeed first, since lookups depend on the directory it loads.
 */
#include "engine/presentation/archive/arc_load.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/cp932.h"
#include "platform/file.h"
#include "platform/le.h"
#include "platform/message_box.h"

using namespace platform;

namespace {

const char kNotFound[] = "ファイルが見つかりません:";
const char kCannotOpen[] = "ファイルが開けません:";

// One folder or file entry: L, name, two u32 fields. Returns false when the entry does not
// lie wholly inside the block or its name has no NUL.
struct Entry {
  // Points into the block, so it is valid only while the block is neither resized nor freed.
  std::string_view name;
  // For a folder, the archive offset of its file list and the number of files; for a file, the
  // offset and size of its data.
  uint32_t a = 0, b = 0;
  size_t next = 0;
};

// L counts its own byte and the name field. With L = 6 at position 0, the name field is bytes 1 to
// 5, a is at 6, b at 10, and the next entry starts at 14. L = 2 can hold only an empty name.
bool read_entry(const std::vector<uint8_t>& block, size_t pos, Entry& e) {
  if (pos >= block.size()) return false;
  size_t len = block[pos];
  if (len < 2) return false;
  if (uint64_t(pos) + len + 8 > block.size()) return false;
  const char* name = reinterpret_cast<const char*>(block.data() + pos + 1);
  const void* nul = std::memchr(name, 0, len - 1);
  if (!nul) return false;
  e.name = std::string_view(name, size_t(static_cast<const char*>(nul) - name));
  e.a = rd_u32(block.data() + pos + len);
  e.b = rd_u32(block.data() + pos + len + 4);
  e.next = pos + len + 8;
  return true;
}

// Folds only the stored name; the caller must have folded the request already.
bool same_folded(std::string_view stored, const std::string& folded_request) {
  if (stored.size() != folded_request.size()) return false;
  for (size_t i = 0; i < stored.size(); ++i)
    if (ascii_fold_upper(uint8_t(stored[i])) != uint8_t(folded_request[i])) return false;
  return true;
}

}  // namespace

TArcLoad::TArcLoad() = default;

// The reader owns Handle while it is not -1 (see the header), so closing it here only
// prevents a leak; it can never hit another file's descriptor.
TArcLoad::~TArcLoad() { file_close(Handle); }

void TArcLoad::ResetDirectory() {
  Directory.clear();
  Directory.shrink_to_fit();
  directory_ok_ = false;
  dir_offset_ = 0;
  folder_count_ = 0;
  archive_size_ = 0;
}

bool TArcLoad::ParseHeaderAndDirectory(const uint8_t* header, uint64_t file_size) {
  if (rd_u32(header + kHdrMagic) != kMagic || rd_u32(header + kHdrVersion) != kVersion) return false;
  // Held in 64 bits so that the sum cannot wrap: 0xFFFFFFF0 + 0x20 would be 0x10 in 32 bits and
  // pass the check.
  uint64_t off = rd_u32(header + kHdrDirOffset);
  uint64_t size = rd_u32(header + kHdrDirSize);
  // The directory must lie inside the file before anything is allocated for it.
  return off + size <= file_size;
}

bool TArcLoad::Open(const std::string& path) {
  // A missing file returns before anything changes, so an archive opened earlier stays usable.
  if (!file_exists(path)) return false;
  Path = path;
  ArchiveMode = true;
  MemoryMode = false;
  ResetDirectory();
  file_close(Handle);

  int fd = file_open_read(path);
  if (fd < 0) return false;
  FileDate = file_dos_date(fd);
  int64_t file_size = file_length(fd);
  std::memset(Header, 0, sizeof(Header));
  int64_t got = file_read(fd, Header, kHeaderSize);
  // The sign is tested before the cast, because a negative length would turn into a huge bound
  // that lets any directory pass.
  bool ok = got == kHeaderSize && file_size >= 0 && ParseHeaderAndDirectory(Header, uint64_t(file_size));
  if (ok) {
    uint32_t off = rd_u32(Header + kHdrDirOffset);
    uint32_t size = rd_u32(Header + kHdrDirSize);
    Directory.resize(size);
    ok = file_seek(fd, off, SEEK_SET) == int64_t(off) && file_read(fd, Directory.data(), size) == int64_t(size);
    if (ok) {
      directory_ok_ = true;
      dir_offset_ = off;
      folder_count_ = rd_u16(Header + kHdrFolderCount);
      archive_size_ = uint64_t(file_size);
    } else {
      ResetDirectory();
    }
  }
  // Only the directory is kept. Locate opens Path again for each entry, so the file must stay in
  // place.
  file_close(fd);
  Handle = -1;
  return ok;
}

bool TArcLoad::OpenMemory(const uint8_t* base, size_t size) {
  ResetDirectory();
  file_close(Handle);
  ArchiveMode = true;
  MemoryMode = true;
  MemoryBase = base;
  MemoryPos = base;
  memory_size_ = size;
  std::memset(Header, 0, sizeof(Header));
  if (!base || size < size_t(kHeaderSize)) return false;
  std::memcpy(Header, base, kHeaderSize);
  if (!ParseHeaderAndDirectory(Header, size)) return false;
  uint32_t off = rd_u32(Header + kHdrDirOffset);
  uint32_t dsize = rd_u32(Header + kHdrDirSize);
  Directory.assign(base + off, base + off + dsize);
  directory_ok_ = true;
  dir_offset_ = off;
  folder_count_ = rd_u16(Header + kHdrFolderCount);
  archive_size_ = size;
  return true;
}

bool TArcLoad::Locate(const std::string& request, bool messages) {
  auto not_found = [&] {
    if (messages) show_message(kNotFound + request);
    return false;
  };
  size_t sep = last_path_separator(request);
  std::string folder, file;
  // "bgm\title" splits into "bgm" and "title". With no separator the folder is empty and matches
  // only a folder entry whose name is empty.
  if (sep == std::string::npos) {
    file = request;
  } else {
    // A colon stays in the folder part; a backslash does not.
    folder = request.substr(0, request[sep] == ':' ? sep + 1 : sep);
    file = request.substr(sep + 1);
  }
  // A longer part would have been cut, and a cut name could match another entry.
  if (folder.size() > kMaxPartLength || file.size() > kMaxPartLength) return not_found();
  if (!directory_ok_) return not_found();
  std::string folder_key = ascii_fold_upper(folder);
  std::string file_key = ascii_fold_upper(file);

  size_t pos = 0;
  Entry folder_entry;
  bool found = false;
  for (uint32_t i = 0; i < folder_count_; ++i) {
    if (!read_entry(Directory, pos, folder_entry)) return not_found();
    if (same_folded(folder_entry.name, folder_key)) {
      found = true;
      break;
    }
    pos = folder_entry.next;
  }
  if (!found) return not_found();

  uint64_t list = folder_entry.a;
  // List offsets count from the start of the archive: with the directory at 1000, a list at 1064
  // begins at byte 64 of Directory. An offset outside it is accepted only for a folder without
  // files, where the loop below never uses pos.
  if (list < dir_offset_ || list - dir_offset_ >= Directory.size()) {
    if (folder_entry.b != 0) return not_found();
  }
  pos = size_t(list - dir_offset_);
  Entry file_entry;
  found = false;
  // Counts the files passed over within this folder, so the same index can occur in several
  // folders.
  FileIndex = 0;
  for (uint32_t i = 0; i < folder_entry.b; ++i) {
    if (!read_entry(Directory, pos, file_entry)) return not_found();
    if (same_folded(file_entry.name, file_key)) {
      found = true;
      break;
    }
    ++FileIndex;
    pos = file_entry.next;
  }
  if (!found) return not_found();
  // Callers allocate and read Size bytes, so data past the end of the archive is refused.
  if (uint64_t(file_entry.a) + file_entry.b > archive_size_) return not_found();

  // Set only after the checks, so a name that is not found leaves the previous Offset, Size and
  // Handle in place.
  Offset = file_entry.a;
  Size = file_entry.b;
  if (MemoryMode) {
    MemoryPos = MemoryBase + Offset;
    return true;
  }
  file_close(Handle);
  Handle = file_open_read(Path);
  if (Handle < 0) {
    if (messages) show_message(kCannotOpen + request);
    return false;
  }
  file_seek(Handle, Offset, SEEK_SET);
  return true;
}

bool TArcLoad::LocateLoose(const std::string& request) {
  file_close(Handle);
  auto try_open = [&](const std::string& path) {
    int fd = file_open_read(path);
    if (fd < 0) return false;
    Handle = fd;
    Path = path;
    // Loose files are whole files: the entry is the file, from offset 0.
    int64_t len = file_length(fd);
    Size = len > 0 && len <= int64_t(UINT32_MAX) ? uint32_t(len) : 0;
    Offset = 0;
    return true;
  };
  if (try_open(request)) return true;
  // Prefixes are joined as they stand, so each must bring its own trailing separator. The request
  // as given has been tried first.
  for (const std::string& prefix : SearchPaths)
    if (try_open(prefix + request)) return true;
  return false;
}

bool TArcLoad::OpenFile(const std::string& request) {
  if (!ArchiveMode) return LocateLoose(request);
  return Locate(request, true);
}

// More than a query: a hit also moves the reader to the entry, just as OpenFile does, but a miss
// shows no message.
int TArcLoad::FindIndex(const std::string& request) {
  if (!ArchiveMode) return LocateLoose(request) ? FileIndex : -1;
  return Locate(request, false) ? FileIndex : -1;
}

// Size does not limit the count, so a caller that wants one entry must stop there itself. Returns
// -1 on a read error and 0 when nothing is open.
int TArcLoad::Read(void* buffer, int count) {
  if (count <= 0) return 0;
  if (Handle >= 0) {
    int64_t r = file_read(Handle, buffer, size_t(count));
    return r < 0 ? -1 : int(r);
  }
  if (MemoryMode && MemoryBase) {
    // Reads stay inside the image.
    size_t pos = size_t(MemoryPos - MemoryBase);
    // With 10 bytes left in the image, a request for 20 returns 10 and the next one 0.
    size_t avail = pos < memory_size_ ? memory_size_ - pos : 0;
    size_t n = std::min(avail, size_t(count));
    std::memcpy(buffer, MemoryPos, n);
    MemoryPos += n;
    return int(n);
  }
  return 0;
}

void TArcLoad::Close() { file_close(Handle); }

// Forgets the descriptor without closing it, unlike Close; whoever took the number must now close
// it.
void TArcLoad::DetachHandle() {
  Handle = -1;
  Size = 0;
  Offset = 0;
}
