#pragma once
// What the memory benchmark and the soak read of a running process from /proc.
#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace bench {

// A "Vm..." line of /proc/PID/status in kilobytes ("VmRSS", "VmHWM" the peak); -1 when the
// process or the line is gone.
inline long long StatusKb(pid_t pid, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, key.size() + 1, key + ":") == 0) return std::stoll(line.substr(key.size() + 1));
  return -1;
}

// The count of descriptors the process holds open; -1 when it is gone.
inline int OpenDescriptors(pid_t pid) {
  std::error_code ec;
  std::filesystem::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", ec);
  if (ec) return -1;
  int n = 0;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) return -1;
    ++n;
  }
  return n;
}

}  // namespace bench
