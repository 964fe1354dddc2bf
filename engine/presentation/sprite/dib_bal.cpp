// The registry of sprite files, and the release of both sprite registries.
#include "engine/presentation/sprite/bal.h"
#include "engine/presentation/compositor/dib_box.h"
#include "platform/cp932.h"

TBal* TDIBBox::LoadBal(int& handle, const std::string& name) {
  TBal* bal = new TBal;
  bal->LoadFromHandle(handle);
  bal->Name = name;
  BalList.push_back(bal);
  return bal;
}

TBal* TDIBBox::FindBal(std::string_view name) {
  for (TBal* bal : BalList)
    if (platform::ansi_same_text(bal->Name, name)) return bal;
  return nullptr;
}

void TDIBBox::ClearSpriteRegistries() {
  // The registry's reference is the creator's: a sprite file that an animation still holds
  // lives on until that animation lets it go, instead of leaving it a dangling pointer.
  for (TBal* bal : BalList) bal->Release();
  BalList.clear();
  MBFList.clear();
}
