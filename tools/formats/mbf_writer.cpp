/*
 * Collects pictures through chained calls and serialises them in Build: a zeroed header, the
 * names, then the picture records. Header fields that hold positions are filled in once the bytes
 * before them exist. Build also notes where each part landed in a mutable layout, which the next
 * Build replaces.
 */
#include "tools/formats/mbf_writer.h"

#include <algorithm>

#include "platform/le.h"

namespace tools {

using namespace platform;

MbfWriter& MbfWriter::Base(const std::vector<uint8_t>& record, const std::string& name) {
  base_ = Unit{name, record};
  return *this;
}

MbfWriter& MbfWriter::Add(const std::string& name, const std::vector<uint8_t>& record) {
  units_.push_back({name, record});
  return *this;
}

std::vector<uint8_t> MbfWriter::Build() const {
  layout_ = Layout{};
  std::vector<uint8_t> out(32, 0);
  std::copy_n("MBF0", 4, out.begin());
  wr_i32(out.data() + 4, int32_t(units_.size()));
  wr_u32(out.data() + 12, base_ ? 1 : 0);

  // Entry: its length L (a signed byte, so names stay below 125 bytes), one unread byte,
  // the name and its NUL.
  auto put_name = [&](const std::string& name) {
    layout_.name_entry.push_back(uint32_t(out.size()));
    // The stored length counts itself, the spare byte and the NUL, so 124 characters give 127, the
    // largest signed byte; longer names are cut.
    std::string n = name.substr(0, 124);
    put_u8(out, uint8_t(n.size() + 3));
    put_u8(out, 0);
    put_bytes(out, n.data(), n.size());
    put_u8(out, 0);
  };
  if (base_) put_name(base_->name);
  for (const Unit& u : units_) put_name(u.name);
  wr_u32(out.data() + 8, uint32_t(out.size()));

  if (base_) {
    layout_.base_record = uint32_t(out.size());
    put_bytes(out, base_->record.data(), base_->record.size());
  }
  for (const Unit& u : units_) {
    layout_.record.push_back(uint32_t(out.size()));
    put_bytes(out, u.record.data(), u.record.size());
  }
  wr_u32(out.data() + 16, size_field_ ? *size_field_ : uint32_t(out.size()));
  return out;
}

}  // namespace tools
