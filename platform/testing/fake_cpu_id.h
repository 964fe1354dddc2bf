#pragma once
// A processor identification for tests.
#include <cstdint>

#include "platform/cpu_id.h"

namespace platform {

// Answers function 0 with max_function and function 1 with the given feature flags; every
// other function, and any above max_function, with zeros.
class FakeCpuId : public CpuId {
 public:
  FakeCpuId(uint32_t max_function, uint32_t features_edx) : max_(max_function), edx_(features_edx) {}
  CpuIdRegs Query(uint32_t function) override {
    CpuIdRegs r;
    if (function == 0) r.eax = max_;
    else if (function == 1 && max_ >= 1) r.edx = edx_;
    return r;
  }

 private:
  uint32_t max_, edx_;
};

}  // namespace platform
