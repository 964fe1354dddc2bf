// Builds a menu from fuzzed image-set bytes, gives every item a slider range and a value,
// and drives it with focus tests, presses, drags and paints over a base and a backdrop.
#include <cstdint>
#include <string>

#include "engine/presentation/compositor/dib_box.h"
#include "engine/presentation/menu/menu_man.h"
#include "platform/file.h"
#include "tests/fuzz/memory_file.h"

namespace {

fuzz_support::MemoryFile& input_file() {
  static fuzz_support::MemoryFile file("menufuzz");
  return file;
}

TDIBBox& box() {
  static TDIBBox* b = [] {
    auto* made = new TDIBBox;
    made->CreateScreen(160, 120);
    return made;
  }();
  return *b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = input_file().Fill(data, size);
  int handle = platform::file_open_read(path);
  if (handle < 0) return 0;
  TMenuMan menu(&box());
  menu.Load(path, handle);
  if (handle != -1) __builtin_trap();  // the load always consumes the handle
  TDIBUnit back;
  back.Create(160, 120, 24);
  menu.OnSelect = [](void*, int32_t) {};
  for (int32_t i = 0; i < menu.GetItemCount(); ++i) {
    menu.SetItemMax(i, 10 + i);
    menu.SetItemValue(i, 3 * i);
  }
  for (size_t i = 0; i < menu.Parts.size() && i < 4; ++i) menu.DrawPart(menu.Parts[i]->Name);
  for (int pass = 0; pass < 2; ++pass) {
    menu.BackUnit = pass ? &back : nullptr;
    for (int32_t y = -8; y < 128; y += 16)
      for (int32_t x = -8; x < 168; x += 16) {
        menu.MouseMove(nullptr, 0, x, y);
        menu.MouseDown(nullptr, (x / 16) % 3, 0, x, y);
        menu.MouseMove(nullptr, 0, x + 5, y + 7);
        if ((x + y) % 3 == 0) menu.MouseUp(nullptr, 0, 0, x, y);
      }
    menu.Paint();
    menu.DrawBase();
  }
  return 0;
}
