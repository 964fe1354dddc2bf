#include "platform/log.h"

#include <cstdio>

namespace platform {
void log_line(const std::string& utf8_text) { std::fprintf(stderr, "gkeso: %s\n", utf8_text.c_str()); }
}  // namespace platform
