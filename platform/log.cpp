#include "platform/log.h"

#include <cstdio>
#include <mutex>

namespace platform {

namespace {
// Lines may come from the movie's sound thread as well as the game's.
std::mutex sink_mutex;
LogSink sink;
}  // namespace

void log_line(const std::string& utf8_text) {
  std::lock_guard<std::mutex> lock(sink_mutex);
  if (sink)
    sink(utf8_text);
  else
    std::fprintf(stderr, "gkeso: %s\n", utf8_text.c_str());
}

void set_log_sink(LogSink new_sink) {
  std::lock_guard<std::mutex> lock(sink_mutex);
  sink = std::move(new_sink);
}

}  // namespace platform
