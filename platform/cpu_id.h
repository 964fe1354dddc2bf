#pragma once
// The processor's identification query (the cpuid instruction): function 0 answers the
// highest supported function in eax, function 1 the feature flags in edx. Tests install a
// fake (platform/testing/fake_cpu_id.h) to stand for another processor.
#include <cstdint>

namespace platform {

struct CpuIdRegs {
  uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

class CpuId {
 public:
  virtual ~CpuId() = default;
  virtual CpuIdRegs Query(uint32_t function) = 0;
};

// The processor it runs on; all zeros where there is no such instruction.
class SystemCpuId : public CpuId {
 public:
  CpuIdRegs Query(uint32_t function) override;
};

CpuId& cpu_id();
// nullptr restores the processor's own; the caller keeps ownership.
void set_cpu_id(CpuId* c);

class ScopedCpuId {
 public:
  explicit ScopedCpuId(CpuId* c) { set_cpu_id(c); }
  ~ScopedCpuId() { set_cpu_id(nullptr); }
  ScopedCpuId(const ScopedCpuId&) = delete;
  ScopedCpuId& operator=(const ScopedCpuId&) = delete;
};

}  // namespace platform
