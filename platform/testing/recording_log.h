#pragma once
// Records the log lines written while it exists, instead of writing them to stderr.
#include <string>
#include <vector>

#include "platform/log.h"

namespace platform {

class RecordingLog {
 public:
  RecordingLog() {
    set_log_sink([this](const std::string& line) { lines.push_back(line); });
  }
  ~RecordingLog() { set_log_sink(nullptr); }
  RecordingLog(const RecordingLog&) = delete;
  RecordingLog& operator=(const RecordingLog&) = delete;

  // Lines that contain text.
  size_t Count(const std::string& text) const {
    size_t n = 0;
    for (const std::string& line : lines) n += line.find(text) != std::string::npos;
    return n;
  }

  std::vector<std::string> lines;
};

}  // namespace platform
