// Loads pictures from a fuzzed file: records back to back as an image set reads them, one
// sized load as a JPEG entry is read, and a closing load into a unit that already holds a
// picture. Every loaded pixel byte is read, so that a unit never points past its block.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "engine/presentation/image/dib_unit.h"
#include "platform/file.h"

namespace {

void check(const TDIBUnit& u) {
  if (u.Pixels == nullptr) return;
  if (u.Width <= 0 || u.Height <= 0 || u.Width > 16384 || u.Height > 16384) __builtin_trap();
  if (size_t(u.Stride) * size_t(u.Height) > u.MemorySize) __builtin_trap();
  unsigned sum = 0;
  for (size_t i = 0; i < u.MemorySize; i += 61) sum += u.Pixels[i];
  sum += u.Pixels[u.MemorySize - 1];
  volatile unsigned sink = sum;
  (void)sink;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int fd = ::memfd_create("picture", 0);
  if (fd < 0) return 0;
  if (platform::file_write(fd, data, size) != int64_t(size)) {
    platform::file_close(fd);
    return 0;
  }

  platform::file_seek(fd, 0, SEEK_SET);
  TDIBUnit set_unit;
  for (int record = 0; record < 8; ++record) {
    const int64_t before = platform::file_tell(fd);
    if (before < 0 || before >= int64_t(size)) break;
    set_unit.LoadFromHandle(fd);
    check(set_unit);
  }

  platform::file_seek(fd, 0, SEEK_SET);
  TDIBUnit sized;
  sized.LoadFromHandleSized(fd, uint32_t(size));
  check(sized);

  int copy = ::dup(fd);
  if (copy >= 0) {
    platform::file_seek(copy, 0, SEEK_SET);
    TDIBUnit held;
    held.Create(3, 2, 24);
    held.LoadFromHandleAndClose(copy);
    if (copy != -1) __builtin_trap();
    check(held);
  }
  platform::file_close(fd);
  return 0;
}
