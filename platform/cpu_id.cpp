/*
 * Answers processor queries through whichever CpuId is installed, falling back to the real
 * instruction while none is.
 */
#include "platform/cpu_id.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace platform {

CpuIdRegs SystemCpuId::Query(uint32_t function) {
  CpuIdRegs r;
#if defined(__x86_64__) || defined(__i386__)
  __cpuid(function, r.eax, r.ebx, r.ecx, r.edx);
#else
  (void)function;
#endif
  return r;
}

namespace {
SystemCpuId system_cpu_id;
CpuId* current = nullptr;
}  // namespace

CpuId& cpu_id() { return current ? *current : system_cpu_id; }
// Only the pointer is kept, so c must outlive its installation.
void set_cpu_id(CpuId* c) { current = c; }

}  // namespace platform
