/*
 * Reads the process's mount table as text and picks the optical discs out of it. Each line is
 * split at spaces, its type is looked up behind the separator field, and the mount point is
 * unescaped only after the split, so that an escaped space cannot break a path in two.
 */
#include "platform/optical_drives.h"

#include <algorithm>
#include <cstdint>

#include "platform/file.h"

namespace platform {

namespace {

std::vector<std::string_view> split_fields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ') ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

bool is_octal(char c) { return c >= '0' && c <= '7'; }

// A backslash followed by three octal digits becomes one byte: \040 gives 0 << 6 | 4 << 3 | 0 =
// 32, a space. Other backslashes are copied unchanged.
std::string unescape(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() && is_octal(s[i + 1]) && is_octal(s[i + 2]) && is_octal(s[i + 3])) {
      out += char(((s[i + 1] - '0') << 6) | ((s[i + 2] - '0') << 3) | (s[i + 3] - '0'));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> optical_mount_points(std::string_view text) {
  std::vector<std::string> points;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::vector<std::string_view> f = split_fields(text.substr(pos, end - pos));
    pos = end + 1;
    // id, parent, major:minor, root, mount point, options, optional fields..., "-", type, ...
    auto sep = std::find(f.begin(), f.end(), std::string_view("-"));
    // The number of optional fields varies, so the type is found from the separator, which must
    // follow the six fixed fields and have a field after it.
    if (f.size() < 6 || sep == f.end() || sep - f.begin() < 6 || sep + 1 == f.end()) continue;
    std::string_view type = *(sep + 1);
    if (type != "iso9660" && type != "udf") continue;
    points.push_back(unescape(f[4]));
  }
  std::sort(points.begin(), points.end());
  return points;
}

std::string read_mountinfo() {
  // A proc file reports no length: read until the end.
  int fd = file_open_read("/proc/self/mountinfo");
  if (fd < 0) return std::string();
  std::string text;
  char buf[4096];
  for (;;) {
    int64_t n = file_read(fd, buf, sizeof buf);
    // A read error ends the loop as the end of the file does, and the text read so far is
    // returned.
    if (n <= 0) break;
    text.append(buf, size_t(n));
    // The table of a machine with very many mounts is cut rather than read without end.
    if (text.size() > (16u << 20)) break;
  }
  file_close(fd);
  return text;
}

}  // namespace platform
