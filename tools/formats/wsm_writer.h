#pragma once
// Writer of WSM music containers: the 64-byte header, the track table, the file table and
// the sounds (RIFF WAVE or Ogg Vorbis) after them. Each added sound gets one file entry; a
// track's segments name sounds, the first through its file entry, the later ones through
// their offset and length. Used by the tests (including malformed containers, through the
// layout of the last build) and by the sample game's build.
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

class WsmWriter {
 public:
  struct Segment {
    int sound;   // index returned by AddSound
    int repeat;  // 1..98 times, 99 until stopped
  };

  // Appends a sound to the data area; returns its index (its file entry).
  int AddSound(const std::vector<uint8_t>& bytes);
  // Adds a track (numbered from 1 in order). Label and name are CP932, at most 63 and 127
  // bytes; more than eight segments are written as a count with only eight records.
  WsmWriter& AddTrack(const std::string& label, const std::string& name, const std::vector<Segment>& segments);

  std::vector<uint8_t> Build() const;
  bool Write(const std::string& program_path) const;

  // Offsets inside the last Build, for tests that damage a field.
  struct Layout {
    uint32_t track_table = 0;
    uint32_t file_table = 0;
    std::vector<uint32_t> track;       // absolute offset of each track record
    std::vector<uint32_t> file_entry;  // absolute offset of each file entry
    std::vector<uint32_t> sound;       // absolute offset of each sound's data
  };
  const Layout& LastLayout() const { return layout_; }

 private:
  struct Track {
    std::string label, name;
    std::vector<Segment> segments;
  };
  std::vector<std::vector<uint8_t>> sounds_;
  std::vector<Track> tracks_;
  mutable Layout layout_;
};

}  // namespace tools
