#pragma once
// TArcLoad: reader of one "ARCG" archive. A request "folder\file" finds an entry; the
// reader then leaves Handle on the entry's first byte.
//
// Descriptor hand-over: Handle is owned by the reader while it is not -1. Every close goes
// through platform::file_close(int&), which sets the number to -1, and the picture and
// image-set loaders take the handle by reference (pass arc->Handle itself), so a closed
// descriptor never stays behind in Handle. That is what lets OpenFile and the destructor
// close a handle that is still open without ever closing a number that the system has
// meanwhile given to another file.
#include <cstdint>
#include <string>
#include <vector>

class TArcLoad {
 public:
  static constexpr uint32_t kMagic = 0x47435241;  // "ARCG"
  static constexpr uint32_t kVersion = 0x00010000;
  static constexpr int kHeaderSize = 32;
  static constexpr int kHdrMagic = 0, kHdrVersion = 4, kHdrDirOffset = 8, kHdrDirSize = 12, kHdrFolderCount = 16;
  static constexpr size_t kMaxPartLength = 127;

  TArcLoad();
  ~TArcLoad();
  TArcLoad(const TArcLoad&) = delete;
  TArcLoad& operator=(const TArcLoad&) = delete;

  std::string Path;
  bool ArchiveMode = true;
  bool MemoryMode = false;
  std::vector<std::string> SearchPaths;
  int Handle = -1;
  uint32_t Size = 0;
  uint32_t Offset = 0;
  uint8_t Header[kHeaderSize] = {};
  std::vector<uint8_t> Directory;
  const uint8_t* MemoryBase = nullptr;
  const uint8_t* MemoryPos = nullptr;
  int FileIndex = 0;
  int32_t FileDate = -1;

  bool Open(const std::string& path);
  // Memory mode over an archive image that the caller keeps alive.
  bool OpenMemory(const uint8_t* base, size_t size);
  bool OpenFile(const std::string& request);
  int FindIndex(const std::string& request);
  int Read(void* buffer, int count);
  void Close();
  void DetachHandle();

 private:
  bool Locate(const std::string& request, bool messages);
  bool LocateLoose(const std::string& request);
  bool ParseHeaderAndDirectory(const uint8_t* header, uint64_t file_size);
  void ResetDirectory();

  // Set when the header and directory passed every check; lookups answer "not found" otherwise.
  bool directory_ok_ = false;
  uint32_t dir_offset_ = 0;
  uint16_t folder_count_ = 0;
  uint64_t archive_size_ = 0;  // bytes of the archive file (or image), bound of entry data
  size_t memory_size_ = 0;
};
