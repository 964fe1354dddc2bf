#pragma once
// Reads every entry of an "ARCG" archive image, for tools that turn archives back into their
// sources. The game reads archives with TArcLoad; this reader lists them.
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

struct ArcEntry {
  std::string folder;
  std::string name;
  std::vector<uint8_t> data;
};

// The entries in directory order; false with an error when the header, the directory or an
// entry's data lies outside the image.
bool ReadArcEntries(const std::vector<uint8_t>& archive, std::vector<ArcEntry>& out, std::string& error);

}  // namespace tools
