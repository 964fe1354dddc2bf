#pragma once
// The C run-time style pseudo-random generator: 15-bit results (0..32767), seedable. The
// whole program shares one instance: the frame loop and the scenario player draw from the
// same sequence.
#include <cstdint>

namespace platform {

class CrtRandom {
 public:
  void Seed(uint32_t seed) { state_ = seed; }
  int Next() {
    state_ = state_ * 1103515245u + 12345u;
    return int((state_ >> 16) & 0x7FFF);
  }
  uint32_t State() const { return state_; }

 private:
  uint32_t state_ = 1;
};

CrtRandom& crt_random();
inline void crt_srand(uint32_t seed) { crt_random().Seed(seed); }
inline int crt_rand() { return crt_random().Next(); }
constexpr int kCrtRandMax = 32767;

}  // namespace platform
