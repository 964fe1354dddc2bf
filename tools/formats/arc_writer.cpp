/*
 * Collects named entries by folder and serialises them as header, data and directory. Build puts
 * the data first, so every data offset is known when the directory is written, but it computes the
 * list offsets ahead because folder entries precede the lists they point to. Each Build also
 * records its offsets in the mutable layout_.
 */
#include "tools/formats/arc_writer.h"

#include "platform/file.h"
#include "platform/le.h"

namespace tools {

using namespace platform;

ArcWriter& ArcWriter::Add(const std::string& folder, const std::string& name, const std::vector<uint8_t>& data) {
  Folder* f = nullptr;
  // Folder names stay unique in folders_, so at most one matches and later entries join it,
  // wherever they come in the call order.
  for (Folder& existing : folders_)
    if (existing.name == folder) f = &existing;
  if (!f) {
    folders_.push_back({folder, {}});
    f = &folders_.back();
  }
  f->files.push_back({name, data});
  return *this;
}

ArcWriter& ArcWriter::Add(const std::string& folder, const std::string& name, const std::string& data) {
  return Add(folder, name, std::vector<uint8_t>(data.begin(), data.end()));
}

std::vector<uint8_t> ArcWriter::Build(uint32_t version) const {
  // The offset lists below are appended to, so they must start empty or a second Build would mix
  // in the offsets of the first.
  layout_ = Layout{};
  std::vector<uint8_t> out(32, 0);
  layout_.data_offset.resize(folders_.size());
  for (size_t i = 0; i < folders_.size(); ++i) {
    for (const File& file : folders_[i].files) {
      layout_.data_offset[i].push_back(uint32_t(out.size()));
      out.insert(out.end(), file.data.begin(), file.data.end());
    }
  }
  const uint32_t dir_offset = uint32_t(out.size());
  // Must equal what put_entry writes, since the list offsets are summed from it: "ab" takes 1 + 2
  // + 1 + 8 = 12 bytes.
  auto entry_size = [](const std::string& name) { return 1 + name.size() + 1 + 8; };
  uint32_t folder_table = 0;
  for (const Folder& f : folders_) folder_table += uint32_t(entry_size(f.name));

  // File lists follow the folder table, in folder order.
  std::vector<uint32_t> list_offset;
  // With the directory at 100 and folders "a" and "bc", the table takes 11 + 12 bytes and the
  // first list starts at 123.
  uint32_t pos = dir_offset + folder_table;
  for (const Folder& f : folders_) {
    list_offset.push_back(pos);
    for (const File& file : f.files) pos += uint32_t(entry_size(file.name));
  }
  auto put_entry = [&](const std::string& name, uint32_t a, uint32_t b) {
    put_u8(out, uint8_t(1 + name.size() + 1));
    put_bytes(out, name.data(), name.size());
    put_u8(out, 0);
    put_u32(out, a);
    put_u32(out, b);
  };
  for (size_t i = 0; i < folders_.size(); ++i) {
    layout_.folder_entry.push_back(uint32_t(out.size()));
    put_entry(folders_[i].name, list_offset[i], uint32_t(folders_[i].files.size()));
  }
  layout_.file_entry.resize(folders_.size());
  for (size_t i = 0; i < folders_.size(); ++i) {
    for (size_t j = 0; j < folders_[i].files.size(); ++j) {
      layout_.file_entry[i].push_back(uint32_t(out.size()));
      const File& file = folders_[i].files[j];
      put_entry(file.name, layout_.data_offset[i][j], uint32_t(file.data.size()));
    }
  }
  layout_.dir_offset = dir_offset;
  layout_.dir_size = uint32_t(out.size()) - dir_offset;

  // The header is filled in last, when the directory's place and size are known; bytes 18 to 31
  // stay zero.
  wr_u32(out.data() + 0, 0x47435241);
  wr_u32(out.data() + 4, version);
  wr_u32(out.data() + 8, dir_offset);
  wr_u32(out.data() + 12, layout_.dir_size);
  wr_u16(out.data() + 16, uint16_t(folders_.size()));
  return out;
}

// Builds afresh, so LastLayout describes the bytes passed to the file afterwards.
bool ArcWriter::Write(const std::string& program_path, uint32_t version) const {
  std::vector<uint8_t> bytes = Build(version);
  return write_whole_file(program_path, bytes.data(), bytes.size());
}

}  // namespace tools
