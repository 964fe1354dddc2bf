#pragma once
// One-line diagnostics for maintainers (stderr), for conditions that are not worth a box.
#include <string>

namespace platform {
void log_line(const std::string& utf8_text);
}
