// Program paths from fuzzed bytes through the path functions: the check that keeps a name
// from the data files inside the data directory, its resolution to a native path against a
// small data directory (names matched without regard to case), and the CP932 conversions and
// comparisons. The invariant: a path that passes the check, resolved below the data
// directory, never climbs above it.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/cp932.h"
#include "platform/file.h"

namespace {

// The data directory: folders and files in several letter cases and one Japanese folder
// name (UTF-8 on disc). The paths are resolved below it; the current directory stays (the
// fuzzer reads and writes its corpus by relative paths).
const std::string& data_directory() {
  static const std::string dir = [] {
    char pattern[] = "/tmp/gkeso-pathfuzz-XXXXXX";
    if (!::mkdtemp(pattern)) std::abort();
    const std::string root = pattern;
    // Removed at exit: the test builds replay this target's saved inputs too.
    static const std::string removed = root;
    std::atexit([] { std::filesystem::remove_all(removed); });
    for (const char* sub : {"/Voice", "/DATA", "/DATA/\xE8\xA1\xA8\xE7\xA4\xBA", "/Saves"})
      if (::mkdir((root + sub).c_str(), 0755) != 0) std::abort();
    for (const char* name : {"/Voice/A.ogg", "/DATA/MainWin.bmp", "/KESO_zizid.ARC"}) {
      const char byte = 1;
      if (!platform::write_whole_file(root + name, &byte, 1)) std::abort();
    }
    return root;
  }();
  return dir;
}

// Below the data directory, and the depth below it never goes negative, component by
// component.
bool stays_below(const std::string& native) {
  const std::string& root = data_directory();
  if (native.compare(0, root.size(), root) != 0 || (native.size() > root.size() && native[root.size()] != '/'))
    return false;
  int depth = 0;
  size_t start = root.size() + 1;
  for (size_t i = start; i <= native.size(); ++i) {
    if (i < native.size() && native[i] != '/') continue;
    const std::string_view part(native.data() + start, i - start);
    if (part == "..") {
      if (--depth < 0) return false;
    } else if (!part.empty() && part != ".") {
      ++depth;
    }
    start = i + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view path(reinterpret_cast<const char*>(data), size);
  // An embedded NUL would end the native path early: the names the engine checks are C
  // strings, cut at their NUL.
  const std::string_view name = path.substr(0, path.find('\0'));
  if (platform::path_stays_inside(name) && !stays_below(platform::resolve_path(data_directory() + "/" + std::string(name))))
    __builtin_trap();

  const std::string utf8 = platform::cp932_to_utf8(path);
  const std::string back = platform::utf8_to_cp932(utf8);
  const std::string cp932 = platform::utf8_to_cp932(path);
  if (platform::ansi_compare_text(path, path) != 0) __builtin_trap();
  if (!platform::ansi_same_text(path, platform::ansi_upper_case(path))) __builtin_trap();
  if (platform::ascii_fold_upper(path).size() != path.size()) __builtin_trap();
  const size_t sep = platform::last_path_separator(path);
  if (sep != std::string_view::npos && sep >= path.size()) __builtin_trap();
  if (size >= 2) {
    const uint32_t code = uint32_t(data[0]) << 8 | data[1];
    const uint32_t cp = platform::cp932_char_to_unicode(code);
    if (cp != 0) platform::unicode_to_cp932_char(cp);
  }
  static volatile size_t read_back;
  read_back = utf8.size() + back.size() + cp932.size();
  (void)read_back;
  return 0;
}
