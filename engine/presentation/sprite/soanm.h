#pragma once
// SOANM: one running animation of a sprite file: which animation, where, its program
// counter and wait, and the frame whose picture is on the screen. The compositor steps,
// draws and erases it; the scenario player writes the fields directly.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/presentation/sprite/anm.h"

class TBal;

class SOANM {
 public:
  SOANM();
  ~SOANM();
  SOANM(const SOANM&) = delete;
  SOANM& operator=(const SOANM&) = delete;

  TBal* Bal = nullptr;   // one reference held
  std::string FullName;  // as given to SetName
  std::string AnimName;  // after the first "." (the whole name without one)
  std::string BalName;   // before the first "." (empty without one)
  int32_t X = 0;
  int32_t Y = 0;
  int32_t AnimIndex = 0;
  int32_t Step = 0;  // next frame to run; -1 = stopped
  int32_t Wait = 0;  // ticks left before the next frame runs
  const TAnmFrame* Shown = nullptr;  // the frame whose cell or pattern is on the screen

  // Binds the sprite file and takes a reference to it; the former one is released.
  void SetBal(TBal* bal);
  void SetName(std::string_view name);
};
