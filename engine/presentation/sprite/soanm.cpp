#include "engine/presentation/sprite/soanm.h"

#include "engine/presentation/sprite/bal.h"

SOANM::SOANM() { SetName("0"); }

SOANM::~SOANM() {
  if (Bal) Bal->Release();
}

void SOANM::SetBal(TBal* bal) {
  if (bal) bal->AddRef();
  // Rebinding without this would keep the old sprite file alive for ever.
  if (Bal) Bal->Release();
  Bal = bal;
}

void SOANM::SetName(std::string_view name) {
  FullName = std::string(name);
  size_t dot = name.find('.');
  if (dot == std::string_view::npos) {
    BalName.clear();
    AnimName = FullName;
  } else {
    BalName = std::string(name.substr(0, dot));
    AnimName = std::string(name.substr(dot + 1));
  }
}
