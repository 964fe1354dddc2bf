#pragma once
// Writer of "MBF0" image sets: a 32-byte header, the name table, an optional base picture,
// then the unit pictures. Pictures are passed as finished "BM" or "BC" records, so each
// record's bfSize must be its whole length. Used by the tests and the sample game's build.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tools {

class MbfWriter {
 public:
  // The base picture that precedes the units; its name-table entry is written first.
  MbfWriter& Base(const std::vector<uint8_t>& record, const std::string& name = "base");
  MbfWriter& Add(const std::string& name, const std::vector<uint8_t>& record);
  // The size field at offset 16, which decides lazy loading; the file's length by default.
  MbfWriter& SizeField(uint32_t value) {
    size_field_ = value;
    return *this;
  }

  std::vector<uint8_t> Build() const;

  // Offsets inside the last Build, for tests that damage a field.
  struct Layout {
    uint32_t name_table = 32;
    std::vector<uint32_t> name_entry;  // base entry first when there is a base
    std::vector<uint32_t> record;      // unit records in unit order
    uint32_t base_record = 0;
  };
  const Layout& LastLayout() const { return layout_; }

 private:
  struct Unit {
    std::string name;
    std::vector<uint8_t> record;
  };
  std::optional<Unit> base_;
  std::vector<Unit> units_;
  std::optional<uint32_t> size_field_;
  mutable Layout layout_;
};

}  // namespace tools
