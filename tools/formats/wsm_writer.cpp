/*
 * Gathers sounds and tracks in memory, then lays them out as one container image. AddSound and
 * AddTrack only store what they are given; Build sizes the tables, appends the sounds and fills in
 * the records, and Write sends a fresh Build to a file. Build also replaces the layout that
 * LastLayout returns, so those offsets describe the most recent Build or Write, not sounds or
 * tracks added since.
 */
#include "tools/formats/wsm_writer.h"

#include <algorithm>
#include <cstring>

#include "platform/file.h"
#include "platform/le.h"
#include "sound/wsm_format.h"

namespace tools {

using namespace platform;
using namespace sonaru;

int WsmWriter::AddSound(const std::vector<uint8_t>& bytes) {
  sounds_.push_back(bytes);
  return int(sounds_.size()) - 1;
}

WsmWriter& WsmWriter::AddTrack(const std::string& label, const std::string& name, const std::vector<Segment>& segments) {
  tracks_.push_back({label, name, segments});
  return *this;
}

std::vector<uint8_t> WsmWriter::Build() const {
  layout_ = Layout{};
  const size_t track_table = kWsmHeaderBytes;
  const size_t file_table = track_table + tracks_.size() * kWsmTrackBytes;
  size_t data = file_table + sounds_.size() * kWsmFileEntryBytes;
  std::vector<uint8_t> out(data, 0);
  // The sounds go in before the records are filled: growing the vector can move its storage, which
  // would leave pointers such as rec dangling, and the segments need the offsets noted here.
  for (const auto& s : sounds_) {
    layout_.sound.push_back(uint32_t(out.size()));
    out.insert(out.end(), s.begin(), s.end());
  }
  wr_u32(out.data() + kWsmHeaderTrackCount, uint32_t(tracks_.size()));
  wr_u32(out.data() + kWsmHeaderFileCount, uint32_t(sounds_.size()));
  layout_.track_table = uint32_t(track_table);
  layout_.file_table = uint32_t(file_table);
  for (size_t i = 0; i < tracks_.size(); ++i) {
    const Track& t = tracks_[i];
    uint8_t* rec = out.data() + track_table + i * kWsmTrackBytes;
    layout_.track.push_back(uint32_t(track_table + i * kWsmTrackBytes));
    // The buffer starts zeroed and at most size - 1 bytes are copied, so even a label cut short
    // keeps a terminating zero.
    std::memcpy(rec + kWsmTrackLabel, t.label.data(), std::min(t.label.size(), kWsmLabelBytes - 1));
    std::memcpy(rec + kWsmTrackName, t.name.data(), std::min(t.name.size(), kWsmNameBytes - 1));
    wr_u32(rec + kWsmTrackSegmentCount, uint32_t(t.segments.size()));
    for (size_t j = 0; j < t.segments.size() && j < size_t(kWsmMaxSegments); ++j) {
      const Segment& s = t.segments[j];
      uint8_t* seg = rec + kWsmTrackSegments + j * kWsmSegmentBytes;
      wr_i32(seg + kWsmSegmentRepeat, s.repeat);
      wr_i32(seg + kWsmSegmentFile, s.sound);
      // A segment naming a sound that was never added keeps its index in the record, with offset
      // and length left at zero.
      if (s.sound >= 0 && size_t(s.sound) < sounds_.size()) {
        wr_u32(seg + kWsmSegmentOffset, layout_.sound[size_t(s.sound)]);
        wr_u32(seg + kWsmSegmentLength, uint32_t(sounds_[size_t(s.sound)].size()));
      }
    }
  }
  for (size_t i = 0; i < sounds_.size(); ++i) {
    uint8_t* e = out.data() + file_table + i * kWsmFileEntryBytes;
    layout_.file_entry.push_back(uint32_t(file_table + i * kWsmFileEntryBytes));
    wr_u32(e + kWsmFileOffset, layout_.sound[i]);
    wr_u32(e + kWsmFileLength, uint32_t(sounds_[i].size()));
  }
  return out;
}

bool WsmWriter::Write(const std::string& program_path) const {
  std::vector<uint8_t> bytes = Build();
  return write_whole_file(program_path, bytes.data(), bytes.size());
}

}  // namespace tools
