#pragma once
// One-line diagnostics for maintainers (stderr), for conditions that are not worth a box.
#include <functional>
#include <string>

namespace platform {

void log_line(const std::string& utf8_text);

// Where the lines go instead of stderr while set (a recorder in tests,
// platform/testing/recording_log.h); an empty sink restores stderr.
using LogSink = std::function<void(const std::string& utf8_text)>;
void set_log_sink(LogSink sink);

}  // namespace platform
