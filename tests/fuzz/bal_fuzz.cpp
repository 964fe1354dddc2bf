// Loads a sprite file from fuzzed bytes, touches every byte that its accessors hand out, and
// draws, erases, hit-tests and runs what it holds on a small screen.
#include <cstdint>
#include <string>

#include "engine/presentation/sprite/bal.h"
#include "engine/presentation/compositor/dib_box.h"
#include "engine/presentation/sprite/soanm.h"
#include "platform/file.h"
#include "tests/fuzz/memory_file.h"

namespace {

fuzz_support::MemoryFile& input_file() {
  static fuzz_support::MemoryFile file("balfuzz");
  return file;
}

// Sums the bytes a drawing routine would read, so that a bad bound shows as an overread.
uint32_t touch(const TDBL& dbl) {
  uint32_t sum = 0;
  for (int32_t i = 0; i <= dbl.Count; ++i) {
    const TDBLEntry* e = dbl.GetEntry(i);
    const uint8_t* bits = dbl.GetBits(i);
    const uint8_t* colors = dbl.GetColors(i);
    if (!e || !bits || !colors) continue;
    BITMAPINFOHEADER info = dbl.GetInfo(i);
    size_t row = 0, stride = 0;
    if (info.biBitCount == 8) {
      for (size_t k = 0; k < 1024; ++k) sum += colors[k];
      row = size_t(info.biWidth);
      stride = (row + 3) & ~size_t(3);
    } else if (info.biBitCount == 32) {
      row = stride = size_t(info.biWidth) * 4;
    }
    for (int32_t y = 0; y < info.biHeight && row; ++y)
      for (size_t x = 0; x < row; ++x) sum += bits[size_t(y) * stride + x];
  }
  return sum;
}

TDIBBox& box() {
  static TDIBBox* b = [] {
    TDIBBox* b = new TDIBBox;
    b->CreateScreen(64, 48);
    b->EraseBack = b->NewLayer(64, 48, "Bg");
    b->EraseBack2 = b->NewLayer(32, 16, "CG0");  // smaller than the screen
    return b;
  }();
  return *b;
}

void draw(TBal* bal) {
  TDIBBox& b = box();
  for (int32_t i = 0; i <= bal->Dbl->Count && i < 64; ++i) {
    b.DrawCell(nullptr, bal, i, 60, 44);
    b.DrawCell(nullptr, bal, i, 3, 2);
    b.EraseCell(nullptr, b.EraseBack, bal, i, 3, 2);
    b.HitTestCell(bal, i, 0, 0, 5, 5);
  }
  for (int32_t p = 0; p < bal->PatternCount && p < 16; ++p) {
    b.DrawPattern(nullptr, bal, p, 10, 10);
    b.ErasePattern(nullptr, b.EraseBack, bal, p, 10, 10);
    b.HitTestPattern(bal, p, 1, 1);
  }
  for (int32_t a = 0; a < bal->AnimationCount && a < 8; ++a) {
    SOANM anim;
    anim.SetBal(bal);
    anim.AnimIndex = a;
    anim.X = 20;
    anim.Y = 20;
    anim.Wait = -1;
    for (int t = 0; t < 16; ++t) {
      b.StepAnim(&anim);
      b.HitTestAnim(&anim, 21, 21);
    }
    b.EraseAnim(&anim);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = input_file().Fill(data, size);
  int handle = platform::file_open_read(path);
  if (handle < 0) return 0;
  TBal* bal = new TBal;
  bal->LoadFromHandle(handle);
  if (handle != -1) __builtin_trap();  // the load always closes the handle
  volatile uint32_t sink = touch(*bal->Dbl);
  (void)sink;
  for (int32_t p = 0; p < bal->PatternCount; ++p)
    for (int32_t c = 0; c < bal->Anm->GetCellCount(p); ++c) sink = bal->Anm->GetCell(p, c)->Bitmap;
  for (int32_t a = 0; a < bal->AnimationCount; ++a) sink = bal->Anm->GetFrameCount(a);
  bal->FindPattern("Pattern");
  bal->FindAnimation("クリック");
  draw(bal);
  bal->Release();
  return 0;
}
