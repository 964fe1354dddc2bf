// Loads an image set from fuzzed bytes, whole and as its size field decides, and fetches
// its units by index and by name.
#include <cstdint>
#include <string>

#include "engine/presentation/imageset/mbf.h"
#include "platform/file.h"
#include "tests/fuzz/memory_file.h"

namespace {

fuzz_support::MemoryFile& input_file() {
  static fuzz_support::MemoryFile file("mbffuzz");
  return file;
}

uint32_t touch(const TDIBUnit* u) {
  if (!u || !u->Pixels) return 0;
  uint32_t sum = 0;
  for (int32_t y = 0; y < u->Height; ++y) sum += u->GetRow(y)[size_t(u->Stride) - 1];
  return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = input_file().Fill(data, size);
  for (bool whole : {false, true}) {
    int handle = platform::file_open_read(path);
    if (handle < 0) return 0;
    TMBF set;
    set.Whole = whole;
    set.Load(path, handle);
    if (handle != -1) __builtin_trap();  // the load always closes the handle
    volatile uint32_t sink = touch(set.Base.get());
    // More fetches than cache slots, so that lazy sets evict and reload.
    for (int round = 0; round < 2; ++round)
      for (int32_t i = -1; i <= set.GetCount() && i < 12; ++i) sink = touch(set.GetUnit(i));
    sink = touch(set.FindUnit("u1"));
    (void)sink;
  }
  return 0;
}
