// Opens an archive image from fuzzed bytes and looks up fixed requests in memory and file mode.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/presentation/archive/arc_load.h"
#include "platform/file.h"

namespace {
const char* const kRequests[] = {"start", "data\\cursor.bal", "DATA\\DUP", "A:B", "x\\y", "\\", ""};

std::string temp_path() {
  static std::string path = "/tmp/gkeso-arcfuzz-" + std::to_string(::getpid()) + ".arc";
  return path;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    TArcLoad arc;
    if (arc.OpenMemory(data, size)) {
      for (const char* r : kRequests) {
        if (arc.FindIndex(r) >= 0) {
          std::vector<uint8_t> buf(arc.Size > 65536 ? 65536 : arc.Size);
          arc.Read(buf.data(), int(buf.size()));
        }
      }
    }
  }
  std::string path = temp_path();
  if (!platform::write_whole_file(path, data, size)) return 0;
  TArcLoad arc;
  if (arc.Open(path)) {
    for (const char* r : kRequests) {
      if (arc.FindIndex(r) >= 0) {
        std::vector<uint8_t> buf(arc.Size > 65536 ? 65536 : arc.Size);
        arc.Read(buf.data(), int(buf.size()));
        arc.Close();
      }
    }
  }
  return 0;
}
