#pragma once
// Writer of "ARCG" archives: folders of named entries stored verbatim. Used by the tests
// (including malformed archives) and by the sample game's build.
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

class ArcWriter {
 public:
  static constexpr uint32_t kVersion = 0x00010000;

  // Appends an entry; the folder is created on first use, in order. Names are CP932; a
  // name may repeat (the reader finds the first).
  ArcWriter& Add(const std::string& folder, const std::string& name, const std::vector<uint8_t>& data);
  ArcWriter& Add(const std::string& folder, const std::string& name, const std::string& data);

  // The archive: 32-byte header, the entries' data, then the directory (folder table
  // followed by the file lists).
  std::vector<uint8_t> Build(uint32_t version = kVersion) const;
  bool Write(const std::string& program_path, uint32_t version = kVersion) const;

  // Offsets inside the last Build, for tests that damage a field.
  struct Layout {
    uint32_t dir_offset = 0;
    uint32_t dir_size = 0;
    std::vector<uint32_t> folder_entry;  // absolute offset of each folder entry
    std::vector<std::vector<uint32_t>> file_entry;
    std::vector<std::vector<uint32_t>> data_offset;
  };
  const Layout& LastLayout() const { return layout_; }

 private:
  struct File {
    std::string name;
    std::vector<uint8_t> data;
  };
  struct Folder {
    std::string name;
    std::vector<File> files;
  };
  std::vector<Folder> folders_;
  mutable Layout layout_;
};

}  // namespace tools
