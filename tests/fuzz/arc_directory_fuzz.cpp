// Opens an archive image from fuzzed bytes and looks up fixed requests in memory and file mode.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/presentation/archive/arc_load.h"
#include "platform/file.h"
#include "tests/fuzz/memory_file.h"

namespace {
const char* const kRequests[] = {"start", "data\\cursor.bal", "DATA\\DUP", "A:B", "x\\y", "\\", ""};

fuzz_support::MemoryFile& input_file() {
  static fuzz_support::MemoryFile file("arcfuzz");
  return file;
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
  const std::string path = input_file().Fill(data, size);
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
