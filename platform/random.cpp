/*
 * Holds the one generator behind crt_rand and crt_srand, built on the first call.
 */
#include "platform/random.h"

namespace platform {
CrtRandom& crt_random() {
  static CrtRandom r;
  return r;
}
}  // namespace platform
