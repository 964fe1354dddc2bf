// framedump: runs a scenario with the real engine and no window, writing the screen to PNG
// files at chosen frames. See tools/framedump/frame_dump.h.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "tools/framedump/frame_dump.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  tools::FrameDumpRun run;
  std::string error;
  if (!tools::ParseFrameDumpArgs(args, run, error)) {
    if (!error.empty()) std::fprintf(stderr, "framedump: %s\n", platform::cp932_to_utf8(error).c_str());
    std::fputs(tools::kFrameDumpUsage, error.empty() ? stdout : stderr);
    return error.empty() ? 0 : 2;
  }
  std::vector<std::string> written;
  bool ok = tools::RunFrameDump(run, written, error);
  for (const std::string& path : written) std::printf("%s\n", path.c_str());
  if (!ok) {
    std::fprintf(stderr, "framedump: %s\n", platform::cp932_to_utf8(error).c_str());
    return 1;
  }
  return 0;
}
